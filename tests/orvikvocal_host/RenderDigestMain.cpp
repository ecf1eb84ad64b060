// orvikvocal_render_digest MODULE OUTPUT [SECONDS]
// Renders a long, varied programme through the module as a host would (knob moves between
// blocks, 48 kHz then 44.1 kHz) and writes one line per second of audio: rate, second and a digest
// of the output's bits. The Linux and the Windows module must write the same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../engine/VariedAudio.h"
#include "PluginModule.h"
#include "TestHost.h"

namespace {

constexpr int32_t effSetSampleRate = 10;
constexpr int32_t effMainsChanged = 12;

uint64_t fnv1a(uint64_t h, const float* samples, int32_t n)
{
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

// `seconds` of the programme at `rate` in blocks of `block` frames, one digest line per second.
bool renderAt(FILE* out, float rate, int32_t block, int seconds)
{
    testhost::Plugin plugin;
    if (plugin.effect() == nullptr)
        return false;
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    plugin.dispatch(effMainsChanged, 0, 1);
    const auto perSecond = static_cast<uint32_t>(rate);
    std::vector<float> in0(static_cast<std::size_t>(block)), in1(in0.size()), out0(in0.size()), out1(in0.size());
    uint64_t digest = 0xcbf29ce484222325ull;
    const uint32_t total = perSecond * static_cast<uint32_t>(seconds);
    for (uint32_t start = 0; start < total;) {
        // Blocks never straddle a second, so that each line covers exactly one second.
        const uint32_t secondEnd = (start / perSecond + 1) * perSecond;
        const auto n = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(block), secondEnd - start));
        for (int k = 0; k < testhost::kNumKnobs; ++k)
            plugin.set(k, orvik::varied::knob(start, k, rate));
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
    plugin.dispatch(effMainsChanged, 0, 0);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MODULE OUTPUT [SECONDS]\n", argv[0]);
        return 2;
    }
    testhost::setPluginModulePath(argv[1]);
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 300;
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    const bool ok = renderAt(out, 48000.0f, 512, seconds) && renderAt(out, 44100.0f, 333, seconds);
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
