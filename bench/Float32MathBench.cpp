// Cost per value of the engine's float32 maths: each array function on each instruction set the
// processor has, in chunks of 64 and 256 values (the strip's block sizes), against the libm path it
// replaced (the C library's double function per value, rounded to float) in the same run. After
// the table of runs, the speed-ups over libm are printed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "orvikvocal/engine/Float32Math.h"

namespace {

namespace f32 = orvik::f32;
using f32::simd::Path;

// One row pairs an array function with the scalar double function it is measured against, plus the
// input range for both.
struct Function {
    const char* name;
    float lo, hi;  // the inputs the strip feeds it
    void (*array)(Path, const float*, float*, int32_t) noexcept;
    double (*libm)(double);
};

// These wrappers give the table one pointer type: the standard functions are overloaded, and the
// power of ten needs a fixed base.
double libmExp10(double x) { return std::pow(10.0, x); }
double libmLog10(double x) { return std::log10(x); }
double libmExp(double x) { return std::exp(x); }
double libmSin(double x) { return std::sin(x); }
double libmCos(double x) { return std::cos(x); }
double libmTanh(double x) { return std::tanh(x); }

// A row's position is the benchmark's first argument, so adding or removing a row means changing
// the index list in the registration too.
const Function kFunctions[] = {
    {"log10", 1e-6f, 1.5f, f32::simd::log10, libmLog10},  // sample magnitudes
    {"exp10", -2.0f, 0.0f, f32::simd::exp10, libmExp10},  // gain reductions
    {"exp", -1.0f, 0.0f, f32::simd::exp, libmExp},
    {"sin", 0.0f, 8.0f, f32::simd::sin, libmSin},      // oscillator phase and offset
    {"cos", 0.0f, 1.2f, f32::simd::cos, libmCos},      // modulation at 48 kHz
    {"tanh", -1.5f, 1.5f, f32::simd::tanh, libmTanh},  // soft clip
};

// The fixed seed gives each path the same values. For log10 the draw is uniform in the logarithm:
// a plain uniform draw from 1e-6 to 1.5 would put about 93% of the values above 0.1 and hardly
// test small magnitudes.
std::vector<float> inputs(const Function& f, std::size_t n) {
    std::mt19937 gen(7);
    std::vector<float> v(n);
    if (f.lo > 0.0f) {  // log-uniform
        std::uniform_real_distribution<float> d(std::log(f.lo), std::log(f.hi));
        for (float& x : v) x = static_cast<float>(std::exp(static_cast<double>(d(gen))));
    } else {
        std::uniform_real_distribution<float> d(f.lo, f.hi);
        for (float& x : v) x = d(gen);
    }
    return v;
}

// A multiple of both chunk sizes, so a chunk never runs past the end: 256 values fit 16 times, and
// then the position returns to 0.
constexpr std::size_t kSpan = 4096;  // cycled through, so the data stays in cache

// Arguments: function index, path (0 sse2, 1 avx2, 2 libm, 3 avx512), chunk size.
void BM_Float32Math(benchmark::State& state) {
    const Function& f = kFunctions[state.range(0)];
    const auto path = state.range(1);
    const auto chunk = static_cast<int32_t>(state.range(2));
    // For libm this falls through to sse2, but the value is then unused: both the availability
    // test and the array call are bypassed.
    const Path simdPath = path == 3 ? Path::avx512 : path == 1 ? Path::avx2 : Path::sse2;
    if (path != 2 && !f32::simd::isAvailable(simdPath)) {
        // The run is marked as failed, so the reporter leaves it out and the ratio table shows a
        // dash.
        state.SkipWithError("the processor lacks this instruction set");
        return;
    }
    const std::vector<float> in = inputs(f, kSpan);
    std::vector<float> out(static_cast<std::size_t>(chunk));
    std::size_t position = 0;
    for (auto _ : state) {
        const float* src = in.data() + position;
        if (path == 2) {
            for (int32_t i = 0; i < chunk; ++i) out[i] = static_cast<float>(f.libm(static_cast<double>(src[i])));
        } else {
            f.array(simdPath, src, out.data(), chunk);
        }
        // The two barriers make the results count as used and memory as changed; without them the
        // compiler could drop or merge the work being timed.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        position = (position + static_cast<std::size_t>(chunk)) % kSpan;
    }
    state.SetItemsProcessed(state.iterations() * chunk);
    // An inverted rate is seconds per value: 64 values in 128 ns give 2e-9. The reporter
    // multiplies by 1e9 to get 2 ns.
    state.counters["ns_per_value"] = benchmark::Counter(static_cast<double>(state.iterations() * chunk),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                        benchmark::Counter::OneK::kIs1000);
    // The leading space is part of the lookup key: the reporter searches for the function name, a
    // space and the path name.
    static const char* const kPathNames[] = {" sse2", " avx2", " libm", " avx512"};
    state.SetLabel(std::string(f.name) + kPathNames[path]);
}
BENCHMARK(BM_Float32Math)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3}, {64, 256}});

// Keeps each run's ns per value to print the speed-ups after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints the usual table first, then stores single runs. Failed runs and aggregates such as
    // means are skipped, and a later run with the same label and name replaces the earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto it = r.counters.find("ns_per_value");
            if (it != r.counters.end() && !r.error_occurred && r.aggregate_name.empty())
                nsPerValue[r.report_label][r.benchmark_name()] = it->second.value * 1e9;
        }
    }
    void PrintRatios() const {
        std::printf("\nns per value (speed-up over libm)\n%-6s %6s %18s %18s %18s %10s\n", "", "chunk", "sse2", "avx2",
                    "avx512", "libm");
        for (const Function& f : kFunctions) {
            for (const char* chunk : {"64", "256"}) {
                // Finds the run whose name ends in a slash and the chunk size, or returns -1. The
                // slash keeps 64 from matching a longer number ending in 64, and the length test
                // keeps the start position from going below zero.
                const auto get = [&](const char* path) {
                    const auto byLabel = nsPerValue.find(std::string(f.name) + " " + path);
                    if (byLabel == nsPerValue.end()) return -1.0;
                    for (const auto& [name, ns] : byLabel->second)
                        if (name.size() > std::string(chunk).size() &&
                            name.compare(name.size() - std::string(chunk).size() - 1, std::string::npos,
                                         "/" + std::string(chunk)) == 0)
                            return ns;
                    return -1.0;
                };
                const double libm = get("libm"), sse2 = get("sse2"), avx2 = get("avx2"), avx512 = get("avx512");
                // Without a libm time, for example when a filter left it out, there is nothing to
                // compare with, so the row is dropped.
                if (libm <= 0.0) continue;
                const auto cell = [&](double ns) {
                    char text[32];
                    // A path at 2 ns against libm at 8 ns prints as 2.00 (4.0x).
                    if (ns > 0.0)
                        std::snprintf(text, sizeof text, "%.2f (%.1fx)", ns, libm / ns);
                    else
                        std::snprintf(text, sizeof text, "-");
                    return std::string(text);
                };
                std::printf("%-6s %6s %18s %18s %18s %10.2f\n", f.name, chunk, cell(sse2).c_str(), cell(avx2).c_str(),
                            cell(avx512).c_str(), libm);
            }
        }
    }

private:
    // Run label, then full benchmark name, to nanoseconds per value.
    std::map<std::string, std::map<std::string, double>> nsPerValue;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    // The reporter must be passed in here, since it collects the times that PrintRatios reads
    // afterwards.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
