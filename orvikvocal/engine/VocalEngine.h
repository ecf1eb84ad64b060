#pragma once

#include <atomic>
#include <cstdint>

#include "orvikvocal/engine/EngineRecords.h"
#include "orvikvocal/engine/KnobTable.h"

namespace orvik {

// |k - 0.5| < 0.02, in float32 with a strict comparison: 0.49, 0.51 and 0.52 are home, 0.48 and
// 0.53 are not.
bool isHomePosition(float k) noexcept;

enum class BiquadShape { highPass, peaking, highShelf };

// Fills the five coefficients of `section` (never its state) from the sine and cosine of the
// normalised angle; `alpha` is unused by the shelf, `gain` by the high-pass.
void designBiquad(BiquadSection& section, BiquadShape shape, float sn, float cs, float alpha, float gain) noexcept;

// 1 - exp(-1 / (t * fs + 1)): a time constant of t * fs + 1 samples.
float timeCoefficient(float seconds, float rate) noexcept;

// The settings the knob mapping gives for eight knob values (home positions included).
StripSettings deriveStripSettings(const float (&knobs)[kNumKnobs]) noexcept;

// The per-block values for the Delay, Verb and Out knob values at a sample rate.
BlockValues deriveBlockValues(float rate, float delayKnob, float verbKnob, float outKnob) noexcept;

// Sample rates prepare accepts: at least 1 Hz (so that every per-sample increment stays finite)
// and at most 3.072 MHz, 64 times 48 kHz (a hostile rate would otherwise have prepare allocate and
// clear gigabytes of delay memory). NaN is not accepted.
bool isUsableSampleRate(float rate) noexcept;

// The stereo sound engine of one plug-in instance.
//
// Knob hand-over: any thread stores knob values through setKnob (atomics) and bumps a change
// counter. Only the processing thread derives coefficients from them, at the start of a block
// when the counter has moved, so the frame loop never sees a half-written set of coefficients and
// nothing locks, waits or allocates. A knob change therefore takes effect at the next block.
class VocalEngine {
public:
    VocalEngine() noexcept {
        for (auto& value : knobValues) value.store(kKnobHome, std::memory_order_relaxed);
    }
    VocalEngine(const VocalEngine&) = delete;
    VocalEngine& operator=(const VocalEngine&) = delete;

    float sampleRate = 48000.0f;
    std::atomic<float> knobValues[kNumKnobs];  // kKnobHome each until set
    ChannelState channels[2];
    ReverbState reverbs[2];
    bool prepared = false;

    // UI thread, while processing is stopped. Sizes and clears the delay and reverb memories for
    // `rate` and derives all settings. An unusable rate (see isUsableSampleRate) or a failed
    // allocation changes nothing and returns false: the engine keeps its previous rate and
    // buffers, and a never-prepared engine passes audio through untouched.
    bool prepare(float rate) noexcept;

    // Any thread, any time, also while process() runs. Clamps to 0..1 and stores; an index
    // outside 0..7 or a NaN value is ignored. Takes effect at the start of the next block.
    void setKnob(int32_t index, float value) noexcept;
    float knob(int32_t index) const noexcept;  // 0.0 for an index outside 0..7

    // Derives the coefficients of both channels from the knobs now. Processing thread, or any
    // thread while processing is stopped. Allocates nothing.
    void updateSettings() noexcept;
    void configureChannel(const StripSettings& settings, ChannelState& channel) const noexcept;

    // Clears every signal memory; knobs, coefficients and buffer sizes stay. UI thread while
    // processing is stopped. Allocates nothing.
    void reset() noexcept;

    BlockValues blockValues() const noexcept;

    // Audio thread. In place on two distinct, non-null buffers of n frames (n <= 0: nothing).
    // Prepares at sampleRate if never prepared, applies pending knob changes, treats non-finite
    // input samples as 0.0 and runs both channels through the strip, with flush-to-zero,
    // denormals-are-zero and round-to-nearest set for the duration of the call (the caller's
    // control word is restored).
    void process(float* left, float* right, int32_t n) noexcept;

private:
    // At most ChunkScratch::kFrames frames through every stage of the strip.
    void processStretch(float* left, float* right, int32_t frames, const BlockValues& block) noexcept;

    std::atomic<uint32_t> knobChanges{0};
    uint32_t appliedKnobChanges = 0;  // processing thread only
    ChunkScratch scratch;             // processing thread only
};

}  // namespace orvik
