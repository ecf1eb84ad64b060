#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "orvikvocal/engine/VocalEngine.h"
#include "orvikvocal/editor/EditorState.h"
#include "orvikvocal/host/Vst2Interface.h"

#include "VocalStripsIdentity.h"

namespace orvik {

constexpr int32_t kChunkSize = 4 * kNumKnobs;  // eight float32 knob values
constexpr float kInitialHostSampleRate = 48000.0f;
constexpr int32_t kUniqueId = vst2FourCc('O', 'k', 'i', 'C');
constexpr int32_t kPluginVersion = ORVIK_VST2_VERSION;

// One allocation per plug-in instance, from VSTPluginMain until effClose.
// The effect record comes first, so its address is the instance's; every host
// call finds the instance through effect.object.
struct PluginInstance {
    AEffect effect{};
    VocalEngine engine;
    EditorState editor;
    audioMasterCallback hostCallback = nullptr;  // may be null
    ERect editorRect{};                          // handed out by effEditGetRect
    bool editorOpen = false;
    float hostSampleRate = kInitialHostSampleRate;  // last accepted effSetSampleRate
    // effSetBypass: set by the host on any thread, read once per block by
    // processReplacing. Not saved in the chunk: the host keeps its own switch.
    std::atomic<bool> bypassed{false};
    // The last chunk handed to the host by effGetChunk; valid until the next
    // effGetChunk or effClose. Fixed size, so saving state never allocates.
    // Aligned for hosts that read the eight values in place as floats.
    alignas(float) std::array<unsigned char, kChunkSize> chunkBuffer{};
};

// The instance behind a record the host passed in; null for a null record or
// a record without an instance.
inline PluginInstance* instanceOf(AEffect* effect) noexcept {
    return effect != nullptr ? static_cast<PluginInstance*>(effect->object) : nullptr;
}

// Allocates and fills a new instance; null when it cannot be allocated.
PluginInstance* createPluginInstance(audioMasterCallback hostCallback) noexcept;

// Closes the editor if open and frees the instance and everything it owns.
void destroyPluginInstance(PluginInstance* instance) noexcept;

}  // namespace orvik
