// 前の画像 and 次の画像, and PageUp and PageDown: the photo before or after
// the last one opened, in its folder, and when they refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kAnotherPicture[] =
    "別の画像が表示されています。\n「保存」で保存するか、「削除」で片付けてから開いてください。";
constexpr char kFirst[] = "このフォルダーの最初の画像です。";
constexpr char kLast[] = "このフォルダーの最後の画像です。";

// Photos told apart by their widths.
class NextPhoto : public ::testing::Test, protected PhotoFolder {
 protected:
  static int32_t ShownWidth(User& user) {
    const TBitmap* view = user.SlotBitmap("Image1");
    return view ? view->Width() : -1;
  }
  static void PageDown(User& user) { user.Key(VK_NEXT); }
  static void PageUp(User& user) { user.Key(VK_PRIOR); }
  void Open(User& user, const std::string& name) {
    user.AnswerOpen(Path(name));
    user.Click("SpeedButton1");
  }
};

TEST_F(NextPhoto, WalksTheFolderInNaturalOrderPastCopiesAndOtherFiles) {
  Photo("IMG_10.jpg", 50, 30);
  Photo("IMG_2.jpg", 42, 30);
  Photo("IMG_1.jpg", 41, 30);
  Photo("k-IMG_1.jpg", 60, 30);  // a copy this program wrote
  Photo("IMG_3.png", 61, 30);    // a JPEG in truth, but not by its name
  Photo("IMG_9.JPEG", 49, 30);
  fs::create_directory(Path("IMG_5.jpg"));  // a folder
  WriteBytes(Path("notes.txt"), {'x'});

  User user;
  Open(user, "IMG_1.jpg");
  // Each step, by button or key, with the width it shows and the file.
  struct Step {
    std::function<void(User&)> press;
    int32_t width;
    const char* file;
  };
  auto next = [](User& u) { u.Click("SpeedButton16"); };
  auto previous = [](User& u) { u.Click("SpeedButton15"); };
  const Step steps[] = {
      {next, 42, "IMG_2.jpg"},    {PageDown, 49, "IMG_9.JPEG"}, {next, 50, "IMG_10.jpg"},
      {PageUp, 49, "IMG_9.JPEG"}, {previous, 42, "IMG_2.jpg"},  {PageUp, 41, "IMG_1.jpg"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.file);
    s.press(user);
    EXPECT_EQ(ShownWidth(user), s.width);
    EXPECT_EQ(user.SlotBitmap("Image2")->Width(), s.width);
    EXPECT_EQ(user.SlotBitmap("Image3")->Width(), s.width);
    EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, s.width, 120}));
    EXPECT_EQ(user.form().filname, Path(s.file));
    EXPECT_TRUE(user.Messages().empty());
  }
  // At either end a plain message, and the photo stays.
  user.Click("SpeedButton15");
  EXPECT_EQ(user.LastMessage()->text, kFirst);
  EXPECT_EQ(user.LastMessage()->title, "ルミカド Ver.1.12");
  EXPECT_EQ(ShownWidth(user), 41);
  user.ClearMessages();
  user.Click("SpeedButton7");
  user.Advance(200);
  Open(user, "IMG_10.jpg");
  PageDown(user);
  EXPECT_EQ(user.LastMessage()->text, kLast);
  EXPECT_EQ(ShownWidth(user), 50);
  EXPECT_EQ(user.form().filname, Path("IMG_10.jpg"));
}

TEST_F(NextPhoto, AfterAPrefixSaveGoesOnFromThePhotoOpenedAtOnce) {
  Photo("a.jpg", 41, 30);
  Photo("b.jpg", 42, 30);
  User user;
  Open(user, "a.jpg");
  user.PickItem("RadioGroup1", 2);  // ’k-’を付ける
  user.Click("SpeedButton2");
  ASSERT_TRUE(fs::exists(Path("k-a.jpg")));
  ASSERT_EQ(user.form().filname, Path("k-a.jpg"));
  ASSERT_FALSE(user.form().PictureShown());
  // At once, within the clear's 200 ms: the second pass leaves the new photo.
  user.Click("SpeedButton16");
  user.Advance(200);
  EXPECT_EQ(ShownWidth(user), 42);
  EXPECT_EQ(user.form().filname, Path("b.jpg"));
  // The copy just written is not among the photos.
  user.Click("SpeedButton2");
  user.Click("SpeedButton16");
  EXPECT_EQ(user.LastMessage()->text, kLast);
  EXPECT_FALSE(user.form().PictureShown());
  user.Click("SpeedButton15");
  EXPECT_EQ(ShownWidth(user), 41);
  EXPECT_EQ(user.form().filname, Path("a.jpg"));
}

TEST_F(NextPhoto, AChangedOrPastedPictureIsRefusedAndKept) {
  Photo("a.jpg", 120, 90);
  Photo("b.jpg", 42, 30);
  struct Case {
    const char* what;
    std::function<void(User&)> change;
    bool refused;
  };
  const Case cases[] = {
      {"trim",
       [](User& u) {
         u.PickTab("TabSheet2");
         u.PickItem("RadioGroup2", 6);
         u.Click("SpeedButton5");
       },
       true},
      {"trim undone",
       [](User& u) {
         u.PickTab("TabSheet2");
         u.PickItem("RadioGroup2", 6);
         u.Click("SpeedButton5");
         u.Click("SpeedButton6");
       },
       true},
      {"resize",
       [](User& u) {
         u.PickTab("TabSheet3");
         u.TypeInto("Edit1", "60");
         u.Click("SpeedButton3");
       },
       true},
      {"sharpen",
       [](User& u) {
         u.PickTab("TabSheet4");
         u.Click("SpeedButton12");
       },
       true},
      {"turn",
       [](User& u) {
         u.PickTab("TabSheet4");
         u.Click("SpeedButton18");
       },
       true},
      {"slider",
       [](User& u) {
         u.PickTab("TabSheet4");
         u.Slide("TrackBar2", 4);
         u.PickTab("TabSheet1");
       },
       true},
      // Entering 調整 or the resize tab puts the sliders' effect into the
      // working copy: sliding back to 0 then leaves it in the picture.
      {"slider kept by entering the tab again, then back to 0",
       [](User& u) {
         u.PickTab("TabSheet4");
         u.Slide("TrackBar1", 4);
         u.PickTab("TabSheet1");
         u.PickTab("TabSheet4");
         u.Slide("TrackBar1", 0);
       },
       true},
      {"slider kept by the resize tab, then back to 0",
       [](User& u) {
         u.PickTab("TabSheet4");
         u.Slide("TrackBar2", -4);
         u.PickTab("TabSheet3");
         u.PickTab("TabSheet4");
         u.Slide("TrackBar2", 0);
       },
       true},
      {"paste",
       [](User& u) {
         u.PutOnClipboard(PatternBitmap(120, 90));
         u.CtrlKey('v');
       },
       true},
      // Nothing of these changes the picture.
      {"slider moved and back",
       [](User& u) {
         u.PickTab("TabSheet4");
         u.Slide("TrackBar1", 8);
         u.Slide("TrackBar1", 0);
       },
       false},
      {"frame drawn, actual size",
       [](User& u) {
         u.PickTab("TabSheet2");
         u.PickItem("RadioGroup2", 0);
         u.PickTab("TabSheet4");
         u.Click("SpeedButton14");
         u.CtrlKey('c');
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    User user;
    Open(user, "a.jpg");
    c.change(user);
    user.Focus("PageControl1");  // no slider takes the page keys
    ASSERT_TRUE(user.Messages().empty());
    const std::vector<uint8_t> shown = Bytes(*user.SlotBitmap("Image1"));
    const std::string file = user.form().filname;
    // The key on the tab where the change was made, then the button.
    PageDown(user);
    if (!c.refused) {
      EXPECT_TRUE(user.Messages().empty());
      EXPECT_EQ(ShownWidth(user), 42);
      continue;
    }
    user.PickTab("TabSheet1");
    user.Click("SpeedButton16");
    ASSERT_EQ(user.Messages().size(), 2u);
    for (const ShownMessage& m : user.Messages()) EXPECT_EQ(m.text, kAnotherPicture);
    EXPECT_EQ(Bytes(*user.SlotBitmap("Image1")), shown);
    EXPECT_EQ(user.form().filname, file);
    // Once the window is emptied, the next photo opens.
    user.Click("SpeedButton7");
    user.Click("SpeedButton16");
    EXPECT_EQ(ShownWidth(user), 42);
  }
}

TEST_F(NextPhoto, AFileThatFailsIsToldAndTheNextPressGoesPastIt) {
  // An empty file has no header to refuse: it fails only when decoded, and
  // the dialog names it in filname.
  Photo("a.jpg", 41, 30);
  WriteBytes(Path("b.jpg"), {});
  WriteBytes(Path("c.jpg"), {});
  Photo("d.jpg", 44, 30);
  User user;
  Open(user, "a.jpg");
  // Over a picture shown: the picture and the file it saves to stay.
  // Each box names the file that failed: one empty file looks like another.
  auto names = [](const std::string& text, const std::string& path) {
    const std::string line = "\n開こうとしたファイル: " + path;
    return text.size() > line.size() &&
           text.compare(text.size() - line.size(), line.size(), line) == 0;
  };
  PageDown(user);
  EXPECT_EQ(user.LastMessage()->text.rfind("JPEG エラー #", 0), 0u) << user.LastMessage()->text;
  EXPECT_TRUE(names(user.LastMessage()->text, Path("b.jpg"))) << user.LastMessage()->text;
  EXPECT_EQ(ShownWidth(user), 41);
  EXPECT_EQ(user.form().filname, Path("a.jpg"));
  EXPECT_EQ(user.form().Caption, "a.jpg — ルミカド Ver.1.12");
  // Into an empty window: as the dialog would.
  user.Click("SpeedButton7");
  user.ClearMessages();
  PageDown(user);
  EXPECT_EQ(user.Messages().size(), 1u);
  EXPECT_TRUE(names(user.LastMessage()->text, Path("c.jpg"))) << user.LastMessage()->text;
  EXPECT_FALSE(user.form().PictureShown());
  EXPECT_EQ(user.form().filname, Path("c.jpg"));
  PageDown(user);
  EXPECT_EQ(ShownWidth(user), 44);
  EXPECT_EQ(user.Messages().size(), 1u);
}

TEST_F(NextPhoto, StartsFromWhatTheDialogOrADropOpenedLast) {
  Photo("a.jpg", 41, 30);
  Photo("b.jpg", 42, 30);
  Photo("c.jpg", 43, 30);
  User user;
  PageDown(user);
  EXPECT_EQ(user.LastMessage()->text, "まだ画像を開いていません。「開く」で画像を選んでください。");
  EXPECT_FALSE(user.form().PictureShown());
  user.DropFiles({Path("c.jpg")});
  user.Click("SpeedButton15");
  EXPECT_EQ(ShownWidth(user), 42);
  // A picture from the clipboard keeps the last file opened.
  user.Click("SpeedButton7");
  user.PutOnClipboard(PatternBitmap(10, 10));
  user.CtrlKey('v');
  user.CtrlKey('x');
  user.Click("SpeedButton15");
  EXPECT_EQ(ShownWidth(user), 41);
  // A file moved away since still has its place in the order.
  fs::remove(Path("a.jpg"));
  user.Click("SpeedButton16");
  EXPECT_EQ(ShownWidth(user), 42);
  // So does a folder that is gone; it is named.
  user.Click("SpeedButton7");
  fs::remove_all(dir);
  user.ClearMessages();
  user.Click("SpeedButton16");
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.LastMessage()->text.rfind("フォルダー " + dir + " は開けません。", 0), 0u)
      << user.LastMessage()->text;
}

TEST_F(NextPhoto, ACancelledOpenChangesNothing) {
  Photo("a.jpg", 41, 30);
  Photo("b.jpg", 42, 30);
  User user;
  Open(user, "a.jpg");
  user.CancelWorkAtPoll(1);
  PageDown(user);
  EXPECT_EQ(user.desktop().long_works.back(), TLongWorkKind::Open);
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(ShownWidth(user), 41);
  EXPECT_EQ(user.form().filname, Path("a.jpg"));
  PageDown(user);
  EXPECT_EQ(ShownWidth(user), 42);
}

TEST_F(NextPhoto, OnAWorkingTabTheTabDescribesTheNewPhoto) {
  Photo("a.jpg", 120, 90);
  Photo("b.jpg", 60, 80);
  User user;
  Open(user, "a.jpg");
  user.PickTab("TabSheet2");
  user.PickItem("RadioGroup2", 0);
  PageDown(user);
  EXPECT_EQ(ShownWidth(user), 60);
  EXPECT_EQ(user.Geometry("Image4"), user.Geometry("Image1"));
  EXPECT_EQ(user.ItemIndex("RadioGroup2"), -1);
  EXPECT_EQ(user.Caption("Label14"), "トリミングの大きさ");
  user.PickTab("TabSheet3");
  PageUp(user);
  EXPECT_EQ(user.Caption("Label3"), "現在の大きさ 横120×縦90");
  EXPECT_EQ(user.Text("Edit1"), "120");
  // A slider with the focus keeps its page keys; other keys with Ctrl are not
  // the buttons'.
  user.PickTab("TabSheet4");
  user.Focus("TrackBar1");
  PageDown(user);
  EXPECT_EQ(ShownWidth(user), 120);
  user.Focus("PageControl1");
  user.Key(VK_NEXT, TShiftState{.Ctrl = true});
  EXPECT_EQ(ShownWidth(user), 120);
  PageDown(user);
  EXPECT_EQ(ShownWidth(user), 60);
  EXPECT_EQ(user.SlotBitmap("Image3")->Width(), 60);
  EXPECT_EQ(user.Caption("Label1"), "明るさ　　0");
  EXPECT_TRUE(user.Messages().empty());
}

}  // namespace
}  // namespace lumikado::testing
