// Saves a photo unedited, as 'k-' saves it: decoded upright, then encoded
// with the metadata the file had, made true of the saved picture.
//   resave_tool IN.jpg OUT.jpg [--drop-location]
// Prints what had to be left out of the metadata, if anything.
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/jpeg.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s IN.jpg OUT.jpg [--drop-location]\n", argv[0]);
    return 2;
  }
  try {
    lumikado::TJPEGImage in;
    in.LoadFromFile(argv[1]);
    lumikado::TBitmap picture;
    in.DecodeTo(picture);
    lumikado::TJPEGImage out;
    out.Assign(picture);
    out.SetMetadata(in.Metadata(), argc > 3 && std::strcmp(argv[3], "--drop-location") == 0);
    out.SaveToFile(argv[2]);
    if (out.MetadataLeftOut()) std::printf("left out: %u\n", out.MetadataLeftOut());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
