// The display scale on X11, as desktop toolkits set it: the Xft.dpi resource (the X resource
// database of the screen, which desktops fill through xrdb or their settings daemon) over 96,
// else the GDK_SCALE environment variable, else 1.
//
// Read on a connection of its own, opened for the look-up: the resource string is the one the
// server held when the connection was made, so every look-up sees the current setting.
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdlib>
#include <cstring>

#include "orvikvocal/editor/EditorScale.h"
#include "orvikvocal/editor/EditorWindow.h"

namespace orvik {

namespace {

double xftDpiScale(Display* display) noexcept {
    const char* resources = XResourceManagerString(display);  // null when the screen has none
    if (resources == nullptr) return 0.0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) return 0.0;
    char* type = nullptr;
    XrmValue value{};
    double scale = 0.0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 && value.addr != nullptr &&
        type != nullptr && std::strcmp(type, "String") == 0)
        scale = scaleFromXftDpi(value.addr);
    XrmDestroyDatabase(database);
    return scale;
}

}  // namespace

double detectEditorScale(void*) noexcept {
    double scale = 0.0;
    if (Display* display = XOpenDisplay(nullptr)) {
        scale = xftDpiScale(display);
        XCloseDisplay(display);
    }
    if (!(scale > 0.0)) scale = scaleFromGdkScale(std::getenv("GDK_SCALE"));
    return scale > 0.0 ? scale : 1.0;
}

}  // namespace orvik
