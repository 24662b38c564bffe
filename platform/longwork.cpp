#include "platform/longwork.h"

#include "platform/form.h"
#include "platform/texts.h"

namespace lumikado {

bool TProgress::Stopping() {
  polls_.fetch_add(1, std::memory_order_relaxed);
  if (OnPoll) OnPoll(*this);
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
  return {};
}

void TDesktopServices::RunLongWork(TLongWorkKind /*kind*/, const TLongWork& work) {
  TProgress progress;
  work(progress);
}

void RunLongWork(TLongWorkKind kind, const TLongWork& work) {
  Application->RunLongWork(kind, work);
}

}  // namespace lumikado
