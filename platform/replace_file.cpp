// Replacing a file whole: the new bytes appear under the target's name all at
// once, or not at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/jpeg.h"
#include "platform/sysutils.h"

namespace lumikado {

namespace {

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
  std::string name = ".lumikado-";
  for (int i = 0; i < 6; ++i) name += kChars[random() % (sizeof kChars - 1)];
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

  // The bytes go into a file without a name, which vanishes by itself when
  // the write fails or the process dies; it gets a name only once it is
  // whole, and the rename then puts it in place of the target.
  std::string temporary;
  bool named = false;
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    int err = FillFile(fd, replaced, bytes);
    if (!err) err = LinkUnnamed(fd, dir, &temporary);
    ::close(fd);  // the data are synced: a late error here loses nothing
    named = err == 0;
    if (err && err != ENOENT) fail(err);  // ENOENT: it cannot be named; write it again below
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    fail(errno);
  }
  // File systems without unnamed files: a named hidden file beside the target.
  if (!named) {
    temporary = (dir / ".lumikado-XXXXXX").string();
    fd = ::mkstemp(temporary.data());
    if (fd < 0) fail(errno);
    int err = FillFile(fd, replaced, bytes);
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
      ::unlink(temporary.c_str());
      fail(err);
    }
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    fail(err);
  }
  // The new name lasts only once the folder is on disk too. The file is
  // already whole, so a failure here is not worth an error.
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

}  // namespace lumikado
