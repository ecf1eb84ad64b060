#pragma once

// Double-double arithmetic (a value is hi + lo with |lo| <= ulp(hi) / 2, about 106 bits) for the
// slow, exact paths: pow and the exponentials outside the vector ranges. Error-free transforms
// without fused multiply-adds, so that every build computes the same bits. Never include this in
// the AVX2 translation unit.
#include <cstdint>
#include <cstring>

namespace orvik::f32::detail::dd {

struct DD {
    double hi, lo;
};

inline DD fastTwoSum(double a, double b)  // |a| >= |b| or a == 0
{
    const double s = a + b;
    return {s, b - (s - a)};
}

inline DD twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Veltkamp's split: hi holds the upper 26 bits, lo the rest (|a| < 2^995).
inline DD split(double a) {
    const double c = 134217729.0 * a;
    const double hi = c - (c - a);
    return {hi, a - hi};
}

inline DD twoProduct(double a, double b)  // Dekker
{
    const double p = a * b;
    const DD x = split(a);
    const DD y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

inline DD add(DD a, DD b) {
    const DD s = twoSum(a.hi, b.hi);
    const DD t = twoSum(a.lo, b.lo);
    const DD u = fastTwoSum(s.hi, s.lo + t.hi);
    return fastTwoSum(u.hi, u.lo + t.lo);
}

inline DD add(DD a, double b) { return add(a, DD{b, 0.0}); }

inline DD mul(DD a, DD b) {
    const DD p = twoProduct(a.hi, b.hi);
    return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DD mul(DD a, double b) {
    const DD p = twoProduct(a.hi, b);
    return fastTwoSum(p.hi, p.lo + a.lo * b);
}

inline uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline double fromBits(uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// 2^k for -1022 <= k <= 1023.
inline double powerOfTwo(int k) { return fromBits(static_cast<uint64_t>(k + 1023) << 52); }

// Nearest integer (ties to even) of |v| < 2^51.
inline double nearestInteger(double v) {
    constexpr double shift = 0x1.8p52;
    return (v + shift) - shift;
}

// e^t for |t.hi| <= 110, as a double-double with a relative error below 2^-84.
DD exp(DD t) noexcept;
// ln x for a positive finite double x, with an absolute error below 2^-84.
DD log(double x) noexcept;

// hi + lo rounded to float (ties to even, subnormal results and overflow included).
float roundToFloat(DD v) noexcept;

}  // namespace orvik::f32::detail::dd
