#pragma once
// A scene node drawing a mesh: a model file under "models/" or the procedural disc mesh.
// Headless for now: it keeps the model it was made from and its settings. Main thread only.
#include <string>

#include "graphics/scene/LayeringSceneNode.h"

// The procedural disc mesh of the 3-D effect "Cone", cached per parameter pair.
struct DiscMesh {
    int32_t a = 0;
    int32_t b = 0;
};

// The cached disc mesh for (a, b); the same record for equal arguments.
const DiscMesh* getDiscMesh(int32_t a, int32_t b);

class ModelSceneNode : public LayeringSceneNode {
public:
    ModelSceneNode(View* view, const std::string& modelFile);
    ModelSceneNode(View* view, const DiscMesh* disc);
    int32_t getType() const override;

    std::string modelFile;
    const DiscMesh* disc = nullptr;
};
