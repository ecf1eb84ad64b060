// Cost of the Tolvanex chain per stereo frame at 48 kHz with the default parameters, for host
// blocks of 64 and 512 frames. "ns_per_frame" is the figure to compare; "realtime_x" is how many
// times faster than real time one instance runs on one core.
#include "TolvanexProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int signalFrames = 48000;

// A voiced 180 Hz tone with harmonics, breath noise and a slow swell, around -12 dBFS.
juce::AudioBuffer<float> voiceLikeSignal()
{
    juce::AudioBuffer<float> signal (2, signalFrames);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> breath (-0.02f, 0.02f);
    constexpr double twoPi = 6.283185307179586;

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < signalFrames; ++n)
        {
            const double t = n / sampleRate;
            const double swell = 0.6 + 0.4 * std::sin (twoPi * 0.7 * t);
            const double tone = 0.2 * std::sin (twoPi * 180.0 * t) + 0.05 * std::sin (twoPi * 360.0 * t)
                              + 0.02 * std::sin (twoPi * 5400.0 * t);
            signal.setSample (ch, n, (float) (swell * tone) + breath (rng));
        }
    return signal;
}

void tolvanexChain (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const auto signal = voiceLikeSignal();

    TolvanexProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        if (position + blockSize > signalFrames)
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, signal, ch, position, blockSize);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position += blockSize;
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) frames);
    state.counters["ns_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                         benchmark::Counter::OneK::kIs1000);
    state.counters["realtime_x"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (tolvanexChain)->Arg (64)->Arg (512);

int main (int argc, char** argv)
{
    // The parameter tree state needs JUCE's message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
