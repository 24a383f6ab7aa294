// The actor in the scene: root node placement, culling into the render layers, and the
// scene nodes of the body-part tree.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <vector>

#include "ActorFixture.h"
#include "actor/Actor.h"
#include "graphics/Camera.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "actor/BodyPart.h"
#include "content/ObjectCache.h"
#include "graphics/scene/DiscMeshCache.h"
#include "graphics/scene/ModelSceneNode.h"
#include "graphics/scene/SpriteSceneNode.h"
#include "terrain/ScenerySceneNode.h"
#include "engine/ModConfig.h"
#include "graphics/LoadedTexture.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"

namespace {

using actortest::ActorFixture;

// Tests that drive an actor's scene-graph side through the fixture's view and world:
// updateTransform placing the root node, updateViewCulling moving the root into or out of a render
// layer by the camera rectangle and the frustum planes, and rebuildBodyPartNodes building sprite,
// model, disc-mesh, scenery and instance nodes under the root. Each test makes actors with at or
// make, gives them parts through actor_add_body_part, then checks node parents, flags, counts and
// matrices. SetUp installs the fixture's view as the global theView and a camera rectangle before
// any actor is culled, and TearDown resets both before the fixture's own teardown. Matrices are
// compared exactly, element by element, with no tolerance.
bool sameMatrix(const vmath::Matrix4& a, const vmath::Matrix4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m[r][c] != b.m[r][c]) return false;
    return true;
}

// A translation far from every actor position used here, written into a node so an unchanged
// localMatrix proves updateTransform did not touch it.
vmath::Matrix4 sentinel() {
    return vmath::translation(123.0f, 456.0f, 789.0f);
}

class ActorSceneNodes : public ActorFixture {
protected:
    void SetUp() override {
        // The base SetUp runs first because view_ must exist before it is published as theView and
        // aimed by lookFrom.
        ActorFixture::SetUp();
        // A 100 by 100 rectangle around the origin; tests that need the frustum alone widen it.
        CameraBounds = CameraRect{-50.0f, -50.0f, 50.0f, 50.0f};
        theView = view_;
        lookFrom(0.0f);
    }
    void TearDown() override {
        // Globals are reset before the fixture's own teardown, so no later test sees this test's
        // view or rectangle.
        theView = nullptr;
        CameraBounds = CameraRect{};
        ActorFixture::TearDown();
    }

    Actor* at(int32_t id, int32_t type, float x, float y) {
        Actor* actor = make(id, type);
        actor->x = x;
        actor->y = y;
        return actor;
    }
    // A terrain's outline body part (root, the mud picture) over the given corners, each edge
    // with the edge picture; the outline is the terrain's graphics outline too.
    BodyPart* addOutlinePart(Actor* terrain, std::initializer_list<vmath::Vector2> corners, const std::string& edge) {
        // Vertices go in at z 0 in the given order; every edge gets the same edge picture, which
        // one test then changes per vertex.
        Polygon outline;
        for (const vmath::Vector2& c : corners) outline.addVertex(c.x, c.y, 0);
        for (PolygonVertex& vertex : outline.vertices) vertex.edgeTexture = edge;
        terrain->graphicsOutline = outline;
        BodyPartRecord record;
        record.id = 0;
        record.parentId = -1;
        // Parent id -1 makes this the root part, and usesOutline ties it to the terrain's
        // graphicsOutline set just above.
        record.usesOutline = 1;
        record.texturePath = "graphics/terrain/mud.png";
        return actor_add_body_part(terrain, record);
    }
    BodyPart* addPart(Actor* actor, int32_t id, int32_t parentId, const std::string& texture = "graphics/body.png") {
        BodyPartRecord record;
        record.id = id;
        record.parentId = parentId;
        record.texturePath = texture;
        return actor_add_body_part(actor, record);
    }

    // The camera high over (x, 0): the frustum spans about 118 units to each side there.
    void lookFrom(float x) { view_->setCamera({x, 0.0f, -200.0f}, {x, 0.0f, 0.0f}, 0.0f, 0.0f); }
    // The x at which a point (y, z) lies `distance` inside the frustum's right plane.
    float xInsideRightPlane(float distance, float y, float z) const {
        // The plane is stored as (x, y, z, w) with signed distance p.x*x + p.y*y + p.z*z + p.w,
        // positive inside.
        const vmath::Vector4& p = view_->camera->planes[CameraBlock::Right];
        // Solving that distance for x gives this; for example distance 0 puts the point exactly on
        // the right plane. It divides by p.x, which is nonzero for this camera looking straight
        // down z.
        return (distance - p.y * y - p.z * z - p.w) / p.x;
    }
};

TEST_F(ActorSceneNodes, OutsideVisibleArea) {
    // A 20 by 10 rectangle, so its edges sit at x ±10 and y ±5.
    CameraBounds = CameraRect{-10.0f, -5.0f, 10.0f, 5.0f};
    struct Case {
        float x, y;
        int32_t margin;
        bool outside;
    };
    // Points on an edge count as inside (10, 5 with no margin), and a margin widens every side by
    // that many units: x 12 with margin 2 is on the widened edge, 12.1 is past it, and the corner
    // (-12, -7) is still in.
    const Case cases[] = {
        {0, 0, 0, false},   {10, 5, 0, false},  {10.5f, 0, 0, true}, {0, -5.5f, 0, true},
        {12, 0, 2, false},  {12.1f, 0, 2, true}, {-12, -7, 2, false}, {-12, -7.5f, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOutsideVisibleArea(c.x, c.y, c.margin), c.outside) << c.x << ", " << c.y << " margin " << c.margin;
}

TEST_F(ActorSceneNodes, UpdateTransformPlacesTheRootNodeOnlyWhenSomethingMoved) {
    Actor* actor = at(1, ActorObject, 2.0f, 3.0f);
    // With a fixed elevation the altitude sets the node's height, which comes out as nodeZ -1.5
    // for altitude 1.5.
    actor->fixedElevation = 1;
    actor->altitude = 1.5;
    actor->angle = 0.5f;
    LayeringSceneNode* node = actor->getRootNode();
    actor->updateTransform(false);
    EXPECT_TRUE(sameMatrix(node->localMatrix, actor->getWorldMatrix()));
    EXPECT_EQ(actor->nodeX, 2.0);
    EXPECT_FLOAT_EQ(static_cast<float>(actor->nodeZ), -1.5f);

    // Nothing moved (within 1e-4): the node is left alone, even when forced.
    node->localMatrix = sentinel();
    // A move of 0.00005 is below the 1e-4 threshold, so even a forced update keeps the sentinel.
    actor->x += 0.00005f;
    actor->updateTransform(true);
    EXPECT_TRUE(sameMatrix(node->localMatrix, sentinel()));

    // Without the position flag or force nothing is done.
    actor->x = 4.0f;
    // With positionChanged cleared, a real move to x 4 is ignored until the update is forced.
    actor->positionChanged = 0;
    actor->updateTransform(false);
    EXPECT_TRUE(sameMatrix(node->localMatrix, sentinel()));
    actor->updateTransform(true);
    EXPECT_TRUE(sameMatrix(node->localMatrix, actor->getWorldMatrix()));

    // An invisible actor is hidden and only placed when forced.
    actor->visible = 0;
    actor->positionChanged = 1;
    actor->x = 6.0f;
    node->localMatrix = sentinel();
    actor->updateTransform(false);
    EXPECT_FALSE(node->visible);
    EXPECT_TRUE(sameMatrix(node->localMatrix, sentinel()));
    actor->updateTransform(true);
    // Row 3 of the matrix holds the translation, so m[3][0] is the x the forced update placed.
    EXPECT_FLOAT_EQ(node->localMatrix.m[3][0], 6.0f);
}

TEST_F(ActorSceneNodes, CullingRadiusByKind) {
    struct Case {
        int32_t type;
        bool animated;
        float radius;
    };
    // Radius by kind: a still object uses its bodyExtent (2.5), an animated one 10, an item 2, a
    // bot 5 and a light 0.
    const Case cases[] = {
        {ActorObject, false, 2.5f}, {ActorObject, true, 10.0f}, {ActorItem, false, 2.0f},
        {ActorBot, false, 5.0f},    {ActorLight, false, 0.0f},
    };
    // The rectangle is made so large that only the frustum test can reject these actors.
    CameraBounds = CameraRect{-500.0f, -500.0f, 500.0f, 500.0f};
    // The actor is placed so that its sphere, centred at (x, 2, its node's
    // height), just reaches into the frustum by 0.05, then just misses it by 0.05.
    // The sphere's height is the root node's (nodeZ), which joining the layer may change.
    const auto expectRadius = [&](Actor* actor, float radius) {
        LayeringSceneNode* root = actor->getRootNode();
        // Distance 0.05 - radius puts the centre radius - 0.05 outside the plane; with radius 2.5
        // that is 2.45 outside, so the sphere still reaches 0.05 in and the actor joins a layer.
        actor->x = xInsideRightPlane(0.05f - radius, 2.0f, static_cast<float>(actor->nodeZ));
        actor->updateViewCulling();
        EXPECT_NE(root->getParent(), nullptr) << "actor " << actor->id << " radius " << radius;
        // Distance -0.05 - radius leaves a 0.05 gap between sphere and plane, so the actor must
        // leave its layer.
        actor->x = xInsideRightPlane(-0.05f - radius, 2.0f, static_cast<float>(actor->nodeZ));
        actor->updateViewCulling();
        EXPECT_EQ(root->getParent(), nullptr) << "actor " << actor->id << " radius " << radius;
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        Actor* actor = at(id, c.type, 1.0f, 2.0f);
        // bodyExtent 2.5 is what a still object's radius comes from; nodeZ -0.5 gives the sphere a
        // known height.
        actor->bodyExtent = 2.5f;
        actor->nodeZ = -0.5;
        if (c.animated) actor->addAnimation(0);
        // Every actor needs a part, since one with none never joins a layer, as checked at the
        // end.
        addPart(actor, 0, -1);
        expectRadius(actor, c.radius);
        ++id;
    }

    // Terrain: the first part's node bounds, 10 without a node.
    Actor* terrain = at(10, ActorTerrain, 0, 2.0f);
    BodyPart* part = addPart(terrain, 0, -1);
    // The part has no node before rebuildBodyPartNodes, so terrain falls back to radius 10.
    expectRadius(terrain, 10.0f);
    terrain->rebuildBodyPartNodes();
    ASSERT_NE(part->node, nullptr);
    part->node->boundingSphere.localRadius = 3.0f;
    // The terrain radius is the node's localRadius plus centerLength: 3 + 1.5 = 4.5.
    part->node->boundingSphere.centerLength = 1.5f;
    // The root is taken out of its layer so the next check starts with it in no layer.
    terrain->getRootNode()->detachFromParent();
    expectRadius(terrain, 4.5f);

    // Nothing for an actor without parts.
    Actor* empty = at(11, ActorObject, 0, 0);
    empty->updateViewCulling();
    EXPECT_EQ(empty->getRootNode()->getParent(), nullptr);
}

TEST_F(ActorSceneNodes, InViewActorsJoinTheirLayerAndLeaveIt) {
    Actor* object = at(1, ActorObject, 0, 0);
    addPart(object, 0, -1);
    Actor* roof = at(2, ActorTerrain, 0, 0);
    roof->roof = 1;
    addPart(roof, 0, -1);

    object->updateViewCulling();
    roof->updateViewCulling();
    // A plain object joins layer 1 and roof terrain layer 4.
    EXPECT_EQ(object->getRootNode()->getParent(), &view_->renderLayers[1]);
    EXPECT_EQ(roof->getRootNode()->getParent(), &view_->renderLayers[4]);
    // Joining a layer also places the root node at the actor's world matrix.
    EXPECT_TRUE(sameMatrix(object->getRootNode()->localMatrix, object->getWorldMatrix()));

    // Far outside the camera rectangle (more than 30 beyond it): out, though the frustum
    // would take it.
    object->x = 81.0f;
    object->updateViewCulling();
    EXPECT_EQ(object->getRootNode()->getParent(), nullptr);
    object->x = 79.0f;
    object->updateViewCulling();
    EXPECT_EQ(object->getRootNode()->getParent(), &view_->renderLayers[1]);

    // The frustum test decides inside the widened rectangle.
    lookFrom(500.0f);
    object->updateViewCulling();
    EXPECT_EQ(object->getRootNode()->getParent(), nullptr);

    // addToRenderLayer puts it back whatever the camera says.
    object->addToRenderLayer();
    EXPECT_EQ(object->getRootNode()->getParent(), &view_->renderLayers[1]);
    // A second call adds no duplicate child to the layer.
    object->addToRenderLayer();
    EXPECT_EQ(view_->renderLayers[1].getChildren().size(), 1u);
}

TEST_F(ActorSceneNodes, MasslessBodiesLeavingTheViewFallAsleep) {
    Actor* still = at(1, ActorObject, 0, 0);
    Actor* moving = at(2, ActorObject, 3, 0);
    for (Actor* actor : {still, moving}) {
        addPart(actor, 0, -1);
        // The shape is set before ActorRecreatePhysics so both bodies are built as 0.5 by 0.5
        // rectangles.
        actor->shapeKind = ShapeRectangle;
        actor->shapeWidth = actor->shapeHeight = 0.5f;
    }
    still->hasMass = 0;
    ActorRecreatePhysics(still);
    ActorRecreatePhysics(moving);
    // The first cull with both actors in view puts them into their layer before the camera moves
    // away.
    still->updateViewCulling();
    moving->updateViewCulling();
    // The massless body is woken on purpose so that only the next cull can put it to sleep.
    still->body->SetAwake(true);
    moving->setVelocity(1.0, 0.0);
    lookFrom(500.0f);
    still->updateViewCulling();
    moving->updateViewCulling();
    EXPECT_FALSE(still->body->IsAwake());
    EXPECT_TRUE(moving->body->IsAwake());
    // The body with mass stays awake and keeps its velocity of exactly 1 after leaving the view.
    EXPECT_EQ(moving->body->GetLinearVelocity().x, 1.0f);
}

TEST_F(ActorSceneNodes, NodesByPartKind) {
    Actor* actor = at(1, ActorObject, 0, 0);
    actor->graphicsEffect = 2;
    // Node opacity is alpha times fadeFactor, 0.5 * 0.8 = 0.4, and a shadow multiplies in its
    // shadowAlpha of 0.5 for 0.2.
    actor->alpha = 0.5f;
    actor->fadeFactor = 0.8f;
    // A one-triangle OBJ is written into the mod and the file index rebuilt so the model path
    // "axe.obj" can resolve.
    testsupport::writeFile(root_ + "/mainmod/models/axe.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n");
    getModConfig().buildFileIndex();
    view_->goldShader = platform::PixelShaderHandle{77};  // stands for the loaded effect
    BodyPart* model = addPart(actor, 0, -1, "graphics/axe.png");
    // A model path turns this root part into a model node instead of a sprite.
    model->modelPath = "axe.obj";
    BodyPart* sprite = addPart(actor, 1, 0, "graphics/head.png");
    sprite->castShadow = 1;
    sprite->zBias = 0.25f;
    sprite->zWrite = 0;
    sprite->smooth = 0;
    sprite->faceCamera = 1;
    sprite->size = 1.75f;
    sprite->twoSided = 1;
    sprite->additive = 1;
    // effect3d 1 makes the sprite keep its square shape, and its shadow does too.
    sprite->effect3d = 1;
    sprite->fixedLightOn = 1;
    sprite->fixedLight[0] = 0.1f;
    sprite->fixedLight[1] = 0.2f;
    sprite->fixedLight[2] = 0.3f;
    sprite->colorOffset[1] = 40;
    BodyPart* cone = addPart(actor, 2, -1, "graphics/key.png");
    // effect3d 4 builds a model node from the disc mesh rather than from a file.
    cone->effect3d = 4;
    model->renderOrderBias = 1.0f;
    sprite->renderOrderBias = 0.5f;
    cone->renderOrderBias = -2.0f;
    // Flags are cleared first so the checks below show that rebuilding sets changed and
    // poseChanged and clears extentFixed.
    actor->changed = actor->poseChanged = 0;
    actor->extentFixed = 1;

    actor->rebuildBodyPartNodes();
    EXPECT_EQ(actor->changed, 1);
    EXPECT_EQ(actor->poseChanged, 1);
    EXPECT_EQ(actor->extentFixed, 0);
    LayeringSceneNode* root = actor->getRootNode();

    ASSERT_NE(model->node, nullptr);
    ASSERT_EQ(model->node->getType(), SceneNodeModel);
    EXPECT_EQ(static_cast<ModelSceneNode*>(model->node)->model, getPreloadedModelFile("models/axe.obj", false));
    EXPECT_EQ(static_cast<ModelSceneNode*>(model->node)->vertices.size(),
              static_cast<ModelSceneNode*>(model->node)->model->vertices.size());
    EXPECT_EQ(model->node->name, "graphics/axe.png");
    ASSERT_NE(model->texture, nullptr);
    EXPECT_EQ(model->node->texture, model->texture);
    EXPECT_EQ(model->shadowNode, nullptr);

    ASSERT_NE(sprite->node, nullptr);
    ASSERT_EQ(sprite->node->getType(), SceneNodeSprite);
    auto* spriteNode = static_cast<SpriteSceneNode*>(sprite->node);
    EXPECT_TRUE(spriteNode->keepShape) << "a sprite of a 3-D effect keeps its square";
    EXPECT_TRUE(spriteNode->additiveBlend);
    EXPECT_FALSE(spriteNode->fadeBlur);
    EXPECT_EQ(spriteNode->world, world_);
    EXPECT_EQ(sprite->node->name, "graphics/head.png");
    EXPECT_NE(sprite->node->texture, nullptr);
    ASSERT_NE(sprite->shadowNode, nullptr);
    auto* shadow = static_cast<SpriteSceneNode*>(sprite->shadowNode);
    EXPECT_TRUE(shadow->keepShape);
    EXPECT_EQ(shadow->getParent(), root);
    EXPECT_TRUE(shadow->fadeBlur);
    EXPECT_FALSE(shadow->depthWrite);
    EXPECT_EQ(shadow->texture, sprite->node->texture);
    EXPECT_FLOAT_EQ(shadow->opacity, 0.5f * 0.8f * 0.5f);
    EXPECT_FLOAT_EQ(sprite->shadowAlpha, 0.5f);

    // The settings of every new node.
    EXPECT_EQ(sprite->node->getParent(), root);
    EXPECT_EQ(sprite->node->pixelShader, view_->goldShader);
    EXPECT_EQ(sprite->node->depthBias, 0.25f);
    // The sprite's zOffset adds its own renderOrderBias 0.5 to its parent's 1.0.
    EXPECT_FLOAT_EQ(sprite->node->zOffset, 1.5f) << "its own bias plus its parent's";
    EXPECT_FALSE(sprite->node->depthWrite);
    EXPECT_FALSE(sprite->node->smoothShading);
    EXPECT_TRUE(sprite->node->billboard);
    EXPECT_EQ(sprite->node->billboardScale, 1.75f);
    EXPECT_FALSE(sprite->node->backfaceCulling);
    EXPECT_FLOAT_EQ(sprite->node->opacity, 0.4f);
    EXPECT_EQ(sprite->node->tag, 0);
    EXPECT_TRUE(sprite->node->fixedLight);
    EXPECT_EQ(sprite->node->fixedLightBlue, 0.3f);
    EXPECT_EQ(sprite->node->colorOffsetGreen, 40);
    EXPECT_TRUE(model->node->backfaceCulling);
    EXPECT_TRUE(model->node->depthWrite);
    EXPECT_EQ(model->node->colorOffsetGreen, 0);

    ASSERT_NE(cone->node, nullptr);
    ASSERT_EQ(cone->node->getType(), SceneNodeModel);
    EXPECT_EQ(static_cast<ModelSceneNode*>(cone->node)->model, getDiscMesh(0, 1));
    EXPECT_EQ(cone->node->getParent(), root);
    EXPECT_FLOAT_EQ(cone->node->zOffset, -2.0f);

    // Rebuilding replaces the nodes; the root's node keeps only the new ones.
    actor->rebuildBodyPartNodes();
    // Four children after the second rebuild: the model, the sprite, the sprite's shadow and the
    // cone, with none of the first build's nodes left.
    EXPECT_EQ(root->getChildren().size(), 4u);
    EXPECT_EQ(actor->getBodyPartZOffset(sprite), 1.5f);
}

TEST_F(ActorSceneNodes, SceneryNodesForOutlineParts) {
    Actor* terrain = at(1, ActorTerrain, 0, 0);
    terrain->roof = 1;
    // subdivision and roof are read from the terrain itself and show up as the scenery's
    // subdivision flag and no depth write.
    terrain->subdivision = 1;
    BodyPart* part = addOutlinePart(terrain, {{0, 0}, {2, 0}, {2, 2}}, "");
    ASSERT_NE(part, nullptr);
    // The first edge is changed after the outline was built, and the scenery must agree with
    // resolveOutlineTextures applied to the part's own outline.
    terrain->graphicsOutline.vertices[0].edgeTexture = "terrain/mud.png";
    part->textureScaleX = 3.0f;
    part->textureOffsetX = 0.25f;
    part->terrainStyle = 1;
    part->effect3d = 2;
    part->height = 4.0f;
    terrain->rebuildBodyPartNodes();
    ASSERT_NE(part->node, nullptr);
    ASSERT_EQ(part->node->getType(), SceneNodeScenery);
    auto* scenery = static_cast<ScenerySceneNode*>(part->node);
    ASSERT_EQ(scenery->getPolygon().vertices.size(), 3u);
    EXPECT_EQ(scenery->getPolygon().vertices[0].edgeTexture,
              terrain->resolveOutlineTextures(part->outline).vertices[0].edgeTexture);
    EXPECT_EQ(scenery->textureScale(), 3.0f);
    EXPECT_EQ(scenery->textureOffset(), 0.25f);
    EXPECT_EQ(scenery->terrainStyle(), 1);
    EXPECT_EQ(scenery->effect3D(), 2.0f);
    EXPECT_EQ(scenery->height(), 4.0f);
    EXPECT_TRUE(scenery->subdivision());
    EXPECT_NE(part->texture, nullptr);
    EXPECT_FALSE(part->node->depthWrite) << "roof terrain writes no depth";
}

// The editor's new terrain names its edge picture "graphics\\edges\\metal.png", and a bare
// "metal.png" is looked for among the edges too: the walls show that picture, not the
// stand-by one (the outline used to reach the scenery already turned into a file path, which
// the scenery then looked up as content a second time, and the stand-by picture of the first
// name tried ended the search).
TEST_F(ActorSceneNodes, TerrainWallsShowTheirEdgePictureFromTheContent) {
    const std::string edge = root_ + "/mainmod/graphics/edges/metal.png";
    std::filesystem::create_directories(std::filesystem::path(edge).parent_path());
    testsupport::writeFile(edge, testsupport::solidPng(4, 4, 90, 100, 110, 255));
    // A distinct default picture is written as well, so a fallback load would show a path other
    // than the edge's.
    testsupport::writeFile(root_ + "/mainmod/graphics/default.png", testsupport::solidPng(4, 4, 255, 0, 255, 255));
    // The index is rebuilt after writing so both pictures can be found as content.
    getModConfig().buildFileIndex();
    int32_t id = 1;
    for (const char* name : {"graphics\\edges\\metal.png", "metal.png"}) {
        SCOPED_TRACE(name);
        Actor* terrain = at(id++, ActorTerrain, 0, 0);
        BodyPart* part = addOutlinePart(terrain, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, name);
        ASSERT_NE(part, nullptr);
        part->effect3d = 2;
        part->height = 3.0f;
        terrain->rebuildBodyPartNodes();
        ASSERT_NE(part->node, nullptr);
        ASSERT_EQ(part->node->getType(), SceneNodeScenery);
        auto* scenery = static_cast<ScenerySceneNode*>(part->node);
        ASSERT_FALSE(scenery->sideBatches().empty());
        for (const auto* batches : {&scenery->sideBatches(), &scenery->rimBatches()})
            for (const SceneryStripBatch& batch : *batches) {
                ASSERT_NE(batch.texture, nullptr) << batch.name;
                // loadedFromOwnPath tells a picture found under its own path from a fallback, and
                // the path checked next must be the edge file.
                EXPECT_TRUE(batch.texture->loadedFromOwnPath) << batch.name << " drew " << batch.texture->loadedPath;
                EXPECT_EQ(batch.texture->loadedPath, "mainmod/graphics/edges/metal.png");
            }
    }
}

TEST_F(ActorSceneNodes, HiddenActorsGetNodesOnlyInTheEditor) {
    Actor* actor = at(1, ActorObject, 0, 0);
    BodyPart* part = addPart(actor, 0, -1);
    actor->rebuildBodyPartNodes();
    ASSERT_NE(part->node, nullptr);
    actor->hidden = 1;
    // An actor that is hidden outside the editor loses its part nodes and the root keeps no
    // children.
    actor->rebuildBodyPartNodes();
    EXPECT_EQ(part->node, nullptr);
    EXPECT_TRUE(actor->getRootNode()->getChildren().empty());
    world_->editorFlag = 1;
    actor->rebuildBodyPartNodes();
    EXPECT_NE(part->node, nullptr);

    // Disabled nodes or no view: nothing at all.
    actor->nodesEnabled = 0;
    // With nodes disabled, and then with no scene view, rebuilding must leave the existing node
    // pointer exactly as it was.
    LayeringSceneNode* kept = part->node;
    actor->rebuildBodyPartNodes();
    EXPECT_EQ(part->node, kept);
    actor->nodesEnabled = 1;
    actor->sceneView = nullptr;
    actor->rebuildBodyPartNodes();
    EXPECT_EQ(part->node, kept);
}

TEST_F(ActorSceneNodes, InstancesGetTheirOwnNodes) {
    Actor* actor = at(1, ActorItem, 0, 0);
    BodyPart* part = addPart(actor, 0, -1);
    part->castShadow = 1;
    actor->addBodyPartInstance(part, 0.5f, 0.5f, 0.0f);
    actor->addBodyPartInstance(part, -0.5f, 0.5f, 0.0f);
    actor->rebuildBodyPartNodes();
    ASSERT_EQ(part->instances.size(), 2u);
    for (BodyPartInstance* instance : part->instances) {
        ASSERT_NE(instance->node, nullptr);
        ASSERT_NE(instance->shadowNode, nullptr);
        EXPECT_NE(instance->node, part->node);
        EXPECT_EQ(instance->node->getParent(), actor->getRootNode());
    }
    // Six children: the part's node and shadow plus a node and shadow for each of the two
    // instances.
    EXPECT_EQ(actor->getRootNode()->getChildren().size(), 6u);
}

TEST_F(ActorSceneNodes, EveryNodeGoesWithItsOwnerAndNoneTwice) {
    // liveSceneNodeCount counts nodes alive right now, so the checks below are relative to the
    // count before this actor.
    const int32_t before = liveSceneNodeCount;
    Actor* actor = at(1, ActorObject, 0, 0);
    BodyPart* body = addPart(actor, 0, -1);
    body->castShadow = 1;
    BodyPart* head = addPart(actor, 1, 0, "graphics/head.png");
    head->effect3d = 4;  // a cone: a model of the disc mesh
    actor->addBodyPartInstance(body, 0.5f, 0.5f, 0.0f);
    actor->addToRenderLayer();
    actor->rebuildBodyPartNodes();
    // Rebuilding twice must free the first build's nodes, so the count shows one set only.
    actor->rebuildBodyPartNodes();  // the old nodes go before the new ones come
    // Root, body and its shadow, the instance and its shadow, the cone.
    EXPECT_EQ(liveSceneNodeCount, before + 6);
    LayeringSceneNode& layer = view_->renderLayers[1];
    // Five in the layer's flat list, which holds the six live nodes except the root.
    EXPECT_EQ(layer.flatList.size(), 5u);

    actor->removeBodyPart(1);
    // Removing the head part frees its cone node, leaving five live nodes and four in the list.
    EXPECT_EQ(liveSceneNodeCount, before + 5);
    EXPECT_EQ(layer.flatList.size(), 4u) << "the removed part's node left the layer's list";

    // The world's slot for the actor is emptied before deleteActor, so the world no longer refers
    // to the actor being freed.
    world_->actors[1] = nullptr;
    deleteActor(actor);
    // Deleting the actor frees all of its nodes and empties the layer's children and flat list.
    EXPECT_EQ(liveSceneNodeCount, before);
    EXPECT_TRUE(layer.children.empty());
    EXPECT_TRUE(layer.flatList.empty());
}

TEST_F(ActorSceneNodes, ZOffsetsSumUpTheParentChain) {
    Actor* actor = at(1, ActorObject, 0, 0);
    BodyPart* a = addPart(actor, 0, -1);
    BodyPart* b = addPart(actor, 1, 0);
    BodyPart* c = addPart(actor, 2, 1);
    a->renderOrderBias = 1.0f;
    b->renderOrderBias = 0.25f;
    c->renderOrderBias = 0.125f;
    // Biases add up along the parent chain: 1 + 0.25 + 0.125 = 1.375, and the root's offset is its
    // own bias.
    EXPECT_EQ(actor->getBodyPartZOffset(c), 1.375f);
    EXPECT_EQ(actor->getBodyPartZOffset(a), 1.0f);
    // A damaged parent id that points back down the tree ends instead of looping.
    a->parentId = 2;
    EXPECT_TRUE(std::isfinite(actor->getBodyPartZOffset(c)));
}

} // namespace
