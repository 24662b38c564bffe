// Long work (decoding, encoding, a large paste) and the user's way to stop it.
//
// A handler hands the work to the desktop (TDesktopServices::RunLongWork).
// The work touches no control, slot or field of the window: it gets its
// input before it starts and leaves its result in variables of the handler,
// which goes on with them once RunLongWork has returned. The window's desktop
// runs the work on another thread; the headless one runs it inline.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/texts.h"

namespace lumikado {

class TBitmap;

// The user stopped the work. It ends the handler as an error does, but the
// dispatch point shows no message: the handler leaves the window as a
// cancelled dialog would.
class EAbort : public Exception {
 public:
  EAbort() : Exception(texts::kAborted) {}
};

// What the work and the desktop share: the user's request to stop and how
// far the work has come. Safe to use from any thread.
class TProgress {
 public:
  TProgress() = default;
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  // The work calls this often (every few milliseconds): it raises EAbort once
  // the user has asked to stop and the work can still stop.
  void Poll() {
    if (Stopping()) throw EAbort();
  }
  // The same test without the throw, for code that must leave through its
  // own path (a codec's error exit).
  bool Stopping();

  // From here on the work runs to its end (a file is being replaced).
  void EndOfCancel() { cancellable_.store(false, std::memory_order_release); }
  bool Cancellable() const { return cancellable_.load(std::memory_order_acquire); }

  // Asked by the user, from any thread.
  void Cancel() { cancel_.store(true, std::memory_order_release); }
  bool CancelRequested() const { return cancel_.load(std::memory_order_acquire); }

  // How far the work has come, 0 to 1000.
  void SetPermille(int permille) { permille_.store(permille, std::memory_order_relaxed); }
  int Permille() const { return permille_.load(std::memory_order_relaxed); }

  // Called at each Stopping() on the work's own thread; lets a scripted
  // desktop press キャンセル at a chosen moment.
  std::function<void(TProgress&)> OnPoll;
  int64_t Polls() const { return polls_.load(std::memory_order_relaxed); }

  // Set before the work starts by a desktop that can show a reduced picture
  // of a photo being opened: the size of the area it would fill, in the
  // screen's pixels, and where the picture goes (called on any thread, with
  // the reduced picture, the full picture's size and its colour profile).
  // The screen's alone: no handler ever sees that picture.
  struct TReducedView {
    int32_t width = 0, height = 0;
    std::function<void(const TBitmap& picture, int32_t full_width, int32_t full_height,
                       const std::vector<uint8_t>& icc)>
        show;
  };
  TReducedView ReducedView;

 private:
  std::atomic<bool> cancel_{false};
  std::atomic<bool> cancellable_{true};
  std::atomic<int> permille_{0};
  std::atomic<int64_t> polls_{0};
};

// What the progress box says while the work runs.
// Edit: a change of the picture itself (a filter, a turn) on a large photo.
enum class TLongWorkKind { Open, Save, Paste, Edit };
std::string LongWorkText(TLongWorkKind kind);

using TLongWork = std::function<void(TProgress&)>;

// Whether the window's thread is running a handler (with the mirroring of
// the window after it). Work that must never slow the window, the
// read-ahead, waits at its polls meanwhile. Safe from any thread.
bool WindowBusy();
// Set by the application object around each handler.
void SetWindowBusy(bool busy);

// Runs the work through the application's desktop and returns when it has
// ended; an error of the work (EAbort included) is raised here, on the
// window's thread.
void RunLongWork(TLongWorkKind kind, const TLongWork& work);

}  // namespace lumikado
