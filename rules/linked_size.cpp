/*
 * Scales the value typed in one size field to the value of the linked field.
 */
#include "rules/linked_size.h"

#include "platform/sysutils.h"

namespace lumikado {

int64_t LinkedSide(int32_t n, int32_t this_side, int32_t other_side) {
  // For example, n = 800 on a 1600 x 1200 copy gives 800 x 1200 / 1600 = 600.
  return Round(FDiv(Mul32(n, other_side), this_side));
}

}  // namespace lumikado
