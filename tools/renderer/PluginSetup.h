#pragma once

// Putting a loaded plug-in into the state the command line asks for, and describing it.

#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "HostedPlugin.h"

namespace render {

// The preset index for a name (any case) or a number counted from 0; throws
// RenderError(ExitCode::setting) listing the presets when neither matches.
int resolvePreset(const std::vector<std::string>& presetNames, const std::string& nameOrNumber);

// Throws RenderError(ExitCode::inputFile) when the file is missing, unreadable or empty.
std::vector<unsigned char> readStateFile(const std::string& path);

// Restores the state and checks that the plug-in took it, from the plug-in's answer where the
// format has one, else from its saved state, which a state it ignores leaves as it was. A
// refused state is reported as RenderError(ExitCode::setting).
void restoreStateChecked(HostedPlugin& plugin, const std::vector<unsigned char>& state, const std::string& path);

// State, then preset, then the --set assignments in order.
void applySettings(HostedPlugin& plugin, const RenderOptions& options);

// `valueHeading` names the last column: "default" for a fresh instance, "value" after settings.
void printListing(HostedPlugin& plugin, const char* valueHeading, std::FILE* out);

}  // namespace render
