// Strips through oneTBB's work-stealing scheduler.
#include "platform/strips.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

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
  tbb::parallel_for(tbb::blocked_range<int32_t>(0, rows, grain),
                    [&](const tbb::blocked_range<int32_t>& r) { fn(r.begin(), r.end()); });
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
