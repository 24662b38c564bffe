// 左に回転 and 右に回転 on the adjust tab: a quarter turn of the picture as
// shown, which the other button turns back exactly.
#include <cstdint>

#include "app/form1.h"
#include "imaging/rotate.h"
#include "platform/longwork.h"

namespace lumikado {

namespace {

// A turn costs about 1.6 ms a megapixel on one core, and three times that on
// a core that other programs share (bench/rotate_bench.cpp), so from 16
// megapixels on it can pass a tenth of a second: it runs as long work, which
// keeps the window painting and offers キャンセル.
constexpr int64_t kLongWorkPixels = int64_t{16} << 20;

// As the filters do: the view with the sliders' effect in it is turned, the
// turned picture becomes the working copy too, and the sliders go back to 0.
void TurnView(TForm1& f, TQuarterTurn turn) {
  // Without a picture there is nothing to turn; asking the view for its
  // bitmap would leave an empty one that counts as shown.
  const TBitmap* shown = f.Image1->Picture().Graphic();
  if (!shown || shown->Empty()) return;
  TBusyCursor busy;
  const TBitmap picture = *shown;  // the same pixels, which nothing writes meanwhile
  TBitmap turned;
  if (int64_t{picture.Width()} * picture.Height() >= kLongWorkPixels) {
    RunLongWork(TLongWorkKind::Edit,
                [&](TProgress& progress) { turned = TurnQuarter(picture, turn, &progress); });
  } else {
    turned = TurnQuarter(picture, turn);
  }
  // Fitted anew to its new shape, also from actual size.
  f.ShowPicture(turned, PictureChange::kEdit);
  f.TrackBar1->SetPosition(0);
  f.TrackBar2->SetPosition(0);
}

}  // namespace

void TForm1::SpeedButton17Click(void* /*Sender*/) { TurnView(*this, TQuarterTurn::Anticlockwise); }

void TForm1::SpeedButton18Click(void* /*Sender*/) { TurnView(*this, TQuarterTurn::Clockwise); }

}  // namespace lumikado
