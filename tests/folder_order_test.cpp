// The order of a folder's photos and the neighbour of one of them, on names
// alone.
#include "rules/folder_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace lumikado::io {
namespace {

TEST(FolderOrder, PhotosAreJpegsByNameThatThisProgramDidNotWrite) {
  // A photo ends in .jpg or .jpeg in any case. A name is excluded if it is empty, starts with a
  // dot, or starts with a lower-case "k-". "K-a.jpg" and "k.jpg" therefore still count, and a bare
  // ".jpg" does not.
  const std::pair<const char*, bool> cases[] = {
      {"IMG_0001.JPG", true}, {"a.jpg", true},      {"a.jpeg", true},
      {"a.JpEg", true},       {"写真.jpg", true},   {"k.jpg", true},
      {"K-a.jpg", true},  // not our prefix
      {"k-a.jpg", false},     {"k-", false},        {".hidden.jpg", false},
      {"a.png", false},       {"a.jpg.png", false}, {"a.jpgx", false},
      {"ajpg", false},        {"a.jpe", false},     {"", false},
      {".jpg", false},
  };
  for (auto [name, photo] : cases) EXPECT_EQ(IsFolderPhoto(name), photo) << name;
}

TEST(FolderOrder, SortsAsAFileManagerShowsNames) {
  // Each name comes before the next one.
  const std::vector<std::string> want = {
      "1.jpg",        "2.jpg",       "10.jpg",     "100.jpg",      "a.jpg",       "a-1.jpg",
      "a1.jpg",       "a01b.jpg",    "a1b.jpg",    "A2.jpg",       "a2.jpg",      "a10.jpg",
      "B.JPG",        "b.jpg",       "b.jpg.jpg",  "IMG_2.jpg",    "IMG_9.jpeg",  "IMG_10.jpg",
      "IMG_010b.jpg", "IMG_10b.jpg", "img_11.jpg", "IMG_0099.jpg", "IMG_100.jpg", "x 2.jpg",
      "x_2.jpg",      "xa.jpg",      "写真1.jpg",  "写真2.jpg",    "写真10.jpg",
  };
  // NaturalLess must act as a strict order on the list: never true for a name against itself, and
  // for each pair true one way only. Digit runs compare by value (2, 10, 100). For equal values,
  // more leading zeros come first ("a01b" before "a1b"), and names that differ only in case put
  // upper case first ("A2" before "a2").
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_FALSE(NaturalLess(want[i], want[i])) << want[i];
    for (size_t j = i + 1; j < want.size(); ++j) {
      EXPECT_TRUE(NaturalLess(want[i], want[j])) << want[i] << " before " << want[j];
      EXPECT_FALSE(NaturalLess(want[j], want[i])) << want[j] << " after " << want[i];
    }
  }
  // Sorting any shuffle gives that order back.
  std::vector<std::string> names = want;
  // A fixed seed makes the 20 shuffles repeat. Each shuffle must sort back into exactly the listed
  // order.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(names.begin(), names.end(), rng);
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, want);
  }
}

TEST(FolderOrder, NeighbourSkipsCopiesAndOtherFilesAndStopsAtTheEnds) {
  // The folder is unsorted and mixes photos with a text file, a png, a dot-file and a "k-" copy.
  // Each step of +1 or -1 lands on the next photo in natural order, or on nothing past either end.
  const std::vector<std::string> folder = {"IMG_10.jpg", "k-IMG_2.jpg", "IMG_2.jpg",  "notes.txt",
                                           "IMG_3.png",  "IMG_1.JPG",   ".IMG_5.jpg", "IMG_9.jpeg"};
  struct Case {
    const char* from;
    int step;
    const char* want;  // nullptr: the end of the folder
  };
  const Case cases[] = {
      {"IMG_1.JPG", 1, "IMG_2.jpg"},
      {"IMG_2.jpg", 1, "IMG_9.jpeg"},
      {"IMG_9.jpeg", 1, "IMG_10.jpg"},
      {"IMG_10.jpg", 1, nullptr},
      {"IMG_10.jpg", -1, "IMG_9.jpeg"},
      {"IMG_2.jpg", -1, "IMG_1.JPG"},
      {"IMG_1.JPG", -1, nullptr},
      // Files that are not photos, or are gone, keep their place in the order.
      {"k-IMG_2.jpg", -1, "IMG_10.jpg"},
      {"k-IMG_2.jpg", 1, nullptr},
      {"IMG_3.png", 1, "IMG_9.jpeg"},
      {"IMG_3.png", -1, "IMG_2.jpg"},
      {"IMG_5.jpg", -1, "IMG_2.jpg"},
      {"IMG_99.jpg", 1, nullptr},
      {"IMG_0.jpg", -1, nullptr},
  };
  for (const Case& c : cases) {
    // The start name need not be a photo or even be present. "IMG_5.jpg" is absent, yet it sorts
    // between IMG_2 and IMG_9, so stepping back from it gives IMG_2.jpg.
    const std::optional<std::string> got = NeighbourPhoto(folder, c.from, c.step);
    if (c.want) {
      EXPECT_EQ(got, std::optional<std::string>(c.want)) << c.from << " " << c.step;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.from << " " << c.step;
    }
  }
  // An empty folder, and a folder whose only photo is the start, both have no neighbour.
  EXPECT_EQ(NeighbourPhoto({}, "a.jpg", 1), std::nullopt);
  EXPECT_EQ(NeighbourPhoto({"a.jpg"}, "a.jpg", 1), std::nullopt);
}

}  // namespace
}  // namespace lumikado::io
