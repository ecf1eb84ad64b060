#pragma once

#include <cstdint>

#include "orvikvocal/engine/SampleBuffer.h"

namespace orvik {

// One second-order section, transposed direct form II. The denominator is 1 + a1 z^-1 + a2 z^-2;
// processing subtracts a1 and a2.
struct BiquadSection {
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;
};

// Log-domain gain computer. The coefficients are the fraction of the remaining distance the
// envelope covers per sample.
struct CompressorStage {
    float envelopeDb = 0.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float thresholdDb = 0.0f;
    float ratio = 1.0f;
    float makeupGain = 1.0f;
};

// The complete strip of one channel. Coefficients and compressor settings are written by
// VocalEngine::configureChannel, the memories by processing, prepare and reset.
struct ChannelState {
    BiquadSection lowCut;
    BiquadSection bodyLow;
    BiquadSection bodyMid;
    BiquadSection midCut;
    BiquadSection presence;
    BiquadSection air;
    BiquadSection sibilanceSplit;
    CompressorStage compressor;
    CompressorStage glue;
    CompressorStage peak;
    CompressorStage deEsser;
    SampleBuffer delayLine;
    int32_t delayWriteIndex = 0;
    float smoothingCoeff = 0.0f;
    float smoothedSample = 0.0f;
    float lfoPhase = 0.0f;  // radians
};

// Four damped combs into two allpasses. The lengths do not follow the sample rate.
struct ReverbState {
    static constexpr int kNumCombs = 4;
    static constexpr int kNumAllpasses = 2;

    int32_t combLength[kNumCombs] = {1557, 1617, 1491, 1422};
    int32_t combIndex[kNumCombs] = {};
    SampleBuffer combBuffer[kNumCombs];
    int32_t allpassLength[kNumAllpasses] = {225, 556};
    int32_t allpassIndex[kNumAllpasses] = {};
    SampleBuffer allpassBuffer[kNumAllpasses];
    float combFilterState[kNumCombs] = {};
    float combFeedback = 0.82f;
    float damping = 0.35f;
};

// What updateSettings derives from the knobs and hands to configureChannel.
struct StripSettings {
    float lowCutHz = 0.0f;
    float compThresholdDb = 0.0f;
    float compRatio = 0.0f;
    float compKnob = 0.0f;
    float presenceDb = 0.0f;
    float airDb = 0.0f;
    float deEssThresholdDb = 0.0f;
    float bodyLowCutDb = 0.0f;
    float bodyMidCutDb = 0.0f;
    float bodyKnob = 0.0f;
};

// Computed once per block from the Delay, Verb and Out knobs and the sample rate.
struct BlockValues {
    float modulationDepth = 0.0f;
    int32_t delaySamples = 0;
    float delayFeedback = 0.0f;
    float delayMix = 0.0f;
    float reverbMix = 0.0f;
    float outputGain = 0.0f;
};

// Working arrays for one stretch of at most kFrames frames, the two channels interleaved (frame i
// of the left channel at 2 i, of the right at 2 i + 1). They live in the engine so that
// processing needs neither the heap nor much of the audio thread's stack.
struct ChunkScratch {
    static constexpr int32_t kFrames = 128;  // shorter than every reverb ring
    float signal[2 * kFrames];               // the signal as it passes from stage to stage
    float work[2 * kFrames];                 // a stage's levels and gains, the oscillator, the reverb's wet signal
    float band[2 * kFrames];                 // the de-esser's band above the split

    // The reverb's, one channel after the other ([channel][frame]).
    struct ReverbWork {
        float damped[2][ReverbState::kNumCombs][kFrames];  // each comb's damped output
        float sum[2][kFrames];                             // the combs' sum, then the wet signal
        float input[kFrames];                              // what the combs take in
        float wet[2 * kFrames];                            // interleaved
    };
    ReverbWork reverb;

    // The levels and gains of the compressor stages in flight, one stretch each, handed from one
    // step of the strip's wavefront to the next (see ChannelStrip.cpp).
    struct Staging {
        static constexpr int32_t kStretch = 16;  // frames
        float level[4][2 * kStretch] = {};       // compressor, de-esser, glue, peak
        float gain[4][2 * kStretch] = {};
    };
    Staging staging;
};

}  // namespace orvik
