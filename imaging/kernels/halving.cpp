// AreaResample to exactly half on both axes, in integers: each target byte
// weighs a 4 x 4 block of source bytes 1, 7, 7, 1 on each axis. The plain
// loops and the portable vector code take the even and odd pixels apart into
// planes; the x86 sets filter each source row at the target columns with
// byte shuffles. All give the same bytes and report the same ties.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/kernels/halving.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
//
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "imaging/kernels.h"

#ifndef LUMIKADO_KERNELS_HALVING_PLAIN
#define LUMIKADO_KERNELS_HALVING_PLAIN

#include <cstring>

// The plain loops, compiled once for any processor: the baseline and every
// vector kernel's tail.
namespace lumikado::simd::plain {

// A sum S of the halving with S mod 512 = 384 lies on a half, k + 0.5 with
// an odd k, which the shift rounds down to k: only those may need to go up
// to the even neighbour.
constexpr int kOddHalfBits = 511;
constexpr int kOddHalf = 384;

// The column sums of source pixels first .. end - 1 of the halving, into the
// plane of their channel and parity.
inline void HalfColumns(const uint8_t* const* rows, int32_t first, int32_t end, int32_t w2,
                        uint16_t* scratch) {
  const size_t stride = HalfStride(w2);
  for (int32_t p = first; p < end; ++p) {
    for (int c = 0; c < 3; ++c) {
      const size_t i = 3 * static_cast<size_t>(p) + c;
      const int v = rows[0][i] + 7 * (rows[1][i] + rows[2][i]) + rows[3][i];
      scratch[(2 * c + p % 2) * stride + 1 + p / 2] = static_cast<uint16_t>(v);
    }
  }
}

// Pixel -1 is pixel 0, an even one; pixel 2 w2 is pixel 2 w2 - 1, an odd one.
inline void HalfEdges(int32_t w2, uint16_t* scratch) {
  const size_t stride = HalfStride(w2);
  for (int c = 0; c < 3; ++c) {
    uint16_t* even = scratch + 2 * c * stride;
    uint16_t* odd = even + stride;
    odd[0] = even[1];
    even[w2 + 1] = odd[w2];
  }
}

inline size_t HalfOut(int32_t first, int32_t end, int32_t w2, const uint16_t* scratch, uint8_t* out,
                      uint32_t* ties, size_t found) {
  const size_t stride = HalfStride(w2);
  for (int32_t x = first; x < end; ++x) {
    for (int c = 0; c < 3; ++c) {
      const uint16_t* even = scratch + 2 * c * stride;
      const uint16_t* odd = even + stride;
      const int s = odd[x] + 7 * (even[x + 1] + odd[x + 1]) + even[x + 2];
      out[3 * x + c] = static_cast<uint8_t>((s + 127) >> 8);
      if ((s & kOddHalfBits) == kOddHalf) ties[found++] = static_cast<uint32_t>(3 * x + c);
    }
  }
  return found;
}

inline size_t HalfRow(const uint8_t* const* rows, int32_t w2, uint16_t* scratch, uint8_t* out,
                      uint32_t* ties) {
  HalfColumns(rows, 0, 2 * w2, w2, scratch);
  HalfEdges(w2, scratch);
  return HalfOut(0, w2, w2, scratch, out, ties, 0);
}

}  // namespace lumikado::simd::plain

#endif  // LUMIKADO_KERNELS_HALVING_PLAIN

#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's own AVX-512 intrinsics start from deliberately undefined vectors,
// which this warning takes for a mistake.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "imaging/kernels/common-inl.h"

HWY_BEFORE_NAMESPACE();
namespace lumikado::simd {
namespace HWY_NAMESPACE {

#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128

size_t HalfRow(const uint8_t* const* rows, int32_t w2, int32_t /*y*/, bool /*continued*/,
               uint16_t* scratch, uint8_t* out, uint32_t* ties) {
  return plain::HalfRow(rows, w2, scratch, out, ties);
}

#elif HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4 || \
    HWY_TARGET == HWY_SSSE3

// The halving filters each source row first, at the target columns only:
// one byte shuffle puts the bytes of two taps of every target byte side by
// side, and one multiply-add of unsigned bytes by signed ones weighs and
// adds them. Each source row is filtered once, for the two target rows that
// use it; the four filtered rows of a target row then add up in 16-bit
// lanes.

// Source row r (2y - 1 + k for rows[k]) keeps its filtered form in slot
// r mod 4 of the scratch.
HWY_INLINE uint16_t* HalfSlot(uint16_t* scratch, int32_t w2, int32_t source_row) {
  const size_t skip = (64 - reinterpret_cast<uintptr_t>(scratch) % 64) % 64 / sizeof(uint16_t);
  return scratch + skip + static_cast<size_t>(source_row & 3) * HalfRowStride(w2);
}

// One target pixel x of a filtered row: the edge pixel stands in beyond it.
HWY_INLINE void HalfFilterPixel(const uint8_t* row, int32_t w2, int32_t x, uint16_t* h) {
  for (int c = 0; c < 3; ++c) {
    const uint8_t* p = row + 6 * static_cast<size_t>(x) + c;
    const int left = x == 0 ? p[0] : p[-3], right = x == w2 - 1 ? p[3] : p[6];
    h[3 * x + c] = static_cast<uint16_t>(left + 7 * (p[0] + p[3]) + right);
  }
}

// h[3x + c] = b(2x - 1) + 7 b(2x) + 7 b(2x + 1) + b(2x + 2) in channel c, for
// every target pixel x, of two source rows side by side, so that both are
// read from memory at once. A 16-byte lane makes two target pixels from the
// twelve bytes 6x - 3 .. 6x + 8 (the outer left and inner left taps, paired
// by the shuffle and weighed 1, 7) and the twelve bytes 6x + 3 .. 6x + 14
// (the inner right and outer right taps, weighed 7, 1). A wider vector loads
// the bytes of its lanes 4 bytes apart from where they lie 12 bytes apart,
// so that one load serves two lanes: the first lane's twelve bytes start 4
// bytes into it, the second's at its start.
// Target pixels x0 .. x1 - 1 only; the vectors may write the values of a
// few pixels after them.
HWY_INLINE void HalfFilterRows(const uint8_t* const* rows, int32_t w2, int32_t x0, int32_t x1,
                               uint16_t* const* h) {
  const uint8_t *const upper = rows[0], *const lower = rows[1];
  uint16_t *const h_upper = h[0], *const h_lower = h[1];
  const __m128i pairs = _mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
  const __m128i one_seven = _mm_set1_epi16(0x0701), seven_one = _mm_set1_epi16(0x0107);
  // Two pixels from p = 6x on: reads bytes p - 3 .. p + 18.
  auto step = [&](const uint8_t* p, uint16_t* out) {
    const __m128i left = _mm_maddubs_epi16(
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 3)), pairs),
        one_seven);
    const __m128i right = _mm_maddubs_epi16(
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3)), pairs),
        seven_one);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi16(left, right));
  };
  auto steps = [&](int32_t at_x) {
    const size_t at = 6 * static_cast<size_t>(at_x);
    step(upper + at, h_upper + 3 * at_x);
    step(lower + at, h_lower + 3 * at_x);
  };
  // The last x whose two-pixel step stays inside the stretch and reads
  // inside the rows (6x + 19 <= 6 w2).
  const int32_t last = std::min(x1 - 2, w2 - 4);
  int32_t x = x0;
  if (x == 0) {
    HalfFilterPixel(upper, w2, 0, h_upper);
    HalfFilterPixel(lower, w2, 0, h_lower);
    x = 1;
  }
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX2
  // The wider steps read from 7 bytes before their first pixel on.
  if (x == 1 && x <= last) {
    steps(1);
    x = 3;
  }
  // In each lane, the twelve bytes start 4 bytes in (even lanes) or at the
  // lane's start (odd lanes).
  const __m256i wide_pairs =
      _mm256_setr_epi8(4, 7, 5, 8, 6, 9, 10, 13, 11, 14, 12, 15, -1, -1, -1, -1, 0, 3, 1, 4, 2, 5,
                       6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
#endif
#if HWY_TARGET == HWY_AVX3
  {
    // Eight pixels a step from p = 6x on: lanes 0 and 1 load from p - 7
    // (left) and p - 1 (right), lanes 2 and 3 from 24 bytes after that;
    // reads bytes p - 7 .. p + 54.
    const __m512i pairs4 = _mm512_broadcast_i64x4(wide_pairs);
    const __m512i one_seven4 = _mm512_set1_epi16(0x0701), seven_one4 = _mm512_set1_epi16(0x0107);
    // The six values of each lane, side by side.
    alignas(64) static const uint16_t kPack[32] = {0,  1,  2,  3,  4,  5,  8,  9,  10, 11, 12,
                                                   13, 16, 17, 18, 19, 20, 21, 24, 25, 26, 27,
                                                   28, 29, 0,  0,  0,  0,  0,  0,  0,  0};
    const __m512i pack = _mm512_load_si512(kPack);
    auto lanes = [](const uint8_t* p) {
      return _mm512_inserti64x4(
          _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 24)), 1);
    };
    auto step8 = [&](const uint8_t* p, uint16_t* out) {
      const __m512i left =
          _mm512_maddubs_epi16(_mm512_shuffle_epi8(lanes(p - 7), pairs4), one_seven4);
      const __m512i right =
          _mm512_maddubs_epi16(_mm512_shuffle_epi8(lanes(p - 1), pairs4), seven_one4);
      // The 24 values go out as 32 and 16 bytes: a 64-byte store at steps of
      // 48 bytes would cross a cache line three times in four.
      const __m512i v = _mm512_permutexvar_epi16(pack, _mm512_add_epi16(left, right));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_castsi512_si256(v));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm512_extracti32x4_epi32(v, 2));
    };
    // The last x whose step stays inside the stretch and reads inside the
    // rows (6x + 55 <= 6 w2).
    const int32_t last8 = std::min(x1 - 8, w2 - 10);
    for (; x <= last8; x += 8) {
      const size_t at = 6 * static_cast<size_t>(x);
      step8(upper + at, h_upper + 3 * x);
      step8(lower + at, h_lower + 3 * x);
    }
  }
#endif
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX2
  {
    // Four pixels a step from p = 6x on: reads bytes p - 7 .. p + 30.
    const __m256i one_seven2 = _mm256_set1_epi16(0x0701), seven_one2 = _mm256_set1_epi16(0x0107);
    // Six 16-bit lanes of each half, side by side.
    const __m256i pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    auto load = [](const uint8_t* p) {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    };
    auto step4 = [&](const uint8_t* p, uint16_t* out) {
      const __m256i left =
          _mm256_maddubs_epi16(_mm256_shuffle_epi8(load(p - 7), wide_pairs), one_seven2);
      const __m256i right =
          _mm256_maddubs_epi16(_mm256_shuffle_epi8(load(p - 1), wide_pairs), seven_one2);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                          _mm256_permutevar8x32_epi32(_mm256_add_epi16(left, right), pack));
    };
    // As above, for a step of four pixels (6x + 31 <= 6 w2).
    const int32_t last4 = std::min(x1 - 4, w2 - 6);
    for (; x <= last4; x += 4) {
      const size_t at = 6 * static_cast<size_t>(x);
      step4(upper + at, h_upper + 3 * x);
      step4(lower + at, h_lower + 3 * x);
    }
  }
#endif
  // Two pixels a step, two steps a turn.
  for (; x + 2 <= last; x += 4) {
    steps(x);
    steps(x + 2);
  }
  if (x <= last) {
    steps(x);
    x += 2;
  }
  for (; x < x1; ++x) {
    HalfFilterPixel(upper, w2, x, h_upper);
    HalfFilterPixel(lower, w2, x, h_lower);
  }
}

// The target rows go out with streaming stores, which write whole lines
// without reading them first: nothing reads the result soon, and a plain
// store would read in every line of it before writing it, a fifth more
// traffic on top of the source rows. They take aligned addresses, a block
// each: the bytes of a row before its first aligned block and after its last
// one come from a block stored unaligned over them, which writes the same
// values over its neighbours.
//
// A block: the target bytes i .. i + kHalfBlock - 1 from the four filtered
// rows h, S = h[0] + 7 (h[1] + h[2]) + h[3], rounded, and which of them are
// ties.
#if HWY_TARGET == HWY_AVX3

constexpr size_t kHalfBlock = 64;

struct HalfBlockOut {
  __m512i bytes;
  __mmask32 tie_a, tie_b;
};

HWY_INLINE HalfBlockOut HalfBlock(const uint16_t* const* h, size_t i) {
  const __m512i seven = _mm512_set1_epi16(7), round = _mm512_set1_epi16(127);
  const __m512i low = _mm512_set1_epi16(plain::kOddHalfBits);
  const __m512i half = _mm512_set1_epi16(plain::kOddHalf);
  auto sum = [h, seven](size_t at) {
    auto load = [at](const uint16_t* r) { return _mm512_loadu_si512(r + at); };
    return _mm512_add_epi16(_mm512_add_epi16(load(h[0]), load(h[3])),
                            _mm512_mullo_epi16(_mm512_add_epi16(load(h[1]), load(h[2])), seven));
  };
  const __m512i a = sum(i), b = sum(i + 32);
  const __m512i bytes = _mm512_packus_epi16(_mm512_srli_epi16(_mm512_add_epi16(a, round), 8),
                                            _mm512_srli_epi16(_mm512_add_epi16(b, round), 8));
  // The packing takes 8 bytes of each half in turn, lane by lane.
  const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
  return {_mm512_permutexvar_epi64(order, bytes),
          _mm512_cmpeq_epi16_mask(_mm512_and_si512(a, low), half),
          _mm512_cmpeq_epi16_mask(_mm512_and_si512(b, low), half)};
}

HWY_INLINE bool HalfAnyTie(const HalfBlockOut& s) { return (s.tie_a | s.tie_b) != 0; }
HWY_INLINE uint64_t HalfTieBits(const HalfBlockOut& s) {
  return s.tie_a | (uint64_t{s.tie_b} << 32);
}
HWY_INLINE void HalfStream(uint8_t* p, const HalfBlockOut& s) {
  _mm512_stream_si512(reinterpret_cast<__m512i*>(p), s.bytes);
}
HWY_INLINE void HalfStoreU(uint8_t* p, const HalfBlockOut& s) { _mm512_storeu_si512(p, s.bytes); }

#elif HWY_TARGET == HWY_AVX2

constexpr size_t kHalfBlock = 32;

struct HalfBlockOut {
  __m256i bytes, tie_a, tie_b;
};

HWY_INLINE HalfBlockOut HalfBlock(const uint16_t* const* h, size_t i) {
  const __m256i seven = _mm256_set1_epi16(7), round = _mm256_set1_epi16(127);
  const __m256i low = _mm256_set1_epi16(plain::kOddHalfBits);
  const __m256i half = _mm256_set1_epi16(plain::kOddHalf);
  auto sum = [h, seven](size_t at) {
    auto load = [at](const uint16_t* r) {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + at));
    };
    return _mm256_add_epi16(_mm256_add_epi16(load(h[0]), load(h[3])),
                            _mm256_mullo_epi16(_mm256_add_epi16(load(h[1]), load(h[2])), seven));
  };
  const __m256i a = sum(i), b = sum(i + 16);
  const __m256i bytes = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(a, round), 8),
                                            _mm256_srli_epi16(_mm256_add_epi16(b, round), 8));
  return {_mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0)),
          _mm256_cmpeq_epi16(_mm256_and_si256(a, low), half),
          _mm256_cmpeq_epi16(_mm256_and_si256(b, low), half)};
}

HWY_INLINE bool HalfAnyTie(const HalfBlockOut& s) {
  const __m256i any = _mm256_or_si256(s.tie_a, s.tie_b);
  return !_mm256_testz_si256(any, any);
}
HWY_INLINE uint64_t HalfTieBits(const HalfBlockOut& s) {
  const __m256i both =
      _mm256_permute4x64_epi64(_mm256_packs_epi16(s.tie_a, s.tie_b), _MM_SHUFFLE(3, 1, 2, 0));
  return static_cast<uint32_t>(_mm256_movemask_epi8(both));
}
HWY_INLINE void HalfStream(uint8_t* p, const HalfBlockOut& s) {
  _mm256_stream_si256(reinterpret_cast<__m256i*>(p), s.bytes);
}
HWY_INLINE void HalfStoreU(uint8_t* p, const HalfBlockOut& s) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), s.bytes);
}

#else

constexpr size_t kHalfBlock = 16;

struct HalfBlockOut {
  __m128i bytes;
  uint32_t ties;
};

HWY_INLINE HalfBlockOut HalfBlock(const uint16_t* const* h, size_t i) {
  const __m128i seven = _mm_set1_epi16(7), round = _mm_set1_epi16(127);
  const __m128i low = _mm_set1_epi16(plain::kOddHalfBits), half = _mm_set1_epi16(plain::kOddHalf);
  auto sum = [h, seven](size_t at) {
    auto load = [at](const uint16_t* r) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + at));
    };
    return _mm_add_epi16(_mm_add_epi16(load(h[0]), load(h[3])),
                         _mm_mullo_epi16(_mm_add_epi16(load(h[1]), load(h[2])), seven));
  };
  const __m128i a = sum(i), b = sum(i + 8);
  const __m128i tie_a = _mm_cmpeq_epi16(_mm_and_si128(a, low), half);
  const __m128i tie_b = _mm_cmpeq_epi16(_mm_and_si128(b, low), half);
  return {_mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(a, round), 8),
                           _mm_srli_epi16(_mm_add_epi16(b, round), 8)),
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(tie_a, tie_b)))};
}

HWY_INLINE bool HalfAnyTie(const HalfBlockOut& s) { return s.ties != 0; }
HWY_INLINE uint64_t HalfTieBits(const HalfBlockOut& s) { return s.ties; }
HWY_INLINE void HalfStream(uint8_t* p, const HalfBlockOut& s) {
  _mm_stream_si128(reinterpret_cast<__m128i*>(p), s.bytes);
}
HWY_INLINE void HalfStoreU(uint8_t* p, const HalfBlockOut& s) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), s.bytes);
}

#endif

// Target bytes j .. end - 1 (end a block's start or the row's end): the
// blocks from the first aligned one on are streamed.
HWY_INLINE size_t HalfSums(const uint16_t* const* h, size_t j, size_t end, uint8_t* out,
                           uint32_t* ties, size_t found) {
  // The ties of s among its bytes from `from` on, the block starting at at.
  auto add = [&](const HalfBlockOut& s, size_t at, size_t from) {
    if (HWY_UNLIKELY(HalfAnyTie(s))) {
      for (uint64_t bits = HalfTieBits(s) >> from; bits; bits &= bits - 1)
        ties[found++] = static_cast<uint32_t>(at + from + __builtin_ctzll(bits));
    }
  };
  if (end - j >= kHalfBlock) {
    const size_t head =
        (kHalfBlock - reinterpret_cast<uintptr_t>(out + j) % kHalfBlock) % kHalfBlock;
    if (head != 0) {
      const HalfBlockOut s = HalfBlock(h, j);
      HalfStoreU(out + j, s);
      // Only the head's ties: the block's other bytes come again.
      if (HWY_UNLIKELY(HalfAnyTie(s))) {
        for (uint64_t bits = HalfTieBits(s) & ((uint64_t{1} << head) - 1); bits; bits &= bits - 1)
          ties[found++] = static_cast<uint32_t>(j + __builtin_ctzll(bits));
      }
      j += head;
    }
    for (; j + kHalfBlock <= end; j += kHalfBlock) {
      const HalfBlockOut s = HalfBlock(h, j);
      HalfStream(out + j, s);
      add(s, j, 0);
    }
    if (j < end) {
      const size_t at = end - kHalfBlock;
      const HalfBlockOut s = HalfBlock(h, at);
      HalfStoreU(out + at, s);
      add(s, at, j - at);
      j = end;
    }
  }
  // A row shorter than a block.
  for (; j < end; ++j) {
    const int s = h[0][j] + 7 * (h[1][j] + h[2][j]) + h[3][j];
    out[j] = static_cast<uint8_t>((s + 127) >> 8);
    if ((s & plain::kOddHalfBits) == plain::kOddHalf) ties[found++] = static_cast<uint32_t>(j);
  }
  return found;
}

// Target pixels a stretch: the filtering of the source rows, which waits on
// the memory, takes turns with the sums, which do not, so that the
// processor's own fetching of the rows goes on during the sums.
constexpr int32_t kHalfStretch = 128;
constexpr size_t kHalfAhead = 2 * 6 * kHalfStretch;

size_t HalfRow(const uint8_t* const* rows, int32_t w2, int32_t y, bool continued, uint16_t* scratch,
               uint8_t* out, uint32_t* ties) {
  const int32_t first = 2 * y - 1;
  const uint16_t* const h[4] = {HalfSlot(scratch, w2, first), HalfSlot(scratch, w2, first + 1),
                                HalfSlot(scratch, w2, first + 2), HalfSlot(scratch, w2, first + 3)};
  size_t found = 0, j = 0;
  for (int32_t x0 = 0; x0 < w2; x0 += kHalfStretch) {
    const int32_t x1 = std::min(w2, x0 + kHalfStretch);
    for (int k = continued ? 2 : 0; k < 4; k += 2) {
      // Two stretches further on, asked for while this one is worked on:
      // the processor's own fetching of the two streams falls behind
      // without it, and one stretch ahead is too late. Past the row's end
      // this is the start of the next row.
      for (size_t at = 6 * static_cast<size_t>(x0); at < 6 * static_cast<size_t>(x1); at += 64) {
        hwy::Prefetch(rows[k] + at + kHalfAhead);
        hwy::Prefetch(rows[k + 1] + at + kHalfAhead);
      }
      uint16_t* const pair[2] = {HalfSlot(scratch, w2, first + k),
                                 HalfSlot(scratch, w2, first + k + 1)};
      HalfFilterRows(rows + k, w2, x0, x1, pair);
    }
    // Up to an aligned byte, so that the next stretch streams from its
    // start; the bytes in between wait for it, their filtered values kept.
    size_t end = 3 * static_cast<size_t>(x1);
    if (x1 < w2) end -= reinterpret_cast<uintptr_t>(out + end) % kHalfBlock;
    found = HalfSums(h, j, end, out, ties, found);
    j = end;
  }
  // Streaming stores are not ordered with other stores: the fence makes
  // them visible before the strip's end is signalled to whoever reads it.
  _mm_sfence();
  return found;
}

#else

// The halving takes the three channels apart as it loads them; a 16-bit
// lane of a channel's bytes holds an even pixel in its low byte and the odd
// one after it in its high byte.
struct Parities {
  VW even[3], odd[3];
};

HWY_INLINE void SplitPixels(const uint8_t* p, Parities& out) {
  const hn::ScalableTag<uint8_t> d8;
  const DW dw;
  const VW low = hn::Set(dw, 0xFF);
  hn::Vec<decltype(d8)> b, g, r;
  hn::LoadInterleaved3(d8, p, b, g, r);
  const VW pb = hn::BitCast(dw, b), pg = hn::BitCast(dw, g), pr = hn::BitCast(dw, r);
  out.even[0] = hn::And(pb, low);
  out.odd[0] = hn::ShiftRight<8>(pb);
  out.even[1] = hn::And(pg, low);
  out.odd[1] = hn::ShiftRight<8>(pg);
  out.even[2] = hn::And(pr, low);
  out.odd[2] = hn::ShiftRight<8>(pr);
}

// The weighted sum of one channel of four neighbouring pixels: a + 7 (b + c) + d.
HWY_INLINE VW Weigh(VW a, VW b, VW c, VW d) {
  return hn::Add(hn::Add(a, d), hn::Mul(hn::Add(b, c), hn::Set(DW(), 7)));
}

HWY_INLINE void StoreColumns(const Parities& top, const Parities& upper, const Parities& lower,
                             const Parities& bottom, size_t stride, size_t at, uint16_t* scratch) {
  const DW dw;
  for (int c = 0; c < 3; ++c) {
    hn::StoreU(Weigh(top.even[c], upper.even[c], lower.even[c], bottom.even[c]), dw,
               scratch + 2 * c * stride + at);
    hn::StoreU(Weigh(top.odd[c], upper.odd[c], lower.odd[c], bottom.odd[c]), dw,
               scratch + (2 * c + 1) * stride + at);
  }
}

// One channel of N target pixels from the column sums: the bytes, and which
// sums lie on a half that rounds down to an odd byte.
HWY_INLINE hn::Vec<DWB> HalfBytes(const uint16_t* even, const uint16_t* odd, hn::Mask<DW>& tie) {
  const DW dw;
  const VW s = Weigh(hn::LoadU(dw, odd), hn::LoadU(dw, even + 1), hn::LoadU(dw, odd + 1),
                     hn::LoadU(dw, even + 2));
  tie = hn::Eq(hn::And(s, hn::Set(dw, plain::kOddHalfBits)), hn::Set(dw, plain::kOddHalf));
  return hn::DemoteTo(DWB(), hn::BitCast(DS(), hn::ShiftRight<8>(hn::Add(s, hn::Set(dw, 127)))));
}

size_t HalfRow(const uint8_t* const* rows, int32_t w2, int32_t /*y*/, bool /*continued*/,
               uint16_t* scratch, uint8_t* out, uint32_t* ties) {
  const hn::ScalableTag<uint8_t> d8;
  const DW dw;
  const DWB dwb;
  const size_t N8 = hn::Lanes(d8), N = hn::Lanes(dw);
  const size_t stride = HalfStride(w2);
  const size_t width = 2 * static_cast<size_t>(w2);
  size_t p = 0;
  for (; p + N8 <= width; p += N8) {
    Parities top, upper, lower, bottom;
    SplitPixels(rows[0] + 3 * p, top);
    SplitPixels(rows[1] + 3 * p, upper);
    SplitPixels(rows[2] + 3 * p, lower);
    SplitPixels(rows[3] + 3 * p, bottom);
    StoreColumns(top, upper, lower, bottom, stride, 1 + p / 2, scratch);
  }
  plain::HalfColumns(rows, static_cast<int32_t>(p), static_cast<int32_t>(width), w2, scratch);
  plain::HalfEdges(w2, scratch);

  size_t found = 0, x = 0;
  for (; x + N <= static_cast<size_t>(w2); x += N) {
    hn::Mask<DW> tie_b, tie_g, tie_r;
    const uint16_t* blue = scratch + x;
    const auto b = HalfBytes(blue, blue + stride, tie_b);
    const auto g = HalfBytes(blue + 2 * stride, blue + 3 * stride, tie_g);
    const auto r = HalfBytes(blue + 4 * stride, blue + 5 * stride, tie_r);
    hn::StoreInterleaved3(b, g, r, dwb, out + 3 * x);
    if (HWY_UNLIKELY(!hn::AllFalse(dw, hn::Or(hn::Or(tie_b, tie_g), tie_r)))) {
      const hn::Mask<DW> tie[3] = {tie_b, tie_g, tie_r};
      for (int c = 0; c < 3; ++c) {
        uint8_t bytes[8] = {};
        hn::StoreMaskBits(dw, tie[c], bytes);
        uint64_t bits;
        std::memcpy(&bits, bytes, sizeof bits);
        for (; bits; bits &= bits - 1)
          ties[found++] = static_cast<uint32_t>(3 * (x + __builtin_ctzll(bits)) + c);
      }
    }
  }
  return plain::HalfOut(static_cast<int32_t>(x), w2, w2, scratch, out, ties, found);
}

#endif

const HalvingKernels* HalvingKernelsTable() {
  static const HalvingKernels kernels{HalfRow};
  return &kernels;
}

}  // namespace HWY_NAMESPACE
}  // namespace lumikado::simd
HWY_AFTER_NAMESPACE();

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#if HWY_ONCE

namespace lumikado::simd {

HWY_EXPORT(HalvingKernelsTable);

const HalvingKernels& ChosenHalvingKernels() {
  return *HWY_DYNAMIC_DISPATCH(HalvingKernelsTable)();
}

}  // namespace lumikado::simd

#endif  // HWY_ONCE
