// orvikvocal_torture [gtest flags] [--seed=N] [--sessions=N] [MODULE]
// MODULE defaults to the module this build produced.
#include <string>

#include <gtest/gtest.h>

#include "OrvikModule.h"
#include "TortureOptions.h"

namespace reliability {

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

void setOrvikModulePath(const std::string& path) { modulePath() = path; }
const std::string& orvikModulePath() { return modulePath(); }

}  // namespace reliability

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    reliability::parseTortureArguments(argc, argv, reliability::modulePath());
    return RUN_ALL_TESTS();
}
