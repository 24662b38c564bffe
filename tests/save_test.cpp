// Saving: the four naming rules, the refusals, what a failed write leaves
// behind, and the bytes of the written JPEG file.
#include <grp.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "platform/exceptions.h"
#include "platform/jpeg.h"
#include "tests/support/current_dir.h"
#include "tests/support/user.h"

namespace lumikado::testing {
namespace {

namespace fs = std::filesystem;

void Touch(const std::string& path) { std::ofstream(path, std::ios::binary); }

std::set<std::string> FileNames(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::pair<int32_t, int32_t> JpegSize(const std::string& path) {
  TJPEGImage jpeg;
  jpeg.LoadFromFile(path);
  return {jpeg.Width(), jpeg.Height()};
}

// Smooth colour waves of different frequencies in each channel: every
// setting of the encoder shows in its output.
TBitmap TexturedBitmap(int32_t w, int32_t h) {
  return MakeBitmap(w, h, [](int32_t x, int32_t y) {
    auto wave = [](double v) {
      return static_cast<uint8_t>(std::lround(127.5 + 100 * std::sin(v)));
    };
    return TTriple{wave((x + 2 * y) * 0.21 + 2), wave(x * 0.13 - y * 0.04 + 1),
                   wave(x * 0.05 + y * 0.11)};
  });
}

// Makes writes past `bytes` fail with EFBIG, as a full disk makes them fail
// with ENOSPC: the process's file size limit. The program ignores the signal
// that the limit raises.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

sighandler_t FileSizeSignalAction() {
  struct sigaction action {};
  sigaction(SIGXFSZ, nullptr, &action);
  return action.sa_handler;
}

// A window and a folder of its own, and the steps the save tests share.
class SaveScene {
 public:
  explicit SaveScene(std::string folder = TempDir()) : dir(std::move(folder)) {}

  User user;
  const std::string dir;

  std::string Path(const std::string& name) const { return dir + "/" + name; }

  // Through the clipboard: the picture comes in and filname stays as it is.
  void Paste(const TBitmap& picture) {
    user.PutOnClipboard(picture);
    user.CtrlKey('v');
  }
  // Opens a JPEG file of the picture; filname names it afterwards.
  void Open(const std::string& path, const TBitmap& picture) {
    WriteJpeg(path, picture);
    user.AnswerOpen(path);
    user.Click("SpeedButton1");
    ASSERT_EQ(user.form().filname, path);
  }
  void SaveBy(int method) {
    user.PickItem("RadioGroup1", method);
    user.Click("SpeedButton2");
  }
  // A successful save starts the two-pass clear; after it nothing is shown.
  void ExpectCleared() {
    EXPECT_TRUE(user.form().Timer1->Enabled());
    EXPECT_EQ(user.Position("TrackBar1"), 0);
    EXPECT_EQ(user.Position("TrackBar2"), 0);
    user.Advance(200);
    for (const char* slot : {"Image1", "Image2", "Image3", "Image4"})
      EXPECT_FALSE(user.HoldsGraphic(slot)) << slot;
  }
  // A failed save shows the create error and keeps the picture.
  void ExpectCreateError(const std::string& path, int err) {
    ASSERT_TRUE(user.LastMessage());
    EXPECT_EQ(user.LastMessage()->text,
              "ファイル \"" + path + "\" を作成できません。" + SysErrorMessage(err));
    EXPECT_TRUE(user.HoldsGraphic("Image1"));
    EXPECT_FALSE(user.form().Timer1->Enabled());
    for (const auto& name : FileNames(dir))
      EXPECT_FALSE(name.starts_with(".lumikado-")) << "temporary file left behind: " << name;
  }
};

class Save : public ::testing::Test, protected SaveScene {};

// The id of the user "nobody", who owns no file the tests use.
constexpr uid_t kNobody = 65534;

// Runs `scenario` as a user for whom file permissions hold. The administrator
// may write anything, so then it runs in a child process that has dropped to
// the id kNobody, and `dir` is given to that id first; the child's failures
// print as usual and its exit status carries them back. Any other user runs
// it in place.
void AsUnprivilegedUser(const std::string& dir, const std::function<void()>& scenario) {
  if (geteuid() != 0) {
    scenario();
    return;
  }
  ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_NE(child, -1) << std::strerror(errno);
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
      std::perror("dropping to an unprivileged user");
      std::_Exit(2);
    }
    scenario();
    std::fflush(nullptr);
    // No exit handlers: they belong to the parent (the folder clean-up).
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child) << std::strerror(errno);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the scenario failed as user " << kNobody << " (its messages are above), status "
      << status;
}

TEST_F(Save, DialogNameGetsJpgUnlessItEndsInLowercaseJpg) {
  const std::pair<const char*, const char*> cases[] = {
      {"photo", "photo.jpg"},
      {"photo.jpg", "photo.jpg"},
      {"photo.JPG", "photo.JPG.jpg"},
      {"photo.jpeg", "photo.jpeg.jpg"},
  };
  for (auto [typed, written] : cases) {
    SCOPED_TRACE(typed);
    const std::string sub = TempDir();
    Paste(PatternBitmap(40, 30));
    user.AnswerSave(sub + "/" + typed);
    SaveBy(0);
    EXPECT_EQ(FileNames(sub), std::set<std::string>{written});
    EXPECT_EQ(JpegSize(sub + "/" + written), std::make_pair(40, 30));
    EXPECT_TRUE(user.Messages().empty());
    ExpectCleared();
  }
}

TEST_F(Save, DialogAsksBeforeReplacingTheFileItWillReallyWrite) {
  Open(Path("photo.JPG"), PatternBitmap(64, 48));
  // The name chosen exists, but the file written is photo.JPG.jpg: no question.
  user.AnswerSave(Path("photo.JPG"));
  SaveBy(0);
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(JpegSize(Path("photo.JPG.jpg")), std::make_pair(64, 48));
  ExpectCleared();

  // Now it exists: asked about it; No is a cancelled dialog.
  Paste(PatternBitmap(40, 30));
  user.AnswerSave(Path("photo.JPG"));
  user.AnswerYesNo(false);
  user.Click("SpeedButton2");
  ASSERT_EQ(user.Messages().size(), 1u);
  const ShownMessage question = user.Messages()[0];
  EXPECT_EQ(question.text,
            "ファイル \"" + Path("photo.JPG.jpg") + "\" は既にあります。\n置き換えますか？");
  EXPECT_EQ(question.title, "ルミカド Ver.1.12");
  EXPECT_TRUE(question.yes_no);
  EXPECT_TRUE(question.flags & MB_DEFBUTTON2) << "Enter must not replace the file";
  EXPECT_EQ(JpegSize(Path("photo.JPG.jpg")), std::make_pair(64, 48));
  EXPECT_TRUE(user.HoldsGraphic("Image1"));
  EXPECT_FALSE(user.form().Timer1->Enabled());

  // Yes replaces it.
  user.ClearMessages();
  user.AnswerSave(Path("photo.JPG.jpg"));
  user.AnswerYesNo(true);
  user.Click("SpeedButton2");
  EXPECT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(JpegSize(Path("photo.JPG.jpg")), std::make_pair(40, 30));
  ExpectCleared();

  // The "k-" name replaces without a question, as ever.
  Touch(Path("k-photo.JPG"));
  user.ClearMessages();
  Paste(PatternBitmap(20, 10));
  SaveBy(2);
  EXPECT_TRUE(user.Messages().empty());
  ExpectCleared();
  EXPECT_EQ(JpegSize(Path("k-photo.JPG")), std::make_pair(20, 10));
}

TEST_F(Save, DialogOffersTheFileLastOpenedEvenAfterSavingElsewhere) {
  Open(Path("a.jpg"), PatternBitmap(64, 48));
  user.CancelSave();
  SaveBy(0);
  EXPECT_EQ(user.desktop().last_save_name, Path("a.jpg"));
  EXPECT_EQ(user.desktop().last_save_filter, "JPEG イメージファイル (*.jpg)|*.jpg");
  // Cancelled: nothing written, nothing cleared, nothing said.
  EXPECT_TRUE(user.HoldsGraphic("Image1"));
  EXPECT_FALSE(user.form().Timer1->Enabled());
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(FileNames(dir), std::set<std::string>{"a.jpg"});

  user.AnswerSave(Path("other.jpg"));
  user.Click("SpeedButton2");
  EXPECT_TRUE(fs::exists(Path("other.jpg")));
  EXPECT_EQ(user.form().filname, Path("a.jpg"));
  ExpectCleared();

  Paste(PatternBitmap(20, 10));
  user.CancelSave();
  user.Click("SpeedButton2");
  EXPECT_EQ(user.desktop().last_save_name, Path("a.jpg"));
}

TEST_F(Save, PrefixMethodKeepsThePrefixInTheFileName) {
  Open(Path("a.jpg"), PatternBitmap(64, 48));
  const auto original = ReadBytes(Path("a.jpg"));
  SaveBy(2);
  EXPECT_EQ(JpegSize(Path("k-a.jpg")), std::make_pair(64, 48));
  EXPECT_EQ(user.form().filname, Path("k-a.jpg"));
  ExpectCleared();

  Paste(PatternBitmap(40, 30));
  user.Click("SpeedButton2");
  EXPECT_EQ(JpegSize(Path("k-k-a.jpg")), std::make_pair(40, 30));
  EXPECT_EQ(ReadBytes(Path("a.jpg")), original);
  EXPECT_EQ(JpegSize(Path("k-a.jpg")), std::make_pair(64, 48));
  ExpectCleared();

  Paste(PatternBitmap(20, 10));
  user.CancelSave();
  SaveBy(0);
  EXPECT_EQ(user.desktop().last_save_name, Path("k-k-a.jpg"));
}

TEST_F(Save, OverwriteAsksBeforeReplacingTheFileLastOpenedWithAPastedPicture) {
  CurrentDir cwd(dir);
  Open(Path("a.jpg"), PatternBitmap(64, 48));
  SaveBy(3);
  EXPECT_EQ(JpegSize(Path("001.jpg")), std::make_pair(64, 48));
  ExpectCleared();

  // No, the default, is a cancelled dialog: nothing written, nothing cleared.
  Paste(PatternBitmap(40, 30));
  user.AnswerYesNo(false);
  SaveBy(1);
  ASSERT_EQ(user.Messages().size(), 1u);
  const ShownMessage question = user.Messages()[0];
  EXPECT_EQ(question.text, "表示している画像はファイル \"" + Path("a.jpg") +
                               "\" から開いたものではありません。\nこのファイルを表示している画像"
                               "で置き換えますか？");
  EXPECT_EQ(question.title, "ルミカド Ver.1.12");
  EXPECT_TRUE(question.yes_no);
  EXPECT_TRUE(question.flags & MB_DEFBUTTON2) << "Enter must not replace the file";
  EXPECT_EQ(JpegSize(Path("a.jpg")), std::make_pair(64, 48));
  EXPECT_TRUE(user.HoldsGraphic("Image1"));
  EXPECT_FALSE(user.form().Timer1->Enabled());

  // Yes replaces it.
  user.AnswerYesNo(true);
  user.Click("SpeedButton2");
  EXPECT_EQ(user.Messages().size(), 2u);
  EXPECT_EQ(JpegSize(Path("a.jpg")), std::make_pair(40, 30));
  EXPECT_EQ(FileNames(dir), (std::set<std::string>{"001.jpg", "a.jpg"}));
  ExpectCleared();
}

TEST(SaveOverwrite, AsksOnlyWhenThePictureDidNotComeFromTheFile) {
  const struct {
    const char* what;
    std::function<void(SaveScene&)> after_open;
    bool asks;
  } cases[] = {
      {"the picture opened", [](SaveScene&) {}, false},
      {"brightened and sharpened",
       [](SaveScene& s) {
         s.user.PickTab("TabSheet4");
         s.user.Slide("TrackBar1", 5);
         s.user.Click("SpeedButton12");
         s.user.PickTab("TabSheet1");
       },
       false},
      {"trimmed, then undone, then trimmed",
       [](SaveScene& s) {
         s.user.PickTab("TabSheet2");
         s.user.PickItem("RadioGroup2", 0);
         s.user.Click("SpeedButton5");
         s.user.Click("SpeedButton6");
         s.user.Click("SpeedButton5");
         s.user.PickTab("TabSheet1");
       },
       false},
      {"opened, deleted, pasted",
       [](SaveScene& s) {
         s.user.Click("SpeedButton7");
         s.user.Advance(200);
         s.Paste(PatternBitmap(40, 30));
       },
       true},
      {"the file gone meanwhile: nothing to replace",
       [](SaveScene& s) {
         s.user.Click("SpeedButton7");
         s.user.Advance(200);
         s.Paste(PatternBitmap(40, 30));
         std::filesystem::remove(s.Path("a.jpg"));
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SaveScene s;
    s.Open(s.Path("a.jpg"), PatternBitmap(64, 48));
    c.after_open(s);
    ASSERT_TRUE(s.user.HoldsGraphic("Image1"));
    s.user.AnswerYesNo(true);
    s.SaveBy(1);
    EXPECT_EQ(s.user.Messages().size(), c.asks ? 1u : 0u);
    EXPECT_TRUE(std::filesystem::exists(s.Path("a.jpg")));
    s.ExpectCleared();
  }
}

TEST_F(Save, SerialNameIsTheFirstFreeNumber) {
  auto range = [](int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%03d.jpg", i);
      names.push_back(name);
    }
    return names;
  };
  const struct {
    std::vector<std::string> existing;
    const char* written;
  } cases[] = {
      {{}, "001.jpg"},
      {{"001.jpg", "003.jpg"}, "002.jpg"},
      {range(1, 99), "100.jpg"},
      {range(1, 999), "1000.jpg"},
      {{"001.jpg", "002.JPG", "a.jpg"}, "002.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string sub = TempDir();
    for (const auto& name : c.existing) Touch((fs::path(sub) / name).string());
    CurrentDir cwd(sub);
    Paste(PatternBitmap(40, 30));
    SaveBy(3);
    EXPECT_EQ(JpegSize(sub + "/" + c.written), std::make_pair(40, 30));
    for (const auto& name : c.existing) EXPECT_EQ(fs::file_size(fs::path(sub) / name), 0u) << name;
    EXPECT_EQ(FileNames(sub).size(), c.existing.size() + 1);
    ExpectCleared();
  }
}

TEST_F(Save, WhenEverySerialNameIsTakenNothingIsWrittenAndThePictureStays) {
  for (int i = 1; i <= 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.jpg", i);
    Touch(Path(name));
  }
  CurrentDir cwd(dir);
  Paste(PatternBitmap(40, 30));
  SaveBy(3);
  ASSERT_TRUE(user.LastMessage());
  EXPECT_EQ(user.LastMessage()->text,
            "001.jpg から 1000.jpg までのファイルがすべてあるため、保存できません。");
  EXPECT_TRUE(user.HoldsGraphic("Image1"));
  EXPECT_FALSE(user.form().Timer1->Enabled());
  EXPECT_EQ(FileNames(dir).size(), 1000u);
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.file_size(), 0u) << e.path();
}

TEST_F(Save, SerialNameTakenByAFolderCountsAsFreeAndFails) {
  fs::create_directory(Path("001.jpg"));
  CurrentDir cwd(dir);
  Paste(PatternBitmap(40, 30));
  SaveBy(3);
  ExpectCreateError(Path("001.jpg"), EISDIR);
  EXPECT_EQ(FileNames(dir), std::set<std::string>{"001.jpg"});
}

TEST(SaveRefusal, SaysWhyAndChangesNothing) {
  const struct {
    const char* what;
    int method;  // -1: none picked
    bool picture;
    const char* message;
    int method_after;
  } cases[] = {
      {"no method", -1, true, "保存方法を選んでください", -1},
      {"overwrite, nothing opened", 1, true, "ファイル名がありません。", 0},
      {"prefix, nothing opened", 2, true, "ファイル名がありません。", 0},
      {"nothing shown, dialog", 0, false, "保存する画像がありません。", 0},
      {"nothing shown, serial", 3, false, "保存する画像がありません。", 3},
      {"nothing shown, no method", -1, false, "保存する画像がありません。", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = TempDir();
    CurrentDir cwd(dir);
    User user;
    if (c.picture) {
      user.PutOnClipboard(PatternBitmap(40, 30));
      user.CtrlKey('v');
    }
    if (c.method >= 0) user.PickItem("RadioGroup1", c.method);
    user.AnswerSave(dir + "/x.jpg");
    user.Click("SpeedButton2");
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, c.message);
    EXPECT_EQ(user.ItemIndex("RadioGroup1"), c.method_after);
    EXPECT_EQ(user.desktop().save_answers.size(), 1u) << "the dialog ran";
    EXPECT_TRUE(FileNames(dir).empty());
    EXPECT_EQ(user.HoldsGraphic("Image1"), c.picture);
    EXPECT_FALSE(user.form().Timer1->Enabled());
  }
}

TEST(SaveRefusal, APictureLargerThanAJpegFileCanBeSaysWhyAndWritesNothing) {
  const struct {
    int32_t w, h;
    int method;
  } cases[] = {{65501, 2, 0}, {2, 65501, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    const std::string dir = TempDir();
    CurrentDir cwd(dir);
    User user;
    user.PutOnClipboard(SolidBitmap(c.w, c.h, TTriple{10, 20, 30}));
    user.CtrlKey('v');
    user.PickItem("RadioGroup1", c.method);
    user.AnswerSave(dir + "/x.jpg");
    user.Click("SpeedButton2");
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text,
              "この画像（" + std::to_string(c.w) + " × " + std::to_string(c.h) +
                  " ピクセル）は JPEG で保存できません。JPEG で保存できる大きさは縦横とも 65500 "
                  "ピクセルまでです。「サイズ変更」で小さくしてから保存してください。");
    EXPECT_EQ(user.desktop().save_answers.size(), 1u) << "the dialog ran";
    EXPECT_TRUE(FileNames(dir).empty());
    EXPECT_TRUE(user.HoldsGraphic("Image1"));
    EXPECT_FALSE(user.form().Timer1->Enabled());
  }
}

TEST(SaveSignals, AFileSizeLimitFailsTheSaveInsteadOfEndingTheProgram) {
  signal(SIGXFSZ, SIG_DFL);  // as a shell starts the program
  User user;
  ASSERT_EQ(FileSizeSignalAction(), SIG_IGN) << "the limit would end the program";
  const std::string dir = TempDir();
  user.PutOnClipboard(TexturedBitmap(300, 200));
  user.CtrlKey('v');
  user.AnswerSave(dir + "/big.jpg");
  user.PickItem("RadioGroup1", 0);
  {
    FileSizeLimit limit(1000);
    user.Click("SpeedButton2");
  }
  ASSERT_TRUE(user.LastMessage());
  EXPECT_EQ(user.LastMessage()->text,
            "ファイル \"" + dir + "/big.jpg\" を作成できません。ファイルが大きすぎます。");
  EXPECT_TRUE(user.HoldsGraphic("Image1"));
  EXPECT_TRUE(FileNames(dir).empty());
}

TEST_F(Save, FullDiskLeavesTheOldFileAsItWas) {
  Open(Path("a.jpg"), TexturedBitmap(200, 150));
  const auto original = ReadBytes(Path("a.jpg"));
  Paste(TexturedBitmap(300, 200));
  {
    FileSizeLimit limit(1000);
    SaveBy(1);
  }
  ExpectCreateError(Path("a.jpg"), EFBIG);
  EXPECT_EQ(ReadBytes(Path("a.jpg")), original);
}

TEST_F(Save, AWriteKilledHalfwayLeavesNoFileBehind) {
  Open(Path("a.jpg"), TexturedBitmap(200, 150));
  const auto original = ReadBytes(Path("a.jpg"));
  const std::vector<uint8_t> bytes(200000, 0x55);
  // A process that dies in the middle of the write: the file-size limit's
  // signal ends it as a kill would.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_DFL);
    rlimit limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    WriteFileReplacing(Path("a.jpg"), bytes);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(FileNames(dir), std::set<std::string>{"a.jpg"});
  EXPECT_EQ(ReadBytes(Path("a.jpg")), original);
}

// What a save killed at a step leaves, until the next save into the folder.
TReplaceStep kill_at = TReplaceStep::kFolderLocked;
bool stop_instead = false;  // stopped (SIGSTOP) there rather than killed

void KillHere(TReplaceStep step) {
  if (step == kill_at) raise(stop_instead ? SIGSTOP : SIGKILL);
}

// A child process that saves `bytes` over `path` and is killed (or stopped)
// at the step; returns its id.
pid_t SaveInAChild(const std::string& path, const std::vector<uint8_t>& bytes, TReplaceStep step,
                   bool unnamed, bool stop) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    kill_at = step;
    stop_instead = stop;
    ReplaceFileHooks().unnamed_files = unnamed;
    ReplaceFileHooks().after_step = KillHere;
    WriteFileReplacing(path, bytes);
    std::_Exit(0);
  }
  return child;
}

TEST_F(Save, ASaveKilledAtAnyStepLeavesAWholeFileAndTheNextSaveClearsUpAfterIt) {
  const std::vector<uint8_t> old_bytes(3000, 1), new_bytes(5000, 2), other(100, 3);
  for (bool unnamed : {true, false}) {
    for (TReplaceStep step :
         {TReplaceStep::kFolderLocked, TReplaceStep::kCreated, TReplaceStep::kWritten,
          TReplaceStep::kNamed, TReplaceStep::kRenamed}) {
      SCOPED_TRACE(::testing::Message()
                   << (unnamed ? "unnamed" : "named") << " file, step " << static_cast<int>(step));
      const std::string sub = TempDir();
      WriteBytes(sub + "/a.jpg", old_bytes);
      const pid_t child = SaveInAChild(sub + "/a.jpg", new_bytes, step, unnamed, false);
      ASSERT_GT(child, 0);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      EXPECT_EQ(ReadBytes(sub + "/a.jpg"), step == TReplaceStep::kRenamed ? new_bytes : old_bytes);
      // The next save into the folder, of whichever file, leaves nothing else.
      WriteFileReplacing(sub + "/b.jpg", other);
      EXPECT_EQ(FileNames(sub), (std::set<std::string>{"a.jpg", "b.jpg"}));
    }
  }
}

TEST_F(Save, TheNextSaveIntoAFolderRemovesWhatKilledSavesLeft) {
  // As saves killed between naming their file and the rename leave it.
  const std::vector<uint8_t> whole(5000, 2);
  for (const char* name : {".lumikado-AbC123", ".lumikado-x9Z0q1"}) WriteBytes(Path(name), whole);
  WriteBytes(Path(".lumikado-notours"), whole);  // only looks alike
  Paste(PatternBitmap(40, 30));
  user.AnswerSave(Path("a.jpg"));
  SaveBy(0);
  EXPECT_EQ(FileNames(dir), (std::set<std::string>{"a.jpg", ".lumikado-notours"}));
}

TEST_F(Save, TheTemporaryFileOfASaveStillRunningIsLeftAlone) {
  const std::vector<uint8_t> old_bytes(3000, 1), new_bytes(5000, 2), other(100, 3);
  auto temporaries = [&] {
    std::set<std::string> names;
    for (const auto& name : FileNames(dir))
      if (name.starts_with(".lumikado-")) names.insert(name);
    return names;
  };
  // Files that only look like ours stay whatever happens.
  const std::set<std::string> look_alikes = {".lumikado-toolong", ".lumikado-ab"};
  for (const std::string& name : look_alikes) WriteBytes(Path(name), other);
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    WriteBytes(Path("a.jpg"), old_bytes);
    WriteBytes(Path(".lumikado-AbC123"), other);  // what a save killed long ago left
    const pid_t child =
        SaveInAChild(Path("a.jpg"), new_bytes, TReplaceStep::kNamed, unnamed, /*stop=*/true);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    // The stopped save cleared the leftover before it made its own file.
    std::set<std::string> waiting = temporaries();
    for (const std::string& name : look_alikes) waiting.erase(name);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_FALSE(waiting.contains(".lumikado-AbC123"));
    // A save meanwhile leaves the stopped one's file, whose rename is still
    // to come, and cannot tell a new leftover from it.
    WriteBytes(Path(".lumikado-AbC123"), other);
    WriteFileReplacing(Path("b.jpg"), other);
    EXPECT_TRUE(temporaries().contains(*waiting.begin()));
    EXPECT_TRUE(temporaries().contains(".lumikado-AbC123"));
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadBytes(Path("a.jpg")), new_bytes);
  }
  // With nobody saving, the next save clears the leftover and only that.
  WriteFileReplacing(Path("b.jpg"), other);
  EXPECT_EQ(temporaries(), look_alikes);
}

// The scenes of these two run with a window of their own, made where they run.
TEST_F(Save, TargetThatMayNotBeWrittenStaysAsItWas) {
  AsUnprivilegedUser(dir, [this] {
    SaveScene s(dir);
    s.Open(s.Path("a.jpg"), PatternBitmap(64, 48));
    const auto original = ReadBytes(s.Path("a.jpg"));
    fs::permissions(s.Path("a.jpg"), fs::perms::owner_read | fs::perms::group_read);
    s.SaveBy(1);
    s.ExpectCreateError(s.Path("a.jpg"), EACCES);
    EXPECT_EQ(ReadBytes(s.Path("a.jpg")), original);
  });
}

TEST_F(Save, FolderThatMayNotBeWrittenKeepsTheOldFile) {
  AsUnprivilegedUser(dir, [this] {
    SaveScene s(dir);
    s.Open(s.Path("a.jpg"), PatternBitmap(64, 48));
    const auto original = ReadBytes(s.Path("a.jpg"));
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
    s.SaveBy(1);
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
    s.ExpectCreateError(s.Path("a.jpg"), EACCES);
    EXPECT_EQ(ReadBytes(s.Path("a.jpg")), original);
  });
}

TEST_F(Save, MissingFolderAFolderOfThatNameOrANameTooLongFails) {
  fs::create_directory(Path("taken.jpg"));
  // Built by appending: GCC 12 takes a temporary's + for an overflow when
  // the file is compiled with others.
  std::string too_long(300, 'n');
  const std::string too_long_typed = Path(too_long);
  too_long += ".jpg";
  const struct {
    std::string typed;
    std::string target;
    int err;
  } cases[] = {
      {Path("missing/x.jpg"), Path("missing/x.jpg"), ENOENT},
      {Path("taken"), Path("taken.jpg"), EISDIR},
      {too_long_typed, Path(too_long), ENAMETOOLONG},
  };
  Paste(PatternBitmap(40, 30));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    user.AnswerSave(c.typed);
    SaveBy(0);
    ExpectCreateError(c.target, c.err);
  }
  EXPECT_EQ(FileNames(dir), std::set<std::string>{"taken.jpg"});
}

TEST_F(Save, AFailedSaveLeavesTheNameAsItWas) {
  Open(Path("a.jpg"), PatternBitmap(64, 48));
  fs::create_directory(Path("k-a.jpg"));
  SaveBy(2);
  ExpectCreateError(Path("k-a.jpg"), EISDIR);
  EXPECT_EQ(user.form().filname, Path("a.jpg"));
  // Trying again after the obstacle has gone writes k-a.jpg, not k-k-a.jpg,
  // and 上書き保存 still means the file opened.
  fs::remove(Path("k-a.jpg"));
  user.Click("SpeedButton2");
  EXPECT_EQ(JpegSize(Path("k-a.jpg")), std::make_pair(64, 48));
  EXPECT_EQ(user.form().filname, Path("k-a.jpg"));
  EXPECT_FALSE(fs::exists(Path("k-k-a.jpg")));
}

TEST_F(Save, ANameAsLongAsANameMayBeStillSaves) {
  std::string name(251, 'a');  // with the suffix, 255 bytes
  name += ".jpg";
  Paste(PatternBitmap(40, 30));
  user.AnswerSave(Path(name));
  SaveBy(0);
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(JpegSize(Path(name)), std::make_pair(40, 30));
}

TEST_F(Save, APipeOfThatNameIsNotReplaced) {
  ASSERT_EQ(mkfifo(Path("pipe.jpg").c_str(), 0644), 0);
  Paste(PatternBitmap(40, 30));
  user.AnswerSave(Path("pipe.jpg"));
  SaveBy(0);
  ExpectCreateError(Path("pipe.jpg"), EINVAL);
  EXPECT_TRUE(fs::is_fifo(Path("pipe.jpg")));
}

TEST_F(Save, TheAdministratorReplacingSomeoneElsesFileKeepsItsOwnerAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "only the administrator may give files away";
  Open(Path("a.jpg"), PatternBitmap(64, 48));
  ASSERT_EQ(chown(Path("a.jpg").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(Path("a.jpg").c_str(), 0640), 0);
  Paste(PatternBitmap(40, 30));
  SaveBy(1);
  EXPECT_EQ(JpegSize(Path("a.jpg")), std::make_pair(40, 30));
  struct stat st {};
  ASSERT_EQ(stat(Path("a.jpg").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The marker segments of a JPEG file, its colour profile and its size.
struct Metadata {
  std::vector<int> markers;
  std::vector<uint8_t> icc;
  int32_t width = 0, height = 0;
};

Metadata ReadMetadata(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
  for (int n = 0; n < 16; ++n) jpeg_save_markers(&d, JPEG_APP0 + n, 0xFFFF);
  jpeg_save_markers(&d, JPEG_COM, 0xFFFF);
  jpeg_read_header(&d, TRUE);
  Metadata m;
  for (jpeg_saved_marker_ptr s = d.marker_list; s; s = s->next) m.markers.push_back(s->marker);
  JOCTET* icc = nullptr;
  unsigned int length = 0;
  if (jpeg_read_icc_profile(&d, &icc, &length)) {
    m.icc.assign(icc, icc + length);
    std::free(icc);
  }
  m.width = static_cast<int32_t>(d.image_width);
  m.height = static_cast<int32_t>(d.image_height);
  jpeg_destroy_decompress(&d);
  return m;
}

TEST_F(Save, TheColourProfileAndTheMetadataAreKeptAndCommentsLeftOut) {
  // Larger than one segment holds, so it spans two; it describes RGB pixels.
  std::vector<uint8_t> profile(70000);
  std::mt19937 random(3);
  for (auto& b : profile) b = static_cast<uint8_t>(random());
  std::copy_n("RGB ", 4, profile.begin() + 16);
  const std::string comment = "from the camera";
  WriteJpeg(Path("wide.jpg"), TexturedBitmap(64, 32), 95,
            {ExifSegment(6), JpegSegment{0xED, {'P', 'h', 'o', 't', 'o', 0}},
             JpegSegment{JPEG_COM, std::vector<uint8_t>(comment.begin(), comment.end())}},
            profile);
  user.AnswerOpen(Path("wide.jpg"));
  user.Click("SpeedButton1");
  user.PickTab("TabSheet4");
  user.Click("SpeedButton12");  // シャープ処理: an edit keeps the profile too
  user.PickTab("TabSheet1");
  SaveBy(1);
  EXPECT_TRUE(user.Messages().empty());
  const Metadata saved = ReadMetadata(Path("wide.jpg"));
  // The EXIF block after the JFIF header; an APP13 that is not Photoshop's
  // and the comment are not the photo's metadata.
  EXPECT_EQ(saved.markers,
            (std::vector<int>{JPEG_APP0, JPEG_APP0 + 1, JPEG_APP0 + 2, JPEG_APP0 + 2}));
  EXPECT_TRUE(saved.icc == profile);
  // Saved upright, without the orientation: it opens upright again.
  EXPECT_EQ(std::make_pair(saved.width, saved.height), std::make_pair(32, 64));
  ExpectCleared();

  // A picture pasted over an opened photo has no profile of its own.
  user.AnswerOpen(Path("wide.jpg"));
  user.Click("SpeedButton1");
  Paste(TexturedBitmap(40, 30));
  user.AnswerSave(Path("pasted.jpg"));
  SaveBy(0);
  EXPECT_EQ(ReadMetadata(Path("pasted.jpg")).markers, std::vector<int>{JPEG_APP0});
}

TEST_F(Save, SuccessEmptiesTheWorkspaceAndCloseAsksNothing) {
  Paste(PatternBitmap(40, 30));
  user.Slide("TrackBar1", 4);
  user.Slide("TrackBar2", -8);
  user.AnswerSave(Path("x.jpg"));
  SaveBy(0);
  EXPECT_TRUE(fs::exists(Path("x.jpg")));
  ExpectCleared();
  EXPECT_FALSE(user.form().Timer1->Enabled());
  user.ClearMessages();
  user.CloseWindow();
  EXPECT_FALSE(user.WindowOpen());
  EXPECT_TRUE(user.Messages().empty());
}

// ---- the written bytes ----

// libjpeg's standard quantisation tables (natural order) and the order in
// which a DQT marker lists them.
constexpr std::array<int, 64> kLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
constexpr std::array<int, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Quality 90 scales each entry by 20 %, rounded, kept within 1 ... 255.
std::vector<int> ScaledForQuality90InMarkerOrder(const std::array<int, 64>& table) {
  std::vector<int> out;
  out.reserve(kZigzag.size());
  for (int natural : kZigzag) out.push_back(std::clamp((table[natural] * 20 + 50) / 100, 1, 255));
  return out;
}

struct Segments {
  std::vector<uint8_t> markers;                 // in file order, SOI and EOI included
  std::map<int, std::vector<uint8_t>> first;    // payload of the first segment of each kind
  std::map<int, std::vector<int>> quant;        // by table number
  std::map<int, std::vector<uint8_t>> huffman;  // by class * 16 + number: 16 counts, then values
  bool restart_in_data = false;
};

Segments Parse(const std::vector<uint8_t>& b) {
  Segments s;
  size_t i = 0;
  while (i + 1 < b.size()) {
    if (b[i] != 0xFF) {
      ADD_FAILURE() << "no marker at " << i;
      break;
    }
    const uint8_t code = b[i + 1];
    s.markers.push_back(code);
    i += 2;
    if (code == 0xD8) continue;
    if (code == 0xD9) break;
    const size_t length = size_t{b[i]} << 8 | b[i + 1];
    const std::vector<uint8_t> seg(b.begin() + static_cast<ptrdiff_t>(i + 2),
                                   b.begin() + static_cast<ptrdiff_t>(i + length));
    i += length;
    s.first.emplace(code, seg);
    if (code == 0xDB) {
      for (size_t p = 0; p + 65 <= seg.size(); p += 65) {
        EXPECT_EQ(seg[p] >> 4, 0) << "8-bit entries";
        s.quant[seg[p] & 15] = std::vector<int>(seg.begin() + static_cast<ptrdiff_t>(p + 1),
                                                seg.begin() + static_cast<ptrdiff_t>(p + 65));
      }
    } else if (code == 0xC4) {
      for (size_t p = 0; p < seg.size();) {
        size_t count = 0;
        for (size_t k = 1; k <= 16; ++k) count += seg[p + k];
        s.huffman[seg[p]] =
            std::vector<uint8_t>(seg.begin() + static_cast<ptrdiff_t>(p + 1),
                                 seg.begin() + static_cast<ptrdiff_t>(p + 17 + count));
        p += 17 + count;
      }
    } else if (code == 0xDA) {
      // Entropy-coded data runs to the next marker; stuffed zeros and
      // restart markers belong to it.
      while (i + 1 < b.size() && !(b[i] == 0xFF && b[i + 1] != 0 && (b[i + 1] & 0xF8) != 0xD0)) {
        if (b[i] == 0xFF && (b[i + 1] & 0xF8) == 0xD0) s.restart_in_data = true;
        ++i;
      }
    }
  }
  return s;
}

// libjpeg's standard Huffman tables, as its defaults set them up.
std::map<int, std::vector<uint8_t>> StandardHuffmanTables() {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  c.in_color_space = JCS_RGB;
  c.input_components = 3;
  jpeg_set_defaults(&c);
  std::map<int, std::vector<uint8_t>> tables;
  for (int n = 0; n < 2; ++n) {
    for (auto [cls, t] :
         {std::pair{0, c.dc_huff_tbl_ptrs[n]}, std::pair{1, c.ac_huff_tbl_ptrs[n]}}) {
      std::vector<uint8_t> v(t->bits + 1, t->bits + 17);
      int count = 0;
      for (int k = 1; k <= 16; ++k) count += t->bits[k];
      v.insert(v.end(), t->huffval, t->huffval + count);
      tables[cls * 16 + n] = v;
    }
  }
  jpeg_destroy_compress(&c);
  return tables;
}

// What a plain libjpeg program writes for the picture with these settings,
// fed red, green, blue rows.
std::vector<uint8_t> ReferenceEncode(const TBitmap& picture, bool float_dct) {
  const int32_t w = picture.Width(), h = picture.Height();
  std::vector<uint8_t> rgb;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const TTriple p = picture.Pixel(x, y);
      rgb.insert(rgb.end(), {p.R, p.G, p.B});
    }
  return EncodeJpeg(w, h, 3, rgb, {.quality = 90, .float_dct = float_dct});
}

TEST_F(Save, WrittenFileIsBaselineJfifAtQuality90) {
  Paste(TexturedBitmap(257, 131));
  user.AnswerSave(Path("x.jpg"));
  SaveBy(0);
  const Segments s = Parse(ReadBytes(Path("x.jpg")));

  ASSERT_GE(s.markers.size(), 4u);
  EXPECT_EQ(s.markers.front(), 0xD8);
  EXPECT_EQ(s.markers[1], 0xE0) << "JFIF comes first";
  EXPECT_EQ(s.markers.back(), 0xD9);
  for (uint8_t m : s.markers) {
    const bool other_frame = m >= 0xC1 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    EXPECT_FALSE(other_frame) << "frame marker " << std::hex << int{m};
    EXPECT_NE(m, 0xDD) << "restart interval";
  }
  EXPECT_EQ(std::count(s.markers.begin(), s.markers.end(), 0xC0), 1) << "one baseline frame";
  EXPECT_EQ(std::count(s.markers.begin(), s.markers.end(), 0xDA), 1) << "one scan";
  EXPECT_FALSE(s.restart_in_data);

  // JFIF 1.01, no density unit, 1:1, no thumbnail.
  EXPECT_EQ(s.first.at(0xE0),
            (std::vector<uint8_t>{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
  // 8 bits, 131 x 257, Y 2 x 2 with table 0, Cb and Cr 1 x 1 with table 1.
  EXPECT_EQ(s.first.at(0xC0),
            (std::vector<uint8_t>{8, 0, 131, 1, 1, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
  // All three components interleaved, full spectrum, no successive approximation.
  EXPECT_EQ(s.first.at(0xDA), (std::vector<uint8_t>{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));

  ASSERT_EQ(s.quant.size(), 2u);
  EXPECT_EQ(s.quant.at(0), ScaledForQuality90InMarkerOrder(kLuminance));
  EXPECT_EQ(s.quant.at(1), ScaledForQuality90InMarkerOrder(kChrominance));
  EXPECT_EQ(s.huffman, StandardHuffmanTables()) << "standard tables, not optimised";
}

TEST_F(Save, WrittenBytesAreLibjpegsFloatDctEncodingOfThePicture) {
  const TBitmap picture = TexturedBitmap(257, 131);
  Paste(picture);
  user.AnswerSave(Path("x.jpg"));
  SaveBy(0);
  const auto written = ReadBytes(Path("x.jpg"));
  EXPECT_TRUE(written == ReferenceEncode(picture, /*float_dct=*/true));
  // The picture is one on which the choice of DCT shows.
  EXPECT_FALSE(written == ReferenceEncode(picture, /*float_dct=*/false));
}

TEST_F(Save, WrittenFileOpensAsThePictureWithinJpegError) {
  const struct {
    const char* what;
    TBitmap picture;
    int max_error;
    double mean_error;
  } cases[] = {
      {"solid colour", SolidBitmap(37, 29, TTriple{90, 30, 200}), 2, 1.0},
      {"colour waves", TexturedBitmap(257, 131), 32, 4.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Paste(c.picture);
    user.AnswerSave(Path("x.jpg"));
    SaveBy(0);
    user.Advance(200);
    user.AnswerOpen(Path("x.jpg"));
    user.Click("SpeedButton1");
    const TBitmap* opened = user.SlotBitmap("Image1");
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->Width(), c.picture.Width());
    ASSERT_EQ(opened->Height(), c.picture.Height());
    int worst = 0;
    double sum = 0;
    for (int32_t y = 0; y < opened->Height(); ++y)
      for (int32_t x = 0; x < opened->Width(); ++x) {
        const TTriple a = opened->Pixel(x, y), b = c.picture.Pixel(x, y);
        for (int d : {a.B - b.B, a.G - b.G, a.R - b.R}) {
          worst = std::max(worst, std::abs(d));
          sum += std::abs(d);
        }
      }
    EXPECT_LE(worst, c.max_error);
    EXPECT_LE(sum / (3.0 * opened->Width() * opened->Height()), c.mean_error);
    user.Click("SpeedButton7");
    user.Advance(200);
  }
}

}  // namespace
}  // namespace lumikado::testing
