// Cost of the OrvikVocal strip per stereo frame at 48 kHz (thread CPU time), measured in the same
// run against
//   frozen   the block-wise strip before its recurrences were overlapped (BaselineOrvikStrip),
//   lsp      the open-source LSP chain: gate, compressor, 16-band equaliser (LspChain; the row
//            says "not installed" without lsp-plugins-lv2),
//   libm     the per-sample strip with the C library's double functions (how the strip ran
//            before it went block-wise).
// At the end a table gives each case's ns per frame and the ratio of each peer to the engine (its
// time over the engine's: how many times faster the engine is); with --benchmark_repetitions the
// medians are used. The "frames/s" counter divided by 48000 is the real-time factor of one
// instance on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../tests/engine/PerSampleStrip.h"
#include "BaselineOrvikStrip.h"
#include "LspChain.h"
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

enum class Strip { blockWise, frozen, perSampleLibm };

orvik::baseline::Scratch frozenScratch;

// One block in place through the chosen strip.
void run(Strip strip, orvik::VocalEngine& engine, float* left, float* right, int32_t n) {
    if (strip == Strip::blockWise)
        engine.process(left, right, n);
    else if (strip == Strip::frozen)
        orvik::baseline::process(engine, frozenScratch, left, right, n);
    else
        orvik::reference::processBlock<LibmMath>(engine, left, right, n);
}

struct Signal {
    std::vector<float> left, right;
};

// White noise at -18 dBFS RMS.
Signal steadyNoise(std::size_t n) {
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
Signal speechLike(std::size_t n) {
    Signal s{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        s.left[i] = orvik::varied::sample(static_cast<uint32_t>(i), 0, kRate);
        s.right[i] = orvik::varied::sample(static_cast<uint32_t>(i), 1, kRate);
    }
    return s;
}

void setCounters(benchmark::State& state, int64_t framesPerIteration) {
    const auto frames = static_cast<double>(state.iterations() * framesPerIteration);
    state.SetItemsProcessed(state.iterations() * framesPerIteration);
    state.counters["ns_per_frame"] = benchmark::Counter(
        frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
    state.counters["realtime_x"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

// Feeds the source block by block (wrapping around) to `process`.
template <typename Process>
void loopOver(benchmark::State& state, const Signal& source, Process&& process) {
    const auto block = static_cast<int32_t>(state.range(0));
    const std::size_t span = source.left.size();
    std::vector<float> left(static_cast<std::size_t>(block)), right(left.size());
    std::size_t position = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < block; ++i) {
            left[i] = source.left[(position + i) % span];
            right[i] = source.right[(position + i) % span];
        }
        position = (position + block) % span;
        process(left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    setCounters(state, block);
}

void loopOver(benchmark::State& state, Strip strip, const Signal& source) {
    orvik::VocalEngine engine;
    engine.prepare(kRate);
    loopOver(state, source, [&](float* l, float* r, int32_t n) { run(strip, engine, l, r, n); });
}

// The LSP chain at the same rate and block size; skipped with the reason where it cannot load.
void loopOverLsp(benchmark::State& state, const Signal& source) {
    std::string why;
    const auto chain = bench::LspChain::load(kRate, static_cast<int32_t>(state.range(0)), why);
    if (!chain) {
        state.SkipWithError(why.c_str());
        for (auto _ : state) {
        }
        return;
    }
    loopOver(state, source, [&](float* l, float* r, int32_t n) { chain->process(l, r, n); });
}

const Signal& steadySource() {
    static const Signal source = steadyNoise(20 * 48000);
    return source;
}

const Signal& speechSource() {
    static const Signal source = speechLike(20 * 48000);
    return source;
}

void BM_Steady(benchmark::State& state, Strip strip) { loopOver(state, strip, steadySource()); }
void BM_Speech(benchmark::State& state, Strip strip) { loopOver(state, strip, speechSource()); }
void BM_SteadyLsp(benchmark::State& state) { loopOverLsp(state, steadySource()); }
void BM_SpeechLsp(benchmark::State& state) { loopOverLsp(state, speechSource()); }

// Silence 30 s and more after one second of noise: by then the filter and reverb memories have
// decayed into subnormal numbers (without flush-to-zero they settle into a subnormal limit cycle
// and stay there). `hostFlushes` sets flush-to-zero around the calls, as some hosts do.
void BM_LateTail(benchmark::State& state, Strip strip, bool hostFlushes) {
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

// Names: BM_<case>/<strip>/<block>; the table pairs each strip with "engine" of the same case.
BENCHMARK_CAPTURE(BM_Steady, engine, Strip::blockWise)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_Steady, frozen, Strip::frozen)->Arg(64)->Arg(512);
BENCHMARK(BM_SteadyLsp)->Name("BM_Steady/lsp")->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_Steady, libm, Strip::perSampleLibm)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_Speech, engine, Strip::blockWise)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_Speech, frozen, Strip::frozen)->Arg(64)->Arg(512);
BENCHMARK(BM_SpeechLsp)->Name("BM_Speech/lsp")->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_Speech, libm, Strip::perSampleLibm)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_LateTail, engine, Strip::blockWise, false)->Arg(512);
BENCHMARK_CAPTURE(BM_LateTail, frozen, Strip::frozen, false)->Arg(512);
BENCHMARK_CAPTURE(BM_LateTail, libm, Strip::perSampleLibm, false)->Arg(512);
BENCHMARK_CAPTURE(BM_LateTail, host_ftz_engine, Strip::blockWise, true)->Name("BM_LateTail_host_ftz/engine")->Arg(512);
BENCHMARK_CAPTURE(BM_LateTail, host_ftz_libm, Strip::perSampleLibm, true)->Name("BM_LateTail_host_ftz/libm")->Arg(512);

// Console output as usual, plus each run's CPU time per frame (the median of the repetitions
// where there are some) for the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.error_occurred) {
                skipped[name] = run.error_message;
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && nsPerFrame.count(name) == 0) ||
                (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
                nsPerFrame[name] = run.GetAdjustedCPUTime() / blockOf(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printTable() const {
        static const char* const kPeers[] = {"frozen", "lsp", "libm"};
        std::printf("\nns per stereo frame (thread CPU), and each peer's time over the engine's:\n");
        std::printf("  %-22s %8s   %8s %7s   %8s %7s   %8s %7s\n", "case/block", "engine", "frozen", "ratio", "lsp",
                    "ratio", "libm", "ratio");
        for (const auto& [name, engine] : nsPerFrame) {
            const Parts parts = split(name);
            if (parts.strip != "engine") continue;
            std::printf("  %-22s %8.1f", (parts.kase + "/" + parts.args).c_str(), engine);
            for (const char* peer : kPeers) {
                const std::string peerName = parts.kase + "/" + peer + "/" + parts.args;
                const auto found = nsPerFrame.find(peerName);
                if (found != nsPerFrame.end())
                    std::printf("   %8.1f %6.2fx", found->second, found->second / engine);
                else if (skipped.count(peerName) != 0)
                    std::printf("   %17s", "not installed");
                else
                    std::printf("   %17s", "-");
            }
            std::printf("\n");
        }
        for (const auto& [name, why] : skipped) std::printf("  %s: %s\n", name.c_str(), why.c_str());
    }

private:
    struct Parts {
        std::string kase, strip, args;
    };
    static Parts split(const std::string& name) {
        const std::size_t first = name.find('/');
        const std::size_t second = name.find('/', first + 1);
        if (first == std::string::npos || second == std::string::npos) return {name, "", ""};
        return {name.substr(0, first), name.substr(first + 1, second - first - 1), name.substr(second + 1)};
    }
    static double blockOf(const std::string& name) {
        const double block = std::atof(split(name).args.c_str());
        return block > 0.0 ? block : 1.0;
    }

    std::map<std::string, double> nsPerFrame;
    std::map<std::string, std::string> skipped;
};

}  // namespace

// Two seconds of speech through the engine and through the frozen strip, block by block.
bool frozenStripGivesTheEngineSamples() {
    const Signal& source = speechSource();
    orvik::VocalEngine engine, frozen;
    engine.prepare(kRate);
    frozen.prepare(kRate);
    for (std::size_t start = 0; start < 96000; start += 64) {
        float l[2][64], r[2][64];
        for (int i = 0; i < 64; ++i) {
            l[0][i] = l[1][i] = source.left[start + i];
            r[0][i] = r[1][i] = source.right[start + i];
        }
        run(Strip::blockWise, engine, l[0], r[0], 64);
        run(Strip::frozen, frozen, l[1], r[1], 64);
        if (std::memcmp(l[0], l[1], sizeof l[0]) != 0 || std::memcmp(r[0], r[1], sizeof r[0]) != 0) return false;
    }
    return true;
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!frozenStripGivesTheEngineSamples()) {
        std::fprintf(stderr, "the engine and the frozen strip give different samples\n");
        return 1;
    }
    std::printf("the engine and the frozen strip give the same samples\n");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}
