// The plug-in's LV2 descriptor and its C callbacks, which only find the instance and forward.
// None lets an exception reach the host.

#include <cstring>
#include <new>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include "VocalStripsIdentity.h"
#include "orvikvocal/lv2/Lv2Instance.h"
#include "orvikvocal/lv2/StateInterface.h"

namespace orvik::lv2 {

namespace {

Lv2Instance* instanceOf(LV2_Handle handle) noexcept { return static_cast<Lv2Instance*>(handle); }

const LV2_URID_Map* findUridMap(const LV2_Feature* const* features) noexcept {
    if (features == nullptr) return nullptr;
    for (const LV2_Feature* const* feature = features; *feature != nullptr; ++feature) {
        if ((*feature)->URI != nullptr && std::strcmp((*feature)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*>((*feature)->data);
    }
    return nullptr;
}

// Refused (null) without urid:map, which the saved state needs, at a sample rate the engine
// cannot use, or when memory runs out. The engine is prepared here, so run never allocates.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) {
    try {
        const LV2_URID_Map* map = findUridMap(features);
        if (map == nullptr || map->map == nullptr) return nullptr;
        auto* instance = new (std::nothrow) Lv2Instance();
        if (instance == nullptr) return nullptr;
        if (!instance->core.setSampleRate(static_cast<float>(sampleRate)) || !instance->core.engine.prepared) {
            delete instance;
            return nullptr;
        }
        instance->chunkKey = map->map(map->handle, kStateChunkKey);
        instance->chunkType = map->map(map->handle, LV2_ATOM__Chunk);
        return instance;
    } catch (...) {
        return nullptr;
    }
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    Lv2Instance* instance = instanceOf(handle);
    if (instance == nullptr) return;
    if (isKnobPort(port)) {
        instance->knobPorts[port] = static_cast<const float*>(data);
        return;
    }
    switch (port) {
        case kAudioInLeftPort:
            instance->audioIn[0] = static_cast<const float*>(data);
            break;
        case kAudioInRightPort:
            instance->audioIn[1] = static_cast<const float*>(data);
            break;
        case kAudioOutLeftPort:
            instance->audioOut[0] = static_cast<float*>(data);
            break;
        case kAudioOutRightPort:
            instance->audioOut[1] = static_cast<float*>(data);
            break;
        case kEnabledPort:
            instance->enabledPort = static_cast<const float*>(data);
            break;
        default:
            break;  // no such port
    }
}

void activate(LV2_Handle) {}

void run(LV2_Handle handle, uint32_t frames) {
    if (Lv2Instance* instance = instanceOf(handle)) runInstance(*instance, frames);
}

// A VST 2.4 suspend: the signal memories are cleared, so that the next activation starts from
// silence. A fresh instance starts from the state it was prepared in, as a VST 2.4 effect that
// is resumed without a suspend before.
void deactivate(LV2_Handle handle) {
    if (Lv2Instance* instance = instanceOf(handle)) instance->core.suspend();
}

void cleanup(LV2_Handle handle) { delete instanceOf(handle); }

const void* extensionData(const char* uri) {
    static const LV2_State_Interface state{saveState, restoreState};
    if (uri != nullptr && std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
    return nullptr;
}

const LV2_Descriptor descriptor{
    ORVIK_LV2_URI, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData,
};

}  // namespace

}  // namespace orvik::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &orvik::lv2::descriptor : nullptr;
}
