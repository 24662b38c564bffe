// Odd and hostile JPEG files, made here with libjpeg and a few bytes of our
// own: what the reference decoder (djpeg -dct float) opens is shown as it
// shows it, what would cost far too much is refused, a cancel reaches every
// stage, and a file that cannot be opened says why in plain words.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/exif.h"
#include "platform/jpeg.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

struct Encoding {
  bool grey = false;
  bool progressive = false;
  bool arithmetic = false;
  int restart_rows = 0;
  int quality = 90;
};

std::vector<uint8_t> Encode(const TBitmap& picture, const Encoding& e) {
  return EncodeJpeg(picture, {.quality = e.quality,
                              .progressive = e.progressive,
                              .restart_rows = e.restart_rows,
                              .arithmetic = e.arithmetic,
                              .grey = e.grey});
}

// Texture that does not compress to nothing, as a photo's.
TBitmap Textured(int32_t w, int32_t h) {
  return MakeBitmap(w, h, [w, h](int32_t x, int32_t y) {
    const uint32_t n =
        (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u);
    const auto v = static_cast<uint8_t>((x + 2 * y) / 7 + (n >> 27));
    return TTriple{v, static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>(y * 255 / h)};
  });
}

std::vector<uint8_t> Head(const std::vector<uint8_t>& b, size_t n) {
  return {b.begin(), b.begin() + static_cast<long>(std::min(n, b.size()))};
}

// The picture as the reference decoder gives it: djpeg with the float DCT,
// its other settings left as they are.
TBitmap Djpeg(const std::string& jpeg) {
  const std::string pnm = jpeg + ".pnm";
  const std::string command = "djpeg -dct float -outfile '" + pnm + "' '" + jpeg + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  // 2: it warned (a file cut short) and wrote the picture all the same.
  EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2))
      << command << ": " << status;
  std::ifstream in(pnm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  const int channels = magic == "P6" ? 3 : 1;
  std::vector<uint8_t> raw(static_cast<size_t>(w) * h * channels);
  in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  return MakeBitmap(w, h, [&](int32_t x, int32_t y) {
    const uint8_t* p = raw.data() + (static_cast<size_t>(y) * w + x) * channels;
    return channels == 3 ? TTriple{p[2], p[1], p[0]} : TTriple{p[0], p[0], p[0]};
  });
}

void ExpectSamePixels(const TBitmap& seen, const TBitmap& reference) {
  ASSERT_EQ(seen.Width(), reference.Width());
  ASSERT_EQ(seen.Height(), reference.Height());
  for (int32_t y = 0; y < seen.Height(); ++y) {
    for (int32_t x = 0; x < seen.Width(); ++x) {
      const TTriple a = seen.Pixel(x, y), b = reference.Pixel(x, y);
      ASSERT_TRUE(a.B == b.B && a.G == b.G && a.R == b.R)
          << "pixel " << x << "," << y << ": " << int{a.R} << " " << int{a.G} << " " << int{a.B}
          << " against " << int{b.R} << " " << int{b.G} << " " << int{b.B};
    }
  }
}

class JpegFiles : public ::testing::Test, protected PhotoFolder {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteBytes(Path(name), bytes);
    return Path(name);
  }
  static std::string EndsEarly(const std::string& path) {
    return "ファイル " + path + " は途中で終わっています。読み込めたところまでを表示しています。";
  }
  static std::string TooMuchWork(const std::string& path) {
    return "ファイル " + path + " は画像の大きさに比べて処理量が多すぎるため開けません。";
  }
};

TEST_F(JpegFiles, CutShortFilesShowWhatArrivedAsTheReferenceDecoderDoesAndSaySoOnce) {
  const TBitmap photo = Textured(2400, 1600);
  const auto baseline = Encode(photo, {});
  const auto progressive = Encode(Textured(640, 480), {.progressive = true});
  const auto restarts = Encode(Textured(640, 480), {.restart_rows = 1});
  const auto arithmetic = Encode(Textured(640, 480), {.arithmetic = true});
  const auto scans = ScanSpans(progressive);
  ASSERT_GE(scans.size(), 6u);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool told;
  } cases[] = {
      // A sliver of a large photo: less data than one bit a block.
      {"sliver.jpg", Head(baseline, 8000), true},
      {"half.jpg", Head(baseline, baseline.size() / 2), true},
      {"no-data.jpg", Head(baseline, ScanSpans(baseline)[0].first + 14), true},
      {"progressive-in-a-scan.jpg", Head(progressive, (scans[3].first + scans[3].second) / 2),
       true},
      {"progressive-between-scans.jpg", Head(progressive, scans[4].first), true},
      {"restarts.jpg", Head(restarts, restarts.size() / 3), true},
      {"arithmetic.jpg", Head(arithmetic, arithmetic.size() / 2), true},
      // Whole but for its end marker: nothing is missing, nothing said.
      {"no-end-marker.jpg", Head(baseline, baseline.size() - 2), false},
      {"progressive-no-end-marker.jpg", Head(progressive, progressive.size() - 2), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    User user;
    user.DropFiles({path});
    ASSERT_TRUE(user.HoldsGraphic("Image1"))
        << (user.LastMessage() ? user.LastMessage()->text : "");
    if (c.told) {
      ASSERT_EQ(user.Messages().size(), 1u);
      EXPECT_EQ(user.LastMessage()->text, EndsEarly(path));
    } else {
      EXPECT_TRUE(user.Messages().empty());
    }
    ExpectSamePixels(*user.SlotBitmap("Image1"), Djpeg(path));
  }
}

TEST_F(JpegFiles, WhatTheReferenceDecoderOpensQuicklyOpensTheSame) {
  const TBitmap small = Textured(16, 16);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      // A blank page coded arithmetically: a few hundred bytes for 9 MP.
      {"blank-arithmetic.jpg",
       Encode(SolidBitmap(3000, 3000, TTriple{255, 255, 255}), {.arithmetic = true})},
      {"arithmetic-progressive.jpg",
       Encode(Textured(320, 240), {.progressive = true, .arithmetic = true})},
      {"arithmetic-grey-restarts.jpg",
       Encode(Textured(300, 200), {.grey = true, .arithmetic = true, .restart_rows = 2})},
      // A tiny picture's last scan over and over: cheap, however many.
      {"repeated-scans.jpg", RepeatScan(Encode(small, {.progressive = true}), 9, 200)},
      // A header that claims far more than its data holds: grey, as the
      // decoder fills in what is missing.
      {"claims-more.jpg",
       ClaimSize(Encode(small, {.grey = true, .progressive = true}), 6000, 6000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    User user;
    user.DropFiles({path});
    ASSERT_TRUE(user.HoldsGraphic("Image1"))
        << (user.LastMessage() ? user.LastMessage()->text : "");
    ExpectSamePixels(*user.SlotBitmap("Image1"), Djpeg(path));
  }
}

TEST_F(JpegFiles, PhotosTurnedUprightAreTheReferenceTurned) {
  // Sides that are no multiple of the decoder's bands or blocks.
  const TBitmap photo = Textured(83, 70);
  for (bool progressive : {false, true}) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(::testing::Message()
                   << "orientation " << orientation << (progressive ? ", progressive" : ""));
      auto bytes = Encode(photo, {.progressive = progressive});
      const JpegSegment exif = ExifSegment(orientation);
      std::vector<uint8_t> segment = {0xFF, static_cast<uint8_t>(exif.marker),
                                      static_cast<uint8_t>((exif.data.size() + 2) >> 8),
                                      static_cast<uint8_t>(exif.data.size() + 2)};
      segment.insert(segment.end(), exif.data.begin(), exif.data.end());
      bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
      const std::string path = Write("turned.jpg", bytes);
      User user;
      user.DropFiles({path});
      ASSERT_TRUE(user.HoldsGraphic("Image1"));
      ExpectSamePixels(*user.SlotBitmap("Image1"), ApplyOrientation(Djpeg(path), orientation));
    }
  }
}

TEST_F(JpegFiles, FilesWhoseDecodeCostsFarTooMuchAreRefusedByName) {
  const TBitmap flat = SolidBitmap(4000, 4000, TTriple{128, 128, 128});
  const auto huffman = Encode(flat, {.grey = true, .progressive = true});
  const auto arithmetic = Encode(flat, {.grey = true, .progressive = true, .arithmetic = true});
  const auto tiny = Encode(Textured(16, 16), {.grey = true, .progressive = true});
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      // The last scan refines every AC coefficient of every block; each
      // repeat walks all 63 positions of 250,000 blocks on a few bytes (95
      // scans in all, as many as a careful encoder may write).
      {"refinements.jpg", RepeatScan(huffman, 5, 90)},
      {"arithmetic-refinements.jpg", RepeatScan(arithmetic, 5, 90)},
      // 169 MP claimed, and 999 scans that each visit all of it.
      {"empty-scans.jpg", RepeatScan(ClaimSize(tiny, 13000, 13000), 5, 999)},
      // 169 MP claimed by a progressive file of a few kilobytes: the picture
      // and the buffer of its coefficients would take a gigabyte, which the
      // system takes seconds to give.
      {"claims-progressive.jpg",
       ClaimSize(Encode(Textured(16, 16), {.progressive = true}), 13000, 13000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.bytes.size(), 100u * 1024);
    const std::string path = Write(c.name, c.bytes);
    User user;
    user.DropFiles({path});
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.LastMessage()->text, TooMuchWork(path));
    EXPECT_FALSE(user.HoldsGraphic("Image1"));
  }
}

// An EXIF block holding the orientation as a SHORT, and an ICC profile in
// two chunks, behind floods of empty APP1 and APP2 segments.
std::vector<uint8_t> Flooded(const std::vector<uint8_t>& jpeg, int app1, int app2,
                             const std::vector<uint8_t>& icc) {
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  auto segment = [&](uint8_t marker, const std::vector<uint8_t>& data) {
    out.insert(out.end(), {0xFF, marker, static_cast<uint8_t>((data.size() + 2) >> 8),
                           static_cast<uint8_t>(data.size() + 2)});
    out.insert(out.end(), data.begin(), data.end());
  };
  for (int i = 0; i < app1; ++i) segment(0xE1, {});
  segment(0xE1, ExifSegment(6).data);
  for (int i = 0; i < app2; ++i) segment(0xE2, {});
  const size_t half = icc.size() / 2;
  for (int chunk = 1; chunk <= 2; ++chunk) {
    std::vector<uint8_t> data = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    data.push_back(static_cast<uint8_t>(chunk));
    data.push_back(2);
    data.insert(data.end(), icc.begin() + (chunk == 1 ? 0 : static_cast<long>(half)),
                chunk == 1 ? icc.begin() + static_cast<long>(half) : icc.end());
    segment(0xE2, data);
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST_F(JpegFiles, MarkerFloodsAreReadOnceKeepingWhatTheProgramUsesAndCanBeCancelled) {
  std::vector<uint8_t> icc(3000);
  for (size_t i = 0; i < icc.size(); ++i) icc[i] = static_cast<uint8_t>(i * 7);
  std::copy_n("RGB ", 4, icc.begin() + 16);  // a profile of the RGB pixels is kept
  const auto bytes = Flooded(Encode(Textured(64, 32), {}), 120000, 60000, icc);
  ASSERT_LT(bytes.size(), 1u << 20);
  const std::string path = Write("flood.jpg", bytes);
  User user;
  user.DropFiles({path});
  ASSERT_TRUE(user.HoldsGraphic("Image1"));
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(user.Geometry("Image1").Width(), 32) << "turned by the EXIF block behind the flood";
  EXPECT_EQ(user.form().metadata.icc, icc);
  // キャンセル is looked at for every segment, while the header is read.
  const int64_t polls = user.desktop().last_work_polls;
  EXPECT_GT(polls, 180000);

  for (int64_t at : {int64_t{2}, int64_t{1000}, polls / 2, polls - 1}) {
    SCOPED_TRACE(at);
    User cancelled;
    cancelled.CancelWorkAtPoll(at);
    cancelled.DropFiles({path});
    EXPECT_FALSE(cancelled.HoldsGraphic("Image1"));
    EXPECT_TRUE(cancelled.Messages().empty());
    EXPECT_TRUE(cancelled.form().filname.empty());
    EXPECT_EQ(cancelled.desktop().last_work_polls, at) << "nothing more after the cancel";
  }
}

TEST_F(JpegFiles, FilesThatCannotBeOpenedSayWhatIsWrong) {
  const auto good = Encode(Textured(64, 48), {});
  const size_t sof = FindMarker(good, 0xC0);
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    auto b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
    return b;
  };
  auto without_tables = [&] {
    auto b = good;
    for (size_t i; (i = FindMarker(b, 0xDB)) != std::string::npos;)
      b.erase(b.begin() + static_cast<long>(i),
              b.begin() + static_cast<long>(i + 2 + (size_t{b[i + 2]} << 8 | b[i + 3])));
    return b;
  };
  const std::string paste =
      "画像をほかのソフトで開いてコピーすれば、「編集」の「貼り付け」で取り込めます。";
  const std::string cut =
      "ファイルが途中で切れているため、画像を読み取れません。元のファイルからもう一度コピー"
      "してください。";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int code;
    std::string explanation;
  } cases[] = {
      {"png.jpg",
       {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
       53,
       "このファイルは JPEG ではなく、PNG 形式の画像です。" + paste},
      {"text.jpg",
       {'<', 'h', 't', 'm', 'l', '>', '\n'},
       53,
       "このファイルは画像ではなく、文字だけのファイルです。"},
      {"empty.jpg",
       {},
       42,
       "ファイルが空です（0 バイト）。保存やコピーが途中で失敗したのかもしれません。"},
      {"header-cut.jpg", Head(good, sof + 6), 11, cut},
      {"no-tables.jpg", without_tables(), 52,
       "ファイルが壊れているため、画像を読み取れません。元のファイルがあれば、そちらを開いて"
       "ください。"},
      {"12-bit.jpg", with(sof + 4, {12}), 15,
       "12 ビットの JPEG には対応していません。8 ビットの JPEG に変換してから開いてください。"},
      {"lossless.jpg", with(sof + 1, {0xC3}), 60,
       "ロスレス（可逆圧縮）の JPEG には対応していません。通常の JPEG に変換してから開いて"
       "ください。"},
      {"hierarchical.jpg", with(sof + 1, {0xC5}), 60,
       "階層型の JPEG には対応していません。通常の JPEG に変換してから開いてください。"},
      {"too-wide.jpg", with(sof + 7, {0xFF, 0xFF}), 41,
       "ファイルに書かれた画像の大きさ（65535 × 48 ピクセル）は JPEG では扱えません。JPEG の"
       "画像は縦横とも 1 から 65500 ピクセルまでです。ファイルが壊れているのかもしれません。"},
      {"no-height.jpg", with(sof + 5, {0, 0}), 32,
       "ファイルに書かれた画像の大きさ（64 × 0 ピクセル）は JPEG では扱えません。JPEG の"
       "画像は縦横とも 1 から 65500 ピクセルまでです。ファイルが壊れているのかもしれません。"},
  };
  for (const auto& c : cases) {
    for (OpenWay way : kOpenWays) {
      SCOPED_TRACE(std::string(c.name) + " " + OpenWayName(way));
      const std::string path = Write(c.name, c.bytes);
      User user;
      OpenFile(user, path, way);
      ASSERT_EQ(user.Messages().size(), 1u);
      EXPECT_EQ(user.LastMessage()->text, "JPEG エラー #" + std::to_string(c.code) + "\n" +
                                              c.explanation + "\n開こうとしたファイル: " + path);
      EXPECT_FALSE(user.HoldsGraphic("Image1"));
    }
  }
}

TEST_F(JpegFiles, NothingPastTheEndOfTheImageIsRead) {
  const TBitmap picture = Textured(64, 48);
  const auto jpeg = Encode(picture, {});
  // Padded far beyond the largest image the program reads: the padding
  // takes no room on disk.
  const std::string padded = Write("padded.jpg", jpeg);
  ASSERT_EQ(truncate(padded.c_str(), kMaxJpegFileBytes * 2), 0);
  // A second picture after the first, as some cameras store a preview.
  auto two = jpeg;
  const auto second = Encode(Textured(32, 32), {});
  two.insert(two.end(), second.begin(), second.end());
  const std::string appended = Write("two.jpg", two);
  const TBitmap reference = Djpeg(Write("plain.jpg", jpeg));
  for (const std::string& path : {padded, appended}) {
    SCOPED_TRACE(path);
    User user;
    user.DropFiles({path});
    EXPECT_TRUE(user.Messages().empty()) << user.LastMessage()->text;
    ASSERT_TRUE(user.HoldsGraphic("Image1"));
    ExpectSamePixels(*user.SlotBitmap("Image1"), reference);
  }
}

}  // namespace
}  // namespace lumikado::testing
