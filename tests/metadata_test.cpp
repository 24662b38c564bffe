// A saved photo keeps what its file said (date, camera, place, captions,
// print resolution, colours), made true of the picture saved. The files are
// tagged and read back with exiftool, as other programs will read them.
#include <gtest/gtest.h>
#include <lcms2.h>

// libjpeg's header needs <cstdio> first.
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/texts.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

// Every tag exiftool reads, as "Group:Tag" -> value (numbers as numbers).
std::map<std::string, std::string> Tags(const std::string& path) {
  std::map<std::string, std::string> tags;
  std::istringstream lines(RunCommand("exiftool -args -a -G1 -n '" + path + "'"));
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (line.size() > 1 && eq != std::string::npos)
      tags[line.substr(1, eq - 1)] = line.substr(eq + 1);
  }
  return tags;
}

// What exiftool's validation warns about.
std::set<std::string> Warnings(const std::string& path) {
  std::set<std::string> warnings;
  std::istringstream lines(RunCommand("exiftool -validate -warning -a -G1 -s '" + path + "'"));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Validate") == std::string::npos) warnings.insert(line);
  }
  return warnings;
}

bool HasExiftool() { return RunCommand("exiftool -ver").size() > 1; }

// A 64 x 48 photo taken turned (orientation 6) with every kind of metadata:
// EXIF with GPS and a thumbnail, XMP, IPTC, and a print resolution.
std::string TaggedPhoto(const std::string& dir) {
  std::string path = dir + "/camera.jpg";
  const std::string thumb = dir + "/thumb.jpg";
  WriteJpeg(path, PatternBitmap(64, 48));
  WriteJpeg(thumb, PatternBitmap(32, 24));
  RunCommand(
      "exiftool -q -overwrite_original -n -IFD0:Orientation=6 -Make=Testmaker -Model=T1 "
      "'-DateTimeOriginal=2020:01:02 03:04:05' '-CreateDate=2020:01:02 03:04:05' "
      "'-ModifyDate=2020:01:02 03:04:05' -ExifImageWidth=64 -ExifImageHeight=48 "
      "-XResolution=300 -YResolution=300 -ResolutionUnit=2 -JFIF:XResolution=300 "
      "-JFIF:YResolution=300 -JFIF:ResolutionUnit=1 "
      "-GPSLatitude=35.6 -GPSLatitudeRef=N -GPSLongitude=139.7 -GPSLongitudeRef=E "
      "-XMP-dc:Title=Bridge -XMP-xmp:Rating=4 -XMP-tiff:Orientation=6 "
      "-XMP-exif:ExifImageWidth=64 -XMP-exif:ExifImageHeight=48 -XMP-exif:GPSLatitude=35.6 "
      "-XMP-photoshop:City=Tokyo -XMP-iptcCore:Location=Station "
      "'-XMP-xmp:ModifyDate=2020:01:02 03:04:05' "
      "-IPTC:Keywords=bridge -IPTC:City=Tokyo -IPTC:Country-PrimaryLocationName=Japan "
      "-IPTC:Caption-Abstract=Caption '-ThumbnailImage<=" +
      thumb + "' '" + path + "'");
  return path;
}

class Metadata : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasExiftool()) GTEST_SKIP() << "exiftool is not installed (scripts/setup.sh)";
  }
  User user;
  const std::string dir = TempDir();

  // Opens the photo, trims it to 3:2, turns it a quarter and saves it with
  // 'k-'; gives the saved picture's size.
  std::pair<int32_t, int32_t> OpenTrimTurnSave(const std::string& path) {
    user.AnswerOpen(path);
    user.Click("SpeedButton1");
    user.PickTab("TabSheet2");
    user.PickItem("RadioGroup2", 0);
    user.Click("SpeedButton5");
    user.PickTab("TabSheet4");
    user.Click("SpeedButton18");  // 右に回転
    const TBitmap* shown = user.SlotBitmap("Image1");
    const std::pair size{shown->Width(), shown->Height()};
    user.PickTab("TabSheet1");
    user.PickItem("RadioGroup1", 2);
    user.Click("SpeedButton2");
    return size;
  }
};

TEST_F(Metadata, EveryGroupIsKeptAndMadeTrueOfTheSavedPicture) {
  const std::string original = TaggedPhoto(dir);
  const auto before = Tags(original);
  ASSERT_EQ(before.at("IFD0:Orientation"), "6") << "exiftool made the photo";
  const auto [w, h] = OpenTrimTurnSave(original);
  EXPECT_TRUE(user.Messages().empty());
  const std::string saved = dir + "/k-camera.jpg";
  const auto after = Tags(saved);
  // Kept as they were.
  for (const char* tag :
       {"IFD0:Make", "IFD0:Model", "ExifIFD:DateTimeOriginal", "ExifIFD:CreateDate",
        "IFD0:XResolution", "IFD0:ResolutionUnit", "GPS:GPSLatitude", "GPS:GPSLongitude",
        "XMP-dc:Title", "XMP-xmp:Rating", "XMP-photoshop:City", "XMP-exif:GPSLatitude",
        "XMP-iptcCore:Location", "IPTC:Keywords", "IPTC:City", "IPTC:Caption-Abstract",
        "JFIF:XResolution", "JFIF:ResolutionUnit"}) {
    ASSERT_TRUE(before.contains(tag)) << tag;
    EXPECT_EQ(after.contains(tag) ? after.at(tag) : "(none)", before.at(tag)) << tag;
  }
  // Made true of the saved picture.
  const std::map<std::string, std::string> fixed = {
      {"IFD0:Orientation", "1"},
      {"XMP-tiff:Orientation", "1"},
      {"ExifIFD:ExifImageWidth", std::to_string(w)},
      {"ExifIFD:ExifImageHeight", std::to_string(h)},
      {"XMP-exif:ExifImageWidth", std::to_string(w)},
      {"XMP-exif:ExifImageHeight", std::to_string(h)},
  };
  for (const auto& [tag, value] : fixed)
    EXPECT_EQ(after.contains(tag) ? after.at(tag) : "(none)", value) << tag;
  EXPECT_NE(after.at("IFD0:ModifyDate"), before.at("IFD0:ModifyDate"));
  EXPECT_NE(after.at("XMP-xmp:ModifyDate"), before.at("XMP-xmp:ModifyDate"));
  // The thumbnail is the saved picture's, small.
  const std::string thumb = dir + "/thumb-saved.jpg";
  RunCommand("exiftool -b -ThumbnailImage '" + saved + "' > '" + thumb + "'");
  const auto small = Tags(thumb);
  ASSERT_TRUE(small.contains("File:ImageWidth"));
  const int tw = std::stoi(small.at("File:ImageWidth")),
            th = std::stoi(small.at("File:ImageHeight"));
  EXPECT_EQ(std::max(tw, th), std::min(160, std::max(w, h)));
  EXPECT_EQ(tw > th, w > h) << "turned as the picture";
  // Nothing the original was not warned about.
  const auto warned = Warnings(original);
  for (const std::string& w2 : Warnings(saved)) EXPECT_TRUE(warned.contains(w2)) << w2;
}

TEST_F(Metadata, TheCheckBoxLeavesOutThePlaceAndKeepsTheRest) {
  EXPECT_FALSE(user.Checked("CheckBox1"));
  user.Click("CheckBox1");
  EXPECT_TRUE(user.Checked("CheckBox1"));
  OpenTrimTurnSave(TaggedPhoto(dir));
  const auto after = Tags(dir + "/k-camera.jpg");
  for (const auto& [tag, value] : after) {
    EXPECT_FALSE(tag.starts_with("GPS:")) << tag;
    EXPECT_FALSE(tag.find(":GPS") != std::string::npos) << tag;
  }
  for (const char* tag : {"XMP-photoshop:City", "XMP-iptcCore:Location", "IPTC:City",
                          "IPTC:Country-PrimaryLocationName"})
    EXPECT_FALSE(after.contains(tag)) << tag;
  for (const char* tag : {"IFD0:Make", "ExifIFD:DateTimeOriginal", "XMP-dc:Title", "IPTC:Keywords"})
    EXPECT_TRUE(after.contains(tag)) << tag;
}

TEST_F(Metadata, APasteOverAnOpenedPhotoCarriesNothingOfIt) {
  user.AnswerOpen(TaggedPhoto(dir));
  user.Click("SpeedButton1");
  user.PutOnClipboard(PatternBitmap(40, 30));
  user.CtrlKey('v');
  user.AnswerSave(dir + "/pasted.jpg");
  user.PickItem("RadioGroup1", 0);
  user.Click("SpeedButton2");
  for (const auto& [tag, value] : Tags(dir + "/pasted.jpg")) {
    for (const char* group : {"IFD0:", "ExifIFD:", "GPS:", "XMP", "IPTC:", "ICC"})
      EXPECT_FALSE(tag.starts_with(group)) << tag;
  }
}

TEST_F(Metadata, ABrokenBlockIsLeftOutAndTheUserToldOnce) {
  // An EXIF block whose first directory lies outside it, and an XMP packet
  // that is not XML and names an orientation (unsafe to write unchanged).
  std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0x7F, 0xFF, 0xFF, 0xF0};
  const std::string junk = "http://ns.adobe.com/xap/1.0/";
  std::vector<uint8_t> xmp(junk.begin(), junk.end());
  xmp.push_back(0);
  for (char c : std::string("<x:xmpmeta><rdf:RDF tiff:Orientation='6'><unclosed"))
    xmp.push_back(static_cast<uint8_t>(c));
  const std::string path = dir + "/broken.jpg";
  WriteJpeg(path, PatternBitmap(64, 48), 95, {{0xE1, exif}, {0xE1, xmp}});
  user.AnswerOpen(path);
  user.Click("SpeedButton1");
  ASSERT_TRUE(user.HoldsGraphic("Image1"));
  user.PickItem("RadioGroup1", 2);
  user.Click("SpeedButton2");
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.LastMessage()->text, texts::Format(texts::kMetadataLeftOut, {"EXIF、XMP"}));
  EXPECT_TRUE(texts::IsOwnMessage(user.LastMessage()->text));
  const auto after = Tags(dir + "/k-broken.jpg");
  EXPECT_EQ(after.at("File:ImageWidth"), "64");
  for (const auto& [tag, value] : after) EXPECT_FALSE(tag.starts_with("XMP")) << tag;
}

// A CMYK output profile of our own: ink darkens evenly, cyan, magenta and
// yellow each take away their opposite.
std::vector<uint8_t> CmykProfile() {
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(p, 2.1);  // a bare grid is stored as a version 2 table
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetColorSpace(p, cmsSigCmykData);
  cmsSetPCS(p, cmsSigLabData);
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 5, 4, 3, nullptr);
  cmsStageSampleCLut16bit(
      clut,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0,
                     k = in[3] / 65535.0;
        cmsCIELab lab{100 * (1 - k) * (1 - 0.3 * (c + m + y)), 60 * (m - c), 60 * (y - m)};
        cmsFloat2LabEncoded(out, &lab);
        return TRUE;
      },
      nullptr, 0);
  cmsPipelineInsertStage(lut, cmsAT_BEGIN, clut);
  cmsWriteTag(p, cmsSigAToB0Tag, lut);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsPipelineFree(lut);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(p, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(p, bytes.data(), &size);
  cmsCloseProfile(p);
  return bytes;
}

// libjpeg's CMYK samples of a file, decoded as the program decodes.
std::vector<uint8_t> DecodeCmyk(const std::vector<uint8_t>& file) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_CMYK;
  d.dct_method = JDCT_FLOAT;
  d.do_fancy_upsampling = TRUE;
  d.do_block_smoothing = TRUE;
  jpeg_start_decompress(&d);
  std::vector<uint8_t> samples(size_t{4} * d.output_width * d.output_height);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = samples.data() + size_t{4} * d.output_width * d.output_scanline;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return samples;
}

TEST_F(Metadata, AYcckPhotoIsShownAndSavedInSrgbThroughItsOwnProfile) {
  const std::vector<uint8_t> profile = CmykProfile();
  const int w = 48, h = 32;
  const auto file = EncodeJpeg(
      w, h, 4,
      [](int y, uint8_t* out) {
        for (int x = 0; x < 48; ++x) {
          const uint8_t v[4] = {static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 7),
                                static_cast<uint8_t>(255 - x * 3), static_cast<uint8_t>(200 + y)};
          std::copy(v, v + 4, out + 4 * x);
        }
      },
      {.icc_profile = profile});
  const std::string path = dir + "/ycck.jpg";
  WriteBytes(path, file);
  user.AnswerOpen(path);
  user.Click("SpeedButton1");
  ASSERT_TRUE(user.HoldsGraphic("Image1"));
  // The pixels are Little CMS's conversion of the decoded CMYK (stored
  // inverted, as the Adobe marker says) into sRGB.
  const std::vector<uint8_t> cmyk = DecodeCmyk(file);
  std::vector<uint8_t> expected(size_t{3} * w * h);
  cmsHPROFILE in =
      cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_CMYK_8_REV, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
  ASSERT_NE(t, nullptr);
  cmsDoTransform(t, cmyk.data(), expected.data(), static_cast<cmsUInt32Number>(w * h));
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(srgb);
  const TBitmap* shown = user.SlotBitmap("Image1");
  ASSERT_EQ(shown->Width(), w);
  int differ = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const TTriple p = shown->Pixel(x, y);
      const uint8_t* e = expected.data() + 3 * (size_t{static_cast<size_t>(y)} * w + x);
      differ += p.B != e[0] || p.G != e[1] || p.R != e[2];
    }
  }
  EXPECT_EQ(differ, 0);
  user.PickItem("RadioGroup1", 2);
  user.Click("SpeedButton2");
  const auto after = Tags(dir + "/k-ycck.jpg");
  const std::string space =
      after.contains("ICC-header:ColorSpaceData") ? after.at("ICC-header:ColorSpaceData") : "RGB ";
  EXPECT_EQ(space, "RGB ") << "the saved profile describes RGB pixels, or there is none";
}

}  // namespace
}  // namespace lumikado::testing
