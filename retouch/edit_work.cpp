#include "retouch/edit_work.h"

namespace lumikado {

namespace {
int64_t long_edit_pixels = kLongEditPixels;
}  // namespace

bool IsLongEdit(int64_t pixels) { return pixels >= long_edit_pixels; }

LongEditBar::LongEditBar(int64_t pixels) : before_(long_edit_pixels) { long_edit_pixels = pixels; }

LongEditBar::~LongEditBar() { long_edit_pixels = before_; }

void RunPixelEdit(TImage& view, int64_t pixels, const TPicturePreview* preview,
                  const TLongWork& work) {
  if (!IsLongEdit(pixels)) {
    TProgress progress;
    work(progress);
    return;
  }
  const bool previewed = preview && preview->Row;
  if (previewed) {
    view.SetPreview(*preview);
    view.Refresh();
  }
  try {
    RunLongWork(TLongWorkKind::Edit, work);
  } catch (...) {
    // The view shows its picture again, as it was.
    if (previewed) {
      view.EndPreview();
      view.Refresh();
    }
    throw;
  }
  // The caller puts the new picture in at once; the next paint shows it.
  if (previewed) view.EndPreview();
}

}  // namespace lumikado
