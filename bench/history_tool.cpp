// Time and memory of the picture's history in one session through the user
// driver: 20 mixed edits of a photo, then 20 steps back (Ctrl+Z) and 20
// forward (Ctrl+Y). Prints each step's time and the kernel's share of it (the
// first touch of fresh pages), the median and the worst of the steps back and
// forward, how many steps the history kept, and the peak resident memory
// above the idle window, beside the bound the history is built to: its budget
// plus 1.5 x W x H x 3.
//
//   build/bench/session_tool --make 8192x5464 /tmp/p45.jpg   (writes the photo once)
//   /usr/bin/time -v build/bench/history_tool /tmp/p45.jpg
//
// A step is timed from the key to the window's state holding the step's
// picture, fitted and with the tab shown describing it; painting it is the
// front end's, as for every other change.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/history.h"
#include "bench/test_photo.h"
#include "tests/support/user.h"

namespace {

// The processor time of the whole program in the kernel: for a step, mostly
// the first touch of the fresh pages its picture is written into.
double SystemMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(usage.ru_stime.tv_usec) / 1e3;
}
double last_system_ms = 0;

double Ms(const std::function<void()>& act) {
  const double system0 = SystemMs();
  const auto t0 = std::chrono::steady_clock::now();
  act();
  const auto t1 = std::chrono::steady_clock::now();
  last_system_ms = SystemMs() - system0;
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void Summary(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%s: median %.1f ms, worst %.1f ms over %zu steps\n", what, ms[ms.size() / 2],
              ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumikado;
  if (argc != 2) {
    std::fprintf(stderr, "usage: history_tool photo.jpg\n");
    return 2;
  }
  testing::User user;
  const long idle = bench::StatusKb("VmRSS");
  user.AnswerOpen(argv[1]);
  user.Click("SpeedButton1");
  const TBitmap* opened = user.SlotBitmap("Image1");
  if (!opened) {
    std::fprintf(stderr, "could not open %s\n", argv[1]);
    return 1;
  }
  const double unit_mb = static_cast<double>(opened->Width()) * opened->Height() * 3 / 1048576;

  auto tab = [&](const char* page) { user.PickTab(page); };
  auto resize = [&](int percent) {
    tab("TabSheet3");
    user.TypeInto("Edit1", std::to_string(user.SlotBitmap("Image1")->Width() * percent / 100));
    user.Click("SpeedButton3");
  };
  auto trim = [&](int preset) {
    tab("TabSheet2");
    user.PickItem("RadioGroup2", preset);
    user.Click("SpeedButton5");
  };
  auto click = [&](const char* page, const char* button) {
    tab(page);
    user.Click(button);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> edits = {
      {"sharpen", [&] { click("TabSheet4", "SpeedButton12"); }},
      {"turn right", [&] { click("TabSheet4", "SpeedButton18"); }},
      {"blur", [&] { click("TabSheet4", "SpeedButton13"); }},
      {"trim 3:2", [&] { trim(0); }},
      {"turn left", [&] { click("TabSheet4", "SpeedButton17"); }},
      {"slider kept",
       [&] {
         tab("TabSheet4");
         user.Slide("TrackBar1", 4);
         tab("TabSheet3");
       }},
      {"resize 90%", [&] { resize(90); }},
      {"undo resize", [&] { click("TabSheet3", "SpeedButton4"); }},
      {"sharpen", [&] { click("TabSheet4", "SpeedButton12"); }},
      {"turn right", [&] { click("TabSheet4", "SpeedButton18"); }},
      {"turn right", [&] { click("TabSheet4", "SpeedButton18"); }},
      {"blur", [&] { click("TabSheet4", "SpeedButton13"); }},
      {"trim 4:3", [&] { trim(2); }},
      {"undo trim", [&] { click("TabSheet2", "SpeedButton6"); }},
      {"sharpen", [&] { click("TabSheet4", "SpeedButton12"); }},
      {"turn left", [&] { click("TabSheet4", "SpeedButton17"); }},
      {"blur", [&] { click("TabSheet4", "SpeedButton13"); }},
      {"resize 80%", [&] { resize(80); }},
      {"turn right", [&] { click("TabSheet4", "SpeedButton18"); }},
      {"sharpen", [&] { click("TabSheet4", "SpeedButton12"); }},
  };
  for (const auto& [name, act] : edits) {
    const double ms = Ms(act);
    std::printf("edit %-12s %8.1f ms   now %6.0f MB above idle\n", name, ms,
                (bench::StatusKb("VmRSS") - idle) / 1024.0);
  }
  tab("TabSheet7");
  std::printf("hint: %s\n", user.Caption("Label6").c_str());
  std::vector<double> back, forward;
  for (int i = 0; i < 20; ++i) {
    if (!user.Enabled("SpeedButton19")) break;
    back.push_back(Ms([&] { user.CtrlKey('z'); }));
    std::printf("back    %8.1f ms  (kernel %6.1f ms)\n", back.back(), last_system_ms);
  }
  for (int i = 0; i < 20; ++i) {
    if (!user.Enabled("SpeedButton20")) break;
    forward.push_back(Ms([&] { user.CtrlKey('y'); }));
    std::printf("forward %8.1f ms  (kernel %6.1f ms)\n", forward.back(), last_system_ms);
  }
  if (!user.Messages().empty()) {
    std::fprintf(stderr, "unexpected message: %s\n", user.Messages().back().text.c_str());
    return 1;
  }
  Summary("back", back);
  Summary("forward", forward);
  const double budget_mb = static_cast<double>(PictureHistory::DefaultBudget()) / 1048576;
  const double peak_mb = (bench::StatusKb("VmHWM") - idle) / 1024.0;
  std::printf(
      "W*H*3 = %.0f MB; peak %.0f MB above idle; bound %.0f MB (budget %.0f + 1.5 x %.0f)\n",
      unit_mb, peak_mb, budget_mb + 1.5 * unit_mb, budget_mb, unit_mb);
  return 0;
}
