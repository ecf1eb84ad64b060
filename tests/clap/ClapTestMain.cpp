// Test host entry: orvikvocal_clap_tests [gtest flags] [CLAP_MODULE [VST2_MODULE]]
// The module paths default to the ones this build produced.
#include <gtest/gtest.h>

#include "ClapTestHost.h"
#include "Vst2Reference.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#if defined(ORVIKVOCAL_CLAP_MODULE_PATH)
    claptest::setClapModulePath(ORVIKVOCAL_CLAP_MODULE_PATH);
    claptest::setVst2ModulePath(ORVIKVOCAL_VST2_MODULE_PATH);
#endif
    if (argc > 1) claptest::setClapModulePath(argv[1]);
    if (argc > 2) claptest::setVst2ModulePath(argv[2]);
    return RUN_ALL_TESTS();
}
