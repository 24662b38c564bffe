// Aspect-ratio presets and the crop size at full resolution.
#include <iterator>

#include "platform/sysutils.h"
#include "trim/overlay.h"

namespace lumikado {

namespace {

// A preset's centred frame. The driving extent (the view's width for a
// landscape ratio, its height otherwise) runs from 1/part to (part-1)/part of
// it; the other extent is 2d with d = dk * driving length div dm.
struct Preset {
  bool landscape;
  int32_t part;
  int32_t dk, dm;
  int32_t wx, hy;
};

// In the order of RadioGroup2's items.
constexpr Preset kPresets[] = {
    {true, 6, 2, 6, 3, 2},    // 横３：縦２
    {false, 6, 2, 6, 2, 3},   // 横２：縦３
    {true, 6, 3, 8, 4, 3},    // 横４：縦３
    {false, 6, 3, 8, 3, 4},   // 横３：縦４
    {true, 4, 5, 12, 6, 5},   // 横６：縦５
    {false, 4, 5, 12, 5, 6},  // 横５：縦６
    {false, 4, 1, 2, 1, 1},   // 横１：縦１
};

}  // namespace

void TForm1::RadioGroup2Click(void* /*Sender*/) {
  // Without a picture there is nothing to frame and no scale to measure with.
  if (!PictureShown()) return;
  // Erased even when all four edges are 0: a resize before any choice draws
  // the handles around the origin, and they must not stay behind.
  DrawCropFrame(clWhite);
  const int i = RadioGroup2->ItemIndex();
  if (i >= 0 && i < static_cast<int>(std::size(kPresets))) {
    const Preset& p = kPresets[i];
    const int32_t W = Image4->Width(), H = Image4->Height();
    auto span = [&p](int32_t n, int32_t& lo, int32_t& hi) {
      lo = n / p.part;
      hi = Mul32(p.part - 1, n) / p.part;
      return Mul32(p.dk, hi - lo) / p.dm;
    };
    if (p.landscape) {
      const int32_t d = span(W, x1, x2);
      y1 = H / 2 - d;
      y2 = H / 2 + d;
    } else {
      const int32_t d = span(H, y1, y2);
      x1 = W / 2 - d;
      x2 = W / 2 + d;
    }
    wx = p.wx;
    hy = p.hy;
  }
  DrawCropFrame(clYellow);
  bai = trim::ViewScale(*this);
  ShowCropSize();
}

void TForm1::ShowCropSize() {
  // Before any preset was chosen there is no ratio to cut the size down to.
  if (wx == 0) {
    Label14->SetCaption(trim::kCropSizePrefix);
    return;
  }
  // Extended precision: a double product can land exactly on a half that the
  // exact product does not reach, and round the other way.
  const int64_t r = Round(static_cast<long double>(x2 - x1) * static_cast<long double>(bai));
  trix = Mul32(static_cast<int32_t>(r / wx), wx);
  triy = Mul32(trix, hy) / wx;
  Label14->SetCaption(trim::kCropSizePrefix + IntToStr(trix) + "×" + IntToStr(triy));
}

}  // namespace lumikado
