// Opens one JPEG into the window's slots headless and exits; with --idle it
// only starts the window. Run both under /usr/bin/time -v to see the peak
// memory that opening adds:
//   /usr/bin/time -v build/bench/open_tool --idle photo.jpg
//   /usr/bin/time -v build/bench/open_tool photo.jpg
// With --make it writes the 24-megapixel test photo to the path first.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/form1.h"
#include "bench/test_photo.h"

int main(int argc, char** argv) {
  using namespace lumikado;
  bool idle = false, make = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--idle")) {
      idle = true;
    } else if (!std::strcmp(argv[i], "--make")) {
      make = true;
    } else {
      path = argv[i];
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: open_tool [--idle] [--make] photo.jpg\n");
    return 2;
  }
  if (make) bench::EnsureTestPhotoFile(path, 6000, 4000);
  bench::InstallHeadlessDesktop();
  TForm1 form;
  form.Show();
  if (idle) return 0;
  bench::DropFile(form, path);
  if (!form.PictureShown()) {
    std::fprintf(stderr, "could not open %s\n", path.c_str());
    return 1;
  }
  const TBitmap* g = form.Image1->Picture().Graphic();
  std::printf("%d x %d, %lld bytes of pixels\n", g->Width(), g->Height(),
              static_cast<long long>(g->Width()) * g->Height() * 3);
  return 0;
}
