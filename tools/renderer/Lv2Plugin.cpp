/*
 * Hosts the plug-in of one LV2 bundle through lilv. The constructor reads the ports, parameters
 * and presets from the bundle's RDF data and makes a first instance that only takes settings;
 * startProcessing captures that instance's state and moves it into a new one made for the real
 * sample rate and block size. A setting travels one of two ways: control ports read a float that
 * the instance is connected to, while message parameters wait in a list until the next run carries
 * them in as patch:Set events. The port values belong to Impl rather than to the instance, so they
 * outlive a change of instance.
 */
#include "Lv2Plugin.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "Lv2UridMap.h"
#include "NumberText.h"
#include "RenderError.h"

namespace render {

namespace {

constexpr const char* kRdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* kRdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";
// Room for the parameter messages of one block, when a plug-in states no minimum.
constexpr size_t kDefaultAtomBufferSize = 8192;
// Instances made before the file's rate and block size are known, to take the settings.
constexpr double kSettingsSampleRate = 48000.0;
constexpr int kSettingsBlockSize = 512;

// lilv's nodes, freed when they go out of scope.
struct NodeDeleter {
    void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;
// A node taken out of a set, for instance with lilv_nodes_get_first, belongs to the set and must
// not be freed on its own. That is why such nodes are plain pointers below and the sets are the
// owners.
struct NodesDeleter {
    void operator()(LilvNodes* nodes) const { lilv_nodes_free(nodes); }
};
using Nodes = std::unique_ptr<LilvNodes, NodesDeleter>;
// unique_ptr skips the deleter for null, so the result of a lilv call that failed can be wrapped
// directly and tested afterwards.
struct StateDeleter {
    void operator()(LilvState* state) const { lilv_state_free(state); }
};
using State = std::unique_ptr<LilvState, StateDeleter>;

// Copies the text, so the result may outlive the node; a missing node gives an empty string.
std::string nodeText(const LilvNode* node) { return node != nullptr ? lilv_node_as_string(node) : ""; }

// RDF may write a bound as 1 or as 1.0, and lilv types the two differently, hence both tests. A
// missing or non-numeric node gives the fallback.
float nodeFloat(const LilvNode* node, float fallback) {
    return node != nullptr && lilv_node_is_float(node) ? lilv_node_as_float(node)
           : node != nullptr && lilv_node_is_int(node) ? static_cast<float>(lilv_node_as_int(node))
                                                       : fallback;
}

// Text order with runs of digits compared by their numbers: "preset2" before "preset10".
bool naturalLess(const std::string& a, const std::string& b) {
    // Two positions, because digit runs of different length would put a common index out of step.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t iEnd = i, jEnd = j;
            while (iEnd < a.size() && std::isdigit(static_cast<unsigned char>(a[iEnd]))) ++iEnd;
            while (jEnd < b.size() && std::isdigit(static_cast<unsigned char>(b[jEnd]))) ++jEnd;
            const std::string x = a.substr(i, iEnd - i), y = b.substr(j, jEnd - j);
            // With no leading zeros the longer run is the larger number: for "preset2" and
            // "preset10" the runs are "2" and "10", and 1 < 2 digits decides. Runs of equal length
            // compare correctly as text, and nothing is converted, so long runs cannot overflow.
            if (x.size() != y.size()) return x.size() < y.size();  // no leading zeros in JUCE's
            if (x != y) return x < y;
            i = iEnd;
            j = jEnd;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // At least one string is used up here, so this is true only when a ended first: a prefix sorts
    // before the longer text, and equal strings give false, as std::sort requires.
    return a.size() - i < b.size() - j;
}

std::string formatValue(float value) {
    char text[32];
    // %g gives up to six significant digits without trailing zeros, so 300 prints as "300" and 0.5
    // as "0.5"; the longest result fits the 32 bytes easily.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// A value a control carries: a control port, or a parameter set through patch:Set messages.
struct Control {
    // Exactly one of port and parameter identifies the target: a control port has port >= 0 and
    // parameter 0, a message parameter has port -1 and a mapped URID.
    std::string id;    // the port's symbol, or the part of the parameter's URI after its last ':' or '#'
    std::string name;  // lv2:name or rdfs:label
    float minimum = 0.0f, maximum = 1.0f, value = 0.0f;
    std::vector<std::pair<std::string, float>> scalePoints;  // labelled values ("On", 1)
    int port = -1;                                           // control port index, or -1
    LV2_URID parameter = 0;                                  // patch:Set property, for a parameter
};

enum class PortKind { audioIn, audioOut, controlIn, controlOut, atomIn, atomOut };

// One entry per port of the plug-in, at the port's LV2 index. The instance holds pointers to value
// and into atomBuffer, so neither the vector of ports nor these buffers may be resized while an
// instance is connected.
struct Port {
    PortKind kind = PortKind::controlIn;
    float value = 0.0f;                // control ports
    std::vector<uint64_t> atomBuffer;  // atom ports, 8-byte aligned
};

}  // namespace

// Holds everything lilv needs for one plug-in. Several members point at others (features, options,
// the connected ports), so an Impl has to stay at its address and is kept behind a unique_ptr.
struct Lv2Plugin::Impl {
    explicit Impl(const std::string& bundlePath);
    ~Impl();

    void instantiate(double sampleRate, int maxBlockSize);
    void freeInstance();
    // Runs an empty block, so that parameter messages waiting for the plug-in reach it, and
    // reads the parameter values it reports back. Only where needed: a plug-in's state may move
    // with every run, also an empty one, and the render must start where a host's would.
    void exchangeMessages();
    void prepareAtomPorts();
    void readAtomOutput();
    State captureState();
    void restore(const LilvState* state);
    Control* findControl(const std::string& key);

    // Owns the data behind plugin, which is only borrowed from it, so it has to be freed last.
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    // Declared ahead of the URIDs at the end of the struct, since members are initialised in order
    // and those initialisers already call map().
    Lv2UridMap urids;
    LV2_Atom_Forge forge{};

    std::vector<Port> ports;
    std::vector<Control> controls;
    // Holds indices into controls. Setting a parameter twice lists it twice, but the value is read
    // when the message is written, so both messages carry the latest one.
    std::vector<size_t> pendingParameters;  // controls whose value the plug-in has not seen yet
    std::vector<const LilvNode*> presets;
    std::vector<std::string> presetLabels;

    // The option list hands the plug-in pointers to these four values, so they must be members and
    // not locals of instantiate(). The rate has a second copy because its option is declared as a
    // float.
    double sampleRate = kSettingsSampleRate;
    int32_t maxBlockSize = kSettingsBlockSize;
    int32_t minBlockSize = 1;
    float sampleRateOption = 0.0f;
    std::vector<float> silence, discard;  // audio for the ports outside a render's own buffers
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{LV2_URID__map, nullptr}, unmapFeature{LV2_URID__unmap, nullptr};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // LV2 wants a list of pointers ended by a null. The data fields behind them are filled in
    // later: map and unmap by the constructor, the options by instantiate().
    const LV2_Feature* features[5]{&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};
    bool active = false;
    int inputChannels = 2;

    // Mapped once, so that the code that runs for each block compares integers and never looks up
    // a URI.
    LV2_URID atomSequence = urids.map(LV2_ATOM__Sequence), atomChunk = urids.map(LV2_ATOM__Chunk),
             atomFloat = urids.map(LV2_ATOM__Float), atomInt = urids.map(LV2_ATOM__Int),
             atomObject = urids.map(LV2_ATOM__Object), patchSet = urids.map(LV2_PATCH__Set),
             patchProperty = urids.map(LV2_PATCH__property), patchValue = urids.map(LV2_PATCH__value);
};

Lv2Plugin::Impl::Impl(const std::string& bundlePath) {
    // The features, the forge and the saved states must share one URID table; a number from
    // another table would name a different URI or none.
    mapFeature.data = urids.mapFeatureData();
    unmapFeature.data = urids.unmapFeatureData();
    lv2_atom_forge_init(&forge, urids.mapFeatureData());

    std::string folder = bundlePath;
    // A bundle's URI names a folder and ends in a slash. Without it, the comparison with each
    // plug-in's bundle URI below would fail for a path typed as "name.lv2".
    if (folder.empty() || folder.back() != '/') folder += '/';
    const Node bundle{lilv_new_file_uri(world, nullptr, folder.c_str())};
    // Loads just this bundle, not the plug-ins installed on the system.
    lilv_world_load_bundle(world, bundle.get());
    const LilvPlugins* all = lilv_world_get_all_plugins(world);
    LILV_FOREACH(plugins, i, all) {
        const LilvPlugin* candidate = lilv_plugins_get(all, i);
        // The first plug-in found in the bundle is taken, should it hold several.
        if (lilv_node_equals(lilv_plugin_get_bundle_uri(candidate), bundle.get())) {
            plugin = candidate;
            break;
        }
    }
    if (plugin == nullptr) throw RenderError(ExitCode::pluginLoad, "no LV2 plug-in in '" + bundlePath + "'");

    const Node inputPort{lilv_new_uri(world, LV2_CORE__InputPort)};
    const Node outputPort{lilv_new_uri(world, LV2_CORE__OutputPort)};
    const Node audioPort{lilv_new_uri(world, LV2_CORE__AudioPort)};
    const Node controlPort{lilv_new_uri(world, LV2_CORE__ControlPort)};
    const Node atomPort{lilv_new_uri(world, LV2_ATOM__AtomPort)};
    const Node optional{lilv_new_uri(world, LV2_CORE__connectionOptional)};
    const Node minimumSize{lilv_new_uri(world, LV2_RESIZE_PORT__minimumSize)};
    const Node enabled{lilv_new_uri(world, LV2_CORE__enabled)};
    const Node freeWheeling{lilv_new_uri(world, LV2_CORE__freeWheeling)};
    const Node notOnGui{lilv_new_uri(world, LV2_PORT_PROPS__notOnGUI)};
    const Node designation{lilv_new_uri(world, LV2_CORE__designation)};

    const uint32_t count = lilv_plugin_get_num_ports(plugin);
    // Sized once, before the first instance is connected to any of these entries.
    ports.resize(count);
    for (uint32_t p = 0; p < count; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        const bool input = lilv_port_is_a(plugin, port, inputPort.get());
        Port& entry = ports[p];
        if (lilv_port_is_a(plugin, port, audioPort.get())) {
            entry.kind = input ? PortKind::audioIn : PortKind::audioOut;
        } else if (lilv_port_is_a(plugin, port, atomPort.get())) {
            entry.kind = input ? PortKind::atomIn : PortKind::atomOut;
            const Nodes sizes{lilv_port_get_value(plugin, port, minimumSize.get())};
            const LilvNode* size = sizes ? lilv_nodes_get_first(sizes.get()) : nullptr;
            // The plug-in's stated minimum can enlarge the buffer but not shrink it below the
            // default.
            const size_t bytes =
                std::max(kDefaultAtomBufferSize, size != nullptr ? static_cast<size_t>(lilv_node_as_int(size)) : 0);
            // Rounds up to whole 8-byte words: 8192 bytes take 1024 words, 8193 would take 1025.
            entry.atomBuffer.assign((bytes + 7) / 8, 0);
        } else if (lilv_port_is_a(plugin, port, controlPort.get())) {
            entry.kind = input ? PortKind::controlIn : PortKind::controlOut;
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            // Hands over up to three nodes that the caller frees; a bound the plug-in does not
            // state stays null and gets the fallback of nodeFloat.
            lilv_port_get_range(plugin, port, &def, &min, &max);
            entry.value = nodeFloat(def, 0.0f);
            Control control;
            // The symbol belongs to the plug-in's data and is only copied, whereas the name below
            // is a new node that has to be freed.
            control.id = nodeText(lilv_port_get_symbol(plugin, port));
            const Node name{lilv_port_get_name(plugin, port)};
            control.name = nodeText(name.get());
            control.minimum = nodeFloat(min, 0.0f);
            control.maximum = nodeFloat(max, 1.0f);
            control.value = entry.value;
            control.port = static_cast<int>(p);
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);
            const Nodes designations{lilv_port_get_value(plugin, port, designation.get())};
            const LilvNode* role = designations ? lilv_nodes_get_first(designations.get()) : nullptr;
            // The host's own switches: on for the whole render, a file render is not real time.
            if (role != nullptr && lilv_node_equals(role, enabled.get())) {
                // These two switches are not added to controls, so they are neither listed nor
                // open to --set, and a restored state cannot turn them off.
                entry.value = 1.0f;
            } else if (role != nullptr && lilv_node_equals(role, freeWheeling.get())) {
                entry.value = 1.0f;
            } else if (input && !lilv_port_has_property(plugin, port, notOnGui.get())) {
                // Output ports and inputs marked as not for a GUI do not get here. Such an input
                // still has its entry in ports and runs at its default.
                controls.push_back(control);
            }
        } else if (!lilv_port_has_property(plugin, port, optional.get())) {
            // Refused while loading, because LV2 lets a host leave a port unconnected only when it
            // is marked connectionOptional.
            throw RenderError(ExitCode::pluginLoad, "the LV2 plug-in has a port of a kind vocal-render cannot feed");
        } else {
            entry.kind = PortKind::controlOut;  // left unconnected
        }
    }

    // Parameters set by message (patch:writable), each with its range and labelled values.
    const Node writable{lilv_new_uri(world, LV2_PATCH__writable)};
    const Node label{lilv_new_uri(world, kRdfsLabel)};
    const Node value{lilv_new_uri(world, kRdfValue)};
    const Node minimum{lilv_new_uri(world, LV2_CORE__minimum)};
    const Node maximum{lilv_new_uri(world, LV2_CORE__maximum)};
    const Node defaultValue{lilv_new_uri(world, LV2_CORE__default)};
    const Node scalePoint{lilv_new_uri(world, LV2_CORE__scalePoint)};
    const Nodes parameters{lilv_world_find_nodes(world, lilv_plugin_get_uri(plugin), writable.get(), nullptr)};
    LILV_FOREACH(nodes, i, parameters.get()) {
        const LilvNode* parameter = lilv_nodes_get(parameters.get(), i);
        const std::string uri = lilv_node_as_uri(parameter);
        Control control;
        // For "urn:plug:gain" the last separator is at 8, so the ID is "gain". Without any
        // separator, npos + 1 wraps to 0 and the whole URI is kept.
        control.id = uri.substr(uri.find_last_of(":#") + 1);
        const Node name{lilv_world_get(world, parameter, label.get(), nullptr)};
        control.name = name ? nodeText(name.get()) : control.id;
        const Node min{lilv_world_get(world, parameter, minimum.get(), nullptr)};
        const Node max{lilv_world_get(world, parameter, maximum.get(), nullptr)};
        const Node def{lilv_world_get(world, parameter, defaultValue.get(), nullptr)};
        control.minimum = nodeFloat(min.get(), 0.0f);
        control.maximum = nodeFloat(max.get(), 1.0f);
        // A parameter without a stated default starts at its minimum.
        control.value = nodeFloat(def.get(), control.minimum);
        control.parameter = urids.map(uri.c_str());
        // Each scale point is a node of its own with a label and a value; one that lacks either is
        // skipped.
        const Nodes points{lilv_world_find_nodes(world, parameter, scalePoint.get(), nullptr)};
        LILV_FOREACH(nodes, j, points.get()) {
            const LilvNode* point = lilv_nodes_get(points.get(), j);
            const Node pointLabel{lilv_world_get(world, point, label.get(), nullptr)};
            const Node pointValue{lilv_world_get(world, point, value.get(), nullptr)};
            if (pointLabel && pointValue)
                control.scalePoints.emplace_back(nodeText(pointLabel.get()), nodeFloat(pointValue.get(), 0.0f));
        }
        controls.push_back(std::move(control));
    }

    // RDF gives the presets no order; they are listed in the order of their URIs, numbers compared
    // as numbers (JUCE's ".../preset1" to ".../preset6" keep its program order).
    const Node presetClass{lilv_new_uri(world, LV2_PRESETS__Preset)};
    LilvNodes* related = lilv_plugin_get_related(plugin, presetClass.get());
    // The set is freed right after the loop, so the presets are duplicated and owned by this
    // object from here on.
    LILV_FOREACH(nodes, i, related) presets.push_back(lilv_node_duplicate(lilv_nodes_get(related, i)));
    lilv_nodes_free(related);
    // Sorting comes before the labels are collected: presets and presetLabels share their indices,
    // and those are the numbers that a preset is selected by.
    std::sort(presets.begin(), presets.end(), [](const LilvNode* a, const LilvNode* b) {
        return naturalLess(lilv_node_as_string(a), lilv_node_as_string(b));
    });
    for (const LilvNode* preset : presets) {
        // The bundle's manifest may merely point to the file that describes a preset, so that file
        // is loaded before its label is looked up. A preset without a label is listed by its URI.
        lilv_world_load_resource(world, preset);
        const Node name{lilv_world_get(world, preset, label.get(), nullptr)};
        presetLabels.push_back(name ? nodeText(name.get()) : nodeText(preset));
    }

    // Parameters, presets and states need a live instance to act on, long before the audio file's
    // rate is known.
    instantiate(kSettingsSampleRate, kSettingsBlockSize);
}

Lv2Plugin::Impl::~Impl() {
    // The instance and the preset nodes go before the world they came from.
    freeInstance();
    for (const LilvNode* preset : presets) lilv_node_free(const_cast<LilvNode*>(preset));
    lilv_world_free(world);
}

// Expects that no instance exists, as it overwrites the pointer; callers run freeInstance() first.
// The members are set before the option list, because the plug-in may read the options while it is
// being instantiated.
void Lv2Plugin::Impl::instantiate(double rate, int blockSize) {
    sampleRate = rate;
    maxBlockSize = blockSize;
    sampleRateOption = static_cast<float>(rate);
    const LV2_URID intType = atomInt;
    // Each entry gives key, size, type and address of a value; the entry of zeros ends the list.
    // Nominal and maximum length share one value, since the renderer asks for blocks of one size.
    options = {
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &minBlockSize},
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &maxBlockSize},
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType, &maxBlockSize},
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_PARAMETERS__sampleRate), sizeof(float), atomFloat, &sampleRateOption},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    // Set after the assignment above, which may have moved the vector's storage.
    optionsFeature.data = options.data();
    instance = lilv_plugin_instantiate(plugin, rate, features);
    if (instance == nullptr) throw RenderError(ExitCode::pluginLoad, "the LV2 plug-in cannot be instantiated");
    // Resized before the ports are connected below, as a reallocation would leave the instance
    // with old addresses.
    silence.assign(static_cast<size_t>(blockSize), 0.0f);
    discard.assign(static_cast<size_t>(blockSize), 0.0f);
    for (uint32_t p = 0; p < ports.size(); ++p) {
        Port& port = ports[p];
        switch (port.kind) {
            case PortKind::audioIn:
                // All audio inputs share the one silent buffer and all outputs the one discard
                // buffer; process() connects the real ones.
                lilv_instance_connect_port(instance, p, silence.data());
                break;
            case PortKind::audioOut:
                lilv_instance_connect_port(instance, p, discard.data());
                break;
            case PortKind::controlIn:
            case PortKind::controlOut:
                // The plug-in reads this float at each run, so storing a new value in it is all it
                // takes to set a control port.
                lilv_instance_connect_port(instance, p, &port.value);
                break;
            case PortKind::atomIn:
            case PortKind::atomOut:
                lilv_instance_connect_port(instance, p, port.atomBuffer.data());
                break;
        }
    }
}

void Lv2Plugin::Impl::freeInstance() {
    // Makes a repeated call harmless, for instance from the destructor after a failed
    // instantiation in startProcessing.
    if (instance == nullptr) return;
    // LV2 requires an activated instance to be deactivated before it is freed.
    if (active) lilv_instance_deactivate(instance);
    active = false;
    lilv_instance_free(instance);
    instance = nullptr;
}

// The input sequence carries the parameter messages waiting; the output sequence gets the
// buffer's whole room.
void Lv2Plugin::Impl::prepareAtomPorts() {
    for (Port& port : ports) {
        if (port.kind == PortKind::atomOut) {
            auto* atom = reinterpret_cast<LV2_Atom*>(port.atomBuffer.data());
            // A plug-in finds out how much it may write from this header and then overwrites it,
            // so it is set again before each run. A buffer of 8192 bytes offers 8184, as the
            // header itself takes 8.
            atom->type = atomChunk;
            atom->size = static_cast<uint32_t>(port.atomBuffer.size() * 8 - sizeof(LV2_Atom));
        } else if (port.kind == PortKind::atomIn) {
            // Starts the buffer over, so messages from the last run are not sent twice. With
            // nothing pending the result is still a valid, empty sequence.
            lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(port.atomBuffer.data()),
                                      port.atomBuffer.size() * 8);
            LV2_Atom_Forge_Frame sequence;
            lv2_atom_forge_sequence_head(&forge, &sequence, 0);
            for (const size_t c : pendingParameters) {
                LV2_Atom_Forge_Frame object;
                // Frame 0 makes the change apply from the first sample of the block.
                lv2_atom_forge_frame_time(&forge, 0);
                lv2_atom_forge_object(&forge, &object, 0, patchSet);
                lv2_atom_forge_key(&forge, patchProperty);
                lv2_atom_forge_urid(&forge, controls[c].parameter);
                lv2_atom_forge_key(&forge, patchValue);
                lv2_atom_forge_float(&forge, controls[c].value);
                lv2_atom_forge_pop(&forge, &object);
            }
            lv2_atom_forge_pop(&forge, &sequence);
        }
    }
    // Cleared after the loop and not inside it, so that each atom input receives the same
    // messages.
    pendingParameters.clear();
}

// Parameter values the plug-in reports (patch:Set on its output), kept for the listing.
void Lv2Plugin::Impl::readAtomOutput() {
    for (Port& port : ports) {
        if (port.kind != PortKind::atomOut) continue;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(port.atomBuffer.data());
        // If the plug-in wrote nothing, the header still says Chunk, as prepareAtomPorts left it,
        // and there are no events to walk.
        if (sequence->atom.type != atomSequence) continue;
        LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
            if (event->body.type != atomObject) continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
            if (object->body.otype != patchSet) continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            // Fills in the two pointers for the keys it finds and leaves the others null; the
            // final 0 ends the argument list.
            lv2_atom_object_get(object, patchProperty, &property, patchValue, &value, 0);
            if (property == nullptr || value == nullptr || value->type != atomFloat) continue;
            const LV2_URID id = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
            // Control ports have parameter 0, which is never a valid URID, so only message
            // parameters can match.
            for (Control& control : controls)
                if (control.parameter == id) control.value = reinterpret_cast<const LV2_Atom_Float*>(value)->body;
        }
    }
}

void Lv2Plugin::Impl::exchangeMessages() {
    // Without message ports there is nothing to exchange, and an activation cycle would change
    // the instance (a plug-in may clear its memories on deactivation).
    if (std::none_of(ports.begin(), ports.end(), [](const Port& p) { return p.kind == PortKind::atomIn; })) return;
    const bool wasActive = active;
    // LV2 allows run() only between activate and deactivate. An instance that was inactive is
    // returned to that state below, so the active flag needs no change.
    if (!wasActive) lilv_instance_activate(instance);
    prepareAtomPorts();
    // Zero frames: no audio is consumed or produced, while the events in the input sequence are
    // still handed over.
    lilv_instance_run(instance, 0);
    readAtomOutput();
    if (!wasActive) lilv_instance_deactivate(instance);
}

// The lilv state of the instance: its own saved state and the control input port values.
State Lv2Plugin::Impl::captureState() {
    // Parameters still waiting would be missing from the state, since the plug-in has not heard of
    // them yet.
    if (!pendingParameters.empty()) exchangeMessages();
    // lilv asks for each port value by symbol through this callback. It takes no captures, as it
    // must convert to a C function pointer; the object comes in through the self argument instead.
    const auto portValue = [](const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void* {
        auto* impl = static_cast<Impl*>(self);
        for (const Control& control : impl->controls) {
            if (control.port >= 0 && control.id == symbol) {
                *size = sizeof(float);
                *type = impl->atomFloat;
                // Points into ports and not to a local, because lilv reads the value after the
                // callback has returned.
                return &impl->ports[static_cast<size_t>(control.port)].value;
            }
        }
        return nullptr;
    };
    return State{lilv_state_new_from_instance(plugin, instance, urids.mapFeatureData(), nullptr, nullptr, nullptr,
                                              nullptr, portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                              features)};
}

void Lv2Plugin::Impl::restore(const LilvState* state) {
    const auto setPort = [](const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
        auto* impl = static_cast<Impl*>(self);
        // The copy below reads exactly one float, so a value of another size or type is left
        // alone.
        if (size != sizeof(float) || type != impl->atomFloat) return;
        for (Control& control : impl->controls) {
            if (control.port >= 0 && control.id == symbol) {
                // Two copies are kept in step: control.value is what the listing shows, the port's
                // value is what the plug-in reads. Message parameters do not pass through here;
                // their listed values are refreshed when the plug-in reports them.
                std::memcpy(&control.value, value, sizeof(float));
                impl->ports[static_cast<size_t>(control.port)].value = control.value;
            }
        }
    };
    lilv_state_restore(state, instance, setPort, this, 0, features);
}

// The first match in the listing's order wins, whether by ID or by name. The pointer stays valid
// because controls does not grow after construction.
Control* Lv2Plugin::Impl::findControl(const std::string& key) {
    for (Control& control : controls)
        if (equalsIgnoringCase(control.id, key) || equalsIgnoringCase(control.name, key)) return &control;
    return nullptr;
}

Lv2Plugin::Lv2Plugin(const std::string& bundlePath) : impl_(std::make_unique<Impl>(bundlePath)) {}

Lv2Plugin::~Lv2Plugin() = default;

std::string Lv2Plugin::displayName() const {
    const Node name{lilv_plugin_get_name(impl_->plugin)};
    return name ? nodeText(name.get()) : uri();
}

std::string Lv2Plugin::uri() const { return nodeText(lilv_plugin_get_uri(impl_->plugin)); }

std::vector<ParameterDescription> Lv2Plugin::describeParameters() {
    // Lets the plug-in report its current values first; after a preset or a restored state, the
    // values kept for message parameters may be out of date.
    impl_->exchangeMessages();
    std::vector<ParameterDescription> parameters;
    for (const Control& control : impl_->controls) {
        std::string text = formatValue(control.value);
        // Shows a label only when the value equals its scale point exactly: with a point ("On",
        // 1), the value 1 is listed as "On" and 0.5 as "0.5".
        for (const auto& [label, value] : control.scalePoints)
            if (value == control.value) text = label;
        parameters.push_back(
            {control.id, control.name, formatValue(control.minimum) + " .. " + formatValue(control.maximum), text});
    }
    return parameters;
}

std::vector<std::string> Lv2Plugin::presetNames() { return impl_->presetLabels; }

void Lv2Plugin::selectPreset(int index) {
    // at() throws for an index past the end, and a negative one becomes a huge size_t and throws
    // as well. The label lookup below can therefore index without a check.
    const State preset{lilv_state_new_from_world(impl_->world, impl_->urids.mapFeatureData(),
                                                 impl_->presets.at(static_cast<size_t>(index)))};
    if (!preset)
        throw RenderError(ExitCode::setting,
                          "preset '" + impl_->presetLabels[static_cast<size_t>(index)] + "' cannot be read");
    impl_->restore(preset.get());
}

void Lv2Plugin::setParameter(const std::string& key, const std::string& valueText) {
    Control* control = impl_->findControl(key);
    if (control == nullptr) {
        std::string known;
        for (const Control& c : impl_->controls) known += (known.empty() ? "" : ", ") + c.id;
        throw RenderError(ExitCode::setting, "unknown parameter '" + key + "' (the parameters are " + known + ")");
    }
    std::optional<double> value;
    // Labels are tried before numbers, so "on" finds the point ("On", 1) and gives 1. Only a text
    // that matches no label is parsed as a number.
    for (const auto& [label, labelled] : control->scalePoints)
        if (equalsIgnoringCase(label, valueText)) value = labelled;
    if (!value) value = parseNumber(valueText);
    const std::string range = formatValue(control->minimum) + " to " + formatValue(control->maximum);
    if (!value)
        throw RenderError(ExitCode::setting, "'" + valueText + "' is not a number (" + key + " takes " + range + ")");
    if (*value < control->minimum || *value > control->maximum)
        throw RenderError(ExitCode::setting, key + "=" + valueText + " is out of range: " + key + " takes " + range);
    control->value = static_cast<float>(*value);
    if (control->port >= 0) {
        // A port value is in place at once and is read at the next run; a message parameter has to
        // wait for one that carries its message.
        impl_->ports[static_cast<size_t>(control->port)].value = control->value;
    } else {
        // The control was found inside the vector, so the pointer difference is its index.
        impl_->pendingParameters.push_back(static_cast<size_t>(control - impl_->controls.data()));
    }
}

std::vector<unsigned char> Lv2Plugin::saveState() {
    const State state = impl_->captureState();
    // Written as Turtle text under a fixed URI, with URIDs turned back into URIs, because the
    // numbers are valid only within this process.
    char* text =
        state ? lilv_state_to_string(impl_->world, impl_->urids.mapFeatureData(), impl_->urids.unmapFeatureData(),
                                     state.get(), "urn:vocal-render:state", nullptr)
              : nullptr;
    if (text == nullptr) throw RenderError(ExitCode::setting, displayName() + " has no state to save");
    // Stored without the terminating null; restoreState gets one back by way of std::string.
    std::vector<unsigned char> bytes(text, text + std::strlen(text));
    lilv_free(text);
    return bytes;
}

HostedPlugin::StateAnswer Lv2Plugin::restoreState(const std::vector<unsigned char>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    const State state{lilv_state_new_from_string(impl_->world, impl_->urids.mapFeatureData(), text.c_str())};
    // A state names the plug-in it was made for, and one for another URI is refused before it
    // touches the instance. The null test comes first because the URI is read from the state.
    if (!state || !lilv_node_equals(lilv_state_get_plugin_uri(state.get()), lilv_plugin_get_uri(impl_->plugin)))
        return StateAnswer::refused;
    impl_->restore(state.get());
    // lilv's restore call returns nothing, so acceptance cannot be claimed here; the caller has to
    // compare states.
    return StateAnswer::unknown;
}

// The plug-in's own ports decide the result, not the file: a mono file into an effect with two
// inputs and two outputs gives 2. A stereo file into an effect with one input throws.
int Lv2Plugin::outputChannelsFor(int inputChannels) {
    int ins = 0, outs = 0;
    for (const Port& port : impl_->ports) {
        ins += port.kind == PortKind::audioIn ? 1 : 0;
        outs += port.kind == PortKind::audioOut ? 1 : 0;
    }
    if (ins < 1 || ins > 2 || outs < 1 || outs > 2)
        throw RenderError(ExitCode::setting, displayName() + ": only mono and stereo effects are rendered");
    if (inputChannels > ins) throw RenderError(ExitCode::setting, displayName() + " takes mono input only");
    return outs;
}

// A new instance at the file's rate and block size, given the settings of the one before: as an
// LV2 host does, it instantiates for the rate, restores the state, then activates.
void Lv2Plugin::startProcessing(double sampleRate, int maxBlockSize, int inputChannels) {
    // Taken while the old instance still exists, and with pending parameters delivered to it
    // first.
    const State settings = impl_->captureState();
    impl_->freeInstance();
    impl_->instantiate(sampleRate, maxBlockSize);
    // Even without a state, the control ports keep their settings, since instantiate() connects
    // the new instance to the same values.
    if (settings) impl_->restore(settings.get());
    impl_->inputChannels = inputChannels;
    lilv_instance_activate(impl_->instance);
    impl_->active = true;
}

// A mono file feeds every audio input.
void Lv2Plugin::process(const float* const* inputs, float* const* outputs, int frames) {
    uint32_t in = 0, out = 0;
    for (uint32_t p = 0; p < impl_->ports.size(); ++p) {
        if (impl_->ports[p].kind == PortKind::audioIn) {
            // The index stops at the file's last channel: with a mono file both inputs of a stereo
            // plug-in get channel 0, with a stereo file they get 0 and 1. The cast is needed
            // because LV2 connects input and output ports through the same non-const pointer.
            const float* data = inputs[std::min<int>(static_cast<int>(in++), impl_->inputChannels - 1)];
            lilv_instance_connect_port(impl_->instance, p, const_cast<float*>(data));
        } else if (impl_->ports[p].kind == PortKind::audioOut) {
            // Connected anew for each block, as the caller may pass other buffers each time.
            // Outputs are filled in port order.
            lilv_instance_connect_port(impl_->instance, p, outputs[out++]);
        }
    }
    // Needed for every block, also without pending parameters, because the plug-in has overwritten
    // the output header and the old input messages must go.
    impl_->prepareAtomPorts();
    lilv_instance_run(impl_->instance, static_cast<uint32_t>(frames));
}

void Lv2Plugin::stopProcessing() {
    // Clearing the flag afterwards keeps freeInstance() from deactivating a second time.
    if (impl_->active) lilv_instance_deactivate(impl_->instance);
    impl_->active = false;
    // Back to buffers of its own: the render's are about to go.
    for (uint32_t p = 0; p < impl_->ports.size(); ++p) {
        // A later exchange of messages, as when the state is saved after the render, runs this
        // instance again and needs valid pointers on the audio ports.
        if (impl_->ports[p].kind == PortKind::audioIn)
            lilv_instance_connect_port(impl_->instance, p, impl_->silence.data());
        else if (impl_->ports[p].kind == PortKind::audioOut)
            lilv_instance_connect_port(impl_->instance, p, impl_->discard.data());
    }
}

}  // namespace render
