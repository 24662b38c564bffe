// Opens JPEG files as the window's long work does (the file read up to the
// end of its image, its header, the decode), each on a fresh thread, and
// prints for each what came of it, the CPU time it took, and the longest
// stretch of CPU time between two looks at キャンセル (how long a cancel may
// wait):
//   build/bench/decode_tool a.jpg b.jpg ...
// bench/hostile_jpegs.sh runs it over a set of hostile and odd files beside
// djpeg.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/exceptions.h"
#include "platform/jpeg.h"
#include "platform/longwork.h"

namespace {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Outcome {
  std::string result;
  double cpu = 0;
  double longest_gap = 0;
};

Outcome Open(const std::string& path) {
  using namespace lumikado;
  Outcome out;
  TProgress progress;
  const double start = ThreadCpuSeconds();
  double last = start;
  progress.OnPoll = [&](TProgress&) {
    const double now = ThreadCpuSeconds();
    out.longest_gap = std::max(out.longest_gap, now - last);
    last = now;
  };
  try {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(path, &progress);
    progress.Poll();
    TBitmap picture;
    jpeg.DecodeTo(picture, &progress);
    out.result = jpeg.EndsEarly() ? "shown, cut short" : "shown";
  } catch (const Exception& e) {
    const std::string text = e.Message();
    out.result = "refused: " + text.substr(0, text.find('\n'));
  } catch (const std::bad_alloc&) {
    out.result = "out of memory";
  }
  const double end = ThreadCpuSeconds();
  out.cpu = end - start;
  out.longest_gap = std::max(out.longest_gap, end - last);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: decode_tool file.jpg...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    Outcome out;
    std::thread([&] { out = Open(argv[i]); }).join();
    std::printf("%s\t%.3f\t%.1f\t%s\n", argv[i], out.cpu, out.longest_gap * 1000,
                out.result.c_str());
    std::fflush(stdout);
  }
  return 0;
}
