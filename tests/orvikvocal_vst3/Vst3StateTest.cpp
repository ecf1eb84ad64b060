// The component state, and the VST 2.4 module's states in the forms a host hands them over when
// the VST3 takes the VST 2.4 instance's place in a project.
#include <cstring>

#include "../orvikvocal_host/TestHost.h"
#include "Vst3TestSupport.h"

namespace vst3test {
namespace {

using namespace Steinberg;

using Bytes = std::vector<unsigned char>;

// The values differ from each other and, knob by knob, from kBefore, so a knob that was swapped,
// skipped or wrongly overwritten shows up.
constexpr std::array<float, 8> kSaved = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f};
constexpr std::array<float, 8> kBefore = {0.55f, 0.45f, 0.35f, 0.25f, 0.15f, 0.05f, 0.95f, 0.85f};

// Writes the highest byte first: 1000 becomes 00 00 03 E8.
void putBigEndian(Bytes& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(value >> shift));
}

// Takes exactly four characters and no terminator, so the tag must have at least four.
void putTag(Bytes& bytes, const char* tag) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(tag[i]));
}

// Packed so that putBigEndian writes the letters in reading order. Adding 1 changes only the last
// letter, to D, which gives 0x4F6B6944, the foreign id used in the cases below.
constexpr uint32_t kOurId = ('O' << 24) | ('k' << 16) | ('i' << 8) | 'C';

// A VST 2 preset file record: 'CcnK', the size of what follows, then the body.
Bytes record(const Bytes& body) {
    // The size leaves out the tag and the size field itself, so the whole record is 8 bytes longer
    // than it says.
    Bytes bytes;
    putTag(bytes, "CcnK");
    putBigEndian(bytes, static_cast<uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// The record's body up to the effect's version.
Bytes recordHead(const char* fxMagic, uint32_t formatVersion, uint32_t fxId) {
    Bytes body;
    putTag(body, fxMagic);
    putBigEndian(body, formatVersion);
    putBigEndian(body, fxId);
    putBigEndian(body, 1000);  // the effect's version
    return body;
}

// The chunk's length goes before its bytes, so a reader can tell where it ends.
void putChunk(Bytes& body, const Bytes& chunk) {
    putBigEndian(body, static_cast<uint32_t>(chunk.size()));
    body.insert(body.end(), chunk.begin(), chunk.end());
}

// A VST 2 program record (.fxp) holding an opaque chunk.
Bytes programRecord(const Bytes& chunk, uint32_t fxId = kOurId, const char* fxMagic = "FPCh") {
    Bytes body = recordHead(fxMagic, 1, fxId);
    putBigEndian(body, 8);  // parameters
    // The rest of the array is zero, and the loop writes all 28 bytes, as the name field has a
    // fixed width. With a 32-byte chunk the whole record comes to 92 bytes.
    const char name[28] = "GOLD";
    for (const char c : name) body.push_back(static_cast<unsigned char>(c));
    putChunk(body, chunk);
    return record(body);
}

// A VST 2 bank record (.fxb) holding an opaque chunk.
Bytes bankRecord(const Bytes& chunk, uint32_t fxId = kOurId, const char* fxMagic = "FBCh") {
    Bytes body = recordHead(fxMagic, 2, fxId);
    putBigEndian(body, 1);  // programs
    putBigEndian(body, 0);  // current program
    // Reserved bytes, left at zero. With a 32-byte chunk the whole bank comes to 192 bytes.
    body.insert(body.end(), 124, 0);
    putChunk(body, chunk);
    return record(body);
}

// Cuts when size is smaller and pads with `fill` when it is larger; the caller's bytes stay as
// they are, since the parameter is a copy.
Bytes withSize(Bytes bytes, size_t size, unsigned char fill = 0xEE) {
    bytes.resize(size, fill);
    return bytes;
}

// The chunk the VST 2.4 module saves with the knobs at `knobs`.
Bytes vst2Chunk(const std::array<float, 8>& knobs) {
    // The chunk comes from the real VST 2.4 module, so the tests follow its format instead of
    // repeating it by hand.
    testhost::Plugin vst2;
    for (int32_t k = 0; k < 8; ++k) vst2.set(k, knobs[static_cast<size_t>(k)]);
    return vst2.chunk();
}

TEST(Vst3State, SavesTheVst2ChunkThenTheBypassAndRestoresBoth) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    for (int32_t k = 0; k < 8; ++k) plugin.controller->setParamNormalized(static_cast<Vst::ParamID>(k), kSaved[k]);
    plugin.controller->setParamNormalized(8, 1.0);
    Bytes expected = vst2Chunk(kSaved);
    // Eight floats of 4 bytes. The bypass byte comes after them, so the VST3 state is 33 bytes
    // long.
    ASSERT_EQ(expected.size(), 32u);
    expected.push_back(1);
    const Bytes state = plugin.state();
    EXPECT_EQ(state, expected);

    // A second instance, so that nothing but the state can carry the values over.
    Instance restored;
    ASSERT_EQ(restored.setState(state), kResultOk);
    EXPECT_EQ(restored.knobs(), kSaved);
    EXPECT_EQ(restored.controller->getParamNormalized(8), 1.0);
    EXPECT_EQ(restored.state(), state);

    // The controller's own state is the same; restoring it as well changes nothing.
    vst3host::MemoryStream controllerState;
    ASSERT_EQ(restored.controller->getState(&controllerState), kResultOk);
    EXPECT_EQ(controllerState.bytes, state);
    // Writing left the position at the end; without going back to 0 the next read would find
    // nothing.
    controllerState.position = 0;
    EXPECT_EQ(restored.controller->setState(&controllerState), kResultOk);
    vst3host::MemoryStream componentState(state);
    EXPECT_EQ(restored.controller->setComponentState(&componentState), kResultOk);
    EXPECT_EQ(restored.state(), state);
}

TEST(Vst3State, Vst2FormsRestoreTheKnobsAndAnythingElseChangesNothing) {
    const Bytes chunk = vst2Chunk(kSaved);
    Bytes clamped = chunkBytes({-1.0f, 2.0f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f});
    Bytes ownWithOddBypass = chunk;
    // Neither 0 nor 1, so it says nothing about the bypass, which must stay as it was. The first
    // padding byte of the 40-byte case plays the same part.
    ownWithOddBypass.push_back(7);
    Bytes programTooShort = programRecord(chunk);
    // The sizes in the record still promise 32 chunk bytes, but only 31 follow.
    programTooShort.resize(programTooShort.size() - 1);
    // `knobs` holds what the plugin must show afterwards: kBefore for a refused state, since a
    // refusal may not change even one knob.
    struct Case {
        const char* what;
        Bytes bytes;
        bool accepted;
        std::array<float, 8> knobs;
    } const cases[] = {
        {"the bare chunk", chunk, true, kSaved},
        {"a longer chunk: its first 32 bytes", withSize(chunk, 40), true, kSaved},
        {"an unknown bypass byte is ignored", ownWithOddBypass, true, kSaved},
        {"values beyond 0..1, clamped", clamped, true, {0.0f, 1.0f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f}},
        {"a program record (.fxp)", programRecord(chunk), true, kSaved},
        {"a bank record (.fxb)", bankRecord(chunk), true, kSaved},
        {"a bank record with a longer chunk", bankRecord(withSize(chunk, 48)), true, kSaved},
        {"31 bytes", withSize(chunk, 31), false, kBefore},
        {"nothing", {}, false, kBefore},
        {"another effect's program", programRecord(chunk, kOurId + 1), false, kBefore},
        {"another effect's bank", bankRecord(chunk, 0x4F6B6944), false, kBefore},
        {"a program of parameter values (FxCk)", programRecord(chunk, kOurId, "FxCk"), false, kBefore},
        {"a bank of programs (FxBk)", bankRecord(chunk, kOurId, "FxBk"), false, kBefore},
        {"a record whose chunk is too short", programRecord(withSize(chunk, 31)), false, kBefore},
        {"a record cut short", programTooShort, false, kBefore},
        {"only the record's tag", {'C', 'c', 'n', 'K'}, false, kBefore},
    };
    // 0 sets no limit. With 1 or 7 the stream hands over less than asked, so the plugin has to
    // read on until it has enough; pieces of 7 also cut across the 4-byte fields.
    for (const int32 maxPerRead : {0, 1, 7}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", at most " + std::to_string(maxPerRead) + " bytes per read");
            Instance plugin;
            ASSERT_TRUE(plugin.valid());
            for (int32_t k = 0; k < 8; ++k)
                plugin.controller->setParamNormalized(static_cast<Vst::ParamID>(k), kBefore[k]);
            // The bypass is on beforehand, so a state that wrongly cleared it would be noticed.
            plugin.controller->setParamNormalized(8, 1.0);
            // Only success or refusal is compared; which error code a refusal returns is left
            // open.
            EXPECT_EQ(plugin.setState(c.bytes, maxPerRead) == kResultOk, c.accepted);
            EXPECT_EQ(plugin.knobs(), c.knobs);
            EXPECT_EQ(plugin.controller->getParamNormalized(8), 1.0) << "the VST 2 forms hold no bypass";
        }
    }
}

TEST(Vst3State, ReadsNoFurtherThanTheStateItTakes) {
    const Bytes chunk = vst2Chunk(kSaved);
    Bytes own = chunk;
    own.push_back(0);
    // Stands for whatever else may follow the state in the same stream.
    const Bytes tail = {'m', 'o', 'r', 'e'};
    for (const Bytes& form : {own, programRecord(chunk), bankRecord(chunk)}) {
        Instance plugin;
        ASSERT_TRUE(plugin.valid());
        Bytes stream = form;
        stream.insert(stream.end(), tail.begin(), tail.end());
        // The stream is made here rather than through plugin.setState, because its position is
        // needed afterwards.
        vst3host::MemoryStream state(stream);
        ASSERT_EQ(plugin.component->setState(&state), kResultOk);
        // The forms end at 33, 92 and 192 bytes; stopping earlier or reading into the extra bytes
        // both fail.
        EXPECT_EQ(state.position, static_cast<int64>(form.size()));
        EXPECT_EQ(plugin.knobs(), kSaved);
    }
}

TEST(Vst3State, NullStreamsAreRefused) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    EXPECT_NE(plugin.component->setState(nullptr), kResultOk);
    EXPECT_NE(plugin.component->getState(nullptr), kResultOk);
}

}  // namespace
}  // namespace vst3test
