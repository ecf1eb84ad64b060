// vocal-render with the Tolvanex VST3 bundle: formats, presets, parameters in their own units,
// saved state, and samples equal to what the plug-in gives a host that calls it directly.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "RendererTestSupport.h"
#include "TolvanexDirect.h"

namespace rendertest {
namespace {

const std::string tolvanex = TOLVANEX_BUNDLE_PATH;
enum Code { setting = 5 };

TEST(TolvanexRender, MonoAndStereoFilesMatchDirectProcessing) {
    // The tolerance follows the file format. A float file holds the samples exactly and must match
    // to the bit, while the 24-bit file may differ by two steps of 1/8388608 for rounding.
    struct Case {
        int channels;
        int sampleRate;
        int format;
        double tolerance;
    };
    for (const Case& c : {Case{1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2.0 / 8388608},
                          Case{2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0}}) {
        SCOPED_TRACE(c.channels);
        ScratchDir dir;
        writeAudio(dir / "in.wav", makeTestSignal(c.channels, c.sampleRate, 1.5), c.sampleRate, c.format);
        const RunResult run = runRenderer(
            {"--plugin", tolvanex, "--block-size", "256", (dir / "in.wav").string(), (dir / "out.wav").string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;

        // The input is read back from the file and not taken from makeTestSignal, since the 24-bit
        // file has already rounded it; both paths must start from the same samples.
        const AudioData input = readAudio(dir / "in.wav");
        const AudioData rendered = readAudio(dir / "out.wav");
        EXPECT_EQ(rendered.sampleRate, c.sampleRate);
        EXPECT_EQ(rendered.format, c.format);
        EXPECT_EQ(rendered.channels.size(), static_cast<size_t>(c.channels)) << "Tolvanex runs mono buses for mono";
        Planar direct = processThroughTolvanexDirectly(input.channels, c.sampleRate, 256, {});
        if (c.format != (SF_FORMAT_WAV | SF_FORMAT_FLOAT)) clipToFullScale(direct);  // as integer files hold it
        EXPECT_LE(maxDifference(rendered.channels, direct), c.tolerance);
        // Without this, a renderer and a plug-in that both left the audio alone would pass the
        // comparison above.
        EXPECT_GT(maxDifference(rendered.channels, input.channels), 1e-3) << "the chain changed the sound";
    }
}

TEST(TolvanexRender, PresetAndParametersInTheirUnitsMatchDirectSettings) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", makeTestSignal(2, 48000, 1.0), 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string in = (dir / "in.wav").string();

    // The preset is written in lower case and the output level in dB, so this run also covers
    // matching regardless of case and the conversion from units.
    const RunResult run = runRenderer(
        {"--plugin", tolvanex, "--preset", "tol ship", "--set", "output=-6", in, (dir / "out.wav").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // "TOL SHIP" as a host would automate it, then "output" at -6 dB, half way from -24 to +12.
    // The preset's own "output" of 0 dB must not win over the later setting.
    const NormalisedSettings tolShip{{"Low Cut", std::sqrt(60.0f / 270.0f)},
                                     {"Gate", 0.36f},
                                     {"Compress", 0.36f},
                                     {"Presence", 8.0f / 15.0f},
                                     {"Air", 8.0f / 15.0f},
                                     {"De-Ess", 0.72f},
                                     {"Reverb", 0.0f},
                                     {"Delay", 0.0f},
                                     {"Delay Time", 0.5f},
                                     {"Delay Fbk", 0.3f / 0.85f},
                                     {"Output", 0.5f}};
    // Direct settings are normalised. Output is (-6 + 24) / 36 = 0.5. Low Cut is not linear: 90 Hz
    // is 60 Hz above the lowest value in a span of 270 Hz, a share of 0.222, and its square root,
    // about 0.471, is what the parameter takes.
    const Planar direct = processThroughTolvanexDirectly(readAudio(dir / "in.wav").channels, 48000, 512, tolShip);
    EXPECT_EQ(maxDifference(readAudio(dir / "out.wav").channels, direct), 0.0);

    // The same settings once more, with the preset given by number, the parameter capitalised and
    // the value written as -6.0. The result must equal the same direct samples.
    const RunResult byNumber =
        runRenderer({"--plugin", tolvanex, "--preset", "2", "--set", "Output=-6.0", in, (dir / "out2.wav").string()});
    ASSERT_EQ(byNumber.exitCode, 0) << byNumber.err;
    EXPECT_EQ(maxDifference(readAudio(dir / "out2.wav").channels, direct), 0.0);
}

TEST(TolvanexRender, EngageOffPassesTheFileThroughUntouched) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", makeTestSignal(2, 44100, 0.5), 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The switch is set by its text value. Both files are float, so untouched can be tested as a
    // difference of exactly 0.
    const RunResult run = runRenderer(
        {"--plugin", tolvanex, "--set", "engage=off", (dir / "in.wav").string(), (dir / "out.wav").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(maxDifference(readAudio(dir / "out.wav").channels, readAudio(dir / "in.wav").channels), 0.0);
}

TEST(TolvanexRender, SavedStateRestoresPresetAndParameters) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", makeTestSignal(1, 48000, 0.5), 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string in = (dir / "in.wav").string(), state = (dir / "crisp.state").string();

    // Two values are changed after the preset, so the saved state has to carry the preset's own
    // values and the changes on top of them.
    const RunResult save = runRenderer({"--plugin", tolvanex, "--preset", "TOL Crisp Auto", "--set", "hpf=120", "--set",
                                        "delaytime=450", "--save-state", state, in, (dir / "a.wav").string()});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    // No preset or parameter is given here, so the loaded state alone must account for b.wav being
    // equal to a.wav.
    const RunResult load = runRenderer({"--plugin", tolvanex, "--load-state", state, in, (dir / "b.wav").string()});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(maxDifference(readAudio(dir / "a.wav").channels, readAudio(dir / "b.wav").channels), 0.0);

    // Equal audio does not show which values were restored, so the listing is checked too: 120 Hz
    // and 450 ms come from the changes, 0.41 from the preset.
    const RunResult list = runRenderer({"--plugin", tolvanex, "--load-state", state, "--list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    for (const char* text : {"120 Hz", "450 ms", "0.41"})  // 0.41: "comp" of TOL Crisp Auto
        EXPECT_NE(list.out.find(text), std::string::npos) << text << "\n" << list.out;
}

TEST(TolvanexRender, ListShowsIdsRangesDefaultsAndPresets) {
    const RunResult run = runRenderer({"--plugin", tolvanex, "--list"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The texts are looked for anywhere in the listing, so this checks that they are present but
    // not their order or layout.
    for (const char* text :
         {"Tolvanex (VST3)", "hpf", "Low Cut", "30 Hz .. 300 Hz", "90 Hz", "deess", "De-Ess", "output",
          "-24.0 dB .. 12.0 dB", "engage", "On", "TOLVANEX", "Future Vocal HARD", "TOL PRINT"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
}

TEST(TolvanexRender, RejectsUnknownAndOutOfRangeSettings) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", makeTestSignal(1, 48000, 0.1), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // The file has content, so the refusal expected below is the plug-in's, with the setting code,
    // and not the one for an empty state file.
    std::ofstream(dir / "orvik.chunk", std::ios::binary) << std::string(32, '\0');
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Values are read in the parameter's own units: delayfb=0.9 would fit a normalised range of 0
    // to 1 and is still out of range. The hpf message has to name the accepted limits, 30 Hz to
    // 300 Hz.
    const Case cases[] = {
        {{"--set", "loudness=3"}, "unknown parameter 'loudness'"},
        {{"--set", "hpf=20"}, "hpf takes 30 Hz to 300 Hz"},
        {{"--set", "delayfb=0.9"}, "out of range"},
        {{"--set", "output=loud"}, "not a number"},
        {{"--set", "engage=maybe"}, "not a value of engage"},
        {{"--preset", "Platinum"}, "unknown preset 'Platinum'"},
        {{"--preset", "6"}, "out of range"},
        {{"--load-state", (dir / "orvik.chunk").string()}, "did not accept"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"--plugin", tolvanex};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back((dir / "in.wav").string());
        arguments.push_back((dir / "out.wav").string());
        const RunResult run = runRenderer(arguments);
        EXPECT_EQ(run.exitCode, setting) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // All cases share one output path, so it is checked after each run; a file left by one
        // case would otherwise be blamed on a later one.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
    }
}

}  // namespace
}  // namespace rendertest
