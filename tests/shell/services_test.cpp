// The desktop services with Qt: file dialogs, the clipboard, message boxes.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "shell/picture.h"
#include "tests/shell/support.h"
#include "tests/support/current_dir.h"
#include "tests/support/user.h"

namespace lumikado::shell::testing {
namespace {

namespace fs = std::filesystem;
// A single description|pattern pair, so NameFilters turns it into exactly one Qt filter, and the
// open and save tests compare the dialog's filters against that result.
const char* const kFilter = "JPEG イメージファイル (*.jpg)|*.jpg";

// Each description|patterns pair becomes one Qt filter, "description (patterns)", with the ';'
// between patterns turned into spaces: "Pictures|*.jpg;*.png" gives "Pictures (*.jpg *.png)", and
// "All|*.*" gives "All (*.*)".
TEST(ShellDialogs, FiltersBecomeQtNameFilters) {
  EXPECT_EQ(NameFilters(kFilter), QStringList{QString::fromUtf8("JPEG イメージファイル (*.jpg)")});
  EXPECT_EQ(NameFilters("Pictures|*.jpg;*.png|All|*.*"),
            (QStringList{"Pictures (*.jpg *.png)", "All (*.*)"}));
}

// The names the dialog lists as choosable in `dir`, once it has read it.
std::set<QString> Listed(QFileDialog* dialog, const QString& dir, size_t expected) {
  auto* model = dialog->findChild<QFileSystemModel*>();
  std::set<QString> names;
  // What was listed by then, when the wait gives up, is what the test compares.
  static_cast<void>(QTest::qWaitFor(
      [&] {
        // Cleared on every poll, so a later and fuller reading of the folder replaces an earlier
        // partial one instead of adding to it.
        names.clear();
        const QModelIndex root = model->index(dir);
        for (int row = 0; row < model->rowCount(root); ++row) {
          const QModelIndex item = model->index(row, 0, root);
          // By default QFileSystemModel disables, rather than hides, the names the name filter
          // rejects, so only enabled rows count as choosable.
          if (model->flags(item).testFlag(Qt::ItemIsEnabled)) names.insert(item.data().toString());
        }
        // The model reads the folder on another thread and rows arrive over time; the wait ends as
        // soon as at least `expected` enabled names are present, for example 2 once a.jpg and
        // B.JPG are both listed.
        return names.size() >= expected;
      },
      kPatienceMs));
  return names;
}

// Types a name into the dialog's name field and confirms it.
void Type(QFileDialog* dialog, const char* name) {
  // The name field of Qt's own dialog carries this object name; if it is absent, the assertion
  // returns from the helper without accepting.
  auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(field, nullptr);
  field->setText(QString::fromUtf8(name));
  // accept() is virtual, so this call still runs the file dialog's own handling of the typed name.
  static_cast<QDialog*>(dialog)->accept();
}

TEST(ShellDialogs, OpenListsJpegsInAnyCaseAndMovesToTheChosenFolder) {
  lumikado::testing::CurrentDir keep;
  Shell s;
  const std::string dir = lumikado::testing::TempDir();
  // a.jpg and B.JPG match *.jpg whatever their case, while c.png and d.jpeg do not, so exactly two
  // names should be listed as enabled.
  for (const char* name : {"a.jpg", "B.JPG", "c.png", "d.jpeg"})
    std::ofstream(dir + "/" + name) << "x";
  const QString qdir = QString::fromStdString(dir);
  std::set<QString> listed;
  QStringList filters;
  ModalAnswerer answer(QMessageBox::Ok, [&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // The dialog is pointed at the temporary folder so that Listed reads that folder.
    dialog->setDirectory(qdir);
    listed = Listed(dialog, qdir, 2);
    filters = dialog->nameFilters();
    Type(dialog, "B.JPG");
  });
  // OpenDialog runs the dialog modally and returns only after the lambda has accepted it.
  const auto chosen = s.desktop.OpenDialog(kFilter, "");
  EXPECT_EQ(listed, (std::set<QString>{"a.jpg", "B.JPG"}));
  EXPECT_EQ(filters, NameFilters(kFilter));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, dir + "/B.JPG");
  // Choosing a file also makes its folder the process's current folder, which is why the test
  // holds a CurrentDir.
  EXPECT_EQ(fs::current_path(), fs::path(dir));
}

// The names of the entries of a folder that were opened since the watch
// began (inotify's IN_OPEN, read without waiting).
std::set<std::string> OpenedEntries(int watch) {
  std::set<std::string> names;
  // Aligned for inotify_event, so the headers cast out of the buffer below are correctly aligned.
  alignas(inotify_event) char buffer[4096];
  // The descriptor is non-blocking, so read returns -1 once the queue is empty and the loop ends
  // instead of waiting for more events.
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      // Events vary in length: each header is followed by `len` bytes of name, so the next one
      // starts sizeof(inotify_event) + len further on. An event on the watched folder itself has
      // len 0 and adds no name.
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0) names.insert(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return names;
}

// Listing a folder opens none of its files: reading a named pipe, a device
// (/proc/kmsg) or a file on a stalled mount to tell its type would hold the
// window for as long as the read waits. The folder is typed into the name
// field, as a user does, and the list still fills while the window runs.
TEST(ShellDialogs, TheFileListTellsTypesByNameAndOpensNoFile) {
  lumikado::testing::CurrentDir keep;
  Shell s;
  const std::string dir = lumikado::testing::TempDir() + "/special";
  fs::create_directory(dir);
  // A FIFO with no writer: opening it to read its contents would block.
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  // Without an extension, only reading its contents could give this file a type.
  std::ofstream(dir + "/notes") << "words without a name that says so";
  std::ofstream(dir + "/a.jpg") << "x";
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // IN_OPEN reports every open of an entry in the folder, made by any process, including the
  // dialog in this one.
  ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_OPEN), 0);
  const QString qdir = QString::fromStdString(dir);
  std::set<QString> listed;
  ModalAnswerer answer(QMessageBox::Ok, [&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, qdir + "/");
    // Only a.jpg is expected, because the pipe and notes are filtered out by name alone; a count
    // of 1 ends the wait once it appears.
    listed = Listed(dialog, qdir, 1);
    dialog->reject();
  });
  EXPECT_FALSE(s.desktop.OpenDialog(kFilter, "").has_value());
  EXPECT_EQ(listed, std::set<QString>{"a.jpg"});
  // An empty set means that nothing in the folder was opened while the dialog listed it.
  EXPECT_EQ(OpenedEntries(watch), std::set<std::string>{});
  close(watch);
}

TEST(ShellDialogs, SaveTakesNamesAsTypedAndReplacesWithoutAsking) {
  lumikado::testing::CurrentDir keep;
  Shell s;
  const std::string dir = lumikado::testing::TempDir();
  std::ofstream(dir + "/old.jpg") << "x";
  // One name of a file that already exists and one with no extension; both must come back exactly
  // as typed, with no question asked and no extension added.
  for (const char* typed : {"old.jpg", "photo"}) {
    SCOPED_TRACE(typed);
    // Cancel would decline any confirmation box, but such a box would still be recorded in boxes,
    // and the check below requires none.
    ModalAnswerer answer(QMessageBox::Cancel, [&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      Type(dialog, typed);
    });
    const auto chosen = s.desktop.SaveDialog(kFilter, dir + "/proposed.jpg");
    EXPECT_TRUE(answer.boxes.empty()) << "no question before replacing";
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir + "/" + typed);
  }
}

TEST(ShellDialogs, ACancelledDialogLeavesTheCurrentFolder) {
  lumikado::testing::CurrentDir keep;
  Shell s;
  const fs::path before = fs::current_path();
  ModalAnswerer answer(QMessageBox::Cancel, [](QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
  EXPECT_FALSE(s.desktop.OpenDialog(kFilter, "").has_value());
  EXPECT_EQ(fs::current_path(), before);
}

TEST(ShellBoxes, AShortMessageLeavesRoomForTheTitleAndTheTitleBarsButtons) {
  Shell s;
  const QString title = QStringLiteral("lumikado");
  // The width of the title in the application font plus a fixed margin; the box must be at least
  // this wide even though its message is short.
  const int needed = QFontMetrics(QApplication::font()).horizontalAdvance(title) + 160;
  for (bool question : {false, true}) {
    SCOPED_TRACE(question ? "question" : "message");
    int width = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Only the first sighting is measured; once width is nonzero, later ticks do nothing, so the
      // box is clicked only once.
      if (!box || !box->isVisible() || width) return;
      width = box->width();
      // Clicking any button closes the box, and the modal call below then returns.
      box->buttons().first()->click();
    });
    look.start(5);
    if (question) {
      s.desktop.MessageBox("JPEG エラー #53", title.toStdString(), MB_YESNO);
    } else {
      s.desktop.ShowMessage(title.toStdString(), "JPEG エラー #53");
    }
    EXPECT_GE(width, needed);
  }
}

TEST(ShellClipboard, BitmapsGoOutAsImagesAndComeBackIn) {
  Shell s;
  const TBitmap picture = lumikado::testing::PatternBitmap(31, 17);
  s.desktop.ClipboardSetBitmap(&picture, {});
  EXPECT_TRUE(s.desktop.ClipboardHasBitmap());
  const QImage out = QGuiApplication::clipboard()->image();
  ASSERT_EQ(out.size(), QSize(31, 17));
  // The pixel in the far corner, (30, 16), must go out with the bitmap's own red, green and blue.
  EXPECT_EQ(out.pixel(30, 16),
            qRgb(picture.Pixel(30, 16).R, picture.Pixel(30, 16).G, picture.Pixel(30, 16).B));
  // Coming back in, every pixel must match, not only the one checked above.
  const TBitmap back = s.desktop.ClipboardGetBitmap();
  ASSERT_EQ(back.Width(), 31);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 31; ++x) ASSERT_EQ(back.Pixel(x, y), picture.Pixel(x, y));

  // A null bitmap leaves the clipboard without a picture, and plain text set afterwards must not
  // count as a bitmap either.
  s.desktop.ClipboardSetBitmap(nullptr, {});
  EXPECT_FALSE(s.desktop.ClipboardHasBitmap());
  QGuiApplication::clipboard()->setText("words");
  EXPECT_FALSE(s.desktop.ClipboardHasBitmap());
}

TEST(ShellClipboard, PasteTakesAPictureAnotherProgramCopied) {
  Shell s;
  // Put on the clipboard directly through Qt, the way a copy made in another program arrives.
  QImage copied(300, 200, QImage::Format_ARGB32);
  copied.fill(qRgba(0, 128, 255, 255));
  QGuiApplication::clipboard()->setImage(copied);
  s.ClickTab("TabSheet7");
  QTest::mouseClick(s.Widget("SpeedButton11"), Qt::LeftButton);  // 貼り付け
  ASSERT_TRUE(s.form.PictureShown());
  EXPECT_EQ(s.form.Image1->Picture().Graphic()->Pixel(5, 5), (TTriple{255, 128, 0}));
  // The 300 x 200 picture is placed at y 90, just below the 90-pixel tab strip.
  EXPECT_EQ(s.Widget("Image1")->geometry(), QRect(0, 90, 300, 200));
}

TEST(ShellMessages, PlainBoxesAreTitledWithTheProgramName) {
  Shell s;
  s.Drop({PatternJpeg(20, 10)});
  ModalAnswerer ok;
  // A one-button box; ModalAnswerer's default Ok closes it, and it is recorded once.
  QTest::mouseClick(s.Widget("SpeedButton1"), Qt::LeftButton);  // 開く while a picture is shown
  ASSERT_EQ(ok.boxes.size(), 1u);
  EXPECT_EQ(ok.boxes[0].title, QString::fromUtf8("ルミカド Ver.1.12"));
  EXPECT_EQ(ok.boxes[0].text, QString::fromUtf8("別の画像が表示されています。\n「保存」で保存するか"
                                                "、「削除」で片付けてから開いてください。"));
  EXPECT_EQ(ok.boxes[0].buttons.size(), 1);
}

}  // namespace
}  // namespace lumikado::shell::testing
