#include "orvikvocal/editor/X11ErrorTrap.h"

#include <mutex>

namespace orvik {

namespace {

// Guards the list of open traps and the handler swap. Never held while Xlib
// talks to a server, so the handler (which runs inside Xlib calls) can take it.
std::mutex trapsMutex;
X11ErrorTrap* openTraps = nullptr;
XErrorHandler previousHandler = nullptr;  // while any trap is open

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) noexcept : display(display) {
    std::lock_guard<std::mutex> lock(trapsMutex);
    if (openTraps == nullptr) {
        const XErrorHandler previous = XSetErrorHandler(&X11ErrorTrap::handleError);
        // Ours again only if a host put back what it found while a trap was
        // open; chaining to it would loop, and Xlib's default (null) is all
        // there is to go back to then.
        previousHandler = previous != &X11ErrorTrap::handleError ? previous : nullptr;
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
    if (openTraps == nullptr) {
        // Never left installed: the module may be unloaded after this call.
        const XErrorHandler current = XSetErrorHandler(previousHandler);
        // Someone (a host callback) installed a handler of its own meanwhile: theirs stays.
        if (current != &X11ErrorTrap::handleError) XSetErrorHandler(current);
        previousHandler = nullptr;
    }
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
        chained = previousHandler;
    }
    return chained != nullptr ? chained(display, event) : 0;
}

}  // namespace orvik
