#include "platform/jpeg_preview.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/exif.h"

namespace lumikado {

namespace {

// libjpeg keeps no more than this for a reduced decode: a huge progressive
// file gets no quick look rather than a second set of its coefficients.
constexpr long kReducedMemory = 256L * 1000 * 1000;

struct ReducedErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void ReducedExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ReducedErrors*>(cinfo->err)->jump, 1);
}
void ReducedQuiet(j_common_ptr /*cinfo*/, int /*level*/) {}
void ReducedNoOutput(j_common_ptr /*cinfo*/) {}

// More scans than any camera or careful encoder writes.
constexpr int64_t kReducedMaxScans = 16;

// Stops the decode once the full picture is in or the user has stopped it.
struct ReducedMonitor {
  jpeg_progress_mgr pub{};
  const std::atomic<bool>* stop = nullptr;
};
void ReducedPoll(j_common_ptr cinfo) {
  const auto* m = reinterpret_cast<const ReducedMonitor*>(cinfo->progress);
  if (m->stop->load(std::memory_order_relaxed)) ReducedExit(cinfo);
}

// The largest of 8, 4 and 2 by which both sides may be divided and still
// cover the picture fitted into width x height; 1 when none.
unsigned ReducedScale(int32_t W, int32_t H, int32_t width, int32_t height) {
  if (W <= 0 || H <= 0 || width <= 0 || height <= 0) return 1;
  // The fitted size, as the view computes it: scaled down to the height,
  // then to the width.
  int64_t w = W, h = H;
  if (h > height) {
    w = w * height / h;
    h = height;
  }
  if (w > width) {
    h = h * width / w;
    w = width;
  }
  for (unsigned d : {8u, 4u, 2u})
    if ((W + d - 1) / d >= w && (H + d - 1) / d >= h) return d;
  return 1;
}

struct ReducedDecompressor {
  jpeg_decompress_struct cinfo{};
  ReducedErrors errors{};
  ReducedMonitor monitor{};
  bool created = false;
  ~ReducedDecompressor() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// Kept free of objects with destructors between setjmp and longjmp: the
// rows and the bitmap are made by the caller once the size is known.
bool StartReduced(ReducedDecompressor& d, const TJPEGImage& jpeg, unsigned scale) {
  if (setjmp(d.errors.jump)) return false;
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  d.cinfo.mem->max_memory_to_use = kReducedMemory;
  d.cinfo.progress = &d.monitor.pub;
  const std::span<const uint8_t> bytes = jpeg.Bytes();
  jpeg_mem_src(&d.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d.cinfo, TRUE);
  if (d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK) return false;
  d.cinfo.out_color_space = JCS_EXT_BGR;  // grey expands to three equal bytes
  d.cinfo.scale_num = 1;
  d.cinfo.scale_denom = scale;
  d.cinfo.dct_method = JDCT_IFAST;
  d.cinfo.do_fancy_upsampling = FALSE;
  d.cinfo.do_block_smoothing = FALSE;
  jpeg_start_decompress(&d.cinfo);
  return true;
}

bool ReadReduced(ReducedDecompressor& d, JSAMPROW* rows) {
  if (setjmp(d.errors.jump)) return false;
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    const JDIMENSION y = d.cinfo.output_scanline;
    if (jpeg_read_scanlines(&d.cinfo, rows + y, d.cinfo.output_height - y) == 0) break;
  }
  return true;
}

}  // namespace

bool DecodeReduced(const TJPEGImage& jpeg, int32_t width, int32_t height,
                   const std::atomic<bool>& stop, TBitmap& out) {
  const bool swapped = OrientationSwapsSides(jpeg.Orientation());
  const int32_t W = swapped ? jpeg.Height() : jpeg.Width();
  const int32_t H = swapped ? jpeg.Width() : jpeg.Height();
  const unsigned scale =
      swapped ? ReducedScale(W, H, height, width) : ReducedScale(W, H, width, height);
  if (scale == 1 || jpeg.Bytes().empty() || jpeg.Scans() > kReducedMaxScans) return false;
  ReducedDecompressor d;
  jpeg_std_error(&d.errors.pub);
  d.errors.pub.error_exit = ReducedExit;
  d.errors.pub.emit_message = ReducedQuiet;
  d.errors.pub.output_message = ReducedNoOutput;
  d.cinfo.err = &d.errors.pub;
  d.monitor.pub.progress_monitor = ReducedPoll;
  d.monitor.stop = &stop;
  if (!StartReduced(d, jpeg, scale)) return false;
  TBitmap reduced;
  reduced.AllocateUninitialized(static_cast<int32_t>(d.cinfo.output_width),
                                static_cast<int32_t>(d.cinfo.output_height));
  std::vector<JSAMPROW> rows;
  rows.reserve(d.cinfo.output_height);
  for (TTriple* r : reduced.Rows()) rows.push_back(reinterpret_cast<JSAMPROW>(r));
  if (!ReadReduced(d, rows.data()) || stop.load(std::memory_order_relaxed)) return false;
  out = ApplyOrientation(reduced, jpeg.Orientation());
  return true;
}

TReducedDecodeBeside::TReducedDecodeBeside(const TJPEGImage& jpeg, TProgress& progress) {
  if (!progress.ReducedView.show) return;
  // A cancel stops the full decode, whose end stops this one.
  worker_ = std::thread([this, &jpeg, &progress] {
    TBitmap reduced;
    if (DecodeReduced(jpeg, progress.ReducedView.width, progress.ReducedView.height, stop_,
                      reduced))
      progress.ReducedView.show(reduced, jpeg.Width(), jpeg.Height(), jpeg.Metadata().icc);
  });
}

TReducedDecodeBeside::~TReducedDecodeBeside() {
  stop_.store(true, std::memory_order_relaxed);
  if (worker_.joinable()) worker_.join();
}

}  // namespace lumikado
