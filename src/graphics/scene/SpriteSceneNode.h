#pragma once
// A scene node drawing one textured quad, camera-facing while its billboard flag is set.
// Headless for now: it keeps its settings (see LayeringSceneNode). Main thread only.
#include "graphics/scene/LayeringSceneNode.h"

class SpriteSceneNode : public LayeringSceneNode {
public:
    // `effect` is the body part's 3-D effect; `shadowVariant` makes the flat shadow sprite.
    SpriteSceneNode(View* view, int32_t effect, bool additive, bool shadowVariant);
    int32_t getType() const override;

    int32_t effect = 0;
    bool additive = false;
    bool shadowVariant = false;
};
