// The widgets need one application object for the whole run, on Qt's
// offscreen platform so that no display is needed.
#include <gtest/gtest.h>

#include <QApplication>

#include "shell/desktop.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  lumikado::shell::UseUtf8Locale();
  QApplication app(argc, argv);
  lumikado::shell::PrepareApplication(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
