// Strips through oneTBB's work-stealing scheduler.
#include "platform/strips.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/longwork.h"
#if LUMIKADO_TSAN
#include <atomic>
#include <exception>
#include <thread>
#include <vector>
#endif

namespace lumikado {

namespace {

constexpr int32_t kMinStripRows = 64;
constexpr size_t kMinStripBytes = size_t{1} << 20;

// The limit LUMIKADO_THREADS sets, kept for the life of the program.
void ApplyEnvironment() {
  static const std::unique_ptr<tbb::global_control> limit = []() {
    const char* text = std::getenv("LUMIKADO_THREADS");
    const long threads = text ? std::strtol(text, nullptr, 10) : 0;
    if (threads < 1) return std::unique_ptr<tbb::global_control>();
    return std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                 static_cast<size_t>(threads));
  }();
}

#if LUMIKADO_TSAN
// Under the thread sanitizer the strips run on plain threads: the system's
// oneTBB is not built for the sanitizer, so the hand-over of work inside its
// scheduler is invisible to it and every strip would be reported as a race.
// Plain threads keep what the sanitizer is here to check, the strips' own
// reads and writes.
void RunStrips(int32_t rows, int32_t grain,
               const std::function<void(int32_t first, int32_t end)>& fn) {
  const int32_t strips = (rows + grain - 1) / grain;
  const int threads = std::min<int>(MaxThreads(), strips);
  std::atomic<int32_t> next{0};
  std::vector<std::exception_ptr> errors(static_cast<size_t>(threads));
  auto work = [&](int t) {
    try {
      for (int32_t s = next++; s < strips; s = next++)
        fn(s * grain, std::min(rows, (s + 1) * grain));
    } catch (...) {
      errors[static_cast<size_t>(t)] = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (std::thread& thread : pool) thread.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}
#endif

}  // namespace

void ParallelRows(int32_t rows, size_t row_bytes,
                  const std::function<void(int32_t first, int32_t end)>& fn) {
  if (rows <= 0) return;
  ApplyEnvironment();
  const size_t by_bytes = kMinStripBytes / std::max<size_t>(row_bytes, 1);
  const int32_t grain =
      static_cast<int32_t>(std::clamp<size_t>(by_bytes, kMinStripRows, static_cast<size_t>(rows)));
  if (rows < 2 * grain) {
    fn(0, rows);
    return;
  }
#if LUMIKADO_TSAN
  RunStrips(rows, grain, fn);
#else
  tbb::parallel_for(tbb::blocked_range<int32_t>(0, rows, grain),
                    [&](const tbb::blocked_range<int32_t>& r) { fn(r.begin(), r.end()); });
#endif
}

void ParallelRowsInBands(int32_t rows, size_t row_bytes, TProgress* progress,
                         const std::function<void(int32_t first, int32_t end)>& fn) {
  if (!progress) {
    ParallelRows(rows, row_bytes, fn);
    return;
  }
  const int32_t band = static_cast<int32_t>(std::clamp<size_t>(
      kBandBytes / std::max<size_t>(row_bytes, 1), 1, static_cast<size_t>(std::max(rows, 1))));
  for (int32_t first = 0; first < rows; first += band) {
    progress->SetPermille(static_cast<int>(int64_t{first} * 1000 / rows));
    progress->Poll();
    const int32_t end = std::min(rows, first + band);
    ParallelRows(end - first, row_bytes, [&](int32_t a, int32_t b) { fn(first + a, first + b); });
  }
  progress->SetPermille(1000);
}

int MaxThreads() {
  ApplyEnvironment();
  return static_cast<int>(
      tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
}

ThreadLimit::ThreadLimit(int threads)
    : control_(new tbb::global_control(tbb::global_control::max_allowed_parallelism,
                                       static_cast<size_t>(std::max(threads, 1)))) {}

ThreadLimit::~ThreadLimit() { delete static_cast<tbb::global_control*>(control_); }

}  // namespace lumikado
