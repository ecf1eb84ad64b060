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
    layoutKnobs(editor);
    if (!openEditorWindow(editor)) return false;
    editorOpen = true;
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

}  // namespace orvik
