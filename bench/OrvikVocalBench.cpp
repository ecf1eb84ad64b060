// Cost of the OrvikVocal strip per stereo frame at 48 kHz. The "frames/s" counter divided by
// 48000 is the real-time factor of one instance on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "orvikvocal/engine/VocalEngine.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr double kTwoPi = 6.283185307179586;

std::vector<float> voiceLikeSignal(std::size_t n, uint32_t seed)
{
    // A 180 Hz tone with harmonics and some breath noise, around -12 dBFS.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> breath(-0.02f, 0.02f);
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double tone = 0.2 * std::sin(kTwoPi * 180.0 * t) +
                            0.05 * std::sin(kTwoPi * 360.0 * t) +
                            0.02 * std::sin(kTwoPi * 5400.0 * t);
        v[i] = static_cast<float>(tone) + breath(gen);
    }
    return v;
}

void setCounters(benchmark::State& state, int64_t framesPerIteration)
{
    state.SetItemsProcessed(state.iterations() * framesPerIteration);
    state.counters["ns_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations() * framesPerIteration),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
    state.counters["realtime_x"] = benchmark::Counter(
        static_cast<double>(state.iterations() * framesPerIteration) / kRate,
        benchmark::Counter::kIsRate);
}

// Steady signal, processed in blocks of state.range(0) frames.
void BM_SteadySignal(benchmark::State& state)
{
    const auto block = static_cast<int32_t>(state.range(0));
    const std::size_t span = 48000;
    const std::vector<float> sourceLeft = voiceLikeSignal(span, 1);
    const std::vector<float> sourceRight = voiceLikeSignal(span, 2);
    std::vector<float> left(static_cast<std::size_t>(block)), right(left.size());

    orvik::VocalEngine engine;
    engine.prepare(kRate);
    std::size_t position = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < block; ++i) {
            left[i] = sourceLeft[(position + i) % span];
            right[i] = sourceRight[(position + i) % span];
        }
        position = (position + block) % span;
        engine.process(left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    setCounters(state, block);
}
BENCHMARK(BM_SteadySignal)->Arg(64)->Arg(512);

// Silence after a burst of signal. From about 22 s into the tail the filter, delay and reverb
// memories are subnormal and stay so (the filters settle into a subnormal limit cycle).
void BM_DecayingTail(benchmark::State& state)
{
    const auto block = static_cast<int32_t>(state.range(0));
    const auto secondsBefore = state.range(1);
    std::vector<float> left = voiceLikeSignal(24000, 3);
    std::vector<float> right = voiceLikeSignal(24000, 4);

    orvik::VocalEngine engine;
    engine.prepare(kRate);
    engine.process(left.data(), right.data(), static_cast<int32_t>(left.size()));
    left.assign(static_cast<std::size_t>(kRate), 0.0f);
    right = left;
    for (int64_t s = 0; s < secondsBefore; ++s) {
        engine.process(left.data(), right.data(), static_cast<int32_t>(left.size()));
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
    }
    left.resize(static_cast<std::size_t>(block));
    right.resize(left.size());
    for (auto _ : state) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        engine.process(left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    setCounters(state, block);
}
// Second argument: seconds of silence processed before timing starts.
BENCHMARK(BM_DecayingTail)->Args({512, 0})->Args({512, 30});

}  // namespace
