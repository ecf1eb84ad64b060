#pragma once

// Number parsing that ignores the process locale: "0.7" means seven tenths everywhere.

#include <optional>
#include <string_view>

namespace render {

// The whole text as a finite number (surrounding spaces allowed), or nothing.
std::optional<double> parseNumber(std::string_view text);

// The number that a display text starts with ("120 Hz" -> 120, "-6.5 dB" -> -6.5), or nothing.
std::optional<double> leadingNumber(std::string_view text);

// Case-insensitive ASCII comparison, for parameter and preset names.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace render
