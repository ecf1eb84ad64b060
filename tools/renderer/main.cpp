// vocal-render: runs an audio file through a built plug-in offline, as a host would.

#include <csignal>
#include <cstdio>
#include <new>

#include "AudioFile.h"
#include "CommandLine.h"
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

    if (options.outputPath) {
        const RenderSummary summary = renderFile(*plugin, *reader, *options.outputPath, options, stopRequested);
        if (!options.quiet) printSummary(summary, reader->name(), *options.outputPath, stdout);
    }
    // Written last, so that a failed render leaves no new files at all.
    if (options.saveStatePath) {
        const std::vector<unsigned char> state = plugin->saveState();
        writeFileAtomically(*options.saveStatePath, state.data(), state.size());
        if (!options.quiet) std::printf("state   %s (%zu bytes)\n", options.saveStatePath->c_str(), state.size());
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
