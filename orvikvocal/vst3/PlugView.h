#pragma once

#include <atomic>

#include "orvikvocal/vst3/Interfaces.h"

namespace orvik::vst3 {

class Component;

// The editor in a host's window: an HWND child on Windows, an X11 child window on Linux. The view
// keeps its component alive. Every call comes on the host's UI thread.
//
// Linux has no event loop that every host runs, so the host lends its own (IRunLoop, which it
// offers through the IPlugFrame): the view watches the editor's display connection for events and
// runs a timer that brings in knob changes made elsewhere (automation, a restored state). A host
// without a run loop gets no editor. On Windows the host's message loop drives the window, and a
// window timer does the timer's job.
class PlugView final : public IPlugView,
                       public IPlugViewContentScaleSupport
#if SMTG_OS_LINUX
    ,
                       public Linux::IEventHandler,
                       public Linux::ITimerHandler
#endif
{
public:
    // A new view with one reference; null when it cannot be allocated.
    static PlugView* create(Component& component) noexcept;

    PlugView(const PlugView&) = delete;
    PlugView& operator=(const PlugView&) = delete;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override;
    tresult PLUGIN_API attached(void* parent, FIDString type) override;
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onWheel(float) override { return kResultFalse; }
    tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API getSize(ViewRect* size) override;
    tresult PLUGIN_API onSize(ViewRect* newSize) override;
    tresult PLUGIN_API onFocus(TBool) override { return kResultOk; }
    tresult PLUGIN_API setFrame(IPlugFrame* frame) override;
    tresult PLUGIN_API canResize() override { return kResultFalse; }
    tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override;

    // The host's display scale for the editor, before or after it is attached.
    tresult PLUGIN_API setContentScaleFactor(IPlugViewContentScaleSupport::ScaleFactor factor) override;

#if SMTG_OS_LINUX
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override;
    void PLUGIN_API onTimer() override;
#endif

    // The component opened another view's editor in place of this one's.
    void editorTakenOver() noexcept;
    // Brings the window up to date with the knob values (and, on X11, handles its events).
    void idle() noexcept;
    // The editor took a new size (a new scale): asks the host's frame to follow.
    bool resizeFrame(int32 width, int32 height) noexcept;

private:
    explicit PlugView(Component& component) noexcept;
    ~PlugView();

    bool ownsEditor() const noexcept;
    bool startDriving() noexcept;
    void stopDriving() noexcept;

    std::atomic<uint32> references{1};
    Component& component;
    IPlugFrame* frame = nullptr;  // not counted, as the frame outlives the view's attachment
#if SMTG_OS_LINUX
    Linux::IRunLoop* runLoop = nullptr;  // counted while the editor is open
    bool watchingConnection = false;
    bool timerRunning = false;
#else
    void* timerWindow = nullptr;  // the window that carries the timer
#endif
};

}  // namespace orvik::vst3
