#pragma once

// X errors of the editor's own display connection, caught instead of ending
// the host's process.
//
// Xlib reports protocol errors (a BadWindow after the host destroyed the
// parent window with the editor in it, for instance) through one handler for
// the whole process, and its default handler prints the error and exits. The
// handler is the host's as much as ours, so it is only borrowed: a trap puts
// ours in place for the span of one editor operation (open, idle, close) and
// puts the previous one back at the end. In between:
//   - errors of a connection with a trap open are counted in that trap;
//   - errors of any other connection (the host's, when a host callback made
//     from inside the span draws on its own display) go to the previous
//     handler (Xlib's default if there was none of anyone else's), as if ours
//     had never been there.
// A trap ends with XSync on its connection, so every error caused inside it
// has arrived, and been counted, before the host's handler is back. Traps may
// nest and may be open on several threads at once; the handler is installed
// while at least one is open. If something else replaced the handler while a
// trap was open, that replacement is left in place. A host that borrowed the
// handler inside a trap and puts ours back after it closed still has its
// errors passed on to the previous handler, and unloading the module takes
// ours out.

#include <X11/Xlib.h>

#include <cstdint>

namespace orvik {

class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display) noexcept;
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Sends every queued request and waits for the server to handle them, so
    // that their errors have been counted (no round trip when nothing is pending).
    void sync() noexcept;
    // XCloseDisplay with the trap still open (closing flushes the connection,
    // which may bring errors); the trap then has no connection to sync.
    void closeDisplay() noexcept;

    uint32_t errorCount() const noexcept { return errors; }
    int lastErrorCode() const noexcept { return lastError; }

    // The X error handler the traps install.
    static int handleError(Display* display, XErrorEvent* event);

private:
    Display* display;
    uint32_t errors = 0;
    int lastError = 0;
    X11ErrorTrap* next = nullptr;  // open traps, most recent first
};

}  // namespace orvik
