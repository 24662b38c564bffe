#include "platform/read_ahead.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/jpeg_preview.h"
#include "platform/longwork.h"

namespace lumikado {

namespace {

constexpr size_t kMostReadAheadBytes = size_t{512} << 20;
constexpr size_t kLeastReadAheadBytes = size_t{320} << 20;

// The read-ahead yields the processor to everything else, the window's own
// work first: the scheduler's idle class, or the lowest niceness where that
// is refused.
void LowerOwnPriority() {
  sched_param param{};
  if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0) return;
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

// Thrown on the worker when a file would take more than the budget leaves.
struct BeyondBudget {};

}  // namespace

DecodedPhoto ReadPhoto(const std::string& path, TProgress& progress, bool& header_read,
                       const std::function<void(const TJPEGImage&)>& before_decode) {
  TJPEGImage jpeg;
  jpeg.LoadFromFile(path, &progress);
  header_read = true;
  progress.Poll();
  if (before_decode) before_decode(jpeg);
  DecodedPhoto photo;
  {
    // A quick look for the screen meanwhile, when the desktop shows one.
    const TReducedDecodeBeside quick_look(jpeg, progress);
    jpeg.DecodeTo(photo.picture, &progress);
  }
  photo.metadata = jpeg.Metadata();
  photo.ends_early = jpeg.EndsEarly();
  photo.name = jpeg.Name();
  photo.identity = jpeg.Identity();
  return photo;
}

ReadAhead::ReadAhead(size_t budget) : budget_(budget) {}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    for (Entry& e : entries_)
      if (e.progress) e.progress->Cancel();
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

size_t ReadAhead::DefaultBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return kLeastReadAheadBytes;
  const size_t eighth = static_cast<size_t>(pages) * static_cast<size_t>(page) / 8;
  return std::clamp(eighth, kLeastReadAheadBytes, kMostReadAheadBytes);
}

void ReadAhead::SetEnabled(bool on) {
  if (!on) Stop();
  enabled_ = on;
}

void ReadAhead::SetPollHook(std::function<void(TProgress&)> hook) {
  std::lock_guard lock(mutex_);
  poll_hook_ = std::move(hook);
}

void ReadAhead::Want(const std::vector<std::string>& paths) {
  std::vector<Entry> dropped;  // freed once the lock is let go
  {
    std::lock_guard lock(mutex_);
    std::vector<Entry> wanted;
    for (const std::string& path : enabled_ ? paths : std::vector<std::string>{}) {
      if (std::any_of(wanted.begin(), wanted.end(), [&](const Entry& e) { return e.path == path; }))
        continue;
      auto old = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& e) { return e.path == path; });
      if (old == entries_.end()) {
        Entry fresh;
        fresh.id = next_id_++;
        fresh.path = path;
        wanted.push_back(std::move(fresh));
        continue;
      }
      // Refused for what others held then: it may fit now.
      if (old->state == State::kTooLarge && old->bytes <= budget_) old->state = State::kWaiting;
      wanted.push_back(std::move(*old));
      entries_.erase(old);
    }
    for (Entry& e : entries_) {
      if (e.progress) e.progress->Cancel();
      dropped.push_back(std::move(e));
    }
    entries_ = std::move(wanted);
    if (!entries_.empty() && !worker_.joinable()) worker_ = std::thread([this] { Run(); });
  }
  changed_.notify_all();
}

std::optional<DecodedPhoto> ReadAhead::Take(const std::string& path) {
  std::optional<DecodedPhoto> photo;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.path == path; });
    if (it == entries_.end()) return std::nullopt;
    if (it->progress) it->progress->Cancel();
    if (it->state == State::kDone) photo = std::move(it->photo);
    entries_.erase(it);
  }
  changed_.notify_all();
  // Changed or replaced since it was read: the file is read again.
  if (photo && FileIdentityOf(path) != photo->identity) photo.reset();
  return photo;
}

void ReadAhead::WaitUntilIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] {
    return !decoding_ && std::none_of(entries_.begin(), entries_.end(),
                                      [](const Entry& e) { return e.state == State::kWaiting; });
  });
}

std::vector<std::string> ReadAhead::Wanted() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const Entry& e : entries_) paths.push_back(e.path);
  return paths;
}

std::vector<std::string> ReadAhead::Held() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const Entry& e : entries_)
    if (e.state == State::kDone) paths.push_back(e.path);
  return paths;
}

ReadAhead::Entry* ReadAhead::Find(uint64_t id) {
  auto it =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
  return it == entries_.end() ? nullptr : &*it;
}

size_t ReadAhead::ReservedBytes() const {
  size_t bytes = 0;
  for (const Entry& e : entries_)
    if (e.state == State::kDone || e.state == State::kDecoding) bytes += e.bytes;
  return bytes;
}

void ReadAhead::Run() {
  if (idle_priority_) LowerOwnPriority();
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return quit_ || std::any_of(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.state == State::kWaiting; });
    });
    if (quit_) return;
    Decode(lock, *std::find_if(entries_.begin(), entries_.end(),
                               [](const Entry& e) { return e.state == State::kWaiting; }));
  }
}

void ReadAhead::Decode(std::unique_lock<std::mutex>& lock, Entry& entry) {
  const uint64_t id = entry.id;
  const std::string path = entry.path;
  auto progress = std::make_shared<TProgress>();
  // The window's own work first: while a handler runs, the decode waits at
  // its polls, so that it takes neither a core nor the caches from the
  // handler's strips and the redraw after them. A stop ends the wait.
  progress->OnPoll = [hook = poll_hook_](TProgress& p) {
    while (WindowBusy() && !p.CancelRequested())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (hook) hook(p);
  };
  entry.state = State::kDecoding;
  entry.bytes = 0;
  entry.progress = progress;
  decoding_ = true;
  lock.unlock();

  std::optional<DecodedPhoto> photo;
  bool too_large = false;
  size_t need = 0;
  try {
    bool header_read = false;
    photo = ReadPhoto(path, *progress, header_read, [&](const TJPEGImage& jpeg) {
      need = jpeg.Bytes().size() + static_cast<size_t>(jpeg.DecodeMemory());
      std::lock_guard reserve(mutex_);
      Entry* e = Find(id);
      if (!e || ReservedBytes() + need > budget_) throw BeyondBudget{};
      e->bytes = need;
    });
  } catch (const BeyondBudget&) {
    too_large = true;
  } catch (...) {
    // Unreadable, stopped or out of memory: an open of it reads it itself
    // and says what is wrong.
  }

  lock.lock();
  decoding_ = false;
  if (Entry* e = Find(id)) {
    e->progress.reset();
    if (photo) {
      e->state = State::kDone;
      e->bytes = static_cast<size_t>(photo->picture.Width()) * 3 *
                 static_cast<size_t>(photo->picture.Height());
      e->photo = std::exchange(photo, std::nullopt);
    } else {
      e->state = too_large ? State::kTooLarge : State::kFailed;
      e->bytes = too_large ? need : 0;
    }
  }
  changed_.notify_all();
  if (photo) {
    // No longer wanted: freed without the lock.
    lock.unlock();
    photo.reset();
    lock.lock();
  }
}

}  // namespace lumikado
