// The editor's X11 skin, as Linux VST 2.4 hosts expect it: effEditOpen hands
// over the host's window id, the editor opens a display connection of its own
// and puts a child window into the host's; the host calls effEditIdle on its
// user-interface thread, and only then does the editor read its events and
// draw. Nothing here waits for input.
//
// The picture is drawn with Cairo into an image kept for the window's
// lifetime and copied to the window in one step (through a Cairo Xlib
// surface, which converts to the window's visual). It is drawn again only
// when the knob values differ from the ones it shows; an exposure only copies
// it again.
//
// Every Xlib call runs inside an X11ErrorTrap: once the host has destroyed the
// parent window (and with it ours), requests on our window fail, and those
// errors must not reach a handler that ends the process.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <dlfcn.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <cstdint>
#include <new>

#include "orvikvocal/editor/EditorCairoCanvas.h"
#include "orvikvocal/editor/EditorCallGate.h"
#include "orvikvocal/editor/EditorInput.h"
#include "orvikvocal/editor/EditorScale.h"
#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/editor/X11ErrorTrap.h"

namespace orvik {

namespace {

constexpr char kEditorTitle[] = "Orvik Vocal";

// Motion matters only with the left button down; the grab during a drag asks
// for every motion, wherever the pointer goes.
constexpr long kWindowEvents =
    ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask | StructureNotifyMask;
constexpr unsigned int kGrabEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// What state.window points at while the editor is open.
struct X11Editor {
    Display* display = nullptr;
    Window window = 0;
    Cursor cursor = 0;
    cairo_surface_t* picture = nullptr;  // the retained picture
    cairo_surface_t* target = nullptr;   // the window, for copying the picture in
    bool exposed = false;                // the server asked for the window's pixels again
    bool destroyed = false;              // gone with the host's parent window
    // Host callbacks made while idle handles events may call back into the
    // plug-in on the idle's thread: a nested idle is skipped, a close waits
    // until the idle call ends. (Other threads wait at the state's gate.)
    bool inIdle = false;
    bool closePending = false;
    DoubleClickDetector clicks;
};

// Cairo's pixel library allocates its code paths when it is loaded and never
// frees them, so every unload of this module (hosts load and unload plug-ins
// when they scan) would leak them. Once loaded, Cairo and what it loaded stay.
[[gnu::constructor]] void keepCairoLoaded() noexcept {
    dlopen("libcairo.so.2", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

X11Editor* editorOf(const EditorState& state) noexcept { return static_cast<X11Editor*>(state.window); }

class X11WindowActions final : public EditorWindowActions {
public:
    explicit X11WindowActions(X11Editor& editor) noexcept : editor(editor) {}
    void captureMouse() noexcept override {
        XGrabPointer(editor.display, editor.window, False, kGrabEvents, GrabModeAsync, GrabModeAsync, None, None,
                     CurrentTime);
    }
    void releaseMouse() noexcept override { XUngrabPointer(editor.display, CurrentTime); }
    // Nothing to ask for: the idle call that delivered the gesture repaints
    // after its events when the knob values differ from the picture.
    void repaint() noexcept override {}

private:
    X11Editor& editor;
};

// Frees what the connection holds and closes it; the window goes with it
// unless the server destroyed it already.
void destroyEditor(X11Editor* editor) noexcept {
    if (editor == nullptr) return;
    if (editor->display != nullptr) {
        X11ErrorTrap trap(editor->display);
        if (editor->target != nullptr) cairo_surface_destroy(editor->target);
        if (editor->window != 0 && !editor->destroyed) XDestroyWindow(editor->display, editor->window);
        if (editor->cursor != 0) XFreeCursor(editor->display, editor->cursor);
        trap.closeDisplay();
    }
    if (editor->picture != nullptr) cairo_surface_destroy(editor->picture);
    delete editor;
}

bool createWindow(X11Editor& editor, Window parent, int32_t width, int32_t height) noexcept {
    Display* display = editor.display;
    XWindowAttributes parentAttributes{};
    if (XGetWindowAttributes(display, parent, &parentAttributes) == 0) return false;  // not a window
    if (parentAttributes.c_class != InputOutput) return false;

    editor.cursor = XCreateFontCursor(display, XC_hand2);
    XSetWindowAttributes attributes{};
    attributes.event_mask = kWindowEvents;
    attributes.background_pixmap = None;  // never erased: the picture covers every pixel
    attributes.cursor = editor.cursor;
    editor.window =
        XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixmap | CWCursor, &attributes);
    if (editor.window == 0) return false;
    XStoreName(display, editor.window, kEditorTitle);

    editor.picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    editor.target = cairo_xlib_surface_create(display, editor.window, parentAttributes.visual, width, height);
    if (cairo_surface_status(editor.picture) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(editor.target) != CAIRO_STATUS_SUCCESS)
        return false;
    XMapWindow(display, editor.window);
    return true;
}

MouseModifiers modifiersOf(unsigned int keyState) noexcept {
    return {(keyState & ShiftMask) != 0, (keyState & ControlMask) != 0};
}

// X11 reports a wheel notch as a press of button 4 (up, away from the user) or 5 (down).
constexpr unsigned int kWheelUpButton = 4;
constexpr unsigned int kWheelDownButton = 5;

void handleEvent(EditorState& state, X11Editor& editor, X11WindowActions& actions, const XEvent& event) noexcept {
    switch (event.type) {
        case Expose:
            editor.exposed = true;  // the whole picture is copied, whatever the area
            break;
        case ButtonPress: {
            const MousePoint point{event.xbutton.x, event.xbutton.y};
            const MouseModifiers modifiers = modifiersOf(event.xbutton.state);
            if (event.xbutton.button == kWheelUpButton || event.xbutton.button == kWheelDownButton) {
                editorWheel(state, actions, point, event.xbutton.button == kWheelUpButton ? 1.0 : -1.0, modifiers);
                break;
            }
            if (event.xbutton.button != Button1) break;
            if (editor.clicks.isDoubleClick(static_cast<uint32_t>(event.xbutton.time), point))
                editorDoubleClick(state, actions, point);
            else
                editorMouseDown(state, actions, point, modifiers);
            break;
        }
        case ButtonRelease:
            if (event.xbutton.button == Button1) editorMouseUp(state, actions);
            break;
        case MotionNotify:
            editorMouseMove(state, actions, {event.xmotion.x, event.xmotion.y}, modifiersOf(event.xmotion.state));
            break;
        case UnmapNotify:
            // Hidden by the host: the grab is gone, and with it the release.
            if (event.xunmap.window == editor.window && state.dragging) {
                editorDragInterrupted(state);
                XUngrabPointer(editor.display, CurrentTime);
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == editor.window) {
                editorDragInterrupted(state);
                editor.destroyed = true;
            }
            break;
        default:
            break;
    }
}

void present(X11Editor& editor) noexcept {
    cairo_t* cr = cairo_create(editor.target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, editor.picture, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(editor.target);
}

}  // namespace

bool editorSupported() noexcept { return true; }

bool openEditorWindow(EditorState& state) noexcept {
    const auto parent = static_cast<Window>(reinterpret_cast<uintptr_t>(state.parentWindow));
    if (parent == 0) return false;
    auto* editor = new (std::nothrow) X11Editor();
    if (editor == nullptr) return false;
    // Our own connection: the host's is its own business, and may be used from other threads.
    editor->display = XOpenDisplay(nullptr);
    if (editor->display == nullptr) {
        delete editor;
        return false;
    }
    bool created = false;
    {
        X11ErrorTrap trap(editor->display);
        const PixelSize size = editorPixelSize(state);
        created = createWindow(*editor, parent, size.width, size.height);
        trap.sync();
        created = created && trap.errorCount() == 0;
    }
    if (!created) {
        destroyEditor(editor);
        return false;
    }
    state.window = editor;
    state.pictureShown = false;     // the new window shows nothing until the first idle
    state.gate.takeCloseRequest();  // one left by a close of an earlier window is not for this one
    return true;
}

void closeEditorWindow(EditorState& state) noexcept {
    // From another thread: waits until the idle call has let go of the editor.
    EditorCallGate::Call call(state.gate);
    if (!call.entered()) {
        // The idle call is stuck in a host call (one waiting for this thread, say): it closes the
        // editor itself as it returns.
        state.gate.askHolderToClose();
        return;
    }
    X11Editor* editor = editorOf(state);
    state.window = nullptr;
    if (editor == nullptr) return;
    editorDragInterrupted(state);  // the host hears the end of a gesture cut short
    if (editor->inIdle)
        editor->closePending = true;  // closed from a host callback: the idle call lets go of it
    else
        destroyEditor(editor);
}

void* editorNativeWindow(const EditorState& state) noexcept {
    const X11Editor* editor = editorOf(state);
    if (editor == nullptr || editor->destroyed) return nullptr;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(editor->window));
}

void resizeEditorWindow(EditorState& state) noexcept {
    X11Editor* editor = editorOf(state);
    if (editor == nullptr || editor->destroyed || editor->closePending) return;
    const PixelSize size = editorPixelSize(state);
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        return;  // the window keeps its size and picture
    }
    cairo_surface_destroy(editor->picture);
    editor->picture = picture;
    state.pictureShown = false;
    X11ErrorTrap trap(editor->display);
    XResizeWindow(editor->display, editor->window, static_cast<unsigned>(size.width),
                  static_cast<unsigned>(size.height));
    cairo_xlib_surface_set_size(editor->target, size.width, size.height);
    // Inside an idle call (a host callback that changed the scale) the idle paints on its way out.
    if (!editor->inIdle) {
        {
            CairoCanvas canvas(editor->picture);  // hands its drawing over when it ends
            paintEditorPicture(state, canvas);
        }
        present(*editor);
    }
}

void idleEditorWindow(EditorState& state) noexcept {
    EditorCallGate::Call call(state.gate);
    if (!call.entered()) return;  // a close on another thread has the editor
    X11Editor* editor = editorOf(state);
    if (editor == nullptr || editor->inIdle) return;
    editor->inIdle = true;
    {
        X11ErrorTrap trap(editor->display);
        X11WindowActions actions(*editor);
        auto open = [editor] { return !editor->destroyed && !editor->closePending; };
        // XPending reads what has arrived without waiting for more.
        while (open() && XPending(editor->display) > 0) {
            XEvent event;
            XNextEvent(editor->display, &event);
            handleEvent(state, *editor, actions, event);
        }
        if (open()) {
            const bool stale = editorPictureIsStale(state);
            if (stale) {
                CairoCanvas canvas(editor->picture);
                paintEditorPicture(state, canvas);
            }
            if (stale || editor->exposed) present(*editor);
            editor->exposed = false;
        }
    }
    editor->inIdle = false;
    const bool closeRequested = state.gate.takeCloseRequest();
    if (editor->closePending) {
        destroyEditor(editor);
    } else if (editor->destroyed || closeRequested) {
        // The host destroyed its window, and ours with it, or a close gave up waiting for this
        // call: let go of the rest.
        closeEditorWindow(state);
    }
}

void setEditorWindowVisible(EditorState& state, bool visible) noexcept {
    X11Editor* editor = editorOf(state);
    if (editor == nullptr || editor->destroyed) return;
    X11ErrorTrap trap(editor->display);
    if (visible)
        XMapWindow(editor->display, editor->window);
    else
        XUnmapWindow(editor->display, editor->window);  // the UnmapNotify ends a drag at the next idle
}

int editorConnectionFd(const EditorState& state) noexcept {
    const X11Editor* editor = editorOf(state);
    return editor != nullptr && editor->display != nullptr ? ConnectionNumber(editor->display) : -1;
}

}  // namespace orvik
