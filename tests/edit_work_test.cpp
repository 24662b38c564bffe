// Edits of a large picture as long work: the filters, the sliders' redraw and
// the resize give the same picture as at once, show a look at the result
// while they run, and leave everything as it was when the user stops them.
#include "retouch/edit_work.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "imaging/adjust.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

// 1600 x 1200: below the bar of a real long edit, and two bands of rows, so a
// cancel can come between them.
const TBitmap& Picture() {
  static const TBitmap picture = PatternBitmap(1600, 1200);
  return picture;
}

// What a user can see of the window, and the slots' stores.
struct Seen {
  std::vector<uint8_t> view, work, snapshot;
  const TPixelStore* view_store = nullptr;
  int positions[2] = {};
  std::string labels[2];
  bool undo = false;
  int32_t view_width = 0;
  size_t messages = 0;
  bool operator==(const Seen&) const = default;
};

Seen Look(User& u) {
  Seen s;
  s.view = Bytes(*u.SlotBitmap("Image1"));
  s.work = Bytes(*u.SlotBitmap("Image3"));
  if (const TBitmap* b = u.SlotBitmap("Image5")) s.snapshot = Bytes(*b);
  s.view_store = u.SlotBitmap("Image1")->Handle().get();
  s.positions[0] = u.Position("TrackBar1");
  s.positions[1] = u.Position("TrackBar2");
  s.labels[0] = u.Caption("Label1");
  s.labels[1] = u.Caption("Label2");
  s.undo = u.Enabled("SpeedButton4");
  s.view_width = u.Geometry("Image1").Width();
  s.messages = u.Messages().size();
  return s;
}

struct Edit {
  const char* what;
  std::function<void(User&)> prepare;  // before the edit, at once
  std::function<void(User&)> act;
};

const std::vector<Edit>& Edits() {
  static const std::vector<Edit> edits = {
      {"シャープ処理", [](User& u) { u.Slide("TrackBar1", 3); },
       [](User& u) { u.Click("SpeedButton12"); }},
      {"ぼかし処理", [](User& u) { u.Slide("TrackBar2", -2); },
       [](User& u) { u.Click("SpeedButton13"); }},
      {"明るさ, one step", [](User& u) { u.Slide("TrackBar2", 4); },
       [](User& u) { u.Slide("TrackBar1", 5); }},
      {"コントラスト, a drag let go", [](User&) {},
       [](User& u) {
         u.DragThumb("TrackBar2", {-2, -6});
       }},
      {"変更",
       [](User& u) {
         u.PickTab("TabSheet3");
         u.TypeInto("Edit1", "1000");
       },
       [](User& u) { u.Click("SpeedButton3"); }},
  };
  return edits;
}

// The picture pasted and the edit prepared, every edit at once.
void Start(User& u, const Edit& edit) {
  const LongEditBar never(std::numeric_limits<int64_t>::max());
  u.PasteAndAdjust(Picture());
  edit.prepare(u);
}

TEST(LongEdit, GivesTheSamePictureAsAtOnce) {
  for (const Edit& edit : Edits()) {
    SCOPED_TRACE(edit.what);
    User at_once;
    Start(at_once, edit);
    {
      const LongEditBar never(std::numeric_limits<int64_t>::max());
      edit.act(at_once);
    }
    EXPECT_TRUE(at_once.desktop().long_works.empty());

    User as_work;
    Start(as_work, edit);
    {
      const LongEditBar always(1);
      edit.act(as_work);
    }
    EXPECT_EQ(as_work.desktop().long_works, std::vector<TLongWorkKind>{TLongWorkKind::Edit});
    Seen a = Look(at_once), b = Look(as_work);
    a.view_store = b.view_store = nullptr;
    EXPECT_EQ(a, b);
    EXPECT_EQ(as_work.form().Image1->Preview(), nullptr);
  }
}

// While the work runs, the view's preview is the picture the edit makes.
TEST(LongEdit, ShowsTheResultWhileItRuns) {
  for (const Edit& edit : Edits()) {
    if (std::string(edit.what) == "変更") continue;  // a new size: nothing to look at before
    SCOPED_TRACE(edit.what);
    User u;
    Start(u, edit);
    std::optional<TPicturePreview> seen;
    u.desktop().on_work_start = [&](TLongWorkKind) {
      if (const TPicturePreview* p = u.form().Image1->Preview()) seen = *p;
    };
    const int repaints = u.desktop().repaints;
    {
      const LongEditBar always(1);
      edit.act(u);
    }
    ASSERT_TRUE(seen.has_value());
    EXPECT_GT(u.desktop().repaints, repaints);
    const TBitmap* result = u.SlotBitmap("Image1");
    ASSERT_EQ(seen->Width, result->Width());
    ASSERT_EQ(seen->Height, result->Height());
    for (int32_t y = 0; y < result->Height(); y += 7)
      for (int32_t x = 0; x < result->Width(); x += 5)
        ASSERT_EQ(seen->Pixel(x, y), result->Pixel(x, y)) << x << ", " << y;
  }
}

TEST(LongEdit, StoppedLeavesEverythingAsItWas) {
  for (const Edit& edit : Edits()) {
    User probe;
    Start(probe, edit);
    {
      const LongEditBar always(1);
      edit.act(probe);
    }
    const int64_t polls = probe.desktop().last_work_polls;
    ASSERT_GE(polls, 1) << edit.what;
    for (int64_t at = 1; at <= polls; ++at) {
      SCOPED_TRACE(std::string(edit.what) + ", stopped at poll " + std::to_string(at));
      User u;
      Start(u, edit);
      const Seen before = Look(u);
      const LongEditBar always(1);
      u.CancelWorkAtPoll(at);
      edit.act(u);
      EXPECT_EQ(Look(u), before);
      EXPECT_EQ(u.form().Image1->Preview(), nullptr);
      EXPECT_FALSE(u.form().TrackBar1->Tracking() || u.form().TrackBar2->Tracking());
    }
  }
}

// A slider set on the way of another handler (here as a filter or an open
// does) redraws to its end: there is no move of the user's to take back.
TEST(LongEdit, ResetOnTheWayOfAnotherHandlerRunsToItsEnd) {
  User u;
  Start(u, Edits()[2]);  // contrast at 4
  const LongEditBar always(1);
  u.CancelWorkAtPoll(1);
  u.form().Dispatch([&] { u.form().TrackBar2->SetPosition(2); });
  EXPECT_EQ(u.desktop().long_works, std::vector<TLongWorkKind>{TLongWorkKind::Edit});
  EXPECT_EQ(u.Position("TrackBar2"), 2);
  EXPECT_EQ(u.Caption("Label2"), "コントラスト　2");
  EXPECT_EQ(Bytes(*u.SlotBitmap("Image1")), Mapped(Bytes(Picture()), 0, 2));
}

TEST(AdjustTab, ADraggedThumbShowsAPreviewAndRedrawsWhenLetGo) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "as long work" : "at once");
    User u;
    Start(u, Edits()[3]);
    const LongEditBar bar(large ? 1 : std::numeric_limits<int64_t>::max());
    const std::vector<uint8_t> original = Bytes(Picture());
    const TPixelStore* store = u.SlotBitmap("Image1")->Handle().get();

    u.DragThumb("TrackBar1", {2, 7}, false);
    EXPECT_EQ(u.Caption("Label1"), "明るさ　　7");
    EXPECT_EQ(u.Position("TrackBar1"), 0);
    EXPECT_EQ(u.SlotBitmap("Image1")->Handle().get(), store);  // the picture is not touched
    const TPicturePreview* preview = u.form().Image1->Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->Pixel(10, 20), (TTriple{Mapped({Picture().Pixel(10, 20).B}, 7, 0)[0],
                                               Mapped({Picture().Pixel(10, 20).G}, 7, 0)[0],
                                               Mapped({Picture().Pixel(10, 20).R}, 7, 0)[0]}));
    EXPECT_TRUE(u.desktop().long_works.empty());

    u.DragThumb("TrackBar1", {9});
    EXPECT_EQ(u.Position("TrackBar1"), 9);
    EXPECT_EQ(u.Caption("Label1"), "明るさ　　9");
    EXPECT_EQ(Bytes(*u.SlotBitmap("Image1")), Mapped(original, 9, 0));
    EXPECT_EQ(u.form().Image1->Preview(), nullptr);
    EXPECT_EQ(u.desktop().long_works.size(), large ? 1u : 0u);

    // Let go where it was: nothing is redrawn, the label shows the position.
    const TPixelStore* adjusted = u.SlotBitmap("Image1")->Handle().get();
    u.DragThumb("TrackBar1", {12, 9});
    EXPECT_EQ(u.Caption("Label1"), "明るさ　　9");
    EXPECT_EQ(u.SlotBitmap("Image1")->Handle().get(), adjusted);
    EXPECT_EQ(u.form().Image1->Preview(), nullptr);
    EXPECT_EQ(u.desktop().long_works.size(), large ? 1u : 0u);
  }
}

}  // namespace
}  // namespace lumikado::testing
