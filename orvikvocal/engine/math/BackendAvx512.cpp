// The vector kernels for AVX-512 (F and DQ): eight doubles per vector, fused multiply-adds. This
// file is compiled with -mavx512f -mavx512dq and runs only where the processor and the operating
// system support both (Float32Math.cpp checks); like the AVX2 unit, everything in it is internal
// but its kernel table.
#include <immintrin.h>

#include "orvikvocal/engine/math/MathDetail.h"

namespace orvik::f32::detail {
namespace {

constexpr int LANES = 8;
typedef double D __attribute__((vector_size(64)));
typedef uint64_t U __attribute__((vector_size(64)));

inline U fromMask(__mmask8 m) { return (U)_mm512_movm_epi64(m); }
inline __mmask8 toMask(U m) { return _mm512_movepi64_mask((__m512i)m); }

inline D fmadd(D a, D b, D c) { return (D)_mm512_fmadd_pd((__m512d)a, (__m512d)b, (__m512d)c); }
inline U lessEqual(D a, D b) { return fromMask(_mm512_cmp_pd_mask((__m512d)a, (__m512d)b, _CMP_LE_OQ)); }
inline U lessThan(D a, D b) { return fromMask(_mm512_cmp_pd_mask((__m512d)a, (__m512d)b, _CMP_LT_OQ)); }
inline D select(U m, D a, D b) { return (D)_mm512_mask_blend_pd(toMask(m), (__m512d)b, (__m512d)a); }
inline unsigned laneMask(U m) { return static_cast<unsigned>(toMask(m)); }

// Plain conversions (GCC 12's _mm512_cvtps_pd reads an uninitialised pass-through operand).
typedef float F __attribute__((vector_size(32)));
inline D loadFloats(const float* p) {
    F f;
    __builtin_memcpy(&f, p, sizeof f);
    return __builtin_convertvector(f, D);
}
inline void storeFloats(float* p, D y) {
    const F f = __builtin_convertvector(y, F);
    __builtin_memcpy(p, &f, sizeof f);
}

// Near a midpoint: (low 29 bits - (2^28 - kNearMidpoint)) mod 2^29 <= 2 kNearMidpoint.
inline U farFromMidpoint(D y) {
    constexpr auto near = static_cast<long long>(kNearMidpoint);
    const U t = ((U)y - ((1ull << 28) - near)) & 0x1FFFFFFFull;
    return fromMask(_mm512_cmpgt_epi64_mask((__m512i)t, _mm512_set1_epi64(2 * near)));
}

#include "orvikvocal/engine/math/VectorKernels.inc"

}  // namespace

const Kernels kAvx512Kernels = kKernels;

}  // namespace orvik::f32::detail
