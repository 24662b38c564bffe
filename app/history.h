// The history of the picture shown: a list of steps, each the whole value of
// the picture (app/picture_state.h) after one change, and the step on screen.
// Pixels are shared copy-on-write between the steps and the window, so a step
// costs only the stores no other step holds. A quarter turn keeps nothing but
// itself: the step before it is made again by turning its picture back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "app/picture_state.h"
#include "imaging/rotate.h"
#include "platform/longwork.h"

namespace lumikado {

class PictureHistory {
 public:
  // The memory the steps may hold: 1 GiB, or a quarter of the physical
  // memory when that is less.
  static size_t DefaultBudget();

  // Keeps `state` as the step after the one on screen, which it becomes; the
  // steps ahead are dropped. `turn` is the quarter turn that made it from the
  // step before. False (nothing kept) when it equals the step on screen.
  bool Record(PictureState state, std::optional<TQuarterTurn> turn);

  bool CanBack() const { return at_ > 0; }
  bool CanForward() const { return at_ + 1 < steps_.size(); }
  const PictureState& Current() const { return steps_[at_].state; }
  // Whether the step one back (-1) or forward (+1) keeps no view of its own
  // and is made by turning a picture kept.
  bool NeedsTurn(int direction) const;
  // That step, made whole.
  PictureState Neighbour(int direction, TProgress* progress) const;
  // The step on screen becomes `state`, a change that failed having left it.
  void Amend(PictureState state);
  // The window now shows the neighbour, `state` as it was made whole.
  void Moved(int direction, PictureState state);

  // Steps kept, the one on screen included, and whether older ones were let
  // go to stay within the budget.
  size_t Kept() const { return steps_.size(); }
  bool LetGo() const { return let_go_; }
  // Bytes of the pixel stores the steps hold.
  size_t Bytes() const;
  size_t Budget() const;

 private:
  struct Step {
    PictureState state;
    std::optional<TQuarterTurn> turn;  // made from the step before by this turn
  };
  // The step at i keeps no view while it is not on screen, when the next
  // step is a turn of it.
  void DropIfTurnedAfter(size_t i);
  TBitmap ViewOf(size_t i, TProgress* progress) const;
  void KeepWithinBudget();

  std::deque<Step> steps_;
  size_t at_ = 0;
  bool let_go_ = false;
};

class TForm1;

// One change of the picture, made while it lives: the value as the change
// leaves it becomes a step when the outermost one ends (a change made on the
// way of another is part of it). `turn` names a quarter turn.
class PictureStep {
 public:
  explicit PictureStep(TForm1& form, std::optional<TQuarterTurn> turn = std::nullopt);
  ~PictureStep();
  PictureStep(const PictureStep&) = delete;
  PictureStep& operator=(const PictureStep&) = delete;

 private:
  TForm1& form_;
  std::optional<TQuarterTurn> turn_;
  int exceptions_;
};

// For tests and benchmarks: while one lives, the history's budget is `bytes`.
class HistoryBudget {
 public:
  explicit HistoryBudget(size_t bytes);
  ~HistoryBudget();
  HistoryBudget(const HistoryBudget&) = delete;
  HistoryBudget& operator=(const HistoryBudget&) = delete;

 private:
  size_t before_;
};

}  // namespace lumikado
