#pragma once
// The body-part tree of an actor: each part a sprite, a model, a scenery polygon or (the
// root, id -1) an empty container, placed relative to its parent. A part owns its
// children, its scene nodes, its instances and their nodes. The tree operations are
// Actor members (Actor.h); textures resolve through the actor (get_texture).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Polygon.h"
#include "platform/VectorMath.h"

class LayeringSceneNode;
class LoadedTexture;

// An extra copy of a part drawn at another place (items lying in a heap).
struct alignas(16) BodyPartInstance {
    BodyPartInstance() = default;
    ~BodyPartInstance();
    BodyPartInstance(const BodyPartInstance&) = delete;
    BodyPartInstance& operator=(const BodyPartInstance&) = delete;

    LayeringSceneNode* node = nullptr;
    LayeringSceneNode* shadowNode = nullptr;
    vmath::Matrix4 placement;
    float x = 0.0f;
    float y = 0.0f;
    float turnAngle = 0.0f; // radians
};

struct alignas(16) BodyPart {
    BodyPart();
    // Destroys the nodes, the instances and, recursively, the children.
    ~BodyPart();
    BodyPart(const BodyPart&) = delete;
    BodyPart& operator=(const BodyPart&) = delete;

    int32_t id = 0;
    int32_t parentId = -1;
    uint16_t slotNumber = 0;
    std::vector<BodyPart*> children;
    LayeringSceneNode* node = nullptr;
    LayeringSceneNode* shadowNode = nullptr;
    std::vector<BodyPartInstance*> instances;
    std::string texturePath;
    LoadedTexture* texture = nullptr;
    std::string modelPath;
    uint8_t effect3d = 0; // sprites: 0 Sheet, 4 Cone; terrain outlines: 0 Sheet, 1 Bump, 2 Wall
    int32_t extraValue = 0;
    float size = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float angleX = 0.0f; // degrees
    float angleY = 0.0f;
    float angleZ = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    uint8_t terrainStyle = 0;
    uint8_t ownOutline = 0;
    uint8_t additive = 0;
    uint8_t castShadow = 0;
    uint8_t twoSided = 0;
    uint8_t zWrite = 1;
    float renderOrderBias = 0.0f;
    float zBias = 0.0f;
    uint8_t smooth = 1;
    float shadowAlpha = 0.0f;
    uint8_t faceCamera = 0;
    Polygon outline;
    float outlineRadius = 0.0f;
    float textureOffsetX = 0.0f;
    float textureOffsetY = 0.0f;
    float textureScaleX = 0.0f;
    float textureScaleY = 0.0f;
    vmath::Matrix4 worldMatrix;
    vmath::Matrix4 localMatrix;
    float posedX = 0.0f;
    float posedY = 0.0f;
    float posedAngleX = 0.0f;
    float posedAngleY = 0.0f;
    float posedAngleZ = 0.0f;
    uint8_t fixedLightOn = 0;
    float fixedLight[3] = {0, 0, 0};
    int32_t colorOffset[3] = {0, 0, 0};
    float height = 0.0f;
    float altitude = 0.0f;
};

// Parts that exist (construction and destruction count them; leak checks read it).
extern int32_t liveBodyPartCount;

// The values a new part is made from (actor_add_body_part): what the object and race
// files and the editors hand over.
struct BodyPartRecord {
    int32_t id = 0;
    int32_t parentId = -1;
    std::string texturePath;
    float size = 1.0f;
    int32_t extraValue = 0;
    float x = 0.0f;
    float y = 0.0f;
    float angleZ = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    uint8_t additive = 0;
    uint8_t twoSided = 0;
    uint8_t usesOutline = 0; // the part takes the actor's graphicsOutline
    uint8_t fixedLightOn = 0;
    float fixedLight[3] = {0, 0, 0};
    int32_t colorOffset[3] = {0, 0, 0};
};
