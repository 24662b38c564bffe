// Opening a JPEG of 24, 45 and 150 megapixels until the picture is in the
// slots, beside a plain libjpeg decode of the same file with the same
// settings into a buffer that is already allocated and touched. Both read the
// file into memory that is neither cleared first nor fresh.
//
//   build/bench/open_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
//       --benchmark_enable_random_interleaving=true   (one command line)
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/form1.h"
#include "bench/test_photo.h"
#include "platform/jpeg.h"

namespace {

std::string PhotoPath(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  std::string path = "/tmp/lumikado-bench-" + std::to_string(w) + "x" + std::to_string(h) + ".jpg";
  lumikado::bench::EnsureTestPhotoFile(path, w, h);
  return path;
}

// Reads the whole file into `bytes`, which is long enough; returns its size.
size_t ReadAll(const std::string& path, std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  const size_t size = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return size;
}

void BM_PlainLibjpegDecode(benchmark::State& state) {
  const std::string path = PhotoPath(state);
  std::vector<unsigned char> buffer(size_t{3} * state.range(0) * state.range(1), 1);
  // The file's bytes too go into memory made and touched before the loop: a
  // fresh block for each file (as new[] gives for one over glibc's largest
  // mapping threshold, 32 MB) costs a fault per page, which is no part of
  // the decode, and our side keeps its block from one file to the next.
  std::vector<unsigned char> file(std::filesystem::file_size(path), 1);
  for (auto _ : state) {
    // Reading the file is part of opening, so it is part of this side too.
    const size_t size = ReadAll(path, file);
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), size);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = buffer.data() + size_t{cinfo.output_scanline} * cinfo.output_width * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_PlainLibjpegDecode)
    ->Args({6000, 4000})
    ->Args({8192, 5464})
    ->Args({15000, 10000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void OpenAndClear(lumikado::TForm1& form, const std::string& path) {
  lumikado::TDropFiles drop{{path}, false};
  lumikado::TWMDropFiles msg{&drop, 0};
  form.WMDropFiles(msg);
}

void BM_OpenIntoSlots(benchmark::State& state) {
  using namespace lumikado;
  const std::string path = PhotoPath(state);
  bench::InstallHeadlessDesktop();
  TForm1 form;
  form.Show();
  const bool fresh = state.range(2) != 0;
  // Opened and cleared once untimed, as the plain decode's buffer is made
  // and touched before its loop: the freed picture's memory is then at hand
  // from the first timed open on, whatever ran before.
  if (!fresh) {
    OpenAndClear(form, path);
    form.ClearPictures();
    form.Timer1Timer(nullptr);
  }
  for (auto _ : state) {
    OpenAndClear(form, path);
    state.PauseTiming();
    if (!form.PictureShown()) state.SkipWithError("the picture did not open");
    form.ClearPictures();
    form.Timer1Timer(nullptr);
    // With a third argument of 1 neither the freed picture's memory nor
    // that of the file's bytes is at hand for the next one, as at the first
    // open after start: their pages are faulted anew.
    if (fresh) {
      TBitmap other(1024, 1024);
      TJpegBytes other_bytes(size_t{3} << 20);
      benchmark::DoNotOptimize(other_bytes.data());
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenIntoSlots)
    ->ArgsProduct({{6000}, {4000}, {0, 1}})
    ->ArgsProduct({{8192}, {5464}, {0, 1}})
    ->ArgsProduct({{15000}, {10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
