// The body-part tree of an actor and the textures of its parts.
#include "actor/BodyPart.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "content/ItemType.h"
#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/ModConfig.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "terrain/ScenerySceneNode.h"
#include "world/World.h"

// An instance owns its scene node and shadow node.
BodyPartInstance::~BodyPartInstance() {
    delete node;
    delete shadowNode;
}

// Raised in each BodyPart constructor and lowered in its destructor, so it counts the body parts
// alive.
int32_t liveBodyPartCount = 0;

BodyPart::BodyPart() {
    ++liveBodyPartCount;
}

// Deleting a part deletes its whole subtree, together with the nodes and instances. A part must
// therefore be taken out of its parent's children before it is deleted.
BodyPart::~BodyPart() {
    --liveBodyPartCount;
    delete node;
    delete shadowNode;
    for (BodyPartInstance* instance : instances) delete instance;
    for (BodyPart* child : children) delete child;
}

namespace {

// Pre-order walk; the visitor answers false to stop.
bool walkParts(BodyPart* part, const std::function<bool(BodyPart*)>& visit) {
    // A null start counts as a finished walk, so the lookups built on this give their "not found"
    // answers for an actor without a root.
    if (!part) return true;
    if (!visit(part)) return false;
    for (BodyPart* child : part->children)
        if (!walkParts(child, visit)) return false;
    return true;
}

// The text after the last backslash, else after the last slash.
std::string textureFileName(const std::string& path) {
    // A backslash wins even when a slash comes after it. For "a\b/c.png" the result is "b/c.png".
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Uses the scene node's world matrix when the part has a node, and otherwise the matrix kept in
// the part.
vmath::Matrix4 partMatrix(const BodyPart& part) {
    return part.node ? part.node->getWorldMatrix() : part.worldMatrix;
}

// Applies "from:to" pairs separated by commas to the path.
std::string applyReplacementList(std::string path, const std::string& list) {
    // Pairs are applied in list order, each to the result of the pairs before it. Pairs without a
    // colon or with an empty "from" are skipped.
    std::vector<std::string> pairs;
    splitString(pairs, list, ",");
    for (const std::string& pair : pairs) {
        const size_t colon = pair.find(':');
        if (colon == std::string::npos) continue;
        const std::string from = pair.substr(0, colon);
        if (from.empty()) continue;
        path = replaceAll(path, from, pair.substr(colon + 1));
    }
    return path;
}

} // namespace

// Returns the first match in pre-order, starting at the given part or at the root. Null when
// nothing matches.
BodyPart* Actor::findBodyPart(int32_t partId, BodyPart* part) const {
    BodyPart* found = nullptr;
    walkParts(part ? part : rootBodyPart, [&](BodyPart* candidate) {
        if (candidate->id != partId) return true;
        found = candidate;
        return false;
    });
    return found;
}

// One above the highest id in the subtree. With ids 0, 3 and 5 this gives 6, and with no root it
// gives 0.
int32_t Actor::getFreeBodyPartId(BodyPart* part) const {
    int32_t highest = -1;
    walkParts(part ? part : rootBodyPart, [&](BodyPart* candidate) {
        highest = std::max(highest, candidate->id);
        return true;
    });
    return highest + 1;
}

std::vector<BodyPart*> Actor::collectBodyParts(BodyPart* part) const {
    std::vector<BodyPart*> parts;
    walkParts(part ? part : rootBodyPart, [&](BodyPart* candidate) {
        parts.push_back(candidate);
        return true;
    });
    return parts;
}

// Compares squared distances in x and y only, and skips the root and parts without a scene node.
// Because the test is <=, a tie goes to the part visited later. Null when no part qualifies.
BodyPart* Actor::findNearestBodyPart(float px, float py, BodyPart* part) const {
    BodyPart* start = part ? part : rootBodyPart;
    BodyPart* nearest = nullptr;
    float best = 0.0f;
    walkParts(start, [&](BodyPart* candidate) {
        if (candidate == rootBodyPart || !candidate->node) return true;
        const vmath::Vector3 origin = getMatrixTranslation(candidate->node->getWorldMatrix());
        const float dx = origin.x - px;
        const float dy = origin.y - py;
        const float distance = dx * dx + dy * dy;
        if (!nearest || distance <= best) {
            nearest = candidate;
            best = distance;
        }
        return true;
    });
    return nearest;
}

// Only the file names are compared, and the root is checked as well. The first match in pre-order
// wins, and -1 means none.
int32_t Actor::findBodyPartByTextureName(const std::string& fileName) const {
    int32_t found = -1;
    walkParts(rootBodyPart, [&](BodyPart* candidate) {
        if (textureFileName(candidate->texturePath) != fileName) return true;
        found = candidate->id;
        return false;
    });
    return found;
}

int32_t Actor::getBodyPartParentId(int32_t partId) const {
    const BodyPart* part = findBodyPart(partId);
    return part ? part->parentId : -1;
}

int32_t Actor::getBodyPartExtraValue(int32_t partId) const {
    const BodyPart* part = findBodyPart(partId);
    return part ? part->extraValue : -1;
}

// Looks for text anywhere in each path except the root's, and the walk stops at the first hit.
bool Actor::usesTexture(const std::string& text) const {
    bool used = false;
    walkParts(rootBodyPart, [&](BodyPart* candidate) {
        if (candidate != rootBodyPart && candidate->texturePath.find(text) != std::string::npos) used = true;
        return !used;
    });
    return used;
}

// A root of size 1, a child of size 2 and its child of size 0.5 give 1 for that grandchild. The
// result is -1 when the id is absent or there is no root.
float Actor::getBodyPartScale(int32_t partId) const {
    // The product of the sizes along the path from the root down to the part.
    std::function<bool(BodyPart*, float, float&)> search = [&](BodyPart* part, float above, float& result) {
        const float scale = above * part->size;
        if (part->id == partId) {
            result = scale;
            return true;
        }
        for (BodyPart* child : part->children)
            if (search(child, scale, result)) return true;
        return false;
    };
    float result = -1.0f;
    if (rootBodyPart) search(rootBodyPart, 1.0f, result);
    return result;
}

// The root is included.
void Actor::setTwoSidedAll(bool on) {
    walkParts(rootBodyPart, [&](BodyPart* part) {
        part->twoSided = on ? 1 : 0;
        return true;
    });
    changed = 1;
}

// The new part is filled from the record and then attached under the part whose id equals its
// parentId. The actor is marked changed and its pose changed even when the part is thrown away.
BodyPart* actor_add_body_part(Actor* actor, const BodyPartRecord& record) {
    actorprofile::Section section(actorprofile::kActorAddBodyPart);
    actor->changed = 1;
    actor->poseChanged = 1;

    BodyPart* part = new BodyPart();
    {
        actorprofile::Section setUp(actorprofile::kActorAddBodyPart1);
        part->zWrite = 1;
        part->renderOrderBias = 0.0f;
        part->faceCamera = 0;
        part->id = record.id;
        // The slot number is the id cut down to 16 bits.
        part->slotNumber = static_cast<uint16_t>(record.id);
        part->parentId = record.parentId;
        part->texturePath = record.texturePath;
        part->size = record.size;
        part->extraValue = record.extraValue;
        part->x = record.x;
        part->y = record.y;
        part->angleZ = record.angleZ;
        part->offsetX = record.offsetX;
        part->offsetY = record.offsetY;
        part->angleX = part->angleY = 0.0f;
        part->terrainStyle = 0;
        part->additive = record.additive;
        part->twoSided = record.twoSided;
        // The part owns its outline exactly when the record does not use the actor's outline.
        part->ownOutline = record.usesOutline ? 0 : 1;
        part->textureOffsetX = part->textureOffsetY = 0.5f;
        part->textureScaleX = part->textureScaleY = 1.0f;
        part->effect3d = 0;
        part->fixedLightOn = record.fixedLightOn;
        std::copy(std::begin(record.fixedLight), std::end(record.fixedLight), part->fixedLight);
        std::copy(std::begin(record.colorOffset), std::end(record.colorOffset), part->colorOffset);
        part->height = 5.0f;
        part->altitude = 0.0f;
        part->castShadow = 0;
    }

    BodyPart* root = actor->rootBodyPart;
    // An outline part replaces the previous one.
    if (!part->ownOutline && root) {
        // When the first child of the root is also an outline part, the whole tree below the root
        // is removed. After that, an outline part added to an empty root gets parentId -1 and is
        // looked up as the part with that id.
        if (!root->children.empty() && !root->children.front()->ownOutline) actor->removeAllBodyParts();
        if (root->children.empty() && part->parentId > -1) part->parentId = -1;
    }

    BodyPart* parent = actor->findBodyPart(part->parentId);
    if (!parent) {
        // Nobody would own a part outside the tree: it goes at once.
        delete part;
        actor->bodyPartList = actor->collectBodyParts();
        return nullptr;
    }
    parent->children.push_back(part);

    if (actor->world && actor->world->editorFlag) {
        actorprofile::Section tracks(actorprofile::kActorAddBodyPart2);
        // In the editor, every animation that is not deleted gets tracks up to the new id, so that
        // the part's id can be used as a row. A negative id needs no tracks.
        const size_t needed = static_cast<size_t>(std::max(part->id + 1, 0));
        for (Animation& animation : actor->animations) {
            if (animation.deleted) continue;
            while (animation.tracks.size() < needed) animation.tracks.emplace_back();
        }
    }
    actor->bodyPartList = actor->collectBodyParts();
    return part;
}

// Negative ids, unknown parts and parts without a parent are ignored. The list is rebuilt before
// the delete, so it never holds the freed subtree, and the delete frees all of the part's
// descendants.
void Actor::removeBodyPart(int32_t partId) {
    if (partId < 0) return;
    BodyPart* part = findBodyPart(partId);
    if (!part) return;
    BodyPart* parent = findBodyPart(part->parentId);
    if (!parent) return;
    changed = 1;
    auto it = std::find_if(parent->children.begin(), parent->children.end(),
                           [&](const BodyPart* child) { return child->id == partId; });
    if (it == parent->children.end()) return;
    BodyPart* removed = *it;
    parent->children.erase(it);
    bodyPartList = collectBodyParts();
    delete removed;
}

// The root stays and only its subtree goes. The scene node's children are detached first, then the
// parts are deleted, and the flat list is emptied to match.
void Actor::removeAllBodyParts() {
    if (!rootBodyPart) return;
    if (rootBodyPart->node) rootBodyPart->node->removeAllChildren();
    for (BodyPart* child : rootBodyPart->children) delete child;
    rootBodyPart->children.clear();
    bodyPartList.clear();
}

// A null part means the root. The turn is a random angle in -pi..pi plus the given degrees in
// radians, so 90 degrees adds pi/2. The placement is this rotation times the translation.
void Actor::addBodyPartInstance(BodyPart* part, float instanceX, float instanceY, float degrees) {
    if (!part) part = rootBodyPart;
    if (!part) return;
    auto* instance = new BodyPartInstance();
    const float pi = static_cast<float>(getPi());
    instance->x = instanceX;
    instance->y = instanceY;
    instance->turnAngle = randomFloat(-pi, pi) + degrees * pi / 180.0f;
    instance->placement = vmath::rotationZ(instance->turnAngle) * vmath::translation(instanceX, instanceY, 0.0f);
    part->instances.push_back(instance);
}

// Gives the identity for an unknown id, and the getters below give 0.
vmath::Matrix4 Actor::getBodyPartMatrix(int32_t partId) const {
    const BodyPart* part = findBodyPart(partId);
    return part ? partMatrix(*part) : vmath::identity();
}

float Actor::getBodyPartX(int32_t partId) const {
    const BodyPart* part = findBodyPart(partId);
    return part ? getMatrixTranslation(partMatrix(*part)).x : 0.0f;
}

float Actor::getBodyPartY(int32_t partId) const {
    const BodyPart* part = findBodyPart(partId);
    return part ? getMatrixTranslation(partMatrix(*part)).y : 0.0f;
}

float Actor::getBodyPartZ(int32_t partId) const {
    const BodyPart* part = findBodyPart(partId);
    return part ? getMatrixTranslation(partMatrix(*part)).z : 0.0f;
}

float Actor::getBodyPartRotation(int32_t partId) const {
    const BodyPart* part = findBodyPart(partId);
    return part ? getMatrixRotationZ(partMatrix(*part)) : 0.0f;
}

// The part is refreshed through actor_update_body_part once its path is set.
void Actor::setBodyPartTexture(const std::string& path, int32_t partId) {
    BodyPart* part = findBodyPart(partId);
    if (!part) return;
    part->texturePath = path;
    actor_update_body_part(this, part);
}

// The same vertex index is set in both outlines wherever it is in range. The nodes are rebuilt in
// every case with a non-negative index.
void Actor::setEdgeTexture(int32_t vertexIndex, const std::string& path) {
    if (vertexIndex < 0) return;
    const size_t index = static_cast<size_t>(vertexIndex);
    if (index < physicsOutline.vertices.size()) physicsOutline.vertices[index].edgeTexture = path;
    if (index < graphicsOutline.vertices.size()) graphicsOutline.vertices[index].edgeTexture = path;
    rebuildBodyPartNodes();
}

// Only the root and its first child get the effect.
void Actor::setTerrain3dEffect(uint8_t effect) {
    if (rootBodyPart) {
        rootBodyPart->effect3d = effect;
        if (!rootBodyPart->children.empty()) rootBodyPart->children.front()->effect3d = effect;
    }
    rebuildBodyPartNodes();
}

// Rebuilds the tree as a single outline part, id 0 under parent id -1, carrying the root's texture
// settings. A path without "graphics" gets a prefix, so "rock.png" becomes
// "graphics/terrain/rock.png", while a path containing "graphics" anywhere is kept as it is.
void Actor::rebuildTerrainGraphics() {
    BodyPart* root = rootBodyPart;
    if (!root) return;
    const uint8_t effect = root->effect3d;
    const float rootHeight = root->height;
    removeAllBodyParts();

    BodyPartRecord record;
    record.id = 0;
    record.parentId = -1;
    record.texturePath = root->texturePath.find("graphics") != std::string::npos
                             ? root->texturePath
                             : "graphics/terrain/" + root->texturePath;
    record.size = 1.0f;
    record.usesOutline = 1;
    BodyPart* part = actor_add_body_part(this, record);
    if (!part) return;
    part->effect3d = effect;
    part->height = rootHeight;
    part->textureScaleX = root->textureScaleX;
    part->textureScaleY = root->textureScaleY;
    part->textureOffsetX = root->textureOffsetX;
    part->textureOffsetY = root->textureOffsetY;
    part->angleX = root->angleX;
    part->angleY = root->angleY;
    part->zBias = root->zBias;
    part->renderOrderBias = root->renderOrderBias;
    // Called after the part exists, since it marks the part with id 0, which is the new part.
    markTerrainStyle();
    part->smooth = 0;
    actor_update_body_part(this, part);
}

void Actor::markTerrainStyle() {
    if (BodyPart* part = findBodyPart(0)) part->terrainStyle = 1;
    changed = 1;
}

// The actor's own replacements come first, then the lists of wielded items with a count above
// zero, in inventory order.
std::string Actor::resolveTexturePath(const std::string& path, bool skipReplacements) const {
    if (skipReplacements) return path;
    std::string resolved = path;
    for (const auto& [from, to] : textureReplacements)
        if (!from.empty()) resolved = replaceAll(resolved, from, to);
    for (const InventorySlot& slot : inventory) {
        if (slot.count <= 0 || !slot.wielded) continue;
        const ItemType* item = InfoHandler::getItemType(slot.itemTypeId);
        if (item && !item->replaceTexture.empty()) resolved = applyReplacementList(resolved, item->replaceTexture);
    }
    return resolved;
}

Polygon Actor::resolveOutlineTextures(const Polygon& outline) const {
    Polygon copy = outline;
    for (PolygonVertex& vertex : copy.vertices)
        if (!vertex.edgeTexture.empty())
            // Content names, as the outline gives them: the scenery looks them up itself.
            vertex.edgeTexture = resolveTexturePath(vertex.edgeTexture, false);
    return copy;
}

// An empty path gives null without a log line. Without a scene view nothing can load, so the
// failure is logged. The fallback is the path without replacements for actors with custom
// textures, a not-found image for bots, and the default image otherwise.
LoadedTexture* get_texture(Actor* actor, const std::string& path) {
    actorprofile::Section section(actorprofile::kGetTexture);
    if (path.empty()) return nullptr;
    LoadedTexture* texture = nullptr;
    if (actor->sceneView) {
        const std::string resolved = actor->resolveTexturePath(path, false);
        std::string fallback;
        if (actor->customTextures)
            fallback = actor->resolveTexturePath(path, true);
        else if (actor->type == ActorBot)
            fallback = "graphics/bodypartNotFound.png";
        else
            fallback = "graphics/default.png";
        texture = actor->sceneView->lookForTexture(resolved, false, fallback);
    }
    if (!texture) {
        getGameLog().writeText("Failed to load texture: " + path + "\n");
        return nullptr;
    }
    // The store's reference is the actor's until it is deleted.
    actor->heldTextures.push_back(texture);
    return texture;
}

// Parts without a scene node are skipped. Scenery nodes also get their outline again with the edge
// textures resolved.
void Actor::reloadBodyPartTextures() {
    for (BodyPart* part : collectBodyParts()) {
        if (!part->node) continue;
        part->texture = get_texture(this, part->texturePath);
        part->node->setTexture(part->texture);
        if (!part->outline.vertices.empty() && part->node->getType() == SceneNodeScenery)
            static_cast<ScenerySceneNode*>(part->node)->setPolygon(resolveOutlineTextures(part->outline));
    }
}
