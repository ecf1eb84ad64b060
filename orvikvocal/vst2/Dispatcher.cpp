// The dispatcher: every host request other than audio and parameter get/set.
// Called on the host's UI thread. effOpen, effSetSampleRate, effMainsChanged
// and effClose come while processing is stopped (the host's side of the
// contract); effSetChunk may overlap processReplacing.

#include <cstring>

#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/engine/KnobTable.h"
#include "orvikvocal/plugin/KnobText.h"
#include "orvikvocal/plugin/StateChunk.h"
#include "orvikvocal/vst2/PluginCallbacks.h"
#include "orvikvocal/vst2/PluginInstance.h"

namespace orvik {

namespace {

constexpr intptr_t kVendorVersion = ORVIK_VST2_VERSION;

// The vendor-specific call through which many hosts hand over the display scale: index 'PreS',
// value 'AeCs', the factor in opt. It may come before or after effEditOpen.
constexpr int32_t kScaleCallIndex = 0x50726553;   // 'PreS'
constexpr intptr_t kScaleCallValue = 0x41654373;  // 'AeCs'

// Writes text and then zeros into exactly `count` bytes of the host's buffer.
// `count` is one less than the host's maximum for that kind of string, so the
// buffer's last byte is never touched. Longer texts are cut at `count` bytes.
void writeHostString(void* ptr, const char* text, size_t count) noexcept {
    if (ptr == nullptr) return;
    auto* out = static_cast<char*>(ptr);
    size_t length = 0;
    while (length < count && text[length] != '\0') ++length;
    std::memcpy(out, text, length);
    std::memset(out + length, 0, count - length);
}

bool isKnobIndex(int32_t index) noexcept { return static_cast<uint32_t>(index) < static_cast<uint32_t>(kNumKnobs); }

const char* displayText(const PluginCore& core, int32_t index) noexcept {
    if (!isKnobIndex(index)) return "less";
    return knobDisplayText(core.knob(index));
}

intptr_t editGetRect(PluginInstance& instance, void* ptr) noexcept {
    if (!editorSupported()) return 0;
    const PixelSize size = instance.core.editorSize();  // at most 4 x 560: fits
    instance.editorRect.top = 0;
    instance.editorRect.left = 0;
    instance.editorRect.bottom = static_cast<int16_t>(size.height);
    instance.editorRect.right = static_cast<int16_t>(size.width);
    if (ptr != nullptr) *static_cast<ERect**>(ptr) = &instance.editorRect;
    return 1;
}

intptr_t getChunk(PluginInstance& instance, void* ptr) noexcept {
    writeStateChunk(instance.core.engine, instance.chunkBuffer.data());
    if (ptr != nullptr) *static_cast<void**>(ptr) = instance.chunkBuffer.data();
    return kChunkSize;
}

intptr_t canDo(const void* ptr) noexcept {
    if (ptr == nullptr) return 0;
    return std::strcmp(static_cast<const char*>(ptr), "bypass") == 0 ? 1 : 0;
}

intptr_t dispatch(PluginInstance& instance, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                  float opt) noexcept {
    switch (opcode) {
        case effOpen:
            instance.core.open();
            return 0;
        case effClose:
            destroyPluginInstance(&instance);
            return 0;
        case effGetProgramName:
            writeHostString(ptr, kProgramName, kVstMaxProgNameLen - 1);
            return 0;
        case effGetParamLabel:
            writeHostString(ptr, "", kVstMaxParamStrLen - 1);
            return 0;
        case effGetParamDisplay:
            writeHostString(ptr, displayText(instance.core, index), kVstMaxParamStrLen - 1);
            return 0;
        case effGetParamName:
            if (isKnobIndex(index)) writeHostString(ptr, knobNames[index], kVstMaxParamStrLen - 1);
            return 0;
        case effSetSampleRate:
            instance.core.setSampleRate(opt);
            return 0;
        case effMainsChanged:
            if (value == 0) instance.core.suspend();
            return 0;
        case effEditGetRect:
            return editGetRect(instance, ptr);
        case effEditOpen:
            return instance.core.openEditor(ptr, instance.editorHost) ? 1 : 0;
        case effEditClose:
            instance.core.closeEditor();
            return 0;
        case effEditIdle:
            instance.core.idleEditor();
            return 0;
        case effGetChunk:
            return getChunk(instance, ptr);
        case effSetChunk:
            return readStateChunk(instance.core.engine, ptr, value) ? 1 : 0;
        case effCanBeAutomated:
            return 1;
        case effSetBypass:
            // The host that asks us to bypass keeps calling processReplacing
            // and relies on the audio passing through untouched.
            instance.core.setBypassed(value != 0);
            return 1;
        case effGetPlugCategory:
            return kPlugCategEffect;
        case effGetEffectName:
            writeHostString(ptr, kEffectName, kVstMaxEffectNameLen - 1);
            return 1;
        case effGetVendorString:
            writeHostString(ptr, kVendorString, kVstMaxVendorStrLen - 1);
            return 1;
        case effGetProductString:
            writeHostString(ptr, kProductString, kVstMaxProductStrLen - 1);
            return 1;
        case effGetVendorVersion:
            return kVendorVersion;
        case effVendorSpecific:
            if (index == kScaleCallIndex && value == kScaleCallValue) return instance.core.setEditorScale(opt) ? 1 : 0;
            return 0;
        case effCanDo:
            return canDo(ptr);
        case effGetVstVersion:
            return kVstVersion;
        default:
            return 0;
    }
}

}  // namespace

intptr_t VST2_CALL dispatchEffect(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
    try {
        PluginInstance* instance = instanceOf(effect);
        if (instance == nullptr) return 0;
        return dispatch(*instance, opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

}  // namespace orvik
