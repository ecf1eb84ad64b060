#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The per-block values of the Tolvanex chain. Precision matters here: the output is reproduced bit
// for bit, so which products are formed in double and which operations run in single precision
// is part of the chain's behaviour.
namespace tolvanex
{
// Linear gain of a level in dB, as the chain forms it: powf (10, dB * 0.05).
inline float decibelsToGain (float decibels) noexcept { return powf (10.0f, decibels * 0.05f); }

// One-pole follower coefficient for a time constant: seconds * rate is formed in double and
// rounded to float; the division and the exponential are single precision.
inline float timeCoefficient (double seconds, double sampleRate) noexcept
{
    const auto samples = (float)(seconds * sampleRate);
    return expf (-1.0f / samples);
}

struct DynamicsSettings
{
    float gateThreshold;
    float compThreshold;
    float compRatio;
    float makeupGain;
    float outputGain;
    float compAttack, compRelease;
    float deEssAttack, deEssRelease;
    float deEssAmount;
};

// gate 0..1 sets the gate threshold from -55 to -20 dB; comp 0..1 the compressor threshold from
// -6 to -26 dB, its ratio from 1.5 to 6 and the makeup gain from 0 to +8 dB.
inline DynamicsSettings dynamicsSettings (float gate, float comp, float deess, float outputDb,
                                          double sampleRate) noexcept
{
    DynamicsSettings s;
    s.gateThreshold = decibelsToGain (35.0f * gate - 55.0f);
    s.compThreshold = decibelsToGain (-6.0f - 20.0f * comp);
    s.compRatio = 4.5f * comp + 1.5f;
    s.makeupGain = decibelsToGain (8.0f * comp);
    s.outputGain = decibelsToGain (outputDb);
    s.compAttack = timeCoefficient (0.003, sampleRate);
    s.compRelease = timeCoefficient (0.12, sampleRate);
    s.deEssAttack = timeCoefficient (0.0008, sampleRate);
    s.deEssRelease = timeCoefficient (0.04, sampleRate);
    s.deEssAmount = deess;
    return s;
}

// Samples per delay line: three quarters of a second plus a margin of 4.
inline int delayLineLength (double sampleRate) noexcept { return (int)(sampleRate * 0.75) + 4; }

// Delay in whole samples: delayTime / 1000 in single precision, times the rate in double,
// truncated, then kept within 1 .. bufferSize - 1. A value that is not a number becomes 1.
inline int delayLengthSamples (float delayTimeMs, double sampleRate, int bufferSize) noexcept
{
    const double samples = (double)(delayTimeMs / 1000.0f) * sampleRate;

    if (! (samples >= 1.0))
        return 1;
    if (samples >= (double)(bufferSize - 1))
        return bufferSize - 1;
    return (int)samples;
}

inline int delayReadIndex (int writePos, int delaySamples, int bufferSize) noexcept
{
    const int index = writePos - delaySamples;
    return index < 0 ? index + bufferSize : index;
}

inline juce::Reverb::Parameters reverbParameters (float verb) noexcept
{
    juce::Reverb::Parameters p;
    p.roomSize = 0.62f;
    p.damping = 0.45f;
    p.wetLevel = verb;
    p.dryLevel = 1.0f - 0.15f * verb;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    return p;
}
} // namespace tolvanex
