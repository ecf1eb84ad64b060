// The gui extension: the editor embedded in the host's window ("win32" or "x11"), at its fixed
// size, and kept going by the host's event loop. Main thread throughout.
//
// The editor has no thread or loop of its own: its idle call reads its window system's input and
// repaints when a knob value differs from the picture. A VST 2.4 host calls it through effEditIdle;
// a CLAP host calls it through a timer it runs for us (timer-support) and, on X11, whenever the
// editor's own display connection has something to read (posix-fd-support). A host without them
// cannot run the editor, and create refuses the GUI.

#include <cstring>

#include "orvikvocal/clap/ClapInstance.h"
#include "orvikvocal/editor/EditorWindow.h"

namespace orvik {

namespace {

// Often enough that automation and loaded states show without delay; the window's input comes
// through the descriptor at once.
constexpr uint32_t kIdlePeriodMs = 30;

#if defined(_WIN32)
constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
constexpr bool kNeedsConnectionFd = false;  // the host's message loop serves the window itself
#else
constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
constexpr bool kNeedsConnectionFd = true;
#endif

bool isOurApi(const char* api, bool isFloating) noexcept {
    return editorSupported() && api != nullptr && !isFloating && std::strcmp(api, kWindowApi) == 0;
}

bool hostRunsTimers(const ClapHostExtensions& ext) noexcept {
    return ext.timer != nullptr && ext.timer->register_timer != nullptr && ext.timer->unregister_timer != nullptr;
}

bool hostWatchesDescriptors(const ClapHostExtensions& ext) noexcept {
    return ext.posixFd != nullptr && ext.posixFd->register_fd != nullptr && ext.posixFd->unregister_fd != nullptr;
}

void detachFromHostLoop(ClapInstance& instance) noexcept {
    ClapGuiState& gui = instance.gui;
    const ClapHostExtensions& ext = instance.hostExtensions;
    if (gui.fd >= 0) ext.posixFd->unregister_fd(instance.host, gui.fd);
    gui.fd = -1;
    if (gui.timerRegistered) ext.timer->unregister_timer(instance.host, gui.timerId);
    gui.timerRegistered = false;
    gui.timerId = CLAP_INVALID_ID;
}

bool attachToHostLoop(ClapInstance& instance) noexcept {
    ClapGuiState& gui = instance.gui;
    const ClapHostExtensions& ext = instance.hostExtensions;
    gui.timerRegistered = ext.timer->register_timer(instance.host, kIdlePeriodMs, &gui.timerId);
    if (!gui.timerRegistered) return false;
    if (kNeedsConnectionFd) {
        const int fd = editorConnectionFd(instance.core.editor);
        if (fd < 0 || !ext.posixFd->register_fd(instance.host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
            return false;
        gui.fd = fd;
    }
    return true;
}

// When the host destroys its window (and ours with it) before destroying the GUI, the X11 editor
// lets go of its connection during idle: its descriptor is closed, and must not stay registered.
void idle(ClapInstance& instance) noexcept {
    instance.core.idleEditor();
    if (instance.core.editor.window == nullptr && instance.gui.fd >= 0) {
        instance.hostExtensions.posixFd->unregister_fd(instance.host, instance.gui.fd);
        instance.gui.fd = -1;
    }
}

ClapInstance* mainThreadInstance(const clap_plugin* plugin) noexcept {
    ClapInstance* instance = instanceOf(plugin);
    if (instance != nullptr) ORVIK_CLAP_ON_MAIN_THREAD(*instance);
    return instance;
}

bool CLAP_ABI isApiSupported(const clap_plugin* plugin, const char* api, bool isFloating) {
    return mainThreadInstance(plugin) != nullptr && isOurApi(api, isFloating);
}

bool CLAP_ABI getPreferredApi(const clap_plugin* plugin, const char** api, bool* isFloating) {
    if (mainThreadInstance(plugin) == nullptr || api == nullptr || isFloating == nullptr || !editorSupported())
        return false;
    *api = kWindowApi;
    *isFloating = false;
    return true;
}

bool CLAP_ABI create(const clap_plugin* plugin, const char* api, bool isFloating) {
    ClapInstance* instance = mainThreadInstance(plugin);
    if (instance == nullptr || instance->gui.created || !isOurApi(api, isFloating)) return false;
    const ClapHostExtensions& ext = instance->hostExtensions;
    if (!hostRunsTimers(ext) || (kNeedsConnectionFd && !hostWatchesDescriptors(ext))) return false;
    instance->gui.created = true;
    return true;
}

void CLAP_ABI destroy(const clap_plugin* plugin) {
    if (ClapInstance* instance = mainThreadInstance(plugin)) destroyGui(*instance);
}

// The host's display scale; without one the editor follows the platform's own setting.
bool CLAP_ABI setScale(const clap_plugin* plugin, double scale) {
    ClapInstance* instance = mainThreadInstance(plugin);
    return instance != nullptr && instance->core.setEditorScale(scale);
}

bool CLAP_ABI getSize(const clap_plugin* plugin, uint32_t* width, uint32_t* height) {
    ClapInstance* instance = mainThreadInstance(plugin);
    if (instance == nullptr || width == nullptr || height == nullptr) return false;
    const PixelSize size = instance->core.editorSize();
    *width = static_cast<uint32_t>(size.width);
    *height = static_cast<uint32_t>(size.height);
    return true;
}

bool CLAP_ABI canResize(const clap_plugin*) { return false; }
bool CLAP_ABI getResizeHints(const clap_plugin*, clap_gui_resize_hints*) { return false; }
bool CLAP_ABI adjustSize(const clap_plugin*, uint32_t*, uint32_t*) { return false; }

bool CLAP_ABI setSize(const clap_plugin* plugin, uint32_t width, uint32_t height) {
    ClapInstance* instance = mainThreadInstance(plugin);
    if (instance == nullptr) return false;
    const PixelSize size = instance->core.editorSize();
    return width == static_cast<uint32_t>(size.width) && height == static_cast<uint32_t>(size.height);
}

bool CLAP_ABI setParent(const clap_plugin* plugin, const clap_window* window) {
    ClapInstance* instance = mainThreadInstance(plugin);
    if (instance == nullptr || !instance->gui.created || window == nullptr || !isOurApi(window->api, false))
        return false;
#if defined(_WIN32)
    void* parent = window->win32;
#else
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(window->x11));
#endif
    // A second parent replaces the first: the old window and its connection go first.
    detachFromHostLoop(*instance);
    if (!instance->core.openEditor(parent, instance->editorHost)) return false;
    if (!attachToHostLoop(*instance)) {
        detachFromHostLoop(*instance);
        instance->core.closeEditor();
        return false;
    }
    return true;
}

bool CLAP_ABI setTransient(const clap_plugin*, const clap_window*) { return false; }  // embedded only
void CLAP_ABI suggestTitle(const clap_plugin*, const char*) {}

bool showOrHide(const clap_plugin* plugin, bool visible) noexcept {
    ClapInstance* instance = mainThreadInstance(plugin);
    if (instance == nullptr || instance->core.editor.window == nullptr) return false;
    setEditorWindowVisible(instance->core.editor, visible);
    return true;
}

bool CLAP_ABI show(const clap_plugin* plugin) { return showOrHide(plugin, true); }
bool CLAP_ABI hide(const clap_plugin* plugin) { return showOrHide(plugin, false); }

void CLAP_ABI onFd(const clap_plugin* plugin, int fd, uint32_t) {
    ClapInstance* instance = mainThreadInstance(plugin);
    if (instance != nullptr && fd >= 0 && fd == instance->gui.fd) idle(*instance);
}

void CLAP_ABI onTimer(const clap_plugin* plugin, clap_id timerId) {
    ClapInstance* instance = mainThreadInstance(plugin);
    if (instance != nullptr && instance->gui.timerRegistered && timerId == instance->gui.timerId) idle(*instance);
}

}  // namespace

const clap_plugin_gui kClapGui = {
    isApiSupported, getPreferredApi, create,    destroy,      setScale,     getSize, canResize, getResizeHints,
    adjustSize,     setSize,         setParent, setTransient, suggestTitle, show,    hide,
};
const clap_plugin_posix_fd_support kClapPosixFdSupport = {onFd};
const clap_plugin_timer_support kClapTimerSupport = {onTimer};

void destroyGui(ClapInstance& instance) noexcept {
    detachFromHostLoop(instance);
    instance.core.closeEditor();
    instance.gui.created = false;
}

}  // namespace orvik
