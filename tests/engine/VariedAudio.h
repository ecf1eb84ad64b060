#pragma once

// A long, varied test programme for the strip, computed with integer and basic float arithmetic
// only, so that every platform builds exactly the same input: speech-like syllables with
// sibilants, loud stretches that drive every compressor, silences long enough for the tails to
// die away, and knob moves at block starts.
#include <cstdint>

namespace orvik::varied {

// Hash of a frame index and a stream number, as a float in [-0.5, 0.5).
inline float whiteNoise(uint32_t frame, uint32_t stream) noexcept {
    uint32_t h = frame * 1664525u + 1013904223u + stream * 22695477u;
    h ^= h >> 13;
    h *= 2654435761u;
    h ^= h >> 16;
    return static_cast<float>(h >> 8) / 16777216.0f - 0.5f;
}

// One cycle per unit of phase: a parabola per half cycle.
inline float wave(double phase) noexcept {
    const double x = phase - static_cast<double>(static_cast<int64_t>(phase));
    return static_cast<float>(x < 0.5 ? 16.0 * x * (0.5 - x) : -16.0 * (x - 0.5) * (1.0 - x));
}

// The programme is made of 4-second sections; `section` picks the kind, `t` is the time in it.
inline float sample(uint32_t frame, int channel, double rate) noexcept {
    const double t = static_cast<double>(frame) / rate;
    const auto section = static_cast<uint32_t>(t / 4.0);
    const double inSection = t - 4.0 * section;
    const uint32_t kind = (section * 7u + 3u) % 5u;
    const double pitch = 110.0 + 20.0 * (section % 7u);

    double voice = 0.0;
    for (int h = 1; h <= 6; ++h) voice += wave(pitch * h * t + 0.07 * channel * h) / h;
    const float noise = whiteNoise(frame, static_cast<uint32_t>(channel) + 2u * section);

    switch (kind) {
        case 0:  // silence
            return 0.0f;
        case 1: {  // speech: syllables of 0.2 s with gaps, a sibilant every third
            const auto syllable = static_cast<uint32_t>(inSection / 0.2);
            const double level = syllable % 4u == 3u ? 0.0 : 0.05 + 0.1 * (syllable % 3u);
            const bool sibilant = syllable % 3u == 1u;
            return static_cast<float>(level * voice) + (sibilant ? 0.3f : 0.002f) * noise;
        }
        case 2:  // loud: drives every compressor, now and then beyond full scale
            return static_cast<float>(0.9 * voice) + 0.4f * noise;
        case 3:  // quiet breath and room tone
            return 0.001f * noise;
        default: {  // fade in and out over the section
            const double envelope = inSection < 2.0 ? inSection / 2.0 : (4.0 - inSection) / 2.0;
            return static_cast<float>(0.5 * envelope * voice) + 0.05f * noise;
        }
    }
}

// Knob values for the block that starts at `frame`: they move every second, some at home.
inline float knob(uint32_t frame, int index, double rate) noexcept {
    const auto second = static_cast<uint32_t>(static_cast<double>(frame) / rate);
    const uint32_t step = (second * 2654435761u + static_cast<uint32_t>(index) * 40503u) >> 24;
    if (step % 3u == 0u) return 0.5f;
    return static_cast<float>(step % 101u) / 100.0f;
}

}  // namespace orvik::varied
