#pragma once

#include <array>
#include <cstdint>

#include "orvikvocal/plugin/PluginCore.h"
#include "orvikvocal/plugin/PluginIdentity.h"
#include "orvikvocal/plugin/StateChunk.h"
#include "orvikvocal/vst2/HostNotifiers.h"
#include "orvikvocal/vst2/Vst2Interface.h"

namespace orvik {

// One allocation per plug-in instance, from VSTPluginMain until effClose.
// The effect record comes first, so its address is the instance's; every host
// call finds the instance through effect.object.
struct PluginInstance {
    AEffect effect{};
    PluginCore core;
    audioMasterCallback hostCallback = nullptr;  // may be null
    // The editor's knob turns, told to the host through hostCallback.
    Vst2EditorHost editorHost{effect};
    ERect editorRect{};  // handed out by effEditGetRect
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

// Closes the editor if open and frees the instance and everything it owns: at once, or, when
// the host closes from inside one of the editor's calls, as that call returns.
void destroyPluginInstance(PluginInstance* instance) noexcept;

}  // namespace orvik
