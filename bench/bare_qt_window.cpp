// The peer of the start-up benchmark: a bare Qt 6 window of the program's
// client size, shown, then the event loop. bench/shell_startup.sh times it
// beside the program, to the window being mapped.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.resize(577, 463);
  window.show();
  return app.exec();
}
