/*
 * Hosts three stereo LV2 plug-ins through lilv and runs them in series on a block, in place.
 * Loading sets up the host features and options, then finds, instantiates, connects and activates
 * each plug-in; any failure gives a reason and no chain. Processing reconnects the audio ports for
 * each block and hands one plug-in's output to the next. The plug-ins hold plain addresses into
 * the implementation object, so that object stays in one place on the heap until they are freed.
 */
#include "LspChain.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <vector>

namespace bench {
namespace {

// The order is the signal path, and each index is also the plug-in's slot in the chain.
constexpr const char* kPluginUris[] = {
    "http://lsp-plug.in/plugins/lv2/gate_stereo",
    "http://lsp-plug.in/plugins/lv2/compressor_stereo",
    "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo",
};
// Capacity of each atom port, header included; a multiple of 8, because the storage is made of
// 64-bit words.
constexpr std::size_t kAtomBytes = 8192;

// Numbers URIs from 1 in order of first request, since LV2 reserves 0 for failure. A repeated URI
// keeps its number: emplace does not replace an entry. The handle points to this object, so it
// must not be copied or moved.
class UridMap {
public:
    UridMap() {
        map.handle = this;
        // A lambda without captures converts to the C function pointer LV2 expects, so it reaches
        // the object through the handle.
        map.map = [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
            auto& self = *static_cast<UridMap*>(handle);
            const auto [it, added] = self.ids.emplace(uri, static_cast<LV2_URID>(self.ids.size() + 1));
            return it->second;
        };
    }
    LV2_URID_Map map{};

private:
    std::map<std::string, LV2_URID> ids;
};

// One instance with every port connected: audio to the chain's buffers, controls to their
// defaults, atom ports to empty sequences, anything else to scratch memory.
struct Plugin {
    // Control and atom storage is connected by address, so these vectors must not be resized once
    // the ports are connected.
    LilvInstance* instance = nullptr;
    std::vector<uint32_t> audioIn, audioOut;
    std::vector<uint32_t> atomOut;
    std::vector<float> controls;
    std::vector<std::vector<uint64_t>> atoms;  // one per port, 8-byte aligned
    std::vector<float> spare;
};

}  // namespace

// The feature list points at members of this same object, so a copy or move would leave it
// pointing at the old one.
struct LspChain::Impl {
    LilvWorld* world = lilv_world_new();
    UridMap urids;
    int32_t maxBlock = 0;
    int32_t nominalBlock = 0;
    float rateOption = 0.0f;
    LV2_URID chunk = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{LV2_URID__map, nullptr};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[4]{&mapFeature, &optionsFeature, &boundedFeature, nullptr};
    Plugin plugins[3];
    std::vector<float> between[2][2];  // [stage][channel]: gate -> compressor -> equaliser

    // Instances go before the world that holds their plug-in descriptions. After a failed load,
    // slots that were never filled are null and skipped.
    ~Impl() {
        for (Plugin& p : plugins) {
            if (p.instance != nullptr) {
                lilv_instance_deactivate(p.instance);
                lilv_instance_free(p.instance);
            }
        }
        lilv_world_free(world);
    }

    bool add(Plugin& p, const char* uri, double rate, std::string& why);
};

// On failure it fills in the reason and returns false; an instance already created stays in the
// slot for the destructor to free.
bool LspChain::Impl::add(Plugin& p, const char* uri, double rate, std::string& why) {
    LilvNode* uriNode = lilv_new_uri(world, uri);
    // The description belongs to the world and is not freed here; only the URI node used for the
    // search is.
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode);
    lilv_node_free(uriNode);
    if (plugin == nullptr) {
        why = std::string("not installed (") + uri + ")";
        return false;
    }
    p.instance = lilv_plugin_instantiate(plugin, rate, features);
    if (p.instance == nullptr) {
        why = std::string("cannot instantiate ") + uri;
        return false;
    }
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    const uint32_t count = lilv_plugin_get_num_ports(plugin);
    p.controls.assign(count, 0.0f);
    p.atoms.resize(count);
    // Each port gets its own slice of maxBlock floats: with a block of 512, port 3 starts at float
    // 1536.
    p.spare.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(maxBlock), 0.0f);
    const LV2_URID sequence = urids.map.map(urids.map.handle, LV2_ATOM__Sequence);
    for (uint32_t i = 0; i < count; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool in = lilv_port_is_a(plugin, port, input);
        // Audio ports are only noted here, in index order, because their buffers are chosen for
        // each block. The first of each pair becomes left, the second right.
        if (lilv_port_is_a(plugin, port, audio)) {
            (in ? p.audioIn : p.audioOut).push_back(i);
        } else if (lilv_port_is_a(plugin, port, control)) {
            // A port with no default leaves the node null and its control at 0; lilv accepts a
            // null node when freeing.
            LilvNode* def = nullptr;
            lilv_port_get_range(plugin, port, &def, nullptr, nullptr);
            if (def != nullptr) p.controls[i] = lilv_node_as_float(def);
            lilv_node_free(def);
            lilv_instance_connect_port(p.instance, i, &p.controls[i]);
        } else if (lilv_port_is_a(plugin, port, atom)) {
            p.atoms[i].assign(kAtomBytes / 8, 0);
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(p.atoms[i].data());
            seq->atom.type = sequence;
            // An atom's size leaves out its own header, so a sequence with no events is just the
            // size of its body header.
            seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
            if (!in) p.atomOut.push_back(i);
            lilv_instance_connect_port(p.instance, i, p.atoms[i].data());
        } else {
            lilv_instance_connect_port(p.instance, i, p.spare.data() + i * maxBlock);
        }
    }
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(atom);
    lilv_node_free(input);
    // Processing uses exactly two indices each way, so a plug-in with extra audio inputs, such as
    // a sidechain, is refused.
    if (p.audioIn.size() != 2 || p.audioOut.size() != 2) {
        why = std::string("not a stereo plug-in: ") + uri;
        return false;
    }
    lilv_instance_activate(p.instance);
    return true;
}

LspChain::LspChain(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
// Defined here, where the implementation type is complete, as unique_ptr needs that to delete it.
LspChain::~LspChain() = default;

// The host data is filled in before the first instantiation, because plug-ins read it while they
// are created. An early return destroys the partly built chain through its unique_ptr.
std::unique_ptr<LspChain> LspChain::load(double rate, int32_t maxBlock, std::string& why) {
    auto impl = std::make_unique<Impl>();
    impl->maxBlock = maxBlock;
    impl->nominalBlock = maxBlock;
    impl->rateOption = static_cast<float>(rate);
    impl->mapFeature.data = &impl->urids.map;
    LV2_URID_Map& map = impl->urids.map;
    const LV2_URID intType = map.map(map.handle, LV2_ATOM__Int);
    const LV2_URID floatType = map.map(map.handle, LV2_ATOM__Float);
    impl->chunk = map.map(map.handle, LV2_ATOM__Chunk);
    impl->options = {
        {LV2_OPTIONS_INSTANCE, 0, map.map(map.handle, LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType,
         &impl->maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, map.map(map.handle, LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType,
         &impl->nominalBlock},
        {LV2_OPTIONS_INSTANCE, 0, map.map(map.handle, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof(float),
         floatType, &impl->rateOption},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    // Taken after the list is filled, since the assignment can move its storage. The final zero
    // entry marks the end for the plug-ins.
    impl->optionsFeature.data = impl->options.data();
    // The installed plug-ins must be discovered before add can look them up by URI.
    lilv_world_load_all(impl->world);
    for (int k = 0; k < 3; ++k)
        if (!impl->add(impl->plugins[k], kPluginUris[k], rate, why)) return nullptr;
    for (auto& stage : impl->between)
        for (auto& channel : stage) channel.assign(static_cast<std::size_t>(maxBlock), 0.0f);
    return std::unique_ptr<LspChain>(new LspChain(std::move(impl)));
}

// The frame count must not exceed the maxBlock given to load: the buffers between the stages hold
// no more, and the plug-ins were told that limit.
void LspChain::process(float* left, float* right, int32_t n) noexcept {
    Impl& d = *impl;
    float* in[2] = {left, right};
    for (int k = 0; k < 3; ++k) {
        Plugin& p = d.plugins[k];
        // The first two plug-ins write to the intermediate buffers and the last writes back to the
        // caller's, so the caller's input is still intact when the first one reads it.
        float* out[2] = {k < 2 ? d.between[k][0].data() : left, k < 2 ? d.between[k][1].data() : right};
        for (int c = 0; c < 2; ++c) {
            lilv_instance_connect_port(p.instance, p.audioIn[c], in[c]);
            lilv_instance_connect_port(p.instance, p.audioOut[c], out[c]);
        }
        // By LV2 convention an output atom port must state its free space before each run, and the
        // plug-in then overwrites that header. Here the space is 8192 - 8 = 8184 bytes.
        for (uint32_t port : p.atomOut) {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(p.atoms[port].data());
            seq->atom.type = d.chunk;
            seq->atom.size = static_cast<uint32_t>(kAtomBytes - sizeof(LV2_Atom));
        }
        lilv_instance_run(p.instance, static_cast<uint32_t>(n));
        in[0] = out[0];
        in[1] = out[1];
    }
}

}  // namespace bench
