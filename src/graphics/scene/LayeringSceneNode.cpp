/*
 * Implements the scene-graph node: tree links, recursive propagation of visibility, highlight,
 * colour and dirty flags, and the flat draw list of a layering node. addChild and removeChild keep
 * flat lists in step through addFlat and removeFlat, which climb to the nearest layering ancestor.
 * updateTransforms must run before updateBoundingSphere, which reads worldMatrix, and render
 * clears worldDirty only after drawing.
 */
#include "graphics/scene/LayeringSceneNode.h"

#include <algorithm>

#include "graphics/View.h"
#include "engine/Profiler.h"

int32_t liveSceneNodeCount = 0;

namespace {

constexpr int32_t kSectionRender = 147;
constexpr int32_t kSectionUpdateZOrder = 149;
constexpr int32_t kSectionRemoveChild = 200;
constexpr int32_t kSectionRenderChildren = 215;
constexpr int32_t kSectionAddFlat = 278;
constexpr int32_t kSectionRemoveFlat = 279;
constexpr float kDepthBiasScale = 0.005f;

} // namespace

LayeringSceneNode::LayeringSceneNode(platform::RenderDevice* renderDevice) : device(renderDevice) {
    ++liveSceneNodeCount;
    boundingSphere.clear();
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {1, 1, 1, 1};
}

LayeringSceneNode::~LayeringSceneNode() {
    // Leaving the parent also takes the drawable descendants out of the nearest layering
    // ancestor's list; the children themselves stay and only lose their parent.
    detachFromParent();
    // Only children still pointing here are cleared; a second reference added by
    // appendChildReference keeps its real parent.
    for (LayeringSceneNode* child : children)
        if (child && child->parent == this) child->parent = nullptr;
    --liveSceneNodeCount;
}

void LayeringSceneNode::render(int32_t pass, bool, bool, int32_t timeMs) {
    if (!visible) return;
    CameraBounds.nodeType = getType();
    ProfilerScope section(kSectionRender);
    // The stable sort puts deeper nodes first and keeps insertion order among equal depths; fewer
    // than two entries need no sort.
    if (layering && flatList.size() >= 2) {
        ProfilerScope sort(kSectionUpdateZOrder);
        std::stable_sort(flatList.begin(), flatList.end(), &LayeringSceneNode::isDeeper);
    }
    const std::vector<LayeringSceneNode*>& list = layering ? flatList : children;
    ProfilerScope drawing(kSectionRenderChildren);
    for (size_t i = 0; i < list.size(); ++i) {
        LayeringSceneNode* entry = list[i];
        if (!entry || !visible) continue;
        // A highlighted node draws its entries even when they fall outside the frustum.
        if (!entry->isInFrustum() && !highlighted) continue;
        const int32_t type = entry->getType();
        // CameraBounds.nodeType holds this node's type on entry, and the base render of each
        // nested node sets it again, so an entry is compared with the latest type stored.
        const bool sameType = type == CameraBounds.nodeType;
        const bool biased = entry->depthBias != 0.0f;
        // The bias is scaled by 0.005 (a depthBias of 2 becomes 0.01) and reset to 0 after the
        // entry draws.
        if (biased && device)
            device->setRenderState(platform::RenderState::DepthBias,
                                   platform::floatBits(entry->depthBias * kDepthBiasScale));
        if (!entry->backfaceCulling) {
            if (device) device->setRenderState(platform::RenderState::CullMode, platform::rs(platform::CullMode::None));
            entry->render(pass, layering, sameType, timeMs);
            // Culling returns to counter-clockwise, not to whatever mode was set before.
            if (device)
                device->setRenderState(platform::RenderState::CullMode,
                                       platform::rs(platform::CullMode::CounterClockwise));
        } else {
            entry->render(pass, layering, sameType, timeMs);
        }
        if (biased && device) device->setRenderState(platform::RenderState::DepthBias, platform::floatBits(0.0f));
        // Cleared only for drawn entries; skipped ones stay dirty.
        entry->worldDirty = false;
    }
    worldDirty = false;
}

void LayeringSceneNode::addChild(LayeringSceneNode* node) {
    if (!node || node == this) return;
    if (node->parent) {
        if (node->parent == this) return;
        // Leaving the old parent first also drops the node's flat entries there before they are
        // added under this node.
        node->parent->removeChild(node);
    }
    node->parent = this;
    children.push_back(node);
    addFlat(node);
}

bool LayeringSceneNode::removeChild(LayeringSceneNode* node) {
    ProfilerScope section(kSectionRemoveChild);
    auto it = std::find(children.begin(), children.end(), node);
    if (it == children.end()) return false;
    // Only the first occurrence is erased.
    children.erase(it);
    if (node && node->parent == this) node->parent = nullptr;  // a second reference keeps its parent
    removeFlat(node);
    return true;
}

void LayeringSceneNode::removeAllChildren() {
    for (LayeringSceneNode* child : children) removeFlat(child);
    for (LayeringSceneNode* child : children)
        if (child && child->parent == this) child->parent = nullptr;
    children.clear();
}

void LayeringSceneNode::appendChildReference(LayeringSceneNode* node) {
    // No parent is set and no flat entry is made, so the node is drawn here only when this node
    // walks its children.
    if (node && node != this) children.push_back(node);
}

void LayeringSceneNode::setLocalMatrix(const vmath::Matrix4& matrix) {
    localMatrix = matrix;
    markWorldDirty();
    // A child's world matrix waits for updateTransforms.
    if (!parent) worldMatrix = matrix;
}

void LayeringSceneNode::invalidateLighting() {
    lightingDirty = true;
    for (LayeringSceneNode* child : children)
        if (child) child->invalidateLighting();
}

void LayeringSceneNode::setFixedLight(bool on, float red, float green, float blue) {
    fixedLight = on;
    fixedLightRed = red;
    fixedLightGreen = green;
    fixedLightBlue = blue;
    lightingDirty = true;
}

void LayeringSceneNode::setColorOffset(int32_t red, int32_t green, int32_t blue) {
    if (red != colorOffsetRed || green != colorOffsetGreen || blue != colorOffsetBlue) {
        colorOffsetRed = red;
        colorOffsetGreen = green;
        colorOffsetBlue = blue;
        lightingDirty = true;
    }
    // Children receive the offset even when this node's own value was unchanged.
    for (LayeringSceneNode* child : children)
        if (child) child->setColorOffset(red, green, blue);
}

void LayeringSceneNode::addFlat(LayeringSceneNode* node) {
    if (!node) return;
    if (!layering) {
        // A non-layering node forwards to its parent; with no layering ancestor the node is listed
        // nowhere.
        if (parent) parent->addFlat(node);
        return;
    }
    ProfilerScope section(kSectionAddFlat);
    // Layering nodes are not listed, but the recursion still lists their descendants here.
    if (node->getType() != SceneNodeLayering) flatList.push_back(node);
    for (LayeringSceneNode* child : node->children) addFlat(child);
}

void LayeringSceneNode::removeFlat(LayeringSceneNode* node) {
    if (!node) return;
    if (!layering) {
        if (parent) parent->removeFlat(node);
        return;
    }
    ProfilerScope section(kSectionRemoveFlat);
    auto it = std::find(flatList.begin(), flatList.end(), node);
    if (it != flatList.end()) flatList.erase(it);
    for (LayeringSceneNode* child : node->children) removeFlat(child);
}

void LayeringSceneNode::updateTransforms() {
    // Runs top down, so each parent's world matrix is current before its children combine with it;
    // worldDirty stays set for render to clear.
    if (worldDirty && parent) worldMatrix = localMatrix * parent->getWorldMatrix();
    for (LayeringSceneNode* child : children)
        if (child) child->updateTransforms();
}

void LayeringSceneNode::setVisible(bool value) {
    visible = value;
    for (LayeringSceneNode* child : children)
        if (child) child->setVisible(value);
}

void LayeringSceneNode::updateWorldMatrix() {
    worldMatrix = parent ? localMatrix * parent->getWorldMatrix() : localMatrix;
}

void LayeringSceneNode::detachFromParent() {
    if (parent) parent->removeChild(this);
}

// Release and restore follow the real tree: a second reference (the floor listed again in
// layer 2) is reached through its own parent only, so it is never released or made twice.
void LayeringSceneNode::releaseDeviceObjects() {
    for (LayeringSceneNode* child : children)
        if (child && child->parent == this) child->releaseDeviceObjects();
}

void LayeringSceneNode::restoreDeviceObjects() {
    for (LayeringSceneNode* child : children)
        if (child && child->parent == this) child->restoreDeviceObjects();
}

void LayeringSceneNode::setEmissiveColor(float red, float green, float blue) {
    if (red == emissiveRed && green == emissiveGreen && blue == emissiveBlue) return;
    emissiveRed = red;
    emissiveGreen = green;
    emissiveBlue = blue;
    lightingDirty = true;
}

void LayeringSceneNode::highlightOn() {
    highlighted = true;
    for (LayeringSceneNode* child : children)
        if (child) child->highlightOn();
}

void LayeringSceneNode::highlightOff() {
    highlighted = false;
    for (LayeringSceneNode* child : children)
        if (child) child->highlightOff();
}

float LayeringSceneNode::intersectRay(const vmath::Vector3&, const vmath::Vector3&, float&, float&, float&, bool) {
    // The base node has nothing to hit, so it reports 0.
    return 0.0f;
}

void LayeringSceneNode::updateBoundingSphere() {
    // Reads worldMatrix as it stands, so it needs updateTransforms first.
    boundingSphere.updateWorld(worldMatrix);
    for (LayeringSceneNode* child : children)
        if (child) child->updateBoundingSphere();
}

void LayeringSceneNode::markWorldDirty() {
    moved = true;
    worldDirty = true;
    for (LayeringSceneNode* child : children)
        if (child) child->markWorldDirty();
}

vmath::Vector3 LayeringSceneNode::getWorldPosition() const {
    // The translation sits in the fourth row, matching the local x parent products.
    return {worldMatrix.m[3][0], worldMatrix.m[3][1], worldMatrix.m[3][2]};
}

bool LayeringSceneNode::isDeeper(const LayeringSceneNode* a, const LayeringSceneNode* b) {
    // Depth is zOffset plus world z; e.g. a at z 10 against b at z 5 with offset 3 compares 10 >
    // 8, so a draws first.
    return a->zOffset + a->worldMatrix.m[3][2] > b->zOffset + b->worldMatrix.m[3][2];
}
