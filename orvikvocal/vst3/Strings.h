#pragma once

#include <cstddef>

#include "orvikvocal/vst3/Interfaces.h"

namespace orvik::vst3 {

// Bounded copies between the plug-in's ASCII texts and the interfaces' fixed string fields. Each
// copy stops one short of the field and fills the rest with zeros, so the field always ends in one.
template <size_t N>
void copyText(char8 (&out)[N], const char* text) noexcept {
    size_t i = 0;
    for (; i + 1 < N && text[i] != '\0'; ++i) out[i] = text[i];
    for (; i < N; ++i) out[i] = 0;
}

inline void copyText(char16* out, size_t size, const char* text) noexcept {
    size_t i = 0;
    for (; i + 1 < size && text[i] != '\0'; ++i) out[i] = static_cast<char16>(static_cast<unsigned char>(text[i]));
    for (; i < size; ++i) out[i] = 0;
}

template <size_t N>
void copyText(char16 (&out)[N], const char* text) noexcept {
    copyText(out, N, text);
}

// A host's UTF-16 text as ASCII for the knob text parser. Neither a character outside ASCII nor
// a text longer than N - 1 characters can be a valid entry: both come out as a text that no
// parser accepts.
template <size_t N>
void asciiOf(const Vst::TChar* text, char (&out)[N]) noexcept {
    constexpr char kInvalid = '\x7f';
    size_t i = 0;
    for (; text != nullptr && i + 1 < N && text[i] != 0; ++i)
        out[i] = static_cast<uint32_t>(text[i]) < 0x80u ? static_cast<char>(text[i]) : kInvalid;
    if (text != nullptr && i + 1 == N && text[i] != 0) {
        out[0] = kInvalid;
        i = 1;
    }
    out[i] = '\0';
}

}  // namespace orvik::vst3
