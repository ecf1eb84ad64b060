// Every way a render can fail gives its own exit code, says what went wrong, and leaves no
// output file (and no partial file) behind.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "RendererTestSupport.h"

// POSIX leaves it to the program to declare environ; posix_spawn below gets it so that the
// renderer runs in the test's own environment.
extern char** environ;

namespace rendertest {
namespace {

// It must stay above errorCases: both are initialised at run time, in the order they stand in this
// file, and the rows copy this string.
const std::string orvik = ORVIKVOCAL_MODULE_PATH;

// The enum is unscoped so that its values convert to int, both in the rows of errorCases and when
// compared with the child's exit status.
enum Code { usage = 2, inputFile = 3, pluginLoad = 4, setting = 5, outputFile = 6 };

// The name becomes part of a test name, so it has to be unique among the rows and made of letters
// and digits, without spaces or dashes.
struct ErrorCase {
    const char* name;
    std::vector<std::string> arguments;  // "@" stands for the scratch folder
    int exitCode;
    const char* message;  // a part of the error text
};

// The files in.wav, three.wav, notes.wav, empty.bin and short.bin come from SetUp, and a new row
// that needs another existing file must have it made there. A bare "@" gives the scratch folder
// itself, which is how InputIsFolder passes a directory. The none names are absent on purpose.
const ErrorCase errorCases[] = {
    {"NoPlugin", {"@/in.wav", "@/out.wav"}, usage, "--plugin PATH is required"},
    {"UnknownOption", {"--plugin", orvik, "--loud", "@/in.wav", "@/out.wav"}, usage, "unknown option '--loud'"},
    {"NoOutput", {"--plugin", orvik}, usage, "OUTPUT is missing"},
    {"ListAndSaveState", {"--plugin", orvik, "--list", "--save-state", "@/s.bin"}, usage, "--list writes no state"},
    {"TooManyFiles", {"--plugin", orvik, "@/in.wav", "@/out.wav", "@/more.wav"}, usage, "too many arguments"},
    {"BlockSizeZero", {"--plugin", orvik, "--block-size", "0", "@/in.wav", "@/out.wav"}, usage, "--block-size"},
    {"LeadInNegative", {"--plugin", orvik, "--lead-in", "-1", "@/in.wav", "@/out.wav"}, usage, "--lead-in"},
    {"SetWithoutValue", {"--plugin", orvik, "--set", "Comp", "@/in.wav", "@/out.wav"}, usage, "KEY=VALUE"},
    {"OptionValueMissing", {"--plugin", orvik, "@/in.wav", "@/out.wav", "--preset"}, usage, "--preset needs a value"},
    {"FloatIntoFlac", {"--plugin", orvik, "--encoding", "float", "@/in.wav", "@/out.flac"}, usage, "FLAC cannot hold"},
    {"InputMissing", {"--plugin", orvik, "@/none.wav", "@/out.wav"}, inputFile, "No such file"},
    {"InputIsFolder", {"--plugin", orvik, "@", "@/out.wav"}, inputFile, "is a directory"},
    {"InputNotAudio", {"--plugin", orvik, "@/notes.wav", "@/out.wav"}, inputFile, "not an audio file"},
    {"InputSurround", {"--plugin", orvik, "@/three.wav", "@/out.wav"}, inputFile, "only mono and stereo"},
    {"StateMissing",
     {"--plugin", orvik, "--load-state", "@/none.bin", "@/in.wav", "@/out.wav"},
     inputFile,
     "No such file"},
    {"StateEmpty", {"--plugin", orvik, "--load-state", "@/empty.bin", "@/in.wav", "@/out.wav"}, inputFile, "is empty"},
    {"PluginMissing", {"--plugin", "@/none.so", "@/in.wav", "@/out.wav"}, pluginLoad, "cannot load plug-in"},
    {"PluginNotABinary", {"--plugin", "@/notes.wav", "@/in.wav", "@/out.wav"}, pluginLoad, "cannot load plug-in"},
    {"PluginWithoutEntry", {"--plugin", FAULTY_NO_ENTRY_PATH, "@/in.wav", "@/out.wav"}, pluginLoad, "no VSTPluginMain"},
    {"PluginWithoutEffect",
     {"--plugin", FAULTY_NO_EFFECT_PATH, "@/in.wav", "@/out.wav"},
     pluginLoad,
     "returned no effect"},
    {"PluginWithWrongMagic", {"--plugin", FAULTY_WRONG_MAGIC_PATH, "@/in.wav", "@/out.wav"}, pluginLoad, "wrong magic"},
    {"Vst3BundleMissing", {"--plugin", "@/None.vst3", "@/in.wav", "@/out.wav"}, pluginLoad, "cannot load plug-in"},
    {"UnknownKnob",
     {"--plugin", orvik, "--set", "Shine=0.5", "@/in.wav", "@/out.wav"},
     setting,
     "unknown parameter 'Shine'"},
    {"KnobIndexOutOfRange",
     {"--plugin", orvik, "--set", "8=0.5", "@/in.wav", "@/out.wav"},
     setting,
     "unknown parameter '8'"},
    {"KnobAboveOne", {"--plugin", orvik, "--set", "Comp=1.5", "@/in.wav", "@/out.wav"}, setting, "out of range"},
    {"KnobBelowZero", {"--plugin", orvik, "--set", "Comp=-0.1", "@/in.wav", "@/out.wav"}, setting, "out of range"},
    {"KnobNotANumber", {"--plugin", orvik, "--set", "Comp=lots", "@/in.wav", "@/out.wav"}, setting, "not a number"},
    {"UnknownPreset",
     {"--plugin", orvik, "--preset", "Platinum", "@/in.wav", "@/out.wav"},
     setting,
     "unknown preset 'Platinum'"},
    {"PresetNumberOutOfRange", {"--plugin", orvik, "--preset", "1", "@/in.wav", "@/out.wav"}, setting, "out of range"},
    // Numbers far beyond any integer are refused before they are converted.
    {"PresetNumberHuge",
     {"--plugin", orvik, "--preset", "1e30", "@/in.wav", "@/out.wav"},
     setting,
     "preset number 1e30 is out of range"},
    {"PresetNumberHugeNegative",
     {"--plugin", orvik, "--preset", "-1e300", "@/in.wav", "@/out.wav"},
     setting,
     "out of range"},
    {"KnobIndexHuge",
     {"--plugin", orvik, "--set", "1e30=0.5", "@/in.wav", "@/out.wav"},
     setting,
     "unknown parameter '1e30'"},
    {"StateTooShort",
     {"--plugin", orvik, "--load-state", "@/short.bin", "@/in.wav", "@/out.wav"},
     setting,
     "did not accept"},
    {"OutputFolderMissing", {"--plugin", orvik, "@/in.wav", "@/none/out.wav"}, outputFile, "cannot write"},
    {"StateFolderMissing",
     {"--plugin", orvik, "--save-state", "@/none/s.bin", "@/in.wav", "@/out.wav"},
     outputFile,
     "cannot write"},
};

// GoogleTest finds this through argument-dependent lookup, so it has to be in the same namespace
// as ErrorCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

// GoogleTest builds a new fixture for each row, so every case starts with its own folder and the
// files from one cannot affect the next.
class RendererErrorTest : public testing::TestWithParam<ErrorCase> {
protected:
    void SetUp() override {
        writeAudio(dir / "in.wav", makeTestSignal(1, 48000, 0.2), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        writeAudio(dir / "three.wav", makeTestSignal(3, 48000, 0.1), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // The text serves twice: as an input that is not audio despite its extension, and as a
        // plug-in path that is no binary.
        std::ofstream(dir / "notes.wav") << "these are notes, not audio\n";
        // The temporary stream creates the file and closes it at the end of the statement, leaving
        // it with no bytes.
        std::ofstream(dir / "empty.bin");
        // As the file has content, it gets past the refusal that StateEmpty expects with
        // inputFile; StateTooShort expects the setting code instead.
        std::ofstream(dir / "short.bin", std::ios::binary) << std::string(31, '\x10');
    }

    std::vector<std::string> resolved(const std::vector<std::string>& arguments) const {
        std::vector<std::string> result;
        // Only a leading '@' is replaced: "@/in.wav" becomes the folder's path followed by
        // "/in.wav". An empty argument is passed on unchanged, since a[0] of an empty std::string
        // is the null character.
        for (const std::string& a : arguments) result.push_back(a[0] == '@' ? dir.path().string() + a.substr(1) : a);
        return result;
    }

    ScratchDir dir;
};

TEST_P(RendererErrorTest, FailsWithItsCodeAndMessageAndWritesNothing) {
    const ErrorCase& c = GetParam();
    // Taken after SetUp, so the input files are in the list. runRenderer keeps its captured output
    // in a scratch folder of its own, which is why that does not show up in the comparison below.
    const std::vector<std::string> before = dir.fileNames();

    const RunResult run = runRenderer(resolved(c.arguments));

    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // rfind with position 0 can match only at the very start, so this checks that the error text
    // begins with the program's name.
    EXPECT_EQ(run.err.rfind("vocal-render: ", 0), 0u) << run.err;
    EXPECT_EQ(dir.fileNames(), before);
}

// The lambda names each case after its row, as in
// Cases/RendererErrorTest.FailsWithItsCodeAndMessageAndWritesNothing/NoPlugin, so a single row can
// be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, RendererErrorTest, testing::ValuesIn(errorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(RendererFailure, KeepsAnExistingOutputFileWhenTheRenderFails) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", makeTestSignal(1, 48000, 0.2), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Plain text is enough here, because the test compares the content afterwards; a file that was
    // truncated or replaced would differ even though its name is still there.
    std::ofstream(dir / "out.wav") << "an earlier render";

    const RunResult run =
        runRenderer({"--plugin", orvik, "--set", "Comp=2", (dir / "in.wav").string(), (dir / "out.wav").string()});
    EXPECT_EQ(run.exitCode, setting);
    std::ifstream kept(dir / "out.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "an earlier render");
}

TEST(RendererFailure, PluginCrashLeavesNoFileBehind) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", makeTestSignal(2, 48000, 1.0), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);

    // One second at 48000 Hz in blocks of 64 makes 750 blocks. Both a state file and an audio file
    // are requested, so the listing below shows that neither remains, nor a partial one.
    const RunResult run =
        runRenderer({"--plugin", FAULTY_CRASH_IN_PROCESS_PATH, "--block-size", "64", "--save-state",
                     (dir / "s.bin").string(), (dir / "in.wav").string(), (dir / "out.wav").string()});
    // runRenderer reports a child killed by a signal as 128 plus the signal number, so this holds
    // whether the renderer dies of SIGSEGV or exits with that value itself. On Linux it is 128 +
    // 11 = 139.
    EXPECT_EQ(run.exitCode, 128 + SIGSEGV) << "the crash shows in the exit status";
    EXPECT_EQ(dir.fileNames(), std::vector<std::string>{"in.wav"});
}

TEST(RendererFailure, InterruptRemovesTheUnfinishedOutput) {
    ScratchDir dir;
    // Long enough, in small blocks, to still be rendering when the signal arrives.
    writeAudio(dir / "long.wav", makeTestSignal(2, 48000, 120.0), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // runRenderer returns only when the child has ended, so this test starts the process itself to
    // have its pid while it runs. The 120 seconds hold 5,760,000 frames, which is 360,000 blocks
    // of 16.
    std::vector<std::string> argv{
        VOCAL_RENDER_PATH,         "--plugin", orvik, "--block-size", "16", (dir / "long.wav").string(),
        (dir / "out.wav").string()};
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to /dev/null because nobody reads it here; with an unread pipe the child could
    // block before the signal comes.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Wait for the render to start writing, then interrupt it as Ctrl-C would.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The partial file is recognised by the start of its name, so anything may follow
    // "out.wav.partial". The deadline keeps the test from hanging if no such file ever appears.
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : dir.fileNames()) writing = writing || name.rfind("out.wav.partial", 0) == 0;
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);

    // Checked only after the signal and waitpid, so that a failure here does not return while the
    // child is still writing into a folder that ScratchDir is about to delete.
    ASSERT_TRUE(writing);
    // A process that SIGINT simply kills would fail here. The renderer has to handle the signal,
    // remove its file and exit normally with 130, which is 128 + 2.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(dir.fileNames(), std::vector<std::string>{"long.wav"});
}

}  // namespace
}  // namespace rendertest
