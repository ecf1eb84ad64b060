// The editor as an LV2 X11 UI: a child of the host's ui:parent window, driven by the host's idle
// calls (ui:idleInterface), its size told through ui:resize, at the host's ui:scaleFactor when
// the instantiation options carry one. It reaches the plug-in only through
// port writes and port events. Every callback runs on the host's UI thread; none lets an
// exception reach the host.

#include <cstring>
#include <new>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "VocalStripsIdentity.h"
#include "orvikvocal/editor/EditorScale.h"
#include "orvikvocal/editor/EditorState.h"
#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/lv2/Lv2EditorHost.h"

namespace orvik::lv2 {

namespace {

struct UiInstance {
    UiInstance(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch* touch) noexcept
        : host(write, controller, touch) {}
    ~UiInstance() { closeEditorWindow(editor); }
    UiInstance(const UiInstance&) = delete;
    UiInstance& operator=(const UiInstance&) = delete;

    Lv2EditorHost host;
    EditorState editor;
};

const void* featureData(const LV2_Feature* const* features, const char* uri) noexcept {
    if (features == nullptr) return nullptr;
    for (const LV2_Feature* const* feature = features; *feature != nullptr; ++feature) {
        if ((*feature)->URI != nullptr && std::strcmp((*feature)->URI, uri) == 0) return (*feature)->data;
    }
    return nullptr;
}

// The host's ui:scaleFactor among the instantiation options (a float), or 0 when it gives none.
double hostScaleFactor(const LV2_Feature* const* features) noexcept {
    const auto* map = static_cast<const LV2_URID_Map*>(featureData(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(featureData(features, LV2_OPTIONS__options));
    if (map == nullptr || map->map == nullptr || options == nullptr) return 0.0;
    const LV2_URID scaleKey = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
    for (const LV2_Options_Option* option = options; option->key != 0 || option->value != nullptr; ++option) {
        if (option->key == scaleKey && option->type == floatType && option->size == sizeof(float) &&
            option->value != nullptr)
            return static_cast<double>(*static_cast<const float*>(option->value));
    }
    return 0.0;
}

// Null without a parent window or when the editor window cannot be made (no display).
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    try {
        void* parent = const_cast<void*>(featureData(features, LV2_UI__parent));
        if (parent == nullptr) return nullptr;
        const auto* touch = static_cast<const LV2UI_Touch*>(featureData(features, LV2_UI__touch));
        auto* ui = new (std::nothrow) UiInstance(write, controller, touch);
        if (ui == nullptr) return nullptr;
        ui->editor.host = &ui->host;
        ui->editor.parentWindow = parent;
        // The host's scale wins; without one, the window system's for the host's window.
        if (!applyEditorScale(ui->editor, hostScaleFactor(features), ScaleSource::host))
            applyEditorScale(ui->editor, detectEditorScale(parent), ScaleSource::windowSystem);
        layoutKnobs(ui->editor);
        if (!openEditorWindow(ui->editor)) {
            delete ui;
            return nullptr;
        }
        if (widget != nullptr) *widget = editorNativeWindow(ui->editor);
        if (const auto* resize = static_cast<const LV2UI_Resize*>(featureData(features, LV2_UI__resize));
            resize != nullptr && resize->ui_resize != nullptr)
            resize->ui_resize(resize->handle, editorPixelSize(ui->editor).width, editorPixelSize(ui->editor).height);
        return ui;
    } catch (...) {
        return nullptr;
    }
}

void cleanup(LV2UI_Handle handle) { delete static_cast<UiInstance*>(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (auto* ui = static_cast<UiInstance*>(handle)) ui->host.portEvent(port, size, format, buffer);
}

// Handles the window's events and redraws what changed. Non-zero once the window is gone (the
// host destroyed its parent): the host then stops idling this UI.
int idle(LV2UI_Handle handle) {
    auto* ui = static_cast<UiInstance*>(handle);
    if (ui == nullptr) return 1;
    idleEditorWindow(ui->editor);
    return ui->editor.window == nullptr ? 1 : 0;
}

const void* extensionData(const char* uri) {
    static const LV2UI_Idle_Interface idleInterface{idle};
    if (uri != nullptr && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
    return nullptr;
}

const LV2UI_Descriptor descriptor{ORVIK_LV2_URI "#ui", instantiate, cleanup, portEvent, extensionData};

}  // namespace

}  // namespace orvik::lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &orvik::lv2::descriptor : nullptr;
}
