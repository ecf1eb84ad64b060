#pragma once

// A VST 2.4 module loaded with dlopen and driven through its effect record.

#include <string>
#include <vector>

#include "HostedPlugin.h"

struct AEffect;

namespace render {

class Vst2Plugin final : public HostedPlugin {
public:
    explicit Vst2Plugin(const std::string& path);
    ~Vst2Plugin() override;

    Vst2Plugin(const Vst2Plugin&) = delete;
    Vst2Plugin& operator=(const Vst2Plugin&) = delete;

    std::string displayName() const override;
    std::string formatName() const override { return "VST 2.4"; }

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
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const;
    std::string askString(int32_t opcode, int32_t index = 0) const;
    int findParameter(const std::string& key) const;

    void* module_ = nullptr;
    AEffect* effect_ = nullptr;
    bool processing_ = false;
    int inputChannels_ = 0;
};

}  // namespace render
