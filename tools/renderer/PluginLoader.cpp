/*
 * Chooses the hosting class for a path by its suffix and by whether it is a folder, after checking
 * that the path exists. The VST3 test comes first, then LV2; other folders are refused, and what
 * remains goes to Vst2Plugin.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "HostedPlugin.h"
#include "Lv2Plugin.h"
#include "NumberText.h"
#include "RenderError.h"
#include "Vst2Plugin.h"
#if VOCAL_RENDER_WITH_VST3
#include "Vst3Plugin.h"
#endif

namespace render {

std::unique_ptr<HostedPlugin> loadPlugin(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw RenderError(ExitCode::pluginLoad, "cannot load plug-in '" + path + "': " + std::strerror(errno));

    // Without this, a path typed as "Gain.vst3/" would miss the suffix tests. A lone "/" is kept.
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const bool isVst3 = trimmed.size() > 5 && equalsIgnoringCase(trimmed.substr(trimmed.size() - 5), ".vst3");
    if (isVst3) {
#if VOCAL_RENDER_WITH_VST3
        return std::make_unique<Vst3Plugin>(trimmed);
#else
        throw RenderError(ExitCode::pluginLoad, "this vocal-render was built without VST3 hosting");
#endif
    }
    const bool isLv2 = trimmed.size() > 4 && equalsIgnoringCase(trimmed.substr(trimmed.size() - 4), ".lv2");
    // A regular file ending in ".lv2" fails this test and is tried as a VST 2.4 module.
    if (isLv2 && S_ISDIR(status.st_mode)) return std::make_unique<Lv2Plugin>(trimmed);
    if (S_ISDIR(status.st_mode))
        throw RenderError(ExitCode::pluginLoad,
                          "'" + path + "' is a folder, not a VST3 bundle, LV2 bundle or VST 2.4 module");
    return std::make_unique<Vst2Plugin>(path);
}

}  // namespace render
