// The vector kernels for AVX2 with FMA: four doubles per vector, fused multiply-adds. This file is
// compiled with -mavx2 -mfma and runs only where the processor has both (Float32Math.cpp checks);
// everything in it is internal, and it includes no header with inline functions that the linker
// could take from here for code that runs on any processor.
#include <immintrin.h>

#include "orvikvocal/engine/math/MathDetail.h"

namespace orvik::f32::detail {
namespace {

constexpr int LANES = 4;
typedef double D __attribute__((vector_size(32)));
typedef uint64_t U __attribute__((vector_size(32)));

inline D fmadd(D a, D b, D c) { return (D)_mm256_fmadd_pd((__m256d)a, (__m256d)b, (__m256d)c); }
inline U lessEqual(D a, D b) { return (U)_mm256_cmp_pd((__m256d)a, (__m256d)b, _CMP_LE_OQ); }
inline U lessThan(D a, D b) { return (U)_mm256_cmp_pd((__m256d)a, (__m256d)b, _CMP_LT_OQ); }
inline D select(U m, D a, D b) { return (D)_mm256_blendv_pd((__m256d)b, (__m256d)a, (__m256d)m); }
inline unsigned laneMask(U m) { return static_cast<unsigned>(_mm256_movemask_pd((__m256d)m)); }

inline D loadFloats(const float* p) { return (D)_mm256_cvtps_pd(_mm_loadu_ps(p)); }
inline void storeFloats(float* p, D y) { _mm_storeu_ps(p, _mm256_cvtpd_ps((__m256d)y)); }

// Near a midpoint: (low 29 bits - (2^28 - kNearMidpoint)) mod 2^29 <= 2 kNearMidpoint.
inline U farFromMidpoint(D y) {
    constexpr auto near = static_cast<long long>(kNearMidpoint);
    const U t = ((U)y - ((1ull << 28) - near)) & 0x1FFFFFFFull;
    return (U)_mm256_cmpgt_epi64((__m256i)t, _mm256_set1_epi64x(2 * near));
}

#include "orvikvocal/engine/math/VectorKernels.inc"

}  // namespace

const Kernels kAvx2Kernels = kKernels;

}  // namespace orvik::f32::detail
