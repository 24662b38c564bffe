// The peer of the start-up benchmark: a bare Qt 6 window of the program's
// client size, shown, then the event loop. bench/shell_startup.sh times it
// beside the program, to the window being mapped. With --text the window
// holds one line of Japanese text in the program's font, so the peer loads
// and lays out fonts as any window with words in it must.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.resize(577, 463);
  if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
    QFont font;
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    font.setPixelSize(12);
    QApplication::setFont(font);
    new QLabel(QStringLiteral("ファイル　編集　トリミング　サイズ変更　調整"), &window);
  }
  window.show();
  return app.exec();
}
