#pragma once

// A VST3 bundle loaded through JUCE's VST3 hosting (the vst3_hosting library).

#include <memory>
#include <string>
#include <vector>

#include "HostedPlugin.h"

namespace render {

class Vst3Plugin final : public HostedPlugin {
public:
    explicit Vst3Plugin(const std::string& bundlePath);
    ~Vst3Plugin() override;

    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    std::string displayName() const override;
    std::string formatName() const override { return "VST3"; }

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
    struct Session;
    std::unique_ptr<Session> session_;
};

}  // namespace render
