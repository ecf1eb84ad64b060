#pragma once

#include <cmath>

// The engine computes in float32; its transcendental functions are evaluated in double on the
// float32 argument and rounded back, so results match on every platform whose libm rounds well.
namespace orvik::f32 {

inline float exp(float x) noexcept { return static_cast<float>(std::exp(static_cast<double>(x))); }
inline float pow(float x, float y) noexcept
{
    return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}
inline float log10(float x) noexcept
{
    return static_cast<float>(std::log10(static_cast<double>(x)));
}
inline float tanh(float x) noexcept
{
    return static_cast<float>(std::tanh(static_cast<double>(x)));
}
inline float sin(float x) noexcept { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float cos(float x) noexcept { return static_cast<float>(std::cos(static_cast<double>(x))); }

}  // namespace orvik::f32
