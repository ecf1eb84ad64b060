#pragma once

#include "orvikvocal/vst3/Interfaces.h"

namespace orvik::vst3 {

// The module's one factory, which lives as long as the module: references count nothing.
IPluginFactory* pluginFactory() noexcept;

}  // namespace orvik::vst3
