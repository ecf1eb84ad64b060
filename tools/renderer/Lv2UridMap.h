#pragma once

// The host's urid:map and urid:unmap features: URIs to small integers and back, for as long as
// the map lives. Not thread-safe: the renderer and the test hosts call plug-ins from one thread.

#include <lv2/urid/urid.h>

#include <deque>
#include <string>
#include <unordered_map>

namespace render {

class Lv2UridMap {
public:
    Lv2UridMap() = default;
    Lv2UridMap(const Lv2UridMap&) = delete;
    Lv2UridMap& operator=(const Lv2UridMap&) = delete;

    LV2_URID map(const char* uri) {
        const auto [entry, added] = ids_.try_emplace(uri, static_cast<LV2_URID>(uris_.size() + 1));
        if (added) uris_.push_back(entry->first);
        return entry->second;
    }
    const char* unmap(LV2_URID id) const { return id >= 1 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr; }

    LV2_URID_Map* mapFeatureData() { return &mapData_; }
    LV2_URID_Unmap* unmapFeatureData() { return &unmapData_; }

private:
    std::unordered_map<std::string, LV2_URID> ids_;
    std::deque<std::string> uris_;  // index id - 1; a deque keeps c_str() valid as it grows
    LV2_URID_Map mapData_{
        this, [](LV2_URID_Map_Handle self, const char* uri) { return static_cast<Lv2UridMap*>(self)->map(uri); }};
    LV2_URID_Unmap unmapData_{
        this, [](LV2_URID_Unmap_Handle self, LV2_URID id) { return static_cast<const Lv2UridMap*>(self)->unmap(id); }};
};

}  // namespace render
