#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "orvikvocal/vst2/Vst2Interface.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback hostCallback);

namespace fuzzing {

// A broken expectation is a crash for libFuzzer: it keeps the input and stops.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

// A knob value as a saved chunk stores it: four bytes, little-endian.
inline float littleEndianFloat(const uint8_t* bytes) {
    uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(bytes[b]) << (8 * b);
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

inline intptr_t dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                         float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// Every knob value a host can read is in 0..1.
inline void checkKnobsInRange(AEffect* effect) {
    for (int32_t k = 0; k < 8; ++k) {
        const float v = effect->getParameter(effect, k);
        FUZZ_CHECK(v >= 0.0f && v <= 1.0f);
    }
}

// A short block of a finite test signal comes out finite and within the soft clipper's +-1.2.
inline void checkAudioIsSound(AEffect* effect, int32_t frames) {
    float left[256];
    float right[256];
    if (frames > 256) frames = 256;
    for (int32_t i = 0; i < frames; ++i) {
        left[i] = 0.8f * static_cast<float>(std::sin(0.07 * i));
        right[i] = (i % 31 == 0) ? 1.0f : -0.1f;
    }
    float* in[2] = {left, right};
    effect->processReplacing(effect, in, in, frames);
    for (int32_t i = 0; i < frames; ++i) {
        FUZZ_CHECK(std::isfinite(left[i]) && std::fabs(left[i]) <= 1.2f);
        FUZZ_CHECK(std::isfinite(right[i]) && std::fabs(right[i]) <= 1.2f);
    }
}

}  // namespace fuzzing
