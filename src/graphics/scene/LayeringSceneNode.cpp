#include "graphics/scene/LayeringSceneNode.h"

#include <algorithm>

LayeringSceneNode::LayeringSceneNode(View* owner) : view(owner) {}

LayeringSceneNode::~LayeringSceneNode() {
    detachFromParent();
    std::vector<LayeringSceneNode*> children;
    children.swap(children_);
    for (LayeringSceneNode* child : children) {
        child->parent_ = nullptr;
        delete child;
    }
}

void LayeringSceneNode::addChild(LayeringSceneNode* child) {
    if (!child || child == this) return;
    child->detachFromParent();
    child->parent_ = this;
    children_.push_back(child);
}

void LayeringSceneNode::removeChild(LayeringSceneNode* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_ = nullptr;
}

const std::vector<LayeringSceneNode*>& LayeringSceneNode::getChildren() const {
    return children_;
}

void LayeringSceneNode::removeAllChildren() {
    for (LayeringSceneNode* child : children_)
        if (child->parent_ == this) child->parent_ = nullptr; // second references keep theirs
    children_.clear();
}

void LayeringSceneNode::appendChildReference(LayeringSceneNode* child) {
    if (child && child != this) children_.push_back(child);
}

void LayeringSceneNode::setLocalMatrix(const vmath::Matrix4& matrix) {
    localMatrix = matrix;
}

void LayeringSceneNode::setTag(int32_t value) {
    tag = value;
}

void LayeringSceneNode::setOpacity(float value) {
    opacity = value;
}

void LayeringSceneNode::setName(const std::string& value) {
    name = value;
}

void LayeringSceneNode::setFixedLight(bool on, float a, float b, float c) {
    fixedLightOn = on;
    fixedLight[0] = a;
    fixedLight[1] = b;
    fixedLight[2] = c;
}

void LayeringSceneNode::setColorOffset(int32_t red, int32_t green, int32_t blue) {
    colorOffset[0] = red;
    colorOffset[1] = green;
    colorOffset[2] = blue;
}

void LayeringSceneNode::setVisible(bool value) {
    visible = value;
}

void LayeringSceneNode::setTexture(LoadedTexture* value) {
    texture = value;
}

void LayeringSceneNode::updateWorldMatrix() {
    worldMatrix = parent_ ? localMatrix * parent_->worldMatrix : localMatrix;
}

LayeringSceneNode* LayeringSceneNode::getParent() const {
    return parent_;
}

const vmath::Matrix4& LayeringSceneNode::getWorldMatrix() const {
    return worldMatrix;
}

void LayeringSceneNode::detachFromParent() {
    if (parent_) parent_->removeChild(this);
}

void LayeringSceneNode::setEmissiveColor(float red, float green, float blue) {
    emissiveColor[0] = red;
    emissiveColor[1] = green;
    emissiveColor[2] = blue;
}

void LayeringSceneNode::setDepthWrite(bool value) {
    depthWrite = value;
}

int32_t LayeringSceneNode::getType() const {
    return SceneNodeLayering;
}

void LayeringSceneNode::setPixelShader(int32_t shader) {
    pixelShader = shader;
}

void LayeringSceneNode::setBackfaceCulling(bool value) {
    backfaceCulling = value;
}

void LayeringSceneNode::setFadeBlur(bool value) {
    fadeBlur = value;
}

void LayeringSceneNode::setZOffset(float value) {
    zOffset = value;
}

void LayeringSceneNode::setDepthBias(float value) {
    depthBias = value;
}

bool LayeringSceneNode::intersectRay(const vmath::Vector3&, const vmath::Vector3&, vmath::Vector3*) {
    return false;
}

void LayeringSceneNode::setBillboard(bool value) {
    billboard = value;
}

void LayeringSceneNode::setBillboardScale(float value) {
    billboardScale = value;
}

void LayeringSceneNode::updateTransforms() {
    updateWorldMatrix();
    for (LayeringSceneNode* child : children_) child->updateTransforms();
}

bool LayeringSceneNode::isBelow(const LayeringSceneNode* ancestor) const {
    for (const LayeringSceneNode* node = this; node; node = node->parent_)
        if (node == ancestor) return true;
    return false;
}
