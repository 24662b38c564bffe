// The inner loops of the image adjustments, compiled through Highway for
// every x86-64 vector set it knows (SSSE3, SSE4, AVX2, AVX-512) and as plain
// code for any other processor, and chosen at run time. The integer kernels
// give the same bytes in every set. The float kernels add the same terms in
// the same order; sets with fused multiply-adds use them where the code asks
// for them, so their sums may differ in the last bit, which the resampler's
// error bound covers.
//
// LUMIKADO_SIMD_TARGET (SSSE3, SSE4, AVX2, AVX3, or BASELINE for the plain
// code) makes Best() return that set when this processor has it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumikado::simd {

// Brightness and contrast evaluated arithmetically for one slider pair:
// bytes = C(p) then brightness, where C(p) is p + (p div q) - h clamped
// (positive contrast) or p - (p div q) + h (negative contrast). p div q is
// (p * divide_by_q) >> 16.
struct AdjustParams {
  uint16_t divide_by_q;
  uint16_t h;
  bool positive;
  int16_t brightness;  // 4 t
};

enum class BoxFilter { Blur, Sharpen };

// The weights of the horizontal pass go in groups of four pixels, so that
// one load holds the weights of up to four neighbouring pixels: the four
// copies of the weight of pixel x and tap k start here.
inline size_t WeightIndex(int32_t x, int taps, int k) {
  return (static_cast<size_t>(x / 4) * taps + k) * 16 + (x % 4) * 4;
}

// For the portable code: six planes, the column sums of even and odd source
// pixels per channel, each with one more entry at both ends. For the x86
// sets, which filter the source rows first: four of those rows filtered at
// the target columns, each with room for the stores that run past the end.
inline size_t HalfStride(int32_t w2) { return static_cast<size_t>(w2) + 2; }
// A filtered row starts on a 64-byte boundary (with 32 more entries to find
// the first one), so that no load of a whole vector of it straddles two cache
// lines.
inline size_t HalfRowStride(int32_t w2) {
  return (3 * static_cast<size_t>(w2) + 32 + 31) & ~size_t{31};
}
inline size_t HalfScratch(int32_t w2) {
  return std::max(6 * HalfStride(w2) + 64, 4 * HalfRowStride(w2) + 32);
}

// Each operation has its own table of kernels, filled once for every vector
// set in its own file (imaging/kernels/), so that one operation's code for
// every set reads in one place.

// The two passes of AreaResample in floats (imaging/kernels/resample_rows.cpp).
struct ResampleKernels {
  // out[i] = w[0] rows[0][i] + w[1] rows[1][i] + ..., summed in that order.
  void (*VerticalBytes)(const uint8_t* const* rows, const float* w, int taps, float* out, size_t n);
  // out[i] = in[i].
  void (*Widen)(const uint8_t* in, float* out, size_t n);
  // For each of count pixels x: the three floats at out + 3x are the sum over
  // k < taps of w4[WeightIndex(x, taps, k)] (a weight held four times) *
  // the three floats at in + first3[x] + 3k, in order of k. adjacent: no
  // pixel starts more than one pixel after the one before it. Reads and
  // writes up to sixteen floats from the start of every pixel it reads or
  // writes.
  void (*Horizontal)(const float* in, const int32_t* first3, const float* w4, int taps,
                     bool adjacent, float* out, int32_t count);
  // The horizontal pass of an enlargement straight from the bytes of
  // source rows (one or two, which share the loads of the weights), a group
  // of four values (a vector of floats) at a time: the values 4g .. 4g + 3
  // read the sixteen bytes from row + base[g], and value j takes byte
  // pick[4j] + 3k of them for tap k; pick[4j + 1 .. 4j + 3] are 0x80, which
  // a byte shuffle by pick turns into zeros, so that each value's byte fills
  // a 32-bit lane; a value past the last pixel has pick[4j] = 0x80 too and
  // comes out zero. out[r][j] = the sum over k < taps of w[k * stride + j] *
  // that byte of rows[r], in order of k, for j < n, n a multiple of eight.
  void (*SpreadBytes)(const uint8_t* const* rows, int count, const int32_t* base,
                      const uint8_t* pick, const float* w, size_t stride, int taps,
                      float* const* out, size_t n);
  // out[i] = v[i] rounded to nearest, halves to even, for values from 0 to
  // 255. The indexes of the values nearer to a half than margin * v[i] (and
  // a little more, for the rounding of the test) go to near, in increasing
  // order; returns how many there are.
  size_t (*RoundBytes)(const float* v, size_t n, float margin, uint8_t* out, uint32_t* near);
  // RoundBytes of the sums that VerticalBytes would make of float rows.
  size_t (*VerticalRound)(const float* const* rows, const float* w, int taps, size_t n,
                          float margin, uint8_t* out, uint32_t* near);
};

// AreaResample to exactly half (imaging/kernels/halving.cpp).
struct HalvingKernels {
  // One target row of a reduction to exactly half on both axes. rows: the
  // four source rows 2y - 1 .. 2y + 2 (the edge row standing in beyond the
  // picture), of 2 w2 pixels each. For every byte of the w2 target pixels,
  // S is the sum of that channel over source columns 2x - 1 .. 2x + 2 (the
  // edge pixel standing in beyond the picture) and the four rows, weighted
  // 1, 7, 7, 1 on each axis; out = S / 256 rounded to nearest, a half
  // downwards. The indexes of the halves that went down to an odd byte
  // (S mod 512 = 384) go to ties, in no particular order; returns how many.
  // scratch: HalfScratch(w2) entries. y is the target row; continued says
  // that the call before on this scratch made target row y - 1, whose
  // rows[2] and rows[3] are these rows[0] and rows[1], so that a set which
  // keeps its work on a source row in the scratch may use it again.
  size_t (*HalfRow)(const uint8_t* const* rows, int32_t w2, int32_t y, bool continued,
                    uint16_t* scratch, uint8_t* out, uint32_t* ties);
};

// AreaResample to exactly twice (imaging/kernels/doubling.cpp).
struct DoublingKernels {
  // An enlargement to exactly twice on both axes, in integers. One source
  // row of w pixels filtered at the 2 w target columns: h[3x + c] =
  // 3 b(k) + b(k - 1) for x = 2k and 3 b(k) + b(k + 1) for x = 2k + 1, b
  // being the row's bytes of channel c, the edge pixel standing in beyond
  // the row. h holds 6 w values.
  void (*DoubleFilter)(const uint8_t* row, int32_t w, uint16_t* h);
  // The two target rows that a source row makes, from that row filtered
  // (centre) and the filtered rows above and below it (the edge row standing
  // in beyond the picture), n values each: S = 3 centre + above in the upper
  // row and 3 centre + below in the lower one, out = S / 16 rounded to
  // nearest, a half downwards. The indexes of the upper row's halves below
  // 16 (S mod 16 = 8 and S < 256) go to ties, in increasing order; returns
  // how many.
  size_t (*DoubleRows)(const uint16_t* above, const uint16_t* centre, const uint16_t* below,
                       size_t n, uint8_t* upper, uint8_t* lower, uint32_t* ties);
};

// The brightness and contrast table (imaging/kernels/brightness_contrast.cpp).
struct AdjustKernels {
  // out[i] = the adjusted in[i] for a leading part of the bytes; returns how
  // many bytes it did.
  size_t (*Adjust)(const uint8_t* in, uint8_t* out, size_t n, const AdjustParams& p);
};

// The 3 x 3 box of Convolve3x3 (imaging/kernels/box.cpp).
struct BoxKernels {
  // One row of a 3 x 3 box filter over n bytes (three per pixel) with edge
  // replication: the box sum of every byte, then the blur (sum div 9) or the
  // sharpen (25 centre - sum) div 16, plus bias, clamped. sums needs n + 6
  // entries.
  void (*BoxRow)(const uint8_t* above, const uint8_t* row, const uint8_t* below, size_t n,
                 BoxFilter filter, uint8_t bias, uint16_t* sums, uint8_t* out);
};

// Every operation's kernels for one vector set.
struct Kernels : ResampleKernels, HalvingKernels, DoublingKernels, AdjustKernels, BoxKernels {
  const char* name;
};

// Each operation's table for the set that Highway's dispatch has chosen at
// the time of the call; the probe behind Supported() asks each in turn.
const ResampleKernels& ChosenResampleKernels();
const HalvingKernels& ChosenHalvingKernels();
const DoublingKernels& ChosenDoublingKernels();
const AdjustKernels& ChosenAdjustKernels();
const BoxKernels& ChosenBoxKernels();

const Kernels& Baseline();  // plain code: every processor
// Every set this processor can run, the baseline first and the best last.
const std::vector<const Kernels*>& Supported();
// The best set, or the one LUMIKADO_SIMD_TARGET names.
const Kernels& Best();

}  // namespace lumikado::simd
