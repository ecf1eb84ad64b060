#pragma once

// The block-wise OrvikVocal strip as it was before its recurrences were overlapped, kept frozen
// so that the benchmark can measure the engine against it in the same run. It runs on an engine's
// memories and coefficients (prepared, knobs as they were last applied) with its own scratch.
#include <cstdint>

#include "orvikvocal/engine/VocalEngine.h"

namespace orvik::baseline {

// One block in place, as VocalEngine::process did: flush-to-zero for the call, non-finite input
// samples as 0, stretches of at most ChunkScratch::kFrames frames. Knob changes are not picked
// up (the benchmark moves no knobs).
void process(VocalEngine& engine, ChunkScratch& scratch, float* left, float* right,
             int32_t n) noexcept;

}  // namespace orvik::baseline
