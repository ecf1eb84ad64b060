#include "orvikvocal/editor/X11ErrorTrap.h"

#include <mutex>

namespace orvik {

namespace {

// Guards the list of open traps and the handler swap. Never held while Xlib
// talks to a server, so the handler (which runs inside Xlib calls) can take it.
std::mutex trapsMutex;
X11ErrorTrap* openTraps = nullptr;
// The handler ours last replaced: errors that are not ours go there, also when a host has put
// ours back after the last trap closed. Null until ours is first installed.
XErrorHandler handlerBeforeOurs = nullptr;

// With trapsMutex held. Xlib can only swap handlers, so one that is not ours is swapped back.
void removeOurHandler() noexcept {
    if (handlerBeforeOurs == nullptr) return;
    const XErrorHandler current = XSetErrorHandler(handlerBeforeOurs);
    if (current != &X11ErrorTrap::handleError) XSetErrorHandler(current);
}

// A host that borrowed the handler inside one of our calls may put ours back after the call has
// returned. Once the module is unloaded, the next X error would call into freed code.
[[gnu::destructor]] void removeOurHandlerAtUnload() noexcept {
    std::lock_guard<std::mutex> lock(trapsMutex);
    removeOurHandler();
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) noexcept : display(display) {
    std::lock_guard<std::mutex> lock(trapsMutex);
    if (openTraps == nullptr) {
        const XErrorHandler previous = XSetErrorHandler(&X11ErrorTrap::handleError);
        if (previous != &X11ErrorTrap::handleError) {
            handlerBeforeOurs = previous;
        } else if (handlerBeforeOurs == nullptr) {
            // Ours without our having put it there: left by an earlier load of this module at
            // the same address. Xlib's default is what there is to go back to; setting a null
            // handler installs it, and the next swap tells its address.
            XSetErrorHandler(nullptr);
            handlerBeforeOurs = XSetErrorHandler(&X11ErrorTrap::handleError);
        }
    }
    next = openTraps;
    openTraps = this;
}

X11ErrorTrap::~X11ErrorTrap() {
    sync();
    std::lock_guard<std::mutex> lock(trapsMutex);
    for (X11ErrorTrap** link = &openTraps; *link != nullptr; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
    // Never left installed: the module may be unloaded after this call. A handler that someone
    // (a host callback) installed meanwhile stays.
    if (openTraps == nullptr) removeOurHandler();
}

void X11ErrorTrap::sync() noexcept {
    if (display == nullptr) return;
    // Errors are handled as they are read. When the server has answered up to
    // the last request sent, there is nothing left to wait for: an idle call
    // that sent nothing costs no round trip.
    if (XNextRequest(display) - 1 != LastKnownRequestProcessed(display)) XSync(display, False);
}

void X11ErrorTrap::closeDisplay() noexcept {
    if (display == nullptr) return;
    XCloseDisplay(display);  // `display` stays set meanwhile, so its errors are counted here
    display = nullptr;
}

int X11ErrorTrap::handleError(Display* display, XErrorEvent* event) {
    XErrorHandler chained = nullptr;
    {
        std::lock_guard<std::mutex> lock(trapsMutex);
        for (X11ErrorTrap* trap = openTraps; trap != nullptr; trap = trap->next) {
            if (trap->display == display) {
                ++trap->errors;
                trap->lastError = event->error_code;
                return 0;
            }
        }
        chained = handlerBeforeOurs;
    }
    // Not an error of ours (another connection's, or one with no trap open): as if our handler
    // had never been there.
    return chained != nullptr ? chained(display, event) : 0;
}

}  // namespace orvik
