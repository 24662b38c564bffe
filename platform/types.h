// Basic value types shared by the whole program: pixels, colours, geometry,
// mouse and keyboard state.
#pragma once

#include <cstdint>
#include <string>

namespace lumikado {

#pragma pack(push, 1)
struct TTriple {
  uint8_t B;
  uint8_t G;
  uint8_t R;
  bool operator==(const TTriple&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(TTriple) == 3);

// A writable scan line.
using PTripleArray = TTriple*;

// Colours are 0x00BBGGRR, as the component library writes them.
using TColor = uint32_t;
constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr TColor clBlack = RGBColor(0, 0, 0);
constexpr TColor clWhite = RGBColor(255, 255, 255);
constexpr TColor clYellow = RGBColor(255, 255, 0);
constexpr TColor clBtnFace = RGBColor(240, 240, 240);
inline TTriple ColorToTriple(TColor c) {
  return TTriple{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                 static_cast<uint8_t>(c)};
}

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

// A width and a height in pixels.
struct Extent {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Extent&) const = default;
};

// Left/Top inclusive, Right/Bottom exclusive.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// The set of modifier keys and mouse buttons held during an input event.
struct TShiftState {
  bool Shift = false;
  bool Alt = false;
  bool Ctrl = false;
  bool Left = false;
  bool Right = false;
  bool Middle = false;
  bool Double = false;
};

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

enum class TBrushStyle { bsSolid, bsClear };

// Answers of a Yes/No box.
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// Flags of a message box.
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_DEFBUTTON2 = 0x100;  // No is the default: Enter keeps what is there

// Virtual-key codes the program looks at.
constexpr uint16_t VK_BACK = 8;
constexpr uint16_t VK_RETURN = 13;
constexpr uint16_t VK_PRIOR = 0x21;  // PageUp
constexpr uint16_t VK_NEXT = 0x22;   // PageDown
constexpr uint16_t VK_C = 'C';
constexpr uint16_t VK_V = 'V';
constexpr uint16_t VK_X = 'X';
constexpr uint16_t VK_Y = 'Y';
constexpr uint16_t VK_Z = 'Z';

}  // namespace lumikado
