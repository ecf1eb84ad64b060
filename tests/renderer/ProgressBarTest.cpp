// The progress bar appears on a terminal for long files only; RendererErrorTest and
// OrvikRenderTest check that nothing is drawn when stderr is not a terminal.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RendererTestSupport.h"

namespace rendertest {
namespace {

// Runs vocal-render with stdout and stderr on a pseudo-terminal; returns all it wrote there.
std::string runOnTerminal(const std::vector<std::string>& arguments, int& exitCode) {
    // These strings own the bytes that raw points into, so argv must not grow or change once raw
    // is filled. Both are built before the fork, which leaves the child nothing to do but execv.
    std::vector<std::string> argv{VOCAL_RENDER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    // The child already has the pseudo-terminal as stdin, stdout and stderr. If execv returns,
    // _exit ends the copied process without running the test program's exit handlers or flushing
    // its buffers a second time; 127 is the shell's code for a command that could not be run.
    if (pid == 0) {
        execv(raw[0], raw.data());
        _exit(127);
    }
    // The output is drained before waitpid, because a child that fills the terminal's buffer
    // blocks until somebody reads. When the child's side closes, Linux makes read fail with EIO
    // instead of returning 0, and the test for > 0 ends the loop on both.
    std::string output;
    char chunk[4096];
    ssize_t n;
    while ((n = read(terminal, chunk, sizeof chunk)) > 0) output.append(chunk, static_cast<size_t>(n));
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

TEST(RenderProgress, DrawnOnATerminalForFilesLongerThanFiveSeconds) {
    ScratchDir dir;
    writeAudio(dir / "long.wav", makeTestSignal(1, 22050, 8.0), 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeAudio(dir / "short.wav", makeTestSignal(1, 22050, 2.0), 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    int exitCode = -1;

    const std::string longRun = runOnTerminal(
        {"--plugin", ORVIKVOCAL_MODULE_PATH, (dir / "long.wav").string(), (dir / "out.wav").string()}, exitCode);
    EXPECT_EQ(exitCode, 0) << longRun;
    EXPECT_NE(longRun.find("rendering ["), std::string::npos) << longRun;
    EXPECT_NE(longRun.find("100%"), std::string::npos) << longRun;
    EXPECT_NE(longRun.find("real-time factor"), std::string::npos) << longRun;

    const std::string shortRun = runOnTerminal(
        {"--plugin", ORVIKVOCAL_MODULE_PATH, (dir / "short.wav").string(), (dir / "out.wav").string()}, exitCode);
    EXPECT_EQ(exitCode, 0) << shortRun;
    EXPECT_EQ(shortRun.find("rendering ["), std::string::npos) << shortRun;

    const std::string quietRun = runOnTerminal(
        {"--plugin", ORVIKVOCAL_MODULE_PATH, "--quiet", (dir / "long.wav").string(), (dir / "out.wav").string()},
        exitCode);
    // With --quiet not even the closing summary may appear, hence the comparison with an empty
    // string.
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(quietRun, "");
}

}  // namespace
}  // namespace rendertest
