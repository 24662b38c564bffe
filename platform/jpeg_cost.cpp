#include "platform/jpeg_cost.h"

// The entropy decoder's routine of the current scan (jpeg_entropy_decoder).
#include <jpegint.h>

#include <algorithm>

#include "platform/jpeg.h"

namespace lumikado {

namespace {

// What each kind of work costs, in units of about a nanosecond on a server
// core of 2023, measured with libjpeg-turbo 2.1 on files made to do little
// but that work: a picture that is all output, a scan repeated a thousand
// times over a large picture (bench/hostile_jpegs.sh makes such files).
//
// The output of each pixel (upsampling, colour conversion, the store) and
// of each block (the float inverse DCT).
constexpr int64_t kOutputPerPixel = 4;
constexpr int64_t kOutputPerBlock = 25;
// Memory the decode must touch that nothing touched before: the picture (3
// bytes a pixel) and, for a file of several scans, libjpeg's buffer of every
// block's coefficients (128 bytes a block, cleared when the decode starts).
// The system gives each page cleared; for a gigabyte that is a second or
// more of its time on a quiet machine (2 to 4 units a byte with 4 KB pages,
// 1 to 2 with huge pages, beside the clearing itself), whatever the file
// holds. Counted in units per two bytes.
constexpr int64_t kFreshPerTwoBytes = 3;
constexpr int64_t kPictureBytesPerPixel = 3;
constexpr int64_t kCoefficientBytesPerBlock = 128;
// A file of several scans moves every block's coefficients through that
// buffer, and libjpeg smooths the blocks of a progressive one whose low
// coefficients are incomplete (a file cut short), charged once the scans
// are in.
constexpr int64_t kBufferedPerBlock = 150;
constexpr int64_t kSmoothedPerBlock = 80;
// Turning the picture upright puts each band of rows in its turned place,
// a write to a different row for every pixel of a band's row.
constexpr int64_t kTurnedPerPixel = 4;
// Each block a scan visits, in a run of empty blocks or after the scan's
// data ran out too. Arithmetic decoding takes a few decisions even for an
// empty block, and in a progressive file our count of the positions it
// walked reads the block from memory.
constexpr int64_t kPerBlock = 16;
constexpr int64_t kArithmeticPerBlock = 32;
constexpr int64_t kArithmeticCountedPerBlock = 45;
// A Huffman-coded refinement of AC coefficients looks at every position of
// its band in every block, even inside a run of empty blocks, at 5/4 of a
// unit each; an arithmetic-coded one looks for the last nonzero coefficient.
constexpr int64_t kRefinePerFourPositions = 5;
// Each position of a block that an arithmetic-coded scan walks through
// (deciding whether the block ends there, whether the coefficient is zero):
// arithmetic coding can walk all 63 positions of every block on almost no
// data, so the positions are counted as decoded.
constexpr int64_t kArithmeticPerPosition = 10;

// The positions of the coefficients in the order they are coded.
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

TDecodeWork& WorkOf(j_decompress_ptr cinfo) {
  return *reinterpret_cast<TDecodeWork*>(cinfo->progress);
}

[[noreturn]] void Stop(j_decompress_ptr cinfo) {
  (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
  __builtin_unreachable();  // libjpeg's error exit does not return (ours jumps)
}

void Charge(j_decompress_ptr cinfo, TDecodeWork& w, int64_t units) {
  w.spent += units;
  if (w.spent > w.budget) {
    w.over_budget = true;
    Stop(cinfo);
  }
}

// The blocks of the picture over every component.
int64_t PictureBlocks(const jpeg_decompress_struct& cinfo) {
  int64_t blocks = 0;
  for (int i = 0; i < cinfo.num_components; ++i)
    blocks += int64_t{cinfo.comp_info[i].width_in_blocks} * cinfo.comp_info[i].height_in_blocks;
  return blocks;
}

// How far into its band [first, last] (in coding order) the arithmetic
// decoder walked in a block: to the last coefficient of the band that is
// not zero now.
int64_t WalkedPositions(const JCOEF* block, int first, int last) {
  if (first == 1 && last == 63) {
    // The usual case, and most blocks are empty: one pass that vectorises.
    JCOEF any = 0;
    for (int i = 1; i < 64; ++i) any |= block[i];
    if (any == 0) return 0;
  }
  for (int k = last; k >= first; --k) {
    if (block[kZigzag[k]] != 0) return k - first + 1;
  }
  return 0;
}

// libjpeg's decoding of one MCU, charged as it goes: what a scan costs
// depends on its data (a Huffman-coded scan whose data ran out skips its
// blocks; an arithmetic-coded one walks as far as its coefficients go), so
// it is counted MCU by MCU rather than estimated in advance.
boolean CountingDecodeMcu(j_decompress_ptr cinfo, JBLOCKROW* MCU_data) {
  TDecodeWork& w = WorkOf(cinfo);
  if (!cinfo->arith_code) {
    Charge(cinfo, w, cinfo->entropy->insufficient_data ? w.mcu_units_skipped : w.mcu_units);
    return w.decode_mcu(cinfo, MCU_data);
  }
  const boolean done = w.decode_mcu(cinfo, MCU_data);
  int64_t walked = 0;
  if (MCU_data && w.band_first <= w.band_last) {
    for (int b = 0; b < cinfo->blocks_in_MCU; ++b)
      walked += WalkedPositions(MCU_data[b][0], w.band_first, w.band_last);
  }
  Charge(cinfo, w, w.mcu_units + walked * kArithmeticPerPosition);
  return done;
}

// A new scan: what its MCUs cost, and libjpeg's routine for them wrapped.
void StartScan(j_decompress_ptr cinfo, TDecodeWork& w) {
  int first = 1, last = 63;  // a sequential scan codes every AC position
  if (cinfo->progressive_mode) {
    first = std::max(cinfo->Ss, 1);
    last = std::min(cinfo->Se, 63);
  }
  const int64_t band = std::max(last - first + 1, 0);
  const bool refines = cinfo->progressive_mode && cinfo->Ah != 0 && band > 0;
  int64_t per_block = kPerBlock;
  if (cinfo->arith_code) {
    per_block =
        cinfo->progressive_mode && band > 0 ? kArithmeticCountedPerBlock : kArithmeticPerBlock;
  }
  if (refines) per_block += band * kRefinePerFourPositions / 4;
  w.mcu_units = per_block * cinfo->blocks_in_MCU;
  w.mcu_units_skipped = kPerBlock * cinfo->blocks_in_MCU;
  w.band_first = first;
  w.band_last = last;
  if (cinfo->entropy->decode_mcu != CountingDecodeMcu) {
    w.decode_mcu = cinfo->entropy->decode_mcu;
    cinfo->entropy->decode_mcu = CountingDecodeMcu;
  }
}

void Monitor(j_common_ptr common) {
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  TDecodeWork& w = WorkOf(cinfo);
  // libjpeg has read the scan's header and set its routine; the monitor
  // runs before the first MCU of every scan is decoded.
  if (cinfo->input_scan_number != w.scan && cinfo->comps_in_scan > 0) {
    w.scan = cinfo->input_scan_number;
    StartScan(cinfo, w);
  }
  if (!w.progress) return;
  const jpeg_progress_mgr& p = w.pub;
  if (p.pass_limit > 0 && p.total_passes > 0) {
    const double done =
        (p.completed_passes + static_cast<double>(p.pass_counter) / p.pass_limit) / p.total_passes;
    w.progress->SetPermille(static_cast<int>(std::clamp(done, 0.0, 1.0) * 1000));
  }
  if (w.progress->Stopping()) {
    w.cancelled = true;
    Stop(cinfo);
  }
}

}  // namespace

int64_t DecodeWorkBudget(size_t bytes) {
  const auto by_bytes = static_cast<int64_t>(std::min<size_t>(bytes, INT64_MAX / 1024));
  return std::max(kDecodeWorkBudget, by_bytes * kDecodeWorkPerFileByte);
}

int64_t DecodeFreshBytes(j_decompress_ptr cinfo) {
  const int64_t pixels = int64_t{cinfo->image_width} * cinfo->image_height;
  int64_t bytes = pixels * kPictureBytesPerPixel;
  if (jpeg_has_multiple_scans(cinfo)) bytes += PictureBlocks(*cinfo) * kCoefficientBytesPerBlock;
  return bytes;
}

void TDecodeWork::Start(j_decompress_ptr cinfo, size_t file_bytes, int64_t scans, bool turned,
                        TProgress* poll) {
  progress = poll;
  budget = DecodeWorkBudget(file_bytes);
  spent = 0;
  scan = 0;
  pub.progress_monitor = Monitor;
  cinfo->progress = &pub;
  const int64_t pixels = int64_t{cinfo->image_width} * cinfo->image_height;
  const int64_t blocks = PictureBlocks(*cinfo);
  int64_t per_block = kOutputPerBlock;
  const int64_t fresh_bytes = DecodeFreshBytes(cinfo);
  multiple_scans = jpeg_has_multiple_scans(cinfo);
  if (multiple_scans) per_block += kBufferedPerBlock;
  const int64_t per_pixel = kOutputPerPixel + (turned ? kTurnedPerPixel : 0);
  Charge(cinfo, *this,
         pixels * per_pixel + blocks * per_block + fresh_bytes / 2 * kFreshPerTwoBytes);
  if (multiple_scans) {
    int64_t least = INT64_MAX;
    for (int i = 0; i < cinfo->num_components; ++i) {
      const jpeg_component_info& c = cinfo->comp_info[i];
      least = std::min(least, int64_t{c.width_in_blocks} * c.height_in_blocks);
    }
    // Not charged: the scans are, as they are decoded.
    if (spent + std::min(scans, INT64_MAX / (least * kPerBlock + 1)) * least * kPerBlock > budget) {
      over_budget = true;
      Stop(cinfo);
    }
  }
}

void TDecodeWork::StartOutput(j_decompress_ptr cinfo) {
  // libjpeg smooths when every component's DC coefficients are known and
  // some of the first AC coefficients are not yet complete.
  if (!cinfo->progressive_mode || !cinfo->coef_bits || !cinfo->do_block_smoothing) return;
  bool incomplete = false;
  for (int c = 0; c < cinfo->num_components; ++c) {
    if (cinfo->coef_bits[c][0] < 0) return;
    for (int k = 1; k < 10; ++k) incomplete |= cinfo->coef_bits[c][k] != 0;
  }
  if (incomplete) Charge(cinfo, *this, PictureBlocks(*cinfo) * kSmoothedPerBlock);
}

}  // namespace lumikado
