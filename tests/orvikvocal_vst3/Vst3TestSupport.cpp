#include "Vst3TestSupport.h"

#include <cstring>

namespace vst3test {

namespace {
std::string& path() {
#if defined(ORVIKVOCAL_VST3_BUNDLE)
    static std::string bundle = ORVIKVOCAL_VST3_BUNDLE;
#else
    static std::string bundle;
#endif
    return bundle;
}
}  // namespace

std::string& output() {
    static std::string dir;
    return dir;
}

void setBundlePath(std::string bundle) { path() = std::move(bundle); }
void setOutputDir(std::string dir) { output() = std::move(dir); }
const std::string& outputDir() { return output(); }
const std::string& bundlePath() { return path(); }

const vst3host::Module& module() {
    static const vst3host::Module loaded(bundlePath());
    if (loaded.factory == nullptr) ADD_FAILURE() << "cannot load " << bundlePath() << ": " << loaded.error;
    return loaded;
}

std::vector<unsigned char> chunkBytes(const std::array<float, 8>& knobs) {
    std::vector<unsigned char> bytes(32);
    for (size_t k = 0; k < knobs.size(); ++k) {
        uint32_t bits = 0;
        std::memcpy(&bits, &knobs[k], 4);
        for (int b = 0; b < 4; ++b) bytes[4 * k + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return bytes;
}

std::string text(const Steinberg::Vst::String128 text) {
    std::string out;
    for (size_t i = 0; i < 128 && text[i] != 0; ++i) out += static_cast<char>(text[i]);
    return out;
}

}  // namespace vst3test
