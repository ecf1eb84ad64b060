#pragma once

// The hard cases of the engine's float32 maths: the inputs whose exact result lies so close to a
// float rounding midpoint that the fast evaluations cannot be trusted to round it, each with its
// correctly rounded result. HardCases.cpp is written by tools/mathcheck.
#include <cstdint>

#include "orvikvocal/engine/math/MathDetail.h"

namespace orvik::f32::detail {

struct HardCase {
    uint32_t input;   // float bits, ascending
    uint32_t result;  // float bits
};

struct HardCaseList {
    const HardCase* cases;
    int32_t count;
};

extern const HardCaseList kHardCases[kNumFns];  // indexed by Fn

}  // namespace orvik::f32::detail
