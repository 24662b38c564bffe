// Long work: stopping an open or a save part way, and files whose decoding
// would cost far more than their picture justifies.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <numeric>
#include <thread>
#include <utility>

#include "platform/jpeg.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Noise(int w, int h, int components) {
  std::vector<uint8_t> s(static_cast<size_t>(w * h * components));
  uint32_t x = 12345;
  for (auto& v : s) {
    x = x * 1103515245u + 12345u;
    v = static_cast<uint8_t>(x >> 24);
  }
  return s;
}

// Every coefficient of every component in a scan of its own, each sent in
// two halves of its bits: more scans than any encoder writes.
std::vector<JpegScan> EveryCoefficientScans(int components) {
  std::vector<int> all(components);
  std::iota(all.begin(), all.end(), 0);
  std::vector<JpegScan> s;
  s.push_back({all, 0, 0, 0, 1});
  for (int c = 0; c < components; ++c)
    for (int k = 1; k < 64; ++k) s.push_back({{c}, k, k, 0, 1});
  s.push_back({all, 0, 0, 1, 0});
  for (int c = 0; c < components; ++c) s.push_back({{c}, 1, 63, 1, 0});
  return s;
}

class LongWork : public ::testing::Test, protected PhotoFolder {
 protected:
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Refusal(const std::string& path) {
    return "ファイル " + path + " は画像の大きさに比べて処理量が多すぎるため開けません。";
  }
};

// The state a cancelled open must leave exactly as it was.
struct Seen {
  bool shown[5];
  std::string filname;
  int positions[2];
  size_t messages;
  bool operator==(const Seen&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Seen& s) {
    out << "slots";
    for (bool b : s.shown) out << ' ' << b;
    return out << ", filname " << s.filname << ", sliders " << s.positions[0] << ' '
               << s.positions[1] << ", " << s.messages << " messages";
  }
};
Seen Look(User& u) {
  Seen s{};
  for (int i = 0; i < 5; ++i) s.shown[i] = u.HoldsGraphic("Image" + std::to_string(i + 1));
  s.filname = u.form().filname;
  s.positions[0] = u.Position("TrackBar1");
  s.positions[1] = u.Position("TrackBar2");
  s.messages = u.Messages().size();
  return s;
}

TEST_F(LongWork, CancelledOpenLeavesEverythingAsACancelledDialog) {
  const std::string first = Photo("first.jpg", 64, 48);
  const std::string big = Photo("big.jpg", 640, 480);
  User probe;
  probe.AnswerOpen(big);
  probe.Click("SpeedButton1");
  const int64_t polls = probe.desktop().last_work_polls;
  ASSERT_GT(polls, 10);  // the decode asks often enough to stop quickly
  EXPECT_EQ(probe.desktop().long_works, std::vector<TLongWorkKind>{TLongWorkKind::Open});

  for (OpenWay way : kOpenWays) {
    for (int64_t at : {int64_t{1}, int64_t{2}, polls / 2, polls}) {
      SCOPED_TRACE(std::string(OpenWayName(way)) + ", cancelled at poll " + std::to_string(at));
      User user;
      user.AnswerOpen(first);
      user.Click("SpeedButton1");
      user.Click("SpeedButton7");  // 削除: an empty workspace that remembers first.jpg
      user.Advance(200);
      const Seen before = Look(user);
      ASSERT_EQ(before.filname, first);

      user.CancelWorkAtPoll(at);
      OpenFile(user, big, way);
      EXPECT_EQ(Look(user), before);

      // The next open is an ordinary one.
      user.AnswerOpen(big);
      user.Click("SpeedButton1");
      ASSERT_TRUE(user.HoldsGraphic("Image1"));
      EXPECT_EQ(user.SlotBitmap("Image3")->Width(), 640);
      EXPECT_EQ(user.form().filname, big);
    }
  }
}

TEST_F(LongWork, CancelledSaveLeavesTheOldFileAndNoOther) {
  const std::string photo = Photo("a.jpg", 320, 240);
  const std::vector<uint8_t> old_bytes = ReadBytes(photo);
  for (int method : {0, 1, 2, 3}) {
    for (int64_t at : {1, 3, 1000000}) {
      SCOPED_TRACE("method " + std::to_string(method) + ", cancelled at poll " +
                   std::to_string(at));
      User user;
      user.AnswerOpen(photo);
      user.Click("SpeedButton1");
      user.Slide("TrackBar1", 10);  // the view differs from the file
      user.PickItem("RadioGroup1", method);
      if (method == 0) user.AnswerSave(Path("b.jpg"));  // a new name: no question
      if (method == 3) fs::current_path(dir);
      const Seen before = Look(user);
      const auto files_before = Files();

      user.CancelWorkAtPoll(at);
      user.Click("SpeedButton2");
      if (at == 1000000) {  // never reached: the save runs to its end
        EXPECT_EQ(user.Messages().size(), before.messages);
        EXPECT_TRUE(Files() != files_before || ReadBytes(photo) != old_bytes);
        for (const std::string& name : Files()) {
          if (name != "a.jpg" && name != "first.jpg") fs::remove(Path(name));
        }
        WriteBytes(photo, old_bytes);
        continue;
      }
      EXPECT_EQ(Look(user), before);
      EXPECT_EQ(Files(), files_before);
      EXPECT_EQ(ReadBytes(photo), old_bytes);
    }
  }
}

TEST_F(LongWork, FilesCostingFarMoreThanTheirPictureAreRefusedByName) {
  // Small honest files that the hostile ones are made from.
  const auto grey =
      EncodeJpeg(16, 16, 1, std::vector<uint8_t>(256, 128), {.quality = 90, .progressive = true});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      // 13000 x 13000 pixels claimed by a few kilobytes, with 999 scans
      // that each would visit the whole picture.
      {"empty-scans.jpg", RepeatLastScan(ClaimSize(grey, 13000, 13000), 999)},
      // A header that claims a large picture with almost no data behind it
      // opens (grey, as the decoder fills it in); with the same scan over
      // and over it costs too much.
      {"header-bomb.jpg", RepeatLastScan(ClaimSize(grey, 12000, 12000), 60)},
  };
  const std::string good = Photo("good.jpg", 100, 80);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.bytes.size(), 64u * 1024);
    const std::string path = Path(c.name);
    WriteBytes(path, c.bytes);
    for (OpenWay way : kOpenWays) {
      SCOPED_TRACE(OpenWayName(way));
      User user;
      OpenFile(user, path, way);
      ASSERT_EQ(user.Messages().size(), 1u);
      EXPECT_EQ(user.LastMessage()->text, Refusal(path));
      EXPECT_FALSE(user.HoldsGraphic("Image1"));
      // Refused as undecodable: the header was read, so the path is kept.
      EXPECT_EQ(user.form().filname, path);
      user.AnswerOpen(good);
      user.Click("SpeedButton1");
      EXPECT_TRUE(user.HoldsGraphic("Image1"));
      EXPECT_EQ(user.Messages().size(), 1u);
    }
  }
}

TEST_F(LongWork, EveryEncodersScanScriptStillOpens) {
  const int w = 96, h = 64;
  const auto rgb = Noise(w, h, 3);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"baseline.jpg", EncodeJpeg(w, h, 3, rgb, {.quality = 90})},
      {"progressive.jpg", EncodeJpeg(w, h, 3, rgb, {.quality = 90, .progressive = true})},
      {"progressive-444.jpg",
       EncodeJpeg(w, h, 3, rgb, {.quality = 90, .progressive = true, .full_chroma = true})},
      {"grey-progressive.jpg",
       EncodeJpeg(w, h, 1, Noise(w, h, 1), {.quality = 90, .progressive = true})},
      {"every-coefficient.jpg",
       EncodeJpeg(w, h, 3, rgb,
                  {.quality = 90, .scans = EveryCoefficientScans(3), .full_chroma = true})},
      {"every-coefficient-grey.jpg",
       EncodeJpeg(w, h, 1, Noise(w, h, 1), {.quality = 90, .scans = EveryCoefficientScans(1)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    WriteBytes(path, c.bytes);
    User user;
    user.AnswerOpen(path);
    user.Click("SpeedButton1");
    EXPECT_TRUE(user.Messages().empty()) << user.LastMessage()->text;
    ASSERT_TRUE(user.HoldsGraphic("Image1"));
    EXPECT_EQ(user.SlotBitmap("Image3")->Width(), w);
  }
}

// The window's desktop decodes and encodes on a worker and cancels from its
// own thread. The work is held at its first poll until the cancel has been
// made, so the cancel lands part way however the threads are scheduled.
TEST(LongWorkThreads, CancelFromAnotherThreadStopsDecodeAndEncode) {
  const std::string path = TempDir() + "/big.jpg";
  const TBitmap picture = PatternBitmap(1600, 1200);
  WriteJpeg(path, picture);
  TJPEGImage jpeg;
  jpeg.LoadFromFile(path);
  for (bool encode : {false, true}) {
    SCOPED_TRACE(encode ? "encode" : "decode");
    TProgress progress;
    std::promise<void> polled, cancelled;
    std::shared_future<void> cancel_made = cancelled.get_future().share();
    progress.OnPoll = [&, first = true](TProgress&) mutable {
      if (!std::exchange(first, false)) return;
      polled.set_value();
      cancel_made.wait();
    };
    TBitmap target = SolidBitmap(2, 2, TTriple{1, 2, 3});
    TJPEGImage out;
    out.Assign(picture);
    std::atomic<bool> aborted{false};
    std::thread worker([&] {
      try {
        if (encode) {
          out.SaveToFile(TempDir() + "/never.jpg", &progress);
        } else {
          jpeg.DecodeTo(target, &progress);
        }
      } catch (const EAbort&) {
        aborted = true;
      }
    });
    polled.get_future().wait();
    progress.Cancel();
    cancelled.set_value();
    worker.join();
    EXPECT_TRUE(aborted);
    EXPECT_EQ(target.Width(), 2);
  }
}

}  // namespace
}  // namespace lumikado::testing
