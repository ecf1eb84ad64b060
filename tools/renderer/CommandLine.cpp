/*
 * Turns the argument list into a RenderOptions, or throws a usage error for the first argument
 * that does not fit. One pass over argv splits options from file arguments; options that take a
 * value get it from the same argument or consume the next one, and numbers are checked against the
 * limits in the header as they are read. Rules about the command line as a whole, such as the
 * required plug-in or what may go with --list, are checked after the pass. Files are not opened
 * here, and preset names and parameter keys stay plain text for later code to resolve.
 */
#include "CommandLine.h"

#include <cmath>
#include <string_view>

#include "NumberText.h"
#include "RenderError.h"

namespace render {
namespace {

// Being noreturn, it lets parseEncoding and the value lambda below end in a call to it without a
// return statement after it.
[[noreturn]] void usageError(const std::string& message) {
    throw RenderError(ExitCode::usage, message + " (see --help)");
}

// The match is exact and case-sensitive. SampleEncoding::asInput has no spelling here; it is what
// remains when the option is not given.
SampleEncoding parseEncoding(std::string_view text) {
    if (text == "pcm16") return SampleEncoding::pcm16;
    if (text == "pcm24") return SampleEncoding::pcm24;
    if (text == "pcm32") return SampleEncoding::pcm32;
    if (text == "float") return SampleEncoding::float32;
    usageError("--encoding takes pcm16, pcm24, pcm32 or float, not '" + std::string(text) + "'");
}

std::pair<std::string, std::string> parseAssignment(std::string_view text) {
    // Only the first '=' separates, so a value may contain more of them: "Name=a=b" gives the key
    // "Name" and the value "a=b".
    const size_t equals = text.find('=');
    // A missing '=', an empty key ("=5") and an empty value ("hpf=") are all refused, so both
    // halves of the returned pair have text.
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size())
        usageError("--set takes KEY=VALUE, not '" + std::string(text) + "'");
    return {std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

}  // namespace

// For a repeated option the last one wins, except --set, whose pairs pile up in the order given.
RenderOptions parseCommandLine(int argc, const char* const* argv) {
    RenderOptions options;
    std::vector<std::string> positional;
    bool optionsEnded = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" and an empty argument count as file arguments, as does everything after "--",
        // which lets a file name begin with a dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        // "--name=value" and "--name value" are both accepted.
        std::string_view name = arg;
        // An optional, because "--preset=" has a value that is empty while "--preset" has none yet
        // and must look at the next argument.
        std::optional<std::string_view> inlineValue;
        // Only long options are split, and at the first '=': "--set=hpf=120" becomes the name
        // "--set" and the value "hpf=120". A short "-p=x" stays whole and ends up as an unknown
        // option.
        if (const size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        // Taking the next argument moves the loop's index past it, so each option may call this
        // only once. The next argument is taken even if it starts with a dash: "--lead-in -5"
        // reaches the range check with "-5".
        auto value = [&]() -> std::string {
            if (inlineValue) return std::string(*inlineValue);
            if (i + 1 >= argc) usageError(std::string(name) + " needs a value");
            return argv[++i];
        };
        // Makes "--quiet=no" an error instead of quietly switching the option on.
        auto noValue = [&] {
            if (inlineValue) usageError(std::string(name) + " takes no value");
        };

        if (name == "--help" || name == "-h") {
            noValue();
            options.showHelp = true;
        } else if (name == "--list") {
            noValue();
            options.listOnly = true;
        } else if (name == "--reactivate") {
            noValue();
            options.reactivate = true;
        } else if (name == "--quiet" || name == "-q") {
            noValue();
            options.quiet = true;
        } else if (name == "--plugin" || name == "-p") {
            options.pluginPath = value();
        } else if (name == "--preset") {
            options.preset = value();
        } else if (name == "--set") {
            options.sets.push_back(parseAssignment(value()));
        } else if (name == "--load-state") {
            options.loadStatePath = value();
        } else if (name == "--save-state") {
            options.saveStatePath = value();
        } else if (name == "--block-size") {
            // Kept in a variable since the error message needs the text again and a second value()
            // would consume another argument.
            const std::string text = value();
            const auto number = parseNumber(text);
            // The floor comparison refuses fractions such as 512.5. The range is tested on the
            // double, before the cast, so the cast to int cannot overflow.
            if (!number || *number != std::floor(*number) || *number < 1 || *number > maxBlockSize)
                usageError("--block-size takes a whole number from 1 to " + std::to_string(maxBlockSize) + ", not '" +
                           text + "'");
            options.blockSize = static_cast<int>(*number);
        } else if (name == "--tail") {
            const std::string text = value();
            const auto number = parseNumber(text);
            // Unlike the block size, fractions are fine here: 2.5 is two and a half seconds.
            if (!number || *number < 0 || *number > maxTailSeconds)
                usageError("--tail takes seconds from 0 to 60, not '" + text + "'");
            options.tailSeconds = *number;
        } else if (name == "--lead-in") {
            const std::string text = value();
            const auto number = parseNumber(text);
            // Zero is allowed and means no lead-in. A double holds whole numbers up to the limit
            // of 100,000,000 exactly, so the cast below loses nothing.
            if (!number || *number != std::floor(*number) || *number < 0 || *number > maxLeadInFrames)
                usageError("--lead-in takes a whole number of frames from 0 to " + std::to_string(maxLeadInFrames) +
                           ", not '" + text + "'");
            options.leadInFrames = static_cast<int64_t>(*number);
        } else if (name == "--encoding") {
            options.encoding = parseEncoding(value());
        } else {
            usageError("unknown option '" + std::string(arg) + "'");
        }
    }

    // Comes before the checks for required arguments, so that --help works alone. A malformed
    // option is still an error, as it throws inside the loop.
    if (options.showHelp) return options;
    if (options.pluginPath.empty()) usageError("--plugin PATH is required");

    if (positional.size() > 2) usageError("too many arguments: '" + positional[2] + "'");
    // A single file argument is the output, not the input; inputPath then stays empty, which
    // selects the demo vocal.
    if (positional.size() == 2) {
        options.inputPath = positional[0];
        options.outputPath = positional[1];
    } else if (positional.size() == 1) {
        options.outputPath = positional[0];
    }

    // Without --list a run must produce something: an output file, a saved state, or both.
    if (options.listOnly) {
        if (!positional.empty()) usageError("--list takes no INPUT or OUTPUT");
        if (options.saveStatePath) usageError("--list writes no state; leave out --save-state");
    } else if (!options.outputPath && !options.saveStatePath) {
        usageError("OUTPUT is missing");
    }
    return options;
}

// The raw string keeps its line breaks and spacing as typed, and the literal lives as long as the
// program. It spells out the default and largest block size, which must change together with the
// values in the header.
const char* usageText() {
    return R"(usage: vocal-render --plugin PATH [options] [INPUT] OUTPUT
       vocal-render --plugin PATH --list

Runs an audio file through a built plug-in, as a host would, and writes the result.
PATH is a VST3 bundle (Tolvanex.vst3, OrvikVocal.vst3) or a VST 2.4 module (OrvikVocal.so).
Without INPUT the built-in demo vocal is rendered.

options:
  --list                 print the plug-in's parameters and presets, then exit
  --preset NAME|NUMBER   select a factory preset (numbers count from 0)
  --set KEY=VALUE        set a parameter; repeatable. KEY is the parameter ID or name,
                         VALUE in the parameter's own units (hpf=120, engage=off); for
                         a parameter without units from 0 to 1 (Orvik Vocal: Comp=0.7)
  --load-state FILE      restore a state saved with --save-state before the settings above
  --save-state FILE      write the plug-in's state after all settings; OUTPUT is then optional
  --block-size N         frames per process call, 1 to 8192 (default 512)
  --tail SECONDS         render this much silence after the input, for echoes and reverb
  --reactivate           deactivate and activate the plug-in once before the first block, as
                         hosts do when their transport stops: it starts from cleared memories
                         instead of as a fresh instance
  --lead-in FRAMES       run the plug-in on this much silence first and keep none of its output,
                         as a host that runs it before an export's first frame (default 0)
  --encoding E           output samples: pcm16, pcm24, pcm32 or float (default: as the input)
  --quiet                no progress bar and no summary
  --help                 this text

The output file type follows OUTPUT's extension (.wav, .flac, .aiff, .caf), else the input's.
A mono input stays mono through a plug-in with mono buses; a stereo-only plug-in gets the
mono signal on both inputs and writes stereo.

exit codes: 0 done, 1 internal error, 2 bad command line, 3 input or state file missing,
unreadable or not audio, 4 plug-in failed to load, 5 unknown parameter or preset, value out of
range or state rejected, 6 output or state file not writable, 130 interrupted.
)";
}

}  // namespace render
