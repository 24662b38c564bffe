// The widgets need one application object for the whole run, on Qt's
// offscreen platform so that no display is needed.
#include <gtest/gtest.h>

#include <QApplication>

#include "shell/desktop.h"

// Read by ThreadSanitizer when the tests are built with it, ignored
// otherwise. Qt is not built with the sanitizer: its thread pool (which it
// uses to convert and scale large images) hands memory to its threads
// through code the sanitizer cannot see, so the memory that a pooled thread
// frees looks raced.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the sanitizer looks up.
extern "C" const char* __tsan_default_suppressions() {
  return "race:QThreadPoolPrivate::enqueueTask\n"
         "race:QRunnable::create\n"
         "race:libQt6Gui.so.6\n";
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  lumikado::shell::UseUtf8Locale();
  QApplication app(argc, argv);
  lumikado::shell::PrepareApplication(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
