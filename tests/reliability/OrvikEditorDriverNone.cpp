#include "OrvikEditorDriver.h"

namespace reliability {

// The Linux build of the plug-in claims no editor.
std::unique_ptr<EditorDriver> makeEditorDriver() { return nullptr; }

}  // namespace reliability
