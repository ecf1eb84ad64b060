// The engine's float32 maths against the correctly rounded results (glibc's long double functions,
// MPFR near rounding midpoints), on samples: tools/mathcheck checks every input on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <xmmintrin.h>

#include "Reference.h"
#include "orvikvocal/engine/Float32Math.h"
#include "orvikvocal/engine/math/HardCases.h"
#include "orvikvocal/engine/math/MathDetail.h"

namespace {

namespace f32 = orvik::f32;
namespace detail = orvik::f32::detail;
using detail::Fn;
using f32::simd::Path;
using mathcheck::bitsOf;
using mathcheck::fromBits;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();
// 2^-149, the smallest positive subnormal.
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

// Keep this list in step with the cases of arrayForm: a function listed here without a case there
// ends in its FAIL().
constexpr Fn kVectorFns[] = {Fn::log10, Fn::exp10, Fn::exp, Fn::sin, Fn::cos, Fn::tanh};

// The hexadecimal form shows the exact bits, and nine significant digits are enough to tell any
// two floats apart. Widening to double for printf is exact.
std::string show(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%a (%.9g)", static_cast<double>(v), static_cast<double>(v));
    return text;
}

// Gives every function the same one-argument shape. The default case turns a power function into
// pow with the fixed exponent that powExponent returns for it.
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
            // FAIL() returns from the function, which is why arrayForm must return void. The
            // output is left unwritten here.
            FAIL() << "no array form";
    }
}

const char* nameOf(Path p) { return p == Path::avx512 ? "avx512" : p == Path::avx2 ? "avx2" : "sse2"; }

// The paths to test: SSE2 always, AVX2 and AVX-512 where the processor has them (else a note,
// once).
std::vector<Path> testedPaths() {
    std::vector<Path> paths = {Path::sse2};
    static bool noted = false;
    for (const Path p : {Path::avx2, Path::avx512}) {
        if (f32::simd::isAvailable(p))
            paths.push_back(p);
        else if (!noted)
            std::printf("note: this processor lacks %s; that path is not tested here\n", nameOf(p));
    }
    // Set after the loop rather than inside it, so that on a processor lacking both wider paths
    // the first call prints a note for each.
    noted = true;
    return paths;
}

// Checks the scalar form and every path on `inputs` against the correctly rounded results.
void expectCorrectlyRounded(Fn fn, const std::vector<float>& inputs) {
    // The reference results are worked out once per input and then shared by the scalar form and
    // every path, as they don't depend on the form under test.
    std::vector<float> correct(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i)
        correct[i] = mathcheck::correctValue(fn, inputs[i], mathcheck::longDoubleValue(fn, inputs[i])).value;
    // One count serves all forms in a call. Only the first 10 mismatches are printed, so a broken
    // function doesn't flood the log with a million lines, but one is enough to fail the test.
    int failures = 0;
    const auto check = [&](const char* form, std::size_t i, float got) {
        if (!mathcheck::sameFloat(got, correct[i]) && ++failures <= 10)
            ADD_FAILURE() << mathcheck::nameOf(fn) << " " << form << " x = " << show(inputs[i]) << ": got " << show(got)
                          << ", correct " << show(correct[i]);
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) check("scalar", i, scalarForm(fn, inputs[i]));
    // Functions numbered from kNumVectorFns up have only the scalar form, so they stop here before
    // arrayForm would fail on them.
    if (static_cast<int>(fn) >= detail::kNumVectorFns) return;
    std::vector<float> out(inputs.size());
    for (const Path path : testedPaths()) {
        arrayForm(fn, path, inputs.data(), out.data(), static_cast<int32_t>(inputs.size()));
        for (std::size_t i = 0; i < inputs.size(); ++i) check(nameOf(path), i, out[i]);
    }
}

// Inputs of fn's domain: uniform over the float bit patterns (every binade) and uniform in value
// over the range the strip uses.
std::vector<float> sampleDomain(Fn fn, std::size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    // The bit limits are both inclusive and describe magnitudes, while lo and hi carry their own
    // signs.
    struct Domain {
        uint32_t firstBits, lastBits;  // magnitudes; a random sign where the domain has both
        bool signed_;
        float lo, hi;  // typical values
    };
    const Domain d = [fn]() -> Domain {
        switch (fn) {
            case Fn::log10:
                // Pattern 1 is the smallest subnormal and 0x7F7FFFFF the largest finite float.
                // Zero is left out, as its logarithm is infinite and SpecialValues covers it.
                return {1, 0x7F7FFFFF, false, 1e-8f, 2.0f};
            case Fn::exp10:
                return {0, 0x421A6666, true, -6.0f, 1.0f};  // |x| <= 38.6
            case Fn::exp:
                return {0, 0x42B20000, true, -1.0f, 0.0f};  // |x| <= 89
            case Fn::sin:
            case Fn::cos:
                // 0x43000000 is 128.0f, the end of the range in which correct rounding is
                // required. SinAndCosOfLargeArgumentsAreAccurate goes on from the next float with
                // a looser bound.
                return {0, 0x43000000, true, 0.0f, 20.0f};
            case Fn::tanh:
                // 0x7F800000 is infinity, so the whole non-negative range can be drawn.
                return {0, 0x7F800000, true, -3.0f, 3.0f};
            default:
                // 0x3F800000 is 1.0f: bases of the power functions run from 0 to 1.
                return {0, 0x3F800000, false, 0.0f, 1.0f};
        }
    }();
    // Positive floats sort like their bit patterns and each normal binade holds 2^23 of them, so
    // values between 2^-100 and 2^-99 are drawn as often as those between 1 and 2. Drawing by
    // value would hardly ever reach the small ones.
    std::uniform_int_distribution<uint32_t> bits(d.firstBits, d.lastBits);
    std::uniform_real_distribution<float> value(d.lo, d.hi);
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        float x = i % 2 == 0 ? fromBits(bits(gen)) : value(gen);
        // The sign is drawn only for even entries of signed domains, so changing signed_ shifts
        // the generator and with it all later samples.
        if (d.signed_ && i % 2 == 0 && (gen() & 1) != 0) x = -x;
        v[i] = x;
    }
    return v;
}

TEST(Float32Math, SampledInputsAreCorrectlyRoundedOnEveryPath) {
    // The seed goes on counting through both loops, so no two functions share a sequence: the
    // vector functions take 1 to 6, the two power functions 7 and 8.
    uint32_t seed = 1;
    for (const Fn fn : kVectorFns) expectCorrectlyRounded(fn, sampleDomain(fn, 1000000, seed++));
    for (const Fn fn : {Fn::pow13, Fn::pow14}) expectCorrectlyRounded(fn, sampleDomain(fn, 250000, seed++));
}

// The inputs nearest to rounding midpoints, where a fast evaluation would round wrongly.
TEST(Float32Math, HardCasesAreListedWithTheirCorrectResults) {
    for (int f = 0; f < detail::kNumFns; ++f) {
        // The index is used both as the enumerator and as the position in kHardCases, so the
        // table's order must follow that of Fn.
        const auto fn = static_cast<Fn>(f);
        const detail::HardCaseList& list = detail::kHardCases[f];
        std::vector<float> inputs;
        for (int32_t i = 0; i < list.count; ++i) {
            const float x = fromBits(list.cases[i].input);
            if (i > 0) {
                // A strict comparison, so a duplicate input fails as well as a misplaced one.
                EXPECT_LT(list.cases[i - 1].input, list.cases[i].input) << "sorted";
            }
            // The listed result is compared with a fresh exact evaluation, so a wrong table entry
            // is caught here, before the forms are judged on the same inputs below.
            const mathcheck::Exact exact = mathcheck::exactValue(fn, x);
            EXPECT_EQ(bitsOf(exact.value), list.cases[i].result) << mathcheck::nameOf(fn) << " x = " << show(x);
            inputs.push_back(x);
        }
        expectCorrectlyRounded(fn, inputs);
    }
}

TEST(Float32Math, DomainEdgesAndExactCases) {
    // The inputs sit on both sides of where a result changes kind. exp(2^-24) lies just above the
    // midpoint between 1 and the next float, so it rounds up to 1 + 2^-23, while exp(-2^-25) lies
    // just above the midpoint below 1 and rounds to 1. tanh rounds to 1 from about 9.011, so 9.0
    // still gives less than 1 and 9.02 gives 1. exp10(38.53) is just short of overflow, and
    // exp10(-38) is already subnormal.
    const std::vector<std::pair<Fn, std::vector<float>>> cases = {
        {Fn::log10,
         {kTiny, 0x1p-126f, 1e-8f, 0.1f, 1.0f, 10.0f, 100.0f, 1e10f, 3.0e38f, kMax, std::nextafter(1.0f, 0.0f),
          std::nextafter(1.0f, 2.0f)}},
        {Fn::exp10,
         {-37.9f, 38.5f, -1.0f, 0.0f, -0.0f, 1.0f, 2.0f, 10.0f, 38.53f, -38.0f, -45.0f, kTiny, 0x1p-30f, -0x1p-30f}},
        {Fn::exp, {-87.3f, 88.7f, 0.0f, -0.0f, 1.0f, -1.0f, 88.72f, -88.0f, -103.0f, kTiny, 0x1p-24f, -0x1p-25f}},
        {Fn::sin, {-128.0f, 128.0f, 0.0f, -0.0f, kTiny, -kTiny, 3.1415927f, 1.5707964f, 0x1p-12f, -100.0f, 6.2831855f}},
        {Fn::cos, {-128.0f, 128.0f, 0.0f, kTiny, 1.5707964f, 3.1415927f, 76.8f, -0.5f}},
        {Fn::tanh, {0.0f, -0.0f, kTiny, -kTiny, 0x1p-12f, 9.0f, 9.02f, -9.02f, 10.0f, 1e30f, kMax, 0.5f}},
        {Fn::pow13, {0.0f, kTiny, 0x1p-97f, 0x1p-126f, 0.5f, 0.9999999f, 1.0f}},
        {Fn::pow14, {0.0f, kTiny, 0x1p-107f, 0x1p-126f, 0.25f, 0.9999999f, 1.0f}},
    };
    for (const auto& [fn, inputs] : cases) expectCorrectlyRounded(fn, inputs);
}

TEST(Float32Math, SpecialValues) {
    struct Case {
        Fn fn;
        float x, expected;
    };
    // The finite limits follow from the float range. exp(89) is about 4.5e38, above the largest
    // float of about 3.4e38, so it becomes infinity. exp(-104) is about 6.8e-46, less than half
    // the smallest subnormal (about 7.0e-46), so it rounds to 0.
    const Case cases[] = {
        {Fn::log10, 0.0f, -kInf}, {Fn::log10, -0.0f, -kInf}, {Fn::log10, -1.0f, kNaN},  {Fn::log10, -kInf, kNaN},
        {Fn::log10, kInf, kInf},  {Fn::log10, kNaN, kNaN},   {Fn::log10, 1.0f, 0.0f},   {Fn::exp10, kInf, kInf},
        {Fn::exp10, -kInf, 0.0f}, {Fn::exp10, 39.0f, kInf},  {Fn::exp10, -46.0f, 0.0f}, {Fn::exp10, kNaN, kNaN},
        {Fn::exp10, 0.0f, 1.0f},  {Fn::exp, kInf, kInf},     {Fn::exp, -kInf, 0.0f},    {Fn::exp, 89.0f, kInf},
        {Fn::exp, -104.0f, 0.0f}, {Fn::exp, kNaN, kNaN},     {Fn::sin, kInf, kNaN},     {Fn::sin, -kInf, kNaN},
        {Fn::sin, kNaN, kNaN},    {Fn::sin, -0.0f, -0.0f},   {Fn::cos, kInf, kNaN},     {Fn::cos, kNaN, kNaN},
        {Fn::cos, -0.0f, 1.0f},   {Fn::tanh, kInf, 1.0f},    {Fn::tanh, -kInf, -1.0f},  {Fn::tanh, kNaN, kNaN},
        {Fn::tanh, -0.0f, -0.0f}, {Fn::tanh, 20.0f, 1.0f},
    };
    for (const Case& c : cases) {
        std::vector<float> got = {scalarForm(c.fn, c.x)};
        for (const Path path : testedPaths()) {
            float out;
            // An array of one value is shorter than a vector on every path, so this tries the
            // special value where no full vector can be loaded.
            arrayForm(c.fn, path, &c.x, &out, 1);
            got.push_back(out);
        }
        // sameFloat does the comparing because a NaN result is expected in places, and == is false
        // for two NaNs.
        for (const float g : got)
            EXPECT_TRUE(mathcheck::sameFloat(g, c.expected))
                << mathcheck::nameOf(c.fn) << "(" << show(c.x) << ") = " << show(g);
    }
}

TEST(Float32Math, PowSpecialValuesAndOtherExponents) {
    struct Case {
        float x, y, expected;
    };
    // For a negative base, an odd integer exponent keeps the sign (-2 cubed is -8), an even one
    // drops it (-2 squared is 4) and a fractional one gives NaN. The same parity rule decides the
    // sign of results from -0 and -infinity. pow(1, NaN) and pow(NaN, 0) are both 1, as in the C
    // standard, so NaN can't simply be passed on first.
    const Case cases[] = {
        {0.0f, 1.3f, 0.0f},    {1.0f, kNaN, 1.0f},  {kNaN, 0.0f, 1.0f},   {2.0f, 10.0f, 1024.0f}, {-2.0f, 3.0f, -8.0f},
        {-2.0f, 2.0f, 4.0f},   {-8.0f, 0.5f, kNaN}, {0.0f, -1.0f, kInf},  {-0.0f, -1.0f, -kInf},  {-0.0f, 3.0f, -0.0f},
        {-0.0f, 2.0f, 0.0f},   {kInf, 0.5f, kInf},  {kInf, -0.5f, 0.0f},  {-kInf, 3.0f, -kInf},   {0.5f, kInf, 0.0f},
        {0.5f, -kInf, kInf},   {2.0f, kInf, kInf},  {-1.0f, kInf, 1.0f},  {kNaN, 1.0f, kNaN},     {2.0f, 200.0f, kInf},
        {2.0f, -200.0f, 0.0f}, {4.0f, 0.5f, 2.0f},  {0.25f, -0.5f, 2.0f}, {10.0f, -3.0f, 0.001f},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(mathcheck::sameFloat(f32::pow(c.x, c.y), c.expected))
            << "pow(" << show(c.x) << ", " << show(c.y) << ") = " << show(f32::pow(c.x, c.y));

    // Other exponents are accurate to within one ulp.
    std::mt19937 gen(5);
    // Positive bases avoid NaN, and the results stay between about 1e-12 (0.001^4) and 1e12
    // (0.001^-4), so neither overflow nor subnormals disturb the error bound.
    std::uniform_real_distribution<float> base(0.001f, 100.0f), exponent(-4.0f, 4.0f);
    for (int i = 0; i < 20000; ++i) {
        const float x = base(gen), y = exponent(gen);
        const float got = f32::pow(x, y);
        const auto exact = static_cast<float>(powl(x, y));
        // The results are positive, so the step to the next float up is the wider of the two gaps
        // when exact is a power of two.
        EXPECT_LE(std::fabs(got - exact), std::fabs(std::nextafter(exact, kInf) - exact))
            << "pow(" << show(x) << ", " << show(y) << ")";
    }
}

// Outside [-128, 128], sin and cos are reduced exactly and accurate, though not proven correctly
// rounded.
TEST(Float32Math, SinAndCosOfLargeArgumentsAreAccurate) {
    std::mt19937 gen(9);
    // From the first float above 128 to the largest finite one. Infinity is excluded, as its sine
    // and cosine are NaN and no distance could be measured.
    std::uniform_int_distribution<uint32_t> bits(0x43000001, 0x7F7FFFFF);
    for (int i = 0; i < 20000; ++i) {
        const float x = (i & 1) != 0 ? fromBits(bits(gen)) : -fromBits(bits(gen));
        for (const Fn fn : {Fn::sin, Fn::cos}) {
            const float got = scalarForm(fn, x);
            const float exact = mathcheck::exactValue(fn, x).value;
            // For a negative result the step toward +infinity leads toward zero. fabs makes the
            // allowed error a positive size in both cases.
            const float ulp = std::fabs(std::nextafter(exact, kInf) - exact);
            EXPECT_LE(std::fabs(got - exact), ulp) << mathcheck::nameOf(fn) << "(" << show(x) << ")";
        }
    }
}

// Out-of-domain inputs, specials and hard cases are settled by one shared scalar path, so every
// path gives the scalar form's bits for every input, inside the domains or not.
TEST(Float32Math, EveryPathGivesTheScalarBitsForAnyInput) {
    std::mt19937 gen(11);
    std::vector<float> inputs(200000);
    // Raw 32-bit patterns reach every kind of float. An exponent field of all ones turns up once
    // in 256, so about 780 of the 200000 inputs are infinities or NaNs, and about as many are
    // zeros or subnormals.
    for (float& x : inputs) x = fromBits(gen());
    for (const Fn fn : kVectorFns) {
        std::vector<float> out(inputs.size());
        for (const Path path : testedPaths()) {
            arrayForm(fn, path, inputs.data(), out.data(), static_cast<int32_t>(inputs.size()));
            // Counted afresh for each function and path, so a failure in one path doesn't hide the
            // messages of the next.
            int failures = 0;
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                const float s = scalarForm(fn, inputs[i]);
                if (!mathcheck::sameFloat(out[i], s) && ++failures <= 5)
                    ADD_FAILURE() << mathcheck::nameOf(fn) << " " << nameOf(path) << " x = " << show(inputs[i]) << ": "
                                  << show(out[i]) << " vs scalar " << show(s);
            }
        }
    }
}

TEST(Float32Math, ArraysWriteExactlyNValuesAndWorkInPlace) {
    // Specials and out-of-range values among ordinary ones, so that settled lanes fall in every
    // position of a vector and of the tail.
    const float pool[] = {0.5f,  -0.0f, 1e-9f, kNaN, 200.0f, -3.0f, kInf,   0.1f, 40.0f,
                          -kInf, 7.0f,  kTiny, 1.0f, -90.0f, 0.7f,  127.9f, 2.0f};
    // Marks the floats just before and after each output, so that a store of a whole vector where
    // only a tail was due shows up as a changed guard.
    constexpr float kGuard = 12345.0f;
    for (const Fn fn : kVectorFns) {
        for (const Path path : testedPaths()) {
            // 17 is one more than the 16 floats of an AVX-512 vector, so the counts cover the
            // empty array, every tail length and a full vector followed by a tail. The pool has
            // exactly 17 values: raise the limit only together with it.
            for (int32_t n = 0; n <= 17; ++n) {
                std::vector<float> in(pool, pool + n);
                std::vector<float> out(static_cast<std::size_t>(n) + 2, kGuard);
                // Starting one float in leaves room for the front guard. It also puts the output
                // off a 16-byte boundary whenever the buffer starts on one, so aligned stores
                // would fault.
                arrayForm(fn, path, in.data(), out.data() + 1, n);
                EXPECT_EQ(out.front(), kGuard);
                EXPECT_EQ(out.back(), kGuard) << mathcheck::nameOf(fn) << " n = " << n;
                std::vector<float> inPlace(static_cast<std::size_t>(n) + 2, kGuard);
                std::copy(in.begin(), in.end(), inPlace.begin() + 1);
                arrayForm(fn, path, inPlace.data() + 1, inPlace.data() + 1, n);
                for (int32_t i = 0; i < n; ++i) {
                    // The expected value is taken from in, because inPlace no longer holds its
                    // inputs after the call.
                    const float s = scalarForm(fn, in[i]);
                    EXPECT_TRUE(mathcheck::sameFloat(out[i + 1], s))
                        << mathcheck::nameOf(fn) << " " << nameOf(path) << " n = " << n << " i = " << i;
                    EXPECT_TRUE(mathcheck::sameFloat(inPlace[i + 1], s));
                }
                EXPECT_EQ(inPlace.front(), kGuard);
                EXPECT_EQ(inPlace.back(), kGuard);
            }
            float untouched = kGuard;
            // A negative count must do nothing. Taken as unsigned it would be huge and run far
            // past this single float.
            arrayForm(fn, path, &untouched, &untouched, -3);
            EXPECT_EQ(untouched, kGuard);
        }
    }
}

TEST(Float32Math, ActivePathIsTheWidestAvailable) {
    __builtin_cpu_init();
    // Each wider path needs two features: FMA beside AVX2, and DQ beside the AVX-512 foundation.
    // isAvailable must test the same pairs, or the comparisons below fail on processors with only
    // one of the two.
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    EXPECT_EQ(f32::simd::activePath(), avx512 ? Path::avx512 : avx2 ? Path::avx2 : Path::sse2);
    EXPECT_TRUE(f32::simd::isAvailable(Path::sse2));
    EXPECT_EQ(f32::simd::isAvailable(Path::avx2), avx2);
    EXPECT_EQ(f32::simd::isAvailable(Path::avx512), avx512);
    // The plain array forms take the active path.
    const std::vector<float> in = sampleDomain(Fn::sin, 1000, 3);
    std::vector<float> plain(in.size()), active(in.size());
    f32::sin(in.data(), plain.data(), static_cast<int32_t>(in.size()));
    f32::simd::sin(f32::simd::activePath(), in.data(), active.data(), static_cast<int32_t>(in.size()));
    // A comparison of bytes, so even a zero of the other sign would count as a difference.
    EXPECT_EQ(std::memcmp(plain.data(), active.data(), plain.size() * sizeof(float)), 0);
}

// The plug-in processes with flush-to-zero and denormals-are-zero set: results of normal inputs
// with normal results do not change.
TEST(Float32Math, FlushToZeroChangesNoNormalResult) {
    const unsigned saved = _mm_getcsr();
    for (const Fn fn : kVectorFns) {
        std::vector<float> in = sampleDomain(fn, 20000, 21);
        std::vector<float> plain(in.size()), flushed(in.size());
        std::vector<bool> normal(in.size());  // classified here: DAZ would read subnormals as 0
        for (std::size_t i = 0; i < in.size(); ++i) {
            // The reference is computed before the flags are set, so it is the result under
            // ordinary subnormal handling.
            plain[i] = scalarForm(fn, in[i]);
            // Zero, subnormal and infinite inputs are left out, as are subnormal results. A normal
            // input whose result is zero or infinite stays in, since flushing must not alter that
            // either.
            normal[i] = std::fpclassify(in[i]) == FP_NORMAL && std::fpclassify(plain[i]) != FP_SUBNORMAL;
        }
        // 0x8000 makes subnormal results zero and 0x0040 reads subnormal inputs as zero. The other
        // control bits, rounding mode included, keep their saved values.
        _mm_setcsr(saved | 0x8040);  // FTZ | DAZ
        for (const Path path : testedPaths()) {
            arrayForm(fn, path, in.data(), flushed.data(), static_cast<int32_t>(in.size()));
            for (std::size_t i = 0; i < in.size(); ++i) {
                if (!normal[i]) continue;
                EXPECT_TRUE(mathcheck::sameFloat(flushed[i], plain[i]))
                    << mathcheck::nameOf(fn) << " x = " << show(in[i]);
            }
        }
        // Must come before the next function's turn: its samples, reference results and
        // classification would otherwise be made with flushing on.
        _mm_setcsr(saved);
    }
}

}  // namespace
