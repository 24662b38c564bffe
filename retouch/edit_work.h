// Pixel edits of the picture shown (a filter, a turn, the sliders' redraw, a
// resize): a large picture's edit runs as long work, so the window keeps
// painting and, after a moment, offers キャンセル; a small one runs at once.
#pragma once

#include <cstdint>

#include "platform/controls.h"
#include "platform/longwork.h"

namespace lumikado {

// Edits of at least this many pixels run as long work. The heaviest edit, a
// resize, passes 100 ms at about 16 megapixels on one core without AVX-512,
// sooner on a slower one; long work itself costs little (a thread's start,
// and for the sliders a store of their own), so the bar sits well below.
inline constexpr int64_t kLongEditPixels = 4'000'000;

// Whether an edit of a picture of `pixels` pixels runs as long work.
bool IsLongEdit(int64_t pixels);

// Runs `work`, the pixel work of an edit of the picture in `view` over
// `pixels` pixels. A small edit's work runs at once, with a progress that
// never stops it. A large one runs as long work (TLongWorkKind::Edit); if a
// preview is given, the view shows it, painted at once, until the work ends.
//
// The work gets its input before it starts and leaves its result in the
// caller's variables; the caller changes the window once this returns, so
// an edit the user stops (EAbort, passed on to the caller) leaves the
// picture, the sliders and the undo as they were. Work that must not be
// stopped (an edit made on the way of another one) calls
// progress.EndOfCancel() first.
void RunPixelEdit(TImage& view, int64_t pixels, const TPicturePreview* preview,
                  const TLongWork& work);

// For tests: while one lives, edits of at least `pixels` pixels run as long
// work.
class LongEditBar {
 public:
  explicit LongEditBar(int64_t pixels);
  ~LongEditBar();
  LongEditBar(const LongEditBar&) = delete;
  LongEditBar& operator=(const LongEditBar&) = delete;

 private:
  int64_t before_;
};

}  // namespace lumikado
