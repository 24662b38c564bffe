// The window's fixed layout numbers, shared by the model and the Qt front end.
#pragma once

#include <cstdint>

namespace lumikado::layout {

// The tab strip covers the top of the client area; pictures are placed below
// it, so the picture area is the client area less this band.
inline constexpr int32_t kTabBand = 90;

// The smallest client area the window allows: the tab strip's design width,
// and the band with a little of the picture area below it.
inline constexpr int32_t kMinClientWidth = 561;
inline constexpr int32_t kMinClientHeight = 110;

}  // namespace lumikado::layout
