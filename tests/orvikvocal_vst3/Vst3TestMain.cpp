// orvikvocal_vst3_tests [gtest flags] [BUNDLE.vst3 VST2_MODULE [OUTPUT_DIR]]
// Without arguments: the bundle and the VST 2.4 module this build produced.
#include <gtest/gtest.h>

#include "../orvikvocal_host/PluginModule.h"
#include "Vst3TestSupport.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1) vst3test::setBundlePath(argv[1]);
    if (argc > 2) testhost::setPluginModulePath(argv[2]);
    if (argc > 3) vst3test::setOutputDir(argv[3]);
    return RUN_ALL_TESTS();
}
