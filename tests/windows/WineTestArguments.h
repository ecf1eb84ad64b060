#pragma once

// Command-line arguments of the Windows test host:
//   tolvanex_wine_tests.exe [gtest flags] BUNDLE [LINUX_REFERENCE]
// BUNDLE is the Tolvanex.vst3 bundle of the Windows build; LINUX_REFERENCE the render of the
// Linux build (see RenderScenario.h), without which the render comparison is skipped.

#include <string>

namespace tolvanex::wine {
const std::string& bundlePath();
const std::string& linuxReferencePath();
}  // namespace tolvanex::wine
