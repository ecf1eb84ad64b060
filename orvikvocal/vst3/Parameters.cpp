/*
 * Describes the knobs and the bypass switch to a VST3 host and carries their values between the
 * host, their texts and the PluginCore. Each function sorts the parameter ID into knob, bypass or
 * unknown. An unknown ID is refused, read as 0.0 or ignored, depending on whether the function can
 * report failure.
 */
#include "orvikvocal/vst3/Parameters.h"

#include <cmath>

#include "orvikvocal/plugin/KnobText.h"
#include "orvikvocal/vst3/Strings.h"

namespace orvik::vst3 {

namespace {

constexpr char kBypassName[] = "Bypass";

// The middle counts as on: 0.5 is on, 0.49 is off. NaN compares false and would read as off.
bool isBypassOn(Vst::ParamValue value) noexcept { return value >= 0.5; }

// Only text is lowered, so word must be given in lower case. The last comparison demands that both
// end together: "ON" matches "on", while "one" stops at its 'e' against the terminator and fails.
bool equalsIgnoringCase(const char* text, const char* word) noexcept {
    for (; *text != '\0' && *word != '\0'; ++text, ++word) {
        const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *word) return false;
    }
    return *text == *word;
}

}  // namespace

bool fillParameterInfo(int32 index, Vst::ParameterInfo& info) noexcept {
    if (index < 0 || index >= kNumParameters) return false;
    // Clears whatever the host's record held, so that fields not set below are zero.
    info = Vst::ParameterInfo{};
    info.id = static_cast<Vst::ParamID>(index);
    info.unitId = Vst::kRootUnitId;
    if (isKnobId(info.id)) {
        copyText(info.title, knobNames[index]);
        copyText(info.shortTitle, knobNames[index]);
        // 0 steps means a continuous parameter, while the 1 step of the bypass means two states.
        info.stepCount = 0;
        info.defaultNormalizedValue = kKnobHome;
        info.flags = Vst::ParameterInfo::kCanAutomate;
    } else {
        copyText(info.title, kBypassName);
        copyText(info.shortTitle, kBypassName);
        info.stepCount = 1;
        info.defaultNormalizedValue = 0.0;
        info.flags = Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass;
    }
    copyText(info.units, "");
    return true;
}

bool parameterText(Vst::ParamID id, Vst::ParamValue value, Vst::String128 out) noexcept {
    // The host's buffer is a String128 that arrives as a pointer.
    constexpr size_t kSize = sizeof(Vst::String128) / sizeof(Vst::TChar);
    if (out == nullptr) return false;
    if (isKnobId(id)) {
        copyText(out, kSize, knobDisplayText(static_cast<float>(value)));
        return true;
    }
    if (id == kBypassParamId) {
        copyText(out, kSize, isBypassOn(value) ? "On" : "Off");
        return true;
    }
    return false;
}

bool parameterFromText(Vst::ParamID id, const Vst::TChar* text, Vst::ParamValue& value) noexcept {
    char ascii[64];
    asciiOf(text, ascii);
    if (isKnobId(id)) {
        // Parsed into a local first, so the caller's value changes only on success.
        float knob = kKnobHome;
        if (!knobValueFromText(ascii, knob)) return false;
        value = knob;
        return true;
    }
    if (id == kBypassParamId) {
        for (const char* on : {"on", "1"}) {
            if (equalsIgnoringCase(ascii, on)) {
                value = 1.0;
                return true;
            }
        }
        // Any word outside these four falls through to false, with value untouched.
        for (const char* off : {"off", "0"}) {
            if (equalsIgnoringCase(ascii, off)) {
                value = 0.0;
                return true;
            }
        }
    }
    return false;
}

Vst::ParamValue currentValue(const PluginCore& core, Vst::ParamID id) noexcept {
    if (isKnobId(id)) return core.knob(static_cast<int32_t>(id));
    if (id == kBypassParamId) return core.isBypassed() ? 1.0 : 0.0;
    return 0.0;
}

void applyValue(PluginCore& core, Vst::ParamID id, Vst::ParamValue value) noexcept {
    if (isKnobId(id)) {
        core.setKnob(static_cast<int32_t>(id), static_cast<float>(value));
    } else if (id == kBypassParamId && !std::isnan(value)) {
        // NaN is kept out by the condition above, as isBypassOn would take it for off and switch
        // the bypass.
        core.setBypassed(isBypassOn(value));
    }
}

}  // namespace orvik::vst3
