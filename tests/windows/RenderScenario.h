#pragma once

// One fixed render through a hosted Tolvanex, run by the Linux build (to write the reference)
// and by the Windows build under Wine (to compare with it), so both see the same input, the
// same parameter changes and the same block sizes.

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace tolvanex::render {
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;
// Long enough for the 120 ms delay set below to feed back twice.
constexpr int numBlocks = 32;
constexpr int numFrames = blockSize * numBlocks;

// Sets the scenario's parameters through the host's parameter objects, prepares the instance
// for stereo at sampleRate and renders numFrames frames of a fixed voice-like test signal.
// Returns the output interleaved (frame by frame); empty when the instance rejects stereo.
std::vector<float> renderScenario(juce::AudioPluginInstance& instance);

// Raw little-endian float32 files, as the reference travels from one build to the other.
bool writeSamples(const std::string& path, const std::vector<float>& samples);
std::vector<float> readSamples(const std::string& path);
}  // namespace tolvanex::render
