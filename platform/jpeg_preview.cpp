#include "platform/jpeg_preview.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <span>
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
bool StartReduced(ReducedDecompressor& d, std::span<const uint8_t> bytes, unsigned scale) {
  if (setjmp(d.errors.jump)) return false;
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  d.cinfo.mem->max_memory_to_use = kReducedMemory;
  d.cinfo.progress = &d.monitor.pub;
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

// `bytes` decoded at 1 / scale of each side, as stored (unturned); false
// when the result would have more than `most_pixels`.
bool DecodeScaled(std::span<const uint8_t> bytes, unsigned scale, int64_t most_pixels,
                  const std::atomic<bool>& stop, TBitmap& out) {
  ReducedDecompressor d;
  jpeg_std_error(&d.errors.pub);
  d.errors.pub.error_exit = ReducedExit;
  d.errors.pub.emit_message = ReducedQuiet;
  d.errors.pub.output_message = ReducedNoOutput;
  d.cinfo.err = &d.errors.pub;
  d.monitor.pub.progress_monitor = ReducedPoll;
  d.monitor.stop = &stop;
  if (!StartReduced(d, bytes, scale)) return false;
  if (int64_t{d.cinfo.output_width} * d.cinfo.output_height > most_pixels) return false;
  TBitmap reduced;
  reduced.AllocateUninitialized(static_cast<int32_t>(d.cinfo.output_width),
                                static_cast<int32_t>(d.cinfo.output_height));
  std::vector<JSAMPROW> rows;
  rows.reserve(d.cinfo.output_height);
  for (TTriple* r : reduced.Rows()) rows.push_back(reinterpret_cast<JSAMPROW>(r));
  if (!ReadReduced(d, rows.data()) || stop.load(std::memory_order_relaxed)) return false;
  out = reduced;  // shares the pixels
  return true;
}

// A thumbnail kept in an EXIF block (64 KB at most) that claims more is
// not one.
constexpr int64_t kMostThumbnailPixels = 1024 * 1024;

// Bars darker than this on average are a thumbnail's padding.
constexpr int kDarkBar = 24;

// The part of a camera's thumbnail that shows a W x H photo (stored
// unturned): the whole thumbnail when its shape is the photo's within 2%,
// the part between dark bars when the camera padded it to its own shape
// (160 x 120 for a 3:2 photo), false otherwise: a thumbnail squeezed or
// of another picture would show something the photo is not.
bool ThumbnailPart(const TBitmap& thumb, int32_t W, int32_t H, TBitmap& out) {
  const int64_t tw = thumb.Width(), th = thumb.Height();
  if (tw < 8 || th < 8) return false;
  const int64_t cross = tw * H - th * W;  // > 0: the thumbnail is wider
  if (std::abs(cross) * 50 <= std::max(tw * H, th * W)) {
    out = thumb;
    return true;
  }
  // The shown part, centred, and the bars either side of it.
  int64_t x0 = 0, y0 = 0, w = tw, h = th;
  if (cross > 0) {
    w = (th * W + H / 2) / H;
    x0 = (tw - w) / 2;
  } else {
    h = (tw * H + W / 2) / W;
    y0 = (th - h) / 2;
  }
  if (w < 8 || h < 8) return false;
  int64_t sum = 0, count = 0;
  const std::vector<const TTriple*> rows = thumb.Rows();
  for (int64_t y = 0; y < th; ++y) {
    for (int64_t x = 0; x < tw; ++x) {
      if (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h) continue;
      const TTriple p = rows[y][x];
      sum += p.R + p.G + p.B;
      count += 3;
    }
  }
  if (count == 0 || sum > count * kDarkBar) return false;
  // One pixel in from each edge: a bar's edge blurs into the picture.
  const int64_t in_x = x0 > 0 ? 1 : 0, in_y = y0 > 0 ? 1 : 0;
  out.AllocateUninitialized(static_cast<int32_t>(w - 2 * in_x), static_cast<int32_t>(h - 2 * in_y));
  const std::vector<PTripleArray> dst = out.Rows();
  for (int64_t y = 0; y < out.Height(); ++y) {
    const TTriple* from = rows[y0 + in_y + y] + x0 + in_x;
    std::copy(from, from + out.Width(), dst[y]);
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
  TBitmap reduced;
  if (!DecodeScaled(jpeg.Bytes(), scale, kMaxPixels, stop, reduced)) return false;
  out = ApplyOrientation(reduced, jpeg.Orientation());
  return true;
}

bool DecodeThumbnail(const TJPEGImage& jpeg, const std::atomic<bool>& stop, TBitmap& out) {
  const std::vector<uint8_t>& exif = jpeg.Metadata().exif;
  const std::vector<uint8_t> bytes = ExifThumbnail(exif.data(), exif.size());
  if (bytes.empty()) return false;
  const bool swapped = OrientationSwapsSides(jpeg.Orientation());
  const int32_t W = swapped ? jpeg.Height() : jpeg.Width();
  const int32_t H = swapped ? jpeg.Width() : jpeg.Height();
  TBitmap thumb, part;
  if (!DecodeScaled(bytes, 1, kMostThumbnailPixels, stop, thumb) ||
      !ThumbnailPart(thumb, W, H, part))
    return false;
  // Only a look before the reduced decode: a thumbnail as large is no gain.
  if (int64_t{part.Width()} * 8 >= W) return false;
  out = ApplyOrientation(part, jpeg.Orientation());
  return true;
}

TReducedDecodeBeside::TReducedDecodeBeside(const TJPEGImage& jpeg, TProgress& progress) {
  if (!progress.ReducedView.show) return;
  // A cancel stops the full decode, whose end stops this one.
  worker_ = std::thread([this, &jpeg, &progress] {
    try {
      TBitmap reduced;
      // The camera's thumbnail first: it is there in a few milliseconds,
      // while the reduced decode reads the whole file.
      if (DecodeThumbnail(jpeg, stop_, reduced))
        progress.ReducedView.show(reduced, jpeg.Width(), jpeg.Height(), jpeg.Metadata().icc);
      if (DecodeReduced(jpeg, progress.ReducedView.width, progress.ReducedView.height, stop_,
                        reduced))
        progress.ReducedView.show(reduced, jpeg.Width(), jpeg.Height(), jpeg.Metadata().icc);
    } catch (...) {
      // Out of memory for a look: the full picture still comes.
    }
  });
}

TReducedDecodeBeside::~TReducedDecodeBeside() {
  stop_.store(true, std::memory_order_relaxed);
  if (worker_.joinable()) worker_.join();
}

}  // namespace lumikado
