// Large blocks of memory, for pixel stores and for the codec's file and
// encoder bytes: mappings of whole huge pages, and the keeper of the blocks
// last freed.
//
// A fresh mapping costs a page fault and a cleared page for every page on
// first touch, which is most of the time of an operation that makes a new
// picture of the same size again (a filter, a resample, the next photo from
// the same camera) and as much as a tenth of opening or saving one. So a
// large block freed is kept, as malloc keeps freed memory, for the next block
// that fits in it. Each user keeps only the block it freed last, so the
// keeper never holds more than one block per user; a block that one user
// kept serves the other as well when it fits. The kernel may take the kept
// pages back whenever it needs memory (MADV_FREE); the next taker then
// faults them anew, so a taken block holds no content to rely on.
#pragma once

#include <cstddef>

namespace lumikado {

constexpr size_t kHugePageBytes = size_t{1} << 21;

// `bytes` rounded up to whole huge pages.
constexpr size_t HugePageLength(size_t bytes) {
  return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

// A private anonymous mapping of `bytes` rounded up to whole huge pages (2 MB),
// starting on a huge-page boundary and asking for huge pages, so that every
// page of it can be one (an unaligned mapping gets small pages at both ends).
// Freed with munmap of that rounded length; throws std::bad_alloc.
void* MapHugePages(size_t bytes);

// Who frees blocks into the keeper.
enum class TBlockUser { kPixels, kBytes };

// A kept block whose length is from `least` to `most` bytes, the user's own
// first; nullptr when none fits. `*length` becomes the block's length.
void* TakeKeptBlock(TBlockUser user, size_t least, size_t most, size_t* length);

// Keeps a mapped block of `length` bytes for the next taker, in place of the
// block the user kept before, which is unmapped.
void KeepBlock(TBlockUser user, void* block, size_t length);

}  // namespace lumikado
