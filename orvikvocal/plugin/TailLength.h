#pragma once

#include <cstdint>

namespace orvik {

// How long the strip goes on sounding after its input falls silent, in frames at `rate` (a rate
// the engine cannot use counts as kInitialHostSampleRate): the delay's echoes until they have
// fallen by 60 dB, then the reverb, fed by the last of them, until its slowest comb and its two
// allpasses have fallen as far. The knobs only scale the echoes and the reverb, never how long
// they last, so the length depends on the rate alone; about 3.3 s at 48 kHz.
uint32_t tailLengthInFrames(float rate) noexcept;

}  // namespace orvik
