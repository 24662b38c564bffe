// The window as a native Japanese desktop program: locale, dialogs, icon,
// fields and frames, keyboard, opening from a file manager, the desktop's
// limits and its fonts.
#include <gtest/gtest.h>
#include <langinfo.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <QWindow>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "shell/widgets.h"
#include "tests/shell/support.h"
#include "tests/support/user.h"

namespace lumikado::shell::testing {
namespace {

// Sets environment variables for its lifetime.
class ScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::setlocale(LC_ALL, locale_.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
  std::string locale_ = std::setlocale(LC_ALL, nullptr);
};

TEST(ShellLocale, TheProgramRunsInUtf8WhateverTheEnvironmentSays) {
  struct Case {
    const char* lc_all;
    const char* lang;
    const char* lc_all_after;  // what the program leaves in the environment
  } cases[] = {
      {nullptr, nullptr, "C.UTF-8"},  // a bare environment
      {"C", nullptr, "C.UTF-8"},      // a plain C locale
      {nullptr, "C.UTF-8", nullptr},  // already UTF-8: left alone
      {"C.UTF-8", "ja_JP.EUC-JP", "C.UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lang ? c.lang : "-"));
    ScopedEnv env;
    for (const char* name : {"LC_CTYPE", "LC_MESSAGES", "LANGUAGE"}) env.Set(name, nullptr);
    env.Set("LC_ALL", c.lc_all);
    env.Set("LANG", c.lang);
    std::setlocale(LC_ALL, "C");
    UseUtf8Locale();
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
    const char* after = std::getenv("LC_ALL");
    EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt,
              c.lc_all_after ? std::optional<std::string>(c.lc_all_after) : std::nullopt);
  }
}

// Everything the open dialog says: captions, tips, headers, menu entries and
// each column of its file list except the names.
QStringList DialogTexts(QFileDialog* dialog, const QString& dir) {
  QStringList texts;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    texts << w->toolTip() << w->accessibleName();
  }
  for (QAction* action : dialog->findChildren<QAction*>()) texts << action->text();
  auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* files = dialog->findChild<QFileSystemModel*>();
  if (!view || !files) return {QStringLiteral("no file list")};
  // Wait until the folder has been read.
  if (!QTest::qWaitFor([&] { return files->rowCount(files->index(dir)) >= 2; }, kPatienceMs))
    return {QStringLiteral("the folder was not read")};
  QAbstractItemModel* shown = view->model();
  for (int c = 0; c < shown->columnCount(); ++c)
    texts << shown->headerData(c, Qt::Horizontal).toString();
  for (int r = 0; r < shown->rowCount(view->rootIndex()); ++r)
    for (int c = 1; c < shown->columnCount(view->rootIndex()); ++c)
      texts << shown->index(r, c, view->rootIndex()).data().toString();
  return texts;
}

// Whatever the process's locale, the dialog speaks Japanese: no English
// word in it (today "Folder" and English month names), and its window
// carries the program's icon.
TEST(ShellDialogs, TheFileDialogIsJapaneseAndCarriesTheIcon) {
  Shell s;
  const std::string dir = lumikado::testing::TempDir();
  std::filesystem::create_directory(dir + "/写真");
  std::ofstream(dir + "/a.jpg") << "abc";
  const QString qdir = QString::fromStdString(dir);
  QStringList texts;
  bool icon = false;
  ModalAnswerer answer(QMessageBox::Ok, [&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    icon = !dialog->windowIcon().isNull() &&
           dialog->windowIcon().cacheKey() == QApplication::windowIcon().cacheKey();
    dialog->setDirectory(qdir);
    texts = DialogTexts(dialog, qdir);
    dialog->reject();
  });
  s.desktop.OpenDialog("JPEG イメージファイル (*.jpg)|*.jpg", "");
  EXPECT_TRUE(icon);
  EXPECT_TRUE(texts.contains(QString::fromUtf8("フォルダ")));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("3 バイト")));
  const QDateTime modified = QFileInfo(qdir + "/a.jpg").lastModified();
  EXPECT_TRUE(texts.contains(QLocale(QLocale::Japanese).toString(modified, QLocale::ShortFormat)));
  // Latin words a Japanese dialog keeps: the filter's own text, and paths.
  const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
  for (const QString& text : texts) {
    if (text.startsWith(QLatin1Char('/'))) continue;
    QString rest = text;
    rest.remove(QStringLiteral("JPEG")).remove(QStringLiteral("jpg"));
    EXPECT_FALSE(word.match(rest).hasMatch()) << text.toStdString();
  }
}

TEST(ShellWindow, TheWindowCarriesTheProgramsIcon) {
  Shell s;
  const QImage icon = s.window.windowIcon().pixmap(32, 32).toImage();
  ASSERT_FALSE(icon.isNull()) << "no icon, or no SVG image plugin";
  int opaque = 0;
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x) opaque += qAlpha(icon.pixel(x, y)) == 255;
  EXPECT_GT(opaque, 32 * 32 / 2);
}

// The leftmost and rightmost column with dark pixels inside a field's frame.
std::pair<int, int> InkColumns(const QImage& image) {
  int first = image.width(), last = -1;
  for (int y = 2; y < image.height() - 2; ++y)
    for (int x = 1; x < image.width() - 1; ++x)
      if (qGray(image.pixel(x, y)) < 160) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

// Set by the program or left with the cursor after the last digit, a number
// of five digits shows in full, clear of the frame (today 6000 showed as
// "600(" and 12000 as "2000").
TEST(ShellWindow, FiveDigitsShowInFullInTheSizeFields) {
  Shell s;
  s.Event([&] { s.form.PageControl1->SetActivePage(s.form.TabSheet3); });
  for (const char* name : {"Edit1", "Edit2"}) {
    auto* edit = s.Widget<QLineEdit>(name);
    for (const char* text : {"12000", "60000", "65500", "88888", "6000"}) {
      for (int cursor : {0, static_cast<int>(strlen(text))}) {
        SCOPED_TRACE(std::string(name) + " " + text + " cursor " + std::to_string(cursor));
        edit->setText(QString::fromLatin1(text));
        edit->setCursorPosition(cursor);
        const auto [first, last] = InkColumns(edit->grab().toImage());
        const QRect tight = QFontMetrics(edit->font()).tightBoundingRect(text);
        EXPECT_GE(first, 2);
        EXPECT_LE(last, edit->width() - 3);
        EXPECT_GE(last - first + 1, tight.width() - 2) << "digits cut off";
      }
    }
    EXPECT_EQ(edit->font().pixelSize(), 19);
  }
}

// The frame of 保存方法 and 縦横比 runs above the items, not through the
// first row.
TEST(ShellWindow, RadioItemsLieBelowTheTopOfTheirFrames) {
  Shell s;
  s.Event([&] { s.form.PageControl1->SetActivePage(s.form.TabSheet2); });
  for (const char* name : {"RadioGroup1", "RadioGroup2"}) {
    SCOPED_TRACE(name);
    auto* group = s.Widget<QGroupBox>(name);
    const QImage image = group->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = image.pixel(image.width() - 2, 1);
    // The top line: the first row that is mostly one colour other than the
    // background, below the caption.
    int line = -1;
    QRgb colour = 0;
    for (int y = 0; y < image.height() / 2 && line < 0; ++y) {
      std::map<QRgb, int> count;
      for (int x = 2; x < image.width() - 2; ++x) ++count[image.pixel(x, y)];
      for (auto [c, n] : count)
        if (c != background && n * 10 >= (image.width() - 4) * 7) line = y, colour = c;
    }
    ASSERT_GE(line, 0) << "no frame line";
    // Right of the caption the line is unbroken: nothing is drawn over it.
    int broken = 0;
    for (int x = image.width() / 2; x < image.width() - 4; ++x)
      broken += image.pixel(x, line) != colour;
    EXPECT_EQ(broken, 0) << "at row " << line;
    for (auto* item : group->findChildren<QRadioButton*>()) {
      EXPECT_GT(item->y(), line + 1) << item->objectName().toStdString();
      EXPECT_LT(item->geometry().bottom(), group->height() - 2);
    }
  }
}

// Tab and Shift+Tab out of the trimming page run its exit event, as a pick of
// another tab does: the overlay does not stay over the next tab.
TEST(ShellKeyboard, TabbingOutOfTheTrimmingPageRunsItsExit) {
  for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
    Shell s;
    s.Drop({PatternJpeg(120, 90)});
    s.ClickTab("TabSheet2");
    QTest::mouseClick(s.Widget("RadioGroup2_0"), Qt::LeftButton);
    ASSERT_TRUE(s.Widget("Image4")->isVisible());
    ASSERT_EQ(s.form.ActiveControl(), s.form.RadioGroup2);
    QTest::keyClick(s.window.windowHandle(), key,
                    key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_FALSE(s.form.ActiveControl()->IsInside(s.form.TabSheet2));
    EXPECT_FALSE(s.form.Image4->Visible());
    EXPECT_FALSE(s.Widget("Image4")->isVisible());
    // Back on the page by keys: nothing runs its entry again.
    s.ClickTab("TabSheet4");
    EXPECT_FALSE(s.Widget("Image4")->isVisible());
  }
}

// Arrow keys step through a group's items in item order, not by where the
// columns put them, and round the ends.
TEST(ShellKeyboard, ArrowKeysStepThroughRadioItemsInItemOrder) {
  Shell s;
  s.Drop({PatternJpeg(120, 90)});
  s.ClickTab("TabSheet2");
  QTest::mouseClick(s.Widget("RadioGroup2_1"), Qt::LeftButton);
  ASSERT_EQ(s.form.RadioGroup2->ItemIndex(), 1);
  struct Step {
    Qt::Key key;
    int item;
  } steps[] = {{Qt::Key_Right, 2}, {Qt::Key_Down, 3}, {Qt::Key_Left, 2}, {Qt::Key_Up, 1},
               {Qt::Key_Up, 0},    {Qt::Key_Up, 6},   {Qt::Key_Right, 0}};
  for (const Step& step : steps) {
    QTest::keyClick(s.window.windowHandle(), step.key);
    EXPECT_EQ(s.form.RadioGroup2->ItemIndex(), step.item);
    EXPECT_TRUE(s.Widget(("RadioGroup2_" + std::to_string(step.item)).c_str())->hasFocus());
  }
  // Each pick drew the frame of its ratio: 横３：縦２ again.
  EXPECT_EQ(s.form.crop.wx(), 3);
  EXPECT_EQ(s.form.crop.hy(), 2);
}

// "Open with": the command line's paths, made full, byte for byte.
TEST(ShellOpenWith, ArgumentsBecomeFullPaths) {
  const std::string cwd = std::filesystem::current_path().string();
  std::string latin1 = "caf\xe9.jpg";  // not UTF-8
  std::string empty;
  std::vector<std::string> args = {"lumikado",       "/photos/a.jpg", "b.jpg",
                                   "./sub/../c.jpg", latin1,          empty};
  std::vector<char*> argv;
  argv.reserve(args.size());
  for (std::string& a : args) argv.push_back(a.data());
  EXPECT_EQ(FilesOfArguments(static_cast<int>(argv.size()), argv.data()),
            (std::vector<std::string>{"/photos/a.jpg", cwd + "/b.jpg", cwd + "/c.jpg",
                                      cwd + "/" + latin1}));
  EXPECT_TRUE(FilesOfArguments(1, argv.data()).empty());
}

// The first file given opens as a drop of it would, with the same checks and
// the same messages.
TEST(ShellOpenWith, TheFirstFileOpensAsADropOfItWould) {
  const std::string photo = PatternJpeg(96, 64, "写真.jpg");
  {
    Shell s;
    s.window.OpenFiles({photo, PatternJpeg(20, 20, "other.jpg")});
    QCoreApplication::processEvents();
    ASSERT_TRUE(s.form.PictureShown());
    EXPECT_EQ(s.form.filname, photo);
    EXPECT_EQ(s.form.Image1->Picture().Graphic()->Width(), 96);
    // A picture is shown: a second one is refused as a drop would be.
    ModalAnswerer answer;
    s.window.OpenFiles({photo});
    QCoreApplication::processEvents();
    ASSERT_EQ(answer.boxes.size(), 1u);
    EXPECT_EQ(answer.boxes[0].text,
              QString::fromUtf8("別の画像が表示されています。\n「保存」で保存するか、「削除」で片付"
                                "けてから開いてください。"));
  }
  const std::string missing = lumikado::testing::TempDir() + "/ない.jpg";
  std::vector<SeenBox> by_drop, by_argument;
  {
    Shell s;
    ModalAnswerer answer;
    s.Drop({missing});
    by_drop = answer.boxes;
  }
  {
    Shell s;
    ModalAnswerer answer;
    s.window.OpenFiles({missing});
    QCoreApplication::processEvents();
    by_argument = answer.boxes;
    EXPECT_FALSE(s.form.PictureShown());
  }
  ASSERT_EQ(by_drop.size(), 1u);
  ASSERT_EQ(by_argument.size(), 1u);
  EXPECT_EQ(by_argument[0].text, by_drop[0].text);
  EXPECT_EQ(by_argument[0].title, by_drop[0].title);
}

TEST(ShellTopmost, WaylandCannotKeepAWindowOnTop) {
  for (const char* platform : {"wayland", "wayland-egl", "wayland-xcomposite-glx"})
    EXPECT_FALSE(PlatformKeepsWindowsOnTop(QString::fromLatin1(platform))) << platform;
  for (const char* platform : {"xcb", "offscreen"})
    EXPECT_TRUE(PlatformKeepsWindowsOnTop(QString::fromLatin1(platform))) << platform;
}

// Where the platform cannot, the tab leaves the window's flags and its
// caption alone and says so in one box.
TEST(ShellTopmost, TheTabDoesNotPretend) {
  Shell s;
  s.desktop.SetKeepsOnTop(false);
  ModalAnswerer answer;
  s.ClickTab("TabSheet5");
  s.ClickTab("TabSheet5");
  EXPECT_FALSE(s.window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(s.form.TabSheet5->Caption(), "常に手前に表示");
  ASSERT_EQ(answer.boxes.size(), 1u);
  EXPECT_TRUE(answer.boxes[0].text.startsWith(
      QString::fromUtf8("この環境ではウインドウを常に手前に表示できません。")));
}

// Puts the application font back when the test ends.
struct KeepApplicationFont {
  QFont saved = QApplication::font();
  ~KeepApplicationFont() { QApplication::setFont(saved); }
};

// A desktop that sets an application font after start (qt6ct, themes) does
// not replace the window's Gothic or its sizes.
TEST(ShellFonts, TheWindowKeepsItsGothicWhenTheDesktopSetsAFont) {
  KeepApplicationFont keep;
  Shell s;
  std::map<QWidget*, int> sizes;
  for (QWidget* w : s.window.findChildren<QWidget*>()) sizes[w] = w->font().pixelSize();
  QFont desktop(QStringLiteral("DejaVu Serif"));
  desktop.setPointSize(14);
  QApplication::setFont(desktop);
  QCoreApplication::processEvents();
  for (QWidget* w : s.window.findChildren<QWidget*>()) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_TRUE(QFontInfo(w->font()).family().startsWith(QLatin1String("IPA")))
        << QFontInfo(w->font()).family().toStdString();
    EXPECT_EQ(w->font().pixelSize(), sizes[w]);
  }
}

// When the strip's font does change, its tabs are laid out again for it, so
// that captions do not run into each other.
TEST(ShellFonts, TheTabsAreLaidOutAgainForANewFont) {
  Shell s;
  auto* strip = s.Widget<PageControlView>("PageControl1");
  QFont larger = strip->font();
  larger.setPixelSize(20);
  strip->setFont(larger);
  const QFontMetrics metrics(larger);
  const auto& pages = s.form.PageControl1->Pages;
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i]->Name());
    const QRect tab = strip->TabRect(static_cast<int>(i));
    EXPECT_GE(tab.width(), metrics.horizontalAdvance(QString::fromStdString(pages[i]->Caption())));
    if (i > 0) {
      EXPECT_GT(tab.left(), strip->TabRect(static_cast<int>(i) - 1).right());
    }
  }
}

}  // namespace
}  // namespace lumikado::shell::testing
