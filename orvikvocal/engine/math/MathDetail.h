#pragma once

// Internals of the engine's float32 maths, shared by its translation units, the exhaustive check
// tool (tools/mathcheck) and the tests. Declarations and constants only: the AVX2 translation
// unit includes this header, and an inline function defined here could be emitted there with
// AVX2 instructions and picked by the linker for every other caller.
#include <cstdint>

namespace orvik::f32::detail {

// The functions with vector kernels come first; pow13 and pow14 are pow(x, 1.3f) and
// pow(x, 1.4f), which have hard-case tables but no vector kernel.
enum class Fn : uint8_t { log10, exp10, exp, sin, cos, tanh, pow13, pow14 };
constexpr int kNumVectorFns = 6;
constexpr int kNumFns = 8;

// How a result is rounded. The vector kernels evaluate each function in double precision to well
// within kNearMidpoint units of 2^-29 float ulp ("dulps", the double ulp of a result in the float
// range) and round that to float. Where the double value lies within kNearMidpoint dulps of a
// float rounding midpoint, that rounding could be wrong, and the lane is settled by
// resolveLanes: it looks the input up in the table of hard cases, which lists every input whose
// exact result lies within kHardCaseWidth dulps of a midpoint, with its correctly rounded result
// (tools/mathcheck finds them with MPFR). kHardCaseWidth >= kNearMidpoint + the kernels' error
// bound makes every flagged input of the domain a listed one.
constexpr double kNearMidpoint = 8.0;
constexpr double kHardCaseWidth = 16.0;
// pow, and the exponentials outside the vector ranges, round a double-double value whose error is
// below 2^-80; pow's tables list the inputs whose exact result lies within this many float
// ulps of a midpoint (the exponentials' tables, with kHardCaseWidth, cover theirs).
constexpr double kPowHardCaseWidth = 0x1p-40;

// Inputs the vector kernels evaluate (bounds included; NaN never). The others are settled one
// by one by resolveLanes (special values, saturation, double-double evaluation).
struct FastRange {
    float lo, hi;
};
constexpr FastRange kFastRange[kNumVectorFns] = {
    {0x1p-149f, 0x1.fffffep127f},           // log10: every positive finite float
    {-37.9f, 38.5f},                        // exp10: normal float results
    {-87.3f, 88.7f},                        // exp: normal float results
    {-128.0f, 128.0f},                      // sin
    {-128.0f, 128.0f},                      // cos
    {-__builtin_inff(), __builtin_inff()},  // tanh: every float but NaN
};

using ArrayFn = void (*)(const float* in, float* out, int32_t n) noexcept;
using RawFn = void (*)(const float* in, double* y, int32_t n) noexcept;

// One instruction set's kernels, indexed by Fn.
struct Kernels {
    ArrayFn array[kNumVectorFns];
    // The double values before rounding, for inputs of the fast range (tools and tests).
    RawFn raw[kNumVectorFns];
};
extern const Kernels kSse2Kernels;    // BackendSse2.cpp
extern const Kernels kAvx2Kernels;    // BackendAvx2.cpp; run only where the processor has AVX2 and FMA
extern const Kernels kAvx512Kernels;  // BackendAvx512.cpp; run only where it has AVX-512 F and DQ

// The scalar forms: the SSE2 kernel on one value.
float scalarSse2(Fn fn, float x) noexcept;
// sin of the reduced argument r (|r| <= pi/4) in quadrant q: sin(r + q pi/2), by the SSE2
// kernel's polynomials (for the large-argument reduction of the resolver).
double sinOfReduced(double r, uint32_t q) noexcept;

// Settles the lanes of a vector block named by `mask` (bit j: lane j): out[j] = f(x[j]), where
// y[j] is the kernel's double value (meaningful for inputs of the fast range only).
void resolveLanes(Fn fn, const double* x, const double* y, unsigned mask, float* out) noexcept;

// The correctly rounded result listed for x, if x is a hard case of fn.
bool findHardCase(Fn fn, float x, float& result) noexcept;

// Double-double evaluations rounded to float: correctly rounded unless the exact value lies far
// closer to a midpoint than the hard-case tables' widths (the callers look those up first).
// powPositive takes x > 0 and finite, y finite; the exponentials take |x| < 110.
float expDoubleDouble(float x) noexcept;
float exp10DoubleDouble(float x) noexcept;
float powPositive(float x, float y) noexcept;

// sin(x + q pi/2) for a finite x with |x| > 128 (quadrant offset q = 0 for sin, 1 for cos),
// after an exact reduction; accurate, but not proven correctly rounded.
float sinLargeArgument(float x, uint32_t q) noexcept;

}  // namespace orvik::f32::detail
