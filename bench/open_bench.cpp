// Opening a 24-megapixel JPEG until the picture is in the slots, beside a
// plain libjpeg decode of the same file with the same settings into a buffer
// that is already allocated and touched.
//
//   build/bench/open_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <vector>

#include "app/form1.h"
#include "bench/test_photo.h"

namespace {

const char* const kPhoto = "/tmp/lumikado-bench-24mp.jpg";

std::vector<unsigned char> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<unsigned char> bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void BM_PlainLibjpegDecode(benchmark::State& state) {
  lumikado::bench::EnsureTestPhotoFile(kPhoto, 6000, 4000);
  std::vector<unsigned char> buffer(size_t{6000} * 4000 * 3, 1);
  for (auto _ : state) {
    // Reading the file is part of opening, so it is part of this side too.
    std::vector<unsigned char> file = ReadAll(kPhoto);
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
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
BENCHMARK(BM_PlainLibjpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenIntoSlots(benchmark::State& state) {
  using namespace lumikado;
  bench::EnsureTestPhotoFile(kPhoto, 6000, 4000);
  bench::InstallHeadlessDesktop();
  TForm1 form;
  form.Show();
  for (auto _ : state) {
    TDropFiles drop{{kPhoto}, false};
    TWMDropFiles msg{&drop, 0};
    form.WMDropFiles(msg);
    state.PauseTiming();
    if (!form.PictureShown()) state.SkipWithError("the picture did not open");
    form.ClearPictures();
    form.Timer1Timer(nullptr);
    // With an argument of 1 the freed picture's memory is not at hand for the
    // next one, as at the first open after start: its pages are faulted anew.
    if (state.range(0)) TBitmap other(1024, 1024);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenIntoSlots)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
