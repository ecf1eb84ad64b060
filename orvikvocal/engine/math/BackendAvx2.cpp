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
typedef float F __attribute__((vector_size(16)));

inline D fmadd(D a, D b, D c) { return (D)_mm256_fmadd_pd((__m256d)a, (__m256d)b, (__m256d)c); }
inline unsigned laneMask(U m) { return static_cast<unsigned>(_mm256_movemask_pd((__m256d)m)); }

#include "orvikvocal/engine/math/VectorKernels.inc"

}  // namespace

const Kernels kAvx2Kernels = kKernels;

}  // namespace orvik::f32::detail
