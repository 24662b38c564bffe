// The table of kernels of every vector set: each operation's file compiles
// its own kernels for every set Highway targets, and the probe below lets
// Highway's own dispatch choose each set in turn, so that one Kernels holds
// every operation's kernels of one set.
#include "imaging/kernels.h"

#include <hwy/highway.h>
#include <hwy/targets.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace lumikado::simd {

namespace {

// Every set Highway compiled and this processor runs, the baseline first.
std::vector<Kernels> Probe() {
  std::vector<Kernels> sets;
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
    // Best first in Highway's list.
    sets.insert(sets.begin(), Kernels{{ChosenResampleKernels()},
                                      {ChosenHalvingKernels()},
                                      {ChosenDoublingKernels()},
                                      {ChosenAdjustKernels()},
                                      {ChosenBoxKernels()},
                                      hwy::TargetName(target)});
  }
  hwy::SetSupportedTargetsForTest(0);
  hwy::GetChosenTarget().Update(hwy::SupportedTargets());
  return sets;
}

bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

}  // namespace

const std::vector<const Kernels*>& Supported() {
  static const std::vector<Kernels> tables = Probe();
  static const std::vector<const Kernels*> sets = [] {
    std::vector<const Kernels*> pointers(tables.size());
    for (size_t i = 0; i < tables.size(); ++i) pointers[i] = &tables[i];
    return pointers;
  }();
  return sets;
}

const Kernels& Baseline() { return *Supported().front(); }

const Kernels& Best() {
  static const Kernels* const chosen = [] {
    const char* wanted = std::getenv("LUMIKADO_SIMD_TARGET");
    if (wanted && *wanted) {
      if (SameName(wanted, "BASELINE")) return &Baseline();
      for (const Kernels* k : Supported())
        if (SameName(wanted, k->name)) return k;
    }
    return Supported().back();
  }();
  return *chosen;
}

}  // namespace lumikado::simd
