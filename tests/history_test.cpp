// The picture's history: every kind of change is a step that 操作を戻す and
// やり直す (and their keys) take back and bring again, whole.
#include "app/history.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/texts.h"
#include "platform/jpeg.h"
#include "retouch/edit_work.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

// What a user can tell apart of the picture's state: the pixels shown, the
// working copy, the 元に戻す snapshot, the sliders, the names a save starts
// from, and the window's title, which names the file.
struct StepSeen {
  std::optional<std::vector<uint8_t>> view, work, snapshot;
  int brightness = 0, contrast = 0;
  std::string filname, origin, title;
  bool undo = false;
  bool operator==(const StepSeen&) const = default;
};

std::optional<std::vector<uint8_t>> BytesOf(const TBitmap* bitmap) {
  if (!bitmap) return std::nullopt;
  return Bytes(*bitmap);
}

StepSeen LookAtStep(User& user) {
  StepSeen s;
  s.view = BytesOf(user.form().Image1->Picture().Graphic());
  s.work = BytesOf(user.form().Image3->Picture().Graphic());
  s.snapshot = BytesOf(user.form().Image5->Picture().Graphic());
  s.brightness = user.Position("TrackBar1");
  s.contrast = user.Position("TrackBar2");
  s.filname = user.form().filname;
  s.origin = user.form().origin;
  s.title = user.form().Caption;
  s.undo = user.Enabled("SpeedButton6");
  return s;
}

void TrimWithPreset(User& user, int preset) {
  user.PickTab("TabSheet2");
  user.PickItem("RadioGroup2", preset);
  user.Click("SpeedButton5");
}

struct Change {
  const char* name;
  std::function<void(User&, const PhotoFolder&)> make;
};

TEST(History, EveryChangeIsAStepBackAndForward) {
  const Change changes[] = {
      {"trim", [](User& u, const PhotoFolder&) { TrimWithPreset(u, 0); }},
      {"undo of a trim",
       [](User& u, const PhotoFolder&) {
         TrimWithPreset(u, 2);
         u.Click("SpeedButton6");
       }},
      {"resize",
       [](User& u, const PhotoFolder&) {
         u.PickTab("TabSheet3");
         u.TypeInto("Edit1", "30");
         u.Click("SpeedButton3");
       }},
      {"undo of a resize",
       [](User& u, const PhotoFolder&) {
         u.PickTab("TabSheet3");
         u.TypeInto("Edit1", "30");
         u.Click("SpeedButton3");
         u.Click("SpeedButton4");
       }},
      {"sharpen",
       [](User& u, const PhotoFolder&) {
         u.PickTab("TabSheet4");
         u.Click("SpeedButton12");
       }},
      {"blur after a slider",
       [](User& u, const PhotoFolder&) {
         u.PickTab("TabSheet4");
         u.Slide("TrackBar1", 8);
         u.Click("SpeedButton13");
       }},
      {"quarter turns",
       [](User& u, const PhotoFolder&) {
         u.PickTab("TabSheet4");
         u.Click("SpeedButton17");
         u.Click("SpeedButton17");
         u.Click("SpeedButton18");
       }},
      {"slider effect into the working copy",
       [](User& u, const PhotoFolder&) {
         u.PickTab("TabSheet4");
         u.Slide("TrackBar2", -8);
         u.PickTab("TabSheet3");
       }},
      {"paste",
       [](User& u, const PhotoFolder&) {
         u.PutOnClipboard(PatternBitmap(20, 30));
         u.CtrlKey('v');
       }},
      {"cut", [](User& u, const PhotoFolder&) { u.CtrlKey('x'); }},
      {"delete",
       [](User& u, const PhotoFolder&) {
         u.PickTab("TabSheet1");
         u.Click("SpeedButton7");
       }},
      {"save",
       [](User& u, const PhotoFolder& folder) {
         u.PickTab("TabSheet1");
         u.PickItem("RadioGroup1", 0);
         u.AnswerSave(folder.Path("saved"));
         u.Click("SpeedButton2");
       }},
      {"neighbour photo", [](User& u, const PhotoFolder&) { u.Click("SpeedButton16"); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const PhotoFolder folder;
    const std::string a = folder.Photo("a.jpg", 48, 36);
    folder.Photo("b.jpg", 40, 40);
    User user;
    user.AnswerOpen(a);
    user.Click("SpeedButton1");
    const StepSeen opened = LookAtStep(user);
    change.make(user, folder);
    user.Advance(300);  // a clear's second pass, if any
    const StepSeen after = LookAtStep(user);
    ASSERT_NE(after, opened);
    user.PickTab("TabSheet7");  // no size field keeps the keys
    // Back as many steps as the change made, to the picture as opened.
    for (int i = 0; i < 8 && LookAtStep(user) != opened; ++i) user.CtrlKey('z');
    EXPECT_EQ(LookAtStep(user), opened);
    for (int i = 0; i < 8 && user.Enabled("SpeedButton20"); ++i) user.CtrlKey('y');
    EXPECT_EQ(LookAtStep(user), after);
    // One more back is the empty window the session started with.
    for (int i = 0; i < 16 && user.Enabled("SpeedButton19"); ++i) user.Click("SpeedButton19");
    EXPECT_FALSE(user.HoldsGraphic("Image1"));
    EXPECT_TRUE(user.Messages().empty()) << user.Messages().front().text;
  }
}

TEST(History, EachTurnAndEditIsOneStepAndForwardGivesTheSameBytes) {
  User user;
  user.OpenPhoto(50, 30);
  user.PickTab("TabSheet4");
  std::vector<StepSeen> seen = {LookAtStep(user)};
  for (const char* button : {"SpeedButton17", "SpeedButton12", "SpeedButton18", "SpeedButton18",
                             "SpeedButton13", "SpeedButton17"}) {
    user.Click(button);
    seen.push_back(LookAtStep(user));
  }
  for (size_t i = seen.size() - 1; i-- > 0;) {
    user.CtrlKey('z');
    EXPECT_EQ(LookAtStep(user), seen[i]) << i;
  }
  for (size_t i = 1; i < seen.size(); ++i) {
    user.CtrlKey('z', true);  // Ctrl+Shift+Z
    EXPECT_EQ(LookAtStep(user), seen[i]) << i;
  }
  EXPECT_FALSE(user.Enabled("SpeedButton20"));
}

TEST(History, ASaveAfterGoingBackWritesThatStepsPictureUnderItsName) {
  const PhotoFolder folder;
  const std::string a = folder.Photo("a.jpg", 60, 40);
  User user;
  user.AnswerOpen(a);
  user.Click("SpeedButton1");
  TrimWithPreset(user, 6);  // 1:1
  const int32_t side = user.SlotBitmap("Image1")->Width();
  ASSERT_LT(side, 60);
  // A paste replaces it: a picture from no file, which 上書き保存 would ask
  // about before replacing a.jpg.
  user.PutOnClipboard(PatternBitmap(10, 10));
  user.PickTab("TabSheet7");
  user.Click("SpeedButton11");
  user.Click("SpeedButton19");
  user.Click("SpeedButton20");  // the paste again: 上書き保存 asks, and No writes nothing
  user.PickTab("TabSheet1");
  user.PickItem("RadioGroup1", 1);  // 上書き保存
  user.AnswerYesNo(false);
  user.Click("SpeedButton2");
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, texts::Format(texts::kNotFromThatFile, {a}));
  user.ClearMessages();
  user.CtrlKey('z');  // back to the trimmed photo, opened from a.jpg
  user.Click("SpeedButton2");
  EXPECT_TRUE(user.Messages().empty());  // its own file: no question
  TJPEGImage saved;
  saved.LoadFromFile(a);
  EXPECT_EQ(saved.Width(), side);
  EXPECT_EQ(saved.Height(), side);

  // The save cleared the window and dropped the paste ahead; back, and a
  // save by another rule writes the same picture under that rule's name.
  user.CtrlKey('z');
  ASSERT_TRUE(user.HoldsGraphic("Image1"));
  ASSERT_EQ(user.SlotBitmap("Image1")->Width(), side);
  user.Advance(300);  // the save's second pass of clearing is over: nothing empties it
  ASSERT_TRUE(user.HoldsGraphic("Image1"));
  user.PickItem("RadioGroup1", 2);  // ’k-’を付ける
  user.Click("SpeedButton2");
  TJPEGImage prefixed;
  prefixed.LoadFromFile(folder.Path("k-a.jpg"));
  EXPECT_EQ(prefixed.Width(), side);
}

TEST(History, ANewChangeAfterGoingBackDropsTheStepsAhead) {
  User user;
  user.OpenPhoto(40, 30);
  user.PickTab("TabSheet4");
  user.Click("SpeedButton12");
  user.Click("SpeedButton13");
  user.PickTab("TabSheet7");
  EXPECT_NE(user.Caption("Label6").find("戻せる操作: 3"), std::string::npos);
  user.Click("SpeedButton19");
  EXPECT_TRUE(user.Enabled("SpeedButton20"));
  user.PickTab("TabSheet4");
  user.Click("SpeedButton17");
  EXPECT_FALSE(user.Enabled("SpeedButton20"));
  user.PickTab("TabSheet7");
  EXPECT_NE(user.Caption("Label6").find("戻せる操作: 3"), std::string::npos);
}

TEST(History, ASliderMovedSinceTheLastStepComesBackForward) {
  User user;
  user.OpenPhoto(40, 30);
  user.PickTab("TabSheet4");
  const StepSeen opened = LookAtStep(user);
  user.Slide("TrackBar1", 12);
  const StepSeen moved = LookAtStep(user);
  user.CtrlKey('z');
  EXPECT_EQ(LookAtStep(user), opened);
  user.CtrlKey('y');
  EXPECT_EQ(LookAtStep(user), moved);
  EXPECT_EQ(user.Caption("Label1"), std::string(texts::kBrightness) + "12");
}

TEST(History, InASizeFieldTheKeysLeaveTheHistory) {
  User user;
  user.OpenPhoto(40, 30);
  user.PickTab("TabSheet4");
  user.Click("SpeedButton12");
  const StepSeen sharpened = LookAtStep(user);
  user.PickTab("TabSheet3");
  user.Focus("Edit1");
  user.CtrlKey('z');
  EXPECT_EQ(LookAtStep(user), sharpened);
  user.PickTab("TabSheet4");  // the field is no longer on screen
  user.CtrlKey('z');
  EXPECT_NE(LookAtStep(user), sharpened);
}

TEST(History, UndoButtonsKeepTheirOneSnapshotAndAreSteps) {
  User user;
  user.OpenPhoto(60, 40);
  const StepSeen opened = LookAtStep(user);
  TrimWithPreset(user, 0);
  const StepSeen trimmed = LookAtStep(user);
  EXPECT_TRUE(trimmed.undo);
  user.Click("SpeedButton6");
  EXPECT_EQ(LookAtStep(user).view, opened.view);
  EXPECT_FALSE(user.Enabled("SpeedButton4"));
  user.CtrlKey('z');
  EXPECT_EQ(LookAtStep(user), trimmed);
  EXPECT_TRUE(user.Enabled("SpeedButton4"));  // the snapshot's buttons come back with it
  user.Click("SpeedButton6");                 // and restore the same snapshot
  EXPECT_EQ(LookAtStep(user).view, opened.view);
}

TEST(History, OldestStepsGoFirstBeyondTheBudget) {
  // Room for about three pictures of 100 x 100.
  const HistoryBudget budget(3 * 100 * 100 * 3 + 100);
  User user;
  user.OpenPhoto(100, 100);
  user.PickTab("TabSheet4");
  for (int i = 0; i < 6; ++i) user.Click(i % 2 ? "SpeedButton12" : "SpeedButton13");
  const StepSeen last = LookAtStep(user);
  user.PickTab("TabSheet7");
  int back = 0;
  while (back < 16 && user.Enabled("SpeedButton19")) {
    user.Click("SpeedButton19");
    ++back;
  }
  EXPECT_GE(back, 1);
  EXPECT_LT(back, 6);
  EXPECT_TRUE(user.HoldsGraphic("Image1"));  // the oldest kept is an edit, not the empty window
  EXPECT_NE(user.Caption("Label6").find(texts::kHistoryLetGo), std::string::npos);
  for (int i = 0; i < 16 && user.Enabled("SpeedButton20"); ++i) user.Click("SpeedButton20");
  EXPECT_EQ(LookAtStep(user), last);
}

TEST(History, TurnsKeepOnlyThemselves) {
  // Room for two pictures: the turns' steps cost none, so all are kept.
  const HistoryBudget budget(2 * 100 * 60 * 3 + 100);
  User user;
  user.OpenPhoto(100, 60);
  user.PickTab("TabSheet4");
  const StepSeen opened = LookAtStep(user);
  for (int i = 0; i < 7; ++i) user.Click("SpeedButton18");
  for (int i = 0; i < 7; ++i) user.CtrlKey('z');
  EXPECT_EQ(LookAtStep(user), opened);
  user.PickTab("TabSheet7");
  EXPECT_EQ(user.Caption("Label6").find(texts::kHistoryLetGo), std::string::npos);
}

// A step that turns the picture back runs as long work on a large picture:
// キャンセル at any point leaves the window on the step it was on, and the
// history as it was, so the same step can be taken afterwards.
TEST(History, StoppedTurnStepLeavesTheWindowOnItsStep) {
  struct Seen {
    StepSeen step;
    bool back = false, forward = false;
    std::string hint;
    bool operator==(const Seen&) const = default;
  };
  auto look = [](User& user) {
    return Seen{LookAtStep(user), user.Enabled("SpeedButton19"), user.Enabled("SpeedButton20"),
                user.Caption("Label6")};
  };
  struct Case {
    const char* what;
    int back_first;  // steps taken back before the one stopped
    const char* button;
  };
  // After two quarter turns the step before each keeps no picture of its
  // own: going back turns the picture shown back, and so does going forward
  // again once both were taken back.
  const Case cases[] = {{"back", 0, "SpeedButton19"}, {"forward", 2, "SpeedButton20"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto start = [&](User& user) {
      user.OpenPhoto(2400, 1800);  // turned in two bands: a stop can come between them
      user.PickTab("TabSheet4");
      user.Click("SpeedButton18");
      user.Click("SpeedButton17");
      user.PickTab("TabSheet7");
      for (int i = 0; i < c.back_first; ++i) user.Click("SpeedButton19");
    };
    User probe;
    start(probe);
    const LongEditBar always(1);
    const size_t works = probe.desktop().long_works.size();
    probe.Click(c.button);
    ASSERT_EQ(probe.desktop().long_works.size(), works + 1);
    const int64_t polls = probe.desktop().last_work_polls;
    ASSERT_GE(polls, 2);
    const Seen stepped = look(probe);
    for (int64_t at = 1; at <= polls; ++at) {
      SCOPED_TRACE("stopped at poll " + std::to_string(at));
      User user;
      start(user);
      const Seen before = look(user);
      user.CancelWorkAtPoll(at);
      user.Click(c.button);
      EXPECT_EQ(look(user), before);
      EXPECT_TRUE(user.Messages().empty());
      // The same step, taken again, arrives where it would have.
      user.Click(c.button);
      EXPECT_EQ(look(user), stepped);
    }
  }
}

}  // namespace
}  // namespace lumikado::testing
