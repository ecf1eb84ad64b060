/*
 * Loads the VST 2.4 module and wraps one effect instance so that its output can serve as a
 * reference. The library is loaded at the first construction, from the path set by then, and stays
 * until exit. Each instance is opened, given its rate and switched on in the constructor, and
 * taken down in reverse by the destructor. A failed load leaves it without an effect, so callers
 * check valid() before using the other methods.
 */
#include "Vst2Reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "LoadedLibrary.h"
#include "orvikvocal/vst2/Vst2Interface.h"

namespace claptest {

namespace {

std::string& path() {
    static std::string modulePath;
    return modulePath;
}

// Reports VST 2.4 when asked for the version and answers 0 to everything else. It ignores the
// effect argument, as a plug-in may call it before its entry point has returned an effect.
intptr_t VST2_CALL silentHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

using EntryPoint = AEffect*(VST2_CALL*)(audioMasterCallback);

EntryPoint entryPoint() {
    static const LoadedLibrary library(path());
    if (!library.loaded()) {
        ADD_FAILURE() << library.error();
        return nullptr;
    }
    const auto entry = reinterpret_cast<EntryPoint>(library.symbol("VSTPluginMain"));
    if (entry == nullptr) ADD_FAILURE() << "no VSTPluginMain in " << path();
    return entry;
}

}  // namespace

void setVst2ModulePath(const std::string& modulePath) { path() = modulePath; }
const std::string& vst2ModulePath() { return path(); }

Vst2Plugin::Vst2Plugin(float sampleRate) {
    const EntryPoint entry = entryPoint();
    effect = entry != nullptr ? entry(silentHost) : nullptr;
    if (effect == nullptr) return;
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, sampleRate);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
}

Vst2Plugin::~Vst2Plugin() {
    if (effect == nullptr) return;
    // Processing is switched off before effClose, after which the effect must not be used again.
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

void Vst2Plugin::set(int index, float value) { effect->setParameter(effect, index, value); }
float Vst2Plugin::get(int index) const { return effect->getParameter(effect, index); }

std::vector<unsigned char> Vst2Plugin::chunk() {
    void* data = nullptr;
    // The effect keeps ownership of the chunk memory, so the bytes are copied out; a null pointer
    // or a size of 0 or less gives an empty vector.
    const intptr_t size = effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return bytes != nullptr && size > 0 ? std::vector<unsigned char>(bytes, bytes + size)
                                        : std::vector<unsigned char>{};
}

std::array<std::vector<float>, 2> Vst2Plugin::render(const std::array<std::vector<float>, 2>& input, int block,
                                                     const Changes& changes) {
    std::array<std::vector<float>, 2> output = input;
    const size_t frames = input[0].size();
    size_t index = 0;
    for (size_t start = 0; start < frames; start += static_cast<size_t>(block), ++index) {
        const auto found = changes.find(index);
        // Changes are set between blocks, so they hold from the block's first frame: with block
        // 512, key 2 takes effect at frame 1024.
        if (found != changes.end())
            for (const auto& [knob, value] : found->second) set(knob, value);
        const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), frames - start));
        float* channels[2] = {output[0].data() + start, output[1].data() + start};
        effect->processReplacing(effect, channels, channels, n);
    }
    return output;
}

}  // namespace claptest
