// orvikvocal_render_digest SECONDS PLUGIN OUTPUT [PLUGIN OUTPUT]...
// Renders a long, varied programme through each plug-in as a host would (knob moves at block
// starts, 48 kHz then 44.1 kHz) and writes one line per second of audio: rate, second and a digest
// of the output's bits. PLUGIN is the VST 2.4 module (knobs set between blocks) or the VST3 bundle
// (knobs in the block's parameter queues). The Linux and the Windows modules and bundles must all
// write the same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../engine/VariedAudio.h"
#include "PluginModule.h"
#include "TestHost.h"
#include "Vst3TestHost.h"

namespace {

constexpr int32_t effSetSampleRate = 10;
constexpr int32_t effMainsChanged = 12;

uint64_t fnv1a(uint64_t h, const float* samples, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &samples[i], sizeof bits);
        for (int b = 0; b < 4; ++b) {
            h ^= (bits >> (8 * b)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

// The VST 2.4 module: knobs through setParameter between blocks.
class Vst2Target {
public:
    explicit Vst2Target(float rate) {
        plugin.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        plugin.dispatch(effMainsChanged, 0, 1);
    }
    ~Vst2Target() { plugin.dispatch(effMainsChanged, 0, 0); }
    bool valid() const { return plugin.effect() != nullptr; }
    void setKnob(int32_t k, float value) { plugin.set(k, value); }
    void process(const float* in0, const float* in1, float* out0, float* out1, int32_t n) {
        plugin.process(in0, in1, out0, out1, n);
    }

private:
    testhost::Plugin plugin;
};

// The VST3 bundle: knobs as the block's parameter changes, at its first frame.
class Vst3Target {
public:
    Vst3Target(const vst3host::Module& module, float rate, int32_t block) : plugin(module) {
        started = plugin.valid() && plugin.start(rate, block);
    }
    bool valid() const { return started; }
    void setKnob(int32_t k, float value) { changes.add(static_cast<Steinberg::Vst::ParamID>(k), 0, value); }
    void process(const float* in0, const float* in1, float* out0, float* out1, int32_t n) {
        plugin.process(in0, in1, out0, out1, n, &changes);
        changes.clear();
    }

private:
    vst3host::Plugin plugin;
    vst3host::ParameterChanges changes;
    bool started = false;
};

// `seconds` of the programme at `rate` in blocks of `block` frames, one digest line per second.
template <typename Target>
bool renderAt(Target& plugin, FILE* out, float rate, int32_t block, int seconds) {
    if (!plugin.valid()) return false;
    const auto perSecond = static_cast<uint32_t>(rate);
    std::vector<float> in0(static_cast<std::size_t>(block)), in1(in0.size()), out0(in0.size()), out1(in0.size());
    uint64_t digest = 0xcbf29ce484222325ull;
    const uint32_t total = perSecond * static_cast<uint32_t>(seconds);
    for (uint32_t start = 0; start < total;) {
        // Blocks never straddle a second, so that each line covers exactly one second.
        const uint32_t secondEnd = (start / perSecond + 1) * perSecond;
        const auto n = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(block), secondEnd - start));
        for (int k = 0; k < testhost::kNumKnobs; ++k) plugin.setKnob(k, orvik::varied::knob(start, k, rate));
        for (int32_t i = 0; i < n; ++i) {
            in0[i] = orvik::varied::sample(start + i, 0, rate);
            in1[i] = orvik::varied::sample(start + i, 1, rate);
        }
        plugin.process(in0.data(), in1.data(), out0.data(), out1.data(), n);
        digest = fnv1a(fnv1a(digest, out0.data(), n), out1.data(), n);
        start += static_cast<uint32_t>(n);
        if (start == secondEnd) {
            std::fprintf(out, "%.0f %u %016llx\n", static_cast<double>(rate), start / perSecond - 1,
                         static_cast<unsigned long long>(digest));
            digest = 0xcbf29ce484222325ull;
        }
    }
    return true;
}

bool isVst3Bundle(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".vst3") == 0;
}

bool render(const std::string& plugin, FILE* out, int seconds) {
    struct Pass {
        float rate;
        int32_t block;
    };
    const Pass passes[] = {{48000.0f, 512}, {44100.0f, 333}};
    if (isVst3Bundle(plugin)) {
        const vst3host::Module module(plugin);
        if (module.factory == nullptr) {
            std::fprintf(stderr, "%s\n", module.error.c_str());
            return false;
        }
        for (const Pass& p : passes) {
            Vst3Target target(module, p.rate, p.block);
            if (!renderAt(target, out, p.rate, p.block, seconds)) return false;
        }
        return true;
    }
    // The test host loads one VST 2.4 module per process.
    if (!testhost::pluginModulePath().empty() && testhost::pluginModulePath() != plugin) {
        std::fprintf(stderr, "one VST 2.4 module per run: %s, then %s\n", testhost::pluginModulePath().c_str(),
                     plugin.c_str());
        return false;
    }
    testhost::setPluginModulePath(plugin);
    for (const Pass& p : passes) {
        Vst2Target target(p.rate);
        if (!renderAt(target, out, p.rate, p.block, seconds)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s SECONDS PLUGIN OUTPUT [PLUGIN OUTPUT]...\n", argv[0]);
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    bool ok = true;
    for (int i = 2; i + 1 < argc; i += 2) {
        FILE* out = std::fopen(argv[i + 1], "wb");
        if (out == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", argv[i + 1]);
            return 1;
        }
        ok = render(argv[i], out, seconds) && ok;
        ok = std::fclose(out) == 0 && ok;
    }
    return ok ? 0 : 1;
}
