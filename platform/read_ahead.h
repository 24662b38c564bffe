// Opening a photo file, and the folder's neighbours of the photo shown read
// ahead on a worker, so that 前の画像 and 次の画像 show them at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/bitmap.h"
#include "platform/jpeg.h"
#include "platform/longwork.h"
#include "platform/metadata.h"
#include "platform/sysutils.h"

namespace lumikado {

// A photo file as an open shows it.
struct DecodedPhoto {
  TBitmap picture;
  TPhotoMetadata metadata;
  bool ends_early = false;  // the file was cut short
  std::string name;         // the full path, as a message names the file
  TFileIdentity identity;   // the file as it was read
};

// Reads and decodes the file at path: what every open runs, and the
// read-ahead too, so that a photo read ahead is the one an open would show.
// While the decode runs, the progress's reduced view (if any) gets a quick
// look. `header_read` is set once the file was read and its header
// accepted; `before_decode` sees the file then and may refuse it by a throw.
DecodedPhoto ReadPhoto(const std::string& path, TProgress& progress, bool& header_read,
                       const std::function<void(const TJPEGImage&)>& before_decode = {});

// The files wanted ahead, decoded one after another on one worker thread of
// the lowest priority, each kept with the file's identity as it was read.
// The window's thread asks for files and takes them; the worker decodes
// into values of its own and touches nothing else, so the window stays as
// it would be without it. Off until enabled.
class ReadAhead {
 public:
  // What the decoded files, the one being decoded with its working memory
  // included, may hold at most.
  explicit ReadAhead(size_t budget = DefaultBudget());
  // Stops the decode in progress at its next poll and waits for the worker.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // 512 MiB: two 45 MP neighbours (8192 x 5464, 134 MB each) held, and the
  // file and working memory of a decode besides; an eighth of the memory on
  // a smaller machine, but never less than 320 MiB, what one 45 MP photo
  // takes while it is decoded (its picture, its file and, for a
  // progressive file, libjpeg's coefficients).
  static size_t DefaultBudget();

  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }
  // Benchmarks that time what comes after the read-ahead: its worker at the
  // usual priority, which on a busy machine reaches the end at all. Before
  // the first Want.
  void SetIdlePriority(bool idle) { idle_priority_ = idle; }

  // The files to hold, the first the most wanted. A file wanted before keeps
  // what was read of it; every other one is dropped, its decode stopped.
  void Want(const std::vector<std::string>& paths);
  void Stop() { Want({}); }

  // The photo at path if it was read ahead whole and the file there is still
  // the one that was read; it is no longer held then. Nothing otherwise (not
  // read yet, changed or replaced on disk since, unreadable, beyond the
  // budget): the caller reads the file itself. A decode of it still running
  // is stopped, as the caller's own decode comes first.
  std::optional<DecodedPhoto> Take(const std::string& path);

  // Waits until the worker has nothing left to decode.
  void WaitUntilIdle();
  // The files held or still to be read, in the order they are wanted.
  std::vector<std::string> Wanted() const;
  // The files held whole.
  std::vector<std::string> Held() const;

  // Tests: called at every poll of each decode, on the worker (see
  // TProgress::OnPoll).
  void SetPollHook(std::function<void(TProgress&)> hook);

 private:
  enum class State { kWaiting, kDecoding, kDone, kFailed, kTooLarge };
  struct Entry {
    uint64_t id = 0;
    std::string path;
    State state = State::kWaiting;
    std::optional<DecodedPhoto> photo;
    // Held by a photo (kDone), reserved by its decode (kDecoding), or asked
    // for beyond what was free (kTooLarge).
    size_t bytes = 0;
    std::shared_ptr<TProgress> progress;  // while decoding
  };

  void Run();
  void Decode(std::unique_lock<std::mutex>& lock, Entry& entry);
  Entry* Find(uint64_t id);
  size_t ReservedBytes() const;  // with the lock held

  const size_t budget_;
  bool enabled_ = false;
  bool idle_priority_ = true;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;  // in the order they are wanted
  uint64_t next_id_ = 1;
  bool decoding_ = false;
  bool quit_ = false;
  std::function<void(TProgress&)> poll_hook_;
  std::thread worker_;
};

}  // namespace lumikado
