#pragma once
// The base of the scene graph and a node in its own right: children, a local and a world
// matrix, a bounding sphere, lighting and material settings and the flags the drawing
// subclasses read. A layering node keeps a flat list of every drawable descendant (type
// not 0) and draws it sorted back to front by depth instead of walking its children.
//
// Ownership: whoever makes a node destroys it. A destroyed node leaves its parent (and so
// the nearest layering ancestor's flat list, with its drawable descendants) and clears its
// children's parent pointers; it never destroys its children.
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/scene/BoundingSphere.h"
#include "platform/RenderDevice.h"
#include "platform/VectorMath.h"

class LoadedTexture;

// getType values.
enum SceneNodeType : int32_t {
    SceneNodeLayering = 0,
    SceneNodeSprite = 1,
    SceneNodeScenery = 2,
    SceneNodeFloor = 3,
    SceneNodeParticle = 4,
    SceneNodeModel = 6,
    SceneNodeSpriteOwnQuad = 7,  // left by a sprite that drew from its own quad buffer
};

// Nodes made and not yet destroyed.
extern int32_t liveSceneNodeCount;

class LayeringSceneNode {
public:
    explicit LayeringSceneNode(platform::RenderDevice* device = nullptr);
    virtual ~LayeringSceneNode();
    LayeringSceneNode(const LayeringSceneNode&) = delete;
    LayeringSceneNode& operator=(const LayeringSceneNode&) = delete;

    // Draws the node: a layering node its flat list sorted by depth, another its children.
    // `timeMs` is the system millisecond clock (light refresh of the drawing nodes).
    virtual void render(int32_t pass, bool parentIsLayering, bool sameTypeAsPrevious, int32_t timeMs);
    virtual void renderDefault() { render(0, false, false, 0); }
    // Takes the node (from its old parent first); adding it to its own parent again does
    // nothing. Null is ignored.
    virtual void addChild(LayeringSceneNode* node);
    // False when the node is not a child.
    virtual bool removeChild(LayeringSceneNode* node);
    virtual std::vector<LayeringSceneNode*> getChildren() const { return children; }
    virtual void removeAllChildren();
    // Appends a node that keeps its parent elsewhere as a second reference (the floor
    // drawn again from layer 2). Such an entry is only drawn through this list: take it
    // out (removeAllChildren) before the node goes.
    void appendChildReference(LayeringSceneNode* node);
    virtual void setLocalMatrix(const vmath::Matrix4& matrix);
    virtual vmath::Matrix4 getLocalMatrix() const { return localMatrix; }
    virtual void setTag(int32_t value) { tag = value; }
    virtual void invalidateLighting();
    virtual void setOpacity(float value) { opacity = value; }
    virtual void setName(const std::string& value) { name = value; }
    virtual std::string getName() const { return name; }
    // Colour 0..1 per component.
    virtual void setFixedLight(bool on, float red, float green, float blue);
    // Added to the light-grid colour (0..255); passed on to the children.
    virtual void setColorOffset(int32_t red, int32_t green, int32_t blue);
    virtual int32_t getColorOffsetRed() const { return colorOffsetRed; }
    virtual int32_t getColorOffsetGreen() const { return colorOffsetGreen; }
    virtual int32_t getColorOffsetBlue() const { return colorOffsetBlue; }
    virtual bool isInFrustum() { return true; }
    virtual void setLightingFrozen(bool value) { lightingFrozen = value; }
    // Set it before children are added: existing descendants are not listed.
    virtual void setLayering(bool value) { layering = value; }
    virtual void addFlat(LayeringSceneNode* node);
    virtual void removeFlat(LayeringSceneNode* node);
    // World matrices of the dirty nodes of the subtree.
    virtual void updateTransforms();
    virtual void setVisible(bool value);
    virtual bool isVisible() const { return visible; }
    virtual void setTexture(LoadedTexture* value) { texture = value; }
    virtual LoadedTexture* getTexture() const { return texture; }
    virtual void updateWorldMatrix();
    virtual LayeringSceneNode* getParent() const { return parent; }
    virtual vmath::Matrix4 getWorldMatrix() const { return worldMatrix; }
    virtual void detachFromParent();
    // Device objects before a reset and after it, through the whole subtree.
    virtual void releaseDeviceObjects();
    virtual void restoreDeviceObjects();
    // Colour 0..1 per component; a colour other than black replaces the light colour.
    virtual void setEmissiveColor(float red, float green, float blue);
    virtual void setDepthWrite(bool value) { depthWrite = value; }
    virtual int32_t getType() const { return SceneNodeLayering; }
    virtual void setPixelShader(platform::PixelShaderHandle shader) { pixelShader = shader; }
    virtual void setBackfaceCulling(bool value) { backfaceCulling = value; }
    virtual void setFadeBlur(bool value) { fadeBlur = value; }
    virtual void highlightOn();
    virtual void highlightOff();
    virtual void setZOffset(float value) { zOffset = value; }
    virtual void setDepthBias(float value) { depthBias = value; }
    // The nearest hit of the segment start..end: its parameter along the segment (0 for
    // none), the hit point in x, y, z.
    virtual float intersectRay(const vmath::Vector3& start, const vmath::Vector3& end, float& x, float& y, float& z,
                               bool flag);
    virtual void setBillboard(bool value) { billboard = value; }
    virtual void setBillboardScale(float value) { billboardScale = value; }
    virtual void updateBoundingSphere();

    // `moved` and `worldDirty` on the node and its subtree.
    void markWorldDirty();
    vmath::Vector3 getWorldPosition() const;
    // The depth-sort order: a lies deeper (farther from the camera) than b.
    static bool isDeeper(const LayeringSceneNode* a, const LayeringSceneNode* b);

    std::vector<LayeringSceneNode*> children;
    float opacity = 1.0f;
    bool smoothShading = true;
    vmath::Matrix4 worldMatrix;
    bool highlighted = false;
    float zOffset = 0.0f;
    float depthBias = 0.0f;  // x 0.005 while the node draws
    BoundingSphere boundingSphere;
    std::string name;
    vmath::Matrix4 localMatrix;
    bool fadeBlur = false;
    platform::RenderDevice* device = nullptr;
    LoadedTexture* texture = nullptr;
    bool backfaceCulling = true;
    bool lightingDirty = true;
    bool depthWrite = true;
    int32_t tag = 0;
    bool visible = true;
    bool worldDirty = true;
    bool moved = true;
    bool lightingFrozen = false;
    bool layering = false;
    std::vector<LayeringSceneNode*> flatList;
    bool fixedLight = false;
    float fixedLightRed = 0.0f, fixedLightGreen = 0.0f, fixedLightBlue = 0.0f;
    int32_t colorOffsetRed = 0, colorOffsetGreen = 0, colorOffsetBlue = 0;
    LayeringSceneNode* parent = nullptr;
    float emissiveRed = 0.0f, emissiveGreen = 0.0f, emissiveBlue = 0.0f;
    platform::PixelShaderHandle pixelShader;
    bool billboard = false;
    float billboardScale = 1.0f;
    platform::Material material;
};
