#pragma once

// Loads VST3 plug-ins through JUCE's VST3 hosting. The JUCE modules behind it are compiled once,
// in the vst3_hosting library, for every tool that hosts a VST3.
//
// Call these on the thread that runs JUCE's message loop (in a console tool: the main thread);
// the first call creates JUCE's MessageManager if there is none.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

namespace vst3host {
// The path JUCE's VST3 format wants for a bundle: the bundle folder on Linux, the module file
// inside it (Contents/x86_64-win/<name>.vst3) on Windows. Other paths are returned unchanged.
juce::String moduleLocation(const juce::String& bundlePath);

// The plug-in classes that the module offers, as JUCE describes them; empty, with a reason in
// error, when the module cannot be loaded or scanned.
juce::OwnedArray<juce::PluginDescription> describe(const std::string& bundlePath, std::string& error);
}  // namespace vst3host

// Creates an instance of the first plug-in class of the bundle, set up for the given rate and
// block size. Returns null, with a reason in error, when that fails.
std::unique_ptr<juce::AudioPluginInstance> loadVst3Instance(const std::string& bundlePath, std::string& error,
                                                            double sampleRate = 44100.0, int blockSize = 512);
