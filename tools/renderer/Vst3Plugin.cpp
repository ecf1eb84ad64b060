#include "Vst3Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "NumberText.h"
#include "RenderError.h"
#include "Vst3Loader.h"

namespace render {
namespace {

constexpr int maxTextLength = 128;
// Lists of named values longer than this are not searched for a text given to --set.
constexpr int maxNamedSteps = 256;

std::string toStd(const juce::String& text) { return text.toStdString(); }

// JUCE numbers the VST3 parameters of the plug-ins it builds by a hash of their string IDs,
// with the top bit cleared; this is that number for a string ID.
juce::String vst3IdForJuceParameterId(const std::string& id) {
    const auto hash = static_cast<juce::uint32>(juce::String(id).hashCode()) & 0x7fffffffu;
    return juce::String(hash);
}

// String IDs that a JUCE-built plug-in lists in its own saved state (an XML of elements with an
// "id" attribute, inside the host's component state), keyed by the VST3 number each hashes to.
void collectIds(const juce::XmlElement& element, std::map<juce::String, std::string>& ids) {
    if (element.hasAttribute("id")) {
        const std::string id = toStd(element.getStringAttribute("id"));
        ids.emplace(vst3IdForJuceParameterId(id), id);
    }
    for (const auto* child : element.getChildIterator()) collectIds(*child, ids);
}

std::map<juce::String, std::string> stringIdsFromState(juce::AudioPluginInstance& instance) {
    std::map<juce::String, std::string> ids;
    juce::MemoryBlock hostState;
    instance.getStateInformation(hostState);
    const auto host =
        juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    const auto* component = host != nullptr ? host->getChildByName("IComponent") : nullptr;
    juce::MemoryBlock componentState;
    if (component == nullptr || !componentState.fromBase64Encoding(component->getAllSubText())) return ids;
    if (const auto plugin = juce::AudioProcessor::getXmlFromBinary(componentState.getData(),
                                                                   static_cast<int>(componentState.getSize())))
        collectIds(*plugin, ids);
    return ids;
}

// The VST3 parameter number, as JUCE's hosting spells it.
juce::String vst3IdOf(juce::AudioProcessorParameter& parameter) {
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(&parameter)) return hosted->getParameterID();
    return juce::String(parameter.getParameterIndex());
}

bool isOffWord(const std::string& text) {
    for (const char* word : {"0", "off", "false", "no"})
        if (equalsIgnoringCase(text, word)) return true;
    return false;
}

bool isOnWord(const std::string& text) {
    for (const char* word : {"1", "on", "true", "yes"})
        if (equalsIgnoringCase(text, word)) return true;
    return false;
}

}  // namespace

struct Vst3Plugin::Session {
    std::string bundlePath;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    bool programChangePending = false;
    std::map<juce::String, std::string> stringIds;  // VST3 parameter number -> string ID

    int inputChannels = 0;
    int processChannels = 0;  // channels of the bus layout the plug-in runs with
    std::vector<std::vector<float>> storage;
    std::vector<float*> channelPointers;
    juce::MidiBuffer noMidi;

    std::string idOf(juce::AudioProcessorParameter& parameter) const {
        const juce::String number = vst3IdOf(parameter);
        const auto known = stringIds.find(number);
        return known != stringIds.end() ? known->second : toStd(number);
    }

    juce::AudioProcessorParameter* find(const std::string& key) const {
        const juce::String hashed = vst3IdForJuceParameterId(key);
        for (auto* parameter : instance->getParameters()) {
            const juce::String number = vst3IdOf(*parameter);
            if (number == juce::String(key) || number == hashed ||
                equalsIgnoringCase(toStd(parameter->getName(maxTextLength)), key))
                return parameter;
        }
        return nullptr;
    }

    bool trySetLayout(int channels) {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(set);
        layout.outputBuses.add(set);
        return instance->setBusesLayout(layout);
    }

    void load() {
        std::string error;
        instance = loadVst3Instance(bundlePath, error);
        if (instance == nullptr)
            throw RenderError(ExitCode::pluginLoad, "cannot load plug-in '" + bundlePath + "': " + error);
    }

    // A JUCE host keeps its own copy of every parameter value and does not see changes the
    // plug-in makes itself (a preset); reading the state back into the same instance renews it.
    void refreshParameterCache() {
        juce::MemoryBlock state;
        instance->getStateInformation(state);
        instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    }
};

Vst3Plugin::Vst3Plugin(const std::string& bundlePath) : session_(std::make_unique<Session>()) {
    // JUCE takes absolute paths only.
    std::error_code ignored;
    session_->bundlePath = std::filesystem::absolute(bundlePath, ignored).string();
    session_->load();
    session_->stringIds = stringIdsFromState(*session_->instance);
}

Vst3Plugin::~Vst3Plugin() = default;

std::string Vst3Plugin::displayName() const { return toStd(session_->instance->getName()); }

std::vector<ParameterDescription> Vst3Plugin::describeParameters() {
    std::vector<ParameterDescription> parameters;
    for (auto* p : session_->instance->getParameters()) {
        const std::string low = toStd(p->getText(0.0f, maxTextLength));
        const std::string high = toStd(p->getText(1.0f, maxTextLength));
        parameters.push_back({session_->idOf(*p), toStd(p->getName(maxTextLength)), low + " .. " + high,
                              toStd(p->getCurrentValueAsText())});
    }
    return parameters;
}

std::vector<std::string> Vst3Plugin::presetNames() {
    std::vector<std::string> names;
    for (int i = 0; i < session_->instance->getNumPrograms(); ++i)
        names.push_back(toStd(session_->instance->getProgramName(i)));
    return names;
}

void Vst3Plugin::selectPreset(int index) {
    session_->instance->setCurrentProgram(index);
    session_->refreshParameterCache();
    session_->programChangePending = true;
}

void Vst3Plugin::setParameter(const std::string& key, const std::string& valueText) {
    juce::AudioProcessorParameter* parameter = session_->find(key);
    if (parameter == nullptr) {
        std::string known;
        for (auto* p : session_->instance->getParameters()) known += (known.empty() ? "" : ", ") + session_->idOf(*p);
        throw RenderError(ExitCode::setting, "unknown parameter '" + key + "' (the parameters are " + known + ")");
    }

    const std::string low = toStd(parameter->getText(0.0f, maxTextLength));
    const std::string high = toStd(parameter->getText(1.0f, maxTextLength));
    const auto lowNumber = leadingNumber(low), highNumber = leadingNumber(high);

    float normalised = 0.0f;
    if (lowNumber && highNumber) {
        // A parameter with numbers for texts: the value is in its units, within its range.
        const auto value = parseNumber(valueText);
        if (!value)
            throw RenderError(ExitCode::setting,
                              "'" + valueText + "' is not a number (" + key + " takes " + low + " to " + high + ")");
        const double lowest = std::min(*lowNumber, *highNumber), highest = std::max(*lowNumber, *highNumber);
        const double slack = 1e-6 * std::max(1.0, std::fabs(highest - lowest));
        if (*value < lowest - slack || *value > highest + slack)
            throw RenderError(ExitCode::setting,
                              key + "=" + valueText + " is out of range: " + key + " takes " + low + " to " + high);
        normalised = parameter->getValueForText(juce::String(valueText).trim());
    } else if (const int steps = parameter->getNumSteps(); steps > maxNamedSteps) {
        // A continuous parameter whose texts name no values (OrvikVocal's "less", "GOLD", "more"):
        // the value is its position from 0 to 1.
        const auto value = parseNumber(valueText);
        if (!value)
            throw RenderError(ExitCode::setting, "'" + valueText + "' is not a number (" + key + " takes 0 to 1)");
        if (*value < 0.0 || *value > 1.0)
            throw RenderError(ExitCode::setting, key + "=" + valueText + " is out of range: " + key + " takes 0 to 1");
        normalised = static_cast<float>(*value);
    } else {
        // A switch or a list: the value is one of its texts (or on/off for a switch).
        const bool isSwitch = steps == 2;
        bool found = false;
        if (isSwitch && (isOffWord(valueText) || isOnWord(valueText))) {
            normalised = isOnWord(valueText) ? 1.0f : 0.0f;
            found = true;
        }
        std::string choices;
        for (int i = 0; !found && steps > 1 && steps <= maxNamedSteps && i < steps; ++i) {
            const float v = static_cast<float>(i) / static_cast<float>(steps - 1);
            const std::string text = toStd(parameter->getText(v, maxTextLength));
            choices += (i ? ", " : "") + text;
            if (equalsIgnoringCase(text, valueText)) {
                normalised = v;
                found = true;
            }
        }
        if (!found)
            throw RenderError(ExitCode::setting, "'" + valueText + "' is not a value of " + key +
                                                     (choices.empty() ? std::string() : " (" + choices + ")"));
    }
    parameter->setValueNotifyingHost(std::clamp(normalised, 0.0f, 1.0f));
}

std::vector<unsigned char> Vst3Plugin::saveState() {
    juce::MemoryBlock state;
    session_->instance->getStateInformation(state);
    const auto* bytes = static_cast<const unsigned char*>(state.getData());
    return {bytes, bytes + state.getSize()};
}

HostedPlugin::StateAnswer Vst3Plugin::restoreState(const std::vector<unsigned char>& state) {
    session_->instance->setStateInformation(state.data(), static_cast<int>(state.size()));
    return StateAnswer::unknown;
}

int Vst3Plugin::outputChannelsFor(int inputChannels) {
    session_->inputChannels = inputChannels;
    if (session_->trySetLayout(inputChannels)) {
        session_->processChannels = inputChannels;
    } else if (inputChannels == 1 && session_->trySetLayout(2)) {
        session_->processChannels = 2;  // the mono signal goes to both inputs
    } else {
        throw RenderError(ExitCode::setting, displayName() + " takes neither " +
                                                 (inputChannels == 1 ? "mono" : "stereo") + " nor stereo buses");
    }
    return session_->processChannels;
}

void Vst3Plugin::startProcessing(double sampleRate, int maxBlockSize, int) {
    auto& s = *session_;
    if (s.programChangePending) {
        // JUCE's hosting hands a program change to the plug-in's processor with the first block,
        // after the parameter changes made since, and the preset then overwrites them. A fresh
        // instance restored from the current state has the same settings and nothing pending.
        const std::vector<unsigned char> state = saveState();
        s.load();
        restoreState(state);
        if (!s.trySetLayout(s.processChannels))
            throw RenderError(ExitCode::pluginLoad, displayName() + " no longer takes the bus layout it took before");
        s.programChangePending = false;
    }
    s.storage.assign(static_cast<size_t>(s.processChannels), std::vector<float>(static_cast<size_t>(maxBlockSize)));
    s.channelPointers.clear();
    for (auto& channel : s.storage) s.channelPointers.push_back(channel.data());
    // An offline render, as a DAW's export: the plug-in may take as long as it needs.
    s.instance->setNonRealtime(true);
    s.instance->prepareToPlay(sampleRate, maxBlockSize);
}

void Vst3Plugin::process(const float* const* inputs, float* const* outputs, int frames) {
    auto& s = *session_;
    for (int c = 0; c < s.processChannels; ++c)
        std::copy_n(inputs[std::min(c, s.inputChannels - 1)], frames, s.storage[static_cast<size_t>(c)].data());
    juce::AudioBuffer<float> buffer(s.channelPointers.data(), s.processChannels, frames);
    s.instance->processBlock(buffer, s.noMidi);
    for (int c = 0; c < s.processChannels; ++c)
        std::copy_n(s.storage[static_cast<size_t>(c)].data(), frames, outputs[c]);
}

void Vst3Plugin::stopProcessing() { session_->instance->releaseResources(); }

}  // namespace render
