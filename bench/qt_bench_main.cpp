// The entry of the window's benchmarks: Google Benchmark inside a Qt
// application on the offscreen platform, set up as the program sets up its
// own.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "shell/desktop.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  lumikado::shell::PrepareApplication(app);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
