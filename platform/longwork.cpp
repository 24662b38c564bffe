/*
 * Keeps the flag that says a handler is running, counts each stop check (letting a scripted hook
 * act first), gives the progress box's text for each kind of work, and lets the headless desktop
 * run work inline.
 */
#include "platform/longwork.h"

#include "platform/form.h"
#include "platform/texts.h"

namespace lumikado {

namespace {
std::atomic<bool> window_busy{false};
}  // namespace

bool WindowBusy() { return window_busy.load(std::memory_order_relaxed); }

void SetWindowBusy(bool busy) { window_busy.store(busy, std::memory_order_relaxed); }

bool TProgress::Stopping() {
  polls_.fetch_add(1, std::memory_order_relaxed);
  if (OnPoll) OnPoll(*this);
  // A stop asked after EndOfCancel is ignored, so the work runs on to its end.
  return CancelRequested() && Cancellable();
}

std::string LongWorkText(TLongWorkKind kind) {
  switch (kind) {
    case TLongWorkKind::Open:
      return texts::kOpening;
    case TLongWorkKind::Save:
      return texts::kSaving;
    case TLongWorkKind::Paste:
      return texts::kPasting;
    case TLongWorkKind::Edit:
      return texts::kEditing;
  }
  // Reached only for a value outside the enum's four.
  return {};
}

void TDesktopServices::RunLongWork(TLongWorkKind /*kind*/, const TLongWork& work) {
  TProgress progress;
  // Runs inline with a fresh TProgress; any exception from the work, EAbort included, passes
  // straight to the caller.
  work(progress);
}

void RunLongWork(TLongWorkKind kind, const TLongWork& work) {
  Application->RunLongWork(kind, work);
}

}  // namespace lumikado
