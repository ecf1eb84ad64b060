// orvikvocal_torture [gtest flags] [--seed=N] [--sessions=N] [MODULE]
// MODULE defaults to the module this build produced.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "OrvikModule.h"
#include "TortureOptions.h"

namespace reliability {

namespace {
std::string& modulePath()
{
#if defined(ORVIKVOCAL_MODULE_PATH)
    static std::string path = ORVIKVOCAL_MODULE_PATH;
#else
    static std::string path;
#endif
    return path;
}
}  // namespace

void setOrvikModulePath(const std::string& path) { modulePath() = path; }
const std::string& orvikModulePath() { return modulePath(); }

TortureOptions& tortureOptions()
{
    static TortureOptions options;
    return options;
}

}  // namespace reliability

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--seed=", 7) == 0)
            reliability::tortureOptions().firstSeed = std::strtoull(arg + 7, nullptr, 10);
        else if (std::strncmp(arg, "--sessions=", 11) == 0)
            reliability::tortureOptions().sessions = std::atoi(arg + 11);
        else
            reliability::setOrvikModulePath(arg);
    }
    return RUN_ALL_TESTS();
}
