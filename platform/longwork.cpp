#include "platform/longwork.h"

#include "platform/form.h"

namespace lumikado {

bool TProgress::Stopping() {
  polls_.fetch_add(1, std::memory_order_relaxed);
  if (OnPoll) OnPoll(*this);
  return CancelRequested() && Cancellable();
}

std::string LongWorkText(TLongWorkKind kind) {
  switch (kind) {
    case TLongWorkKind::Open:
      return "画像を読み込んでいます…";
    case TLongWorkKind::Save:
      return "画像を保存しています…";
    case TLongWorkKind::Paste:
      return "画像を貼り付けています…";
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
