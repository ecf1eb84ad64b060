// Test host entry: orvikvocal_host_test [gtest flags] [MODULE]
// The module path defaults to the one this build produced.

#include <gtest/gtest.h>

#include "PluginModule.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1) testhost::setPluginModulePath(argv[1]);
    return RUN_ALL_TESTS();
}
