#pragma once

// Tolvanex, loaded through JUCE's VST3 hosting and driven as a host does, with no renderer
// code involved: bus layout for the file's channels, settings, prepare, blocks, release.

#include <string>
#include <utility>
#include <vector>

#include "RendererTestSupport.h"

namespace rendertest {

// Parameter name -> value in 0..1, as a host automates it.
using NormalisedSettings = std::vector<std::pair<std::string, float>>;

Planar processThroughTolvanexDirectly(const Planar& input, int sampleRate, int blockSize,
                                      const NormalisedSettings& settings);

}  // namespace rendertest
