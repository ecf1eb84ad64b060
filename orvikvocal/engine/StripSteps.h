#pragma once

#include <cmath>

#include "orvikvocal/engine/EngineRecords.h"
#include "orvikvocal/engine/Float32Math.h"

// The building blocks of processFrame, inline because they run seven and four times per sample.
namespace orvik {

// Transposed direct form II; both state words are updated from their old values.
inline float runSection(BiquadSection& s, float u) noexcept
{
    const float y = s.b0 * u + s.z1;
    s.z1 = (s.b1 * u - s.a1 * y) + s.z2;
    s.z2 = s.b2 * u - s.a2 * y;
    return y;
}

// Level of a single sample; -120 dB at or below 1e-8.
inline float levelDb(float v) noexcept
{
    const float magnitude = std::fabs(v);
    return magnitude > 0.00000001f ? 20.0f * f32::log10(magnitude) : -120.0f;
}

// Moves the envelope towards the sample's level (release when the level is not above it) and
// returns the gain; the caller applies it.
inline float runStage(CompressorStage& c, float v) noexcept
{
    const float level = levelDb(v);
    const float coeff = level > c.envelopeDb ? c.attackCoeff : c.releaseCoeff;
    c.envelopeDb = c.envelopeDb + (level - c.envelopeDb) * coeff;
    const float over = c.envelopeDb - c.thresholdDb;
    if (over > 0.0f)
        return f32::exp10(((-over) * (1.0f - 1.0f / c.ratio)) / 20.0f);
    return 1.0f;
}

}  // namespace orvik
