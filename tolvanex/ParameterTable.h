#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <string_view>

// The twelve parameters of Tolvanex, in the order the host and the generic editor list them.
// Values inside the plug-in are in plain units: Hz, dB, ms or plain amounts.
namespace tolvanex
{
namespace ids
{
inline constexpr const char* hpf = "hpf";
inline constexpr const char* gate = "gate";
inline constexpr const char* comp = "comp";
inline constexpr const char* presence = "presence";
inline constexpr const char* air = "air";
inline constexpr const char* deess = "deess";
inline constexpr const char* verb = "verb";
inline constexpr const char* delaymix = "delaymix";
inline constexpr const char* delaytime = "delaytime";
inline constexpr const char* delayfb = "delayfb";
inline constexpr const char* output = "output";
inline constexpr const char* engage = "engage";
} // namespace ids

// How a parameter is built: a float from a range with its own value text, a float from
// minimum, maximum and default (JUCE's 0.01 step and two-decimal text), or a switch.
enum class ParameterKind
{
    floatWithText,
    floatPlain,
    toggle
};

enum class ValueText
{
    juceDefault,
    hertz,
    decibels,
    milliseconds
};

struct ParameterInfo
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float start, end, step, skew;
    float defaultValue;
    ValueText text;
};

// Every parameter ID carries the version hint 1.
inline constexpr int parameterVersionHint = 1;

inline constexpr std::array<ParameterInfo, 12> parameterTable { {
    { ids::hpf, "Low Cut", ParameterKind::floatWithText, 30.0f, 300.0f, 1.0f, 0.5f, 90.0f, ValueText::hertz },
    { ids::gate, "Gate", ParameterKind::floatPlain, 0.0f, 1.0f, 0.01f, 1.0f, 0.2f, ValueText::juceDefault },
    { ids::comp, "Compress", ParameterKind::floatPlain, 0.0f, 1.0f, 0.01f, 1.0f, 0.45f, ValueText::juceDefault },
    { ids::presence, "Presence", ParameterKind::floatWithText, -6.0f, 9.0f, 0.1f, 1.0f, 3.0f, ValueText::decibels },
    { ids::air, "Air", ParameterKind::floatWithText, -6.0f, 9.0f, 0.1f, 1.0f, 3.5f, ValueText::decibels },
    { ids::deess, "De-Ess", ParameterKind::floatPlain, 0.0f, 1.0f, 0.01f, 1.0f, 0.35f, ValueText::juceDefault },
    { ids::verb, "Reverb", ParameterKind::floatPlain, 0.0f, 1.0f, 0.01f, 1.0f, 0.18f, ValueText::juceDefault },
    { ids::delaymix, "Delay", ParameterKind::floatPlain, 0.0f, 1.0f, 0.01f, 1.0f, 0.15f, ValueText::juceDefault },
    { ids::delaytime, "Delay Time", ParameterKind::floatWithText, 40.0f, 600.0f, 1.0f, 1.0f, 320.0f,
      ValueText::milliseconds },
    { ids::delayfb, "Delay Fbk", ParameterKind::floatPlain, 0.0f, 0.85f, 0.01f, 1.0f, 0.3f, ValueText::juceDefault },
    { ids::output, "Output", ParameterKind::floatWithText, -24.0f, 12.0f, 0.1f, 1.0f, 0.0f, ValueText::decibels },
    { ids::engage, "Engage", ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, ValueText::juceDefault },
} };

constexpr float defaultValueOf (std::string_view id)
{
    for (const auto& info : parameterTable)
        if (id == info.id)
            return info.defaultValue;
    return 0.0f;
}

// One atomic load of a raw parameter value. JUCE hands a host's normalised value on without
// checking it, so a value that is not a number can reach a parameter; it is read as the
// parameter's default.
inline float readParameter (const std::atomic<float>& handle, float defaultValue) noexcept
{
    const float value = handle.load();
    return std::isfinite (value) ? value : defaultValue;
}

} // namespace tolvanex
