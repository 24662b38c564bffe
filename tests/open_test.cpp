// Opening a JPEG by the dialog and by dropping it, and everything that can
// go wrong with the file.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/jpeg.h"
#include "tests/support/current_dir.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

namespace fs = std::filesystem;

// Index just past the marker segment that starts at i (FF xx len len ...).
size_t SegmentEnd(const std::vector<uint8_t>& b, size_t i) {
  return i + 2 + (static_cast<size_t>(b[i + 2]) << 8 | b[i + 3]);
}

class Open : public ::testing::Test, protected PhotoFolder {
 protected:
  static bool Near(TTriple a, TTriple b, int tol) {
    return std::abs(a.B - b.B) <= tol && std::abs(a.G - b.G) <= tol && std::abs(a.R - b.R) <= tol;
  }
};

TEST_F(Open, ByDialogFillsTheSlotsFittedAndShared) {
  User user;
  std::string photo = Photo("a.jpg", 800, 600);
  user.form().TrackBar1->SetPosition(8);
  // Moving a slider without a picture leaves a blank view and an empty working
  // copy (the clear's second pass removes them); take them away here.
  user.form().Image1->Picture().Clear();
  user.form().Image3->Picture().Clear();
  user.AnswerOpen(photo);
  user.Click("SpeedButton1");
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(user.desktop().last_open_filter, "JPEG イメージファイル (*.jpg)|*.jpg");
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 497, 90 + 373}));
  const TBitmap* view = user.SlotBitmap("Image1");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Width(), 800);
  EXPECT_EQ(view->Height(), 600);
  EXPECT_EQ(user.Geometry("Image2").Width(), 800);
  EXPECT_EQ(user.Geometry("Image3").Height(), 600);
  // One decoded bitmap serves all three slots.
  EXPECT_TRUE(view->SharesPixelsWith(*user.SlotBitmap("Image2")));
  EXPECT_TRUE(view->SharesPixelsWith(*user.SlotBitmap("Image3")));
  EXPECT_EQ(user.form().filname, photo);
  EXPECT_EQ(user.Position("TrackBar1"), 0);
  TBitmap source = PatternBitmap(800, 600);
  for (auto [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}, {123, 456}})
    EXPECT_TRUE(Near(view->Pixel(x, y), source.Pixel(x, y), 24)) << x << "," << y;
  EXPECT_FALSE(user.Visible("Image2"));
  EXPECT_EQ(user.ActivePage(), "TabSheet1");
}

TEST_F(Open, SmallPictureKeepsItsSizeAndASecondIsRefused) {
  User user;
  user.AnswerOpen(Photo("small.jpg", 120, 80));
  user.Click("SpeedButton1");
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 120, 170}));
  std::string second = Photo("second.jpg", 50, 50);
  user.AnswerOpen(second);
  user.Click("SpeedButton1");
  EXPECT_EQ(
      user.LastMessage()->text,
      "別の画像が表示されています。\n「保存」で保存するか、「削除」で片付けてから開いてください。");
  EXPECT_EQ(user.desktop().open_answers.size(), 1u);  // the dialog never ran
  user.DropFiles({second});
  EXPECT_EQ(user.Messages().size(), 2u);
  EXPECT_EQ(user.SlotBitmap("Image1")->Width(), 120);
  EXPECT_NE(user.form().filname, second);
  // After a clear, the drop opens.
  user.Click("SpeedButton7");
  user.Advance(200);
  user.DropFiles({second});
  EXPECT_EQ(user.SlotBitmap("Image1")->Width(), 50);
  EXPECT_EQ(user.form().filname, second);
}

TEST_F(Open, CancelledDialogChangesNothing) {
  User user;
  user.CancelOpen();
  user.Click("SpeedButton1");
  EXPECT_FALSE(user.HoldsGraphic("Image1"));
  EXPECT_TRUE(user.form().filname.empty());
  EXPECT_TRUE(user.Messages().empty());
}

TEST_F(Open, DropOpensOnlyTheFirstFile) {
  User user;
  std::string a = Photo("a.jpg", 2000, 300), b = Photo("b.jpg", 40, 40);
  user.DropFiles({a, b, Path("c.jpg")});
  EXPECT_EQ(user.form().filname, a);
  EXPECT_EQ(user.Geometry("Image1"), (TRect{0, 90, 577, 90 + 86}));
}

TEST_F(Open, EveryWayOfOpeningMovesTheCurrentFolderToThePhotos) {
  const CurrentDir keep;
  for (OpenWay way : kOpenWays) {
    SCOPED_TRACE(OpenWayName(way));
    const std::string folder = TempDir();
    const std::string photo = folder + "/a.jpg";
    WriteJpeg(photo, PatternBitmap(40, 30));
    fs::current_path(TempDir());
    User user;
    OpenFile(user, photo, way);
    ASSERT_TRUE(user.HoldsGraphic("Image1"));
    EXPECT_EQ(fs::current_path(), fs::path(folder));
    // The serial-number save writes beside the photo.
    user.PickItem("RadioGroup1", 3);
    user.Click("SpeedButton2");
    EXPECT_TRUE(fs::exists(folder + "/001.jpg"));
  }
  // A drop stopped by the user leaves the folder where it was.
  const std::string elsewhere = TempDir();
  fs::current_path(elsewhere);
  User user;
  user.CancelWorkAtPoll(1);
  user.DropFiles({Photo("b.jpg", 40, 30)});
  EXPECT_EQ(fs::current_path(), fs::path(elsewhere));
}

TEST_F(Open, DroppedPathIsTakenWholeAndOverwriteWritesThatFile) {
  // 334 characters; a picture also sits under its first 259, where a cut
  // path would lead.
  const std::string folder = Path(std::string(150, 'd'));
  fs::create_directory(folder);
  const std::string whole = folder + "/" + std::string(150, 'n') + ".jpg";
  const std::string cut = whole.substr(0, 259);
  ASSERT_GT(whole.size(), 259u);
  WriteJpeg(whole, PatternBitmap(64, 48));
  WriteJpeg(cut, PatternBitmap(30, 30));
  const auto decoy = ReadBytes(cut);
  User user;
  user.DropFiles({whole});
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(user.form().filname, whole);
  ASSERT_TRUE(user.HoldsGraphic("Image1"));
  EXPECT_EQ(user.SlotBitmap("Image1")->Width(), 64);
  user.PickItem("RadioGroup1", 1);  // 上書き保存
  user.Click("SpeedButton2");
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(ReadBytes(cut), decoy);
  TJPEGImage saved;
  saved.LoadFromFile(whole);
  EXPECT_EQ(saved.Width(), 64);
}

TEST_F(Open, DroppedNamesThatAreNotUtf8KeepTheirBytes) {
  // Latin-1 names, as old cameras and archives leave them.
  const std::string name = Path("caf\xe9 \xff\xfe.jpg");
  WriteJpeg(name, PatternBitmap(40, 20));
  const std::string missing = Path("n\xe4\xefve.jpg");
  User user;
  user.DropFiles({missing});
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.LastMessage()->text,
            "ファイル " + missing + " は開けません。 ファイルまたはフォルダーが見つかりません。 ");
  EXPECT_EQ(user.form().filname, missing);
  user.DropFiles({name});
  EXPECT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.form().filname, name);
  ASSERT_TRUE(user.HoldsGraphic("Image1"));
  EXPECT_EQ(user.SlotBitmap("Image1")->Width(), 40);
}

// A photo as a camera stores it: red and green above, blue and white below.
TBitmap StoredQuadrants() {
  return MakeBitmap(64, 32, [](int32_t x, int32_t y) {
    return x < 32 ? (y < 16 ? kRed : kBlue) : (y < 16 ? kGreen : kWhite);
  });
}

// The colours at the centres of the top left, top right, bottom left and
// bottom right quarters.
std::vector<TTriple> Quadrants(const TBitmap& b) {
  const int32_t w = b.Width(), h = b.Height();
  return {b.Pixel(w / 4, h / 4), b.Pixel(3 * w / 4, h / 4), b.Pixel(w / 4, 3 * h / 4),
          b.Pixel(3 * w / 4, 3 * h / 4)};
}

void ExpectQuadrants(const TBitmap& b, const std::vector<TTriple>& expected) {
  const std::vector<TTriple> seen = Quadrants(b);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_LE(std::abs(seen[i].B - expected[i].B) + std::abs(seen[i].G - expected[i].G) +
                  std::abs(seen[i].R - expected[i].R),
              30)
        << "quarter " << i;
  }
}

TEST_F(Open, PhotosAreTurnedUprightByTheirExifOrientation) {
  const TTriple R = kRed, G = kGreen, B = kBlue, W = kWhite;
  const std::pair<int, std::vector<TTriple>> cases[] = {
      {1, {R, G, B, W}}, {2, {G, R, W, B}}, {3, {W, B, G, R}}, {4, {B, W, R, G}},
      {5, {R, B, G, W}}, {6, {B, R, W, G}}, {7, {W, G, B, R}}, {8, {G, W, R, B}},
  };
  for (const auto& [orientation, upright] : cases) {
    for (bool big_endian : {true, false}) {
      SCOPED_TRACE(std::to_string(orientation) + (big_endian ? " MM" : " II"));
      const std::string path = Path("o" + std::to_string(orientation) + ".jpg");
      WriteJpeg(path, StoredQuadrants(), 95, {ExifSegment(orientation, big_endian)});
      User user;
      user.DropFiles({path});
      EXPECT_TRUE(user.Messages().empty());
      const bool turned = orientation >= 5;
      const TRect view{0, 90, turned ? 32 : 64, 90 + (turned ? 64 : 32)};
      EXPECT_EQ(user.Geometry("Image1"), view);
      for (const char* slot : {"Image1", "Image2", "Image3"}) {
        SCOPED_TRACE(slot);
        const TBitmap* b = user.SlotBitmap(slot);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Width(), view.Width());
        ExpectQuadrants(*b, upright);
      }
    }
  }
}

TEST_F(Open, ABrokenExifBlockIsIgnored) {
  const std::vector<uint8_t> good = ExifSegment(6).data;
  // Offsets in the segment: TIFF header at 6, the directory at 14: its entry
  // count, tag at 16, type at 18, value count at 20, value at 24, next at 28.
  auto changed = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> d = good;
    std::copy(bytes.begin(), bytes.end(), d.begin() + static_cast<long>(at));
    return d;
  };
  // Intel order: type at 18, value at 24, least significant byte first.
  std::vector<uint8_t> long_intel = ExifSegment(6, false).data;
  std::copy_n(std::vector<uint8_t>{4, 0}.begin(), 2, long_intel.begin() + 18);
  std::copy_n(std::vector<uint8_t>{6, 0, 0, 0}.begin(), 4, long_intel.begin() + 24);
  std::vector<uint8_t> noise(3000);
  std::mt19937 random(7);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  std::copy(good.begin(), good.begin() + 8, noise.begin());
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    bool turned;  // the orientation entry itself is whole and still read
  };
  const Case cases[] = {
      {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 17), false},
      {"just the word", {'E', 'x', 'i', 'f', 0, 0}, false},
      {"unknown byte order", changed(6, {'X', 'X'}), false},
      {"directory beyond the end", changed(10, {0x7F, 0xFF, 0xFF, 0xF0}), false},
      {"more values than bytes", changed(20, {0xFF, 0xFF, 0xFF, 0xFF}), false},
      {"not a SHORT", changed(18, {0, 7}), false},
      {"orientation 0", changed(24, {0, 0}), false},
      {"orientation 9", changed(24, {0, 9}), false},
      {"orientation 65535", changed(24, {0xFF, 0xFF}), false},
      {"noise", noise, false},
      {"more entries than bytes", changed(14, {0xFF, 0xFF}), true},
      {"directory chained to itself", changed(28, {0, 0, 0, 8}), true},
      // Written as a LONG, it counts as image viewers and converters count
      // it: its own value, in the block's byte order.
      {"a LONG", changed(18, {0, 4, 0, 0, 0, 1, 0, 0, 0, 6}), true},
      {"a LONG holding a SHORT's bytes", changed(18, {0, 4, 0, 0, 0, 1, 0, 6, 0, 0}), false},
      {"a LONG in Intel order", long_intel, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("broken.jpg");
    WriteJpeg(path, StoredQuadrants(), 95, {JpegSegment{0xE1, c.data}});
    User user;
    user.DropFiles({path});
    EXPECT_TRUE(user.Messages().empty());
    ASSERT_TRUE(user.HoldsGraphic("Image1"));
    ExpectQuadrants(*user.SlotBitmap("Image1"),
                    c.turned ? std::vector<TTriple>{kBlue, kRed, kWhite, kGreen}
                             : std::vector<TTriple>{kRed, kGreen, kBlue, kWhite});
  }
  // An XMP segment before the EXIF one does not hide it.
  const std::string xmp = "http://ns.adobe.com/xap/1.0/";
  std::vector<uint8_t> xmp_data(xmp.begin(), xmp.end());
  xmp_data.push_back(0);
  WriteJpeg(Path("xmp.jpg"), StoredQuadrants(), 95, {JpegSegment{0xE1, xmp_data}, ExifSegment(8)});
  User user;
  user.DropFiles({Path("xmp.jpg")});
  ExpectQuadrants(*user.SlotBitmap("Image1"), {kGreen, kWhite, kRed, kBlue});
}

TEST_F(Open, BadFilesGiveTheErrorAndChangeNothing) {
  std::string good = Photo("good.jpg", 64, 48);
  auto bytes = ReadBytes(good);
  std::string missing = Path("missing.jpg");
  std::string folder = Path("folder.jpg");
  fs::create_directory(folder);
  std::string empty = Path("empty.jpg");
  WriteBytes(empty, {});
  std::string png = Path("png.jpg");
  WriteBytes(png, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
  // A valid header whose picture cannot be decoded: its quantisation tables
  // are missing.
  std::string no_tables = Path("notables.jpg");
  {
    auto b = bytes;
    for (size_t i; (i = FindMarker(b, 0xDB)) != std::string::npos;)
      b.erase(b.begin() + static_cast<long>(i), b.begin() + static_cast<long>(SegmentEnd(b, i)));
    WriteBytes(no_tables, b);
  }
  // "JPEG エラー #%d", then what is wrong in plain words on the lines below.
  auto is_jpeg_error = [](const std::string& text) {
    const std::string prefix = "JPEG エラー #";
    const size_t line_end = text.find('\n');
    return text.rfind(prefix, 0) == 0 && line_end > prefix.size() &&
           line_end != std::string::npos && line_end + 1 < text.size() &&
           text.find_first_not_of("0123456789", prefix.size()) == line_end;
  };
  struct Case {
    std::string path;
    std::string open_error;  // the reason in "ファイル ... は開けません。", in Japanese
    bool dialog_sets_filname;  // the header was accepted
  };
  const Case cases[] = {
      {missing, "ファイルまたはフォルダーが見つかりません。", false},
      {folder, "フォルダーです。", false},
      {png, "", false},
      {empty, "", true},
      {no_tables, "", true},
  };
  for (const Case& c : cases) {
    for (OpenWay way : kOpenWays) {
      SCOPED_TRACE(c.path + " " + OpenWayName(way));
      User user;
      user.form().filname = "/before.jpg";
      OpenFile(user, c.path, way);
      ASSERT_EQ(user.Messages().size(), 1u);
      const std::string text = user.LastMessage()->text;
      EXPECT_EQ(user.LastMessage()->title, "ルミカド Ver.1.12");
      if (!c.open_error.empty()) {
        EXPECT_EQ(text, "ファイル " + c.path + " は開けません。 " + c.open_error + " ");
      } else {
        EXPECT_TRUE(is_jpeg_error(text)) << text;
        // The file is named on the last line.
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), "開こうとしたファイル: " + c.path);
      }
      EXPECT_EQ(user.form().filname, way == OpenWay::kDrop || c.dialog_sets_filname
                                         ? c.path
                                         : std::string("/before.jpg"));
      EXPECT_FALSE(user.HoldsGraphic("Image1"));
      EXPECT_FALSE(user.HoldsGraphic("Image3"));
      // The window stays usable: a good file opens next.
      user.AnswerOpen(good);
      user.Click("SpeedButton1");
      EXPECT_TRUE(user.HoldsGraphic("Image1"));
    }
  }
}

TEST_F(Open, TruncatedFileOpensWithWhatCouldBeDecoded) {
  User user;
  auto bytes = ReadBytes(Photo("whole.jpg", 64, 64));
  bytes.resize(bytes.size() / 2);
  WriteBytes(Path("cut.jpg"), bytes);
  user.DropFiles({Path("cut.jpg")});
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.LastMessage()->text,
            "ファイル " + Path("cut.jpg") +
                " は途中で終わっています。読み込めたところまでを表示しています。");
  ASSERT_TRUE(user.HoldsGraphic("Image1"));
  EXPECT_EQ(user.SlotBitmap("Image1")->Height(), 64);
}

TEST_F(Open, GreyAndCmykFilesOpenAsColour) {
  // Grey ramp.
  std::vector<uint8_t> grey(32 * 8);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>((i % 32) * 8);
  WriteBytes(Path("grey.jpg"), EncodeJpeg(32, 8, 1, grey));
  // CMYK as Adobe writes it (inverted): left half white, right half red.
  std::vector<uint8_t> cmyk;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      bool red = x >= 16;
      for (uint8_t v : {uint8_t{255}, uint8_t(red ? 0 : 255), uint8_t(red ? 0 : 255), uint8_t{255}})
        cmyk.push_back(v);
    }
  WriteBytes(Path("cmyk.jpg"), EncodeJpeg(32, 16, 4, cmyk));

  User user;
  user.DropFiles({Path("grey.jpg")});
  ASSERT_TRUE(user.HoldsGraphic("Image1"));
  const TBitmap* g = user.SlotBitmap("Image1");
  for (int x : {0, 10, 31}) {
    TTriple p = g->Pixel(x, 4);
    EXPECT_EQ(p.B, p.G);
    EXPECT_EQ(p.G, p.R);
    EXPECT_NEAR(p.G, x * 8, 6);
  }
  user.Click("SpeedButton7");
  user.Advance(200);
  user.DropFiles({Path("cmyk.jpg")});
  ASSERT_TRUE(user.HoldsGraphic("Image1"));
  const TBitmap* c = user.SlotBitmap("Image1");
  EXPECT_TRUE(Near(c->Pixel(2, 8), TTriple{255, 255, 255}, 4));
  EXPECT_TRUE(Near(c->Pixel(28, 8), TTriple{0, 0, 255}, 4));
  EXPECT_TRUE(user.Messages().empty());
}

TEST_F(Open, HeaderClaimingAHugePictureIsRefusedBeforeAllocating) {
  auto bytes = ReadBytes(Photo("tiny.jpg", 16, 16));
  size_t sof = FindMarker(bytes, 0xC0);
  ASSERT_NE(sof, std::string::npos);
  for (size_t k : {sof + 5, sof + 7}) {  // height, then width: 65500
    bytes[k] = 0xFF;
    bytes[k + 1] = 0xDC;
  }
  WriteBytes(Path("huge.jpg"), bytes);
  User user;
  user.DropFiles({Path("huge.jpg")});
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_NE(user.LastMessage()->text.find("画像が大きすぎます"), std::string::npos)
      << user.LastMessage()->text;
  EXPECT_FALSE(user.HoldsGraphic("Image1"));
}

TEST_F(Open, EndlessProgressiveScansAreStopped) {
  // A picture of 4 MP, each repeat of the last scan visiting all of it.
  std::vector<uint8_t> samples(2048 * 2048 * 3, 128);
  const auto bytes = EncodeJpeg(2048, 2048, 3, samples, {.progressive = true});
  ASSERT_EQ(bytes[bytes.size() - 1], 0xD9);
  // The last scan repeated until the file holds far more scans than any photo.
  WriteBytes(Path("scans.jpg"), RepeatLastScan(bytes, 1100));

  User user;
  user.DropFiles({Path("scans.jpg")});
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(
      user.LastMessage()->text,
      "ファイル " + Path("scans.jpg") + " は画像の大きさに比べて処理量が多すぎるため開けません。");
  EXPECT_FALSE(user.HoldsGraphic("Image1"));
}

}  // namespace
}  // namespace lumikado::testing
