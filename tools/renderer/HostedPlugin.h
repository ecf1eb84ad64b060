#pragma once

// What the renderer needs from a loaded plug-in, whatever its format. Calls come in host
// order: settings (state, preset, parameters), then startProcessing, process calls,
// stopProcessing; the renderer's one thread makes all of them.

#include <memory>
#include <string>
#include <vector>

namespace render {

struct ParameterDescription {
    std::string id;  // a key that --set accepts
    std::string name;
    std::string range;        // "30 Hz .. 300 Hz", "0 .. 1"
    std::string currentText;  // the value's display text (a fresh instance: the default)
};

class HostedPlugin {
public:
    virtual ~HostedPlugin() = default;

    virtual std::string displayName() const = 0;
    virtual std::string formatName() const = 0;  // "VST3", "VST 2.4", "LV2"

    virtual std::vector<ParameterDescription> describeParameters() = 0;
    virtual std::vector<std::string> presetNames() = 0;
    virtual void selectPreset(int index) = 0;

    // Throws RenderError(ExitCode::setting) for an unknown key or an unusable value.
    virtual void setParameter(const std::string& key, const std::string& value) = 0;

    // What a plug-in answers to a restored state. A VST 2.4 effect says whether it took a chunk;
    // a VST3 processor says nothing, and the caller compares the state saved afterwards.
    enum class StateAnswer { accepted, refused, unknown };

    virtual std::vector<unsigned char> saveState() = 0;
    virtual StateAnswer restoreState(const std::vector<unsigned char>& state) = 0;

    // Output channels the plug-in produces for a file with this many channels; throws
    // RenderError(ExitCode::setting) when it cannot take them.
    virtual int outputChannelsFor(int inputChannels) = 0;
    virtual void startProcessing(double sampleRate, int maxBlockSize, int inputChannels) = 0;
    // `inputs` holds the file's channels, `outputs` outputChannelsFor(...) buffers; each has
    // room for the frame count, which never exceeds the block size given to startProcessing.
    virtual void process(const float* const* inputs, float* const* outputs, int frames) = 0;
    virtual void stopProcessing() = 0;
};

// Loads a VST3 bundle (a path ending in .vst3), an LV2 bundle (a folder ending in .lv2) or a
// VST 2.4 module (any other file).
// Throws RenderError(ExitCode::pluginLoad) when the binary cannot be loaded or started.
std::unique_ptr<HostedPlugin> loadPlugin(const std::string& path);

}  // namespace render
