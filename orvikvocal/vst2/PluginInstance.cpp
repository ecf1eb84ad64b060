/*
 * Builds the effect record a VST 2.4 host works with, and later takes the instance behind it
 * apart. Creation allocates the instance, installs the callbacks and stores the instance's own
 * address in the record, which is how later calls find it. Destruction leaves the timing to the
 * core, which receives one step to detach the record and one to delete.
 */
#include "orvikvocal/vst2/PluginInstance.h"

#include <new>

#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/vst2/PluginCallbacks.h"

namespace orvik {

namespace {

int32_t effectFlags() noexcept {
    // The editor flag follows the same test as editGetRect, which answers 0 where no editor is
    // supported.
    int32_t flags = effFlagsCanReplacing | effFlagsProgramChunks;
    if (editorSupported()) flags |= effFlagsHasEditor;
    return flags;
}

}  // namespace

PluginInstance* createPluginInstance(audioMasterCallback hostCallback) noexcept {
    // Value-initialised: every field without an explicit value starts zeroed.
    auto* instance = new (std::nothrow) PluginInstance();
    if (instance == nullptr) return nullptr;

    instance->hostCallback = hostCallback;

    AEffect& effect = instance->effect;
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatchEffect;
    effect.process = processAccumulating;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.numPrograms = 1;
    effect.numParams = kNumKnobs;
    effect.numInputs = 2;
    effect.numOutputs = 2;
    effect.flags = effectFlags();
    effect.initialDelay = 0;
    effect.ioRatio = 0.0f;
    effect.object = instance;
    effect.user = nullptr;
    effect.uniqueID = kUniqueId;
    effect.version = kPluginVersion;
    effect.processReplacing = processReplacing;
    // Null agrees with effectFlags, which does not set effFlagsCanDoubleReplacing.
    effect.processDoubleReplacing = nullptr;
    return instance;
}

void destroyPluginInstance(PluginInstance* instance) noexcept {
    if (instance == nullptr) return;
    // Detaching writes into the instance, so it has to come before the delete.
    instance->core.closeAndFree(
        // A host that still holds the record after effClose must not find an instance in it.
        [](void* owner) noexcept { static_cast<PluginInstance*>(owner)->effect.object = nullptr; },
        [](void* owner) noexcept { delete static_cast<PluginInstance*>(owner); }, instance);
}

}  // namespace orvik
