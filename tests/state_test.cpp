// What one handler leaves behind must not act for the user in another: a
// trim cuts only the frame on screen, the overlay lives on its tab, a tab
// names the picture shown, undo stays with its picture, the size fields'
// link and every refit leave nothing set, and every picture stays visible.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/trim_fixture.h"

namespace lumikado::testing {
namespace {

// What a trim could change: the picture, the snapshot and the undo buttons.
struct TrimState {
  // Width and height stay -1 when Image1 holds no bitmap, so an empty view differs from any
  // picture.
  int32_t w = -1, h = -1;
  std::vector<uint8_t> view;
  bool snapshot = false;
  std::vector<uint8_t> kept;
  bool undo4 = false, undo6 = false;
  bool operator==(const TrimState&) const = default;
};

// Gathers the view's size and bytes, the Image5 snapshot and the enabled state of both undo
// buttons, so one comparison catches a change to any of them.
TrimState StateOf(User& user) {
  TrimState s;
  if (const TBitmap* v = user.SlotBitmap("Image1")) {
    s.w = v->Width();
    s.h = v->Height();
    s.view = Bytes(*v);
  }
  if (const TBitmap* k = user.SlotBitmap("Image5")) {
    s.snapshot = true;
    s.kept = Bytes(*k);
  }
  s.undo4 = user.Enabled("SpeedButton4");
  s.undo6 = user.Enabled("SpeedButton6");
  return s;
}

TEST(WindowState, ATrimWithoutAFrameOnScreenChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(User&)> setup;
  };
  // Each setup ends on TabSheet2 with no frame drawn on the picture shown, reached by a pan, by an
  // undo and a new visit, by the focus leaving, by a paste or by a trim.
  const Case cases[] = {
      {"after a pan at actual size",
       [](User& user) {
         OpenPicture(user, 1800, 1200, 600, 490);
         user.PickTab("TabSheet4");
         user.Click("SpeedButton14");
         user.Drag("Image1", {{1411, 923}, {1400, 900}});
         user.PickTab("TabSheet2");
       }},
      {"after a trim, its undo and a new visit",
       [](User& user) {
         OpenOnTrimmingTab(user);
         user.PickItem("RadioGroup2", 0);
         user.Click("SpeedButton5");
         user.Click("SpeedButton6");
         user.PickTab("TabSheet1");
         user.PickTab("TabSheet2");
       }},
      {"after the focus left the page",
       [](User& user) {
         OpenOnTrimmingTab(user);
         user.PickItem("RadioGroup2", 0);
         user.Focus("PageControl1");
       }},
      {"after the focus left the page and the window grew",
       [](User& user) {
         OpenOnTrimmingTab(user);
         user.PickItem("RadioGroup2", 0);
         user.Focus("PageControl1");
         user.ResizeClient(900, 690);
       }},
      {"after a paste on the tab",
       [](User& user) {
         OpenOnTrimmingTab(user);
         user.PickItem("RadioGroup2", 0);
         user.PutOnClipboard(PatternBitmap(900, 300));
         user.CtrlKey('v');
       }},
      {"right after a trim",
       [](User& user) {
         OpenOnTrimmingTab(user);
         user.PickItem("RadioGroup2", 0);
         user.Click("SpeedButton5");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    User user;
    c.setup(user);
    ASSERT_EQ(user.ActivePage(), "TabSheet2");
    const TrimState before = StateOf(user);
    user.Click("SpeedButton5");
    // When the overlay is on screen it is also double-clicked, so neither the button nor a press
    // on the overlay may change anything.
    if (user.Showing("Image4")) user.DoubleClick("Image4", 300, 200);
    EXPECT_TRUE(StateOf(user) == before);
  }
}

TEST(WindowState, ATrimCutsTheFrameOnScreenAfterTheFocusCameBack) {
  User user;
  OpenOnTrimmingTab(user);
  user.PickItem("RadioGroup2", 0);
  user.Focus("PageControl1");
  EXPECT_FALSE(user.Visible("Image4"));
  // Coming back into the page enters the tab afresh; the pick then frames.
  user.PickItem("RadioGroup2", 0);
  EXPECT_TRUE(user.Showing("Image4"));
  EXPECT_TRUE(OverlayShows(user, {{100, 67, 500, 333}}));
  // The trim then keeps the 1200 x 800 that Label14 named.
  user.Click("SpeedButton5");
  EXPECT_EQ(user.SlotBitmap("Image1")->Width(), 1200);
  EXPECT_EQ(user.SlotBitmap("Image1")->Height(), 800);
}

// Tab out of the trimming page while it stays on screen: the ratio and the
// size go with the frame, so nothing names a cut the trim will not make.
TEST(WindowState, TheFocusLeavingTheTrimmingPageTakesTheRatioAndTheSizeWithTheFrame) {
  User user;
  OpenOnTrimmingTab(user);
  user.PickItem("RadioGroup2", 0);
  ASSERT_EQ(user.Caption("Label14"), "トリミングの大きさ:1200×800");
  user.Focus("PageControl1");
  EXPECT_EQ(user.ActivePage(), "TabSheet2");
  // With ItemIndex at -1 no ratio is chosen, and Label14 drops the size it named.
  EXPECT_EQ(user.ItemIndex("RadioGroup2"), -1);
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ");
  // A larger window redraws no frame there either.
  user.ResizeClient(900, 690);
  EXPECT_EQ(user.ItemIndex("RadioGroup2"), -1);
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ");
}

TEST(WindowState, EveryWayOfLeavingTheTrimmingTabHidesTheOverlay) {
  for (const char* tab : {"TabSheet1", "TabSheet7", "TabSheet3", "TabSheet4"}) {
    SCOPED_TRACE(tab);
    User user;
    OpenOnTrimmingTab(user);  // no ratio chosen: the focus stays on the strip
    // The tab is left with no ratio chosen, so the hiding does not depend on a frame having been
    // drawn.
    user.PickTab(tab);
    // Hidden, it takes no press from the view below it.
    EXPECT_FALSE(user.Visible("Image4"));
  }
}

TEST(WindowState, ACommandTabComesBackToTheTrimmingTabEnteredAfresh) {
  for (const char* command : {"TabSheet5", "TabSheet6"}) {
    SCOPED_TRACE(command);
    User user;
    OpenOnTrimmingTab(user);
    user.PickItem("RadioGroup2", 0);
    user.Focus("PageControl1");
    // A picture of another shape, pasted while the overlay is away.
    user.PutOnClipboard(PatternBitmap(900, 300));
    user.CtrlKey('v');
    // The answer is queued before the pick because TabSheet6 asks its question while it is being
    // picked; answering no keeps the window open.
    if (std::string(command) == "TabSheet6") user.AnswerYesNo(false);  // 終了: いいえ
    user.PickTab(command);
    ASSERT_TRUE(user.WindowOpen());
    EXPECT_EQ(user.ActivePage(), "TabSheet2");
    // The command tab sends the user back to TabSheet2, where the overlay covers Image1 exactly,
    // is 900 wide like the pasted picture and draws no frame.
    EXPECT_TRUE(user.Showing("Image4"));
    EXPECT_EQ(user.Geometry("Image4"), user.Geometry("Image1"));
    EXPECT_EQ(user.SlotBitmap("Image4")->Width(), 900);
    EXPECT_TRUE(OverlayShows(user, {}));
    // A preset now frames the picture shown.
    user.PickItem("RadioGroup2", 6);
    // Preset 6 gives 150 x 150 on the new picture, so the preset frames the picture now shown.
    EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ:150×150");
  }
}

TEST(WindowState, ANewPictureOnTheResizeTabIsTheOneItNames) {
  PhotoFolder folder;
  const std::string small = folder.Photo("small.jpg", 300, 200);
  struct Case {
    const char* what;
    std::function<void(User&)> bring;
  };
  const Case cases[] = {
      {"a paste",
       [](User& user) {
         user.PutOnClipboard(PatternBitmap(300, 200));
         user.CtrlKey('v');
       }},
      {"a drop after a cut",
       [&](User& user) {
         user.CtrlKey('x');
         // 200 ms pass after the cut, as after a clear, before the file is dropped on the resize
         // tab.
         user.Advance(200);
         user.DropFiles({small});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    User user;
    OpenPicture(user, 640, 480);
    user.PickTab("TabSheet3");
    c.bring(user);
    // Label3 and both size fields name the new 300 x 200 picture, not the 640 x 480 one opened
    // first.
    EXPECT_EQ(user.Caption("Label3"), "現在の大きさ 横300×縦200");
    EXPECT_EQ(user.Text("Edit1"), "300");
    EXPECT_EQ(user.Text("Edit2"), "200");
    EXPECT_TRUE(user.Visible("Edit1"));
  }
}

TEST(WindowState, APictureBroughtToATabLeftWithoutOneMakesItTheLastWorkingTab) {
  PhotoFolder folder;
  const std::string photo = folder.Photo("photo.jpg", 16, 24);
  User user;
  OpenPicture(user, 64, 48);
  user.PickTab("TabSheet3");
  user.CtrlKey('x');
  user.Advance(200);
  // The drop brings a 16 x 24 picture to TabSheet4, a page entered with no picture.
  user.PickTab("TabSheet4");  // no picture: the page stays, unprepared
  user.DropFiles({photo});
  user.PickTab("TabSheet5");
  // Picking the command tab returns to TabSheet4, the last working tab, and sin is 4.
  EXPECT_EQ(user.ActivePage(), "TabSheet4");
  EXPECT_EQ(user.form().sin, 4);
}

TEST(WindowState, ANewPictureEndsTheUndoOfTheOneBefore) {
  PhotoFolder folder;
  const std::string next = folder.Photo("c.jpg", 120, 90);
  struct Case {
    const char* what;
    std::function<void(User&)> clear;
    std::function<void(User&)> bring;
  };
  // Numbers each save, so the cases that save write different files into the shared folder.
  int saves = 0;
  auto saved = [&](User& user) {
    user.PickTab("TabSheet1");
    user.PickItem("RadioGroup1", 0);
    user.AnswerSave(folder.Path("small-" + std::to_string(++saves) + ".jpg"));
    user.Click("SpeedButton2");
  };
  auto deleted = [](User& user) {
    user.PickTab("TabSheet1");
    user.Click("SpeedButton7");
    user.Advance(200);
  };
  auto opened = [&](User& user) {
    user.AnswerOpen(next);
    user.Click("SpeedButton1");
  };
  auto dropped = [&](User& user) { user.DropFiles({next}); };
  auto pasted = [](User& user) {
    user.PutOnClipboard(PatternBitmap(120, 90));
    user.CtrlKey('v');
  };
  const Case cases[] = {
      {"saved, then opened", saved, opened},       {"deleted, then opened", deleted, opened},
      {"deleted, then dropped", deleted, dropped}, {"saved, then pasted", saved, pasted},
      {"pasted over it", [](User&) {}, pasted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    User user;
    OpenPicture(user, 640, 480);
    user.PickTab("TabSheet3");
    // Resizing to 320 wide makes an undo available for the 640 x 480 picture.
    user.TypeInto("Edit1", "320");
    user.Click("SpeedButton3");
    ASSERT_TRUE(user.Enabled("SpeedButton4"));
    c.clear(user);
    // The message after << is built only when the check fails, when the list has an element for
    // back().
    ASSERT_TRUE(user.Messages().empty()) << user.Messages().back().text;
    c.bring(user);
    ASSERT_EQ(user.SlotBitmap("Image1")->Width(), 120);
    EXPECT_FALSE(user.Enabled("SpeedButton4"));
    EXPECT_FALSE(user.Enabled("SpeedButton6"));
    // Whatever reaches the handlers brings nothing of the other picture back.
    user.form().SpeedButton4Click(nullptr);
    user.form().SpeedButton6Click(nullptr);
    EXPECT_EQ(user.SlotBitmap("Image1")->Width(), 120);
  }
}

TEST(WindowState, ASizeThatIsNotANumberLeavesNothingSet) {
  {
    SCOPED_TRACE("the next resize of the window refits the view");
    User user;
    OpenPicture(user, 1800, 1200);
    user.PickTab("TabSheet3");
    user.TypeInto("Edit1", "x");
    user.ResizeClient(700, 390);  // a 700 x 300 picture area
    // In the 700 x 300 area 1800 x 1200 is held by the height: 300 x 1800 / 1200 = 450 wide, so
    // the resize refits despite the unreadable width.
    EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 450, 390}));
  }
  {
    SCOPED_TRACE("the next edit of the other field is followed");
    User user;
    OpenPicture(user, 640, 480);
    user.PickTab("TabSheet3");
    user.TypeInto("Edit1", "x");
    user.TypeInto("Edit2", "240");
    // 240 high on a 640 x 480 picture links to 240 x 640 / 480 = 320 wide.
    EXPECT_EQ(user.Text("Edit1"), "320");
  }
}

TEST(WindowState, AFittedViewSitsAtTheAreasCornerAfterEveryRefit) {
  User user;
  OpenPicture(user, 1800, 1200);  // 559 x 373
  user.PickTab("TabSheet3");
  user.TypeInto("Edit1", "x");
  // 561 x 200 leaves a 561 x 110 area, so 1800 x 1200 becomes 165 x 110 before the drag moves it.
  user.ResizeClient(561, 200);
  user.Drag("Image1", {{100, 100}, {40, 60}});
  user.ResizeClient(561, 300);
  // 561 x 300 leaves 561 x 210: 210 x 1800 / 1200 = 315 wide, placed at (0, 90) wherever the drag
  // left it.
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 315, 300}));
}

TEST(WindowState, APressWithNoPictureLeavesNoPanForTheNextOne) {
  User user;
  OpenPicture(user, 1800, 1200);  // 559 x 373
  user.CtrlKey('x');
  user.ResizeClient(615, 110);  // no picture: the view keeps its size
  user.MouseDown("Image1", 33, 1);
  user.Advance(200);
  user.OpenPhoto(40, 30);
  // 40 x 30 in a 615 x 20 area is held by the height: 20 x 40 / 30 = 26.7, cut to 26.
  ASSERT_EQ(user.Geometry("Image1"), (TRect{0, 90, 26, 110}));
  TShiftState held;
  held.Left = true;
  // A move with the left button held, after a press made while there was no picture, must not pan
  // the new picture.
  user.MouseMove("Image1", 23, 28, held);
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 26, 110}));
}

TEST(WindowState, AThinPictureStaysAtLeastAPixelWideAndHigh) {
  // Fitted to 577 x 373, 1 x 20000 would be 373 / 20000 of a pixel wide and 65500 x 16 would be 16
  // x 577 / 65500 high, both under one pixel.
  for (auto [w, h] : {std::pair{1, 20000}, std::pair{20000, 1}, std::pair{65500, 16}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    User user;
    user.PutOnClipboard(SolidBitmap(w, h, TTriple{10, 20, 30}));
    user.CtrlKey('v');
    const TRect view = user.Geometry("Image1");
    EXPECT_GE(view.Width(), 1);
    EXPECT_GE(view.Height(), 1);
    EXPECT_LE(view.Bottom, user.ClientHeight());
    EXPECT_LE(view.Right, user.ClientWidth());
  }
}

}  // namespace
}  // namespace lumikado::testing
