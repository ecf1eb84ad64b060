#pragma once

#include <cstdint>

#include "VocalStripsIdentity.h"

namespace orvik {

// Four characters packed with the first in the most significant byte.
constexpr int32_t fourCharCode(char a, char b, char c, char d) noexcept {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

// Who the plug-in is, in every format. The VST 2.4 unique ID also names the plug-in in other
// formats' hand-over from VST 2 (the VST3 class ID is derived from it), so it never changes.
constexpr int32_t kUniqueId = fourCharCode('O', 'k', 'i', 'C');
constexpr int32_t kPluginVersion = ORVIK_VST2_VERSION;
constexpr const char* kEffectName = "Orvik Vocal";
constexpr const char* kVendorString = ORVIK_VENDOR_STRING;
constexpr const char* kProductString = ORVIK_PRODUCT_STRING;
constexpr const char* kProgramName = "GOLD";

}  // namespace orvik
