// The params extension: the eight knobs as parameters 0..7 (the VST 2.4 indices), values 0..1,
// the display texts of every format, parameter events in, the editor's gestures out.

#include <cstring>

#include "orvikvocal/clap/ClapInstance.h"
#include "orvikvocal/engine/KnobTable.h"
#include "orvikvocal/plugin/KnobText.h"

namespace orvik {

namespace {

bool isKnob(clap_id id) noexcept { return id < static_cast<clap_id>(kNumKnobs); }

// A host's double as a knob value: clamped in double first (a double beyond float's range has no
// float value); NaN stays NaN, which setKnob ignores.
float knobValueOf(double value) noexcept {
    if (value < 0.0) return 0.0f;
    if (value > 1.0) return 1.0f;
    return static_cast<float>(value);
}

// Copies text into a host buffer of `capacity` bytes, cut short if needed, always terminated.
bool copyText(const char* text, char* out, size_t capacity) noexcept {
    if (out == nullptr || capacity == 0) return false;
    size_t length = std::strlen(text);
    if (length >= capacity) length = capacity - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return true;
}

// Main thread.
uint32_t CLAP_ABI count(const clap_plugin* plugin) {
    if (ClapInstance* instance = instanceOf(plugin)) ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    return static_cast<uint32_t>(kNumKnobs);
}

bool CLAP_ABI getInfo(const clap_plugin* plugin, uint32_t index, clap_param_info* info) {
    ClapInstance* instance = instanceOf(plugin);
    if (instance == nullptr || info == nullptr || !isKnob(index)) return false;
    ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    std::memset(info, 0, sizeof *info);
    info->id = index;
    info->flags = CLAP_PARAM_IS_AUTOMATABLE;
    copyText(knobNames[index], info->name, sizeof info->name);
    info->min_value = 0.0;
    info->max_value = 1.0;
    info->default_value = kKnobHome;
    return true;
}

bool CLAP_ABI getValue(const clap_plugin* plugin, clap_id id, double* value) {
    ClapInstance* instance = instanceOf(plugin);
    if (instance == nullptr || value == nullptr || !isKnob(id)) return false;
    ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    *value = instance->core.knob(static_cast<int32_t>(id));
    return true;
}

bool CLAP_ABI valueToText(const clap_plugin* plugin, clap_id id, double value, char* out, uint32_t capacity) {
    ClapInstance* instance = instanceOf(plugin);
    if (instance == nullptr || !isKnob(id)) return false;
    ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    return copyText(knobDisplayText(knobValueOf(value)), out, capacity);
}

bool CLAP_ABI textToValue(const clap_plugin* plugin, clap_id id, const char* text, double* value) {
    ClapInstance* instance = instanceOf(plugin);
    if (instance == nullptr || value == nullptr || !isKnob(id)) return false;
    ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    float knob = 0.0f;
    if (!knobValueFromText(text, knob)) return false;
    *value = knob;
    return true;
}

// Audio thread while active, else main thread; never alongside process.
void CLAP_ABI flush(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out) {
    ClapInstance* instance = instanceOf(plugin);
    if (instance == nullptr) return;
    applyParamEvents(*instance, in);
    sendEditorEvents(*instance, out);
}

clap_event_header eventHeader(uint16_t type, uint32_t size) noexcept {
    clap_event_header header{};
    header.size = size;
    header.time = 0;
    header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    header.type = type;
    header.flags = CLAP_EVENT_IS_LIVE;  // made by the user in the editor, now
    return header;
}

bool pushToHost(const clap_output_events* out, const EditorEventQueue::Event& event) noexcept {
    if (event.kind == EditorEventQueue::Kind::value) {
        clap_event_param_value value{};
        value.header = eventHeader(CLAP_EVENT_PARAM_VALUE, sizeof value);
        value.param_id = event.param;
        value.cookie = nullptr;
        value.note_id = -1;
        value.port_index = -1;
        value.channel = -1;
        value.key = -1;
        value.value = event.value;
        return out->try_push(out, &value.header);
    }
    clap_event_param_gesture gesture{};
    gesture.header = eventHeader(event.kind == EditorEventQueue::Kind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                                    : CLAP_EVENT_PARAM_GESTURE_END,
                                 sizeof gesture);
    gesture.param_id = event.param;
    return out->try_push(out, &gesture.header);
}

}  // namespace

const clap_plugin_params kClapParams = {count, getInfo, getValue, valueToText, textToValue, flush};

void applyParamEvents(ClapInstance& instance, const clap_input_events* in) noexcept {
    if (in == nullptr || in->size == nullptr || in->get == nullptr) return;
    // In order, so that the last value of each parameter is the one the block runs with; the
    // engine derives its settings from the knobs once, at the start of the block.
    const uint32_t events = in->size(in);
    for (uint32_t i = 0; i < events; ++i) {
        const clap_event_header* header = in->get(in, i);
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID ||
            header->type != CLAP_EVENT_PARAM_VALUE || header->size < sizeof(clap_event_param_value))
            continue;
        const auto* event = reinterpret_cast<const clap_event_param_value*>(header);
        if (isKnob(event->param_id))
            instance.core.setKnob(static_cast<int32_t>(event->param_id), knobValueOf(event->value));
    }
}

void sendEditorEvents(ClapInstance& instance, const clap_output_events* out) noexcept {
    if (out == nullptr || out->try_push == nullptr) return;
    EditorEventQueue::Event event;
    while (instance.editorEvents.peek(event) && pushToHost(out, event)) instance.editorEvents.pop();
}

float ClapEditorHost::knobValue(int32_t index) const noexcept { return instance.core.knob(index); }

void ClapEditorHost::setKnobValue(int32_t index, float value) noexcept { instance.core.setKnob(index, value); }

void ClapEditorHost::beginEdit(int32_t index) noexcept {
    if (!isKnob(static_cast<clap_id>(index)) || gestureOpen[index]) return;
    // A begin, and the values after it, leave room for the end of every gesture that may be open.
    gestureOpen[index] = send(EditorEventQueue::Kind::gestureBegin, index, 0.0, kNumKnobs);
}

void ClapEditorHost::automate(int32_t index, float value) noexcept {
    if (!isKnob(static_cast<clap_id>(index))) return;
    send(EditorEventQueue::Kind::value, index, value, kNumKnobs);
}

void ClapEditorHost::endEdit(int32_t index) noexcept {
    if (!isKnob(static_cast<clap_id>(index)) || !gestureOpen[index]) return;
    send(EditorEventQueue::Kind::gestureEnd, index, 0.0, 0);
    gestureOpen[index] = false;
}

bool ClapEditorHost::requestEditorSize(int32_t width, int32_t height) noexcept {
    const clap_host_gui* gui = instance.hostExtensions.gui;
    if (gui == nullptr || gui->request_resize == nullptr || width <= 0 || height <= 0) return false;
    try {
        return gui->request_resize(instance.host, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    } catch (...) {
        return false;
    }
}

bool ClapEditorHost::send(EditorEventQueue::Kind kind, int32_t index, double value, uint32_t keepFree) noexcept {
    const bool queued = instance.editorEvents.push({kind, static_cast<uint32_t>(index), value}, keepFree);
    // The host collects the events with its next process call, or a flush while it is not processing.
    const clap_host_params* params = instance.hostExtensions.params;
    if (queued && params != nullptr && params->request_flush != nullptr) params->request_flush(instance.host);
    return queued;
}

}  // namespace orvik
