#pragma once

#include "orvikvocal/clap/ClapInterface.h"

namespace orvik {

// The one plug-in of the module, as the factory lists it.
extern const clap_plugin_descriptor kClapDescriptor;

// The factory; get_factory hands it out under CLAP_PLUGIN_FACTORY_ID.
extern const clap_plugin_factory kClapFactory;

}  // namespace orvik
