// Per-pixel work split into horizontal strips that run on every core. Each
// strip is a range of whole rows, and a strip's work must write only its own
// rows (and read anything that no strip writes): then the bytes are the same
// however the rows are split, on one thread or many.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lumikado {

class TProgress;

// Calls fn(first, end) for consecutive row ranges that together cover
// 0 .. rows - 1, in parallel, and returns when all are done. row_bytes is
// about how many bytes one row's work reads or writes: strips are made large
// enough (at least 64 rows and about a megabyte) that splitting costs nothing
// worth measuring, so a small picture runs as one strip on the calling thread.
// An exception thrown by fn passes to the caller once every strip has ended.
void ParallelRows(int32_t rows, size_t row_bytes,
                  const std::function<void(int32_t first, int32_t end)>& fn);

// ParallelRows for long work: the rows go in bands of about kBandBytes, one
// band after another, and before each band the calling thread polls
// `progress` (EAbort once the user has stopped the work) and tells it how far
// the rows have come. The bands and polls depend only on the size, never on
// the threads, so a scripted cancel stops at the same row every time. Without
// a progress it is ParallelRows itself.
inline constexpr size_t kBandBytes = size_t{8} << 20;
void ParallelRowsInBands(int32_t rows, size_t row_bytes, TProgress* progress,
                         const std::function<void(int32_t first, int32_t end)>& fn);

// How many threads the strips may use: every core, or fewer when
// LUMIKADO_THREADS says so (read once, at the first call).
int MaxThreads();

// While one lives, strips use at most `threads` threads (the fewest of all
// that live at once): for tests and benchmarks that compare one thread with
// many.
class ThreadLimit {
 public:
  explicit ThreadLimit(int threads);
  ~ThreadLimit();
  ThreadLimit(const ThreadLimit&) = delete;
  ThreadLimit& operator=(const ThreadLimit&) = delete;

 private:
  void* control_;
};

}  // namespace lumikado
