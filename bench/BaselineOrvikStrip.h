#pragma once

// The block-wise OrvikVocal strip as it was before its recurrences were overlapped, kept frozen
// so that the benchmark can measure the engine against it in the same run. It runs on an engine's
// memories and coefficients (prepared, knobs as they were last applied) with its own scratch.
#include <cstdint>

#include "orvikvocal/engine/VocalEngine.h"

namespace orvik::baseline {

// The working arrays of one stretch, as the engine's scratch was then.
struct Scratch {
    static constexpr int32_t kFrames = 128;  // shorter than every reverb ring
    float signal[2 * kFrames];
    float work[2 * kFrames];
    float band[2 * kFrames];
};

// One block in place, as VocalEngine::process did: flush-to-zero for the call, non-finite input
// samples as 0, stretches of at most Scratch::kFrames frames. Knob changes are not picked
// up (the benchmark moves no knobs).
void process(VocalEngine& engine, Scratch& scratch, float* left, float* right, int32_t n) noexcept;

}  // namespace orvik::baseline
