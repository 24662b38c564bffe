// Program start: the application object, the window with every component
// (its start-up handler runs inside), shown centred; the first file named on
// the command line opened as a drop of it; then the event loop until the
// window has closed.
#include <QApplication>

#include "app/form1.h"
#include "shell/desktop.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
  lumikado::shell::UseUtf8Locale();
  QApplication qt(argc, argv);
  lumikado::shell::PrepareApplication(qt);

  lumikado::shell::QtDesktop desktop;
  lumikado::TApplication application(&desktop);
  lumikado::TForm1 form;
  form.read_ahead.SetEnabled(true);
  lumikado::shell::MainWindow window(form, desktop);
  window.ShowCentred();
  window.OpenFiles(lumikado::shell::FilesOfArguments(argc, argv));
  return qt.exec();
}
