#include "orvikvocal/plugin/PluginCore.h"

namespace orvik {

bool PluginCore::setSampleRate(float rate) noexcept {
    // A rate the engine cannot use (not finite, not positive, absurdly large) is not stored: the
    // engine keeps its preparation and the next open prepares at the last good rate.
    if (!isUsableSampleRate(rate)) return false;
    hostSampleRate = rate;
    engine.prepare(rate);
    return true;
}

bool PluginCore::openEditor(void* parentWindow, EditorHost& host) noexcept {
    if (!editorSupported()) return false;
    // A host that opens again without closing gets the old window replaced, not leaked under the
    // previous parent.
    if (editor.window != nullptr) closeEditor();
    editor.host = &host;
    editor.parentWindow = parentWindow;
    editor.pictureShown = false;  // a new window shows nothing until its first paint
    // The host made room for the size it was last told; the scale for this parent window may
    // differ from the screen's, and then the host hears of the new size once the window is there.
    const PixelSize announced = editorPixelSize(editor);
    applyEditorScale(editor, detectEditorScale(parentWindow), ScaleSource::windowSystem);
    layoutKnobs(editor);
    if (!openEditorWindow(editor)) return false;
    editorOpen = true;
    const PixelSize size = editorPixelSize(editor);
    if (size != announced) host.requestEditorSize(size.width, size.height);
    return true;
}

void PluginCore::closeEditor() noexcept {
    editorOpen = false;
    // Also when the window is already gone: closing is what lets the editor drop its window class.
    // Nothing after it: a host that frees the instance from inside the close's end-edit has it
    // freed as the close returns.
    closeEditorWindow(editor);
}

void PluginCore::closeAndFree(OwnerFunction detach, OwnerFunction free, void* owner) noexcept {
    // A host that closes again from inside the end-edit of the close below.
    if (closing.exchange(true)) return;
    closeEditor();
    detach(owner);
    editor.gate.freeWhenIdle(free, owner);
}

PixelSize PluginCore::editorSize() noexcept {
    if (editor.window == nullptr && !editor.scaleFromHost)
        applyEditorScale(editor, detectEditorScale(nullptr), ScaleSource::windowSystem);
    return editorPixelSize(editor);
}

bool PluginCore::setEditorScale(double scale) noexcept { return applyEditorScale(editor, scale, ScaleSource::host); }

}  // namespace orvik
