// The lanes the vector kernels leave to be settled one by one: hard cases, special values, and
// inputs outside the vector ranges.
#include <cstring>

#include "orvikvocal/engine/math/HardCases.h"
#include "orvikvocal/engine/math/MathDetail.h"

namespace orvik::f32::detail {
namespace {

uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

float fromBits(uint32_t b) {
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

float outsideRange(Fn fn, float x) {
    constexpr float inf = __builtin_inff();
    if (x != x) return x + x;  // NaN, quieted
    switch (fn) {
        case Fn::log10:
            if (x == 0.0f) return -inf;
            return x < 0.0f ? __builtin_nanf("") : inf;
        case Fn::exp10:
            if (x > 39.0f) return inf;
            return x < -46.0f ? 0.0f : exp10DoubleDouble(x);
        case Fn::exp:
            if (x > 89.0f) return inf;
            return x < -104.0f ? 0.0f : expDoubleDouble(x);
        case Fn::sin:
        case Fn::cos: {
            if (x == inf || x == -inf) return __builtin_nanf("");
            const uint32_t q = fn == Fn::cos ? 1 : 0;
            const float a = sinLargeArgument(x < 0.0f ? -x : x, q);
            return fn == Fn::sin && x < 0.0f ? -a : a;
        }
        default:
            return x;
    }
}

}  // namespace

bool findHardCase(Fn fn, float x, float& result) noexcept {
    const HardCaseList& list = kHardCases[static_cast<int>(fn)];
    const uint32_t key = bitsOf(x);
    int32_t lo = 0, hi = list.count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (list.cases[mid].input < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < list.count && list.cases[lo].input == key) {
        result = fromBits(list.cases[lo].result);
        return true;
    }
    return false;
}

void resolveLanes(Fn fn, const double* x, const double* y, unsigned mask, float* out) noexcept {
    const FastRange range = kFastRange[static_cast<int>(fn)];
    for (int j = 0; mask != 0; ++j, mask >>= 1) {
        if ((mask & 1) == 0) continue;
        const auto v = static_cast<float>(x[j]);
        float listed;
        if (findHardCase(fn, v, listed))
            out[j] = listed;
        else if (v >= range.lo && v <= range.hi)
            out[j] = static_cast<float>(y[j]);
        else
            out[j] = outsideRange(fn, v);
    }
}

float sinLargeArgument(float x, uint32_t q) noexcept {
    // x = M 2^e exactly, M < 2^24; x 2/pi = M G 2^(e - 256) with G = floor(2/pi 2^256) (the
    // truncation of 2/pi costs below 2^-128). Of M G, the bits from 2^(256 - e) up give the
    // quadrant (mod 4), the 128 below it the fraction.
    static constexpr uint64_t kG[4] = {0xfe5163abdebbc561ull, 0xdb6295993c439041ull, 0xfc2757d1f534ddc0ull,
                                       0xa2f9836e4e441529ull};
    const uint32_t bits = bitsOf(x);
    const int e = static_cast<int>((bits >> 23) & 0xFF) - 150;
    const uint64_t m = (bits & 0x7FFFFF) | 0x800000;
    uint64_t p[5];
    unsigned __int128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned __int128 t = static_cast<unsigned __int128>(kG[i]) * m + carry;
        p[i] = static_cast<uint64_t>(t);
        carry = t >> 64;
    }
    p[4] = static_cast<uint64_t>(carry);
    const auto window = [&p](int lo) -> uint64_t {  // bits lo .. lo + 63 of M G
        const int w = lo / 64, s = lo % 64;
        uint64_t v = p[w] >> s;
        if (s != 0 && w + 1 < 5) v |= p[w + 1] << (64 - s);
        return v;
    };
    const int point = 256 - e;  // |x| > 128 gives e >= -16, so 152 <= point <= 272
    uint32_t quadrant = static_cast<uint32_t>(window(point)) & 3;
    unsigned __int128 fraction = (static_cast<unsigned __int128>(window(point - 64)) << 64) | window(point - 128);
    // Round to the nearest quadrant: a fraction of one half or more counts from the next.
    __int128 f = static_cast<__int128>(fraction);
    if ((fraction >> 127) != 0) quadrant += 1;                        // f, read as signed, is then fraction - 1
    const double r = static_cast<double>(f) * 4.616155521099502e-39;  // f 2^-128 pi/2
    return static_cast<float>(sinOfReduced(r, quadrant + q));
}

}  // namespace orvik::f32::detail
