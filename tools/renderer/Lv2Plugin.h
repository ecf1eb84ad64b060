#pragma once

// An LV2 plug-in loaded through lilv from its bundle folder, as an LV2 host runs it: the host
// features JUCE's and other plug-ins ask for (urid:map, options with the block lengths,
// bufs:boundedBlockLength), control ports and patch:Set parameters, presets and state through
// lilv's state API. The state file is lilv's Turtle text of the plug-in's state and port values.

#include <memory>
#include <string>
#include <vector>

#include "HostedPlugin.h"

namespace render {

class Lv2Plugin final : public HostedPlugin {
public:
    // Throws RenderError(ExitCode::pluginLoad) when the folder holds no plug-in that lilv can
    // instantiate.
    explicit Lv2Plugin(const std::string& bundlePath);
    ~Lv2Plugin() override;

    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    std::string displayName() const override;
    std::string formatName() const override { return "LV2"; }
    std::string uri() const;

    std::vector<ParameterDescription> describeParameters() override;
    std::vector<std::string> presetNames() override;
    void selectPreset(int index) override;
    void setParameter(const std::string& key, const std::string& value) override;

    std::vector<unsigned char> saveState() override;
    StateAnswer restoreState(const std::vector<unsigned char>& state) override;

    int outputChannelsFor(int inputChannels) override;
    void startProcessing(double sampleRate, int maxBlockSize, int inputChannels) override;
    void process(const float* const* inputs, float* const* outputs, int frames) override;
    void stopProcessing() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace render
