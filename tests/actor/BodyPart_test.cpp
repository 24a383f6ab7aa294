/*
 * Checks how body parts are added to an actor, looked up, removed and given textures.
 * actor_add_body_part builds a part from a BodyPartRecord and links it both into the tree under
 * rootBodyPart and into bodyPartList. The list is in pre-order: the root first, then each part
 * followed by its subtree. Scene nodes are attached by the tests themselves. The texture tests
 * follow a path through the actor's replacement pairs, then the pairs of wielded items, then
 * get_texture's lookup and fallback, counting references so that deleting the actors must bring
 * the count back to where it started.
 */
#include "ActorFixture.h"
#include "engine/MathHelpers.h"
#include "graphics/scene/LayeringSceneNode.h"

namespace {

using actortest::ActorFixture;

class BodyParts : public ActorFixture {
protected:
    // A shorthand for actor_add_body_part with only the record fields these tests vary.
    BodyPart* add(Actor* actor, int32_t id, int32_t parentId, const std::string& texture = "", float size = 1.0f,
                  bool usesOutline = false) {
        BodyPartRecord record;
        record.id = id;
        record.parentId = parentId;
        record.texturePath = texture;
        record.size = size;
        record.usesOutline = usesOutline ? 1 : 0;
        return actor_add_body_part(actor, record);
    }
    // Ids in bodyPartList order, which shows both membership and the pre-order.
    std::vector<int32_t> ids(const Actor* actor) {
        std::vector<int32_t> out;
        for (const BodyPart* part : actor->bodyPartList) out.push_back(part->id);
        return out;
    }
};

TEST_F(BodyParts, NewPartTakesTheRecordAndTheDefaults) {
    Actor* actor = make(1, ActorObject);
    BodyPartRecord record;
    record.id = 4;
    record.parentId = -1;
    record.texturePath = "graphics/body.png";
    record.size = 2.0f;
    record.extraValue = 9;
    record.x = 1.0f;
    record.y = 2.0f;
    record.angleZ = 30.0f;
    record.offsetX = 0.25f;
    record.offsetY = -0.25f;
    record.additive = 1;
    record.twoSided = 1;
    record.fixedLightOn = 1;
    record.fixedLight[1] = 0.5f;
    record.colorOffset[2] = 7;
    // Both flags are cleared so the checks below show that adding a part sets them.
    actor->changed = actor->poseChanged = 0;

    BodyPart* part = actor_add_body_part(actor, record);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(actor->changed, 1);
    EXPECT_EQ(actor->poseChanged, 1);
    EXPECT_EQ(part->id, 4);
    // The slot number is taken from the id.
    EXPECT_EQ(part->slotNumber, 4);
    EXPECT_EQ(part->parentId, -1);
    EXPECT_EQ(part->texturePath, "graphics/body.png");
    EXPECT_EQ(part->size, 2.0f);
    EXPECT_EQ(part->extraValue, 9);
    EXPECT_EQ(part->angleZ, 30.0f);
    EXPECT_EQ(part->angleX, 0.0f);
    EXPECT_EQ(part->offsetY, -0.25f);
    EXPECT_EQ(part->additive, 1);
    EXPECT_EQ(part->twoSided, 1);
    // Fields the record leaves unset come out as fixed defaults: ownOutline, zWrite and smooth 1,
    // textureOffsetX 0.5, textureScaleY 1 and height 5.
    EXPECT_EQ(part->ownOutline, 1);
    EXPECT_EQ(part->zWrite, 1);
    EXPECT_EQ(part->smooth, 1);
    EXPECT_EQ(part->effect3d, 0);
    EXPECT_EQ(part->castShadow, 0);
    EXPECT_EQ(part->textureOffsetX, 0.5f);
    EXPECT_EQ(part->textureScaleY, 1.0f);
    EXPECT_EQ(part->height, 5.0f);
    EXPECT_EQ(part->fixedLightOn, 1);
    EXPECT_EQ(part->fixedLight[1], 0.5f);
    EXPECT_EQ(part->colorOffset[2], 7);
    EXPECT_EQ(part->node, nullptr); // nodes are the caller's step
    EXPECT_EQ(ids(actor), (std::vector<int32_t>{-1, 4}));
}

TEST_F(BodyParts, AMissingParentDestroysTheNewPartAndAnswersNull) {
    Actor* actor = make(1, ActorObject);
    add(actor, 0, -1);
    const int32_t partsBefore = liveBodyPartCount;
    // Parent 42 does not exist, so the new part is destroyed again: the live count and the list
    // are as before.
    EXPECT_EQ(add(actor, 5, 42), nullptr);
    EXPECT_EQ(liveBodyPartCount, partsBefore);
    EXPECT_EQ(ids(actor), (std::vector<int32_t>{-1, 0}));
}

TEST_F(BodyParts, AnOutlinePartReplacesThePreviousOne) {
    Actor* terrain = make(1, ActorTerrain);
    BodyPart* outline = add(terrain, 0, -1, "", 1.0f, true);
    ASSERT_NE(outline, nullptr);
    // The outline part itself gets ownOutline 0.
    EXPECT_EQ(outline->ownOutline, 0);
    add(terrain, 1, 0);
    EXPECT_EQ(ids(terrain), (std::vector<int32_t>{-1, 0, 1}));

    // The root's first child takes the outline: everything goes first, and the new part,
    // naming a parent that is gone, hangs at the top.
    const int32_t partsBefore = liveBodyPartCount;
    BodyPart* second = add(terrain, 5, 0, "", 1.0f, true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->parentId, -1);
    EXPECT_EQ(ids(terrain), (std::vector<int32_t>{-1, 5}));
    // Parts 0 and 1 go and part 5 comes, a net change of one.
    EXPECT_EQ(liveBodyPartCount, partsBefore - 1);

    // A first child with its own outline stays.
    Actor* object = make(2, ActorObject);
    add(object, 0, -1);
    BodyPart* third = add(object, 1, 0, "", 1.0f, true);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->parentId, 0);
    EXPECT_EQ(ids(object), (std::vector<int32_t>{-1, 0, 1}));
}

TEST_F(BodyParts, PreOrderQueriesAndTheirAnswersForMissingIds) {
    Actor* actor = make(1, ActorObject);
    // Backslash separators still let the name c.png be found. Part 0 precedes leg (d/c.png) in
    // pre-order, so its id is the answer.
    BodyPart* torso = add(actor, 0, -1, "a\\b\\c.png", 2.0f);
    BodyPart* hand = add(actor, 2, 0, "graphics/hand.png", 3.0f);
    BodyPart* leg = add(actor, 1, -1, "d/c.png");
    torso->extraValue = 11;
    actor->rootBodyPart->texturePath = "graphics/root_only.png";

    EXPECT_EQ(ids(actor), (std::vector<int32_t>{-1, 0, 2, 1}));
    EXPECT_EQ(actor->collectBodyParts(torso), (std::vector<BodyPart*>{torso, hand}));
    EXPECT_EQ(actor->findBodyPart(2), hand);
    // Given a part, the search covers only that part's subtree, and hand is not under leg.
    EXPECT_EQ(actor->findBodyPart(2, leg), nullptr);
    EXPECT_EQ(actor->findBodyPart(-1), actor->rootBodyPart);
    // The answer is one above the highest id in the list, or in the given part's subtree: leg
    // alone gives 2.
    EXPECT_EQ(actor->getFreeBodyPartId(), 3);
    EXPECT_EQ(actor->getFreeBodyPartId(leg), 2);
    EXPECT_EQ(actor->findBodyPartByTextureName("c.png"), 0);
    EXPECT_EQ(actor->findBodyPartByTextureName("nothing.png"), -1);
    EXPECT_TRUE(actor->usesTexture("hand"));
    // The root's texture is not among those searched.
    EXPECT_FALSE(actor->usesTexture("root_only"));
    EXPECT_EQ(actor->getBodyPartParentId(2), 0);
    EXPECT_EQ(actor->getBodyPartExtraValue(0), 11);
    // 6 is hand's size 3 times its parent torso's 2.
    EXPECT_EQ(actor->getBodyPartScale(2), 6.0f);

    // In row-vector order the translation lands in row 3, so X, Y and Z read 1, 2 and 3 and the
    // rotation reads 0.5.
    hand->worldMatrix = vmath::rotationZ(0.5f) * vmath::translation(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(actor->getBodyPartX(2), 1.0f);
    EXPECT_EQ(actor->getBodyPartY(2), 2.0f);
    EXPECT_EQ(actor->getBodyPartZ(2), 3.0f);
    EXPECT_NEAR(actor->getBodyPartRotation(2), 0.5f, 1e-6f);
    // The node's matrix wins over the part's own.
    hand->node = new LayeringSceneNode(view_->device);
    actor->rootBodyPart->node->addChild(hand->node);
    hand->node->worldMatrix = vmath::translation(7.0f, 0.0f, 0.0f);
    EXPECT_EQ(actor->getBodyPartX(2), 7.0f);

    // A missing id gives -1 for parent, extra value and scale, 0 for position and rotation, and
    // the identity matrix.
    const int32_t missing = 9;
    EXPECT_EQ(actor->getBodyPartParentId(missing), -1);
    EXPECT_EQ(actor->getBodyPartExtraValue(missing), -1);
    EXPECT_EQ(actor->getBodyPartScale(missing), -1.0f);
    EXPECT_EQ(actor->getBodyPartX(missing), 0.0f);
    EXPECT_EQ(actor->getBodyPartY(missing), 0.0f);
    EXPECT_EQ(actor->getBodyPartZ(missing), 0.0f);
    EXPECT_EQ(actor->getBodyPartRotation(missing), 0.0f);
    const vmath::Matrix4 matrix = actor->getBodyPartMatrix(missing);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(matrix.m[r][c], r == c ? 1.0f : 0.0f);
}

TEST_F(BodyParts, NearestPartByNodeOriginLaterWinsTies) {
    Actor* actor = make(1, ActorObject);
    BodyPart* a = add(actor, 0, -1);
    BodyPart* b = add(actor, 1, -1);
    BodyPart* c = add(actor, 2, 1);
    for (BodyPart* part : {a, b, c}) {
        part->node = new LayeringSceneNode(view_->device);
        actor->rootBodyPart->node->addChild(part->node);
    }
    a->node->worldMatrix = vmath::translation(1.0f, 0.0f, 0.0f);
    // b's z of 5 is ignored, because distances are taken in x and y. Both a and b lie 1 from the
    // origin.
    b->node->worldMatrix = vmath::translation(-1.0f, 0.0f, 5.0f);
    c->node->worldMatrix = vmath::translation(4.0f, 4.0f, 0.0f);
    EXPECT_EQ(actor->findNearestBodyPart(0.0f, 0.0f), b); // a tie: the later one
    EXPECT_EQ(actor->findNearestBodyPart(3.0f, 3.0f), c);
    // Given a part, only its subtree is searched, so c is the only candidate.
    EXPECT_EQ(actor->findNearestBodyPart(0.0f, 0.0f, c), c);
    actor->rootBodyPart->node->worldMatrix = vmath::identity();
    Actor* empty = make(2, ActorObject);
    EXPECT_EQ(empty->findNearestBodyPart(0.0f, 0.0f), nullptr); // the root never counts
}

TEST_F(BodyParts, Removal) {
    Actor* actor = make(1, ActorObject);
    add(actor, 0, -1);
    BodyPart* arm = add(actor, 1, 0);
    add(actor, 2, 1);
    arm->node = new LayeringSceneNode(view_->device);
    actor->rootBodyPart->node->addChild(arm->node);
    add(actor, 3, -1);
    const int32_t parts = liveBodyPartCount;

    actor->changed = 0;
    // Neither the root's -1 nor the unknown 42 removes anything or marks the actor changed.
    for (int32_t nothing : {-1, 42}) actor->removeBodyPart(nothing);
    EXPECT_EQ(actor->changed, 0);
    EXPECT_EQ(ids(actor), (std::vector<int32_t>{-1, 0, 1, 2, 3}));

    // Removing arm also removes its child 2 and takes arm's node off the root node.
    actor->removeBodyPart(1);
    EXPECT_EQ(actor->changed, 1);
    EXPECT_EQ(ids(actor), (std::vector<int32_t>{-1, 0, 3}));
    EXPECT_EQ(liveBodyPartCount, parts - 2);
    EXPECT_TRUE(actor->rootBodyPart->node->getChildren().empty());

    actor->removeAllBodyParts();
    EXPECT_TRUE(actor->rootBodyPart->children.empty());
    EXPECT_TRUE(actor->bodyPartList.empty());
    // Four parts are gone in all: 1 and 2 before, then 0 and 3. Root's children and the list are
    // both emptied.
    EXPECT_EQ(liveBodyPartCount, parts - 4);
    EXPECT_EQ(actor->getFreeBodyPartId(), 0);
}

TEST_F(BodyParts, RebuildTerrainGraphicsKeepsTheLookOnTheRootPart) {
    Actor* terrain = make(1, ActorTerrain);
    BodyPart* root = terrain->rootBodyPart;
    root->texturePath = "mud.png";
    root->effect3d = 1;
    root->height = 4.0f;
    root->textureScaleX = 3.0f;
    root->textureOffsetY = 0.75f;
    root->angleX = 10.0f;
    root->zBias = 0.5f;
    root->renderOrderBias = 2.0f;
    add(terrain, 3, -1);

    // Every part is replaced by a single part 0 that copies the root's look. A bare file name
    // gains the graphics/terrain/ prefix.
    terrain->rebuildTerrainGraphics();
    ASSERT_EQ(ids(terrain), (std::vector<int32_t>{-1, 0}));
    const BodyPart* part = terrain->findBodyPart(0);
    EXPECT_EQ(part->texturePath, "graphics/terrain/mud.png");
    EXPECT_EQ(part->ownOutline, 0);
    EXPECT_EQ(part->size, 1.0f);
    EXPECT_EQ(part->effect3d, 1);
    EXPECT_EQ(part->height, 4.0f);
    EXPECT_EQ(part->textureScaleX, 3.0f);
    EXPECT_EQ(part->textureOffsetY, 0.75f);
    EXPECT_EQ(part->angleX, 10.0f);
    EXPECT_EQ(part->zBias, 0.5f);
    EXPECT_EQ(part->renderOrderBias, 2.0f);
    EXPECT_EQ(part->terrainStyle, 1);
    EXPECT_EQ(part->smooth, 0);

    // A path that already starts with graphics/ is kept as it is.
    root->texturePath = "graphics/stone.png";
    terrain->rebuildTerrainGraphics();
    EXPECT_EQ(terrain->findBodyPart(0)->texturePath, "graphics/stone.png");
}

TEST_F(BodyParts, TexturePathsGoThroughReplacementsThenWieldedItems) {
    ItemType& axe = addItemType(3, "Axe", "Axes");
    axe.replaceTexture = "sword:axe,blade:edge";
    ItemType& hat = addItemType(4, "Hat", "Hats");
    hat.replaceTexture = "head:hat";
    Actor* bot = make(1, ActorBot);
    // Slot 0 holds one axe and is wielded. Slot 1 is wielded but holds no hat.
    bot->inventory[0] = InventorySlot{3, 1, 0.0f, 1, 0, 0.0, 0, -1};
    bot->inventory[1] = InventorySlot{4, 0, 0.0f, 1, 1, 0.0, 0, -1}; // wielded but empty
    bot->textureReplacements = {{"old", "sword"}, {"sword_green", "sword_red"}, {"e", "e"}};

    EXPECT_EQ(bot->resolveTexturePath("graphics/sword.png", false), "graphics/axe.png");
    // In list order (old becomes sword, which the next pair sees), then the item's pairs.
    EXPECT_EQ(bot->resolveTexturePath("graphics/old_green_blade.png", false), "graphics/axe_red_edge.png");
    // With the flag true no replacement is applied.
    EXPECT_EQ(bot->resolveTexturePath("graphics/old.png", true), "graphics/old.png");
    // The hat's pair is skipped because its slot is empty.
    EXPECT_EQ(bot->resolveTexturePath("graphics/head.png", false), "graphics/head.png");
    bot->inventory[0].wielded = 0;
    EXPECT_EQ(bot->resolveTexturePath("graphics/sword.png", false), "graphics/sword.png");
}

TEST_F(BodyParts, GetTextureFallsBackByKindAndHoldsItsReference) {
    Actor* object = make(1, ActorObject);
    Actor* bot = make(2, ActorBot);
    const int32_t references = textureReferences();
    theView = view_; // textures load on the engine's view

    LoadedTexture* found = get_texture(object, "graphics/sword.png");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->resolvedPath, "mainmod/graphics/sword.png");
    EXPECT_EQ(found->requestedPath, "graphics/sword.png");
    // The actor keeps the texture in heldTextures, which is how deleting it later releases the
    // reference.
    EXPECT_EQ(object->heldTextures, std::vector<LoadedTexture*>{found});
    // The file is no picture: found at its own path, then refused by the decoder.
    EXPECT_FALSE(found->getD3DTexture(true));
    EXPECT_TRUE(found->loadedFromOwnPath);
    EXPECT_TRUE(found->failed);

    LoadedTexture* missingOnObject = get_texture(object, "graphics/missing.png");
    ASSERT_NE(missingOnObject, nullptr);
    // An object falls back to default.png, and a bot falls back to bodypartNotFound.png.
    EXPECT_EQ(missingOnObject->fallbackPath, "graphics/default.png");
    EXPECT_FALSE(missingOnObject->getD3DTexture(true));
    EXPECT_FALSE(missingOnObject->loadedFromOwnPath);
    EXPECT_EQ(missingOnObject->loadedPath, "mainmod/graphics/default.png");
    LoadedTexture* missingOnBot = get_texture(bot, "graphics/missing2.png");
    ASSERT_NE(missingOnBot, nullptr);
    EXPECT_EQ(missingOnBot->fallbackPath, "graphics/bodypartNotFound.png");

    // Custom textures fall back to the path without replacements.
    bot->customTextures = 1;
    bot->textureReplacements = {{"sword", "variant_sword"}};
    LoadedTexture* variant = get_texture(bot, "graphics/sword.png");
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->resolvedPath, "mainmod/graphics/variant_sword.png");
    EXPECT_EQ(variant->fallbackPath, "graphics/sword.png");
    // Four references were taken, one for each texture fetched so far.
    EXPECT_EQ(textureReferences(), references + 4);

    // An empty path gives null and writes nothing to the log.
    EXPECT_EQ(get_texture(object, ""), nullptr);
    EXPECT_EQ(logText(), "");
    // With nothing to show the record still comes back; it draws nothing until a file appears.
    std::filesystem::remove(root_ + "/mainmod/graphics/default.png");
    getModConfig().buildFileIndex();
    LoadedTexture* nothing = get_texture(object, "graphics/missing3.png");
    ASSERT_NE(nothing, nullptr);
    EXPECT_FALSE(nothing->getD3DTexture(true));
    EXPECT_FALSE(nothing->failed);
    // The object now holds three textures: sword, missing and missing3.
    EXPECT_EQ(object->heldTextures.size(), 3u);

    // The world slots are cleared before the actors are deleted. Deleting releases every held
    // texture, bringing the count back.
    world_->actors[1] = nullptr;
    world_->actors[2] = nullptr;
    deleteActor(object);
    deleteActor(bot);
    EXPECT_EQ(textureReferences(), references);
    theView = nullptr;
}

TEST_F(BodyParts, EditingTexturesAndFlags) {
    Actor* terrain = make(1, ActorTerrain);
    terrain->graphicsOutline.addVertex(0, 0, 0);
    terrain->graphicsOutline.addVertex(1, 0, 0);
    terrain->physicsOutline = terrain->graphicsOutline;
    BodyPart* part = add(terrain, 0, -1, "", 1.0f, true);
    // Vertex 1 is set in both the graphics outline and the physics outline.
    terrain->setEdgeTexture(1, "graphics/edge.png");
    EXPECT_EQ(terrain->graphicsOutline.vertices[1].edgeTexture, "graphics/edge.png");
    EXPECT_EQ(terrain->physicsOutline.vertices[1].edgeTexture, "graphics/edge.png");
    terrain->setEdgeTexture(5, "graphics/ignored.png"); // beyond the outline: nothing

    // The 3D effect flag reaches the root and the part alike, as does setTwoSidedAll below.
    terrain->setTerrain3dEffect(1);
    EXPECT_EQ(terrain->rootBodyPart->effect3d, 1);
    EXPECT_EQ(part->effect3d, 1);

    terrain->setBodyPartTexture("graphics/mud.png", 0);
    EXPECT_EQ(part->texturePath, "graphics/mud.png");
    terrain->setTwoSidedAll(true);
    EXPECT_EQ(part->twoSided, 1);
    EXPECT_EQ(terrain->rootBodyPart->twoSided, 1);
    terrain->markTerrainStyle();
    EXPECT_EQ(part->terrainStyle, 1);

    terrain->addBodyPartInstance(part, 1.0f, 2.0f, 0.0f);
    ASSERT_EQ(part->instances.size(), 1u);
    // The instance's placement moves the origin to the given x and y.
    const vmath::Vector3 placed = vmath::transformCoord(vmath::Vector3{0, 0, 0}, part->instances[0]->placement);
    EXPECT_FLOAT_EQ(placed.x, 1.0f);
    EXPECT_FLOAT_EQ(placed.y, 2.0f);
}

} // namespace

#include "terrain/ScenerySceneNode.h"

namespace {

TEST_F(BodyParts, ReloadingTexturesFollowsNewReplacements) {
    Actor* terrain = make(1, ActorTerrain);
    terrain->graphicsOutline.addVertex(0, 0, 0);
    terrain->graphicsOutline.addVertex(1, 0, 0);
    terrain->graphicsOutline.addVertex(0, 1, 0);
    terrain->graphicsOutline.vertices[0].edgeTexture = "graphics/sword.png";
    BodyPart* part = add(terrain, 0, -1, "graphics/sword.png", 1.0f, true);
    part->outline = terrain->graphicsOutline;
    // The node's polygon and the part's outline are edited separately, as the last check shows.
    auto* node = new ScenerySceneNode(part->outline, 1.0f, 0.5f, 1, 0.0f, 5.0f, false);
    part->node = node;
    terrain->rootBodyPart->node->addChild(node);

    terrain->textureReplacements = {{"sword", "axe"}};
    // Reloading resolves every path again with the new pair, so sword becomes axe in both the
    // node's texture and the node's edge texture.
    terrain->reloadBodyPartTextures();
    ASSERT_NE(node->texture, nullptr);
    EXPECT_EQ(node->texture->resolvedPath, "mainmod/graphics/axe.png");
    EXPECT_EQ(part->texture, node->texture);
    EXPECT_EQ(node->getPolygon().vertices[0].edgeTexture, "graphics/axe.png");
    EXPECT_EQ(part->outline.vertices[0].edgeTexture, "graphics/sword.png"); // the part keeps its own
}

} // namespace
