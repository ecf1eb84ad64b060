// The entry points and the effect record a host receives.

#include <cstring>

#include <gtest/gtest.h>

#include "TestHost.h"

namespace testhost {
namespace {

constexpr int32_t kExpectedFlagsWithoutEditor = effFlagsCanReplacing | effFlagsProgramChunks;  // 48

void expectPublishedRecord(const AEffect& effect) {
    EXPECT_EQ(effect.magic, 0x56737450);  // "VstP"
    EXPECT_NE(effect.dispatcher, nullptr);
    EXPECT_NE(effect.process, nullptr);
    EXPECT_NE(effect.setParameter, nullptr);
    EXPECT_NE(effect.getParameter, nullptr);
    EXPECT_NE(effect.processReplacing, nullptr);
    EXPECT_EQ(effect.processDoubleReplacing, nullptr);
    EXPECT_EQ(effect.numPrograms, 1);
    EXPECT_EQ(effect.numParams, 8);
    EXPECT_EQ(effect.numInputs, 2);
    EXPECT_EQ(effect.numOutputs, 2);
#if defined(_WIN32) || ORVIKVOCAL_X11_EDITOR
    EXPECT_EQ(effect.flags, kExpectedFlagsWithoutEditor | effFlagsHasEditor);  // 49
#else
    EXPECT_EQ(effect.flags, kExpectedFlagsWithoutEditor) << "built without the X11 editor";
#endif
    EXPECT_EQ(effect.reserved1, 0);
    EXPECT_EQ(effect.reserved2, 0);
    EXPECT_EQ(effect.initialDelay, 0);
    EXPECT_EQ(effect.realQualities, 0);
    EXPECT_EQ(effect.offQualities, 0);
    EXPECT_EQ(effect.ioRatio, 0.0f);
    EXPECT_EQ(effect.object, &effect) << "the record is the first member of its instance";
    EXPECT_EQ(effect.user, nullptr);
    EXPECT_EQ(effect.uniqueID, 0x4F6B6943);  // "OkiC"
    EXPECT_EQ(effect.version, 1000);
    const char zeros[sizeof effect.future] = {};
    EXPECT_EQ(std::memcmp(effect.future, zeros, sizeof zeros), 0);
}

TEST(EffectRecord, VstPluginMainCallsTheHostOnceForItsVersionAndFillsTheRecord) {
    hostCalls().clear();
    Plugin plugin;
    ASSERT_NE(plugin.effect(), nullptr);
    expectPublishedRecord(*plugin.effect());

    ASSERT_EQ(hostCalls().size(), 1u);
    const HostCall& call = hostCalls()[0];
    EXPECT_EQ(call.effect, nullptr);
    EXPECT_EQ(call.opcode, audioMasterVersion);
    EXPECT_EQ(call.index, 0);
    EXPECT_EQ(call.value, 0);
    EXPECT_EQ(call.ptr, nullptr);
    EXPECT_EQ(call.opt, 0.0f);
}

TEST(EffectRecord, NullHostCallbackGivesACompleteWorkingInstance) {
    hostCalls().clear();
    Plugin plugin(nullptr);
    ASSERT_NE(plugin.effect(), nullptr);
    expectPublishedRecord(*plugin.effect());
    EXPECT_EQ(plugin.dispatch(effOpen), 0);
    plugin.set(2, 0.8f);
    EXPECT_EQ(plugin.get(2), 0.8f);
    EXPECT_TRUE(hostCalls().empty());
}

TEST(EffectRecord, MainPluginGivesAnEquivalentInstance) {
    Plugin viaMain(recordingHostCallback, Plugin::Entry::vstPluginMain);
    Plugin viaAlias(recordingHostCallback, Plugin::Entry::mainPlugin);
    ASSERT_NE(viaAlias.effect(), nullptr);
    expectPublishedRecord(*viaAlias.effect());
    EXPECT_EQ(viaAlias.effect()->dispatcher, viaMain.effect()->dispatcher);
    EXPECT_EQ(viaAlias.effect()->processReplacing, viaMain.effect()->processReplacing);
    EXPECT_EQ(viaAlias.effect()->flags, viaMain.effect()->flags);
    EXPECT_EQ(viaAlias.knobs(), viaMain.knobs());
}

TEST(EffectRecord, TwoInstancesHaveSeparateRecordsAndKnobs) {
    Plugin first;
    Plugin second;
    ASSERT_NE(first.effect(), second.effect());
    first.set(0, 0.1f);
    EXPECT_EQ(first.setChunk(chunkOf({0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f})), 1);
    second.set(7, 0.2f);
    EXPECT_EQ(first.get(7), 0.9f);
    EXPECT_EQ(second.get(0), 0.5f);
    EXPECT_EQ(second.get(7), 0.2f);
    EXPECT_EQ(valuesOf(second.chunk())[1], 0.5f);
}

TEST(EffectRecord, AccumulatingProcessWritesNothing) {
    Plugin plugin;
    plugin.dispatch(effOpen);
    std::vector<float> in(64, 0.5f);
    std::vector<float> out0(64, -3.0f);
    std::vector<float> out1(64, -3.0f);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    plugin.effect()->process(plugin.effect(), inputs, outputs, 64);
    EXPECT_EQ(out0, std::vector<float>(64, -3.0f));
    EXPECT_EQ(out1, std::vector<float>(64, -3.0f));
}

TEST(EffectRecord, CallbacksIgnoreARecordWithoutInstance) {
    Plugin plugin;
    AEffect* effect = plugin.effect();
    // Hostile or confused hosts: no effect record, or a copy whose object is gone.
    AEffect orphan = *effect;
    orphan.object = nullptr;
    for (AEffect* target : {static_cast<AEffect*>(nullptr), &orphan}) {
        EXPECT_EQ(effect->dispatcher(target, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
        EXPECT_EQ(effect->getParameter(target, 0), 0.0f);
        effect->setParameter(target, 0, 0.3f);
        std::vector<float> buffer(16, 0.25f);
        float* channels[2] = {buffer.data(), buffer.data()};
        effect->processReplacing(target, channels, channels, 16);
        EXPECT_EQ(buffer, std::vector<float>(16, 0.25f));
    }
    EXPECT_EQ(plugin.get(0), 0.5f);
}

}  // namespace
}  // namespace testhost
