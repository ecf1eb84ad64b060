#pragma once

#include <cstdint>

#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {

// How long the strip keeps sounding after its input falls silent, in frames at the engine's
// sample rate: the time for the echoes of the feedback delay and then the reverb's combs to
// decay by 60 dB (a reverberation-time measure). Read from the engine's own delay time, delay
// feedback, comb and allpass lengths and comb feedback, so it follows them. Allocates nothing.
uint32_t stripTailFrames(const VocalEngine& engine) noexcept;

}  // namespace orvik
