// Test host entry: orvikvocal_host_test [gtest flags] [MODULE]
// The module path defaults to the one this build produced.

#include <gtest/gtest.h>

#include "PluginModule.h"

namespace testhost {

namespace {
std::string& modulePath() {
#if defined(ORVIKVOCAL_MODULE_PATH)
    static std::string path = ORVIKVOCAL_MODULE_PATH;
#else
    static std::string path;
#endif
    return path;
}
}  // namespace

void setPluginModulePath(std::string path) { modulePath() = std::move(path); }
const std::string& pluginModulePath() { return modulePath(); }

}  // namespace testhost

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1) testhost::setPluginModulePath(argv[1]);
    return RUN_ALL_TESTS();
}
