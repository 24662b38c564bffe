// The resize tab: linked size fields, apply and undo.
#include <algorithm>

#include "app/form1.h"
#include "app/texts.h"
#include "imaging/resample.h"
#include "platform/exceptions.h"
#include "platform/jpeg.h"
#include "platform/sysutils.h"
#include "retouch/edit_work.h"
#include "rules/linked_size.h"

namespace lumikado {

namespace {

void ShowCurrentSize(TForm1& f) {
  f.Label3->SetCaption(texts::Format(texts::kCurrentSize,
                                     {IntToStr(f.Image3->Width()), IntToStr(f.Image3->Height())}));
}

// While one field writes the other, the other does not write back. Set and
// cleared here only, whatever the write does.
class Linking {
 public:
  explicit Linking(TForm1& f) : f_(f) { f_.linking = true; }
  ~Linking() { f_.linking = false; }
  Linking(const Linking&) = delete;
  Linking& operator=(const Linking&) = delete;

 private:
  TForm1& f_;
};

// The other field's text for a change of `typed`: n * other side / this side
// of the working copy, the product 32-bit, the quotient a double.
void FollowField(TForm1& f, TEdit* typed, TEdit* other, int32_t this_side, int32_t other_side) {
  if (f.linking) return;
  const Linking linking(f);
  try {
    const int32_t n = StrToInt(typed->Text());
    other->SetText(IntToStr(LinkedSide(n, this_side, other_side)));
  } catch (const Exception&) {
    // Half-typed text or an empty working copy: the other field stays.
  }
}

// A size typed into the fields that no picture can have, or that could not
// be saved, is refused before anything changes. A zero side is reported as
// the resampler would (a division by zero), once the other side is known to
// be one a picture can have.
void CheckTypedSize(int32_t w, int32_t h) {
  CheckPictureSize(w, h);
  if (std::max(w, h) > kMaxPixels)
    throw EInvalidGraphic(texts::Format(texts::kTypedSizeTooLarge, {IntToStr(w), IntToStr(h)}));
  if (std::max(w, h) > kJpegMaxSide)
    throw EInvalidGraphic(texts::Format(texts::kTypedSizeNotJpeg, {IntToStr(w), IntToStr(h)}));
  if (w == 0 || h == 0) throw EZeroDivide();
}

// The two sizes typed. A refusal keeps the first line of its error and says
// on a second which sizes may be typed.
Extent TypedSize(const TEdit& width, const TEdit& height) {
  try {
    const Extent typed{StrToInt(width.Text()), StrToInt(height.Text())};
    CheckTypedSize(typed.width, typed.height);
    return typed;
  } catch (const Exception& e) {
    const std::string what = e.Message();
    throw Exception(what.substr(0, what.find('\n')) + "\n" + texts::kSizesToType);
  }
}

}  // namespace

void TForm1::EnterResizeTab() {
  hyouji();
  if (!Image2->HoldsGraphic()) return ShowResizeFields();
  const TBitmap* shown = Image1->Picture().Graphic();
  Image3->Picture().Assign(shown);
  Image3->SetWidth(shown->Width());
  Image3->SetHeight(shown->Height());
  // A slider's effect shown is now in the working copy, which the sliders
  // redraw from: it stays when they go back to 0.
  if (TrackBar1->Position() != 0 || TrackBar2->Position() != 0) MarkEdited();
  ShowResizeFields();
}

void TForm1::ShowResizeFields() {
  if (!Image2->HoldsGraphic()) {
    Label3->SetCaption("");
    Label4->SetVisible(false);
    Label5->SetVisible(false);
    Edit1->SetVisible(false);
    Edit2->SetVisible(false);
    return;
  }
  ShowCurrentSize(*this);
  Label4->SetVisible(true);
  Label5->SetVisible(true);
  Edit1->SetText(IntToStr(Image3->Width()));
  Edit1->SetVisible(true);
  Edit2->SetText(IntToStr(LinkedSide(StrToInt(Edit1->Text()), Image3->Width(), Image3->Height())));
  Edit2->SetVisible(true);
}

void TForm1::Edit1Change(void* /*Sender*/) {
  FollowField(*this, Edit1, Edit2, Image3->Width(), Image3->Height());
}

void TForm1::Edit2Change(void* /*Sender*/) {
  FollowField(*this, Edit2, Edit1, Image3->Height(), Image3->Width());
}

// Everything that can fail comes before anything changes: reading the two
// fields, checking the size and resampling. A failed apply leaves the
// picture, the snapshot and the undo buttons as they were.
void TForm1::SpeedButton3Click(void* /*Sender*/) {
  const TBitmap* work = Image3->Picture().Graphic();
  if (!work || work->Empty()) return;  // the picture was cut away on this tab
  const Extent typed = TypedSize(*Edit1, *Edit2);
  const int32_t nw = typed.width, nh = typed.height;
  TBusyCursor busy;
  TBitmap result;
  {
    const TBitmap source = *work;
    const int64_t pixels = std::max(int64_t{source.Width()} * source.Height(), int64_t{nw} * nh);
    // The resampler takes no progress: a キャンセル counts once it has ended.
    RunPixelEdit(*Image1, pixels, nullptr, [&](TProgress& progress) {
      result = AreaResample(source, nw, nh);
      progress.Poll();
    });
  }

  const PictureStep step(*this);
  TakeSnapshot();
  ShowPicture(result, PictureChange::kEdit);
  ShowCurrentSize(*this);
}

void TForm1::SpeedButton4Click(void* /*Sender*/) {
  if (!HasSnapshot()) return;
  const PictureStep step(*this);
  RestoreSnapshot();
  ShowCurrentSize(*this);
}

}  // namespace lumikado
