#pragma once

#include <atomic>
#include <cstdint>

#include "orvikvocal/editor/EditorScale.h"
#include "orvikvocal/editor/EditorState.h"
#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {

constexpr float kInitialHostSampleRate = 48000.0f;

// One plug-in instance, whatever the format: the engine, the host's bypass switch, the editor's
// state and the rules every format shares. A format's skin owns one, translates its host's calls
// into these and adds only what its format needs (records, IDs, threads, units).
//
// Threads: process runs on the audio thread; setKnob and setBypassed on any thread; the rest on
// the host's main (UI) thread, with prepare-type calls (open, setSampleRate, suspend) only while
// process is not running.
class PluginCore {
public:
    PluginCore() = default;
    PluginCore(const PluginCore&) = delete;
    PluginCore& operator=(const PluginCore&) = delete;
    ~PluginCore() { closeEditor(); }

    VocalEngine engine;
    EditorState editor;
    float hostSampleRate = kInitialHostSampleRate;  // the last usable rate a host gave
    bool editorOpen = false;

    // Prepares the engine at hostSampleRate (a VST 2.4 effOpen, a VST3 setupProcessing...).
    void open() noexcept { engine.prepare(hostSampleRate); }
    // A rate the engine cannot use (isUsableSampleRate) is not stored and changes nothing;
    // returns whether the rate was taken.
    bool setSampleRate(float rate) noexcept;
    // Clears the engine's signal memories (suspend, deactivate, reset).
    void suspend() noexcept { engine.reset(); }

    void setKnob(int32_t index, float value) noexcept { engine.setKnob(index, value); }
    float knob(int32_t index) const noexcept { return engine.knob(index); }

    // Bypassed, process copies the inputs to the outputs and leaves the strip alone: its memories
    // hold still, and knob changes wait in the engine for the next processed block.
    void setBypassed(bool on) noexcept { bypassed.store(on, std::memory_order_relaxed); }
    bool isBypassed() const noexcept { return bypassed.load(std::memory_order_relaxed); }

    // Audio thread; allocates, locks and waits for nothing. Any mix of null and shared buffers is
    // safe: a null first input is silence, a null second input repeats the first (one input
    // feeds both strips), a null output is not written, and in-place or crossed buffers are read
    // before they are written.
    void process(const float* in0, const float* in1, float* out0, float* out1, int32_t frames) noexcept;

    // The editor, as a child of the host's window (HWND on Windows, X11 window id on Linux). An
    // open editor is replaced. Returns false when no window was created.
    bool openEditor(void* parentWindow, EditorHost& host) noexcept;
    // Also when the window is already gone (the host destroyed its parent first). Any thread.
    void closeEditor() noexcept;
    void idleEditor() noexcept { idleEditorWindow(editor); }

    // The end of an instance, for its skin's close (effClose, a last release...), on any thread:
    // closes the editor, has the skin cut itself off from its host (`detach(owner)`: host calls
    // that come later find no instance) and frees the skin's instance (`free(owner)`, which
    // destroys this core) once no editor call is under way. A host may close from inside one of
    // the editor's own notifications (begin-edit, automate, end-edit): the free then waits until
    // the editor's call has returned. A close from another thread waits for the editor's call
    // there. This is the caller's last use of the instance.
    using OwnerFunction = void (*)(void* owner) noexcept;
    void closeAndFree(OwnerFunction detach, OwnerFunction free, void* owner) noexcept;

    // The editor's size in device pixels at its scale: what a format tells its host
    // (effEditGetRect, a view's size). While the editor is closed and no host has chosen a
    // scale, the window system's scale for the screen is looked up first.
    PixelSize editorSize() noexcept;
    // The display scale a host asks for (VST 2.4 'PreS'/'AeCs', VST3 setContentScaleFactor,
    // CLAP gui.set_scale, LV2 ui:scaleFactor), before or after the editor opens. Clamped to
    // 1..4; from then on it wins over the window system's scale. An open editor is resized and
    // repainted, and asks its host for the new size (EditorHost::requestEditorSize). False, and
    // nothing changes, for a factor that is not a finite positive number.
    bool setEditorScale(double scale) noexcept;

private:
    std::atomic<bool> bypassed{false};
    std::atomic<bool> closing{false};  // closeAndFree has begun: a nested close changes nothing
};

}  // namespace orvik
