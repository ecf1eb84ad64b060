// The module's two exports. Windows exports them by name and ordinal through
// OrvikVocal.def, Linux through OrvikVocal.map; nothing else is visible.

#include "orvikvocal/vst2/PluginInstance.h"
#include "orvikvocal/vst2/Vst2Interface.h"

#if defined(_WIN32)
#define ORVIK_EXPORT
#else
#define ORVIK_EXPORT __attribute__((visibility("default")))
#endif

extern "C" ORVIK_EXPORT AEffect* VST2_CALL VSTPluginMain(audioMasterCallback hostCallback) {
    try {
        // The answer (the host's VST version) is not needed; the call tells the
        // host that a VST 2.x plug-in is talking.
        if (hostCallback != nullptr) hostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
        orvik::PluginInstance* instance = orvik::createPluginInstance(hostCallback);
        return instance != nullptr ? &instance->effect : nullptr;
    } catch (...) {
        return nullptr;
    }
}

extern "C" ORVIK_EXPORT AEffect* VST2_CALL main_plugin(audioMasterCallback hostCallback) {
    return VSTPluginMain(hostCallback);
}
