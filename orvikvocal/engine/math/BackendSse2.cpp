// The vector kernels for SSE2, which every x86-64 processor has: two doubles per vector. Also the
// scalar forms, which run the same kernel on one value and so give the same bits.
#include <emmintrin.h>

#include "orvikvocal/engine/math/MathDetail.h"

namespace orvik::f32::detail {
namespace {

constexpr int LANES = 2;
typedef double D __attribute__((vector_size(16)));
typedef uint64_t U __attribute__((vector_size(16)));

inline D fmadd(D a, D b, D c) { return a * b + c; }
inline U lessEqual(D a, D b) { return (U)_mm_cmple_pd((__m128d)a, (__m128d)b); }
inline U lessThan(D a, D b) { return (U)_mm_cmplt_pd((__m128d)a, (__m128d)b); }
inline D select(U m, D a, D b) { return (D)((m & (U)a) | (~m & (U)b)); }
inline unsigned laneMask(U m) { return static_cast<unsigned>(_mm_movemask_pd((__m128d)m)); }

// Two floats moved as one unaligned 64-bit word.
inline D loadFloats(const float* p) {
    return (D)_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(p))));
}

inline void storeFloats(float* p, D y) {
    _mm_storel_epi64(reinterpret_cast<__m128i_u*>(p), _mm_castps_si128(_mm_cvtpd_ps((__m128d)y)));
}

// SSE2 has no 64-bit comparison: the low bits are compared as a double (2^52 + bits).
inline U farFromMidpoint(D y) {
    const U low = ((U)y & 0x1FFFFFFFull) | 0x4330000000000000ull;
    const D offset = (D)low - (0x1p52 + 0x1p28);
    return (U)_mm_cmpgt_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), (__m128d)offset), _mm_set1_pd(kNearMidpoint));
}

#include "orvikvocal/engine/math/VectorKernels.inc"

template <class K>
float runOne(float x) noexcept {
    float v[LANES] = {x, x};
    runBlock<K, 1>(v, v);
    return v[0];
}

}  // namespace

const Kernels kSse2Kernels = kKernels;

float scalarSse2(Fn fn, float x) noexcept {
    switch (fn) {
        case Fn::log10:
            return runOne<Log10>(x);
        case Fn::exp10:
            return runOne<Exp10>(x);
        case Fn::exp:
            return runOne<Exp>(x);
        case Fn::sin:
            return runOne<Sin>(x);
        case Fn::cos:
            return runOne<Cos>(x);
        case Fn::tanh:
            return runOne<Tanh>(x);
        default:
            return x;
    }
}

double sinOfReduced(double r, uint32_t q) noexcept {
    const D y = sinQuadrant(splat(r), U{} + q);
    return y[0];
}

}  // namespace orvik::f32::detail
