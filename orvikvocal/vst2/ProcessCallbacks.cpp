// The audio callbacks in the effect record. Audio thread: nothing here
// allocates, locks or waits (see PluginCore::process).

#include "orvikvocal/vst2/PluginCallbacks.h"
#include "orvikvocal/vst2/PluginInstance.h"

namespace orvik {

void VST2_CALL processAccumulating(AEffect*, float**, float**, int32_t) {}

void VST2_CALL processReplacing(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames) {
    try {
        PluginInstance* instance = instanceOf(effect);
        if (instance == nullptr || outputs == nullptr || sampleFrames <= 0) return;
        const float* in0 = inputs != nullptr ? inputs[0] : nullptr;
        const float* in1 = inputs != nullptr ? inputs[1] : nullptr;
        instance->core.process(in0, in1, outputs[0], outputs[1], sampleFrames);
    } catch (...) {
    }
}

}  // namespace orvik
