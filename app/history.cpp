// The picture's history: the steps kept, going back and forward, and the two
// buttons and keys that do it.
#include "app/history.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <utility>

#include "app/form1.h"
#include "app/texts.h"
#include "platform/sysutils.h"
#include "retouch/edit_work.h"

namespace lumikado {

namespace {

constexpr size_t kMostHistoryBytes = size_t{1} << 30;
size_t budget_override = 0;

TQuarterTurn Inverse(TQuarterTurn turn) {
  return turn == TQuarterTurn::Clockwise ? TQuarterTurn::Anticlockwise : TQuarterTurn::Clockwise;
}

}  // namespace

size_t PictureHistory::DefaultBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return kMostHistoryBytes;
  return std::min(kMostHistoryBytes, static_cast<size_t>(pages) * static_cast<size_t>(page) / 4);
}

size_t PictureHistory::Budget() const {
  return budget_override != 0 ? budget_override : DefaultBudget();
}

HistoryBudget::HistoryBudget(size_t bytes) : before_(budget_override) { budget_override = bytes; }

HistoryBudget::~HistoryBudget() { budget_override = before_; }

bool PictureHistory::Record(PictureState state, std::optional<TQuarterTurn> turn) {
  if (!steps_.empty() && state == Current()) return false;
  if (!steps_.empty()) steps_.resize(at_ + 1);  // a new change drops the steps ahead
  steps_.push_back(Step{std::move(state), steps_.empty() ? std::nullopt : turn});
  at_ = steps_.size() - 1;
  if (at_ > 0) DropIfTurnedAfter(at_ - 1);
  KeepWithinBudget();
  return true;
}

void PictureHistory::DropIfTurnedAfter(size_t i) {
  if (i == at_ || i + 1 >= steps_.size() || !steps_[i + 1].turn) return;
  SlotsPart& slots = steps_[i].state.images;
  if (slots.CanStandIn()) slots.DropShown();
}

bool PictureHistory::NeedsTurn(int direction) const {
  return steps_[at_ + direction].state.images.ShownDropped();
}

TBitmap PictureHistory::ViewOf(size_t i, TProgress* progress) const {
  const SlotsPart& slots = steps_[i].state.images;
  if (!slots.ShownDropped()) return *slots.View();
  // The step after it is a turn of it (that is why it keeps no view); the
  // step before, when on screen, turns into it if it is a turn itself.
  if (i > 0 && i - 1 == at_ && steps_[i].turn)
    return TurnQuarter(*Current().images.View(), *steps_[i].turn, progress);
  return TurnQuarter(ViewOf(i + 1, progress), Inverse(*steps_[i + 1].turn), progress);
}

PictureState PictureHistory::Neighbour(int direction, TProgress* progress) const {
  const size_t i = at_ + direction;
  PictureState state = steps_[i].state;
  if (state.images.ShownDropped()) state.images.RestoreShown(ViewOf(i, progress));
  return state;
}

void PictureHistory::Amend(PictureState state) {
  if (state == Current()) return;
  steps_[at_].state = std::move(state);
  KeepWithinBudget();
}

void PictureHistory::Moved(int direction, PictureState state) {
  const size_t left = at_;
  at_ += direction;
  steps_[at_].state = std::move(state);
  // The step left keeps no view where a turn brings it back in one go: from
  // the step after it, or, going back, from the step before it that it is a
  // turn of.
  if (direction > 0 || steps_[left].turn) DropIfTurnedAfter(left);
}

size_t PictureHistory::Bytes() const {
  StoreList stores;
  for (const Step& step : steps_) step.state.images.AddStores(stores);
  std::unordered_set<const TPixelStore*> seen;
  size_t bytes = 0;
  for (const TPixelStore* store : stores) {
    const TPixelStore* holder = store->Holder();
    if (seen.insert(holder).second) bytes += holder->Bytes();
  }
  return bytes;
}

void PictureHistory::KeepWithinBudget() {
  const size_t budget = Budget();
  while (at_ > 0 && Bytes() > budget) {
    steps_.pop_front();
    --at_;
    steps_.front().turn.reset();  // the step it was turned from is gone
    let_go_ = true;
  }
}

// ---- the window's side ----

PictureStep::PictureStep(TForm1& form, std::optional<TQuarterTurn> turn)
    : form_(form), turn_(turn), exceptions_(std::uncaught_exceptions()) {
  // A slider moved since the last step is a step of its own, before this one.
  if (form_.step_depth_++ == 0) form_.RecordStep(std::nullopt);
}

PictureStep::~PictureStep() {
  if (--form_.step_depth_ != 0) return;
  try {
    // A change that failed made no step; what it left changed (the name of
    // a file that would not open) belongs to the step on screen.
    if (std::uncaught_exceptions() > exceptions_) {
      form_.history_.Amend(form_.KeepPicture());
    } else {
      form_.RecordStep(turn_);
    }
  } catch (...) {
    // Out of memory for the step's names: the change stands, unrecorded.
  }
}

PictureState TForm1::KeepPicture() const {
  return PictureState{view::SlotsOwner::Keep(*this), io::FilesOwner::Keep(*this),
                      retouch::SlidersOwner::Keep(*this)};
}

void TForm1::RecordStep(std::optional<TQuarterTurn> turn) {
  if (history_.Record(KeepPicture(), turn)) ShowHistory();
}

void TForm1::ShowHistory() {
  // A slider moved since the last step is a change: back keeps it as a step
  // first, and nothing is ahead any more.
  const bool moved = retouch::SlidersOwner::Keep(*this) != history_.Current().sliders;
  SpeedButton19->SetEnabled(history_.CanBack() || moved);
  SpeedButton20->SetEnabled(history_.CanForward() && !moved);
  if (TabSheet7->Visible()) Label6->SetCaption(EditHint());
}

std::string TForm1::EditHint() const {
  std::string hint = texts::kEditHint;
  hint += "\n\r";
  hint += texts::Format(texts::kHistoryKept, {IntToStr(static_cast<int>(history_.Kept() - 1))});
  if (history_.LetGo()) hint += texts::kHistoryLetGo;
  return hint;
}

void TForm1::PutPicture(const PictureState& state) {
  // A second pass of clearing still to come would empty what comes back.
  Timer1->SetEnabled(false);
  view::SlotsOwner::Put(*this, state.images);
  io::FilesOwner::Put(*this, state.files);
  retouch::SlidersOwner::Put(*this, state.sliders);
  // The title names the file of the picture that came back.
  NameFileInCaption();
  // The tab shown describes the picture that came back: no frame of the
  // picture before stays on it, and the size line names the new one.
  if (TabSheet2->Visible() && PictureShown()) {
    EnterTrimmingTab();
  } else {
    LeaveTrimmingTab();
  }
  if (TabSheet3->Visible()) ShowResizeFields();
}

void TForm1::StepBy(int direction) {
  if (step_depth_ > 0) return;  // a key during the long work of a change
  RecordStep(std::nullopt);     // a slider move not yet kept: forward brings it back
  if (direction < 0 ? !history_.CanBack() : !history_.CanForward()) return;
  PictureState state;
  if (history_.NeedsTurn(direction)) {
    // The step kept only the turn that leads to it: the picture on screen is
    // turned, as the turn buttons do, as long work when it is large.
    TBusyCursor busy;
    const TBitmap* shown = history_.Current().images.View();
    RunPixelEdit(*Image1, int64_t{shown->Width()} * shown->Height(), nullptr,
                 [&](TProgress& progress) { state = history_.Neighbour(direction, &progress); });
  } else {
    state = history_.Neighbour(direction, nullptr);
  }
  ++step_depth_;  // putting a step back is no step of its own
  try {
    PutPicture(state);
  } catch (...) {
    --step_depth_;
    throw;
  }
  --step_depth_;
  history_.Moved(direction, std::move(state));
  ShowHistory();
}

void TForm1::SpeedButton19Click(void* /*Sender*/) { StepBy(-1); }

void TForm1::SpeedButton20Click(void* /*Sender*/) { StepBy(1); }

}  // namespace lumikado
