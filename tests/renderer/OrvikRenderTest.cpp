// vocal-render with OrvikVocal: formats survive the trip, and the samples are exactly what
// the module gives a host that calls it directly with the same blocks and settings.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "RendererTestSupport.h"

namespace rendertest {
namespace {

// The path comes from a build definition with no fallback, so this file doesn't compile unless
// ORVIKVOCAL_MODULE_PATH is defined as a string.
const std::string orvik = ORVIKVOCAL_MODULE_PATH;

struct FormatCase {
    const char* name;
    int channels;
    int sampleRate;
    // libsndfile's container and sample-encoding bits, or'ed together. The test masks out the
    // container to pick the output's extension and compares the whole value with what was written.
    int format;
    const char* fileName;
    double tolerance;  // what writing and reading back the output's encoding may change
};

// Integer files: libsndfile writes float as x * 32767 and reads as x / 32768, rounding on the
// way, so a round trip may move a sample by up to two steps.
const FormatCase formatCases[] = {
    {"Mono16BitWav44k", 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "in.wav", 2.0 / 32768},
    {"Stereo24BitWav48k", 2, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_24, "in.wav", 2.0 / 8388608},
    {"StereoFloatWav96k", 2, 96000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, "in.wav", 0.0},
    {"Mono16BitFlac22k", 1, 22050, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "in.flac", 2.0 / 32768},
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// FormatCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class OrvikRenderFormats : public testing::TestWithParam<FormatCase> {};

// Renders a file with the program, then passes the same samples to the module directly in blocks
// of the same size, so a difference beyond the encoding's tolerance comes from the renderer.
TEST_P(OrvikRenderFormats, KeepsFormatAndMatchesDirectProcessing) {
    const FormatCase& c = GetParam();
    ScratchDir dir;
    writeAudio(dir / c.fileName, makeTestSignal(c.channels, c.sampleRate, 1.5), c.sampleRate, c.format);
    const bool flac = (c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
    const std::string output = (dir / (flac ? "out.flac" : "out.wav")).string();

    const RunResult run = runRenderer({"--plugin", orvik, "--block-size", "300", (dir / c.fileName).string(), output});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The reference starts from the file as read back, not from the generated signal. Rounding
    // done while writing the input is then in both paths, and the tolerance has to cover the
    // output's encoding alone.
    const AudioData input = readAudio(dir / c.fileName);
    const AudioData rendered = readAudio(output);
    EXPECT_EQ(rendered.sampleRate, c.sampleRate);
    EXPECT_EQ(rendered.format, c.format);
    // This has to be an ASSERT: the mono check below indexes channels 0 and 1.
    ASSERT_EQ(rendered.channels.size(), 2u) << "a stereo effect writes stereo, also from a mono file";
    EXPECT_EQ(rendered.frames(), input.frames());

    const Planar direct = processThroughOrvikDirectly(input.channels, c.sampleRate, 300, {});
    EXPECT_LE(maxDifference(rendered.channels, direct), c.tolerance);
    // Each channel is wrapped as a one-channel Planar so that left is compared with right. Both
    // mono cases are 16-bit, and 1e-4 lies above their tolerance of 2 / 32768, about 6.1e-5.
    if (c.channels == 1) {
        EXPECT_GT(maxDifference({rendered.channels[0]}, {rendered.channels[1]}), 1e-4)
            << "the mono input feeds both strips, whose modulation differs";
    }
}

// The lambda makes the case name the test's suffix, as in
// Formats/OrvikRenderFormats.KeepsFormatAndMatchesDirectProcessing/Mono16BitWav44k. GoogleTest
// needs these names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Formats, OrvikRenderFormats, testing::ValuesIn(formatCases),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// Copies the bytes instead of casting the pointer, since a position in a string need not be
// aligned for a float. There is no bounds check: offset + 4 must not exceed the string's size.
float readFloatLE(const std::string& bytes, size_t offset) {
    float value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST(OrvikRender, KnobSettingsAndSavedStateGiveTheSameSamplesAsDirectSettings) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", makeTestSignal(2, 48000, 1.0), 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string in = (dir / "in.wav").string(), state = (dir / "knobs.bin").string();

    // Names in any case and indices both select knobs.
    const RunResult first = runRenderer({"--plugin", orvik, "--set", "Comp=0.8", "--set", "out=0.3", "--set", "6=0",
                                         "--save-state", state, in, (dir / "set.wav").string()});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // Pairs of knob index and value that mirror the command line: Comp is 1, out is 7, and 6 was
    // given as a number. No --block-size is passed above, and the reference uses blocks of 512.
    const Planar direct =
        processThroughOrvikDirectly(readAudio(dir / "in.wav").channels, 48000, 512, {{1, 0.8f}, {7, 0.3f}, {6, 0.0f}});
    // Input and output are both float files, so no rounding takes place and the match can be
    // exact.
    EXPECT_EQ(maxDifference(readAudio(dir / "set.wav").channels, direct), 0.0);

    std::ifstream file(state, std::ios::binary);
    const std::string chunk{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Eight knobs of four bytes each. Stopping here on another size keeps the reads below, the
    // last at offset 28, inside the string.
    ASSERT_EQ(chunk.size(), 32u);
    // Knobs 1, 6 and 7 hold the values set above and the others their home value of 0.5. Exact
    // comparison works because 0.8 and 0.3 must arrive as the nearest float, the same as the
    // literals here.
    const float expected[8] = {0.5f, 0.8f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.3f};
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(readFloatLE(chunk, 4 * k), expected[k]) << "knob " << k;

    // No --set this time: the state file alone has to bring back the knobs, so the result is held
    // against the same direct run.
    const RunResult second = runRenderer({"--plugin", orvik, "--load-state", state, in, (dir / "loaded.wav").string()});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(maxDifference(readAudio(dir / "loaded.wav").channels, direct), 0.0);
}

// The effect's own answer decides: a chunk it takes is accepted even when it changes nothing,
// and bytes past the first 32 are ignored.
TEST(OrvikRender, StateTheEffectTakesIsAcceptedWhateverItChanges) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", makeTestSignal(2, 48000, 0.2), 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string in = (dir / "in.wav").string();
    const RunResult plain = runRenderer({"--plugin", orvik, in, (dir / "plain.wav").string()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // Builds a 32-byte state by hand with all eight knobs at 0.5. Loading it must give the same
    // samples as the plain render, which loads no state.
    std::string defaults;
    for (int k = 0; k < 8; ++k) {
        const float home = 0.5f;
        defaults.append(reinterpret_cast<const char*>(&home), sizeof home);
    }
    // The second chunk is 40 bytes: the same 32 followed by 8 filler bytes. The trace below tells
    // the two apart by size when a check fails.
    for (const std::string& chunk : {defaults, defaults + std::string(8, '\x7f')}) {
        SCOPED_TRACE(chunk.size());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the renderer opens it. Truncating replaces the chunk of the previous
        // round.
        std::ofstream(dir / "state.bin", std::ios::binary | std::ios::trunc) << chunk;
        const RunResult run = runRenderer(
            {"--plugin", orvik, "--load-state", (dir / "state.bin").string(), in, (dir / "loaded.wav").string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(maxDifference(readAudio(dir / "loaded.wav").channels, readAudio(dir / "plain.wav").channels), 0.0);
    }
}

TEST(OrvikRender, TailAppendsSilenceThroughThePlugin) {
    ScratchDir dir;
    const Planar signal = makeTestSignal(1, 44100, 0.5);
    writeAudio(dir / "in.wav", signal, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    const RunResult run =
        runRenderer({"--plugin", orvik, "--tail", "0.75", (dir / "in.wav").string(), (dir / "out.wav").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The reference gets the tail as real zero samples after the signal. An exact match shows that
    // the renderer runs the plug-in through the tail instead of adding zeros to its output.
    Planar padded = signal;
    padded[0].resize(signal[0].size() + 33075, 0.0f);  // 0.75 s at 44.1 kHz
    const AudioData rendered = readAudio(dir / "out.wav");
    // The check that follows looks 11125 frames into the 33075-frame tail: 11025 frames are 0.25 s
    // at 44.1 kHz, and 100 more go past the echo's start. The input is zero there, so sound can
    // come only from the effect's memory.
    EXPECT_EQ(maxDifference(rendered.channels, processThroughOrvikDirectly(padded, 44100, 512, {})), 0.0);
    // The quarter-second echo of the last syllable rings on into the tail.
    EXPECT_GT(std::fabs(rendered.channels[0][signal[0].size() + 11025 + 100]), 1e-4f);
}

// A host that stops its transport before an export suspends the effect, which clears its memories,
// and may run it on silence before the first frame it keeps: --reactivate and --lead-in do both.
TEST(OrvikRender, ReactivateAndLeadInGiveWhatFollowsASuspendAndSilence) {
    ScratchDir dir;
    const Planar signal = makeTestSignal(2, 48000, 0.5);
    writeAudio(dir / "in.wav", signal, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const RunResult run = runRenderer({"--plugin", orvik, "--reactivate", "--lead-in", "1500", "--set", "Comp=0.8",
                                       (dir / "in.wav").string(), (dir / "out.wav").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const AudioData rendered = readAudio(dir / "out.wav");
    // The lead-in is processed but not written: the file has as many frames as the input, without
    // the 1500 extra ones.
    ASSERT_EQ(rendered.frames(), signal[0].size());

    // Rebuilds the same run by hand: 1500 zeros go in front, the padded signal is processed as one
    // stream, and the first 1500 output frames are dropped. The last argument, true, is the
    // counterpart of --reactivate. As 1500 = 2 * 512 + 476, the first kept frame lies inside the
    // third block, not at its start.
    Planar padded = signal;
    for (auto& channel : padded) channel.insert(channel.begin(), 1500, 0.0f);
    Planar direct = processThroughOrvikDirectly(padded, 48000, 512, {{1, 0.8f}}, true);
    for (auto& channel : direct) channel.erase(channel.begin(), channel.begin() + 1500);
    EXPECT_EQ(maxDifference(rendered.channels, direct), 0.0);
    // A fresh instance starts from other envelopes: without the options the samples differ.
    EXPECT_GT(maxDifference(rendered.channels, processThroughOrvikDirectly(signal, 48000, 512, {{1, 0.8f}})), 1e-4);
}

TEST(OrvikRender, WithoutInputRendersTheBuiltInDemoVocal) {
    ScratchDir dir;
    // A single path is taken as the output, which leaves the input to the built-in demo.
    const RunResult run = runRenderer({"--plugin", orvik, (dir / "demo.wav").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("demo vocal"), std::string::npos) << run.out;
    const AudioData rendered = readAudio(dir / "demo.wav");
    EXPECT_EQ(rendered.sampleRate, 44100);
    EXPECT_EQ(rendered.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16)
        << "container from the extension, samples as the demo's";
    // The demo has to last longer than three seconds at 44.1 kHz.
    EXPECT_GT(rendered.frames(), 44100u * 3);
}

TEST(OrvikRender, SummaryReportsLevelsAndSpeedAndNothingGoesToStderr) {
    ScratchDir dir;
    // A 1 kHz sine at 48 kHz has 48 samples per period, so it reaches its peak of 0.5 exactly, and
    // one second holds whole periods only. The peak is 20 * log10(0.5) = -6.02 dB and the RMS 0.5
    // / sqrt(2), or -9.03 dB, which gives the -6.0 and -9.0 expected below.
    Planar sine(2, std::vector<float>(48000));
    for (size_t i = 0; i < sine[0].size(); ++i)
        sine[0][i] = sine[1][i] = static_cast<float>(0.5 * std::sin(6.283185307179586 * 1000.0 * i / 48000.0));
    writeAudio(dir / "sine.wav", sine, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    const RunResult run = runRenderer({"--plugin", orvik, (dir / "sine.wav").string(), (dir / "out.wav").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("input peak -6.0 dBFS, RMS -9.0 dBFS"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1.00 s of audio"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("real-time factor"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "") << "no progress bar when stderr is not a terminal";

    const RunResult quiet =
        runRenderer({"--plugin", orvik, "--quiet", (dir / "sine.wav").string(), (dir / "out2.wav").string()});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, "");
}

TEST(OrvikRender, NonFiniteInputSamplesAreRenderedAsSilence) {
    ScratchDir dir;
    Planar signal = makeTestSignal(2, 48000, 0.5);
    signal[0][100] = std::nanf("");
    signal[1][200] = INFINITY;
    // A float file is needed here, as integer encodings can't hold NaN or infinity.
    writeAudio(dir / "in.wav", signal, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    const RunResult run = runRenderer({"--plugin", orvik, (dir / "in.wav").string(), (dir / "out.wav").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("2 NaN or infinite input samples"), std::string::npos) << run.out;
    // Zeroes the same two positions for the reference. The exact match then shows that just these
    // samples were replaced and their neighbours left alone.
    signal[0][100] = signal[1][200] = 0.0f;
    EXPECT_EQ(maxDifference(readAudio(dir / "out.wav").channels, processThroughOrvikDirectly(signal, 48000, 512, {})),
              0.0);
}

TEST(OrvikRender, ListShowsKnobsWithTheirHomeTextAndTheProgram) {
    const RunResult run = runRenderer({"--plugin", orvik, "--list"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Orvik Vocal GOLD"), std::string::npos) << run.out;
    // The spaces around each name keep a short one such as Out from matching inside a longer word.
    for (const char* knob : {"Low", "Comp", "Air", "Deess", "Body", "Delay", "Verb", "Out"})
        EXPECT_NE(run.out.find(std::string("  ") + knob + " "), std::string::npos) << knob;
    EXPECT_NE(run.out.find("0.5 (GOLD)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("0  GOLD"), std::string::npos) << run.out;

    // --set is applied before the listing, so Air at 1 shows the text for that value instead of
    // its home text.
    const RunResult changed = runRenderer({"--plugin", orvik, "--list", "--set", "Air=1"});
    EXPECT_NE(changed.out.find("1 (more)"), std::string::npos) << changed.out;
}

}  // namespace
}  // namespace rendertest
