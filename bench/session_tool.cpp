// Memory and time of one editing session through the user driver, as a user
// works on one photo: open, the trimming tab, a preset, trim, resize to half,
// sharpen, a slider step, save. After each step it prints the step's time and
// the peak resident memory the step reached, above the idle window, in units
// of the opened picture's W x H x 3 bytes.
//
//   build/bench/session_tool --make 8192x5464 /tmp/p45.jpg   (writes the photo once)
//   /usr/bin/time -v build/bench/session_tool /tmp/p45.jpg
//
// The peak of each step comes from the kernel's high-water mark, reset before
// the step (/proc/self/clear_refs); the photo is made by a separate run, so
// no memory of making it stays in the measured process.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "bench/test_photo.h"
#include "tests/support/user.h"

namespace {

bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumikado;
  if (argc == 4 && !std::strcmp(argv[1], "--make")) {
    int w = 0, h = 0;
    if (std::sscanf(argv[2], "%dx%d", &w, &h) != 2) return 2;
    bench::EnsureTestPhotoFile(argv[3], w, h);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: session_tool [--make WxH] photo.jpg\n");
    return 2;
  }
  const std::string photo = argv[1];
  const std::string saved = "/tmp/lumikado-session-" + std::to_string(getpid()) + ".jpg";

  testing::User user;
  const long idle = bench::StatusKb("VmRSS");
  const bool resettable = ResetPeak();
  double unit = 0;  // W x H x 3 in kB
  long session_peak = idle;

  auto step = [&](const char* name, const std::function<void()>& act) {
    if (resettable) ResetPeak();
    const auto t0 = std::chrono::steady_clock::now();
    act();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const long peak = bench::StatusKb("VmHWM"), now = bench::StatusKb("VmRSS");
    session_peak = std::max(session_peak, peak);
    if (!user.Messages().empty()) {
      std::fprintf(stderr, "%s: unexpected message: %s\n", name,
                   user.Messages().back().text.c_str());
      std::exit(1);
    }
    std::printf("%-14s %8.1f ms   peak %6.2f   after %6.2f  (x W*H*3 above idle)\n", name, ms,
                unit ? (peak - idle) / unit : 0.0, unit ? (now - idle) / unit : 0.0);
  };

  int32_t w = 0;
  step("open", [&] {
    user.AnswerOpen(photo);
    user.Click("SpeedButton1");
    const TBitmap* b = user.SlotBitmap("Image1");
    if (!b) {
      std::fprintf(stderr, "could not open %s\n", photo.c_str());
      std::exit(1);
    }
    w = b->Width();
    unit = static_cast<double>(b->Width()) * b->Height() * 3 / 1024;
  });
  step("trimming tab", [&] { user.PickTab("TabSheet2"); });
  step("preset 3:2", [&] { user.PickItem("RadioGroup2", 0); });
  step("trim", [&] { user.Click("SpeedButton5"); });
  step("resize tab", [&] { user.PickTab("TabSheet3"); });
  step("resize half", [&] {
    user.TypeInto("Edit1", std::to_string(user.SlotBitmap("Image1")->Width() / 2));
    user.Click("SpeedButton3");
  });
  step("adjust tab", [&] { user.PickTab("TabSheet4"); });
  step("sharpen", [&] { user.Click("SpeedButton12"); });
  step("slider", [&] { user.Slide("TrackBar1", 5); });
  step("save", [&] {
    user.PickTab("TabSheet1");
    user.PickItem("RadioGroup1", 0);
    user.AnswerSave(saved);
    user.Click("SpeedButton2");
  });
  std::remove(saved.c_str());
  std::printf("%d px wide; session peak above idle: %.2f x W*H*3 (%.0f MB)%s\n", w,
              (session_peak - idle) / unit, (session_peak - idle) / 1024.0,
              resettable ? "" : " (peaks not reset per step)");
  return 0;
}
