// Placeholder until tools/mathcheck writes the tables.
#include "orvikvocal/engine/math/HardCases.h"

namespace orvik::f32::detail {

const HardCaseList kHardCases[kNumFns] = {};

}  // namespace orvik::f32::detail
