#pragma once

#include <cstdint>
#include <iterator>

namespace orvik {

// The eight knobs. A knob's position in this table is its index everywhere: the VST parameter
// index, the editor's knob position and the value's slot in the state chunk.
inline constexpr const char* const knobNames[] = {
    "Low", "Comp", "Air", "Deess", "Body", "Delay", "Verb", "Out",
};
inline constexpr int kNumKnobs = static_cast<int>(std::size(knobNames));

enum KnobIndex : int32_t {
    kKnobLow,
    kKnobComp,
    kKnobAir,
    kKnobDeess,
    kKnobBody,
    kKnobDelay,
    kKnobVerb,
    kKnobOut,
};
static_assert(kKnobOut + 1 == kNumKnobs, "one index per name");

// Every knob's home setting, which the host display and the editor call "GOLD": where a new
// instance starts and where a double-click in the editor sends a knob.
inline constexpr float kKnobHome = 0.5f;

}  // namespace orvik
