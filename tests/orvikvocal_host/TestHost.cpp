/*
 * Plays the host's side of a VST 2.4 module: an entry point yields an AEffect, and each later call
 * goes through that struct's function pointers. State and lifetime travel as dispatcher opcodes,
 * audio as processReplacing calls. Calls the plug-in makes back land in one process-wide list,
 * whichever instance made them.
 */
#include "TestHost.h"

#include <cstring>

#include <gtest/gtest.h>

namespace testhost {

// The list lives until the process ends and takes no lock. Nothing here empties it, so a test that
// counts calls has to clear it first.
std::vector<HostCall>& hostCalls() {
    static std::vector<HostCall> calls;
    return calls;
}

intptr_t VST2_CALL recordingHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                         float opt) {
    hostCalls().push_back({effect, opcode, index, value, ptr, opt});
    return opcode == audioMasterVersion ? 2400 : 0;
}

Plugin::Plugin(audioMasterCallback host, Entry entry) {
    const PluginModule& module = pluginModule();
    EntryPoint create = entry == Entry::vstPluginMain ? module.vstPluginMain : module.mainPlugin;
    if (create != nullptr) effect_ = create(host);
    // ADD_FAILURE records the failure but lets the constructor finish, so effect_ can stay null.
    // The methods that call into the effect do not check for that.
    if (effect_ == nullptr) ADD_FAILURE() << "the entry point returned no effect";
}

Plugin::~Plugin() { close(); }

void Plugin::close() {
    if (effect_ != nullptr) effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
    effect_ = nullptr;
}

intptr_t Plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

float Plugin::get(int32_t index) const { return effect_->getParameter(effect_, index); }

void Plugin::set(int32_t index, float value) { effect_->setParameter(effect_, index, value); }

std::array<float, kNumKnobs> Plugin::knobs() const {
    std::array<float, kNumKnobs> values{};
    for (int32_t k = 0; k < kNumKnobs; ++k) values[k] = get(k);
    return values;
}

std::vector<unsigned char> Plugin::chunk() {
    void* data = nullptr;
    const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
    // The plug-in has put the address of its own buffer in data; a null address or a size of zero
    // or less becomes an empty vector.
    if (data == nullptr || size <= 0) return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

intptr_t Plugin::setChunk(const std::vector<unsigned char>& bytes) {
    // The copy dies on return, so the plug-in must take what it needs during the call.
    std::vector<unsigned char> copy = bytes;  // the host's buffer, not ours
    return dispatch(effSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data());
}

void Plugin::process(const float* in0, const float* in1, float* out0, float* out1, int32_t frames) {
    float* inputs[2] = {const_cast<float*>(in0), const_cast<float*>(in1)};
    float* outputs[2] = {out0, out1};
    effect_->processReplacing(effect_, inputs, outputs, frames);
}

std::array<std::vector<float>, 2> Plugin::render(const std::vector<float>& left, const std::vector<float>& right,
                                                 int32_t block) {
    std::array<std::vector<float>, 2> out{std::vector<float>(left.size()), std::vector<float>(left.size())};
    // block must be positive and right at least as long as left. The last block may be short: 1000
    // samples at 512 run as 512 and 488.
    for (size_t start = 0; start < left.size(); start += static_cast<size_t>(block)) {
        const auto frames = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), left.size() - start));
        process(left.data() + start, right.data() + start, out[0].data() + start, out[1].data() + start, frames);
    }
    return out;
}

std::vector<unsigned char> chunkOf(const std::array<float, kNumKnobs>& values) {
    std::vector<unsigned char> bytes(kChunkSize);
    for (int32_t k = 0; k < kNumKnobs; ++k) {
        uint32_t bits = 0;
        std::memcpy(&bits, &values[k], 4);
        // Shifting fixes the byte order on any machine: 1.0f, bits 0x3F800000, becomes 00 00 80
        // 3F.
        for (int b = 0; b < 4; ++b) bytes[4 * k + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return bytes;
}

std::array<float, kNumKnobs> valuesOf(const std::vector<unsigned char>& chunk) {
    std::array<float, kNumKnobs> values{};
    // Only complete groups of four bytes are read, so a 10-byte chunk gives two values and leaves
    // the other six at 0.
    for (int32_t k = 0; k < kNumKnobs && 4 * k + 3 < static_cast<int32_t>(chunk.size()); ++k) {
        uint32_t bits = 0;
        for (int b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(chunk[4 * k + b]) << (8 * b);
        std::memcpy(&values[k], &bits, 4);
    }
    return values;
}

bool moduleHasEditor() {
    // The null callback keeps this probe out of hostCalls().
    Plugin plugin(nullptr);
    return (plugin.effect()->flags & effFlagsHasEditor) != 0;
}

}  // namespace testhost
