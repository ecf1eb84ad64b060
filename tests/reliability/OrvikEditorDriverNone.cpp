#include "OrvikEditorDriver.h"

namespace reliability {

// The native sessions run without a display, so without editor gestures; the
// X11 editor has its own tests (tests/orvikvocal_editor/EditorX11Test.cpp).
std::unique_ptr<EditorDriver> makeEditorDriver() { return nullptr; }

}  // namespace reliability
