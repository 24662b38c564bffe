// Long work: stopping an open or a save part way, and files whose decoding
// would cost far more than their picture justifies.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/jpeg.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

namespace fs = std::filesystem;

// Encodes w x h samples of `components` channels with the given scan script
// (none: baseline; jpeg_simple_progression when `simple` is set).
std::vector<uint8_t> Encode(int w, int h, int components, const std::vector<uint8_t>& samples,
                            bool simple = false, const std::vector<jpeg_scan_info>& script = {},
                            bool full_chroma = false) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  if (full_chroma) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  if (simple) jpeg_simple_progression(&c);
  if (!script.empty()) {
    c.scan_info = script.data();
    c.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(samples.data()) +
                   size_t{c.next_scanline} * static_cast<size_t>(w * components);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(buf, buf + size);
  free(buf);
  return out;
}

std::vector<uint8_t> Noise(int w, int h, int components) {
  std::vector<uint8_t> s(static_cast<size_t>(w * h * components));
  uint32_t x = 12345;
  for (auto& v : s) {
    x = x * 1103515245u + 12345u;
    v = static_cast<uint8_t>(x >> 24);
  }
  return s;
}

size_t FindMarker(const std::vector<uint8_t>& b, uint8_t marker, size_t from = 2) {
  for (size_t i = from; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == marker) return i;
  return std::string::npos;
}

// The file with its frame header claiming w x h pixels.
std::vector<uint8_t> ClaimSize(std::vector<uint8_t> b, int w, int h) {
  size_t sof = FindMarker(b, 0xC2);
  if (sof == std::string::npos) sof = FindMarker(b, 0xC0);
  b[sof + 5] = static_cast<uint8_t>(h >> 8);
  b[sof + 6] = static_cast<uint8_t>(h);
  b[sof + 7] = static_cast<uint8_t>(w >> 8);
  b[sof + 8] = static_cast<uint8_t>(w);
  return b;
}

// The file with its last scan repeated until it holds `scans` more.
std::vector<uint8_t> RepeatLastScan(const std::vector<uint8_t>& b, int scans) {
  size_t last = std::string::npos;
  for (size_t i = FindMarker(b, 0xDA); i != std::string::npos; i = FindMarker(b, 0xDA, i + 2))
    last = i;
  const size_t eoi = b.size() - 2;
  std::vector<uint8_t> out(b.begin(), b.begin() + static_cast<long>(eoi));
  for (int i = 0; i < scans; ++i)
    out.insert(out.end(), b.begin() + static_cast<long>(last), b.begin() + static_cast<long>(eoi));
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

// Every coefficient of every component in a scan of its own, each sent in
// two halves of its bits: more scans than any encoder writes.
std::vector<jpeg_scan_info> EveryCoefficientScans(int components) {
  std::vector<jpeg_scan_info> s;
  jpeg_scan_info dc{};
  dc.comps_in_scan = components;
  for (int c = 0; c < components; ++c) dc.component_index[c] = c;
  dc.Al = 1;
  s.push_back(dc);
  for (int c = 0; c < components; ++c) {
    for (int k = 1; k < 64; ++k) {
      jpeg_scan_info ac{};
      ac.comps_in_scan = 1;
      ac.component_index[0] = c;
      ac.Ss = ac.Se = k;
      ac.Al = 1;
      s.push_back(ac);
    }
  }
  dc.Ah = 1;
  dc.Al = 0;
  s.push_back(dc);
  for (int c = 0; c < components; ++c) {
    jpeg_scan_info ac{};
    ac.comps_in_scan = 1;
    ac.component_index[0] = c;
    ac.Ss = 1;
    ac.Se = 63;
    ac.Ah = 1;
    s.push_back(ac);
  }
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

  for (bool drop : {false, true}) {
    for (int64_t at : {int64_t{1}, int64_t{2}, polls / 2, polls}) {
      SCOPED_TRACE(std::string(drop ? "drop" : "dialog") + ", cancelled at poll " +
                   std::to_string(at));
      User user;
      user.AnswerOpen(first);
      user.Click("SpeedButton1");
      user.Click("SpeedButton7");  // 削除: an empty workspace that remembers first.jpg
      user.Advance(200);
      const Seen before = Look(user);
      ASSERT_EQ(before.filname, first);

      user.CancelWorkAtPoll(at);
      if (drop) {
        user.DropFiles({big});
      } else {
        user.AnswerOpen(big);
        user.Click("SpeedButton1");
      }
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
  const auto grey = Encode(16, 16, 1, std::vector<uint8_t>(256, 128), true);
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
    for (bool drop : {false, true}) {
      User user;
      if (drop) {
        user.DropFiles({path});
      } else {
        user.AnswerOpen(path);
        user.Click("SpeedButton1");
      }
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
      {"baseline.jpg", Encode(w, h, 3, rgb)},
      {"progressive.jpg", Encode(w, h, 3, rgb, true)},
      {"progressive-444.jpg", Encode(w, h, 3, rgb, true, {}, true)},
      {"grey-progressive.jpg", Encode(w, h, 1, Noise(w, h, 1), true)},
      {"every-coefficient.jpg", Encode(w, h, 3, rgb, false, EveryCoefficientScans(3), true)},
      {"every-coefficient-grey.jpg",
       Encode(w, h, 1, Noise(w, h, 1), false, EveryCoefficientScans(1))},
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
// own thread.
TEST(LongWorkThreads, CancelFromAnotherThreadStopsDecodeAndEncode) {
  const std::string path = TempDir() + "/big.jpg";
  const TBitmap picture = PatternBitmap(1600, 1200);
  WriteJpeg(path, picture);
  TJPEGImage jpeg;
  jpeg.LoadFromFile(path);
  for (bool encode : {false, true}) {
    SCOPED_TRACE(encode ? "encode" : "decode");
    TProgress progress;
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
    while (progress.Polls() == 0) std::this_thread::yield();
    progress.Cancel();
    worker.join();
    EXPECT_TRUE(aborted);
    EXPECT_EQ(target.Width(), 2);
  }
}

}  // namespace
}  // namespace lumikado::testing
