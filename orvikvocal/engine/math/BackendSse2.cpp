// The vector kernels for SSE2, which every x86-64 processor has: two doubles per vector. Also the
// scalar forms, which run the same kernel on one value and so give the same bits.
#include <emmintrin.h>

#include "orvikvocal/engine/math/MathDetail.h"

namespace orvik::f32::detail {
namespace {

constexpr int LANES = 2;
typedef double D __attribute__((vector_size(16)));
typedef uint64_t U __attribute__((vector_size(16)));
typedef float F __attribute__((vector_size(8)));

inline D fmadd(D a, D b, D c) { return a * b + c; }
inline unsigned laneMask(U m) { return static_cast<unsigned>(_mm_movemask_pd((__m128d)m)); }

#include "orvikvocal/engine/math/VectorKernels.inc"

template <class K>
float runOne(float x) noexcept
{
    float v[LANES] = {x, x};
    runBlock<K>(v, v);
    return v[0];
}

}  // namespace

const Kernels kSse2Kernels = kKernels;

float scalarSse2(Fn fn, float x) noexcept
{
    switch (fn) {
    case Fn::log10: return runOne<Log10>(x);
    case Fn::exp10: return runOne<Exp10>(x);
    case Fn::exp: return runOne<Exp>(x);
    case Fn::sin: return runOne<Sin>(x);
    case Fn::cos: return runOne<Cos>(x);
    case Fn::tanh: return runOne<Tanh>(x);
    default: return x;
    }
}

double sinOfReduced(double r, uint32_t q) noexcept
{
    const D y = sinQuadrant(splat(r), U{} + q);
    return y[0];
}

}  // namespace orvik::f32::detail
