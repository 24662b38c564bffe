#include "platform/blocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace lumikado {

namespace {

struct Kept {
  void* block = nullptr;
  size_t length = 0;
};

std::mutex kept_mutex;
Kept kept[2];  // by TBlockUser

Kept& KeptBy(TBlockUser user) { return kept[static_cast<size_t>(user)]; }

bool Fits(const Kept& k, size_t least, size_t most) {
  return k.block && k.length >= least && k.length <= most;
}

}  // namespace

// Whole huge pages from a huge-page boundary: the kernel backs only whole
// aligned 2 MB spans with huge pages, and places a mapping whose length is
// not a multiple of 2 MB (a picture's seldom is) wherever 4 KB pages fit;
// and MADV_FREE over part of a huge page splits it. Either way every 4 KB
// page of a new block, or of a kept one, would then fault or be marked dirty
// again on its own, where a huge page costs that once per 2 MB.
void* MapHugePages(size_t bytes) {
  const size_t length = HugePageLength(bytes);
  void* p = mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<uint8_t*>(p);
  const size_t skip =
      (kHugePageBytes - reinterpret_cast<uintptr_t>(start) % kHugePageBytes) % kHugePageBytes;
  if (skip > 0) munmap(start, skip);
  uint8_t* aligned = start + skip;
  munmap(aligned + length, kHugePageBytes - skip);
  madvise(aligned, length, MADV_HUGEPAGE);
  return aligned;
}

void* TakeKeptBlock(TBlockUser user, size_t least, size_t most, size_t* length) {
  const TBlockUser other = user == TBlockUser::kPixels ? TBlockUser::kBytes : TBlockUser::kPixels;
  std::lock_guard<std::mutex> lock(kept_mutex);
  for (TBlockUser from : {user, other}) {
    Kept& k = KeptBy(from);
    if (!Fits(k, least, most)) continue;
    *length = std::exchange(k.length, 0);
    return std::exchange(k.block, nullptr);
  }
  return nullptr;
}

void KeepBlock(TBlockUser user, void* block, size_t length) {
  madvise(block, length, MADV_FREE);
  Kept old;
  {
    std::lock_guard<std::mutex> lock(kept_mutex);
    old = std::exchange(KeptBy(user), Kept{block, length});
  }
  if (old.block) munmap(old.block, old.length);
}

}  // namespace lumikado
