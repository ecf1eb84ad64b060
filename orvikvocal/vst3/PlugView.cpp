/*
 * Embeds the plug-in's editor in a window the host supplies and keeps it served for as long as it
 * is open. A view gains the editor in attached(), which records it in component.editorOwner;
 * removed() and idle() check that pointer first, so a view that has lost the editor leaves it
 * alone. startDriving() and stopDriving() bracket that time: the host's run loop on Linux, or a
 * window timer elsewhere, leads to idle(). Each closeEditor() call here follows stopDriving(),
 * because the registrations depend on the connection or window that closing takes away.
 */
#include "orvikvocal/vst3/PlugView.h"

#include <cstring>
#include <new>

#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/vst3/Component.h"
#if !SMTG_OS_LINUX
#include "orvikvocal/vst3/WindowTimer.h"
#endif

namespace orvik::vst3 {

namespace {

// How often the timer brings knob changes made outside the editor into its picture.
constexpr uint32_t kIdleIntervalMs = 30;

#if SMTG_OS_LINUX
const FIDString kPlatformType = kPlatformTypeX11EmbedWindowID;
#else
const FIDString kPlatformType = kPlatformTypeHWND;
#endif

// Holds a reference for the span of a host callback, in which the host may release the view.
class KeepAlive {
public:
    explicit KeepAlive(PlugView& view) noexcept : view(view) { view.addRef(); }
    // This may drop the last reference and delete the view, so a caller must not touch its members
    // once the guard has gone.
    ~KeepAlive() { view.release(); }
    // A copy would release a reference it never took.
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    PlugView& view;
};

}  // namespace

PlugView* PlugView::create(Component& component) noexcept { return new (std::nothrow) PlugView(component); }

PlugView::PlugView(Component& component) noexcept : component(component) { component.addRef(); }

PlugView::~PlugView() {
    // A host that releases the view without removing it first.
    if (ownsEditor()) removed();
    // Comes last, since removed() still reaches the editor through the component.
    component.release();
}

tresult PLUGIN_API PlugView::queryInterface(const TUID iid, void** obj) {
    // Each base has its own address within the object, so every entry casts to the exact interface
    // asked for. FUnknown goes through IPlugView each time, which gives the view one identity
    // pointer.
    const OfferedInterface offers[] = {
        {&FUnknown_iid, static_cast<IPlugView*>(this)},
        {&IPlugView_iid, static_cast<IPlugView*>(this)},
        {&IPlugViewContentScaleSupport_iid, static_cast<IPlugViewContentScaleSupport*>(this)},
#if SMTG_OS_LINUX
        {&Linux::IEventHandler_iid, static_cast<Linux::IEventHandler*>(this)},
        {&Linux::ITimerHandler_iid, static_cast<Linux::ITimerHandler*>(this)},
#endif
    };
    return answerQuery(iid, obj, offers);
}

uint32 PLUGIN_API PlugView::addRef() { return references.fetch_add(1) + 1; }

uint32 PLUGIN_API PlugView::release() {
    // fetch_sub returns the count before the subtraction, so 1 gives 0 here. The result stays in a
    // local because no member may be read after the delete.
    const uint32 left = references.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

tresult PLUGIN_API PlugView::isPlatformTypeSupported(FIDString type) {
    return type != nullptr && std::strcmp(type, kPlatformType) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlugView::attached(void* parent, FIDString type) {
    if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue) return kInvalidArgument;
    if (ownsEditor()) return kResultFalse;  // attached twice without removed
#if SMTG_OS_LINUX
    // The run loop is asked of the frame, so on Linux setFrame() has to come before attached().
    // The reference gained here is kept until stopDriving() gives it back.
    if (frame == nullptr ||
        frame->queryInterface(Linux::IRunLoop_iid, reinterpret_cast<void**>(&runLoop)) != kResultOk ||
        runLoop == nullptr) {
        runLoop = nullptr;
        return kResultFalse;
    }
#endif
    // The earlier view has to drop its timer and its watch while the window or connection they
    // were set up for still exists.
    if (component.editorOwner != nullptr) component.editorOwner->editorTakenOver();
    PluginCore& core = component.pluginCore();
    if (!core.openEditor(parent, component.editorHost())) {
        // Nothing is registered yet, but on Linux the run loop reference must go back. removed()
        // would not do it, as this view is not the owner yet.
        stopDriving();
        return kResultFalse;
    }
    // Set before startDriving(), so that removed() passes its ownership check and closes the
    // editor if driving fails.
    component.editorOwner = this;
    if (startDriving()) {
        idle();
        return kResultOk;
    }
    removed();
    return kResultFalse;
}

tresult PLUGIN_API PlugView::removed() {
    // A second removal, or one after another view took over, succeeds without closing an editor
    // that is not this view's.
    if (!ownsEditor()) return kResultOk;
    // The host stops watching the connection before it closes.
    stopDriving();
    component.editorOwner = nullptr;
    component.pluginCore().closeEditor();
    return kResultOk;
}

tresult PLUGIN_API PlugView::getSize(ViewRect* size) {
    if (size == nullptr) return kInvalidArgument;
    const PixelSize pixels = component.pluginCore().editorSize();
    *size = ViewRect(0, 0, pixels.width, pixels.height);
    return kResultOk;
}

tresult PLUGIN_API PlugView::setContentScaleFactor(IPlugViewContentScaleSupport::ScaleFactor factor) {
    return component.pluginCore().setEditorScale(static_cast<double>(factor)) ? kResultOk : kInvalidArgument;
}

bool PlugView::resizeFrame(int32 width, int32 height) noexcept {
    if (frame == nullptr) return false;
    ViewRect rect(0, 0, width, height);
    KeepAlive alive(*this);
    return frame->resizeView(this, &rect) == kResultOk;
}

// The editor has one size at each scale; a host that resizes its frame otherwise still gets it.
tresult PLUGIN_API PlugView::onSize(ViewRect* newSize) { return newSize != nullptr ? kResultOk : kInvalidArgument; }

// Whatever size the host proposes is overwritten with the editor's own.
tresult PLUGIN_API PlugView::checkSizeConstraint(ViewRect* rect) { return getSize(rect); }

tresult PLUGIN_API PlugView::setFrame(IPlugFrame* newFrame) {
    frame = newFrame;
    return kResultOk;
}

// Leaves the editor itself open or closed as it is; attached() of the view taking over goes on to
// call openEditor().
void PlugView::editorTakenOver() noexcept {
    stopDriving();
    if (component.editorOwner == this) component.editorOwner = nullptr;
}

bool PlugView::ownsEditor() const noexcept { return component.editorOwner == this; }

void PlugView::idle() noexcept {
    if (!ownsEditor()) return;
    PluginCore& core = component.pluginCore();
    core.idleEditor();
    if (core.editor.window == nullptr) {
        // Gone with the host's window, and with it the connection: stop watching it.
        stopDriving();
        component.editorOwner = nullptr;
        core.closeEditor();
    }
}

#if SMTG_OS_LINUX

void PLUGIN_API PlugView::onFDIsSet(Linux::FileDescriptor) {
    KeepAlive hold(*this);
    idle();
}

void PLUGIN_API PlugView::onTimer() {
    KeepAlive hold(*this);
    idle();
}

bool PlugView::startDriving() noexcept {
    if (runLoop == nullptr) return false;
    const int fd = editorConnectionFd(component.pluginCore().editor);
    // Each flag records whether its own registration succeeded, so after a partial failure
    // stopDriving() undoes just that part.
    watchingConnection = fd >= 0 && runLoop->registerEventHandler(this, fd) == kResultOk;
    timerRunning = runLoop->registerTimer(this, kIdleIntervalMs) == kResultOk;
    return watchingConnection && timerRunning;
}

void PlugView::stopDriving() noexcept {
    // The null check makes repeated calls do nothing, as runLoop is cleared at the end of the
    // first.
    if (runLoop == nullptr) return;
    if (watchingConnection) runLoop->unregisterEventHandler(this);
    if (timerRunning) runLoop->unregisterTimer(this);
    watchingConnection = false;
    timerRunning = false;
    runLoop->release();
    runLoop = nullptr;
}

#else

namespace {
// The context was passed as a PlugView pointer and must be cast back to that same type, not to one
// of its interfaces.
void idleView(void* view) { static_cast<PlugView*>(view)->idle(); }
}  // namespace

bool PlugView::startDriving() noexcept {
    // Kept apart from the core's pointer, which is already null when idle() finds the window gone
    // and calls stopDriving().
    timerWindow = component.pluginCore().editor.window;
    if (startWindowTimer(timerWindow, kIdleIntervalMs, idleView, this)) return true;
    timerWindow = nullptr;
    return false;
}

void PlugView::stopDriving() noexcept {
    if (timerWindow != nullptr) stopWindowTimer(timerWindow);
    timerWindow = nullptr;
}

#endif

}  // namespace orvik::vst3
