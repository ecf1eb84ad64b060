// Where the module under test is: set from the command line, or the one this build produced.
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
