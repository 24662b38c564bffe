// Moving the crop frame and resizing it at its corners with the ratio kept.
#include <cstdlib>

#include "platform/sysutils.h"
#include "trim/overlay.h"

namespace lumikado {

namespace {

constexpr int32_t kMove = 5;

// p / q rounded to the nearest integer, halves to even; the quotient in
// floating point.
int32_t R(int32_t p, int32_t q) { return static_cast<int32_t>(Round(static_cast<double>(p) / q)); }

// The 7 x 7 interior of the handle square around (cx, cy).
bool InCornerZone(int32_t X, int32_t Y, int32_t cx, int32_t cy) {
  const int32_t r = trim::kHandleReach;
  return cx - r < X && X < cx + r && cy - r < Y && Y < cy + r;
}

}  // namespace

void TForm1::Image4MouseDown(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/,
                             int32_t X, int32_t Y) {
  // The overlay can outlive the picture (a cut by shortcut); it then ignores
  // presses.
  if (!PictureShown()) return;
  if (x1 < X && X < x2 && y1 < Y && Y < y2) {
    tx = X - x1;
    ty = Y - y1;
    size = kMove;
  }
  // Every zone is tested: the last one hit wins.
  const TPoint corners[] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  for (int corner = 1; corner <= 4; ++corner) {
    if (InCornerZone(X, Y, corners[corner - 1].X, corners[corner - 1].Y)) {
      tx = X;
      ty = Y;
      size = corner;
    }
  }
  bai = trim::ViewScale(*this);
}

void TForm1::Image4MouseMove(void* /*Sender*/, TShiftState /*Shift*/, int32_t X, int32_t Y) {
  if (size == 0 || !PictureShown()) return;
  DrawCropFrame(clWhite);
  if (size == kMove) {
    x2 = X - tx + (x2 - x1);
    x1 = X - tx;
    y2 = Y - ty + (y2 - y1);
    y1 = Y - ty;
  } else if (wx != 0 && hy != 0) {  // without a ratio a corner cannot be dragged
    // The corner moved; the opposite corner stays. The axis that moved
    // further since the press, weighted by the ratio, drives; a tie goes to
    // the vertical.
    const bool left = size == 1 || size == 4;
    const bool top = size == 1 || size == 2;
    const int32_t A = Mul32(std::abs(tx - X), wx);
    const int32_t B = Mul32(std::abs(ty - Y), hy);
    if (A > B) {
      (left ? x1 : x2) = X;
      const int32_t height = R(Mul32(x2 - x1, hy), wx);
      if (top) {
        y1 = y2 - height;
      } else {
        y2 = y1 + height;
      }
    } else {
      (top ? y1 : y2) = Y;
      const int32_t width = R(Mul32(y2 - y1, wx), hy);
      if (left) {
        x1 = x2 - width;
      } else {
        x2 = x1 + width;
      }
    }
  }
  DrawCropFrame(clYellow);
  DrawCornerMark();
  ShowCropSize();
}

void TForm1::Image4MouseUp(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/,
                           int32_t /*X*/, int32_t /*Y*/) {
  size = 0;
  if (!PictureShown()) return;
  // Back inside the view, keeping the frame's size.
  const int32_t old_x1 = x1, old_y1 = y1, old_x2 = x2, old_y2 = y2;
  const int32_t W1 = Image1->Width(), H1 = Image1->Height();
  bool pushed = false;
  if (x1 < 0) {
    x2 = x2 - x1;
    x1 = 0;
    pushed = true;
  }
  if (y1 < 0) {
    y2 = y2 - y1;
    y1 = 0;
    pushed = true;
  }
  if (x2 > W1) {
    x1 = x1 + W1 - x2;
    x2 = W1;
    pushed = true;
  }
  if (y2 > H1) {
    y1 = y1 + H1 - y2;
    y2 = H1;
    pushed = true;
  }
  if (!pushed) return;
  trim::DrawFrame(*this, clWhite, old_x1, old_y1, old_x2, old_y2);
  DrawCropFrame(clYellow);
  DrawCornerMark();
}

}  // namespace lumikado
