// 左に回転 and 右に回転 on the adjust tab: a quarter turn of the picture as
// shown, which the other button turns back exactly.
#include <cstdint>

#include "app/form1.h"
#include "imaging/rotate.h"
#include "retouch/edit_work.h"

namespace lumikado {

namespace {

// As the filters do: the view with the sliders' effect in it is turned, the
// turned picture becomes the working copy too, and the sliders go back to 0.
void TurnView(TForm1& f, TQuarterTurn turn) {
  // Without a picture there is nothing to turn; asking the view for its
  // bitmap would leave an empty one that counts as shown.
  const TBitmap* shown = f.Image1->Picture().Graphic();
  if (!shown || shown->Empty()) return;
  TBusyCursor busy;
  const PictureStep step(f, turn);
  const TBitmap picture = *shown;  // the same pixels, which nothing writes meanwhile
  TBitmap turned;
  // A turn costs about 1.6 ms a megapixel on one core and three times that on
  // a shared one (bench/rotate_bench.cpp): a large one runs as long work like
  // the other edits.
  RunPixelEdit(*f.Image1, int64_t{picture.Width()} * picture.Height(), nullptr,
               [&](TProgress& progress) { turned = TurnQuarter(picture, turn, &progress); });
  // Fitted anew to its new shape, also from actual size.
  f.ShowPicture(turned, PictureChange::kEdit);
  f.ResetSliders();
}

}  // namespace

void TForm1::SpeedButton17Click(void* /*Sender*/) { TurnView(*this, TQuarterTurn::Anticlockwise); }

void TForm1::SpeedButton18Click(void* /*Sender*/) { TurnView(*this, TQuarterTurn::Clockwise); }

}  // namespace lumikado
