#pragma once

// Reference values for the engine's float32 maths: glibc's long double functions as the fast
// reference, MPFR for the exact answer where a result lies near a float rounding midpoint, and
// the C library's double functions as the engine used them before it had its own (the "libm
// path"). Shared by tools/mathcheck and the engine's tests.
#include <cstdint>
#include <cstring>

#include "orvikvocal/engine/math/MathDetail.h"

namespace mathcheck {

using orvik::f32::detail::Fn;

const char* nameOf(Fn fn);
// y of pow13 and pow14.
float powExponent(Fn fn);

// f(x) by glibc's long double functions (error a few 2^-64, far below a float ulp; pow13 and
// pow14 as e^(y ln x), within 2^-56), by a short series for tiny arguments, by the limit where
// the result saturates in float.
long double longDoubleValue(Fn fn, float x);

// The float function of the libm path: the C library's double function on x, rounded to float.
float libmValue(Fn fn, float x);

// Distance of v from the nearest float rounding midpoint, in dulps (2^-29 float ulp of the float
// grid at v, subnormal grid included); huge for 0, infinities and NaN.
double midpointDistance(long double v);

// The error of y as an approximation of v, in dulps of the float grid at v.
double errorInDulps(double y, long double v);

// The correctly rounded float of f(x) and the exact value's distance from the nearest midpoint
// (dulps), computed with MPFR.
struct Exact {
    float value;
    double midpointDistance;
};
Exact exactValue(Fn fn, float x);

// Within this many dulps of a midpoint the long double reference is not trusted (its error is
// about 2^-10 dulps, 2^-3 for pow) and MPFR decides.
constexpr double kMpfrMargin = 8192.0;

// The correctly rounded result of f(x): the long double reference rounded, or MPFR's answer
// where the reference lies within kMpfrMargin of a midpoint.
struct Verdict {
    float value;
    bool byMpfr;
    double midpointDistance;  // dulps; exact where byMpfr, else at least kMpfrMargin - 1
};
Verdict correctValue(Fn fn, float x, long double reference);

bool sameFloat(float a, float b);  // equal bits, or both NaN

inline uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline float fromBits(uint32_t b) {
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

}  // namespace mathcheck
