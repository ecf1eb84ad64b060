#pragma once

// What the VST3 module tests share: the bundle under test (and the VST 2.4 module it must match),
// loaded once per run, and small helpers.

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Vst3TestHost.h"

namespace vst3test {

void setBundlePath(std::string path);
const std::string& bundlePath();
// Where tests may leave files (the editor's picture); empty: nowhere.
void setOutputDir(std::string path);
const std::string& outputDir();

// Loaded on first use; a test that finds it unloadable fails.
const vst3host::Module& module();

// A fresh instance of the bundle's plug-in; fails the test when it cannot be made.
class Instance : public vst3host::Plugin {
public:
    Instance() : vst3host::Plugin(module()) {
        if (!valid()) ADD_FAILURE() << "cannot create an instance of " << bundlePath() << ": " << module().error;
    }
};

// Eight knob values as the 32 bytes of the VST 2.4 chunk (little-endian float32).
std::vector<unsigned char> chunkBytes(const std::array<float, 8>& knobs);

std::string text(const Steinberg::Vst::String128 text);

}  // namespace vst3test
