#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define ORVIK_HAS_MXCSR 1
#endif

namespace orvik {

// Sets flush-to-zero, denormals-are-zero and round-to-nearest for its lifetime and restores the
// caller's control word after. Decaying filter, envelope and reverb memories would otherwise
// settle into subnormal values, each operation on which costs many times a normal one; only
// values below about 1e-38 are affected. The rounding mode is the host's to set: one that left
// another mode in place (towards zero, up or down) would change the last bit of about half of
// all float results, and the output would no longer be the same on every host.
class ScopedFlushToZero {
public:
#if ORVIK_HAS_MXCSR
    ScopedFlushToZero() noexcept : saved(_mm_getcsr()) {
        _mm_setcsr((saved & ~kRoundingControl) | kFlushToZero | kDenormalsAreZero);
    }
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
    static constexpr unsigned kRoundingControl = 0x6000u;  // bits 13-14; 00 is round to nearest
    unsigned saved;
#endif
};

}  // namespace orvik
