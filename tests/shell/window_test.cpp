// The window on the desktop: what it shows at start, and the user's input
// reaching the program through the real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRawFont>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "shell/widgets.h"
#include "tests/shell/support.h"
#include "tests/support/user.h"

namespace lumikado::shell::testing {
namespace {

TEST(ShellWindow, OpensCentredWithCaptionAndClientSize) {
  Shell s;
  EXPECT_EQ(s.window.windowTitle(), QString::fromUtf8("ルミカド Ver.1.12"));
  EXPECT_EQ(s.window.size(), QSize(577, 463));
  EXPECT_EQ(s.window.minimumSize(), QSize(561, 110));
  const QRect screen = s.window.screen()->availableGeometry();
  // The centres may differ by at most 2 pixels in Manhattan distance, which leaves room for
  // halving odd sizes.
  EXPECT_LE((s.window.geometry().center() - screen.center()).manhattanLength(), 2);
  EXPECT_FALSE(s.form.ep) << "the first sizing has reached the program";
}

TEST(ShellWindow, EveryControlHasItsWidgetAtItsPlace) {
  Shell s;
  struct Case {
    const char* name;
    QRect rect;  // in its parent: the window, or its page
    int font;    // pixels
  } cases[] = {
      {"Image1", {8, 112, 97, 97}, 12},        {"PageControl1", {0, 0, 577, 90}, 12},
      {"SpeedButton1", {0, 0, 65, 33}, 12},    {"SpeedButton7", {129, 0, 64, 33}, 12},
      {"RadioGroup1", {208, 0, 247, 57}, 12},  {"RadioGroup2", {224, 8, 321, 49}, 12},
      {"Edit1", {360, 32, 49, 27}, 19},        {"Edit2", {440, 32, 51, 27}, 19},
      {"TrackBar1", {16, 18, 140, 25}, 12},    {"SpeedButton14", {340, 32, 180, 24}, 12},
      {"SpeedButton16", {97, 35, 96, 24}, 12}, {"SpeedButton18", {113, 43, 96, 16}, 12},
      {"CheckBox1", {459, 12, 92, 34}, 12},
  };
  // Each rectangle is in its parent's coordinates, so controls on a page are measured from that
  // page and not from the window.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* w = s.Widget(c.name);
    EXPECT_EQ(w->geometry(), c.rect);
    EXPECT_EQ(w->font().pixelSize(), c.font);
  }
  EXPECT_EQ(s.Widget("Label3")->pos(), QPoint(248, 8));
  EXPECT_EQ(s.Widget("Label3")->font().pixelSize(), 16);
  EXPECT_EQ(s.Widget("Label6")->font().pixelSize(), 13);
  // Each page's controls live on their page.
  EXPECT_EQ(s.Widget("SpeedButton5")->parentWidget(), s.Widget("TabSheet2"));
  EXPECT_EQ(s.Widget("TabSheet2")->parentWidget(), s.Widget("PageControl1"));
}

TEST(ShellWindow, CaptionsVisibilityAndEnabledMirrorTheModel) {
  Shell s;
  EXPECT_EQ(s.Widget<QToolButton>("SpeedButton1")->text(), QString::fromUtf8("開く"));
  EXPECT_EQ(s.Widget<QToolButton>("SpeedButton14")->text(), QString::fromUtf8("実寸表示"));
  EXPECT_EQ(s.Widget<QGroupBox>("RadioGroup2")->title(), QString::fromUtf8("縦横比"));
  EXPECT_EQ(s.Widget<QRadioButton>("RadioGroup2_2")->text(), QString::fromUtf8("横４：縦３"));
  EXPECT_EQ(s.Widget<QLineEdit>("Edit2")->text(), "225");
  EXPECT_FALSE(s.Widget("SpeedButton4")->isEnabled());
  EXPECT_TRUE(s.Widget("Image1")->isVisible());
  // These widgets start out hidden because their model controls do.
  for (const char* hidden : {"Image2", "Image3", "Image4", "Image5", "TabSheet2", "SpeedButton5"})
    EXPECT_FALSE(s.Widget(hidden)->isVisible()) << hidden;
  EXPECT_TRUE(s.Widget("SpeedButton1")->isVisible());

  // All the changes run as one dispatched event, and the widgets are compared only after it
  // returns.
  s.Event([&] {
    s.form.SpeedButton14->SetCaption("ウインドウ枠に合わせる");
    s.form.Label1->SetCaption("明るさ　　4");
    s.form.Edit1->SetText("640");
    s.form.SpeedButton4->SetEnabled(true);
    s.form.Label4->SetVisible(false);
    s.form.Image1->SetBounds(0, 90, 300, 200);
  });
  EXPECT_EQ(s.Widget<QToolButton>("SpeedButton14")->text(),
            QString::fromUtf8("ウインドウ枠に合わせる"));
  EXPECT_EQ(s.Widget<QLabel>("Label1")->text(), QString::fromUtf8("明るさ　　4"));
  EXPECT_EQ(s.Widget<QLineEdit>("Edit1")->text(), "640");
  EXPECT_TRUE(s.Widget("SpeedButton4")->isEnabled());
  // isHidden tests the widget's own hidden flag, which does not depend on whether its parent is
  // shown.
  EXPECT_TRUE(s.Widget("Label4")->isHidden());
  EXPECT_EQ(s.Widget("Image1")->geometry(), QRect(0, 90, 300, 200));
}

// Boxes instead of Japanese glyphs would mean a font without them.
TEST(ShellWindow, EveryCaptionHasItsGlyphsInTheGothicFont) {
  Shell s;
  std::vector<std::pair<QString, QFont>> texts;
  for (auto* b : s.window.findChildren<QToolButton*>()) texts.emplace_back(b->text(), b->font());
  for (auto* l : s.window.findChildren<QLabel*>()) texts.emplace_back(l->text(), l->font());
  for (auto* r : s.window.findChildren<QRadioButton*>()) texts.emplace_back(r->text(), r->font());
  for (auto* g : s.window.findChildren<QGroupBox*>()) texts.emplace_back(g->title(), g->font());
  for (const TTabSheet* page : s.form.PageControl1->Pages)
    texts.emplace_back(QString::fromStdString(page->Caption()), s.Widget("PageControl1")->font());
  // A lower bound on the count keeps the test from passing when too few captions were collected.
  ASSERT_GT(texts.size(), 30u);
  for (const auto& [text, font] : texts) {
    SCOPED_TRACE(text.toStdString());
    // Every caption's font must resolve to a family whose name starts with "IPA".
    EXPECT_TRUE(QFontInfo(font).family().startsWith("IPA"));
    const QRawFont raw = QRawFont::fromFont(font);
    for (char32_t c : text.toUcs4()) {
      // Spaces and control characters, up to U+0020, draw no glyph, so they are skipped.
      if (c <= ' ') continue;
      EXPECT_TRUE(raw.supportsCharacter(c)) << std::hex << static_cast<uint32_t>(c);
    }
  }
}

TEST(ShellWindow, AClickOnAButtonReachesTheProgram) {
  Shell s;
  ASSERT_FALSE(s.form.Timer1->Enabled());
  QTest::mouseClick(s.Widget("SpeedButton7"), Qt::LeftButton);  // 削除 starts the second pass
  // The click's handler enables Timer1, which shows that the mouse click reached the form.
  EXPECT_TRUE(s.form.Timer1->Enabled());
  // The timer fires through the event loop and stops itself.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !s.form.Timer1->Enabled(); }, kPatienceMs));
}

TEST(ShellWindow, TabsArePickedByMouseAndKeyboard) {
  Shell s;
  s.ClickTab("TabSheet7");
  EXPECT_EQ(s.form.PageControl1->ActivePage(), s.form.TabSheet7);
  EXPECT_TRUE(s.Widget("TabSheet7")->isVisible());
  EXPECT_FALSE(s.Widget("TabSheet1")->isVisible());
  // The hint's lines, without the carriage return beside the line feed.
  EXPECT_EQ(s.Widget<QLabel>("Label6")->text(),
            QString::fromUtf8("ここではクリップボードに画像をコピーしたり\nクリップボードの画像を貼"
                              "り付けたりします。\n戻せる操作: 0"));
  EXPECT_TRUE(s.Widget("PageControl1")->hasFocus()) << "a pick leaves the focus on the strip";

  // Without a picture the trimming tab sends the strip back.
  s.ClickTab("TabSheet2");
  // The model refuses the trimming page while no picture is shown, so TabSheet7 stays both active
  // and visible.
  EXPECT_EQ(s.form.PageControl1->ActivePage(), s.form.TabSheet7);
  EXPECT_TRUE(s.Widget("TabSheet7")->isVisible());

  // From TabSheet7, Left goes to TabSheet1, and Ctrl+Tab then comes back to TabSheet7; these two
  // are neighbours among the tabs that can be picked here.
  QTest::keyClick(s.Widget("PageControl1"), Qt::Key_Left);
  EXPECT_EQ(s.form.PageControl1->ActivePage(), s.form.TabSheet1);
  // Ctrl+Tab and Ctrl+Shift+Tab are sent to the window rather than to the strip, and they still
  // step forward and back.
  QTest::keyClick(s.window.windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(s.form.PageControl1->ActivePage(), s.form.TabSheet7);
  QTest::keyClick(s.window.windowHandle(), Qt::Key_Backtab,
                  Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(s.form.PageControl1->ActivePage(), s.form.TabSheet1);
  EXPECT_TRUE(s.Widget("TabSheet1")->isVisible());
}

// Leaving the trimming page while its ratio choice has the focus: the page's
// exit event hides the overlay, and the focus ends on the strip.
TEST(ShellWindow, LeavingAPageWithTheFocusRunsItsExit) {
  Shell s;
  s.Drop({PatternJpeg(120, 90)});
  s.ClickTab("TabSheet2");
  ASSERT_TRUE(s.Widget("Image4")->isVisible());
  // Clicking an item focuses its group, and the model records the group as its active control.
  QTest::mouseClick(s.Widget("RadioGroup2_0"), Qt::LeftButton);
  ASSERT_EQ(s.form.ActiveControl(), s.form.RadioGroup2);
  s.ClickTab("TabSheet4");  // its sliders come after the ratio choice in Qt's focus chain
  EXPECT_FALSE(s.Widget("Image4")->isVisible());
  EXPECT_EQ(s.form.ActiveControl(), s.form.PageControl1);
  EXPECT_TRUE(s.Widget("PageControl1")->hasFocus());
}

TEST(ShellWindow, TheStripSpansTheWindowAndCoversThePictures) {
  Shell s;
  s.window.resize(800, 500);
  // The resize reaches the model only once the event has been processed.
  QCoreApplication::processEvents();
  EXPECT_EQ(s.form.ClientWidth(), 800);
  EXPECT_EQ(s.Widget("PageControl1")->geometry(), QRect(0, 0, 800, 90));
  s.Event([&] {
    s.form.Image1->SetBounds(0, 0, 100, 100);
    s.form.Image1->BringToFront();
  });
  // children() follows the stacking order, with later children drawn above earlier ones, so the
  // strip must stay above Image1 even after BringToFront.
  const QObjectList order = s.window.children();
  EXPECT_GT(order.indexOf(s.Widget("Image1")), order.indexOf(s.Widget("Image4")));
  EXPECT_GT(order.indexOf(s.Widget("PageControl1")), order.indexOf(s.Widget("Image1")));
}

TEST(ShellWindow, ItemsOfRadioGroupsArePickedByMouseAndKeys) {
  Shell s;
  QTest::mouseClick(s.Widget("RadioGroup1_3"), Qt::LeftButton);
  EXPECT_EQ(s.form.RadioGroup1->ItemIndex(), 3);
  EXPECT_EQ(s.form.ActiveControl(), s.form.RadioGroup1);
  // Up from item 3 picks item 2.
  QTest::keyClick(s.Widget("RadioGroup1_3"), Qt::Key_Up);
  EXPECT_EQ(s.form.RadioGroup1->ItemIndex(), 2);
  // Set by the program: shown, and nothing raised back.
  s.Event([&] { s.form.RadioGroup1->SetItemIndex(-1); });
  EXPECT_FALSE(s.Widget<QRadioButton>("RadioGroup1_2")->isChecked());
  EXPECT_EQ(s.form.RadioGroup1->ItemIndex(), -1);
}

TEST(ShellWindow, SlidersMoveByDragAndByKeysInStepsOfFour) {
  Shell s;
  s.Event([&] { s.form.PageControl1->SetActivePage(s.form.TabSheet4); });
  auto* slider = s.Widget<QSlider>("TrackBar1");
  ASSERT_TRUE(slider->isVisible());

  // Dragging the handle to the right edge gives 16. Each key then moves the slider by 4: Left goes
  // from 16 to 12, and PageDown from 12 to 8.
  const QRect handle = SliderPart(slider, QStyle::SC_SliderHandle);
  QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
  QTest::mouseMove(slider, QPoint(slider->width() - 1, handle.center().y()));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, handle.center().y()));
  EXPECT_EQ(s.form.TrackBar1->Position(), 16);

  QTest::keyClick(slider, Qt::Key_Left);
  EXPECT_EQ(s.form.TrackBar1->Position(), 12);
  QTest::keyClick(slider, Qt::Key_PageDown);
  EXPECT_EQ(s.form.TrackBar1->Position(), 8);

  // A position set by the program must also move the widget.
  s.Event([&] { s.form.TrackBar1->SetPosition(0); });
  EXPECT_EQ(slider->value(), 0);
}

TEST(ShellWindow, TypedCharactersAreSeenByTheFormAndEnterTheFieldOnce) {
  Shell s;
  s.Event([&] { s.form.PageControl1->SetActivePage(s.form.TabSheet3); });
  auto* edit = s.Widget<QLineEdit>("Edit1");
  // Focusing the field makes it the form's active control.
  edit->setFocus();
  EXPECT_EQ(s.form.ActiveControl(), s.form.Edit1);
  // The cursor is moved to the end so the typed letters follow the existing 300.
  edit->end(false);
  ModalAnswerer answer;
  // The keys go to the window, so the form sees each character first; the field must still receive
  // each one exactly once, giving 300pilorex with nothing doubled. This word makes the form show
  // one message box.
  for (char c : std::string("pilorex")) QTest::keyClick(s.window.windowHandle(), c);
  EXPECT_EQ(edit->text(), "300pilorex");
  EXPECT_EQ(s.form.Edit1->Text(), "300pilorex");
  ASSERT_EQ(answer.boxes.size(), 1u);
  EXPECT_EQ(answer.boxes[0].text, QString::fromUtf8("このソフトの作者はポロンです"));
  EXPECT_EQ(answer.boxes[0].title, "ルミカド Ver.1.12");

  // Characters composed in an input method take the same way.
  QInputMethodEvent composed;
  // A commit string with no key events, as an input method delivers a composed character.
  composed.setCommitString(QString::fromUtf8("ぴ"));
  QApplication::sendEvent(edit, &composed);
  EXPECT_EQ(s.form.Edit1->Text(), "300pilorexぴ");
  // The form's record of typed characters ends with the composed one as well.
  EXPECT_EQ(s.form.typed.back(), u'ぴ');
}

TEST(ShellWindow, ResizingIsTheUsersAndTheMinimumIsKept) {
  Shell s;
  s.window.resize(700, 520);
  QCoreApplication::processEvents();
  EXPECT_EQ(s.form.ClientWidth(), 700);
  EXPECT_EQ(s.form.ClientHeight(), 520);
  // Below the minimum, the program pushes the size back.
  s.form.UserResize(400, 60);
  EXPECT_EQ(s.window.size(), QSize(561, 110));
}

TEST(ShellWindow, StaysOnTopWithoutMovingOrHiding) {
  Shell s;
  const QRect before = s.window.geometry();
  // The first click turns staying on top on, sends the strip back to TabSheet1 and changes the
  // tab's caption; the second click turns it off.
  s.ClickTab("TabSheet5");
  EXPECT_TRUE(s.window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(s.form.PageControl1->ActivePage(), s.form.TabSheet1);
  EXPECT_EQ(s.form.TabSheet5->Caption(), "手前表示を解除");
  s.ClickTab("TabSheet5");
  EXPECT_FALSE(s.window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(s.window.isVisible());
  // Changing window flags in Qt hides a widget, so the window must be shown again at the same
  // geometry.
  EXPECT_EQ(s.window.geometry(), before);
}

TEST(ShellWindow, ClosesByCloseBoxAltF4AndTheExitTab) {
  {
    Shell s;
    s.window.close();
    EXPECT_TRUE(s.form.Closed());
    EXPECT_FALSE(s.window.isVisible());
  }
  {
    Shell s;
    QTest::keyClick(s.window.windowHandle(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(s.window.isVisible());
  }
  {
    Shell s;
    s.ClickTab("TabSheet6");
    // The exit tab closes the window through the event loop, so pending events are processed
    // before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.window.isVisible());
  }
}

TEST(ShellWindow, ClosingWithAPictureAsksFirst) {
  Shell s;
  s.Drop({PatternJpeg(64, 48)});
  ASSERT_TRUE(s.form.PictureShown());
  {
    // Answering No keeps the window open and the form not closed.
    ModalAnswerer no(QMessageBox::No);
    s.window.close();
    ASSERT_EQ(no.boxes.size(), 1u);
    const SeenBox& box = no.boxes[0];
    EXPECT_EQ(box.title, QString::fromUtf8("ルミカド Ver.1.12"));
    EXPECT_EQ(box.text, QString::fromUtf8("保存していません。終了しますか？"));
    EXPECT_EQ(box.icon, QMessageBox::Question);
    ASSERT_EQ(box.buttons.size(), 2);
    EXPECT_TRUE(box.buttons.join(' ').contains(QString::fromUtf8("はい")));
    EXPECT_TRUE(box.buttons.join(' ').contains(QString::fromUtf8("いいえ")));
  }
  EXPECT_TRUE(s.window.isVisible());
  EXPECT_FALSE(s.form.Closed());
  // Answering Yes lets the same close go through.
  ModalAnswerer yes(QMessageBox::Yes);
  s.window.close();
  EXPECT_FALSE(s.window.isVisible());
}

TEST(ShellWindow, CtrlCopyReachesTheFormOnEveryTabAndTheFocusedField) {
  Shell s;
  s.Drop({PatternJpeg(80, 60)});
  QClipboard* clipboard = QGuiApplication::clipboard();
  // On each of these pages, Ctrl+C must copy the whole 80 x 60 picture.
  for (const char* page : {"TabSheet1", "TabSheet7", "TabSheet2", "TabSheet3", "TabSheet4"}) {
    SCOPED_TRACE(page);
    s.ClickTab(page);
    ASSERT_EQ(s.form.PageControl1->ActivePage()->Name(), page);
    clipboard->clear();
    QTest::keyClick(s.window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->image().size(), QSize(80, 60));
  }
  // The field with the focus handles the key after the form: its selected
  // text takes the picture's place.
  s.ClickTab("TabSheet3");
  auto* edit = s.Widget<QLineEdit>("Edit1");
  ASSERT_TRUE(edit->isVisible());
  edit->setFocus();
  edit->selectAll();
  // With the field focused and its text selected, the field's own copy runs after the form's, so
  // the clipboard ends up holding text.
  QTest::keyClick(s.window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), edit->text());
  EXPECT_FALSE(edit->text().isEmpty());
}

TEST(ShellWindow, PageKeysOpenTheNeighbourPhotoUnlessASliderHasTheFocus) {
  Shell s;
  const std::string dir = lumikado::testing::TempDir();
  for (auto [name, width] : {std::pair{"a.jpg", 80}, {"b.jpg", 90}})
    lumikado::testing::WriteJpeg(dir + "/" + name, lumikado::testing::PatternBitmap(width, 60));
  s.Drop({dir + "/a.jpg"});
  // PageDown opens the next photo in the folder; a width of 90 tells b.jpg apart from a.jpg's 80.
  QTest::keyClick(s.window.windowHandle(), Qt::Key_PageDown);
  EXPECT_EQ(s.form.filname, dir + "/b.jpg");
  EXPECT_EQ(s.form.Image1->Picture().Graphic()->Width(), 90);
  // On the adjust tab a slider with the focus takes the page keys.
  s.ClickTab("TabSheet4");
  auto* slider = s.Widget<QSlider>("TrackBar1");
  slider->setFocus();
  // The focused slider takes PageUp and moves to 4, and the photo stays b.jpg.
  QTest::keyClick(s.window.windowHandle(), Qt::Key_PageUp);
  EXPECT_EQ(s.form.TrackBar1->Position(), 4);
  EXPECT_EQ(s.form.filname, dir + "/b.jpg");
}

TEST(ShellWindow, BusyCursorWhileTheProgramWorks) {
  Shell s;
  // SetBusy(true) sets the wait cursor as the application's override cursor, and SetBusy(false)
  // removes it, leaving no override cursor.
  s.desktop.SetBusy(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  s.desktop.SetBusy(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace lumikado::shell::testing
