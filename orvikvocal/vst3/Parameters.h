#pragma once

#include "orvikvocal/engine/KnobTable.h"
#include "orvikvocal/plugin/PluginCore.h"
#include "orvikvocal/vst3/Interfaces.h"

namespace orvik::vst3 {

// The parameters as a VST3 host sees them: the eight knobs, whose IDs are their VST 2.4 parameter
// indices (so that automation written for the VST 2.4 module plays back), then the host's bypass
// switch. Every parameter's list index equals its ID.
constexpr Vst::ParamID kBypassParamId = kNumKnobs;
constexpr int32 kNumParameters = kNumKnobs + 1;

inline bool isKnobId(Vst::ParamID id) noexcept { return id < static_cast<Vst::ParamID>(kNumKnobs); }

// False for an index outside 0..kNumParameters-1.
bool fillParameterInfo(int32 index, Vst::ParameterInfo& info) noexcept;

// Knobs: "GOLD", "more" or "less", as the VST 2.4 parameter display; bypass: "On" or "Off".
bool parameterText(Vst::ParamID id, Vst::ParamValue value, Vst::String128 out) noexcept;

// Knobs: what knobValueFromText accepts; bypass: "on", "off", "1" or "0" in any case.
bool parameterFromText(Vst::ParamID id, const Vst::TChar* text, Vst::ParamValue& value) noexcept;

// The value as the plug-in holds it now; 0 for an unknown ID.
Vst::ParamValue currentValue(const PluginCore& core, Vst::ParamID id) noexcept;

// Stores a normalised value: a knob through setKnob (clamped; NaN ignored), the bypass switched
// on from 0.5. Unknown IDs are ignored. Any thread.
void applyValue(PluginCore& core, Vst::ParamID id, Vst::ParamValue value) noexcept;

}  // namespace orvik::vst3
