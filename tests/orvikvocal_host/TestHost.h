#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "PluginModule.h"

namespace testhost {

// One call the plug-in made to the host.
struct HostCall {
    AEffect* effect;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
};

// A host callback that records every call and answers audioMasterVersion with 2400.
intptr_t VST2_CALL recordingHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                         float opt);
std::vector<HostCall>& hostCalls();

constexpr unsigned char kSentinel = 0xA5;
constexpr int32_t kNumKnobs = 8;
constexpr int32_t kChunkSize = 32;

// One plug-in instance, created through an entry point and closed with effClose.
class Plugin {
public:
    enum class Entry { vstPluginMain, mainPlugin };

    explicit Plugin(audioMasterCallback host = recordingHostCallback, Entry entry = Entry::vstPluginMain);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    AEffect* effect() const { return effect_; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    float get(int32_t index) const;
    void set(int32_t index, float value);
    std::array<float, kNumKnobs> knobs() const;

    // effGetChunk, copied out of the plug-in's buffer.
    std::vector<unsigned char> chunk();
    // effSetChunk with the given bytes; returns the dispatcher's answer.
    intptr_t setChunk(const std::vector<unsigned char>& bytes);

    void process(const float* in0, const float* in1, float* out0, float* out1, int32_t frames);
    // Processes a stereo signal in blocks of `block` frames; returns left and right.
    std::array<std::vector<float>, 2> render(const std::vector<float>& left, const std::vector<float>& right,
                                             int32_t block = 512);

    // Closes early (effClose); the destructor then does nothing.
    void close();

private:
    AEffect* effect_ = nullptr;
};

// Helpers for chunk bytes: eight little-endian float32 values.
std::vector<unsigned char> chunkOf(const std::array<float, kNumKnobs>& values);
std::array<float, kNumKnobs> valuesOf(const std::vector<unsigned char>& chunk);

// Whether this build of the module claims an editor (flags and effEditGetRect agree).
bool moduleHasEditor();

}  // namespace testhost
