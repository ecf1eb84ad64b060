#include "Vst2Plugin.h"

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "NumberText.h"
#include "RenderError.h"
#include "orvikvocal/vst2/Vst2Interface.h"

namespace render {
namespace {

using Vst2Entry = AEffect*(VST2_CALL*)(audioMasterCallback);

// Plug-ins write past the published string maxima often enough that hosts hand out roomy,
// zeroed buffers; the text is cut at the first zero byte.
constexpr size_t stringBufferSize = 256;

// Called by the plug-in on the renderer's thread (from the entry, the dispatcher or a knob
// notifier). An offline renderer has no automation lane to record into, so every request
// but the version question is answered "not supported".
extern "C" intptr_t VST2_CALL rendererHostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

std::string formatKnobValue(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", static_cast<double>(value));
    return text;
}

}  // namespace

Vst2Plugin::Vst2Plugin(const std::string& path) {
    module_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr)
        throw RenderError(ExitCode::pluginLoad, "cannot load plug-in '" + path + "': " + ::dlerror());

    auto entry = reinterpret_cast<Vst2Entry>(::dlsym(module_, "VSTPluginMain"));
    if (entry == nullptr) entry = reinterpret_cast<Vst2Entry>(::dlsym(module_, "main_plugin"));
    if (entry == nullptr) {
        ::dlclose(module_);
        throw RenderError(ExitCode::pluginLoad,
                          "'" + path + "' is neither a VST3 bundle nor a VST 2.4 module (no VSTPluginMain)");
    }

    effect_ = entry(&rendererHostCallback);
    const char* problem = nullptr;
    if (effect_ == nullptr)
        problem = "its entry point returned no effect";
    else if (effect_->magic != kEffectMagic)
        problem = "its effect record has the wrong magic number";
    else if (effect_->processReplacing == nullptr || (effect_->flags & effFlagsCanReplacing) == 0)
        problem = "it cannot process 32-bit float audio in place of its input";
    else if (effect_->numInputs < 1 || effect_->numInputs > 2 || effect_->numOutputs < 1 || effect_->numOutputs > 2)
        problem = "only mono and stereo effects are rendered";
    if (problem != nullptr) {
        // A record with the right magic is ours to close; anything else is left alone.
        if (effect_ != nullptr && effect_->magic == kEffectMagic && effect_->dispatcher != nullptr) dispatch(effClose);
        ::dlclose(module_);
        throw RenderError(ExitCode::pluginLoad, "cannot use plug-in '" + path + "': " + problem);
    }
    dispatch(effOpen);
}

Vst2Plugin::~Vst2Plugin() {
    if (processing_) stopProcessing();
    dispatch(effClose);
    ::dlclose(module_);
}

intptr_t Vst2Plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) const {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string Vst2Plugin::askString(int32_t opcode, int32_t index) const {
    std::array<char, stringBufferSize> text{};
    dispatch(opcode, index, 0, text.data());
    text.back() = '\0';
    return text.data();
}

std::string Vst2Plugin::displayName() const {
    std::string name = askString(effGetProductString);
    if (name.empty()) name = askString(effGetEffectName);
    return name.empty() ? "VST 2.4 effect" : name;
}

std::vector<ParameterDescription> Vst2Plugin::describeParameters() {
    std::vector<ParameterDescription> parameters;
    for (int32_t i = 0; i < effect_->numParams; ++i) {
        std::string text = askString(effGetParamDisplay, i);
        const std::string label = askString(effGetParamLabel, i);
        if (!label.empty()) text += " " + label;
        const float value = effect_->getParameter(effect_, i);
        parameters.push_back(
            {std::to_string(i), askString(effGetParamName, i), "0 .. 1", formatKnobValue(value) + " (" + text + ")"});
    }
    return parameters;
}

std::vector<std::string> Vst2Plugin::presetNames() {
    std::vector<std::string> names;
    const intptr_t current = dispatch(effGetProgram);
    for (int32_t i = 0; i < effect_->numPrograms; ++i) {
        std::array<char, stringBufferSize> text{};
        if (dispatch(effGetProgramNameIndexed, i, -1, text.data()) != 0) {
            text.back() = '\0';
            names.emplace_back(text.data());
        } else if (i == current) {
            names.push_back(askString(effGetProgramName));
        } else {
            names.push_back("Program " + std::to_string(i));
        }
    }
    return names;
}

void Vst2Plugin::selectPreset(int index) { dispatch(effSetProgram, 0, index); }

int Vst2Plugin::findParameter(const std::string& key) const {
    for (int32_t i = 0; i < effect_->numParams; ++i)
        if (equalsIgnoringCase(askString(effGetParamName, i), key)) return i;
    // Range-checked as a double before the conversion: "1e30" is simply no parameter.
    if (const auto number = parseNumber(key);
        number && *number == std::floor(*number) && *number >= 0 && *number < effect_->numParams)
        return static_cast<int>(*number);
    return -1;
}

void Vst2Plugin::setParameter(const std::string& key, const std::string& valueText) {
    const int index = findParameter(key);
    if (index < 0) {
        std::string known;
        for (int32_t i = 0; i < effect_->numParams; ++i) known += (i ? ", " : "") + askString(effGetParamName, i);
        throw RenderError(ExitCode::setting, "unknown parameter '" + key + "' (the knobs are " + known + ")");
    }
    const auto value = parseNumber(valueText);
    if (!value) throw RenderError(ExitCode::setting, "'" + valueText + "' is not a number (" + key + " takes 0 to 1)");
    if (*value < 0.0 || *value > 1.0)
        throw RenderError(ExitCode::setting, key + "=" + valueText + " is out of range: " + key + " takes 0 to 1");
    effect_->setParameter(effect_, index, static_cast<float>(*value));
}

std::vector<unsigned char> Vst2Plugin::saveState() {
    if ((effect_->flags & effFlagsProgramChunks) != 0) {
        void* data = nullptr;
        const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
        if (size > 0 && data != nullptr) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            return {bytes, bytes + size};
        }
    }
    throw RenderError(ExitCode::setting, displayName() + " has no state to save");
}

HostedPlugin::StateAnswer Vst2Plugin::restoreState(const std::vector<unsigned char>& state) {
    if ((effect_->flags & effFlagsProgramChunks) == 0)
        throw RenderError(ExitCode::setting, displayName() + " takes no saved state");
    // The host keeps ownership of the bytes; the plug-in copies what it needs.
    std::vector<unsigned char> copy = state;
    // effSetChunk answers 1 for a chunk the effect took and 0 for one it ignored.
    return dispatch(effSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data()) != 0 ? StateAnswer::accepted
                                                                                          : StateAnswer::refused;
}

int Vst2Plugin::outputChannelsFor(int inputChannels) {
    if (inputChannels > effect_->numInputs)
        throw RenderError(ExitCode::setting, displayName() + " takes mono input only");
    return effect_->numOutputs;
}

void Vst2Plugin::startProcessing(double sampleRate, int maxBlockSize, int inputChannels) {
    inputChannels_ = inputChannels;
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, maxBlockSize);
    dispatch(effMainsChanged, 0, 1);
    processing_ = true;
}

void Vst2Plugin::process(const float* const* inputs, float* const* outputs, int frames) {
    // A mono file on a stereo effect: the mono channel goes to both inputs, as hosts do. Many
    // effects read every input they declare, so a null second input would crash them.
    std::array<float*, 2> in{const_cast<float*>(inputs[0]), const_cast<float*>(inputs[inputChannels_ > 1 ? 1 : 0])};
    std::array<float*, 2> out{outputs[0], effect_->numOutputs > 1 ? outputs[1] : nullptr};
    effect_->processReplacing(effect_, in.data(), out.data(), frames);
}

void Vst2Plugin::stopProcessing() {
    dispatch(effMainsChanged, 0, 0);
    processing_ = false;
}

}  // namespace render
