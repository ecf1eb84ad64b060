#include "Vst3Loader.h"

namespace vst3host {
juce::String moduleLocation(const juce::String& bundlePath) {
#if JUCE_WINDOWS
    // JUCE 7.0.5 looks for the module's DLL at the path it is given, not inside the bundle.
    const juce::File bundle(bundlePath);
    if (bundle.isDirectory()) {
        const auto inner =
            bundle.getChildFile("Contents").getChildFile("x86_64-win").getChildFile(bundle.getFileName());
        if (inner.existsAsFile()) return inner.getFullPathName();
    }
#endif
    return bundlePath;
}

juce::OwnedArray<juce::PluginDescription> describe(const std::string& bundlePath, std::string& error) {
    juce::MessageManager::getInstance();

    juce::OwnedArray<juce::PluginDescription> types;
    juce::VST3PluginFormat format;
    const auto location = moduleLocation(juce::String(bundlePath));

    if (!format.fileMightContainThisPluginType(location))
        error = "not a VST3 bundle";
    else {
        format.findAllTypesForFile(types, location);
        if (types.isEmpty()) error = "no plug-in class could be read from the module";
    }

    return types;
}
}  // namespace vst3host

std::unique_ptr<juce::AudioPluginInstance> loadVst3Instance(const std::string& bundlePath, std::string& error,
                                                            double sampleRate, int blockSize) {
    const auto types = vst3host::describe(bundlePath, error);
    if (types.isEmpty()) return nullptr;

    juce::VST3PluginFormat format;
    juce::String message;
    auto instance = format.createInstanceFromDescription(*types.getFirst(), sampleRate, blockSize, message);

    if (instance == nullptr)
        error = message.isNotEmpty() ? message.toStdString() : std::string("the plug-in could not be instantiated");

    return instance;
}
