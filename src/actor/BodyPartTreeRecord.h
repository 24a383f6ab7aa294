#pragma once
// The stored form of a body part with its whole subtree: written for each child of the root
// part in an actor record, and by the object editor on its own to duplicate a subtree with
// new ids. Readers decode the whole subtree before a part is added. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Polygon.h"

class Actor;
class ByteStream;
struct BodyPart;

namespace actorrecord {
class RecordFieldReader;

// One decoded body-part record, with the presets of the record's version already given.
struct StoredBodyPart {
    int32_t id = 0;
    int32_t parentId = -1;
    uint8_t effect3d = 0;
    std::string modelPath;
    std::string texturePath;
    float textureOffsetX = 0.0f;
    float textureOffsetY = 0.0f;
    float textureScaleX = 0.0f;
    float textureScaleY = 0.0f;
    uint8_t terrainStyle = 0;
    uint8_t twoSided = 0;
    uint8_t additive = 0;
    uint8_t castShadow = 0;
    uint16_t slotNumber = 0;
    uint8_t zWrite = 1;
    float renderOrderBias = 0.0f;
    float zBias = 0.0f;
    uint8_t faceCamera = 0;
    uint8_t smooth = 1;
    int32_t extraValue = 0;
    float x = 0.0f;
    float y = 0.0f;
    float angleX = 0.0f;
    float angleY = 0.0f;
    float angleZ = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float height = 0.0f;
    float altitude = 0.0f;
    float size = 1.0f;
    uint8_t ownOutline = 0;
    Polygon outline;
    std::vector<StoredBodyPart> children;
};

// Deepest subtree a record may carry; a deeper one is damage.
constexpr int32_t kMaxBodyPartDepth = 256;
// Highest body-part id a record may carry; a higher one is damage. Every animation keeps
// one track per id up to the highest, so the id sizes memory; the editor numbers parts
// from 0 upward and never comes near it.
constexpr int32_t kMaxBodyPartId = 4095;

// Decodes one record with its subtree; leaves the reader failed on damage.
void decodeBodyPart(RecordFieldReader& in, int32_t version, StoredBodyPart& part);
// Adds the decoded part and its subtree to the actor as the readers do; the added part, or
// null when its parent is missing (then its subtree is not added either).
BodyPart* applyBodyPart(Actor& actor, const StoredBodyPart& stored, int32_t version, bool newIds,
                        int32_t forcedParent);
}  // namespace actorrecord

// Appends the record of the part and, recursively, of its children.
void SerializeBodyPart(const Actor& actor, ByteStream& out, const BodyPart& part);
// Reads one record with its subtree at the read position and adds the parts to the actor;
// `version` is the enclosing record's (100000 for the editor's own records). With `newIds`
// every part gets a free id, each child under its copied parent; a `forcedParent` of 0 or
// more replaces the stored parent of the first part. The added part; null when the record
// is damaged (nothing added, read position as it was) or its parent is missing.
BodyPart* unserializeBodyPart(Actor& actor, ByteStream& in, int32_t version, bool newIds, int32_t forcedParent);
