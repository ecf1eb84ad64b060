// What the renderer feeds a plug-in from unusual inputs: a mono file into a stereo-only effect,
// and a file without a single frame.

#include <gtest/gtest.h>

#include "RendererTestSupport.h"

namespace rendertest {
namespace {

// A third-party effect reads both of its inputs: the mono channel must be on each, as a host
// gives it, not a null pointer on the second.
TEST(RenderInput, MonoFileReachesBothInputsOfAStereoEffect) {
    ScratchDir dir;
    const Planar mono = makeTestSignal(1, 48000, 0.5);
    writeAudio(dir / "in.wav", mono, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    const RunResult run =
        runRenderer({"--plugin", FAULTY_NEEDS_EVERY_INPUT_PATH, (dir / "in.wav").string(), (dir / "out.wav").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const AudioData rendered = readAudio(dir / "out.wav");
    ASSERT_EQ(rendered.channels.size(), 2u);
    EXPECT_EQ(maxDifference({rendered.channels[0]}, mono), 0.0);
    EXPECT_EQ(maxDifference({rendered.channels[1]}, mono), 0.0);
}

TEST(RenderInput, EmptyFileSaysNoAudioInsteadOfASpeed) {
    ScratchDir dir;
    writeAudio(dir / "empty.wav", Planar(2), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);

    const RunResult run =
        runRenderer({"--plugin", ORVIKVOCAL_MODULE_PATH, (dir / "empty.wav").string(), (dir / "out.wav").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("time    no audio\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("real-time factor"), std::string::npos) << run.out;
    EXPECT_EQ(readAudio(dir / "out.wav").frames(), 0u);

    // A tail is audio to time.
    const RunResult tail = runRenderer({"--plugin", ORVIKVOCAL_MODULE_PATH, "--tail", "0.5",
                                        (dir / "empty.wav").string(), (dir / "tail.wav").string()});
    ASSERT_EQ(tail.exitCode, 0) << tail.err;
    EXPECT_NE(tail.out.find("0.50 s of audio"), std::string::npos) << tail.out;
    EXPECT_NE(tail.out.find("real-time factor"), std::string::npos) << tail.out;
}

}  // namespace
}  // namespace rendertest
