#include "graphics/scene/ModelSceneNode.h"

#include <map>
#include <memory>
#include <utility>

const DiscMesh* getDiscMesh(int32_t a, int32_t b) {
    static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<DiscMesh>> cache;
    auto& slot = cache[{a, b}];
    if (!slot) slot = std::make_unique<DiscMesh>(DiscMesh{a, b});
    return slot.get();
}

ModelSceneNode::ModelSceneNode(View* owner, const std::string& file) : LayeringSceneNode(owner), modelFile(file) {}

ModelSceneNode::ModelSceneNode(View* owner, const DiscMesh* mesh) : LayeringSceneNode(owner), disc(mesh) {}

int32_t ModelSceneNode::getType() const {
    return SceneNodeModel;
}
