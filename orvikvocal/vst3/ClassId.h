#pragma once

#include <cstdint>

#include "orvikvocal/plugin/PluginIdentity.h"
#include "orvikvocal/vst3/Interfaces.h"

namespace orvik::vst3 {

// The processor's class ID follows the rule by which VST3 hosts find the VST3 successor of a
// VST 2 plug-in in a project saved with the VST 2 version: the 32 hexadecimal digits of
//   "VST" (56 53 54), the VST 2.4 unique ID as four bytes, most significant first ('OkiC'),
//   the first nine characters of the VST 2.4 effect name in lower case ("orvik voc"), zero-padded,
// read as a class ID string, that is as the four 32-bit words below. On Linux the 16 bytes are
// that text itself, "VSTOkiCorvik voc"; on Windows the class ID has the COM GUID layout, whose
// first three fields are stored little-endian (INLINE_UID does both).
namespace classid {

constexpr char lowerCase(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr uint32_t nameByte(int32_t i) noexcept {
    int32_t length = 0;
    while (kEffectName[length] != '\0') ++length;
    return i < length ? static_cast<uint32_t>(static_cast<unsigned char>(lowerCase(kEffectName[i]))) : 0u;
}

constexpr uint32_t uidByte(int32_t i) noexcept { return (static_cast<uint32_t>(kUniqueId) >> (8 * (3 - i))) & 0xFFu; }

constexpr uint32_t word(uint32_t a, uint32_t b, uint32_t c, uint32_t d) noexcept {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

constexpr uint32_t kWord1 = word('V', 'S', 'T', uidByte(0));
constexpr uint32_t kWord2 = word(uidByte(1), uidByte(2), uidByte(3), nameByte(0));
constexpr uint32_t kWord3 = word(nameByte(1), nameByte(2), nameByte(3), nameByte(4));
constexpr uint32_t kWord4 = word(nameByte(5), nameByte(6), nameByte(7), nameByte(8));

}  // namespace classid

inline const TUID kProcessorClassId = INLINE_UID(classid::kWord1, classid::kWord2, classid::kWord3, classid::kWord4);

}  // namespace orvik::vst3
