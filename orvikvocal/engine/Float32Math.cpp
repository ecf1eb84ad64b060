// The public forms of the engine's float32 maths: scalar calls, the choice of instruction set for
// the array forms, and pow. The kernels are in math/.
#include "orvikvocal/engine/Float32Math.h"

#include <atomic>
#include <cmath>

#include "orvikvocal/engine/math/MathDetail.h"

namespace orvik::f32 {

using detail::Fn;

namespace simd {
namespace {

// Bit p set where Path p is available; -1 until detected.
std::atomic<int> detectedPaths{-1};

int detectPaths() noexcept {
    __builtin_cpu_init();
    // GCC's checks include the operating system's support for the AVX and AVX-512 registers.
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    return 1 << static_cast<int>(Path::sse2) | (avx2 ? 1 << static_cast<int>(Path::avx2) : 0) |
           (avx512 ? 1 << static_cast<int>(Path::avx512) : 0);
}

int availablePaths() noexcept {
    int paths = detectedPaths.load(std::memory_order_relaxed);
    if (paths < 0) {
        // Two threads may both detect; they store the same answer.
        paths = detectPaths();
        detectedPaths.store(paths, std::memory_order_relaxed);
    }
    return paths;
}

const detail::Kernels& kernels(Path path) noexcept {
    if (!isAvailable(path)) return detail::kSse2Kernels;
    switch (path) {
        case Path::avx512:
            return detail::kAvx512Kernels;
        case Path::avx2:
            return detail::kAvx2Kernels;
        default:
            return detail::kSse2Kernels;
    }
}

}  // namespace

Path activePath() noexcept {
    const int paths = availablePaths();
    if ((paths & 1 << static_cast<int>(Path::avx512)) != 0) return Path::avx512;
    return (paths & 1 << static_cast<int>(Path::avx2)) != 0 ? Path::avx2 : Path::sse2;
}

bool isAvailable(Path path) noexcept { return (availablePaths() & 1 << static_cast<int>(path)) != 0; }

#define ORVIK_PATH_FORM(name)                                               \
    void name(Path path, const float* in, float* out, int32_t n) noexcept { \
        kernels(path).array[static_cast<int>(Fn::name)](in, out, n);        \
    }
ORVIK_PATH_FORM(log10)
ORVIK_PATH_FORM(exp10)
ORVIK_PATH_FORM(exp)
ORVIK_PATH_FORM(sin)
ORVIK_PATH_FORM(cos)
ORVIK_PATH_FORM(tanh)
#undef ORVIK_PATH_FORM

}  // namespace simd

#define ORVIK_FORMS(name)                                                    \
    float name(float x) noexcept { return detail::scalarSse2(Fn::name, x); } \
    void name(const float* in, float* out, int32_t n) noexcept { simd::name(simd::activePath(), in, out, n); }
ORVIK_FORMS(log10)
ORVIK_FORMS(exp10)
ORVIK_FORMS(exp)
ORVIK_FORMS(sin)
ORVIK_FORMS(cos)
ORVIK_FORMS(tanh)
#undef ORVIK_FORMS

namespace {

// -1 odd integer, 1 even integer, 0 not an integer (y finite).
int integerParity(float y) {
    const float a = y < 0.0f ? -y : y;
    if (a >= 0x1p24f) return 1;  // every float this large is an even integer
    const auto i = static_cast<int32_t>(a);
    if (static_cast<float>(i) != a) return 0;
    return (i & 1) != 0 ? -1 : 1;
}

}  // namespace

float pow(float x, float y) noexcept {
    constexpr float inf = __builtin_inff();
    if (y == 0.0f || x == 1.0f) return 1.0f;
    if (x != x || y != y) return x + y;
    const float ax = x < 0.0f ? -x : x;
    if (y == inf || y == -inf) {
        if (ax == 1.0f) return 1.0f;
        return (ax > 1.0f) == (y > 0.0f) ? inf : 0.0f;
    }
    const int parity = integerParity(y);
    const bool negate = std::signbit(x) && parity == -1;  // x = -0 and x = -inf included
    float magnitude;
    if (ax == 0.0f)
        magnitude = y > 0.0f ? 0.0f : inf;
    else if (ax == inf)
        magnitude = y > 0.0f ? inf : 0.0f;
    else if (x < 0.0f && parity == 0)
        return __builtin_nanf("");
    else if (float listed; (y == 1.3f || y == 1.4f) && x > 0.0f && x < 1.0f &&
                           detail::findHardCase(y == 1.3f ? Fn::pow13 : Fn::pow14, x, listed))
        magnitude = listed;
    else
        magnitude = detail::powPositive(ax, y);
    return negate ? -magnitude : magnitude;
}

}  // namespace orvik::f32
