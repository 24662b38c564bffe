// Readable failures for the window's value types: GoogleTest finds these
// beside the types and prints them instead of their bytes.
#pragma once

#include <ostream>

#include "platform/types.h"
#include "rules/geometry.h"

namespace lumikado {

inline std::ostream& operator<<(std::ostream& os, const Extent& e) {
  return os << e.width << "x" << e.height;
}
inline std::ostream& operator<<(std::ostream& os, const TPoint& p) {
  return os << "(" << p.X << ", " << p.Y << ")";
}
inline std::ostream& operator<<(std::ostream& os, const TRect& r) {
  return os << "(" << r.Left << ", " << r.Top << ")-(" << r.Right << ", " << r.Bottom << ")";
}

namespace trim {
inline std::ostream& operator<<(std::ostream& os, const Frame& f) {
  return os << "(" << f.x1 << ", " << f.y1 << ")-(" << f.x2 << ", " << f.y2 << ")";
}
}  // namespace trim

}  // namespace lumikado
