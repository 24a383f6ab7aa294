#include "graphics/scene/SpriteSceneNode.h"

SpriteSceneNode::SpriteSceneNode(View* owner, int32_t effectValue, bool additiveValue, bool shadow)
    : LayeringSceneNode(owner), effect(effectValue), additive(additiveValue), shadowVariant(shadow) {}

int32_t SpriteSceneNode::getType() const {
    return SceneNodeSprite;
}
