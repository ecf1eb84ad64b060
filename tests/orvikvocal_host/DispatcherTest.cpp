// Dispatcher opcodes: the exact bytes written into host buffers, numeric
// answers, capabilities, and opcodes the plug-in does not answer.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHost.h"

namespace testhost {
namespace {

constexpr size_t kHostBufferSize = 96;

std::vector<unsigned char> sentinelBuffer() { return std::vector<unsigned char>(kHostBufferSize, kSentinel); }

// The text, then zeros through byte count-1, and the host's bytes from `count` on.
void expectWrittenString(const std::vector<unsigned char>& buffer, const std::string& text, size_t count) {
    ASSERT_LE(text.size(), count);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(text.size())), text);
    for (size_t i = text.size(); i < count; ++i) EXPECT_EQ(buffer[i], 0) << "byte " << i << " of " << text;
    for (size_t i = count; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kSentinel) << "byte " << i << " of " << text;
}

struct StringCase {
    const char* what;
    int32_t opcode;
    int32_t index;
    const char* text;
    size_t count;  // bytes written: one short of the host's maximum
    intptr_t answer;
};

TEST(Dispatcher, StringAnswersWriteExactlyOneByteShortOfTheMaximum) {
    const StringCase cases[] = {
        {"program name", effGetProgramName, 0, "GOLD", 23, 0},
        {"param label", effGetParamLabel, 0, "", 7, 0},
        {"param label, any index", effGetParamLabel, 42, "", 7, 0},
        {"param display", effGetParamDisplay, 0, "GOLD", 7, 0},
        {"param name 0", effGetParamName, 0, "Low", 7, 0},
        {"param name 1", effGetParamName, 1, "Comp", 7, 0},
        {"param name 2", effGetParamName, 2, "Air", 7, 0},
        {"param name 3", effGetParamName, 3, "Deess", 7, 0},
        {"param name 4", effGetParamName, 4, "Body", 7, 0},
        {"param name 5", effGetParamName, 5, "Delay", 7, 0},
        {"param name 6", effGetParamName, 6, "Verb", 7, 0},
        {"param name 7", effGetParamName, 7, "Out", 7, 0},
        {"effect name", effGetEffectName, 0, "Orvik Vocal", 31, 1},
        {"vendor", effGetVendorString, 0, "Zarnholt / Orvik", 63, 1},
        {"product", effGetProductString, 0, "Orvik Vocal GOLD", 63, 1},
    };
    Plugin plugin;
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto buffer = sentinelBuffer();
        EXPECT_EQ(plugin.dispatch(c.opcode, c.index, 0, buffer.data()), c.answer);
        expectWrittenString(buffer, c.text, c.count);
        // No buffer: nothing written, same answer.
        EXPECT_EQ(plugin.dispatch(c.opcode, c.index, 0, nullptr), c.answer);
    }
}

TEST(Dispatcher, ParamNameOutsideTheKnobsLeavesTheBufferUntouched) {
    Plugin plugin;
    for (int32_t index : {8, -1, 1000}) {
        auto buffer = sentinelBuffer();
        EXPECT_EQ(plugin.dispatch(effGetParamName, index, 0, buffer.data()), 0);
        EXPECT_EQ(buffer, sentinelBuffer()) << "index " << index;
    }
}

struct DisplayCase {
    float value;
    const char* text;
};

TEST(Dispatcher, ParamDisplayShowsGoldAtHomeOtherwiseMoreOrLess) {
    // The home test is |v - 0.5| < 0.02 in float32: 0.52 is home, 0.48 is not.
    const DisplayCase cases[] = {
        {0.5f, "GOLD"},  {0.49f, "GOLD"}, {0.51f, "GOLD"}, {0.52f, "GOLD"}, {0.48f, "less"},
        {0.53f, "more"}, {0.6f, "more"},  {0.3f, "less"},  {0.0f, "less"},  {1.0f, "more"},
    };
    Plugin plugin;
    for (const DisplayCase& c : cases) {
        plugin.set(5, c.value);
        auto buffer = sentinelBuffer();
        EXPECT_EQ(plugin.dispatch(effGetParamDisplay, 5, 0, buffer.data()), 0);
        SCOPED_TRACE(c.value);
        expectWrittenString(buffer, c.text, 7);
    }
    for (int32_t index : {8, 9, -1}) {
        auto buffer = sentinelBuffer();
        plugin.dispatch(effGetParamDisplay, index, 0, buffer.data());
        SCOPED_TRACE(index);
        expectWrittenString(buffer, "less", 7);
    }
}

TEST(Dispatcher, FreshInstanceDisplaysGoldOnEveryKnob) {
    Plugin plugin;
    for (int32_t k = 0; k < kNumKnobs; ++k) {
        auto buffer = sentinelBuffer();
        plugin.dispatch(effGetParamDisplay, k, 0, buffer.data());
        SCOPED_TRACE(k);
        expectWrittenString(buffer, "GOLD", 7);
    }
}

struct AnswerCase {
    const char* what;
    int32_t opcode;
    int32_t index;
    intptr_t answer;
};

TEST(Dispatcher, NumericAnswers) {
    const AnswerCase cases[] = {
        {"vst version", effGetVstVersion, 0, 2400},
        {"vendor version", effGetVendorVersion, 0, 1000},
        {"category", effGetPlugCategory, 0, 1},
        {"automatable 0", effCanBeAutomated, 0, 1},
        {"automatable 7", effCanBeAutomated, 7, 1},
        {"automatable 99", effCanBeAutomated, 99, 1},
        {"open", effOpen, 0, 0},
        {"resume", effMainsChanged, 0, 0},
        {"edit close", effEditClose, 0, 0},
        {"edit idle, no editor", effEditIdle, 0, 0},
    };
    Plugin plugin;
    for (const AnswerCase& c : cases) EXPECT_EQ(plugin.dispatch(c.opcode, c.index), c.answer) << c.what;
}

struct CanDoCase {
    const char* name;  // null: no pointer
    intptr_t answer;
};

TEST(Dispatcher, CanDoAnswersOnlyBypass) {
    const CanDoCase cases[] = {
        {"bypass", 1},
        {"receiveVstEvents", 0},
        {"receiveVstMidiEvent", 0},
        {"sendVstEvents", 0},
        {"Bypass", 0},
        {"bypass ", 0},
        {"", 0},
        {nullptr, 0},
    };
    Plugin plugin;
    for (const CanDoCase& c : cases) {
        std::string name = c.name != nullptr ? c.name : "";
        void* ptr = c.name != nullptr ? name.data() : nullptr;
        EXPECT_EQ(plugin.dispatch(effCanDo, 0, 0, ptr), c.answer) << (c.name ? c.name : "(null)");
    }
}

TEST(Dispatcher, UnansweredOpcodesReturnZeroAndChangeNothing) {
    const int32_t opcodes[] = {effSetProgram,
                               effGetProgram,
                               effSetProgramName,
                               effSetBlockSize,
                               effProcessEvents,
                               effString2Parameter,
                               effGetProgramNameIndexed,
                               9,
                               16,
                               17,
                               18,
                               20,
                               21,
                               22,
                               28,
                               30,
                               36,
                               42,
                               50,
                               effGetTailSize,
                               effGetParameterProperties,
                               57,
                               59,
                               60,
                               63,
                               77,
                               1000,
                               -1};
    Plugin plugin;
    plugin.dispatch(effOpen);
    plugin.set(2, 0.7f);
    const auto chunkBefore = plugin.chunk();
    for (int32_t opcode : opcodes) {
        auto buffer = sentinelBuffer();
        EXPECT_EQ(plugin.dispatch(opcode, 1, 1, buffer.data(), 1.0f), 0) << "opcode " << opcode;
        EXPECT_EQ(buffer, sentinelBuffer()) << "opcode " << opcode;
    }
    EXPECT_EQ(plugin.chunk(), chunkBefore);
}

TEST(Dispatcher, EditorOpcodesMatchWhetherTheRecordClaimsAnEditor) {
    Plugin plugin;
    const bool hasEditor = (plugin.effect()->flags & effFlagsHasEditor) != 0;
    ERect* rect = nullptr;
    if (hasEditor) {
        EXPECT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->bottom, 320);
        EXPECT_EQ(rect->right, 560);
        EXPECT_EQ(plugin.dispatch(effEditGetRect, 0, 0, nullptr), 1);
    } else {
        // No editor in this build: a host must not be handed a size or a window.
        EXPECT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 0);
        EXPECT_EQ(rect, nullptr);
        EXPECT_EQ(plugin.dispatch(effEditOpen, 0, 0, nullptr), 0);
    }
    EXPECT_EQ(plugin.dispatch(effEditIdle), 0);
    EXPECT_EQ(plugin.dispatch(effEditClose), 0);
}

}  // namespace
}  // namespace testhost
