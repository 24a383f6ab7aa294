#pragma once
// The base of the scene graph. For now headless: a node keeps what it is given (local
// and world matrices, opacity, texture, flags, name, tag, local bounds) and its place in
// the tree, and draws nothing; the device layer's drawing comes with the renderer.
// A node owns its children: deleting a node detaches it from its parent and destroys the
// children it still has. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/VectorMath.h"

class LoadedTexture;
class View;

// getType values.
enum SceneNodeType : int32_t {
    SceneNodeLayering = 0,
    SceneNodeSprite = 1,
    SceneNodeScenery = 2,
    SceneNodeFloor = 3,
    SceneNodeParticle = 4,
    SceneNodeModel = 6,
};

class LayeringSceneNode {
public:
    // `view` stands for the device the node is made on; it may be null in headless runs.
    explicit LayeringSceneNode(View* view = nullptr);
    virtual ~LayeringSceneNode();
    LayeringSceneNode(const LayeringSceneNode&) = delete;
    LayeringSceneNode& operator=(const LayeringSceneNode&) = delete;

    // Takes the child (detached from its previous parent first); the node owns it.
    virtual void addChild(LayeringSceneNode* child);
    // Drops the child from the list without destroying it.
    virtual void removeChild(LayeringSceneNode* child);
    virtual const std::vector<LayeringSceneNode*>& getChildren() const;
    // Drops every child without destroying them.
    virtual void removeAllChildren();
    // Appends a node that has its parent elsewhere as a second reference (the floor is
    // drawn again from layer 2); the node keeps its parent and is never destroyed by this
    // list. Empty the list (removeAllChildren) before the node goes.
    void appendChildReference(LayeringSceneNode* child);
    virtual void setLocalMatrix(const vmath::Matrix4& matrix);
    virtual void setTag(int32_t value);
    virtual void setOpacity(float value);
    virtual void setName(const std::string& value);
    virtual void setFixedLight(bool on, float a, float b, float c);
    virtual void setColorOffset(int32_t red, int32_t green, int32_t blue);
    virtual void setVisible(bool value);
    virtual void setTexture(LoadedTexture* value);
    // World matrix := local matrix x the parent's world matrix (the local one at the top).
    virtual void updateWorldMatrix();
    virtual LayeringSceneNode* getParent() const;
    virtual const vmath::Matrix4& getWorldMatrix() const;
    // Asks the parent to drop this node; nothing without a parent.
    virtual void detachFromParent();
    virtual void setEmissiveColor(float red, float green, float blue);
    virtual void setDepthWrite(bool value);
    virtual int32_t getType() const;
    // 0 none, 1 the view's grayscale shader, 2 its gold shader.
    virtual void setPixelShader(int32_t shader);
    virtual void setBackfaceCulling(bool value);
    virtual void setFadeBlur(bool value);
    virtual void setZOffset(float value);
    virtual void setDepthBias(float value);
    // The segment from `from` to `to` in world space meets what the node draws; the hit
    // point is written to `hit`. Nodes without a surface of their own never answer true.
    virtual bool intersectRay(const vmath::Vector3& from, const vmath::Vector3& to, vmath::Vector3* hit);
    virtual void setBillboard(bool value);
    virtual void setBillboardScale(float value);

    // Recomputes the world matrices of this node and its subtree.
    void updateTransforms();
    // The node hangs in a tree whose top is `ancestor` (the node itself counts).
    bool isBelow(const LayeringSceneNode* ancestor) const;

    // What the node was given, for the renderer and the tests.
    View* view = nullptr;
    vmath::Matrix4 localMatrix;
    vmath::Matrix4 worldMatrix;
    int32_t tag = 0;
    float opacity = 1.0f;
    std::string name;
    bool fixedLightOn = false;
    float fixedLight[3] = {0, 0, 0};
    int32_t colorOffset[3] = {0, 0, 0};
    bool visible = true;
    LoadedTexture* texture = nullptr;
    float emissiveColor[3] = {0, 0, 0};
    bool depthWrite = true;
    int32_t pixelShader = 0;
    bool backfaceCulling = true;
    bool fadeBlur = false;
    float zOffset = 0.0f;
    float depthBias = 0.0f;
    bool billboard = false;
    float billboardScale = 1.0f;
    bool smooth = true; // filtered texture sampling
    // Local bounding sphere: centre, radius and the centre's length.
    vmath::Vector3 localCentre;
    float localRadius = 0.0f;
    float centreLength = 0.0f;

private:
    LayeringSceneNode* parent_ = nullptr;
    std::vector<LayeringSceneNode*> children_;
};
