// Cost of the OrvikVocal strip per stereo frame at 48 kHz, against the per-sample strip with the C
// library's double functions (how the strip ran before it went block-wise), measured in the same
// run. At the end a table gives the ratio of the two for each case. The "frames/s" counter
// divided by 48000 is the real-time factor of one instance on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../tests/engine/PerSampleStrip.h"
#include "../tests/engine/VariedAudio.h"
#include "orvikvocal/engine/FlushToZero.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace {

constexpr float kRate = 48000.0f;

struct LibmMath {
    static float log10(float x) noexcept { return static_cast<float>(std::log10(static_cast<double>(x))); }
    static float exp10(float x) noexcept { return static_cast<float>(std::pow(10.0, static_cast<double>(x))); }
    static float sin(float x) noexcept { return static_cast<float>(std::sin(static_cast<double>(x))); }
    static float cos(float x) noexcept { return static_cast<float>(std::cos(static_cast<double>(x))); }
    static float tanh(float x) noexcept { return static_cast<float>(std::tanh(static_cast<double>(x))); }
};

enum class Strip { blockWise, perSampleLibm };

// One block in place through the chosen strip.
void run(Strip strip, orvik::VocalEngine& engine, float* left, float* right, int32_t n)
{
    if (strip == Strip::blockWise)
        engine.process(left, right, n);
    else
        orvik::reference::processBlock<LibmMath>(engine, left, right, n);
}

struct Signal {
    std::vector<float> left, right;
};

// White noise at -18 dBFS RMS.
Signal steadyNoise(std::size_t n)
{
    std::mt19937 gen(17);
    std::uniform_real_distribution<float> dist(-0.2188f, 0.2188f);
    Signal s{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        s.left[i] = dist(gen);
        s.right[i] = dist(gen);
    }
    return s;
}

// Syllables, sibilants, pauses, loud and quiet stretches, 20 s of them.
Signal speechLike(std::size_t n)
{
    Signal s{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        s.left[i] = orvik::varied::sample(static_cast<uint32_t>(i), 0, kRate);
        s.right[i] = orvik::varied::sample(static_cast<uint32_t>(i), 1, kRate);
    }
    return s;
}

void setCounters(benchmark::State& state, int64_t framesPerIteration)
{
    const auto frames = static_cast<double>(state.iterations() * framesPerIteration);
    state.SetItemsProcessed(state.iterations() * framesPerIteration);
    state.counters["ns_per_frame"] = benchmark::Counter(
        frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
    state.counters["realtime_x"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

void loopOver(benchmark::State& state, Strip strip, const Signal& source)
{
    const auto block = static_cast<int32_t>(state.range(0));
    const std::size_t span = source.left.size();
    std::vector<float> left(static_cast<std::size_t>(block)), right(left.size());
    orvik::VocalEngine engine;
    engine.prepare(kRate);
    std::size_t position = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < block; ++i) {
            left[i] = source.left[(position + i) % span];
            right[i] = source.right[(position + i) % span];
        }
        position = (position + block) % span;
        run(strip, engine, left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    setCounters(state, block);
}

void BM_Steady(benchmark::State& state, Strip strip)
{
    static const Signal source = steadyNoise(20 * 48000);
    loopOver(state, strip, source);
}

void BM_Speech(benchmark::State& state, Strip strip)
{
    static const Signal source = speechLike(20 * 48000);
    loopOver(state, strip, source);
}

// Silence 30 s and more after one second of noise: by then the filter and reverb memories have
// decayed into subnormal numbers (without flush-to-zero they settle into a subnormal limit cycle
// and stay there). `hostFlushes` sets flush-to-zero around the calls, as some hosts do.
void BM_LateTail(benchmark::State& state, Strip strip, bool hostFlushes)
{
    const auto block = static_cast<int32_t>(state.range(0));
    const Signal burst = steadyNoise(48000);
    std::vector<float> left(48000), right(48000);
    orvik::VocalEngine engine;
    engine.prepare(kRate);
    left = burst.left;
    right = burst.right;
    run(strip, engine, left.data(), right.data(), 48000);
    for (int s = 0; s < 30; ++s) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        run(strip, engine, left.data(), right.data(), 48000);
    }
    left.resize(static_cast<std::size_t>(block));
    right.resize(left.size());
    for (auto _ : state) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        if (hostFlushes) {
            const orvik::ScopedFlushToZero flushToZero;
            run(strip, engine, left.data(), right.data(), block);
        } else {
            run(strip, engine, left.data(), right.data(), block);
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    setCounters(state, block);
}

BENCHMARK_CAPTURE(BM_Steady, blockwise, Strip::blockWise)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_Steady, baseline, Strip::perSampleLibm)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_Speech, blockwise, Strip::blockWise)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_Speech, baseline, Strip::perSampleLibm)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_LateTail, blockwise, Strip::blockWise, false)->Arg(512);
BENCHMARK_CAPTURE(BM_LateTail, blockwise_host_ftz, Strip::blockWise, true)->Arg(512);
BENCHMARK_CAPTURE(BM_LateTail, baseline, Strip::perSampleLibm, false)->Arg(512);
BENCHMARK_CAPTURE(BM_LateTail, baseline_host_ftz, Strip::perSampleLibm, true)->Arg(512);

// Console output as usual, plus the CPU time of each run kept for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                cpuTime[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // For every "<case>/baseline/<args>" with a "<case>/<variant>/<args>", the baseline's time
    // over the variant's: how many times faster the variant is.
    void printRatios() const
    {
        std::printf("\nspeed-up over the per-sample libm strip (baseline CPU time / CPU time):\n");
        for (const auto& [name, time] : cpuTime) {
            const std::size_t first = name.find('/');
            const std::size_t second = name.find('/', first + 1);
            if (first == std::string::npos || second == std::string::npos)
                continue;
            const std::string variant = name.substr(first + 1, second - first - 1);
            if (variant.rfind("baseline", 0) == 0)
                continue;
            const std::string suffix = variant.find("host_ftz") != std::string::npos ? "_host_ftz" : "";
            const std::string base = name.substr(0, first) + "/baseline" + suffix + name.substr(second);
            const auto found = cpuTime.find(base);
            if (found != cpuTime.end() && time > 0.0)
                std::printf("  %-40s %6.2fx\n", name.c_str(), found->second / time);
        }
    }

private:
    std::map<std::string, double> cpuTime;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
