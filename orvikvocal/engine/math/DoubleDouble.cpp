// The slow, exact paths: e^x, 10^x and x^y in double-double arithmetic.
#include "orvikvocal/engine/math/DoubleDouble.h"

#include <initializer_list>

#include "orvikvocal/engine/math/MathDetail.h"

namespace orvik::f32::detail {
namespace dd {
namespace {

constexpr double kLog2E = 1.4426950408889634;
// ln 2 in three parts; the first has 45 significant bits, so k * kLn2[0] is exact for |k| < 256.
constexpr double kLn2[3] = {0x1.62e42fefa3a00p-1, -0x1.0ca86c3898d00p-49, 1.94704509238075e-31};
constexpr DD kLn10 = {2.302585092994046, -2.1707562233822494e-16};
constexpr DD kSixth = {0.16666666666666666, 9.25185853854297e-18};

// ln x to about 2^-50 (the starting value of log's Newton step).
double roughLog(double x) {
    const uint64_t bits = bitsOf(x);
    const uint64_t biasedK = (bits + (0x3FF0000000000000ull - 0x3FE6A09E667F3BCDull)) >> 52;
    const double m = fromBits(bits - ((biasedK - 1023) << 52));
    const double k = static_cast<double>(static_cast<int>(biasedK) - 1023);
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    double p = 1.0 / 19.0;
    for (int n = 17; n >= 1; n -= 2) p = p * z + 1.0 / n;
    return k * kLn2[0] + (k * kLn2[1] + 2.0 * s * p);
}

}  // namespace

DD exp(DD t) noexcept {
    // t = k ln2 + r, |r| <= ln2/2; t.hi - k ln2[0] is exact (Sterbenz).
    const double k = nearestInteger(t.hi * kLog2E);
    DD r = twoSum(t.hi - k * kLn2[0], t.lo);
    r = add(r, twoProduct(-k, kLn2[1]));
    r = add(r, -k * kLn2[2]);
    // e^a - 1 for a = r / 256 by Taylor (|a| < 2^-9.5; from a^4 on in double, which costs
    // below 2^-85 relative), then doubled eight times: e^2a - 1 = (e^a - 1)(e^a - 1 + 2).
    const DD a = {r.hi * 0x1p-8, r.lo * 0x1p-8};
    double tail = 1.0 / 40320.0;
    for (const double c : {1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0}) tail = tail * a.hi + c;
    const DD inner = add(mul(a, add(kSixth, mul(a, tail))), 0.5);
    DD em1 = add(a, mul(mul(a, a), inner));
    for (int i = 0; i < 8; ++i) em1 = mul(em1, add(em1, 2.0));
    const DD e = add(em1, 1.0);
    const double scale = powerOfTwo(static_cast<int>(k));
    return {e.hi * scale, e.lo * scale};
}

DD log(double x) noexcept {
    // One Newton step from a rough value l: ln x = l + ln(1 + d), d = x e^-l - 1 (|d| ~ 2^-50).
    const double l = roughLog(x);
    const DD d = add(mul(exp(DD{-l, 0.0}), x), -1.0);
    return add(DD{l, 0.0}, add(d, -0.5 * d.hi * d.hi));
}

float roundToFloat(DD v) noexcept {
    const bool negative = v.hi < 0.0;
    const double a = negative ? -v.hi : v.hi;
    const double lo = negative ? -v.lo : v.lo;
    float result;
    if (a >= 0x1p128) {
        result = __builtin_inff();
    } else if (a < 0x1p-1000) {
        result = 0.0f;
    } else {
        const int e = static_cast<int>(bitsOf(a) >> 52) - 1023;
        const double ulp = powerOfTwo(e >= -126 ? e - 23 : -149);
        const double t = a / ulp;
        double n = static_cast<double>(static_cast<int64_t>(t));
        const double d = ((t - n) - 0.5) + lo / ulp;
        if (d > 0.0 || (d == 0.0 && static_cast<int64_t>(n) % 2 != 0)) n += 1.0;
        result = static_cast<float>(n * ulp);
    }
    return negative ? -result : result;
}

}  // namespace dd

float expDoubleDouble(float x) noexcept { return dd::roundToFloat(dd::exp(dd::DD{x, 0.0})); }

float exp10DoubleDouble(float x) noexcept {
    return dd::roundToFloat(dd::exp(dd::mul(dd::kLn10, static_cast<double>(x))));
}

float powPositive(float x, float y) noexcept {
    const dd::DD t = dd::mul(dd::log(x), static_cast<double>(y));
    if (t.hi > 89.0) return __builtin_inff();
    if (t.hi < -104.0) return 0.0f;
    return dd::roundToFloat(dd::exp(t));
}

}  // namespace orvik::f32::detail
