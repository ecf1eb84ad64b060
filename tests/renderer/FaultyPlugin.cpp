// Deliberately broken VST 2.4 modules for the renderer's failure tests. Each build of this file
// has one fault, chosen by a definition:
//   FAULT_NO_ENTRY          exports no VSTPluginMain
//   FAULT_NO_EFFECT         the entry point returns null
//   FAULT_WRONG_MAGIC       the effect record carries the wrong magic number
//   FAULT_CRASH_IN_PROCESS  a working pass-through that crashes after a few blocks
//   FAULT_NEEDS_EVERY_INPUT a stereo pass-through that reads both inputs as given, as most
//                           third-party effects do: a null input crashes it

#include <csignal>
#include <cstring>

#include "orvikvocal/vst2/Vst2Interface.h"

// Builds without an entry point, or whose entry returns nothing, leave these unused.
namespace {

[[maybe_unused]] intptr_t dispatch(AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }
[[maybe_unused]] void setParameter(AEffect*, int32_t, float) {}
[[maybe_unused]] float getParameter(AEffect*, int32_t) { return 0.0f; }

[[maybe_unused]] void processReplacing(AEffect*, float** inputs, float** outputs, int32_t frames) {
#if defined(FAULT_CRASH_IN_PROCESS)
    static int blocks = 0;
    if (++blocks > 8) std::raise(SIGSEGV);
#endif
    for (int c = 0; c < 2; ++c) {
#if defined(FAULT_NEEDS_EVERY_INPUT)
        const float* in = inputs[c];
#else
        const float* in = inputs[c] != nullptr ? inputs[c] : inputs[0];
#endif
        std::memmove(outputs[c], in, sizeof(float) * static_cast<size_t>(frames));
    }
}

[[maybe_unused]] AEffect effect;

}  // namespace

#if !defined(FAULT_NO_ENTRY)
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
#if defined(FAULT_NO_EFFECT)
    return nullptr;
#else
    effect = AEffect{};
#if defined(FAULT_WRONG_MAGIC)
    effect.magic = vst2FourCc('N', 'o', 'p', 'e');
#else
    effect.magic = kEffectMagic;
#endif
    effect.dispatcher = dispatch;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.processReplacing = processReplacing;
    effect.numInputs = 2;
    effect.numOutputs = 2;
    effect.flags = effFlagsCanReplacing;
    return &effect;
#endif
}
#else
extern "C" __attribute__((visibility("default"))) int notAPlugin() { return 0; }
#endif
