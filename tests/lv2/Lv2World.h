#pragma once

// The test host's view of the installed LV2 world: every bundle on LV2_PATH (the build tree's,
// set by CTest), found and described through lilv as a host finds them.

#include <lilv/lilv.h>

#include <memory>
#include <string>
#include <vector>

namespace lv2test {

struct NodeDeleter {
    void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;
struct NodesDeleter {
    void operator()(LilvNodes* nodes) const { lilv_nodes_free(nodes); }
};
using Nodes = std::unique_ptr<LilvNodes, NodesDeleter>;

class World {
public:
    World() : world(lilv_world_new()) {
        lilv_world_load_all(world);  // LV2_PATH
    }
    ~World() { lilv_world_free(world); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Node uri(const char* text) const { return Node{lilv_new_uri(world, text)}; }

    // Null when no bundle on LV2_PATH describes the plug-in.
    const LilvPlugin* plugin(const char* pluginUri) const {
        const Node node = uri(pluginUri);
        return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node.get());
    }

    // Every object of (subject, predicate), as text.
    std::vector<std::string> objects(const LilvNode* subject, const char* predicate) const {
        const Node p = uri(predicate);
        const Nodes found{lilv_world_find_nodes(world, subject, p.get(), nullptr)};
        std::vector<std::string> result;
        LILV_FOREACH(nodes, i, found.get()) result.emplace_back(lilv_node_as_string(lilv_nodes_get(found.get(), i)));
        return result;
    }

    LilvWorld* world;
};

}  // namespace lv2test
