// Provisional: the C library's double functions rounded to float.
#include "orvikvocal/engine/Float32Math.h"

#include <cmath>

namespace orvik::f32 {

float log10(float x) noexcept { return static_cast<float>(std::log10(static_cast<double>(x))); }
float exp10(float x) noexcept { return static_cast<float>(std::pow(10.0, static_cast<double>(x))); }
float exp(float x) noexcept { return static_cast<float>(std::exp(static_cast<double>(x))); }
float sin(float x) noexcept { return static_cast<float>(std::sin(static_cast<double>(x))); }
float cos(float x) noexcept { return static_cast<float>(std::cos(static_cast<double>(x))); }
float tanh(float x) noexcept { return static_cast<float>(std::tanh(static_cast<double>(x))); }
float pow(float x, float y) noexcept
{
    return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}

#define ORVIK_ARRAY_FORM(name)                                           \
    void name(const float* in, float* out, int32_t n) noexcept          \
    {                                                                    \
        for (int32_t i = 0; i < n; ++i)                                  \
            out[i] = name(in[i]);                                        \
    }
ORVIK_ARRAY_FORM(log10)
ORVIK_ARRAY_FORM(exp10)
ORVIK_ARRAY_FORM(sin)
ORVIK_ARRAY_FORM(cos)
ORVIK_ARRAY_FORM(tanh)
#undef ORVIK_ARRAY_FORM

}  // namespace orvik::f32
