#pragma once

#include <cstdint>

// The engine's transcendental functions, in float32, correctly rounded (to nearest, ties to even)
// for every input of the domain stated with each function, on every platform: they do not depend
// on the C library's maths. Outside its domain a function stays finite where the exact value is,
// and monotonic, but is not promised to be correctly rounded. tools/mathcheck checks every input
// of every domain.
//
// Under flush-to-zero / denormals-are-zero (as the plug-in sets while it processes audio),
// subnormal inputs count as zero and subnormal results become zero; the rest is unchanged.
namespace orvik::f32 {

float log10(float x) noexcept;  // domain (0, FLT_MAX]; +-0 gives -inf, x < 0 NaN, +inf +inf
float exp10(float x) noexcept;  // 10^x; domain: every float (-inf gives 0, +inf gives +inf)
float exp(float x) noexcept;    // domain: every float
float sin(float x) noexcept;    // domain [-128, 128] radians (accurate beyond; +-inf gives NaN)
float cos(float x) noexcept;    // domain [-128, 128] radians (accurate beyond; +-inf gives NaN)
float tanh(float x) noexcept;   // domain: every float
// x^y; correctly rounded for x in [0, 1] and y = 1.3f or 1.4f (the knob curves); accurate for
// every other x and y, with the special values of IEEE 754 pow. Scalar only, and slower.
float pow(float x, float y) noexcept;

// The same functions over arrays: out[i] = f(in[i]) for i < n (nothing for n <= 0). `out` may
// equal `in` (in place); otherwise the two must not overlap. Runs the widest instruction set the
// processor has (see simd::Path); every path gives the same bits as the scalar forms.
void log10(const float* in, float* out, int32_t n) noexcept;
void exp10(const float* in, float* out, int32_t n) noexcept;
void exp(const float* in, float* out, int32_t n) noexcept;
void sin(const float* in, float* out, int32_t n) noexcept;
void cos(const float* in, float* out, int32_t n) noexcept;
void tanh(const float* in, float* out, int32_t n) noexcept;

namespace simd {

enum class Path {
    sse2,    // two doubles per vector; every x86-64 processor
    avx2,    // four doubles per vector, fused multiply-adds; needs AVX2 and FMA
    avx512,  // eight doubles per vector, fused multiply-adds; needs AVX-512 F and DQ
};

// The path the array forms take: AVX-512 where the processor (and operating system) support
// AVX-512 F and DQ, else AVX2 where they support AVX2 and FMA, else SSE2. Decided on the first
// call, without locks.
Path activePath() noexcept;
bool isAvailable(Path path) noexcept;

// The array forms on a chosen path (for tests, benchmarks and tools). A path the processor lacks
// runs SSE2 instead.
void log10(Path path, const float* in, float* out, int32_t n) noexcept;
void exp10(Path path, const float* in, float* out, int32_t n) noexcept;
void exp(Path path, const float* in, float* out, int32_t n) noexcept;
void sin(Path path, const float* in, float* out, int32_t n) noexcept;
void cos(Path path, const float* in, float* out, int32_t n) noexcept;
void tanh(Path path, const float* in, float* out, int32_t n) noexcept;

}  // namespace simd

}  // namespace orvik::f32
