// vocal-render with OrvikVocal.vst3 (through JUCE's VST3 hosting): knobs set by name or number
// as for the VST 2.4 module, and exactly the samples the VST 2.4 module gives with the same
// settings.

#include <gtest/gtest.h>

#include "RendererTestSupport.h"

namespace rendertest {
namespace {

// Both plug-ins come from build definitions, since the VST 2.4 module serves as the reference for
// the VST3 bundle. This file doesn't compile unless both are defined.
const std::string orvik = ORVIKVOCAL_MODULE_PATH;
const std::string orvikVst3 = ORVIKVOCAL_VST3_BUNDLE_PATH;

// Renders one input file twice with identical arguments except for the plug-in and the output
// name, then compares the two results sample by sample.
TEST(OrvikVst3Render, SameSamplesAsTheVst2ModuleWithTheSameKnobs) {
    struct Case {
        const char* what;
        int channels;
        int sampleRate;
        // Passed to both renders unchanged, so names, lower case and plain indices must select the
        // same knobs in either format.
        std::vector<std::string> settings;
    } const cases[] = {
        {"stereo, home", 2, 48000, {}},
        {"stereo, knobs by name and number", 2, 44100, {"--set", "Comp=0.8", "--set", "out=0.3", "--set", "6=0"}},
        {"mono into both strips", 1, 48000, {"--set", "Delay=1", "--set", "Air=0.65"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own directory, so no output of an earlier case can be read by
        // mistake.
        ScratchDir dir;
        writeAudio(dir / "in.wav", makeTestSignal(c.channels, c.sampleRate, 1.0), c.sampleRate,
                   SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        // Options come first, then the input path and the output path. The half-second tail puts
        // what rings on after the input into the comparison too.
        auto render = [&](const std::string& plugin, const std::string& output) {
            std::vector<std::string> arguments = {"--plugin", plugin, "--block-size", "300", "--tail", "0.5"};
            arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
            arguments.push_back((dir / "in.wav").string());
            arguments.push_back((dir / output).string());
            return runRenderer(arguments);
        };
        const RunResult vst2 = render(orvik, "vst2.wav");
        ASSERT_EQ(vst2.exitCode, 0) << vst2.err;
        const RunResult vst3 = render(orvikVst3, "vst3.wav");
        ASSERT_EQ(vst3.exitCode, 0) << vst3.err;
        const AudioData a = readAudio(dir / "vst2.wav"), b = readAudio(dir / "vst3.wav");
        ASSERT_EQ(b.channels.size(), 2u);
        // Zero tolerance is possible because input and output are float files.
        EXPECT_EQ(maxDifference(a.channels, b.channels), 0.0);
    }
}

// The state file's bytes are not looked at; what counts is that loading them gives the same
// samples.
TEST(OrvikVst3Render, SavedStateRestoresTheKnobs) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", makeTestSignal(2, 48000, 0.5), 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string in = (dir / "in.wav").string(), state = (dir / "state").string();
    const RunResult set = runRenderer({"--plugin", orvikVst3, "--set", "Verb=0.9", "--set", "Low=0.2", "--save-state",
                                       state, in, (dir / "set.wav").string()});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    // Runs without --set, so the values of Verb and Low can come only from the state file.
    const RunResult loaded =
        runRenderer({"--plugin", orvikVst3, "--load-state", state, in, (dir / "loaded.wav").string()});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    EXPECT_EQ(maxDifference(readAudio(dir / "set.wav").channels, readAudio(dir / "loaded.wav").channels), 0.0);
}

TEST(OrvikVst3Render, ListShowsTheKnobsTheBypassAndRefusesValuesOutsideTheirRange) {
    const RunResult list = runRenderer({"--plugin", orvikVst3, "--list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("(VST3)"), std::string::npos) << list.out;
    // The eight knobs keep the names of the VST 2.4 module, and Bypass is listed as a ninth
    // parameter.
    for (const char* knob : {"Low", "Comp", "Air", "Deess", "Body", "Delay", "Verb", "Out", "Bypass"})
        EXPECT_NE(list.out.find(std::string(" ") + knob + " "), std::string::npos) << knob;
    EXPECT_NE(list.out.find("less .. more"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("GOLD"), std::string::npos) << list.out;

    // Covers a value above the range, one below it, text that is no number and a knob that doesn't
    // exist. Each must end with exit code 5, even though --list renders nothing.
    for (const char* wrong : {"Comp=1.5", "Comp=-0.1", "Comp=more", "Sparkle=0.5"}) {
        const RunResult run = runRenderer({"--plugin", orvikVst3, "--list", "--set", wrong});
        EXPECT_EQ(run.exitCode, 5) << wrong << ": " << run.err;
    }
}

}  // namespace
}  // namespace rendertest
