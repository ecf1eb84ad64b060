#pragma once

// The per-frame steps of the strip's filter sections and compressor stages, both channels side by
// side, for the wavefront in ChannelStrip.cpp. Each lane computes exactly the float32 operations
// of the per-sample strip.
#include <cstdint>

#include "orvikvocal/engine/EngineRecords.h"
#include "orvikvocal/engine/StereoFloat.h"

namespace orvik::strip {

// Transposed direct form II; the state words are updated from their old values.
struct StereoSection {
    StereoFloat b0, b1, b2, a1, a2, z1, z2;

    void load(const ChannelState (&ch)[2], BiquadSection ChannelState::*section) noexcept {
        const BiquadSection& l = ch[0].*section;
        const BiquadSection& r = ch[1].*section;
        b0 = stereo(l.b0, r.b0);
        b1 = stereo(l.b1, r.b1);
        b2 = stereo(l.b2, r.b2);
        a1 = stereo(l.a1, r.a1);
        a2 = stereo(l.a2, r.a2);
        z1 = stereo(l.z1, r.z1);
        z2 = stereo(l.z2, r.z2);
    }

    void store(ChannelState (&ch)[2], BiquadSection ChannelState::*section) const noexcept {
        (ch[0].*section).z1 = z1[0];
        (ch[1].*section).z1 = z1[1];
        (ch[0].*section).z2 = z2[0];
        (ch[1].*section).z2 = z2[1];
    }

    StereoFloat run(StereoFloat u) noexcept {
        const StereoFloat y = b0 * u + z1;
        z1 = (b1 * u - a1 * y) + z2;
        z2 = b2 * u - a2 * y;
        return y;
    }
};

// What a stage hands to log10 for the signal v: |v|, or 1 at or below 1e-8 (silence above all),
// whose level is taken as -120 dB instead.
inline StereoFloat levelInput(StereoFloat v) noexcept {
    const StereoFloat magnitude = absolute(v);
    return select(magnitude > stereo(0.00000001f), magnitude, stereo(1.0f));
}

// A log-domain compressor stage: the level in dB, the envelope moving towards it (attack when
// the level is above it, release otherwise), and the exponent of the gain, -over (1 - 1/ratio)
// / 20 above the threshold and 0 (a gain of exactly 1) otherwise.
struct Follower {
    StereoFloat attack, release, threshold, slope, makeup, envelope;

    void load(const ChannelState (&ch)[2], CompressorStage ChannelState::*stage) noexcept {
        const CompressorStage& l = ch[0].*stage;
        const CompressorStage& r = ch[1].*stage;
        attack = stereo(l.attackCoeff, r.attackCoeff);
        release = stereo(l.releaseCoeff, r.releaseCoeff);
        threshold = stereo(l.thresholdDb, r.thresholdDb);
        slope = stereo(1.0f - 1.0f / l.ratio, 1.0f - 1.0f / r.ratio);
        makeup = stereo(l.makeupGain, r.makeupGain);
        envelope = stereo(l.envelopeDb, r.envelopeDb);
    }

    void store(ChannelState (&ch)[2], CompressorStage ChannelState::*stage) const noexcept {
        (ch[0].*stage).envelopeDb = envelope[0];
        (ch[1].*stage).envelopeDb = envelope[1];
    }

    // `v` is the signal and `logLevel` log10 of levelInput(v). Both candidate envelopes are
    // computed and one is kept, which takes the comparison off the recurrence's critical path.
    StereoFloat run(StereoFloat v, StereoFloat logLevel) noexcept {
        const StereoFloat level = select(absolute(v) > stereo(0.00000001f), stereo(20.0f) * logLevel, stereo(-120.0f));
        const StereoFloat distance = level - envelope;
        const StereoFloat attacked = envelope + distance * attack;
        const StereoFloat released = envelope + distance * release;
        envelope = select(level > envelope, attacked, released);
        const StereoFloat over = envelope - threshold;
        const StereoFloat zero = stereo(0.0f);
        return select(over > zero, ((-over) * slope) / stereo(20.0f), zero);
    }

    // The gain 10^exponent applied to `v`, with the makeup gain.
    StereoFloat apply(StereoFloat gain, StereoFloat v) const noexcept { return (gain * v) * makeup; }
};

// Two stereo values side by side: lanes 0 and 1 one stage's, 2 and 3 another's.
typedef float QuadFloat __attribute__((vector_size(16)));
typedef int32_t QuadMask __attribute__((vector_size(16)));

// Shuffles, not memory: two 8-byte stores read back as one 16-byte load would stall.
inline QuadFloat pair(StereoFloat low, StereoFloat high) noexcept {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3);
}

inline StereoFloat lowHalf(QuadFloat q) noexcept { return __builtin_shufflevector(q, q, 0, 1); }
inline StereoFloat highHalf(QuadFloat q) noexcept { return __builtin_shufflevector(q, q, 2, 3); }

inline QuadFloat select(QuadMask mask, QuadFloat yes, QuadFloat no) noexcept {
    return reinterpret_cast<QuadFloat>((reinterpret_cast<QuadMask>(yes) & mask) |
                                       (reinterpret_cast<QuadMask>(no) & ~mask));
}

// Two Followers' envelopes in one register, for two stages that work on different stretches at
// once: half the instructions, each lane's operations those of Follower::run.
struct FollowerPair {
    QuadFloat attack, release, threshold, slope, envelope;

    void load(const Follower& low, const Follower& high) noexcept {
        attack = pair(low.attack, high.attack);
        release = pair(low.release, high.release);
        threshold = pair(low.threshold, high.threshold);
        slope = pair(low.slope, high.slope);
        envelope = pair(low.envelope, high.envelope);
    }

    void store(Follower& low, Follower& high) const noexcept {
        low.envelope = lowHalf(envelope);
        high.envelope = highHalf(envelope);
    }

    // As Follower::run for both stages; only the lanes set in `valid` move their envelopes (the
    // others' results are meaningless).
    QuadFloat run(QuadFloat v, QuadFloat logLevel, QuadMask valid) noexcept {
        const QuadFloat magnitude = reinterpret_cast<QuadFloat>(reinterpret_cast<QuadMask>(v) & 0x7fffffff);
        const QuadFloat level =
            select(magnitude > QuadFloat{} + 0.00000001f, (QuadFloat{} + 20.0f) * logLevel, QuadFloat{} - 120.0f);
        const QuadFloat distance = level - envelope;
        const QuadFloat attacked = envelope + distance * attack;
        const QuadFloat released = envelope + distance * release;
        envelope = select(valid, select(level > envelope, attacked, released), envelope);
        const QuadFloat over = envelope - threshold;
        const QuadFloat zero = QuadFloat{};
        return select(over > zero, ((-over) * slope) / (QuadFloat{} + 20.0f), zero);
    }
};

}  // namespace orvik::strip
