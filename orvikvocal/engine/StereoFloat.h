#pragma once

#include <cstdint>
#include <cstring>

// The left and right channels' values side by side in one register. Each lane is computed with
// exactly the float32 operations written, as two scalars would be; only the count of
// instructions halves.
namespace orvik {

typedef float StereoFloat __attribute__((vector_size(8)));
typedef int32_t StereoMask __attribute__((vector_size(8)));

inline StereoFloat stereo(float left, float right) noexcept { return StereoFloat{left, right}; }
inline StereoFloat stereo(float both) noexcept { return StereoFloat{both, both}; }

// Frame i of an interleaved stretch is at 2 i (left) and 2 i + 1 (right).
inline StereoFloat loadFrame(const float* interleaved, int32_t i) noexcept {
    StereoFloat v;
    std::memcpy(&v, interleaved + 2 * i, sizeof v);
    return v;
}

inline void storeFrame(float* interleaved, int32_t i, StereoFloat v) noexcept {
    std::memcpy(interleaved + 2 * i, &v, sizeof v);
}

inline StereoFloat absolute(StereoFloat v) noexcept {
    return reinterpret_cast<StereoFloat>(reinterpret_cast<StereoMask>(v) & 0x7fffffff);
}

// Lane by lane: `yes` where the mask is set, `no` elsewhere.
inline StereoFloat select(StereoMask mask, StereoFloat yes, StereoFloat no) noexcept {
    return reinterpret_cast<StereoFloat>((reinterpret_cast<StereoMask>(yes) & mask) |
                                         (reinterpret_cast<StereoMask>(no) & ~mask));
}

}  // namespace orvik
