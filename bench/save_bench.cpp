// Saving a photo of 24, 45 and 150 megapixels: our whole save beside
// libjpeg's own encode with the same settings, in one run. Ratios are read from the medians:
//   build/bench/save_bench --benchmark_repetitions=7
//       --benchmark_enable_random_interleaving=true   (one command line)
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/test_photo.h"
#include "platform/jpeg.h"
#include "platform/metadata.h"

namespace {

using lumikado::TBitmap;

// Each size is made once and kept (the three take 650 MB).
const TBitmap& Photo(const benchmark::State& state) {
  static std::map<std::pair<int64_t, int64_t>, TBitmap> photos;
  TBitmap& photo = photos[{state.range(0), state.range(1)}];
  if (photo.Empty()) {
    photo = lumikado::bench::MakeTestPhoto(static_cast<int32_t>(state.range(0)),
                                           static_cast<int32_t>(state.range(1)));
  }
  return photo;
}

std::string OutPath(const char* name) {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "lumikado-save-bench";
    std::filesystem::create_directories(d);
    return d;
  }();
  return (dir / name).string();
}

// What cjpeg -dct float -quality 90 -baseline does with the pixels, straight
// from the bitmap's rows into a stdio file, then a sync: the save makes sure
// the bytes are on disk before it reports success, and a peer that leaves
// them in the page cache does less work.
void LibjpegEncodeToFile(const TBitmap& photo, const std::string& path) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(photo.Width());
  c.image_height = static_cast<JDIMENSION>(photo.Height());
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  c.dct_method = JDCT_FLOAT;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(
        const_cast<lumikado::TTriple*>(photo.ScanLine(static_cast<int32_t>(c.next_scanline))));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fflush(f);
  fsync(fileno(f));
  std::fclose(f);
}

void BM_LibjpegEncodeWriteAndSync(benchmark::State& state) {
  const TBitmap& photo = Photo(state);
  for (auto _ : state) LibjpegEncodeToFile(photo, OutPath("libjpeg.jpg"));
}

// The save button's work: encode into memory, write a temporary file, fsync,
// rename over the target; with a progress to poll, as the button's long work
// has one.
void BM_SaveToFile(benchmark::State& state) {
  lumikado::TJPEGImage jpeg;
  jpeg.Assign(Photo(state));
  for (auto _ : state) {
    lumikado::TProgress progress;
    jpeg.SaveToFile(OutPath("ours.jpg"), &progress);
  }
}

// The same encode with a plain write and no fsync: what fsync costs.
void BM_SaveWithoutFsync(benchmark::State& state) {
  lumikado::TJPEGImage jpeg;
  jpeg.Assign(Photo(state));
  for (auto _ : state) {
    const lumikado::TJpegBytes bytes = jpeg.SaveToMemory();
    std::ofstream out(OutPath("ours-nofsync.jpg"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
}

void BM_EncodeOnly(benchmark::State& state) {
  lumikado::TJPEGImage jpeg;
  jpeg.Assign(Photo(state));
  for (auto _ : state) benchmark::DoNotOptimize(jpeg.SaveToMemory());
}

// What a camera writes beside the pixels: EXIF (turned, with a thumbnail,
// GPS and a maker's block), XMP and IPTC, as a file opened would keep it.
lumikado::TPhotoMetadata CameraMetadata() {
  Exiv2::ExifData exif;
  exif["Exif.Image.Make"] = std::string("Maker");
  exif["Exif.Image.Model"] = std::string("Camera 1");
  exif["Exif.Image.Orientation"] = uint16_t{6};
  exif["Exif.Image.DateTime"] = std::string("2024:05:06 07:08:09");
  exif["Exif.Image.XResolution"] = Exiv2::URational(300, 1);
  exif["Exif.Image.YResolution"] = Exiv2::URational(300, 1);
  exif["Exif.Image.ResolutionUnit"] = uint16_t{2};
  exif["Exif.Photo.DateTimeOriginal"] = std::string("2024:05:06 07:08:09");
  exif["Exif.Photo.PixelXDimension"] = uint32_t{6000};
  exif["Exif.Photo.PixelYDimension"] = uint32_t{4000};
  exif["Exif.Photo.MakerNote"] = std::string(std::string(20000, 'm'));
  exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string("N");
  exif["Exif.GPSInfo.GPSLatitude"] = std::string("35/1 36/1 0/1");
  const std::vector<uint8_t> thumb = [] {
    lumikado::TJPEGImage small;
    small.Assign(lumikado::bench::MakeTestPhoto(160, 120));
    const lumikado::TJpegBytes bytes = small.SaveToMemory();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }();
  Exiv2::ExifThumb(exif).setJpegThumbnail(thumb.data(), static_cast<long>(thumb.size()));
  Exiv2::Blob tiff;
  Exiv2::ExifParser::encode(tiff, nullptr, 0, Exiv2::littleEndian, exif);
  lumikado::TPhotoMetadata meta;
  static constexpr uint8_t kExifId[6] = {'E', 'x', 'i', 'f', 0, 0};
  meta.exif.resize(sizeof kExifId + tiff.size());
  std::copy(std::begin(kExifId), std::end(kExifId), meta.exif.begin());
  std::copy(tiff.begin(), tiff.end(), meta.exif.begin() + sizeof kExifId);
  // Built by appending, which GCC 12 does not mistake for a copy out of
  // bounds once inlined into a unity build.
  std::string xmp = "http://ns.adobe.com/xap/1.0/";
  xmp.push_back('\0');
  xmp +=
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
      "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
      "xmlns:tiff='http://ns.adobe.com/tiff/1.0/' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
      "xmlns:dc='http://purl.org/dc/elements/1.1/' tiff:Orientation='6' "
      "xmp:ModifyDate='2024-05-06T07:08:09' xmp:Rating='4'><dc:subject><rdf:Bag>"
      "<rdf:li>bridge</rdf:li><rdf:li>river</rdf:li></rdf:Bag></dc:subject>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>";
  meta.xmp.assign(xmp.begin(), xmp.end());
  meta.app13.push_back({'P', 'h', 'o',  't', 'o', 's', 'h',  'o',  'p', ' ', '3', '.',
                        '0', 0,   '8',  'B', 'I', 'M', 0x04, 0x04, 0,   0,   0,   0,
                        0,   9,   0x1C, 2,   90,  0,   4,    'N',  'a', 'r', 'a', 0});
  meta.has_density = true;
  meta.density_unit = 1;
  meta.x_density = meta.y_density = 300;
  return meta;
}

// The same save as BM_SaveToFile with a camera's metadata made true of the
// picture (the thumbnail, the fix-ups) and written beside it.
void BM_SaveToFileWithMetadata(benchmark::State& state) {
  lumikado::TJPEGImage jpeg;
  jpeg.Assign(Photo(state));
  jpeg.SetMetadata(CameraMetadata());
  for (auto _ : state) {
    lumikado::TProgress progress;
    jpeg.SaveToFile(OutPath("ours-meta.jpg"), &progress);
  }
}

// The metadata's own part of a save, alone.
void BM_PrepareMetadata(benchmark::State& state) {
  const lumikado::TPhotoMetadata meta = CameraMetadata();
  const TBitmap& photo = Photo(state);
  for (auto _ : state)
    benchmark::DoNotOptimize(lumikado::PrepareMetadata(meta, photo, false, 1700000000));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({6000, 4000})->Args({8192, 5464})->Args({15000, 10000});
}

BENCHMARK(BM_LibjpegEncodeWriteAndSync)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveToFile)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveToFileWithMetadata)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrepareMetadata)->Args({6000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveWithoutFsync)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeOnly)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
