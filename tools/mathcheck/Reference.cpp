#include "Reference.h"

#include <mpfr.h>

#include <cmath>
#include <cstring>

namespace mathcheck {

const char* nameOf(Fn fn)
{
    static const char* const names[] = {"log10", "exp10", "exp",  "sin",
                                        "cos",   "tanh",  "pow13", "pow14"};
    return names[static_cast<int>(fn)];
}

float powExponent(Fn fn) { return fn == Fn::pow13 ? 1.3f : 1.4f; }

long double longDoubleValue(Fn fn, float x)
{
    const long double v = x;
    switch (fn) {
    case Fn::log10: return log10l(v);
    case Fn::exp10: return exp10l(v);
    case Fn::exp: return expl(v);
    case Fn::sin: return sinl(v);
    case Fn::cos: return cosl(v);
    case Fn::tanh: return tanhl(v);
    case Fn::pow13:
    case Fn::pow14: return powl(v, static_cast<long double>(powExponent(fn)));
    }
    return 0;
}

float libmValue(Fn fn, float x)
{
    const auto v = static_cast<double>(x);
    switch (fn) {
    case Fn::log10: return static_cast<float>(std::log10(v));
    case Fn::exp10: return static_cast<float>(std::pow(10.0, v));
    case Fn::exp: return static_cast<float>(std::exp(v));
    case Fn::sin: return static_cast<float>(std::sin(v));
    case Fn::cos: return static_cast<float>(std::cos(v));
    case Fn::tanh: return static_cast<float>(std::tanh(v));
    case Fn::pow13:
    case Fn::pow14: return static_cast<float>(std::pow(v, static_cast<double>(powExponent(fn))));
    }
    return 0;
}

namespace {

// Exponent of the float ulp at |v| (finite, nonzero).
int ulpExponent(long double a)
{
    int e;
    frexpl(a, &e);  // a = f 2^e, f in [0.5, 1)
    return e - 1 < -126 ? -149 : e - 1 - 23;
}

}  // namespace

double midpointDistance(long double v)
{
    const long double a = fabsl(v);
    if (!(a > 0) || a >= 0x1p128L)
        return 1e30;
    const long double t = ldexpl(a, -ulpExponent(a));
    return static_cast<double>(fabsl((t - floorl(t)) - 0.5L) * 0x1p29L);
}

double errorInDulps(double y, long double v)
{
    const long double a = fabsl(v);
    if (!(a > 0) || a >= 0x1p128L)
        return y == v ? 0.0 : 1e30;
    return static_cast<double>(ldexpl(fabsl(static_cast<long double>(y) - v), -ulpExponent(a) + 29));
}

namespace {

struct MpfrState {
    mpfr_t x, y, rounded, wide, t;
    MpfrState()
    {
        mpfr_init2(x, 24);
        mpfr_init2(y, 24);
        mpfr_init2(rounded, 24);
        mpfr_init2(wide, 256);
        mpfr_init2(t, 256);
    }
    ~MpfrState()
    {
        mpfr_clears(x, y, rounded, wide, t, static_cast<mpfr_ptr>(nullptr));
        mpfr_free_cache();
    }
};

int evaluate(Fn fn, mpfr_ptr out, mpfr_srcptr x, mpfr_srcptr y)
{
    switch (fn) {
    case Fn::log10: return mpfr_log10(out, x, MPFR_RNDN);
    case Fn::exp10: return mpfr_exp10(out, x, MPFR_RNDN);
    case Fn::exp: return mpfr_exp(out, x, MPFR_RNDN);
    case Fn::sin: return mpfr_sin(out, x, MPFR_RNDN);
    case Fn::cos: return mpfr_cos(out, x, MPFR_RNDN);
    case Fn::tanh: return mpfr_tanh(out, x, MPFR_RNDN);
    case Fn::pow13:
    case Fn::pow14: return mpfr_pow(out, x, y, MPFR_RNDN);
    }
    return 0;
}

}  // namespace

Exact exactValue(Fn fn, float x)
{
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

Verdict correctValue(Fn fn, float x, long double reference)
{
    if (std::isnan(reference))
        return {static_cast<float>(reference), false, 1e30};
    const double distance = midpointDistance(reference);
    if (distance > kMpfrMargin)
        return {static_cast<float>(reference), false, distance};
    const Exact e = exactValue(fn, x);
    return {e.value, true, e.midpointDistance};
}

bool sameFloat(float a, float b)
{
    if (a != a || b != b)
        return a != a && b != b;
    uint32_t ua, ub;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&ub, &b, 4);
    return ua == ub;
}

}  // namespace mathcheck
