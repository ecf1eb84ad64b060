/*
 * Brings a hosted plug-in to the requested settings and prints what it offers. applySettings
 * drives the first part: it reads and restores a state file, resolves and selects a preset, then
 * assigns single parameters, so each later step can override the earlier ones. Failures leave as
 * RenderError, with a code that separates a bad file from a bad setting.
 */
#include "PluginSetup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "NumberText.h"
#include "RenderError.h"

namespace render {
namespace {
// State files are a few bytes to a few kilobytes; anything this large is not one.
constexpr long long maxStateFileSize = 16 * 1024 * 1024;
}  // namespace

int resolvePreset(const std::vector<std::string>& presetNames, const std::string& nameOrNumber) {
    // Names are tried before numbers, so a preset called "3" wins over the preset at index 3.
    // Among equal names the first one is taken.
    for (size_t i = 0; i < presetNames.size(); ++i)
        if (equalsIgnoringCase(presetNames[i], nameOrNumber)) return static_cast<int>(i);
    // "2.0" counts as preset 2, while "1.5" is no index and ends in the unknown preset error
    // below.
    if (const auto number = parseNumber(nameOrNumber); number && *number == std::floor(*number)) {
        // Compared as a double before any conversion, so "1e30" is just out of range.
        if (*number >= 0 && *number < static_cast<double>(presetNames.size())) return static_cast<int>(*number);
        // The last index is size() - 1, which needs a non-empty list; applySettings turns an empty
        // one away before calling.
        throw RenderError(ExitCode::setting, "preset number " + nameOrNumber +
                                                 " is out of range: the presets are 0 to " +
                                                 std::to_string(presetNames.size() - 1));
    }
    std::string known;
    for (size_t i = 0; i < presetNames.size(); ++i) known += (i ? ", \"" : "\"") + presetNames[i] + "\"";
    throw RenderError(ExitCode::setting, "unknown preset '" + nameOrNumber + "' (the presets are " + known + ")");
}

std::vector<unsigned char> readStateFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw RenderError(ExitCode::inputFile, "cannot open state file '" + path + "': " + std::strerror(errno));
    // Checked before opening, so that a folder, pipe or device is never read and a huge file is
    // not pulled into memory.
    if (!S_ISREG(status.st_mode) || status.st_size > maxStateFileSize)
        throw RenderError(ExitCode::inputFile, "'" + path + "' is not a state file");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw RenderError(ExitCode::inputFile, "cannot read state file '" + path + "': " + std::strerror(errno));
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw RenderError(ExitCode::inputFile, "reading state file '" + path + "' failed");
    if (bytes.empty()) throw RenderError(ExitCode::inputFile, "state file '" + path + "' is empty");
    return bytes;
}

void restoreStateChecked(HostedPlugin& plugin, const std::vector<unsigned char>& state, const std::string& path) {
    // Must be taken before restoreState, since it is the reference for telling whether anything
    // moved.
    const std::vector<unsigned char> before = plugin.saveState();
    const HostedPlugin::StateAnswer answer = plugin.restoreState(state);
    // Without an answer, a state the plug-in ignored shows as a saved state that did not move.
    const bool refused =
        answer == HostedPlugin::StateAnswer::refused ||
        (answer == HostedPlugin::StateAnswer::unknown && state != before && plugin.saveState() == before);
    if (refused)
        throw RenderError(ExitCode::setting, plugin.displayName() + " did not accept the state in '" + path + "'");
}

void applySettings(HostedPlugin& plugin, const RenderOptions& options) {
    if (options.loadStatePath)
        restoreStateChecked(plugin, readStateFile(*options.loadStatePath), *options.loadStatePath);
    if (options.preset) {
        // Asked for after the state is restored, so the names are those the plug-in reports in
        // that state.
        const std::vector<std::string> names = plugin.presetNames();
        if (names.empty()) throw RenderError(ExitCode::setting, plugin.displayName() + " has no presets");
        plugin.selectPreset(resolvePreset(names, *options.preset));
    }
    for (const auto& [key, value] : options.sets) plugin.setParameter(key, value);
}

void printListing(HostedPlugin& plugin, const char* valueHeading, std::FILE* out) {
    const std::vector<ParameterDescription> parameters = plugin.describeParameters();
    std::fprintf(out, "%s (%s)\n\nparameters:\n", plugin.displayName().c_str(), plugin.formatName().c_str());

    // The starting widths are the lengths of the headings "ID", "name" and "range", so a column is
    // never narrower than its title.
    size_t idWidth = 2, nameWidth = 4, rangeWidth = 5;
    for (const auto& p : parameters) {
        idWidth = std::max(idWidth, p.id.size());
        nameWidth = std::max(nameWidth, p.name.size());
        rangeWidth = std::max(rangeWidth, p.range.size());
    }
    // The * in a printf width takes an int, not a size_t.
    const int w1 = static_cast<int>(idWidth), w2 = static_cast<int>(nameWidth), w3 = static_cast<int>(rangeWidth);
    std::fprintf(out, "  %-*s  %-*s  %-*s  %s\n", w1, "ID", w2, "name", w3, "range", valueHeading);
    for (const auto& p : parameters)
        std::fprintf(out, "  %-*s  %-*s  %-*s  %s\n", w1, p.id.c_str(), w2, p.name.c_str(), w3, p.range.c_str(),
                     p.currentText.c_str());

    const std::vector<std::string> presets = plugin.presetNames();
    std::fprintf(out, "\npresets:\n");
    // The printed index counts from 0 and is the number resolvePreset accepts.
    for (size_t i = 0; i < presets.size(); ++i) std::fprintf(out, "  %2zu  %s\n", i, presets[i].c_str());
}

}  // namespace render
