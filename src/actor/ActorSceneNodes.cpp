// The actor's place in the scene: the root body part's node follows the actor, joins its
// render layer while the actor is in view and leaves it when it is not; the body-part
// tree gets its scene nodes by part kind (model, scenery polygon, sprite or cone disc,
// with a flat shadow sprite for parts that cast one). Main thread only.
#include <box2d/box2d.h>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "engine/MathHelpers.h"
#include "graphics/Camera.h"
#include "graphics/View.h"
#include "graphics/scene/BoundingSphere.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "graphics/scene/DiscMeshCache.h"
#include "graphics/scene/ModelSceneNode.h"
#include "graphics/scene/SpriteSceneNode.h"
#include "terrain/ScenerySceneNode.h"
#include "world/World.h"

namespace {

// Profiler section numbers for the phases of building body-part nodes.
constexpr int32_t kSectionActorUpdateBodyPart = 99;
constexpr int32_t kSectionActorUpdateBodyPart2 = 101;
constexpr int32_t kSectionActorUpdateBodyPart3 = 102;
constexpr int32_t kSectionActorUpdateBodyPartScenery = 103;
constexpr int32_t kSectionActorUpdateBodyPartSprite = 104;
constexpr int32_t kSectionActorUpdateBodyPartModel = 291;

// Indices into the view's renderLayers: roof actors go to layer 4, all others to layer 1.
constexpr int32_t kActorLayer = 1;
constexpr int32_t kRoofLayer = 4;
constexpr uint8_t kEffectCone = 4;
// World units added on each side of the camera bounds before an actor counts as out of view.
constexpr int32_t kCullingMargin = 30;

// Takes the slot by reference and nulls it, so the caller holds no dangling pointer and a second
// call does nothing.
void deleteNode(LayeringSceneNode*& slot) {
    if (!slot) return;
    slot->detachFromParent();
    slot->removeAllChildren();
    delete slot;
    slot = nullptr;
}

platform::RenderDevice* sceneDevice(const Actor& actor) {
    return actor.sceneView ? actor.sceneView->device : nullptr;
}

// The view's pixel effect of the actor's graphics effect: 1 grayscale, 2 gold, else none.
platform::PixelShaderHandle effectShader(const Actor& actor) {
    if (!actor.sceneView) return {};
    if (actor.graphicsEffect == 1) return actor.sceneView->grayscaleShader;
    if (actor.graphicsEffect == 2) return actor.sceneView->goldShader;
    return {};
}

LayeringSceneNode* renderLayerOf(const Actor& actor) {
    if (!actor.sceneView) return nullptr;
    return &actor.sceneView->renderLayers[actor.roof ? kRoofLayer : kActorLayer];
}

// Radius of the culling sphere around the actor's position. A terrain actor uses its first part's
// sphere radius plus the distance of that sphere's center, so the sphere still covers the part. A
// radius of 0 leaves only the point itself to test.
float cullingRadius(Actor& actor) {
    switch (actor.type) {
    case ActorObject: return actor.countAnimations() > 0 ? 10.0f : actor.bodyExtent;
    case ActorItem: return 2.0f;
    case ActorTerrain: {
        // children.front() needs a non-empty list; updateViewCulling returns before this when
        // children is empty.
        const BodyPart* first = actor.rootBodyPart->children.front();
        if (!first->node) return 10.0f;
        return first->node->boundingSphere.localRadius + first->node->boundingSphere.centerLength;
    }
    case ActorBot: return 5.0f;
    default: return 0.0f;
    }
}

} // namespace

// With a maxX of 100 and a margin of 30, x = 125 is inside and x = 131 is outside.
bool isOutsideVisibleArea(float x, float y, int32_t margin) {
    const float m = static_cast<float>(margin);
    return x < CameraBounds.minX - m || x > CameraBounds.maxX + m || y < CameraBounds.minY - m ||
           y > CameraBounds.maxY + m;
}

void Actor::updateTransform(bool force) {
    if (!rootBodyPart || !rootBodyPart->node) return;
    LayeringSceneNode* node = rootBodyPart->node;
    LayeringSceneNode* shadow = rootBodyPart->shadowNode;
    // Visibility is pushed on every call, even when the transform update below is skipped.
    node->setVisible(visible != 0);
    if (shadow) shadow->setVisible(visible != 0);
    // Without force, the update needs both a position change and visibility.
    if (!(positionChanged || force) || !(visible || force)) return;
    const float z = getElevation();
    // nodeX, nodeY, nodeZ and nodeAngle cache the last values sent to the nodes. A change too
    // small for nearlyEqual to notice does not rebuild the matrix.
    if (nearlyEqual(x, static_cast<float>(nodeX)) && nearlyEqual(y, static_cast<float>(nodeY)) &&
        nearlyEqual(z, static_cast<float>(nodeZ)) && nearlyEqual(angle, static_cast<float>(nodeAngle)))
        return;
    nodeX = x;
    nodeY = y;
    nodeZ = z;
    nodeAngle = angle;
    const vmath::Matrix4 matrix = getWorldMatrix();
    node->setLocalMatrix(matrix);
    if (shadow) shadow->setLocalMatrix(matrix);
}

void Actor::updateViewCulling() {
    if (!rootBodyPart || rootBodyPart->children.empty() || !rootBodyPart->node) return;
    LayeringSceneNode* node = rootBodyPart->node;
    LayeringSceneNode* layer = renderLayerOf(*this);
    if (!layer) return;
    // A cheap rectangle test runs first; the frustum sphere test runs only for actors inside the
    // widened camera bounds.
    bool inView = !isOutsideVisibleArea(x, y, kCullingMargin);
    if (inView) {
        BoundingSphere sphere;
        sphere.localCenter[0] = x;
        sphere.localCenter[1] = y;
        sphere.localCenter[2] = static_cast<float>(nodeZ);
        sphere.localRadius = cullingRadius(*this);
        inView = FrustumCullTest(sphere, nullptr, false);
    }
    // Membership in the layer is read from the node's parent, so no separate flag has to be kept
    // in step.
    const bool inScene = node->getParent() != nullptr;
    if (inScene && !inView) {
        node->detachFromParent();
        // Only bodies of zero mass are put to sleep when they leave the view.
        if (body && body->GetMass() == 0.0f) putBodyToSleep();
    } else if (!inScene && inView) {
        layer->addChild(node);
        // Forced so the node's matrix catches up with the actor, which may have moved while the
        // node was out of the scene.
        updateTransform(true);
    }
}

void Actor::addToRenderLayer() {
    if (!rootBodyPart || !rootBodyPart->node) return;
    LayeringSceneNode* layer = renderLayerOf(*this);
    // Checking the parent first keeps the node from being added to the layer twice.
    if (layer && !rootBodyPart->node->getParent()) layer->addChild(rootBodyPart->node);
    updateTransform(true);
}

void Actor::rebuildBodyPartNodes() {
    actor_update_body_part(this, rootBodyPart);
}

void actor_update_body_part(Actor* actor, BodyPart* part) {
    // Does nothing without a view, a part, or nodes enabled, so every branch below can use
    // actor->sceneView.
    if (!actor || !actor->sceneView || !part || !actor->nodesEnabled) return;
    actorprofile::Section section(kSectionActorUpdateBodyPart);
    actor->changed = 1;
    actor->poseChanged = 1;
    actor->extentFixed = 0;
    if (!part->ownOutline) {
        part->outline = actor->graphicsOutline;
        part->outlineRadius = actor->graphicsOutline.cachedRadius;
    }
    // Resets the posed values to the part's rest values before its nodes are rebuilt.
    part->posedX = part->x;
    part->posedY = part->y;
    part->posedAngleX = part->angleX;
    part->posedAngleY = part->angleY;
    part->posedAngleZ = part->angleZ;

    // A part with an id of 0 or more gets its own node and one per instance. A part with a
    // negative id keeps any node it has, minus that node's children.
    if (part->id >= 0) {
        actor->createBodyPartNode(part->node, part->shadowNode, part);
        for (BodyPartInstance* instance : part->instances)
            actor->createBodyPartNode(instance->node, instance->shadowNode, part);
    } else if (part->node) {
        part->node->removeAllChildren();
    }

    if (LayeringSceneNode* node = part->node) {
        if (actor->type == ActorTerrain && actor->roof) node->setDepthWrite(false);
        node->setTag(0);
        // An alpha of 0.8 with a fade of 0.5 gives opacity 0.4, and the shadow gets 0.2.
        const float opacity = actor->alpha * actor->fadeFactor;
        node->setOpacity(opacity);
        if (part->shadowNode) {
            part->shadowAlpha = 0.5f;
            part->shadowNode->setOpacity(opacity * 0.5f);
        }
        if (part->fixedLightOn) node->setFixedLight(true, part->fixedLight[0], part->fixedLight[1], part->fixedLight[2]);
        if (part->colorOffset[0] > 0 || part->colorOffset[1] > 0 || part->colorOffset[2] > 0)
            node->setColorOffset(part->colorOffset[0], part->colorOffset[1], part->colorOffset[2]);
    }
    // Children come after their parent; createBodyPartNode attaches each new node to the root
    // part's node, which the top-level call has already rebuilt.
    for (BodyPart* child : part->children) actor_update_body_part(actor, child);
}

void Actor::createBodyPartNode(LayeringSceneNode*& nodeSlot, LayeringSceneNode*& shadowSlot, BodyPart* part) {
    // Deleting first makes every call a replacement. For the root part it also leaves root null
    // below, so the root node is never added under itself. The new root node then has no parent
    // until updateViewCulling or addToRenderLayer adds it to a layer.
    deleteNode(nodeSlot);
    deleteNode(shadowSlot);
    if (!part) return;
    // A hidden actor gets no nodes, except in a world with the editor flag set.
    if (hidden && !(world && world->editorFlag)) return;
    LayeringSceneNode* root = rootBodyPart ? rootBodyPart->node : nullptr;

    LayeringSceneNode* node = nullptr;
    // The node kind is chosen in this order: a model path, then outline vertices (a scenery
    // polygon), then a sprite.
    if (!part->modelPath.empty()) {
        actorprofile::Section section(kSectionActorUpdateBodyPartModel);
        node = new ModelSceneNode(sceneDevice(*this), world, "models/" + part->modelPath);
        if (!part->texturePath.empty()) {
            part->texture = get_texture(this, part->texturePath);
            node->setTexture(part->texture);
            node->setName(part->texturePath);
        }
    } else if (!part->outline.vertices.empty()) {
        actorprofile::Section section(kSectionActorUpdateBodyPartScenery);
        if (!part->texturePath.empty()) part->texture = get_texture(this, part->texturePath);
        ScenerySettings settings;
        settings.textureScaleX = settings.textureScaleY = part->textureScaleX;
        settings.textureOffsetX = part->textureOffsetX;
        settings.terrainStyle = part->terrainStyle;
        settings.effect = part->effect3d;
        settings.height = part->height;
        settings.subdivide = subdivision != 0;
        settings.world = world;
        settings.actorId = id;
        settings.texture = part->texture; // the part keeps its reference; the node borrows it
        node = new ScenerySceneNode(resolveOutlineTextures(part->outline), settings, sceneDevice(*this));
    } else {
        actorprofile::Section section(kSectionActorUpdateBodyPartSprite);
        {
            actorprofile::Section creation(kSectionActorUpdateBodyPart3);
            // A sprite of a 3-D effect keeps its square quad; the shadow fades and blurs.
            if (part->effect3d == kEffectCone) node = new ModelSceneNode(sceneDevice(*this), world, getDiscMesh(0, 1));
            else node = new SpriteSceneNode(sceneDevice(*this), part->effect3d != 0, world, part->additive != 0, false);
            if (part->castShadow) {
                // The shadow sprite goes under the root node before the part's own node does.
                shadowSlot = new SpriteSceneNode(sceneDevice(*this), part->effect3d != 0, world, part->additive != 0, true);
                if (root) root->addChild(shadowSlot);
                shadowSlot->setFadeBlur(true);
                shadowSlot->setDepthWrite(false);
            }
        }
        {
            actorprofile::Section load(kSectionActorUpdateBodyPart2);
            part->texture = get_texture(this, part->texturePath);
        }
        node->setTexture(part->texture);
        if (shadowSlot) shadowSlot->setTexture(part->texture);
        node->setName(part->texturePath);
    }

    nodeSlot = node;
    // These settings apply to whichever kind of node was made.
    node->setPixelShader(effectShader(*this));
    node->setDepthBias(part->zBias);
    node->setZOffset(getBodyPartZOffset(part));
    node->setDepthWrite(part->zWrite != 0);
    node->smoothShading = part->smooth != 0;
    if (root) root->addChild(node);
    node->setBillboard(part->faceCamera != 0);
    node->setBillboardScale(part->size);
    // A two-sided part turns culling off, so both faces draw.
    node->setBackfaceCulling(part->twoSided == 0);
}

float Actor::getBodyPartZOffset(const BodyPart* part) const {
    // Sums renderOrderBias up the parent chain: a part with 0.1 under a parent with 0.2 under a
    // root with 0 gives 0.3.
    float offset = 0.0f;
    // A parent chain never runs longer than the tree has parts; the bound only guards
    // against damaged parent ids that point back down the tree.
    size_t steps = bodyPartList.size() + 1;
    while (part && steps-- > 0) {
        offset += part->renderOrderBias;
        part = part->parentId >= 0 ? findBodyPart(part->parentId) : nullptr;
    }
    return offset;
}
