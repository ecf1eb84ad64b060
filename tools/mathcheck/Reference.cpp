#include "Reference.h"

#include <mpfr.h>

#include <cmath>
#include <cstring>

namespace mathcheck {

const char* nameOf(Fn fn) {
    static const char* const names[] = {"log10", "exp10", "exp", "sin", "cos", "tanh", "pow13", "pow14"};
    return names[static_cast<int>(fn)];
}

float powExponent(Fn fn) { return fn == Fn::pow13 ? 1.3f : 1.4f; }

long double longDoubleValue(Fn fn, float x) {
    const long double v = x;
    const long double a = fabsl(v);
    // Where the result saturates or the argument is tiny, the limit or a short series (its
    // truncation error below 2^-70 relative) stands for the library call: the same answer to far
    // within the MPFR margin, without the cost on billions of inputs.
    constexpr long double kTinyArgument = 0x1p-10L;
    constexpr long double kLn10 = 2.302585092994045684017991454684364208L;
    switch (fn) {
        case Fn::log10:
            return log10l(v);
        case Fn::exp10:
            if (v > 39 || v < -46)  // beyond 2^128, below 2^-150
                return v > 0 ? HUGE_VALL : 0.0L;
            if (a < 0x1p-20L) {
                const long double t = v * kLn10;
                return 1 + t * (1 + t * (0.5L + t / 6));
            }
            return exp10l(v);
        case Fn::exp:
            if (v > 89 || v < -104) return v > 0 ? HUGE_VALL : 0.0L;
            if (a < 0x1p-20L) return 1 + v * (1 + v * (0.5L + v / 6));
            return expl(v);
        case Fn::sin:
            if (a < kTinyArgument) return v * (1 - v * v * (1.0L / 6 - v * v / 120));  // keeps the sign of -0
            return sinl(v);
        case Fn::cos:
            if (a < kTinyArgument) {
                const long double z = v * v;
                return 1 - z * (0.5L - z * (1.0L / 24 - z / 720));
            }
            return cosl(v);
        case Fn::tanh:
            if (a > 10)  // 1 - tanh 10 < 2^-27
                return v > 0 ? 1.0L : -1.0L;
            if (a < kTinyArgument) {
                const long double z = v * v;
                return v * (1 - z * (1.0L / 3 - z * (2.0L / 15 - z * 17 / 315)));
            }
            return tanhl(v);
        case Fn::pow13:
        case Fn::pow14:
            // glibc's powl is slow; e^(y ln x) in extended precision is within 2^-56 relative.
            return v == 0 ? 0.0L : expl(static_cast<long double>(powExponent(fn)) * logl(v));
    }
    return 0;
}

float libmValue(Fn fn, float x) {
    const auto v = static_cast<double>(x);
    switch (fn) {
        case Fn::log10:
            return static_cast<float>(std::log10(v));
        case Fn::exp10:
            return static_cast<float>(std::pow(10.0, v));
        case Fn::exp:
            return static_cast<float>(std::exp(v));
        case Fn::sin:
            return static_cast<float>(std::sin(v));
        case Fn::cos:
            return static_cast<float>(std::cos(v));
        case Fn::tanh:
            return static_cast<float>(std::tanh(v));
        case Fn::pow13:
        case Fn::pow14:
            return static_cast<float>(std::pow(v, static_cast<double>(powExponent(fn))));
    }
    return 0;
}

namespace {

// x87 extended precision: a 64-bit significand with an explicit leading bit, 15-bit exponent.
struct Extended {
    uint64_t significand;
    int exponent;  // |v| in [2^exponent, 2^(exponent + 1)) for normal v
    bool finiteNonzero;
};

Extended decompose(long double v) {
    static_assert(sizeof(long double) >= 10, "x87 long double expected");
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &v, sizeof v);
    Extended e;
    std::memcpy(&e.significand, bytes, 8);
    const int biased = (bytes[8] | (bytes[9] << 8)) & 0x7FFF;
    e.exponent = biased - 16383;
    e.finiteNonzero = biased != 0x7FFF && biased != 0 && (e.significand >> 63) != 0;
    return e;
}

// Exponent of the float ulp at |v| in [2^exponent, 2^(exponent + 1)).
int ulpExponent(int exponent) { return exponent < -126 ? -149 : exponent - 23; }

long double powerOfTwo(int k) {
    long double v = 1.0L;
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &v, sizeof v);
    const int biased = 16383 + k;
    bytes[8] = static_cast<unsigned char>(biased & 0xFF);
    bytes[9] = static_cast<unsigned char>(biased >> 8);
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

}  // namespace

double midpointDistance(long double v) {
    const Extended e = decompose(v);
    if (!e.finiteNonzero || e.exponent >= 128) return 1e30;
    // The significand's bits below the float grid: 40 in the normal range, more below it.
    const int below = ulpExponent(e.exponent) - (e.exponent - 63);
    if (below >= 64) return static_cast<double>(fabsl(fabsl(v) * powerOfTwo(149) - 0.5L) * 0x1p29L);
    const uint64_t fraction = e.significand & ((uint64_t{1} << below) - 1);
    const uint64_t half = uint64_t{1} << (below - 1);
    const uint64_t distance = fraction > half ? fraction - half : half - fraction;
    return static_cast<double>(static_cast<long double>(distance) * powerOfTwo(29 - below));
}

double errorInDulps(double y, long double v) {
    const Extended e = decompose(v);
    if (!e.finiteNonzero || e.exponent >= 128) return y == v ? 0.0 : 1e30;
    return static_cast<double>(fabsl(static_cast<long double>(y) - v) * powerOfTwo(29 - ulpExponent(e.exponent)));
}

namespace {

struct MpfrState {
    mpfr_t x, y, rounded, wide, t;
    MpfrState() {
        mpfr_init2(x, 24);
        mpfr_init2(y, 24);
        mpfr_init2(rounded, 24);
        mpfr_init2(wide, 256);
        mpfr_init2(t, 256);
    }
    ~MpfrState() {
        mpfr_clears(x, y, rounded, wide, t, static_cast<mpfr_ptr>(nullptr));
        mpfr_free_cache();
    }
};

int evaluate(Fn fn, mpfr_ptr out, mpfr_srcptr x, mpfr_srcptr y) {
    switch (fn) {
        case Fn::log10:
            return mpfr_log10(out, x, MPFR_RNDN);
        case Fn::exp10:
            return mpfr_exp10(out, x, MPFR_RNDN);
        case Fn::exp:
            return mpfr_exp(out, x, MPFR_RNDN);
        case Fn::sin:
            return mpfr_sin(out, x, MPFR_RNDN);
        case Fn::cos:
            return mpfr_cos(out, x, MPFR_RNDN);
        case Fn::tanh:
            return mpfr_tanh(out, x, MPFR_RNDN);
        case Fn::pow13:
        case Fn::pow14:
            return mpfr_pow(out, x, y, MPFR_RNDN);
    }
    return 0;
}

}  // namespace

Exact exactValue(Fn fn, float x) {
    thread_local MpfrState s;
    mpfr_set_flt(s.x, x, MPFR_RNDN);
    mpfr_set_flt(s.y, powExponent(fn), MPFR_RNDN);

    // Correct rounding to binary32: 24 bits in the float exponent range, then subnormalized.
    const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    mpfr_set_emin(-148);
    mpfr_set_emax(128);
    const int inexact = evaluate(fn, s.rounded, s.x, s.y);
    mpfr_subnormalize(s.rounded, inexact, MPFR_RNDN);
    const float value = mpfr_get_flt(s.rounded, MPFR_RNDN);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);

    evaluate(fn, s.wide, s.x, s.y);
    double distance = 1e30;
    if (mpfr_regular_p(s.wide) && std::fabs(value) <= 0x1.fffffep127f) {
        const long e = mpfr_get_exp(s.wide) - 1;  // |wide| in [2^e, 2^(e+1))
        const long ulp = e < -126 ? -149 : e - 23;
        mpfr_abs(s.t, s.wide, MPFR_RNDN);
        mpfr_mul_2si(s.t, s.t, -ulp, MPFR_RNDN);
        mpfr_frac(s.t, s.t, MPFR_RNDN);
        mpfr_sub_d(s.t, s.t, 0.5, MPFR_RNDN);
        mpfr_abs(s.t, s.t, MPFR_RNDN);
        mpfr_mul_2si(s.t, s.t, 29, MPFR_RNDN);
        distance = mpfr_get_d(s.t, MPFR_RNDN);
    }
    return {value, distance};
}

Verdict correctValue(Fn fn, float x, long double reference) {
    if (std::isnan(reference)) return {static_cast<float>(reference), false, 1e30};
    const double distance = midpointDistance(reference);
    if (distance > kMpfrMargin) return {static_cast<float>(reference), false, distance};
    const Exact e = exactValue(fn, x);
    return {e.value, true, e.midpointDistance};
}

bool sameFloat(float a, float b) {
    if (a != a || b != b) return a != a && b != b;
    uint32_t ua, ub;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&ub, &b, 4);
    return ua == ub;
}

}  // namespace mathcheck
