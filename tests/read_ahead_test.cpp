// The neighbours of the photo shown, read ahead on a worker: 前の画像 and
// 次の画像 then show exactly what an open of the file shows, a file changed
// since is read again, and the read-ahead ends with a paste, another folder
// and the window, but stays through 削除.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/jpeg.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

namespace fs = std::filesystem;

// What the window shows of a photo and says about it.
struct Shown {
  std::vector<uint8_t> view, loaded, working;
  std::string caption, filname, last_opened;
  TPhotoMetadata metadata;
  std::vector<std::string> messages;
};

Shown ShownBy(User& user) {
  Shown s;
  auto bytes = [&](const char* slot) {
    const TBitmap* b = user.SlotBitmap(slot);
    return b ? Bytes(*b) : std::vector<uint8_t>{};
  };
  s.view = bytes("Image1");
  s.loaded = bytes("Image2");
  s.working = bytes("Image3");
  s.caption = user.form().Caption;
  s.filname = user.form().filname;
  s.last_opened = user.form().last_opened;
  s.metadata = user.form().metadata;
  for (const ShownMessage& m : user.Messages()) s.messages.push_back(m.text);
  return s;
}

// Field by field, so that a failure names what differs.
void ExpectSame(const Shown& warm, const Shown& cold) {
  EXPECT_TRUE(warm.view == cold.view);
  EXPECT_TRUE(warm.loaded == cold.loaded);
  EXPECT_TRUE(warm.working == cold.working);
  EXPECT_EQ(warm.caption, cold.caption);
  EXPECT_EQ(warm.filname, cold.filname);
  EXPECT_EQ(warm.last_opened, cold.last_opened);
  EXPECT_TRUE(warm.metadata == cold.metadata);
  EXPECT_EQ(warm.messages, cold.messages);
}

std::vector<uint8_t> DecodedFile(const std::string& path) {
  TJPEGImage jpeg;
  jpeg.LoadFromFile(path);
  TBitmap picture;
  jpeg.DecodeTo(picture);
  return Bytes(picture);
}

// Holds the read-ahead's decode at its first poll until the test lets it go.
struct PollGate {
  std::mutex mutex;
  std::condition_variable cv;
  bool entered = false, released = false, saw_cancel = false;
  int polls = 0;

  std::function<void(TProgress&)> Hook() {
    return [this](TProgress& progress) {
      std::unique_lock lock(mutex);
      if (++polls != 1) return;
      entered = true;
      cv.notify_all();
      cv.wait(lock, [this] { return released; });
      saw_cancel = progress.CancelRequested();
    };
  }
  void WaitEntered() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [this] { return entered; });
  }
  void Release() {
    std::lock_guard lock(mutex);
    released = true;
    cv.notify_all();
  }
};

class ReadAheadThreads : public ::testing::Test, protected PhotoFolder {
 protected:
  void Open(User& user, const std::string& name) {
    user.AnswerOpen(Path(name));
    user.Click("SpeedButton1");
  }
  std::vector<std::string> Paths(const std::vector<std::string>& names) const {
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& n : names) paths.push_back(Path(n));
    return paths;
  }
};

TEST_F(ReadAheadThreads, NeighboursShowExactlyWhatAColdOpenShows) {
  // Turned by EXIF and tagged, cut short, not a JPEG at all, progressive grey.
  Photo("1.jpg", 64, 48);
  WriteJpeg(Path("2.jpg"), PatternBitmap(48, 64), 95, {ExifSegment(6)}, AdobeRgbProfile());
  const std::vector<uint8_t> whole = EncodeJpeg(PatternBitmap(320, 240));
  WriteBytes(Path("3.jpg"),
             {whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() / 2)});
  WriteBytes(Path("4.jpg"), {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'});
  WriteBytes(Path("5.jpg"),
             EncodeJpeg(PatternBitmap(100, 80), {.progressive = true, .grey = true}));

  const struct {
    const char* button;
    const char* file;
    bool held;  // read ahead whole before the press
  } steps[] = {
      {"SpeedButton16", "2.jpg", true},  {"SpeedButton16", "3.jpg", true},
      {"SpeedButton16", "4.jpg", false}, {"SpeedButton16", "5.jpg", true},
      {"SpeedButton15", "4.jpg", false}, {"SpeedButton15", "3.jpg", true},
  };
  // One window at a time: the first walks cold, the second with the
  // read-ahead.
  std::vector<Shown> cold;
  {
    User user;
    Open(user, "1.jpg");
    for (const auto& step : steps) {
      user.Click(step.button);
      cold.push_back(ShownBy(user));
    }
  }
  User user;
  StartReadAhead(user);
  Open(user, "1.jpg");
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].file);
    WaitForReadAhead(user);
    const std::vector<std::string> held = user.form().read_ahead.Held();
    EXPECT_EQ(std::count(held.begin(), held.end(), Path(steps[i].file)), steps[i].held ? 1 : 0);
    user.Click(steps[i].button);
    EXPECT_EQ(user.form().last_opened, Path(steps[i].file));
    ExpectSame(ShownBy(user), cold[i]);
  }
}

TEST_F(ReadAheadThreads, ANeighbourStillBeingReadOpensAsAColdOpenDoes) {
  Photo("a.jpg", 64, 48);
  WriteJpeg(Path("b.jpg"), PatternBitmap(48, 64), 95, {ExifSegment(3)});
  Shown cold;
  {
    User user;
    Open(user, "a.jpg");
    user.Click("SpeedButton16");
    cold = ShownBy(user);
  }
  User user;
  PollGate gate;
  user.form().read_ahead.SetPollHook(gate.Hook());
  StartReadAhead(user);
  Open(user, "a.jpg");
  gate.WaitEntered();  // b.jpg is being read
  user.Click("SpeedButton16");
  gate.Release();
  WaitForReadAhead(user);
  EXPECT_TRUE(gate.saw_cancel);
  ExpectSame(ShownBy(user), cold);
}

TEST_F(ReadAheadThreads, AFileChangedOnDiskSinceItWasReadIsReadAgain) {
  const struct {
    const char* name;
    std::function<void(const std::string& path)> change;
  } cases[] = {
      {"another file renamed over it",
       [](const std::string& path) {
         WriteJpeg(path + ".new", NoiseBitmap(64, 48, 7));
         fs::rename(path + ".new", path);
       }},
      {"rewritten in place, the same size, another time",
       [](const std::string& path) {
         // Another quantisation step for DC: other pixels from as many bytes.
         std::vector<uint8_t> bytes = ReadBytes(path);
         const size_t table = FindMarker(bytes, 0xDB);
         ASSERT_NE(table, std::string::npos);
         bytes[table + 5] = static_cast<uint8_t>(bytes[table + 5] == 1 ? 9 : 1);
         const auto time = fs::last_write_time(path);
         WriteBytes(path, bytes);
         fs::last_write_time(path, time - std::chrono::seconds(10));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PhotoFolder folder;
    folder.Photo("a.jpg", 64, 48);
    const std::string b = folder.Photo("b.jpg", 64, 48);
    const std::vector<uint8_t> before = DecodedFile(b);
    User user;
    StartReadAhead(user);
    user.AnswerOpen(folder.Path("a.jpg"));
    user.Click("SpeedButton1");
    WaitForReadAhead(user);
    ASSERT_EQ(user.form().read_ahead.Held(), std::vector<std::string>{b});
    c.change(b);
    const std::vector<uint8_t> after = DecodedFile(b);
    ASSERT_NE(after, before);
    user.Click("SpeedButton16");
    ASSERT_NE(user.SlotBitmap("Image1"), nullptr);
    EXPECT_TRUE(Bytes(*user.SlotBitmap("Image1")) == after);
  }
}

TEST_F(ReadAheadThreads, EndsWithThePhotoTheFolderAndTheWindow) {
  Photo("a.jpg", 40, 30);
  Photo("b.jpg", 41, 30);
  Photo("c.jpg", 42, 30);
  const PhotoFolder other;
  other.Photo("x.jpg", 50, 30);
  other.Photo("y.jpg", 51, 30);

  User user;
  StartReadAhead(user);
  Open(user, "b.jpg");
  WaitForReadAhead(user);
  // The way of travel first.
  EXPECT_EQ(user.form().read_ahead.Held(), Paths({"c.jpg", "a.jpg"}));
  user.Click("SpeedButton15");  // back to a.jpg: c.jpg is no neighbour now
  WaitForReadAhead(user);
  EXPECT_EQ(user.form().read_ahead.Held(), Paths({"b.jpg"}));

  // 削除 (and the clearing after a save) keeps the neighbours: the next
  // photo of the folder comes next.
  user.Click("SpeedButton7");  // 削除
  EXPECT_EQ(user.form().read_ahead.Held(), Paths({"b.jpg"}));
  user.AnswerOpen(other.Path("x.jpg"));
  user.Click("SpeedButton1");
  WaitForReadAhead(user);
  EXPECT_EQ(user.form().read_ahead.Held(), std::vector<std::string>{other.Path("y.jpg")});
  user.PasteAndAdjust(SolidBitmap(8, 8, kRed));
  EXPECT_TRUE(user.form().read_ahead.Wanted().empty());
  user.PickTab("TabSheet1");

  // Closed while a neighbour is being read: its decode stops at the poll it
  // is held at.
  user.Click("SpeedButton7");
  PollGate gate;
  user.form().read_ahead.SetPollHook(gate.Hook());
  user.AnswerOpen(other.Path("x.jpg"));
  user.Click("SpeedButton1");
  gate.WaitEntered();
  user.CloseWindow();
  ASSERT_FALSE(user.WindowOpen());
  EXPECT_TRUE(user.form().read_ahead.Wanted().empty());
  gate.Release();
  WaitForReadAhead(user);
  EXPECT_TRUE(gate.saw_cancel);
  EXPECT_EQ(gate.polls, 1);
  EXPECT_TRUE(user.form().read_ahead.Held().empty());
}

}  // namespace
}  // namespace lumikado::testing
