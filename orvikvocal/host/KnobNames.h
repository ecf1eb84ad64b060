#pragma once

namespace orvik {

// Indexed by parameter index, which is also the editor's knob position and
// the value's position in the state chunk.
inline constexpr int kKnobNameCount = 8;
inline constexpr const char* const knobNames[kKnobNameCount] = {
    "Low", "Comp", "Air", "Deess", "Body", "Delay", "Verb", "Out",
};

}  // namespace orvik
