#pragma once

#include <cstdint>

// The engine's transcendental functions, in float32, correctly rounded (to nearest, ties to even)
// for every input of the domain stated with each function, on every platform: they do not depend
// on the C library's maths. Outside its domain a function stays finite where the exact value is,
// and monotonic, but is not promised to be correctly rounded.
namespace orvik::f32 {

float log10(float x) noexcept;  // domain (1e-8, FLT_MAX]; +inf gives +inf, NaN gives NaN
float exp10(float x) noexcept;  // 10^x; domain [-37.9, 38.5] (normal results)
float exp(float x) noexcept;    // domain [-87.3, 88.7] (normal results)
float sin(float x) noexcept;    // domain [-128, 128] radians
float cos(float x) noexcept;    // domain [-128, 128] radians
float tanh(float x) noexcept;   // every float
// x^y; correctly rounded for x in [0, 1] and y = 1.3f or 1.4f (the knob curves).
float pow(float x, float y) noexcept;

// The same functions over arrays: out[i] = f(in[i]) for i < n. `out` may equal `in` (in place);
// otherwise the two must not overlap. Runs the widest instruction set the processor has (see
// simd::Path); every path gives the same bits.
void log10(const float* in, float* out, int32_t n) noexcept;
void exp10(const float* in, float* out, int32_t n) noexcept;
void sin(const float* in, float* out, int32_t n) noexcept;
void cos(const float* in, float* out, int32_t n) noexcept;
void tanh(const float* in, float* out, int32_t n) noexcept;

}  // namespace orvik::f32
