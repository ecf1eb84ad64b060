// The strip, run stage by stage over stretches of a block. Every stage depends only on its own
// memory and on its input sequence, so each can run over a whole stretch before the next starts:
// the recurrences (sections, envelopes, oscillator, smoother, delay, reverb) stay sample by sample
// while the level detection, the gain conversion, the modulation and the soft clipper become
// array operations. The samples are exactly those of running every stage for one sample before
// the next sample.
#include <algorithm>
#include <cmath>

#include "orvikvocal/engine/FlushToZero.h"
#include "orvikvocal/engine/Float32Math.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kChannelPhaseOffset[2] = {0.0f, 1.7f};  // radians; the right runs ahead

using Section = BiquadSection ChannelState::*;
using Stage = CompressorStage ChannelState::*;

// Transposed direct form II; both state words are updated from their old values.
inline float runSection(BiquadSection& s, float u) noexcept
{
    const float y = s.b0 * u + s.z1;
    s.z1 = (s.b1 * u - s.a1 * y) + s.z2;
    s.z2 = s.b2 * u - s.a2 * y;
    return y;
}

// Runs `io` through the sections in order, both channels. Local copies keep the sections in
// registers for the whole stretch.
template <int N>
void filter(ChannelState (&channels)[2], const Section (&sections)[N], float* io, int32_t frames) noexcept
{
    BiquadSection s[2][N];
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < N; ++k)
            s[c][k] = channels[c].*sections[k];
    for (int32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            float v = io[2 * i + c];
            for (int k = 0; k < N; ++k)
                v = runSection(s[c][k], v);
            io[2 * i + c] = v;
        }
    }
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < N; ++k)
            channels[c].*sections[k] = s[c][k];
}

// The gains a compressor stage gives for the signal `v`: its level in dB (-120 at or below 1e-8),
// the envelope moving towards it (release when the level is not above it), and 10^(-over (1 -
// 1/ratio) / 20) above the threshold, 1 otherwise. The caller applies the gains.
void computeGains(ChannelState (&channels)[2], Stage stage, const float* v, float* gain,
                  int32_t frames) noexcept
{
    const int32_t n = 2 * frames;
    for (int32_t k = 0; k < n; ++k)
        gain[k] = std::fabs(v[k]);
    f32::log10(gain, gain, n);

    for (int c = 0; c < 2; ++c) {
        CompressorStage& st = channels[c].*stage;
        const float slope = 1.0f - 1.0f / st.ratio;
        float envelope = st.envelopeDb;
        for (int32_t k = c; k < n; k += 2) {
            const float level = std::fabs(v[k]) > 0.00000001f ? 20.0f * gain[k] : -120.0f;
            const float coeff = level > envelope ? st.attackCoeff : st.releaseCoeff;
            envelope = envelope + (level - envelope) * coeff;
            const float over = envelope - st.thresholdDb;
            // 10^0 is exactly 1: the gain of a stage below its threshold.
            gain[k] = over > 0.0f ? ((-over) * slope) / 20.0f : 0.0f;
        }
        st.envelopeDb = envelope;
    }
    f32::exp10(gain, gain, n);
}

// A compressor stage applied with its makeup gain.
void compress(ChannelState (&channels)[2], Stage stage, float* io, float* gain,
              int32_t frames) noexcept
{
    computeGains(channels, stage, io, gain, frames);
    for (int c = 0; c < 2; ++c) {
        const float makeup = (channels[c].*stage).makeupGain;
        for (int32_t k = c; k < 2 * frames; k += 2)
            io[k] = (gain[k] * io[k]) * makeup;
    }
}

// Only the band above the split is reduced; the rest of the signal passes unchanged.
void deEss(ChannelState (&channels)[2], float* io, float* band, float* gain, int32_t frames) noexcept
{
    for (int32_t k = 0; k < 2 * frames; ++k)
        band[k] = io[k];
    filter<1>(channels, {&ChannelState::sibilanceSplit}, band, frames);
    computeGains(channels, &ChannelState::deEsser, band, gain, frames);
    for (int c = 0; c < 2; ++c) {
        const float makeup = channels[c].deEsser.makeupGain;
        for (int32_t k = c; k < 2 * frames; k += 2)
            io[k] = (gain[k] * band[k]) * makeup + (io[k] - band[k]);
    }
}

// A 0.2 Hz oscillator sways the level by up to the modulation depth; a one-pole smoother at
// 2020 Hz follows.
void modulate(ChannelState (&channels)[2], float rate, const BlockValues& block, float* io,
              float* wave, int32_t frames) noexcept
{
    const int32_t n = 2 * frames;
    const float step = 1.2566371f / rate;
    for (int c = 0; c < 2; ++c) {
        float phase = channels[c].lfoPhase;
        for (int32_t k = c; k < n; k += 2) {
            float p = step + phase;
            if (p > kTwoPi)
                p = p - kTwoPi;
            phase = p;
            wave[k] = kChannelPhaseOffset[c] + p;
        }
        channels[c].lfoPhase = phase;
    }
    f32::sin(wave, wave, n);
    const float span = rate * 0.0025f;
    for (int32_t k = 0; k < n; ++k)
        wave[k] = ((wave[k] * 0.5f + 0.5f) * span) * 0.01f;
    f32::cos(wave, wave, n);

    const float depth = block.modulationDepth;
    const float rest = 1.0f - depth;
    for (int c = 0; c < 2; ++c) {
        const float coeff = channels[c].smoothingCoeff;
        float smoothed = channels[c].smoothedSample;
        for (int32_t k = c; k < n; k += 2) {
            const float target = (wave[k] * io[k]) * depth + rest * io[k];
            smoothed = (target - smoothed) * coeff + smoothed;
            io[k] = smoothed;
        }
        channels[c].smoothedSample = smoothed;
    }
}

// Echoes repeat delaySamples apart, each delayFeedback times the previous; the read precedes the
// write.
void delay(ChannelState (&channels)[2], const BlockValues& block, float* io, int32_t frames) noexcept
{
    const float dry = 1.0f - block.delayMix;
    for (int c = 0; c < 2; ++c) {
        ChannelState& ch = channels[c];
        float* line = ch.delayLine.data();
        const int32_t length = ch.delayLine.size();
        int32_t write = ch.delayWriteIndex;
        int32_t read = write - block.delaySamples;
        while (read < 0)
            read += length;
        for (int32_t k = c; k < 2 * frames; k += 2) {
            const float m = io[k];
            const float e = line[read];
            line[write] = block.delayFeedback * e + m;
            if (++write == length)
                write = 0;
            if (++read == length)
                read = 0;
            io[k] = dry * m + block.delayMix * e;
        }
        ch.delayWriteIndex = write;
    }
}

// Four damped combs summed in order into two allpasses; the wet signal joins the dry one, which
// falls by 0.85 of the reverb mix, and the output gain follows. Leaves the soft clipper's
// argument in `io`.
void reverberate(ReverbState (&reverbs)[2], const BlockValues& block, float* io, int32_t frames) noexcept
{
    const float dryLevel = 1.0f - 0.85f * block.reverbMix;
    for (int c = 0; c < 2; ++c) {
        ReverbState& rv = reverbs[c];
        const float keep = 1.0f - rv.damping;
        float* comb[ReverbState::kNumCombs];
        int32_t combIndex[ReverbState::kNumCombs];
        float combState[ReverbState::kNumCombs];
        for (int j = 0; j < ReverbState::kNumCombs; ++j) {
            comb[j] = rv.combBuffer[j].data();
            combIndex[j] = rv.combIndex[j];
            combState[j] = rv.combFilterState[j];
        }
        float* ap0 = rv.allpassBuffer[0].data();
        float* ap1 = rv.allpassBuffer[1].data();
        int32_t i0 = rv.allpassIndex[0];
        int32_t i1 = rv.allpassIndex[1];

        for (int32_t k = c; k < 2 * frames; k += 2) {
            const float w = io[k];
            const float in = 0.7f * w;
            float sum = 0.0f;
            for (int j = 0; j < ReverbState::kNumCombs; ++j) {
                float& slot = comb[j][combIndex[j]];
                const float o = slot;
                sum = sum + o;
                combState[j] = keep * o + rv.damping * combState[j];
                slot = combState[j] * rv.combFeedback + in;
                if (++combIndex[j] == rv.combLength[j])
                    combIndex[j] = 0;
            }

            const float b0 = ap0[i0];
            const float v0 = sum * 0.25f + b0 * 0.5f;
            ap0[i0] = v0;
            const float a = b0 - v0 * 0.5f;
            if (++i0 == rv.allpassLength[0])
                i0 = 0;

            const float b1 = ap1[i1];
            const float v1 = b1 * 0.5f + a;
            ap1[i1] = v1;
            const float wet = b1 - v1 * 0.5f;
            if (++i1 == rv.allpassLength[1])
                i1 = 0;

            const float mixed = (wet * block.reverbMix) + dryLevel * w;
            io[k] = (mixed * block.outputGain) / 1.2f;
        }

        for (int j = 0; j < ReverbState::kNumCombs; ++j) {
            rv.combIndex[j] = combIndex[j];
            rv.combFilterState[j] = combState[j];
        }
        rv.allpassIndex[0] = i0;
        rv.allpassIndex[1] = i1;
    }
}

// Bounds the output to ±1.2.
void softClip(float* io, int32_t frames) noexcept
{
    f32::tanh(io, io, 2 * frames);
    for (int32_t k = 0; k < 2 * frames; ++k)
        io[k] = io[k] * 1.2f;
}

}  // namespace

void VocalEngine::processStretch(float* left, float* right, int32_t frames,
                                 const BlockValues& block) noexcept
{
    float* io = scratch.signal;
    float* work = scratch.work;
    for (int32_t i = 0; i < frames; ++i) {
        // A non-finite sample would stay in every memory of the strip until reset.
        io[2 * i] = std::isfinite(left[i]) ? left[i] : 0.0f;
        io[2 * i + 1] = std::isfinite(right[i]) ? right[i] : 0.0f;
    }

    filter<4>(channels, {&ChannelState::lowCut, &ChannelState::bodyLow, &ChannelState::bodyMid,
                         &ChannelState::midCut},
              io, frames);
    compress(channels, &ChannelState::compressor, io, work, frames);
    deEss(channels, io, scratch.band, work, frames);
    filter<2>(channels, {&ChannelState::presence, &ChannelState::air}, io, frames);
    compress(channels, &ChannelState::glue, io, work, frames);
    compress(channels, &ChannelState::peak, io, work, frames);
    modulate(channels, sampleRate, block, io, work, frames);
    delay(channels, block, io, frames);
    reverberate(reverbs, block, io, frames);
    softClip(io, frames);

    for (int32_t i = 0; i < frames; ++i) {
        left[i] = io[2 * i];
        right[i] = io[2 * i + 1];
    }
}

void VocalEngine::process(float* left, float* right, int32_t n) noexcept
{
    if (!prepared && !prepare(sampleRate))
        return;  // no memory yet: the audio passes through untouched
    if (left == nullptr || right == nullptr || n <= 0)
        return;
    const ScopedFlushToZero flushToZero;
    if (knobChanges.load(std::memory_order_acquire) != appliedKnobChanges)
        updateSettings();

    const BlockValues block = blockValues();
    for (int32_t start = 0; start < n; start += ChunkScratch::kFrames) {
        const int32_t frames = std::min(ChunkScratch::kFrames, n - start);
        processStretch(left + start, right + start, frames, block);
    }
}

}  // namespace orvik
