// The arithmetic of the resize tab's two linked size fields.
#pragma once

#include <cstdint>

namespace lumikado {

// The value the other field follows with when one field reads n, for a
// working copy of this_side along the typed field's axis and other_side
// along the other: n x other_side / this_side, the product 32-bit (it
// wraps), the quotient in floating point, rounded half to even. Raises the
// floating-point division-by-zero error when this_side is 0.
int64_t LinkedSide(int32_t n, int32_t this_side, int32_t other_side);

}  // namespace lumikado
