#include "orvikvocal/vst2/PluginCallbacks.h"
#include "orvikvocal/vst2/PluginInstance.h"

namespace orvik {

// setParameter may come on the audio thread (automation) or the UI thread.
// setKnob clamps, stores and hands the update to the audio thread without
// locking, so this is safe while processReplacing runs.
void VST2_CALL setParameter(AEffect* effect, int32_t index, float value) {
    try {
        if (PluginInstance* instance = instanceOf(effect)) instance->core.setKnob(index, value);
    } catch (...) {
    }
}

float VST2_CALL getParameter(AEffect* effect, int32_t index) {
    try {
        if (PluginInstance* instance = instanceOf(effect)) return instance->core.knob(index);
    } catch (...) {
    }
    return 0.0f;
}

}  // namespace orvik
