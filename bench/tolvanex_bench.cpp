// Cost of the Tolvanex chain per stereo frame at 48 kHz with the default parameters, for host
// blocks of 64 and 512 frames, on a voice-like signal and on steady noise: tolvanex::VocalChain,
// and in the same run the chain as it was before its filters and reverb were rewritten
// (BaselineTolvanexChain.h). "ns_per_frame" is the figure to compare; "realtime_x" is how many
// times faster than real time one instance runs on one core. At the end the speed-up of the
// chain over the baseline is printed, from the best repetition of each (thread CPU time).
//
// By default every benchmark is repeated 5 times in random order; --benchmark_repetitions and the
// other Google Benchmark flags override that.
#include "BaselineTolvanexChain.h"
#include "VocalChain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr double sampleRate = 48000.0;
constexpr int signalFrames = 48000;

enum Signal { voice = 0, noise = 1 };

juce::AudioBuffer<float> makeSignal(int kind) {
    juce::AudioBuffer<float> signal(2, signalFrames);
    std::mt19937 rng(5);
    constexpr double twoPi = 6.283185307179586;

    if (kind == noise) {
        // Steady noise around -12 dBFS: the compressor works on every sample.
        std::uniform_real_distribution<float> white(-0.43f, 0.43f);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < signalFrames; ++n) signal.setSample(ch, n, white(rng));
        return signal;
    }

    // A voiced 180 Hz tone with harmonics, breath noise and a slow swell, around -12 dBFS.
    std::uniform_real_distribution<float> breath(-0.02f, 0.02f);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < signalFrames; ++n) {
            const double t = n / sampleRate;
            const double swell = 0.6 + 0.4 * std::sin(twoPi * 0.7 * t);
            const double tone = 0.2 * std::sin(twoPi * 180.0 * t) + 0.05 * std::sin(twoPi * 360.0 * t) +
                                0.02 * std::sin(twoPi * 5400.0 * t);
            signal.setSample(ch, n, (float)(swell * tone) + breath(rng));
        }
    return signal;
}

const juce::AudioBuffer<float>& signalOf(int kind) {
    static const juce::AudioBuffer<float> signals[] = {makeSignal(voice), makeSignal(noise)};
    return signals[kind];
}

// Feeds the signal through `process` in blocks, looping over it.
template <typename Process>
void runBlocks(benchmark::State& state, Process&& process) {
    const int blockSize = (int)state.range(0);
    const auto& signal = signalOf((int)state.range(1));
    juce::AudioBuffer<float> block(2, blockSize);
    int position = 0;

    for (auto _ : state) {
        if (position + blockSize > signalFrames) position = 0;
        for (int ch = 0; ch < 2; ++ch) block.copyFrom(ch, 0, signal, ch, position, blockSize);
        process(block);
        benchmark::DoNotOptimize(block.getReadPointer(0));
        position += blockSize;
    }

    const auto frames = (double)state.iterations() * blockSize;
    state.SetItemsProcessed((int64_t)frames);
    state.counters["ns_per_frame"] = benchmark::Counter(
        frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
    state.counters["realtime_x"] = benchmark::Counter(frames / sampleRate, benchmark::Counter::kIsRate);
}

void process(tolvanex::VocalChain& chain, juce::AudioBuffer<float>& block) {
    chain.process(block.getArrayOfWritePointers(), block.getNumChannels(), block.getNumSamples(),
                  tolvanex::VocalChain::Parameters());
}

void tolvanexChain(benchmark::State& state) {
    tolvanex::VocalChain chain;
    chain.prepare(sampleRate);
    runBlocks(state, [&](juce::AudioBuffer<float>& block) { process(chain, block); });
}

// The default parameters, as the baseline takes them.
BaselineTolvanexChain::Params baselineParameters() {
    const tolvanex::VocalChain::Parameters defaults;
    BaselineTolvanexChain::Params p;
    p.hpf = defaults.hpf;
    p.gate = defaults.gate;
    p.comp = defaults.comp;
    p.presence = defaults.presence;
    p.air = defaults.air;
    p.deess = defaults.deess;
    p.verb = defaults.verb;
    p.delaymix = defaults.delayMix;
    p.delaytime = defaults.delayTime;
    p.delayfb = defaults.delayFeedback;
    p.output = defaults.output;
    return p;
}

void baselineChain(benchmark::State& state) {
    const auto defaults = baselineParameters();
    BaselineTolvanexChain chain;
    chain.prepare(sampleRate, defaults);
    runBlocks(state, [&](juce::AudioBuffer<float>& block) { chain.process(block, defaults); });
}

void blockSizesAndSignals(benchmark::internal::Benchmark* b) {
    for (const int signal : {voice, noise})
        for (const int blockSize : {64, 512}) b->Args({blockSize, signal});
}

// The chain must give the baseline's samples, or the comparison means nothing.
bool chainMatchesBaseline() {
    for (const int kind : {voice, noise}) {
        tolvanex::VocalChain chain;
        chain.prepare(sampleRate);
        const auto defaults = baselineParameters();
        BaselineTolvanexChain baseline;
        baseline.prepare(sampleRate, defaults);
        juce::AudioBuffer<float> a(2, 64), b(2, 64);
        for (int position = 0; position + 64 <= signalFrames; position += 64) {
            for (int ch = 0; ch < 2; ++ch) {
                a.copyFrom(ch, 0, signalOf(kind), ch, position, 64);
                b.copyFrom(ch, 0, signalOf(kind), ch, position, 64);
            }
            process(chain, a);
            baseline.process(b, defaults);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    if (a.getSample(ch, i) != b.getSample(ch, i)) {
                        std::printf("The chain differs from the baseline at frame %d, channel %d\n", position + i, ch);
                        return false;
                    }
        }
    }
    return true;
}

// Console output as usual, and the best CPU time per frame of every benchmark kept for the
// speed-up table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const auto key = std::make_pair(run.run_name.function_name, run.run_name.args);
            const double seconds = run.cpu_accumulated_time / (double)run.iterations;
            auto found = best.find(key);
            if (found == best.end() || seconds < found->second) best[key] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSpeedUps() const {
        std::printf("\nspeed-up of the chain over the baseline (best thread CPU time of each):\n");
        for (const int kind : {voice, noise})
            for (const int blockSize : {64, 512}) {
                const std::string args = std::to_string(blockSize) + "/" + std::to_string(kind);
                const auto base = best.find({"baselineChain", args});
                const auto ours = best.find({"tolvanexChain", args});
                if (base == best.end() || ours == best.end()) continue;
                std::printf("  %-5s block %3d: baseline %6.1f ns/frame, chain %6.1f ns/frame, %.2fx\n",
                            kind == voice ? "voice" : "noise", blockSize, 1e9 * base->second / blockSize,
                            1e9 * ours->second / blockSize, base->second / ours->second);
            }
    }

private:
    std::map<std::pair<std::string, std::string>, double> best;
};
}  // namespace

BENCHMARK(baselineChain)->Apply(blockSizesAndSignals);
BENCHMARK(tolvanexChain)->Apply(blockSizesAndSignals);

int main(int argc, char** argv) {
    std::vector<char*> arguments{argv[0]};
    std::string repetitions = "--benchmark_repetitions=5", interleaving = "--benchmark_enable_random_interleaving=true";
    arguments.push_back(repetitions.data());
    arguments.push_back(interleaving.data());
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = (int)arguments.size();
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

    if (!chainMatchesBaseline()) return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSpeedUps();
    benchmark::Shutdown();
    return 0;
}
