// What an LV2 host reads from the two bundles on LV2_PATH: the plug-ins, their ports, features,
// parameters, presets and UI, checked through lilv.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <sys/stat.h>

#include "Lv2World.h"
#include "ParameterTable.h"
#include "orvikvocal/engine/KnobTable.h"

namespace {

using lv2test::Node;
using lv2test::Nodes;

constexpr const char* kRdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";

// The cast matters: tolower is undefined for negative values other than EOF, which a plain char
// can hold for non-ASCII bytes.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Copies the strings, so the result outlives the nodes, and sorts them, because the order in which
// lilv returns them carries no meaning. Duplicates stay and would make a comparison fail.
std::vector<std::string> strings(const LilvNodes* nodes) {
    std::vector<std::string> result;
    LILV_FOREACH(nodes, i, nodes) result.emplace_back(lilv_node_as_string(lilv_nodes_get(nodes, i)));
    std::sort(result.begin(), result.end());
    return result;
}

// Accepts null, which lilv_file_uri_parse returns on failure. stat follows symbolic links, so a
// link to a regular file counts, while a directory does not.
bool fileExists(const char* path) {
    struct stat status {};
    return path != nullptr && ::stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// GoogleTest builds a new fixture for each test, so data loaded into the world by one test is not
// seen by the next.
class Lv2Bundles : public ::testing::Test {
protected:
    lv2test::World world;
};

TEST_F(Lv2Bundles, BothPluginsAreFoundOnTheLv2PathAndVerify) {
    struct Case {
        const char* uri;
        const char* name;
        const char* bundle;
    } const cases[] = {
        {ORVIK_LV2_URI, "Orvik Vocal GOLD", "/OrvikVocal.lv2/"},
        {TOLVANEX_LV2_URI, "Tolvanex", "/Tolvanex.lv2/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        const LilvPlugin* plugin = world.plugin(c.uri);
        ASSERT_NE(plugin, nullptr) << "not on LV2_PATH";
        EXPECT_TRUE(lilv_plugin_verify(plugin));
        // The name is a new node that the caller has to free, hence the Node around it. The bundle
        // and library URIs below stay with the plug-in and are not freed.
        const Node name{lilv_plugin_get_name(plugin)};
        EXPECT_STREQ(lilv_node_as_string(name.get()), c.name);
        const std::string bundle = lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin));
        // The slashes on both sides make the directory name match as a whole, wherever the bundle
        // lies: /MyOrvikVocal.lv2/ would not pass.
        EXPECT_NE(bundle.find(c.bundle), std::string::npos) << bundle;
        // lilv allocates the path, so it goes back through lilv_free.
        char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr);
        EXPECT_TRUE(fileExists(binary)) << binary;
        lilv_free(binary);
    }
}

TEST_F(Lv2Bundles, OrvikVocalPortsAreTheKnobsStereoAudioAndTheHostsBypass) {
    const LilvPlugin* plugin = world.plugin(ORVIK_LV2_URI);
    ASSERT_NE(plugin, nullptr);
    // 8 knobs, 4 audio ports and the bypass make 13. Hosts connect ports by number, so the indices
    // checked below must not shift.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), 13u);
    EXPECT_FALSE(lilv_plugin_has_latency(plugin)) << "no latency port";
    const Node input = world.uri(LV2_CORE__InputPort), output = world.uri(LV2_CORE__OutputPort);
    const Node control = world.uri(LV2_CORE__ControlPort), audio = world.uri(LV2_CORE__AudioPort);
    const Node toggled = world.uri(LV2_CORE__toggled), designation = world.uri(LV2_CORE__designation);

    for (uint32_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(orvik::knobNames[k]);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, k);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, input.get()));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, control.get()));
        // Hosts identify a port by its symbol, so renaming a knob breaks that link. lower returns
        // a std::string, so EXPECT_EQ compares text here; two plain pointers need EXPECT_STREQ.
        EXPECT_EQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), lower(orvik::knobNames[k]));
        const Node name{lilv_port_get_name(plugin, port)};
        EXPECT_STREQ(lilv_node_as_string(name.get()), orvik::knobNames[k]);
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        // Each pointer passed in receives a node that the caller frees; the bypass check further
        // down passes null for the bounds it does not need.
        lilv_port_get_range(plugin, port, &def, &min, &max);
        EXPECT_EQ(lilv_node_as_float(def), 0.5f);
        EXPECT_EQ(lilv_node_as_float(min), 0.0f);
        EXPECT_EQ(lilv_node_as_float(max), 1.0f);
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
    }
    struct AudioCase {
        uint32_t index;
        const char* symbol;
        bool isInput;
    } const audioPorts[] = {{8, "in_l", true}, {9, "in_r", true}, {10, "out_l", false}, {11, "out_r", false}};
    for (const AudioCase& a : audioPorts) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, a.index);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, audio.get())) << a.symbol;
        EXPECT_TRUE(lilv_port_is_a(plugin, port, (a.isInput ? input : output).get())) << a.symbol;
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), a.symbol);
    }
    const Node enabled = world.uri(LV2_CORE__enabled);
    // Looked up by designation, as a host finds its bypass switch, and only then checked to be the
    // last port.
    const LilvPort* bypass = lilv_plugin_get_port_by_designation(plugin, input.get(), enabled.get());
    ASSERT_NE(bypass, nullptr) << "lv2:enabled";
    EXPECT_EQ(lilv_port_get_index(plugin, bypass), 12u);
    EXPECT_TRUE(lilv_port_is_a(plugin, bypass, control.get()));
    EXPECT_TRUE(lilv_port_has_property(plugin, bypass, toggled.get()));
    LilvNode* def = nullptr;
    lilv_port_get_range(plugin, bypass, &def, nullptr, nullptr);
    // 1 means that the plug-in processes and 0 that it is bypassed, so a default of 0 would load
    // it bypassed.
    EXPECT_EQ(lilv_node_as_float(def), 1.0f) << "enabled by default";
    lilv_node_free(def);
}

TEST_F(Lv2Bundles, OrvikVocalNeedsOnlyAUridMapAndOffersStateAndAnX11Ui) {
    const LilvPlugin* plugin = world.plugin(ORVIK_LV2_URI);
    ASSERT_NE(plugin, nullptr);
    const Nodes required{lilv_plugin_get_required_features(plugin)};
    // The whole list is compared, since a host that lacks a required feature cannot load the
    // plug-in: one more entry would shut some hosts out.
    EXPECT_EQ(strings(required.get()), std::vector<std::string>{LV2_URID__map});
    const Nodes extensions{lilv_plugin_get_extension_data(plugin)};
    EXPECT_EQ(strings(extensions.get()), std::vector<std::string>{LV2_STATE__interface});

    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    if (!ORVIK_LV2_HAS_UI) {
        EXPECT_EQ(lilv_uis_size(uis), 0u) << "built without the X11 editor: no UI is claimed";
        lilv_uis_free(uis);
        return;
    }
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    // The UI belongs to the collection, so uis is freed only after the last use of ui.
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_EQ(std::string(lilv_node_as_uri(lilv_ui_get_uri(ui))), std::string(ORVIK_LV2_URI) + "#ui");
    const Node x11 = world.uri(LV2_UI__X11UI);
    EXPECT_TRUE(lilv_ui_is_a(ui, x11.get()));
    char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    EXPECT_TRUE(fileExists(binary)) << binary;
    EXPECT_NE(std::string(binary).find("OrvikVocal_ui.so"), std::string::npos) << "a binary of its own";
    lilv_free(binary);
    // The UI's own description comes with its data file, which hosts load when they look at it.
    EXPECT_EQ(lilv_world_load_resource(world.world, lilv_ui_get_uri(ui)), 1);
    // This and the queries below depend on the resource loaded just above. Sorting puts
    // idleInterface before parent, as in the expected list.
    std::vector<std::string> uiRequires = world.objects(lilv_ui_get_uri(ui), LV2_CORE__requiredFeature);
    std::sort(uiRequires.begin(), uiRequires.end());
    EXPECT_EQ(uiRequires, (std::vector<std::string>{LV2_UI__idleInterface, LV2_UI__parent}));
    const std::vector<std::string> uiOffers = world.objects(lilv_ui_get_uri(ui), LV2_CORE__extensionData);
    EXPECT_EQ(uiOffers, std::vector<std::string>{LV2_UI__idleInterface});
    const std::vector<std::string> instanceAccess = world.objects(lilv_ui_get_uri(ui), LV2_CORE__optionalFeature);
    // Only the absence of this one entry matters, so other optional features may be listed. The
    // required features were compared in full and need no such check.
    EXPECT_EQ(std::count(instanceAccess.begin(), instanceAccess.end(),
                         std::string("http://lv2plug.in/ns/ext/instance-access")),
              0)
        << "the UI never touches the instance";
    lilv_uis_free(uis);
}

TEST_F(Lv2Bundles, TolvanexHasTheVst3ParametersAndFactoryPresets) {
    const LilvPlugin* plugin = world.plugin(TOLVANEX_LV2_URI);
    ASSERT_NE(plugin, nullptr);
    const Node audio = world.uri(LV2_CORE__AudioPort), input = world.uri(LV2_CORE__InputPort),
               output = world.uri(LV2_CORE__OutputPort);
    // Counts the ports that belong to all the classes given; the null ends the argument list and
    // cannot be left out.
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, audio.get(), input.get(), nullptr), 2u);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, audio.get(), output.get(), nullptr), 2u);
    const Node enabled = world.uri(LV2_CORE__enabled);
    EXPECT_NE(lilv_plugin_get_port_by_designation(plugin, input.get(), enabled.get()), nullptr)
        << "the host's bypass switch";

    std::vector<std::string> expected;
    // A parameter's URI is the plug-in's URI, a colon and the id from the table. A parameter
    // present only in the table or only in the bundle makes the comparison fail.
    for (const auto& info : tolvanex::parameterTable) expected.push_back(std::string(TOLVANEX_LV2_URI) + ":" + info.id);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> writable = world.objects(lilv_plugin_get_uri(plugin), LV2_PATCH__writable);
    std::sort(writable.begin(), writable.end());
    EXPECT_EQ(writable, expected);
    for (const auto& info : tolvanex::parameterTable) {
        SCOPED_TRACE(info.id);
        const Node parameter = world.uri((std::string(TOLVANEX_LV2_URI) + ":" + info.id).c_str());
        // A missing or repeated value gives -12345, so the comparison fails under the parameter's
        // trace instead of reading from an empty vector.
        const auto number = [&](const char* predicate) {
            const std::vector<std::string> found = world.objects(parameter.get(), predicate);
            return found.size() == 1 ? std::stof(found[0]) : -12345.0f;
        };
        EXPECT_EQ(world.objects(parameter.get(), kRdfsLabel), std::vector<std::string>{info.name});
        // The numbers come back from text, so the comparison allows a few units of rounding in the
        // last place.
        EXPECT_FLOAT_EQ(number(LV2_CORE__minimum), info.start);
        EXPECT_FLOAT_EQ(number(LV2_CORE__maximum), info.end);
        EXPECT_FLOAT_EQ(number(LV2_CORE__default), info.defaultValue);
    }

    const Node presetClass = world.uri(LV2_PRESETS__Preset);
    // Finds the presets by their link to the plug-in. None is loaded or applied, so their number
    // is checked but not their contents.
    const Nodes presets{lilv_plugin_get_related(plugin, presetClass.get())};
    EXPECT_EQ(lilv_nodes_size(presets.get()), 6u) << "the six factory presets";
}

}  // namespace
