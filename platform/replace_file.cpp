// Replacing a file whole: the new bytes appear under the target's name all at
// once, or not at all.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/exceptions.h"
#include "platform/jpeg.h"
#include "platform/sysutils.h"

namespace lumikado {

TReplaceFileHooks& ReplaceFileHooks() {
  static TReplaceFileHooks hooks;
  return hooks;
}

namespace {

void AfterStep(TReplaceStep step) {
  if (ReplaceFileHooks().after_step) ReplaceFileHooks().after_step(step);
}

// The names of our temporary files: the prefix and six letters or digits.
constexpr char kTemporaryPrefix[] = ".lumikado-";
constexpr size_t kTemporaryLetters = 6;

bool IsTemporaryName(const char* name) {
  const size_t prefix = sizeof kTemporaryPrefix - 1;
  if (std::strncmp(name, kTemporaryPrefix, prefix) != 0) return false;
  if (std::strlen(name) != prefix + kTemporaryLetters) return false;
  for (const char* p = name + prefix; *p; ++p) {
    const char c = *p;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// flock that waits a little for a lock held a short while (another save
// cleaning the folder) and then gives up: the folder's lock is a courtesy
// among our own processes, and a save must not hang on it.
bool LockFolder(int dir_fd, int operation) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (::flock(dir_fd, operation | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Removes the temporary files that saves killed before their rename left in
// the folder. Every save of ours holds the folder's lock shared from before
// its temporary file has a name until it is renamed; whoever holds the lock
// alone knows that no running save owns one, and that each left is debris.
void RemoveStrayTemporaries(int dir_fd) {
  const int list_fd = ::dup(dir_fd);
  if (list_fd < 0) return;
  DIR* list = ::fdopendir(list_fd);
  if (!list) {
    ::close(list_fd);
    return;
  }
  std::vector<std::string> stray;
  while (const dirent* entry = ::readdir(list)) {
    if (IsTemporaryName(entry->d_name)) stray.emplace_back(entry->d_name);
  }
  ::closedir(list);
  for (const std::string& name : stray) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(dir_fd, name.c_str(), 0);
  }
}

// Writes everything; returns 0 or the error.
int WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Owner, mode, bytes and a sync: everything the new file needs before it gets
// the target's name. Returns 0 or the error.
int FillFile(int fd, const struct stat* replaced, std::span<const uint8_t> bytes) {
  mode_t mode;
  if (replaced) {
    mode = replaced->st_mode & 07777;
    // Keeps the owner when an administrator saves someone else's file; an
    // ordinary user cannot give files away, and that failure is harmless.
    [[maybe_unused]] int ignored = ::fchown(fd, replaced->st_uid, replaced->st_gid);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) return errno;
  if (int err = WriteAll(fd, bytes)) return err;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

// A fixed short prefix: the target's own name may already be as long as a
// name can be.
std::string TemporaryName(const std::filesystem::path& dir) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::minstd_rand random(std::random_device{}());
  std::string name = kTemporaryPrefix;
  for (size_t i = 0; i < kTemporaryLetters; ++i) name += kChars[random() % (sizeof kChars - 1)];
  return (dir / name).string();
}

// Gives an unnamed file a name in its folder. Returns 0, or the error;
// ENOENT means that /proc is missing and the file is still unnamed.
int LinkUnnamed(int fd, const std::filesystem::path& dir, std::string* name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = TemporaryName(dir);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno == EEXIST) continue;
    if (errno != ENOENT) return errno;
    // No /proc: the direct way, which needs a privilege.
    if (::linkat(fd, "", AT_FDCWD, name->c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) continue;
    return ENOENT;
  }
  return EEXIST;
}

}  // namespace

void WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes) {
  namespace fs = std::filesystem;
  const std::string shown = ExpandFileName(path);
  auto fail = [&](int err) { throw EFCreateError(shown, SysErrorMessage(err)); };

  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) fail(EISDIR);
  // Renaming over a device or a pipe would destroy it instead of writing to it.
  if (exists && !S_ISREG(st.st_mode)) fail(EINVAL);
  // A file we may not write stays as it is, even where the folder would let
  // us replace it.
  if (exists && ::access(path.c_str(), W_OK) != 0) fail(errno);
  const struct stat* replaced = exists ? &st : nullptr;

  // Replace the link's target, not the link.
  std::error_code ec;
  fs::path target = fs::path(path);
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved;
  }
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";

  // The folder's lock: shared while our temporary file has a name, taken
  // alone first to clear away what killed saves left. Where the folder
  // cannot be opened or locked, the save goes on without either.
  struct FolderLock {
    int fd = -1;
    ~FolderLock() {
      if (fd >= 0) ::close(fd);  // also releases the lock
    }
  } folder;
  folder.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd >= 0) {
    if (::flock(folder.fd, LOCK_EX | LOCK_NB) == 0) {
      RemoveStrayTemporaries(folder.fd);
      LockFolder(folder.fd, LOCK_SH);
    } else {
      LockFolder(folder.fd, LOCK_SH);
    }
  }
  AfterStep(TReplaceStep::kFolderLocked);

  // The bytes go into a file without a name, which vanishes by itself when
  // the write fails or the process dies; it gets a name only once it is
  // whole, and the rename then puts it in place of the target.
  std::string temporary;
  bool named = false;
  int fd = ReplaceFileHooks().unnamed_files
               ? ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
               : (errno = EOPNOTSUPP, -1);
  if (fd >= 0) {
    AfterStep(TReplaceStep::kCreated);
    int err = FillFile(fd, replaced, bytes);
    if (!err) AfterStep(TReplaceStep::kWritten);
    if (!err) err = LinkUnnamed(fd, dir, &temporary);
    ::close(fd);  // the data are synced: a late error here loses nothing
    named = err == 0;
    if (err && err != ENOENT) fail(err);  // ENOENT: it cannot be named; write it again below
    if (named) AfterStep(TReplaceStep::kNamed);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    fail(errno);
  }
  // File systems without unnamed files: a named hidden file beside the target.
  if (!named) {
    temporary = (dir / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
    fd = ::mkstemp(temporary.data());
    if (fd < 0) fail(errno);
    AfterStep(TReplaceStep::kCreated);
    int err = FillFile(fd, replaced, bytes);
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
      ::unlink(temporary.c_str());
      fail(err);
    }
    AfterStep(TReplaceStep::kWritten);
    AfterStep(TReplaceStep::kNamed);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    fail(err);
  }
  AfterStep(TReplaceStep::kRenamed);
  // The new name lasts only once the folder is on disk too. The file is
  // already whole, so a failure here is not worth an error.
  if (folder.fd >= 0) ::fsync(folder.fd);
}

}  // namespace lumikado
