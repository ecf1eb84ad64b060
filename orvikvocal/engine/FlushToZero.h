#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define ORVIK_HAS_MXCSR 1
#endif

namespace orvik {

// Sets flush-to-zero and denormals-are-zero for its lifetime and restores the caller's control
// word after. Decaying filter, envelope and reverb memories would otherwise settle into subnormal
// values, each operation on which costs many times a normal one; only values below about 1e-38
// are affected.
class ScopedFlushToZero {
public:
#if ORVIK_HAS_MXCSR
    ScopedFlushToZero() noexcept : saved(_mm_getcsr()) { _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero); }
    ~ScopedFlushToZero() { _mm_setcsr(saved); }
#else
    ScopedFlushToZero() noexcept = default;
#endif
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
#if ORVIK_HAS_MXCSR
    static constexpr unsigned kFlushToZero = 0x8000u;
    static constexpr unsigned kDenormalsAreZero = 0x0040u;
    unsigned saved;
#endif
};

}  // namespace orvik
