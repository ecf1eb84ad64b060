// vocal-render: runs an audio file through a built plug-in offline, as a host would.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <new>
#include <optional>

#include "AudioFile.h"
#include "CommandLine.h"
#include "CrashCleanup.h"
#include "HostedPlugin.h"
#include "PluginSetup.h"
#include "RenderError.h"
#include "RenderSession.h"

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int) { stopRequested.store(true, std::memory_order_relaxed); }

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int run(int argc, char** argv) {
    using namespace render;
    const RenderOptions options = parseCommandLine(argc, argv);
    if (options.showHelp) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    installStopHandlers();
    crashCleanup::install();

    // The input is checked before the plug-in loads: loading can take a while, a typo should not.
    std::unique_ptr<AudioFileReader> reader;
    if (options.outputPath)
        reader = options.inputPath ? AudioFileReader::open(*options.inputPath) : AudioFileReader::openDemoVocal();

    std::unique_ptr<HostedPlugin> plugin = loadPlugin(options.pluginPath);
    applySettings(*plugin, options);

    if (options.listOnly) {
        const bool changed = options.preset || !options.sets.empty() || options.loadStatePath;
        printListing(*plugin, changed ? "value" : "default", stdout);
        return 0;
    }

    // Output and state file appear together, and only when everything has succeeded.
    std::optional<PendingFile> stateFile;
    if (options.saveStatePath) stateFile.emplace(*options.saveStatePath);
    std::unique_ptr<AudioFileWriter> writer;
    RenderSummary summary;
    if (options.outputPath) {
        const int outputChannels = plugin->outputChannelsFor(reader->format().channels);
        const int format = chooseOutputFormat(*options.outputPath, reader->format().sndfileFormat, options.encoding);
        writer =
            std::make_unique<AudioFileWriter>(*options.outputPath, format, reader->format().sampleRate, outputChannels);
        summary = renderFile(*plugin, *reader, *writer, outputChannels, options, stopRequested);
        summary.output.sndfileFormat = format;
        writer->finish();
    }
    std::vector<unsigned char> state;
    if (stateFile) {
        state = plugin->saveState();
        stateFile->write(state.data(), state.size());
        stateFile->close();
    }
    if (writer) writer->commit();
    if (stateFile) stateFile->commit();

    if (!options.quiet) {
        if (writer) printSummary(summary, reader->name(), *options.outputPath, stdout);
        if (stateFile) std::printf("state   %s (%zu bytes)\n", options.saveStatePath->c_str(), state.size());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const render::RenderError& error) {
        std::fprintf(stderr, "vocal-render: %s\n", error.what());
        return static_cast<int>(error.code());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "vocal-render: out of memory\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vocal-render: internal error: %s\n", error.what());
    }
    return static_cast<int>(render::ExitCode::internalError);
}
