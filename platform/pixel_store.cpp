// The pixel store: where a picture's bytes come from (malloc, or a mapping
// with huge pages kept for the next picture of the same size), the windows
// onto another store, and the rows a filled store writes only when asked.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/bitmap.h"
#include "platform/blocks.h"
#include "platform/exceptions.h"
#include "platform/texts.h"

namespace lumikado {

namespace {
// Below this a store comes from malloc; above it from mmap with huge pages.
constexpr size_t kMappedThreshold = size_t{1} << 21;
constexpr uintptr_t kPageBytes = 4096;

// The mapping of a large store freed is kept for the next store of the same
// size (platform/blocks.h).
constexpr size_t kMostRecycledBytes = static_cast<size_t>(kMaxPixels) * 3 + kHugePageBytes;

void Recycle(void* data, size_t bytes) {
  if (bytes > kMostRecycledBytes) {
    munmap(data, bytes);
    return;
  }
  KeepBlock(TBlockUser::kPixels, data, bytes);
}

void* MapAnywhere(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

}  // namespace

// The message says the limit in words too ("1 億 7895 万"), and so does the
// resize tab's line on the sizes that may be typed.
static_assert(kMaxPixels / 10000 == 17895);

void CheckPictureSize(int64_t width, int64_t height) {
  if (width < 0 || height < 0) {
    throw EInvalidGraphic(
        texts::Format(texts::kBadPictureSize, {std::to_string(width), std::to_string(height)}));
  }
  if (width * height > kMaxPixels) {
    throw EInvalidGraphic(
        texts::Format(texts::kPictureTooLarge,
                      {std::to_string(width), std::to_string(height), std::to_string(kMaxPixels)}));
  }
}

std::shared_ptr<TPixelStore> TPixelStore::Allocate(int32_t width, int32_t height, bool lazy) {
  CheckPictureSize(width, height);
  size_t bytes = static_cast<size_t>(width) * 3 * static_cast<size_t>(height);
  if (bytes == 0)
    return std::shared_ptr<TPixelStore>(new TPixelStore(width, height, nullptr, false));
  uint8_t* data = nullptr;
  bool mapped = false;
  size_t length = bytes;  // of the mapping
  if (bytes >= kMappedThreshold) {
    // A filled store is written in scattered rows: whole huge pages would
    // fault in far more than is written, and a recycled mapping is resident.
    length = lazy ? bytes : HugePageLength(bytes);
    size_t kept_length = 0;
    void* p = lazy ? nullptr : TakeKeptBlock(TBlockUser::kPixels, length, length, &kept_length);
    if (!p) {
      p = lazy ? MapAnywhere(length) : MapHugePages(length);
      if (lazy) madvise(p, length, MADV_NOHUGEPAGE);
    }
    data = static_cast<uint8_t*>(p);
    mapped = true;
  } else {
    data = static_cast<uint8_t*>(std::malloc(bytes));
    if (!data) throw std::bad_alloc();
  }
  auto store = std::shared_ptr<TPixelStore>(new TPixelStore(width, height, data, mapped));
  store->recyclable_ = !lazy;
  store->capacity_ = length;
  return store;
}

std::shared_ptr<TPixelStore> TPixelStore::Create(int32_t width, int32_t height) {
  return Allocate(width, height, false);
}

std::shared_ptr<TPixelStore> TPixelStore::CreateFilled(int32_t width, int32_t height,
                                                       TTriple fill) {
  auto store = Allocate(width, height, true);
  store->fill_ = fill;
  if (store->Bytes() == 0) return store;
  store->fill_row_.resize(store->Stride());
  for (size_t i = 0; i < store->fill_row_.size(); i += 3) {
    store->fill_row_[i] = fill.B;
    store->fill_row_[i + 1] = fill.G;
    store->fill_row_[i + 2] = fill.R;
  }
  store->written_.assign(static_cast<size_t>(height), 0);
  return store;
}

std::shared_ptr<TPixelStore> TPixelStore::Window(const std::shared_ptr<TPixelStore>& source,
                                                 const TRect& r) {
  if (!source || source->Lazy() || r.Left < 0 || r.Top < 0 || r.Right > source->Width() ||
      r.Bottom > source->Height() || r.Width() <= 0 || r.Height() <= 0)
    return nullptr;
  uint8_t* first = source->data_ + source->Stride() * static_cast<size_t>(r.Top) +
                   static_cast<size_t>(r.Left) * 3;
  auto window = std::shared_ptr<TPixelStore>(new TPixelStore(r.Width(), r.Height(), first, false));
  window->stride_ = source->Stride();
  window->capacity_ = 0;
  window->recyclable_ = false;
  // A window of a window shows the first store's pixels.
  window->owner_ = source->owner_ ? source->owner_ : source;
  return window;
}

TPixelStore::~TPixelStore() {
  if (!data_ || owner_) return;
  if (mapped_ && recyclable_) {
    Recycle(data_, capacity_);
  } else if (mapped_) {
    munmap(data_, capacity_);
  } else {
    std::free(data_);
  }
}

const uint8_t* TPixelStore::LazyRow(int32_t y) const {
  const size_t have = written_[static_cast<size_t>(y)];
  if (have == 0) return fill_row_.data();
  if (have < Stride()) WriteRowStart(y, Stride());
  return data_ + Stride() * static_cast<size_t>(y);
}

void TPixelStore::WriteRowStart(int32_t y, size_t bytes) const {
  const size_t stride = Stride();
  size_t& have = written_[static_cast<size_t>(y)];
  if (have >= bytes) return;
  uint8_t* row = data_ + stride * static_cast<size_t>(y);
  // The page that the last byte falls in is touched anyway: fill it to its end.
  const uintptr_t end_address = reinterpret_cast<uintptr_t>(row) + bytes;
  const uintptr_t page_end = (end_address + kPageBytes - 1) & ~uintptr_t{kPageBytes - 1};
  const size_t end =
      std::min(stride, static_cast<size_t>(page_end - reinterpret_cast<uintptr_t>(row)));
  std::memcpy(row + have, fill_row_.data() + have, end - have);
  have = end;
  if (end == stride && ++whole_rows_ == height_) {
    written_.clear();  // every row is whole: an ordinary store from now on
    written_.shrink_to_fit();
  }
}

void TPixelStore::WriteAllRows() const {
  for (int32_t y = 0; Lazy() && y < height_; ++y) WriteRowStart(y, Stride());
}

void TPixelStore::RefillRows(int32_t first, int32_t last) {
  if (!Lazy()) return;
  first = std::max(first, 0);
  last = std::min(last, height_);
  if (first >= last) return;
  for (int32_t y = first; y < last; ++y) {
    size_t& have = written_[static_cast<size_t>(y)];
    if (have == Stride()) --whole_rows_;
    have = 0;
  }
  // Pages that lie wholly inside these rows go back to the system.
  if (mapped_) {
    const uintptr_t from = reinterpret_cast<uintptr_t>(data_ + Stride() * first);
    const uintptr_t to = reinterpret_cast<uintptr_t>(data_ + Stride() * last);
    const uintptr_t a = (from + kPageBytes - 1) & ~uintptr_t{kPageBytes - 1};
    const uintptr_t b = to & ~uintptr_t{kPageBytes - 1};
    if (a < b) madvise(data_ + (a - reinterpret_cast<uintptr_t>(data_)), b - a, MADV_DONTNEED);
  }
}

size_t TPixelStore::WrittenBytes() const {
  if (!Lazy()) return Bytes();
  size_t sum = 0;
  for (size_t n : written_) sum += n;
  return sum;
}

void TPixelStore::ShrinkInPlace(int32_t w, int32_t h) {
  const size_t old_stride = Stride();
  const size_t stride = static_cast<size_t>(w) * 3;
  if (Lazy()) {
    // Only written bytes move; unwritten ones read as the fill colour anyway.
    whole_rows_ = 0;
    for (int32_t y = 0; y < h; ++y) {
      size_t& have = written_[static_cast<size_t>(y)];
      have = std::min(have, stride);
      if (y > 0 && have) std::memmove(data_ + stride * y, data_ + old_stride * y, have);
      if (have == stride) ++whole_rows_;
    }
    written_.resize(static_cast<size_t>(h));
    fill_row_.resize(stride);
  } else {
    for (int32_t y = 1; y < h; ++y)
      std::memmove(data_ + stride * y, data_ + old_stride * y, stride);
  }
  width_ = w;
  height_ = h;
  stride_ = stride;
  if (Lazy() && whole_rows_ == h) written_.clear();
  // Give the tail back; a shrinking mremap never moves the mapping.
  if (mapped_ && mremap(data_, capacity_, Bytes(), 0) != MAP_FAILED) capacity_ = Bytes();
}

}  // namespace lumikado
