// Exhaustive check of the engine's float32 maths: every float input of each function's domain,
// for the scalar form and each vector path, against the correctly rounded result (glibc's long
// double functions, with MPFR deciding every input whose reference lies near a float rounding
// midpoint). Also lists the inputs where the libm path (the C library's double function on the
// float argument, rounded to float) rounds differently, and can write the hard-case tables.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Reference.h"
#include "orvikvocal/engine/Float32Math.h"
#include "orvikvocal/engine/math/MathDetail.h"

namespace {

using mathcheck::Fn;
namespace f32 = orvik::f32;
namespace detail = orvik::f32::detail;
using f32::simd::Path;
using mathcheck::bitsOf;
using mathcheck::fromBits;

// main prints this on stdout with status 0 for --help or -h, and on stderr with status 2 for an
// argument it does not know.
const char kUsage[] =
    "usage: mathcheck [--threads N] [--stride N] [--write-hard-cases FILE] [FUNCTION...]\n"
    "\n"
    "Checks every float input of each function's domain (log10, exp10, exp, sin, cos, tanh,\n"
    "pow13 = pow(x, 1.3f), pow14 = pow(x, 1.4f); default: all) for the scalar form and each\n"
    "vector path the processor has (sse2, avx2, avx512), and prints per function and path the inputs\n"
    "checked, the mismatches (must be 0) and the largest error of the double evaluation before\n"
    "rounding, then the inputs where the libm path rounds differently from the correct result.\n"
    "\n"
    "  --threads N               worker threads (default: every core)\n"
    "  --stride N                check every N-th input only (a quick look; default 1)\n"
    "  --paths-agree             only compare the AVX2 and AVX-512 paths with the SSE2 path, bit for\n"
    "                            bit, over the same inputs (no reference: minutes, not hours; what\n"
    "                            it proves rests on a full check of the SSE2 path)\n"
    "  --write-hard-cases FILE   only find the hard cases (every function, stride 1; nothing is\n"
    "                            checked) and write their tables, normally to\n"
    "                            orvikvocal/engine/math/HardCases.cpp; then rebuild and check\n"
    "\n"
    "Build with the linux preset (needs libmpfr-dev) and run from the repository root:\n"
    "  cmake --build build/linux --target mathcheck\n"
    "  build/linux/tools/mathcheck/mathcheck                 # all, about 15 min on 2 cores\n"
    "  build/linux/tools/mathcheck/mathcheck --stride 97 sin # a quick look at sin\n"
    "Exit status: 0 when every checked input matched, 1 on a mismatch, 2 on bad usage.\n";

// Within one sign, bit patterns run in order of magnitude, so a pair of patterns describes an
// interval of floats. The inclusive end lets 0xFFFFFFFF be stated in 32 bits.
struct Range {
    uint32_t first, last;  // float bit patterns, inclusive
};

struct Spec {
    Fn fn;
    const char* domain;
    std::vector<Range> ranges;
};

// The patterns 0x3F800000, 0x43000000 and 0x7F800000 are 1, 128 and +infinity. An interval across
// zero needs two ranges, because negative patterns start again at 0x80000000, which is -0; both
// zeros are therefore inputs. The ranges for every float also take in the infinities and all NaN
// patterns.
std::vector<Spec> allSpecs() {
    const std::vector<Range> everyFloat = {{0x00000000u, 0xFFFFFFFFu}};
    const std::vector<Range> upTo128 = {{0x00000000u, 0x43000000u}, {0x80000000u, 0xC3000000u}};
    const std::vector<Range> unitInterval = {{0x00000000u, 0x3F800000u}};
    return {
        {Fn::log10, "[+0, +inf]", {{0x00000000u, 0x7F800000u}}},
        {Fn::exp10, "every float", everyFloat},
        {Fn::exp, "every float", everyFloat},
        {Fn::sin, "[-128, 128]", upTo128},
        {Fn::cos, "[-128, 128]", upTo128},
        {Fn::tanh, "every float", everyFloat},
        {Fn::pow13, "x in [0, 1]", unitInterval},
        {Fn::pow14, "x in [0, 1]", unitInterval},
    };
}

// This relies on Fn listing the functions that have a vector form before the others. A function
// added to the enumeration in the wrong place would be sent to a kernel or skipped by mistake.
bool isVector(Fn fn) { return static_cast<int>(fn) < detail::kNumVectorFns; }

constexpr int kForms = 4;  // scalar, then the vector paths
const char* const kFormNames[kForms] = {"scalar", "sse2", "avx2", "avx512"};

// The vector path of forms 1 to 3, and whether this processor has it.
Path pathOf(int form) { return form == 3 ? Path::avx512 : form == 2 ? Path::avx2 : Path::sse2; }
// The scalar form and SSE2 are taken as present; only the two wider paths depend on what the
// processor reports.
bool formRuns(int form) { return form < 2 || f32::simd::isAvailable(pathOf(form)); }

// The default case serves pow13 and pow14, which differ only in the exponent that powExponent
// returns.
float scalarForm(Fn fn, float x) {
    switch (fn) {
        case Fn::log10:
            return f32::log10(x);
        case Fn::exp10:
            return f32::exp10(x);
        case Fn::exp:
            return f32::exp(x);
        case Fn::sin:
            return f32::sin(x);
        case Fn::cos:
            return f32::cos(x);
        case Fn::tanh:
            return f32::tanh(x);
        default:
            return f32::pow(x, mathcheck::powExponent(fn));
    }
}

// Callers pass forms 1 to 3 only. Form 0 would silently select the SSE2 kernels, and a wider form
// must first pass formRuns, since its kernel uses instructions the processor may lack.
const detail::Kernels& kernelsOf(int form) {
    return form == 3 ? detail::kAvx512Kernels : form == 2 ? detail::kAvx2Kernels : detail::kSse2Kernels;
}

// A function with no vector form leaves out untouched, so a comparison afterwards would read old
// results. Callers test isVector first.
void arrayForm(Fn fn, Path path, const float* in, float* out, int32_t n) {
    switch (fn) {
        case Fn::log10:
            f32::simd::log10(path, in, out, n);
            break;
        case Fn::exp10:
            f32::simd::exp10(path, in, out, n);
            break;
        case Fn::exp:
            f32::simd::exp(path, in, out, n);
            break;
        case Fn::sin:
            f32::simd::sin(path, in, out, n);
            break;
        case Fn::cos:
            f32::simd::cos(path, in, out, n);
            break;
        case Fn::tanh:
            f32::simd::tanh(path, in, out, n);
            break;
        default:
            break;
    }
}

// The input is kept as its bit pattern, which identifies it exactly, NaNs included, and gives the
// lists a total order to sort by.
struct Listed {
    uint32_t input;
    float first, second;
};

// Each worker fills its own Stats without locking, and the results are merged at the end. The
// mismatch counts are complete while the samples stop at 20 per form. The scalar entry of
// worstError stays 0, because the error is measured only on the vector kernels.
struct Stats {
    uint64_t checked = 0, byMpfr = 0;
    uint64_t mismatches[kForms] = {};
    std::vector<Listed> mismatchSamples[kForms];  // got, correct
    double worstError[kForms] = {};
    uint32_t worstErrorInput[kForms] = {};
    std::vector<Listed> libm;  // libm, correct
    std::vector<std::pair<uint32_t, float>> hardCases;

    // Not synchronised itself: runSpec calls it under its mutex. Workers arrive in varying order,
    // so which 20 samples survive can differ between runs, while the counts and maxima do not.
    void merge(const Stats& o) {
        checked += o.checked;
        byMpfr += o.byMpfr;
        for (int f = 0; f < kForms; ++f) {
            mismatches[f] += o.mismatches[f];
            for (const Listed& m : o.mismatchSamples[f])
                if (mismatchSamples[f].size() < 20) mismatchSamples[f].push_back(m);
            if (o.worstError[f] > worstError[f]) {
                worstError[f] = o.worstError[f];
                worstErrorInput[f] = o.worstErrorInput[f];
            }
        }
        libm.insert(libm.end(), o.libm.begin(), o.libm.end());
        hardCases.insert(hardCases.end(), o.hardCases.begin(), o.hardCases.end());
    }
};

// Where the double evaluation approximates f (tanh is capped at |x| = 10, where it rounds to 1).
bool errorIsMeaningful(Fn fn, float x) {
    // Written as a negated conjunction so that a NaN, for which both comparisons are false, is
    // rejected as well.
    const detail::FastRange r = detail::kFastRange[static_cast<int>(fn)];
    if (!(x >= r.lo && x <= r.hi)) return false;
    return fn != Fn::tanh || std::fabs(x) < 10.0f;
}

// Returns the width in dulps, the unit of midpointDistance. The pow width is given in float ulps,
// and one float ulp is 2^29 dulps, hence the factor.
double hardCaseWidth(Fn fn) { return isVector(fn) ? detail::kHardCaseWidth : detail::kPowHardCaseWidth * 0x1p29; }

// Inputs per job: at stride 1 the full set of 2^32 patterns splits into 65536 jobs, enough to
// balance the threads while each job's buffers stay small.
constexpr uint32_t kChunk = 1u << 16;

// Works in two passes. The first finds the correct result of each input and notes hard cases and
// libm differences; the second, skipped when checkForms is false, runs each form over the same
// inputs and compares.
void checkChunk(Fn fn, uint64_t first, uint32_t n, uint32_t stride, bool checkForms, Stats& s) {
    std::vector<float> in(n), correct(n), out(n);
    std::vector<long double> reference(n);
    std::vector<double> raw(n);
    // The product is formed in 64 bits so that a large stride cannot wrap. The sum fits 32 bits
    // again because jobsOf never steps past the end of a range.
    for (uint32_t i = 0; i < n; ++i) in[i] = fromBits(static_cast<uint32_t>(first + static_cast<uint64_t>(i) * stride));

    for (uint32_t i = 0; i < n; ++i) {
        reference[i] = mathcheck::longDoubleValue(fn, in[i]);
        const mathcheck::Verdict v = mathcheck::correctValue(fn, in[i], reference[i]);
        correct[i] = v.value;
        s.byMpfr += v.byMpfr ? 1 : 0;
        // Recorded in both modes, since these entries are what writeHardCases later turns into
        // tables.
        if (v.midpointDistance <= hardCaseWidth(fn)) s.hardCases.emplace_back(bitsOf(in[i]), v.value);
        const float libm = mathcheck::libmValue(fn, in[i]);
        if (!mathcheck::sameFloat(libm, v.value)) s.libm.push_back({bitsOf(in[i]), libm, v.value});
    }
    s.checked += n;
    if (!checkForms) return;

    // Reads the shared out buffer, so each form has to be compared before the next one overwrites
    // it.
    const auto compare = [&](int form) {
        for (uint32_t i = 0; i < n; ++i) {
            if (!mathcheck::sameFloat(out[i], correct[i])) {
                ++s.mismatches[form];
                if (s.mismatchSamples[form].size() < 20)
                    s.mismatchSamples[form].push_back({bitsOf(in[i]), out[i], correct[i]});
            }
        }
    };
    for (uint32_t i = 0; i < n; ++i) out[i] = scalarForm(fn, in[i]);
    compare(0);
    if (!isVector(fn)) return;
    for (int form = 1; form < kForms; ++form) {
        if (!formRuns(form)) continue;
        arrayForm(fn, pathOf(form), in.data(), out.data(), static_cast<int32_t>(n));
        compare(form);
        // The public function returns only rounded floats, so the kernel is run again for its
        // double results. They are measured against the long double reference, because the rounded
        // value in correct would add its own rounding error.
        kernelsOf(form).raw[static_cast<int>(fn)](in.data(), raw.data(), static_cast<int32_t>(n));
        for (uint32_t i = 0; i < n; ++i) {
            if (!errorIsMeaningful(fn, in[i])) continue;
            const double e = mathcheck::errorInDulps(raw[i], reference[i]);
            if (e > s.worstError[form]) {
                s.worstError[form] = e;
                s.worstErrorInput[form] = bitsOf(in[i]);
            }
        }
    }
}

// Holds a start and a count instead of the inputs; checkChunk and pathsAgree rebuild these with
// the same stride that jobsOf was given.
struct Job {
    Fn fn;
    uint64_t first;  // bit pattern of the chunk's first input
    uint32_t count;
};

// Cuts each range into chunks, with the stride starting afresh at the range's first pattern, so
// that pattern is checked whatever the stride.
std::vector<Job> jobsOf(const Spec& spec, uint32_t stride) {
    std::vector<Job> jobs;
    for (const Range& r : spec.ranges) {
        // Needs 64 bits: the full range at stride 1 holds 4294967296 inputs. At stride 97 it gives
        // 4294967295 / 97 + 1 = 44278014 inputs, which make 675 full chunks and a last one of
        // 41214.
        const uint64_t inputs = (static_cast<uint64_t>(r.last) - r.first) / stride + 1;
        for (uint64_t i = 0; i < inputs; i += kChunk) {
            const uint64_t count = std::min<uint64_t>(kChunk, inputs - i);
            jobs.push_back({spec.fn, r.first + i * stride, static_cast<uint32_t>(count)});
        }
    }
    return jobs;
}

// Threads draw chunks from a shared counter instead of fixed shares, so a thread held up by slow
// inputs does not leave the others idle.
Stats runSpec(const Spec& spec, uint32_t stride, int threads, bool checkForms) {
    const std::vector<Job> jobs = jobsOf(spec, stride);
    std::atomic<size_t> next{0};
    std::mutex mutex;
    Stats total;
    const auto start = std::chrono::steady_clock::now();
    auto lastReport = start;
    const auto worker = [&] {
        Stats mine;
        // fetch_add hands each index to exactly one worker. The counter runs past the end by one
        // per thread, which is how each worker learns to stop.
        for (size_t j; (j = next.fetch_add(1)) < jobs.size();) {
            checkChunk(spec.fn, jobs[j].first, jobs[j].count, stride, checkForms, mine);
            const auto now = std::chrono::steady_clock::now();
            // Guards lastReport and is released at the end of each iteration, so the merge below
            // can take the same mutex. The checking itself runs outside the lock.
            std::lock_guard<std::mutex> lock(mutex);
            // At most one progress line in ten seconds across all threads, sent to stderr to keep
            // it out of the results on stdout.
            if (now - lastReport > std::chrono::seconds(10)) {
                lastReport = now;
                std::fprintf(stderr, "  %s: %.0f%%\n", mathcheck::nameOf(spec.fn),
                             100.0 * static_cast<double>(j) / static_cast<double>(jobs.size()));
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        total.merge(mine);
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
    // The workers hold references to this function's locals, so all must have finished before
    // total is sorted or returned.
    for (std::thread& t : pool) t.join();
    // Workers merge in any order, so sorting makes the output repeatable. The order is that of
    // unsigned bit patterns, which puts negative inputs after the positive ones.
    std::sort(total.libm.begin(), total.libm.end(), [](const Listed& a, const Listed& b) { return a.input < b.input; });
    std::sort(total.hardCases.begin(), total.hardCases.end());
    return total;
}

// The %a form is exact, and nine significant digits are enough to tell any two floats apart.
void printValue(const char* label, float v) {
    std::printf(" %s %a (%.9g)", label, static_cast<double>(v), static_cast<double>(v));
}

// The returned verdict covers form mismatches only. Differences on the libm path are listed for
// information, and with checkForms false the result is true.
bool report(const Spec& spec, const Stats& s, double seconds, bool checkForms) {
    const Fn fn = spec.fn;
    std::printf("%s, domain %s: %" PRIu64 " inputs in %.0f s; %" PRIu64 " decided by MPFR; %zu hard cases\n",
                mathcheck::nameOf(fn), spec.domain, s.checked, seconds, s.byMpfr, s.hardCases.size());
    bool ok = true;
    for (int form = 0; checkForms && form < kForms; ++form) {
        if (form > 0 && !isVector(fn)) break;
        if (!formRuns(form)) {
            std::printf("  %s: not run (the processor lacks it)\n", kFormNames[form]);
            continue;
        }
        std::printf("  %-6s mismatches %" PRIu64, kFormNames[form], s.mismatches[form]);
        if (form > 0)
            std::printf(", largest error before rounding %.3f dulps (x = %a)", s.worstError[form],
                        static_cast<double>(fromBits(s.worstErrorInput[form])));
        std::printf("\n");
        for (const Listed& m : s.mismatchSamples[form]) {
            std::printf("    x = %a", static_cast<double>(fromBits(m.input)));
            printValue("got", m.first);
            printValue("correct", m.second);
            std::printf("\n");
        }
        ok = ok && s.mismatches[form] == 0;
    }
    std::printf("  libm path rounds differently at %zu inputs\n", s.libm.size());
    size_t shown = 0;
    for (const Listed& d : s.libm) {
        // The 201st entry prints the remainder instead: with 250 differences, 200 are listed and
        // the last line says 50 more.
        if (++shown > 200) {
            std::printf("    ... and %zu more\n", s.libm.size() - 200);
            break;
        }
        const float x = fromBits(d.input);
        std::printf("    x = %a (%.9g)", static_cast<double>(x), static_cast<double>(x));
        printValue("libm", d.first);
        printValue("correct", d.second);
        std::printf("\n");
    }
    // Lets each function's result appear, even through a pipe, before the next long run starts.
    std::fflush(stdout);
    return ok;
}

// stats[i] must belong to specs[i]. The file is emptied on opening, so an earlier table is lost
// even if writing then fails.
bool writeHardCases(const char* path, const std::vector<Spec>& specs, const std::vector<Stats>& stats) {
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) {
        std::perror(path);
        return false;
    }
    std::fprintf(f,
                 "// Written by tools/mathcheck --write-hard-cases: for each function, every input of its\n"
                 "// checked range whose exact result lies within kHardCaseWidth dulps (pow: kPowHardCaseWidth\n"
                 "// float ulps) of a float rounding midpoint, with its correctly rounded result (MPFR).\n"
                 "#include \"orvikvocal/engine/math/HardCases.h\"\n\n"
                 "namespace orvik::f32::detail {\nnamespace {\n");
    // Indexed by the value of Fn, not by position in specs, to match the generated kHardCases. A
    // function with no hard cases keeps the null entry, as C++ has no arrays of length zero.
    std::vector<std::string> entries(detail::kNumFns, "{nullptr, 0}");
    for (size_t i = 0; i < specs.size(); ++i) {
        const std::vector<std::pair<uint32_t, float>>& cases = stats[i].hardCases;
        if (cases.empty()) continue;
        std::string name = std::string("k") + mathcheck::nameOf(specs[i].fn);
        // Raises the first letter of the function's name, so klog10 becomes kLog10; the name must
        // start with a lowercase letter.
        name[1] = static_cast<char>(name[1] - 'a' + 'A');
        std::fprintf(f, "\n// %s: %zu\nconstexpr HardCase %s[] = {\n", mathcheck::nameOf(specs[i].fn), cases.size(),
                     name.c_str());
        // Input and result are written as bit patterns, so nothing is lost in decimal conversion;
        // the %a comment is for readers.
        for (const auto& c : cases)
            std::fprintf(f, "    {0x%08" PRIx32 "u, 0x%08" PRIx32 "u},  // %a\n", c.first, bitsOf(c.second),
                         static_cast<double>(fromBits(c.first)));
        std::fprintf(f, "};\n");
        entries[static_cast<int>(specs[i].fn)] =
            "{" + name + ", static_cast<int32_t>(sizeof " + name + " / sizeof " + name + "[0])}";
    }
    std::fprintf(f, "\n}  // namespace\n\nconst HardCaseList kHardCases[kNumFns] = {\n");
    for (const std::string& e : entries) std::fprintf(f, "    %s,\n", e.c_str());
    std::fprintf(f, "};\n\n}  // namespace orvik::f32::detail\n");
    // Closing writes out what is still buffered, so an error such as a full disk can first show
    // here.
    return std::fclose(f) == 0;
}

// Every input of the spec's domain through each wider path and the SSE2 path; prints the
// mismatches per path and returns whether there were none.
bool pathsAgree(const Spec& spec, uint32_t stride, int threads) {
    // Uses the same jobs as the full check, so a given stride covers the same inputs in both
    // modes.
    const std::vector<Job> jobs = jobsOf(spec, stride);
    std::atomic<size_t> next{0};
    std::atomic<uint64_t> mismatches[kForms] = {};
    std::atomic<uint64_t> checked{0};
    const auto worker = [&] {
        // Sized once for the largest job and reused; a shorter job uses only the first n elements.
        std::vector<float> in(kChunk), reference(kChunk), out(kChunk);
        for (size_t j; (j = next.fetch_add(1)) < jobs.size();) {
            const uint32_t n = jobs[j].count;
            for (uint32_t i = 0; i < n; ++i)
                in[i] = fromBits(static_cast<uint32_t>(jobs[j].first + static_cast<uint64_t>(i) * stride));
            arrayForm(spec.fn, Path::sse2, in.data(), reference.data(), static_cast<int32_t>(n));
            // Starts at 2 because form 0 is the scalar form and form 1 is the SSE2 path that
            // serves as the reference.
            for (int form = 2; form < kForms; ++form) {
                if (!formRuns(form)) continue;
                arrayForm(spec.fn, pathOf(form), in.data(), out.data(), static_cast<int32_t>(n));
                for (uint32_t i = 0; i < n; ++i)
                    if (!mathcheck::sameFloat(out[i], reference[i])) ++mismatches[form];
            }
            checked += n;
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
    bool ok = true;
    std::printf("%s, domain %s: %" PRIu64 " inputs\n", mathcheck::nameOf(spec.fn), spec.domain, checked.load());
    for (int form = 2; form < kForms; ++form) {
        if (!formRuns(form)) {
            std::printf("  %s: not run (the processor lacks it)\n", kFormNames[form]);
            continue;
        }
        std::printf("  %-6s differs from sse2 on %" PRIu64 " inputs\n", kFormNames[form], mismatches[form].load());
        ok = ok && mismatches[form] == 0;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // hardware_concurrency may return 0 when the count is unknown; at least one worker is needed
    // or no job would run.
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    uint32_t stride = 1;
    const char* hardCaseFile = nullptr;
    bool onlyPaths = false;
    std::vector<Spec> specs;
    const std::vector<Spec> all = allSpecs();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--paths-agree") {
            onlyPaths = true;
            continue;
        }
        // An option given last, without its value, fails this test and falls through to the name
        // lookup, which ends in the usage text and status 2.
        if ((a == "--threads" || a == "--stride" || a == "--write-hard-cases") && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, and the lower bound of 1 below turns
            // that into 1. A stride of 0 would divide by zero in jobsOf.
            const char* v = argv[++i];
            if (a == "--write-hard-cases")
                hardCaseFile = v;
            else if (a == "--threads")
                threads = std::max(1, std::atoi(v));
            else
                stride = static_cast<uint32_t>(std::max(1, std::atoi(v)));
            continue;
        }
        const auto it =
            std::find_if(all.begin(), all.end(), [&](const Spec& s) { return a == mathcheck::nameOf(s.fn); });
        if (it == all.end()) {
            std::fputs(kUsage, a == "--help" || a == "-h" ? stdout : stderr);
            return a == "--help" || a == "-h" ? 0 : 2;
        }
        specs.push_back(*it);
    }
    if (specs.empty()) specs = all;
    // This mode returns before any reference is computed, so it takes precedence over
    // --write-hard-cases. Functions without a vector form are passed over.
    if (onlyPaths) {
        // pathsAgree stands to the left of &&, so the remaining functions still run after one has
        // differed.
        bool agree = true;
        for (const Spec& spec : specs)
            if (isVector(spec.fn)) agree = pathsAgree(spec, stride, threads) && agree;
        std::printf("\n%s\n", agree ? "every path gave the SSE2 path's bits" : "PATHS DIFFER");
        return agree ? 0 : 1;
    }
    // The output replaces the tables of all functions, and a wider stride skips inputs, so a
    // partial run would drop hard cases. Testing here refuses it before the long computation.
    if (hardCaseFile != nullptr && (specs.size() != all.size() || stride != 1)) {
        std::fputs("mathcheck: --write-hard-cases needs every function at stride 1\n", stderr);
        return 2;
    }

    std::string paths = "sse2";
    for (int form = 2; form < kForms; ++form)
        if (formRuns(form)) paths = paths + ", " + kFormNames[form];
    // Printed for information: the vector checks name their path explicitly and so do not depend
    // on which one is active.
    const Path active = f32::simd::activePath();
    std::printf("mathcheck: %d threads, stride %u, vector paths: %s; active path %s\n", threads, stride, paths.c_str(),
                kFormNames[active == Path::avx512 ? 3
                           : active == Path::avx2 ? 2
                                                  : 1]);
    std::printf(
        "(dulp = 2^-29 float ulp; results within %.0f dulps of a midpoint are settled by "
        "the hard-case table)\n\n",
        detail::kNearMidpoint);
    bool ok = true;
    std::vector<Stats> stats;
    const auto start = std::chrono::steady_clock::now();
    for (const Spec& spec : specs) {
        const auto t0 = std::chrono::steady_clock::now();
        // Pushed in the order of specs, the pairing writeHardCases relies on.
        stats.push_back(runSpec(spec, stride, threads, hardCaseFile == nullptr));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
        ok = report(spec, stats.back(), took.count(), hardCaseFile == nullptr) && ok;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // No verdict is printed when writing tables, because no form was compared and ok is then still
    // true.
    if (hardCaseFile == nullptr) std::printf("\n%s", ok ? "every checked input matched" : "MISMATCHES");
    std::printf("\ntotal %.0f s\n", took.count());
    // Written only after every function has finished, so an interrupted run leaves the existing
    // file alone. A failed write gives status 1.
    if (hardCaseFile != nullptr && !writeHardCases(hardCaseFile, specs, stats)) return 1;
    return ok ? 0 : 1;
}
