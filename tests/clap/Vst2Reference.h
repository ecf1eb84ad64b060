#pragma once

// The VST 2.4 module of the same build, loaded beside the CLAP module, as the reference its
// renders must equal bit for bit.

#include <array>
#include <map>
#include <string>
#include <vector>

struct AEffect;

namespace claptest {

void setVst2ModulePath(const std::string& path);
const std::string& vst2ModulePath();

// One opened VST 2.4 instance (effOpen, effSetSampleRate, effMainsChanged 1), closed with the
// object. Knob changes are made with setParameter before the block they belong to, as a VST 2.4
// host automates.
class Vst2Plugin {
public:
    explicit Vst2Plugin(float sampleRate);
    ~Vst2Plugin();
    Vst2Plugin(const Vst2Plugin&) = delete;
    Vst2Plugin& operator=(const Vst2Plugin&) = delete;

    bool valid() const { return effect != nullptr; }
    void set(int index, float value);
    float get(int index) const;
    std::vector<unsigned char> chunk();

    // Knob changes: block index to (knob, value) pairs set before that block.
    using Changes = std::map<size_t, std::vector<std::pair<int, float>>>;
    std::array<std::vector<float>, 2> render(const std::array<std::vector<float>, 2>& input, int block,
                                             const Changes& changes = {});

private:
    AEffect* effect = nullptr;
};

}  // namespace claptest
