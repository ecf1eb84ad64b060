// The module's exports: GetPluginFactory, and the load and unload calls a VST3 host makes on each
// platform (ModuleEntry and ModuleExit on Linux, InitDll and ExitDll on Windows), which have
// nothing to do. Windows exports them through OrvikVocal.vst3.def, Linux through
// OrvikVocalVst3.map; nothing else is visible.

#include "orvikvocal/vst3/Factory.h"

extern "C" {

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
    Steinberg::IPluginFactory* factory = orvik::vst3::pluginFactory();
    factory->addRef();
    return factory;
}

#if SMTG_OS_WINDOWS
SMTG_EXPORT_SYMBOL bool InitDll() { return true; }
SMTG_EXPORT_SYMBOL bool ExitDll() { return true; }
#else
SMTG_EXPORT_SYMBOL bool ModuleEntry(void*) { return true; }
SMTG_EXPORT_SYMBOL bool ModuleExit() { return true; }
#endif

}  // extern "C"
