// The dispatcher: every host request other than audio and parameter get/set.
// Called on the host's UI thread. effOpen, effSetSampleRate, effMainsChanged
// and effClose come while processing is stopped (the host's side of the
// contract); effSetChunk may overlap processReplacing.

#include <cstring>

#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/engine/KnobTable.h"
#include "orvikvocal/host/HostNotifiers.h"
#include "orvikvocal/host/PluginCallbacks.h"
#include "orvikvocal/host/PluginInstance.h"
#include "orvikvocal/host/StateChunk.h"

#include "VocalStripsIdentity.h"

namespace orvik {

namespace {

constexpr const char* kProgramName = "GOLD";
constexpr const char* kEffectName = "Orvik Vocal";
constexpr const char* kVendorString = ORVIK_VENDOR_STRING;
constexpr const char* kProductString = ORVIK_PRODUCT_STRING;
constexpr intptr_t kVendorVersion = ORVIK_VST2_VERSION;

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

bool isKnobIndex(int32_t index) noexcept {
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(kNumKnobs);
}

const char* displayText(const VocalEngine& engine, int32_t index) noexcept {
    if (!isKnobIndex(index)) return "less";
    const float value = engine.knob(index);
    if (isHomePosition(value)) return "GOLD";
    return value > kKnobHome ? "more" : "less";
}

intptr_t editGetRect(PluginInstance& instance, void* ptr) noexcept {
    if (!editorSupported()) return 0;
    instance.editorRect.top = 0;
    instance.editorRect.left = 0;
    instance.editorRect.bottom = static_cast<int16_t>(instance.editor.height);
    instance.editorRect.right = static_cast<int16_t>(instance.editor.width);
    if (ptr != nullptr) *static_cast<ERect**>(ptr) = &instance.editorRect;
    return 1;
}

intptr_t editOpen(PluginInstance& instance, void* parentWindow) noexcept {
    if (!editorSupported()) return 0;
    EditorState& editor = instance.editor;
    // A host that opens again without closing gets the old window replaced,
    // not leaked under the previous parent.
    if (editor.window != nullptr) {
        closeEditorWindow(editor);
        instance.editorOpen = false;
    }
    editor.effect = &instance.effect;
    editor.onBeginEdit = notifyBeginEdit;
    editor.onAutomate = notifyAutomate;
    editor.onEndEdit = notifyEndEdit;
    editor.parentWindow = parentWindow;
    editor.engine = &instance.engine;
    editor.pictureShown = false;  // a new window shows nothing until its first paint
    layoutKnobs(editor);
    if (!openEditorWindow(editor)) return 0;
    instance.editorOpen = true;
    return 1;
}

void editClose(PluginInstance& instance) noexcept {
    // Also when the window is already gone (the host destroyed its parent):
    // closing is what lets the editor drop its window class.
    closeEditorWindow(instance.editor);
    instance.editor.window = nullptr;
    instance.editorOpen = false;
}

void editIdle(PluginInstance& instance) noexcept {
    if (instance.editorOpen && instance.editor.window != nullptr) idleEditorWindow(instance.editor);
}

void setSampleRate(PluginInstance& instance, float rate) noexcept {
    // A rate the engine cannot use (not finite, not positive, absurdly large)
    // is not stored: the engine keeps its preparation and the next effOpen
    // prepares at the last good rate.
    if (!isUsableSampleRate(rate)) return;
    instance.hostSampleRate = rate;
    instance.engine.prepare(rate);
}

intptr_t getChunk(PluginInstance& instance, void* ptr) noexcept {
    writeStateChunk(instance.engine, instance.chunkBuffer.data());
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
            instance.engine.prepare(instance.hostSampleRate);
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
            writeHostString(ptr, displayText(instance.engine, index), kVstMaxParamStrLen - 1);
            return 0;
        case effGetParamName:
            if (isKnobIndex(index)) writeHostString(ptr, knobNames[index], kVstMaxParamStrLen - 1);
            return 0;
        case effSetSampleRate:
            setSampleRate(instance, opt);
            return 0;
        case effMainsChanged:
            if (value == 0) instance.engine.reset();
            return 0;
        case effEditGetRect:
            return editGetRect(instance, ptr);
        case effEditOpen:
            return editOpen(instance, ptr);
        case effEditClose:
            editClose(instance);
            return 0;
        case effEditIdle:
            editIdle(instance);
            return 0;
        case effGetChunk:
            return getChunk(instance, ptr);
        case effSetChunk:
            return readStateChunk(instance.engine, ptr, value) ? 1 : 0;
        case effCanBeAutomated:
            return 1;
        case effSetBypass:
            // The host that asks us to bypass keeps calling processReplacing
            // and relies on the audio passing through untouched.
            instance.bypassed.store(value != 0, std::memory_order_relaxed);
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
        case effCanDo:
            return canDo(ptr);
        case effGetVstVersion:
            return kVstVersion;
        default:
            return 0;
    }
}

}  // namespace

intptr_t VST2_CALL dispatchEffect(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt) {
    try {
        PluginInstance* instance = instanceOf(effect);
        if (instance == nullptr) return 0;
        return dispatch(*instance, opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

}  // namespace orvik
