#pragma once

#include <cstdint>

namespace orvik {

// What a host shows for a knob value: "GOLD" at home, else "more" above it and "less" below.
const char* knobDisplayText(float value) noexcept;

// A typed entry back to a knob value in 0..1: the display texts ("GOLD" gives home; "more" and
// "less" name no single value and are refused), or a number in 0..1, read the same in every
// locale ("0.7", " .25 "), optionally as a percentage ("70%"). Out-of-range numbers are clamped.
// Returns false, leaving `value` alone, for anything else.
bool knobValueFromText(const char* text, float& value) noexcept;

}  // namespace orvik
