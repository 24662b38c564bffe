// Saving a photo of 24, 45 and 150 megapixels: our whole save beside
// libjpeg's own encode with the same settings, in one run. Ratios are read from the medians:
//   build/bench/save_bench --benchmark_repetitions=7
//       --benchmark_enable_random_interleaving=true   (one command line)
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/test_photo.h"
#include "platform/jpeg.h"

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

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({6000, 4000})->Args({8192, 5464})->Args({15000, 10000});
}

BENCHMARK(BM_LibjpegEncodeWriteAndSync)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveToFile)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveWithoutFsync)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeOnly)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
