// Floor decorations with a fixed floor seed: the noise, the same props on every rebuild,
// tries growing with slope, rocks and trees with their bodies and walls (none in editor
// worlds or the light preview), flat props by fastMode and under water, objects scaled
// and never saved with the map, the release, and the trees drawn on the recording device.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>

#include "actor/Actor.h"
#include "actor/BodyPart.h"
#include "actor/ObjectFile.h"
#include "engine/ModConfig.h"
#include "content/ObjectCache.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "graphics/scene/DiscMeshCache.h"
#include "platform/RecordingRenderDevice.h"
#include "terrain/FloorFixture.h"
#include "world/MapFile.h"
#include "world/World.h"

namespace {

using floortest::FloorFixture;

class FloorDecorations : public FloorFixture {
protected:
    void SetUp() override {
        FloorFixture::SetUp();
        // Reserving room keeps the sets added by terrainWithProp from moving terrainSets while a
        // test holds them, as long as fewer than 400 are added.
        terrainSets.reserve(400);
        // With fastMode on, every flat-prop try places a prop; the flat-prop test turns it off to
        // see the random halving.
        getOptions().fastMode = true;
        // Chunks are built in place, so a reference from an earlier build() sees later rebuilds;
        // chunk (r, c) covers vertex rows 6r .. 6r+5 and columns 6c .. 6c+5, and the tests below
        // get no props on row or column 0.
        world_->floor->resize(20); // N = 18: 36 vertices a side, 6 x 6 chunks
        // The free-line map is reset after the resize so walls() counts only segments made for
        // this floor.
        world_->freeLine->reset(world_);
    }
    void TearDown() override {
        // Options are global, so fastMode is put back before the base fixture tears down the
        // world.
        getOptions().fastMode = false;
        FloorFixture::TearDown();
    }
    // A terrain with one prop and its own one-terrain set of the same name.
    TerrainProp& terrainWithProp(const std::string& name) {
        // The set gets the terrain's name, so paintAll(name) finds it through addTexture.
        Terrain& t = addTerrainDefinition(name, "");
        t.props.push_back(TerrainProp{});
        addSet(name, {&terrains.back()});
        // The reference points into the terrain's props and stays valid only while that terrain
        // and its props are not moved.
        return terrains.back().props.back();
    }
    void paintAll(const std::string& texture) {
        // addTexture returns the index that setCellTexture stores in each cell.
        const uint16_t t = static_cast<uint16_t>(floor().addTexture(texture));
        for (int32_t v = 0; v < floor().getVertexCount(); ++v) floor().setCellTexture(v, t);
        // Availability is refreshed after painting, so buildChunkDecorations and getUnavailable
        // see the new terrain's walkability.
        floor().updateAllAvailability();
    }
    FloorChunk& build(int32_t row, int32_t column) {
        // Rebuilding a chunk drops what its last build made; the objects test checks that no
        // earlier object survives.
        FloorChunk& chunk = floor().chunkAt(floor().chunkIndex(row, column));
        floor().buildChunkDecorations(chunk, row, column);
        return chunk;
    }
    // Counts every Box2D body in the world, not only the decorations', so tests compare it against
    // a count taken first.
    int32_t bodies() const { return world_->physicsWorld->GetBodyCount(); }
    // Walls in use are the segments not on the free list.
    int32_t walls() const { return world_->freeLine->getSegmentCount() - world_->freeLine->getFreeSegmentCount(); }
};

using Placement = std::tuple<float, float, float, float>;
// Flattens a chunk's props into comparable tuples: trees, then rocks, then flat props, so equality
// also checks their order.
std::vector<Placement> placements(const FloorChunk& chunk) {
    std::vector<Placement> out;
    for (const FloorTree& t : chunk.trees) out.emplace_back(t.x, t.y, t.size, t.trunkHeight);
    for (const FloorRock& r : chunk.rocks) out.emplace_back(r.x, r.y, r.size, r.angle);
    for (const FloorDecorationNode& d : chunk.decorationNodes) out.emplace_back(d.x, d.y, d.size, d.z);
    return out;
}

// cellNoise gives one value per lattice point; smoothNoise blends neighbours with a cosine weight,
// which is exactly 0.5 halfway between two points.
TEST(FloorNoise, LatticeValuesAndCosineBlend) {
    // n = 0: 1 - ((-771171059) AND 0x7fffffff) / 2^30.
    EXPECT_NEAR(cellNoise(0, 0), 1.0 - 1376312589.0 / 1073741824.0, 1e-6);
    // Negative coordinates are included so the range check covers both signs of the hashed index.
    for (const auto& [i, j] : {std::pair{3, 4}, std::pair{-7, 12}, std::pair{100, -3}}) {
        EXPECT_GE(cellNoise(i, j), -1.0f);
        EXPECT_LE(cellNoise(i, j), 1.0f);
        // At integer inputs the blend weight is zero, so smoothNoise returns the lattice value
        // itself.
        EXPECT_FLOAT_EQ(smoothNoise(static_cast<float>(i), static_cast<float>(j)), cellNoise(i, j));
    }
    // At x = 3.5 the weight (1 - cos(0.5π)) / 2 is 0.5, so the result is the plain mean of the x
    // neighbours; the next line checks the same along y.
    EXPECT_NEAR(smoothNoise(3.5f, 4.0f), (cellNoise(3, 4) + cellNoise(4, 4)) / 2, 1e-6);
    EXPECT_NEAR(smoothNoise(3.0f, 4.5f), (cellNoise(3, 4) + cellNoise(3, 5)) / 2, 1e-6);
}

TEST_F(FloorDecorations, RebuildsPlaceTheSameTriesGrowWithSlopeAndRangesOfOneValueDrawNothing) {
    TerrainProp& tree = terrainWithProp("Willow Carr");
    tree.treeFoliage = "graphics/terrain/leaves.png";
    tree.treeTrunk = "graphics/terrain/bark.png";
    tree.probability = 2.5f;
    tree.randomizeLocation = 0.3f;
    tree.minSize = 1.0f;
    tree.maxSize = 2.0f;
    paintAll("Willow Carr");

    // Building twice and again after a release must give equal placements: they depend only on the
    // chunk and its cells, not on earlier builds.
    const std::vector<Placement> first = placements(build(1, 1));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(placements(build(1, 1)), first);
    floor().releaseChunkDecorations(floor().chunkAt(floor().chunkIndex(1, 1)));
    EXPECT_EQ(placements(build(1, 1)), first);

    // Tries 2.5, 1.5, 0.5: two trees in every cell, a third in some.
    std::map<std::pair<int, int>, int> perCell;
    // Maps a tree back to its cell, with 1.5 per cell and 18 cells from the centre: the centre of
    // cell 6 is (6.5 - 18) × 1.5 = -17.25, and -17.25 / 1.5 + 17.5 = 6. Rounding recovers the cell
    // while the random offset stays under half a cell.
    for (const FloorTree& t : build(1, 1).trees)
        ++perCell[{static_cast<int>(std::lround(t.x / 1.5f + 18 - 0.5f)), static_cast<int>(std::lround(t.y / 1.5f + 18 - 0.5f))}];
    // Chunk (1, 1) has 6 × 6 cells, and every one of them got trees.
    EXPECT_EQ(perCell.size(), 36u);
    int three = 0;
    for (const auto& [cell, count] : perCell) {
        EXPECT_TRUE(count == 2 || count == 3) << cell.first << " " << cell.second;
        three += count == 3;
    }
    // The third try succeeds at random, so only loose bounds are checked.
    EXPECT_GT(three, 5);
    EXPECT_LT(three, 31);

    // Only slope: tries = 10 x s x 0.1, so one raised vertex gives its four cells two each.
    tree.probability = 0.0f;
    tree.slopeProbability = 10.0f;
    // On a flat floor the slope is zero, so slope-only tries place nothing.
    EXPECT_TRUE(build(1, 1).trees.empty());
    // Vertex 9 × 36 + 9 is row 9, column 9, inside rows 6 .. 11 of chunk (1, 1), so all four cells
    // around it belong to the chunk; lowering z raises the ground, since trunks run to smaller z.
    floor().setVertexHeight(9 * 36 + 9, floor().getVertexHeight(9 * 36 + 9) - 2.0f);
    EXPECT_EQ(build(1, 1).trees.size(), 8u);

    // A zero offset draws two numbers fewer: the cell's later placements move.
    tree.slopeProbability = 0.0f;
    tree.probability = 2.0f;
    tree.minSize = tree.maxSize = 1.0f;
    tree.randomizeLocation = 0.0f;
    const FloorChunk& centred = build(1, 1);
    // Probability 2 gives exactly two trees in each of the 36 cells: 72.
    ASSERT_EQ(centred.trees.size(), 72u);
    // With no offset the first tree stands at the centre of cell (6, 6): (6 + 0.5 - 18) × 1.5 =
    // -17.25.
    EXPECT_FLOAT_EQ(centred.trees[0].x, (6 + 0.5f - 18) * 1.5f);
    EXPECT_FLOAT_EQ(centred.trees[0].y, (6 + 0.5f - 18) * 1.5f);
    const float secondAngle = centred.trees[1].angle;
    tree.randomizeLocation = 1e-6f;
    // Even a tiny offset draws its two numbers, so the second tree's angle comes from a later
    // draw.
    EXPECT_NE(build(1, 1).trees[1].angle, secondAngle);
}

TEST_F(FloorDecorations, RocksAndTreesBlockInGameWorldsOnlyAndLeaveWithTheirChunk) {
    TerrainProp& rock = terrainWithProp("Scree");
    rock.rockTexture = {"graphics/terrain/grit.png", "graphics/terrain/flint.png"};
    rock.probability = 1.0f;
    rock.floorProp = "graphics/terrain/mud.png"; // a rock prop makes nothing else
    rock.treeFoliage = "graphics/terrain/leaves.png";
    // loadTextures fills rockTextures, which the texture check below compares against.
    rock.loadTextures();
    TerrainProp& tree = terrainWithProp("Willow Carr");
    tree.treeFoliage = "graphics/terrain/leaves.png";
    tree.probability = 1.0f;
    // Rows 0 .. 17 scree, the rest trees; rows 3 .. 8 deep water, so not walkable.
    const uint16_t scree = static_cast<uint16_t>(floor().addTexture("Scree"));
    const uint16_t carr = static_cast<uint16_t>(floor().addTexture("Willow Carr"));
    for (int32_t v = 0; v < floor().getVertexCount(); ++v) {
        // v / 36 is the vertex row: chunk rows 0 .. 2 get scree, the rest willow carr.
        floor().setCellTexture(v, v / 36 < 18 ? scree : carr);
        // Vertices at 7.6 lie under water, which is what makes rows 3 .. 8 unwalkable.
        if (v / 36 >= 3 && v / 36 <= 8) floor().setVertexHeight(v, 7.6f);
    }
    floor().updateAllAvailability();
    build(0, 0); // warms the disc meshes: new meshes reseed the generator on their first build
    floor().releaseChunkDecorations(floor().chunkAt(0));

    const int32_t bodiesBefore = bodies(), wallsBefore = walls(), nodesBefore = liveSceneNodeCount;
    const FloorChunk& rocks = build(0, 0); // rows 1 .. 5: 2 walkable, 3 .. 5 not
    // 25 rocks: one per cell, in the five rows and five columns past the edge row and column.
    ASSERT_EQ(rocks.rocks.size(), 25u);
    EXPECT_TRUE(rocks.trees.empty());
    EXPECT_TRUE(rocks.decorationNodes.empty());
    int32_t withWalls = 0;
    for (const FloorRock& r : rocks.rocks) {
        ASSERT_NE(r.body, nullptr);
        EXPECT_EQ(r.body->GetType(), b2_staticBody);
        const b2Fixture* fixture = r.body->GetFixtureList();
        ASSERT_NE(fixture, nullptr);
        EXPECT_FLOAT_EQ(fixture->GetShape()->m_radius, r.size * 0.9f);
        EXPECT_EQ(fixture->GetFilterData().categoryBits, 2);
        EXPECT_EQ(r.node->getParent(), &view_->renderLayers[1]);
        EXPECT_FALSE(r.node->smoothShading);
        // Turns the rock's position back into its vertex index (row × 36 + column), as for the
        // trees above.
        const bool walkable = floor().getUnavailable(static_cast<int32_t>(std::lround(r.x / 1.5f + 17.5f)) * 36 +
                                                     static_cast<int32_t>(std::lround(r.y / 1.5f + 17.5f))) == 0;
        // Only rocks on walkable cells get wall segments.
        EXPECT_EQ(r.hasSegments, walkable);
        withWalls += r.hasSegments;
        const LoadedTexture* texture = r.node->getTexture();
        EXPECT_TRUE(texture == rock.rockTextures[0] || texture == rock.rockTextures[1]);
    }
    EXPECT_EQ(withWalls, 5); // one walkable row of five cells
    EXPECT_EQ(bodies(), bodiesBefore + 25);
    // Six wall segments for each of the five walled rocks.
    EXPECT_EQ(walls(), wallsBefore + 6 * 5);
    // One scene node per rock.
    EXPECT_EQ(liveSceneNodeCount, nodesBefore + 25);

    // Chunk (3, 0) touches column 0, which gets no trees, so 6 rows × 5 columns = 30.
    const FloorChunk& trees = build(3, 0); // all walkable carr: four walls each, no nodes
    ASSERT_EQ(trees.trees.size(), 30u); // rows 18 .. 23, columns 1 .. 5
    for (const FloorTree& t : trees.trees) ASSERT_NE(t.body, nullptr);
    EXPECT_EQ(walls(), wallsBefore + 6 * 5 + 4 * 30);
    // Trees add no scene nodes; renderDecorations draws them directly, as the last test shows.
    EXPECT_EQ(liveSceneNodeCount, nodesBefore + 25);

    floor().releaseChunkDecorations(floor().chunkAt(floor().chunkIndex(0, 0)));
    floor().releaseChunkDecorations(floor().chunkAt(floor().chunkIndex(3, 0)));
    // Releasing both chunks brings bodies, walls and nodes back to their starting counts.
    EXPECT_EQ(bodies(), bodiesBefore);
    EXPECT_EQ(walls(), wallsBefore);
    EXPECT_EQ(liveSceneNodeCount, nodesBefore);

    // The light preview and editor worlds make the nodes but no bodies and no walls.
    floor().highlightOn();
    EXPECT_EQ(build(0, 0).rocks.size(), 25u);
    EXPECT_EQ(build(3, 0).trees.size(), 30u);
    EXPECT_EQ(bodies(), bodiesBefore);
    EXPECT_EQ(walls(), wallsBefore);
    floor().highlightOff();
    // currentWorld is cleared before the delete so nothing reaches the old world through the
    // global.
    currentWorld = nullptr;
    delete world_;
    world_ = new World(view_, true);
    currentWorld = world_;
    // The new world needs the same resize and free-line reset as SetUp.
    floor().resize(20);
    world_->freeLine->reset(world_);
    paintAll("Willow Carr");
    const int32_t editorBodies = bodies();
    // Chunk (1, 1) is off the floor's edge, so all 36 cells get a tree, unlike the 30 of chunk (3,
    // 0).
    EXPECT_EQ(build(1, 1).trees.size(), 36u);
    EXPECT_EQ(bodies(), editorBodies);
    EXPECT_EQ(walls(), 0);
}

TEST_F(FloorDecorations, FlatPropsHalvedWithoutFastModeAndUnderWaterHangUnderTheFloor) {
    TerrainProp& prop = terrainWithProp("Sedge");
    prop.floorProp = "graphics/terrain/mud.png";
    prop.probability = 1.0f;
    // A zero height range puts each prop's z at the floor height, which the water check below
    // relies on.
    prop.heightMin = prop.heightMax = 0.0f;
    paintAll("Sedge");
    const size_t all = build(1, 1).decorationNodes.size();
    EXPECT_EQ(all, 36u);
    getOptions().fastMode = false;
    const FloorChunk& half = build(1, 1);
    // Without fastMode only some tries place a prop, so only loose bounds are checked.
    EXPECT_GT(half.decorationNodes.size(), 6u);
    EXPECT_LT(half.decorationNodes.size(), 30u);
    for (const FloorDecorationNode& d : half.decorationNodes) {
        EXPECT_FLOAT_EQ(d.size, 4.0f);
        EXPECT_FALSE(d.node->depthWrite);
        EXPECT_EQ(d.node->getName(), "graphics/terrain/mud.png");
    }

    getOptions().fastMode = true;
    // 7.5 lies under the water and 6.5 above it.
    for (const auto& [height, underWater] : {std::pair{7.5f, true}, std::pair{6.5f, false}}) {
        for (int32_t v = 0; v < floor().getVertexCount(); ++v) floor().setVertexHeight(v, height);
        const FloorChunk& chunk = build(1, 1);
        ASSERT_FALSE(chunk.decorationNodes.empty());
        for (const FloorDecorationNode& d : chunk.decorationNodes) {
            EXPECT_FLOAT_EQ(d.z, height);
            // Props under water are parented to the floor itself, the others to render layer 1.
            EXPECT_EQ(d.node->getParent(), underWater ? static_cast<LayeringSceneNode*>(&floor())
                                                      : static_cast<LayeringSceneNode*>(&view_->renderLayers[1]));
            // m[3][2] is the translation z of the local matrix.
            EXPECT_NEAR(d.node->getLocalMatrix().m[3][2], height, 1e-5);
        }
    }
}

TEST_F(FloorDecorations, ObjectsAreScaledAndNeverGoIntoTheMapFile) {
    Actor* stump = make(1, ActorObject);
    std::filesystem::create_directories(root_ + "/mainmod/objects");
    // The actor is saved as an object file under the temporary mod, then removed so only the
    // props' copies remain.
    ASSERT_TRUE(saveObjectFile(root_ + "/mainmod/objects/stump.obj", {stump}));
    world_->removeActor(stump);
    // The file index is rebuilt and preloaded object files cleared, so the name "stump" resolves
    // to the new file.
    getModConfig().buildFileIndex();
    clearPreloadedObjFiles();

    TerrainProp& prop = terrainWithProp("Stumpfield");
    prop.object = {"stump"};
    prop.probability = 1.0f;
    paintAll("Stumpfield");
    // The first build's object gives the unscaled width and part size the scaled ones are checked
    // against.
    const Actor* plain = world_->getActor(build(1, 1).objectIds.at(0));
    ASSERT_NE(plain, nullptr);
    const float width = plain->shapeWidth;
    const float partSize = plain->bodyPartList.empty() ? 1.0f : plain->bodyPartList[0]->size;
    prop.minSize = prop.maxSize = 2.0f;
    const FloorChunk& chunk = build(1, 1);
    ASSERT_EQ(chunk.objectIds.size(), 36u);
    // Every live actor must be one of this build's, so the rebuild removed the first build's
    // objects.
    for (const Actor* actor : world_->actors) // the first build's objects went with it
        if (actor && !actor->removeRequested) {
            EXPECT_NE(std::find(chunk.objectIds.begin(), chunk.objectIds.end(), actor->id), chunk.objectIds.end());
        }
    for (const int32_t id : chunk.objectIds) {
        const Actor* actor = world_->getActor(id);
        ASSERT_NE(actor, nullptr);
        EXPECT_FLOAT_EQ(actor->shapeWidth, 2.0f * width);
        if (!actor->bodyPartList.empty()) {
            EXPECT_FLOAT_EQ(actor->bodyPartList[0]->size, 2.0f * partSize);
        }
        EXPECT_EQ(actor->savedWithMap, 0);
    }

    ASSERT_TRUE(saveWorld(world_, root_ + "/stumps.map", false, nullptr));
    // The map is loaded into an in-game world, which must contain no object actors, since they
    // were never saved.
    World* loaded = new World(view_, false);
    currentWorld = loaded;
    ASSERT_TRUE(loadWorld(loaded, root_ + "/stumps.map"));
    int32_t objects = 0;
    for (const Actor* actor : loaded->actors) objects += actor && actor->type == ActorObject && !actor->removeRequested;
    EXPECT_EQ(objects, 0);
    delete loaded;
    currentWorld = world_;

    floor().releaseChunkDecorations(floor().chunkAt(floor().chunkIndex(1, 1)));
    // Releasing the chunk marks every one of its objects for removal.
    for (const Actor* actor : world_->actors) EXPECT_TRUE(!actor || actor->removeRequested);
}

// A decoration object destroyed in play gives its id back; the actor the world makes
// next in that slot is not the chunk's, and releasing the chunk leaves it alone.
TEST_F(FloorDecorations, ReleaseLeavesAnActorThatReusedAGoneObjectsId) {
    Actor* stump = make(1, ActorObject);
    std::filesystem::create_directories(root_ + "/mainmod/objects");
    ASSERT_TRUE(saveObjectFile(root_ + "/mainmod/objects/stump.obj", {stump}));
    world_->removeActor(stump);
    // Releasing the scheduled removal right away keeps the stump out of the world before the chunk
    // is built.
    world_release_scheduled_actors();
    getModConfig().buildFileIndex();
    clearPreloadedObjFiles();
    TerrainProp& prop = terrainWithProp("Stumpfield");
    prop.object = {"stump"};
    prop.probability = 1.0f;
    paintAll("Stumpfield");
    FloorChunk& chunk = build(1, 1);
    ASSERT_GE(chunk.objectIds.size(), 2u);

    const int32_t goneId = chunk.objectIds[0];
    Actor* gone = world_->getActor(goneId);
    ASSERT_NE(gone, nullptr);
    // The flag is cleared before removal; the next assert checks the slot is then empty.
    gone->keepWhileReferenced = 0;
    world_->removeActor(gone);
    world_release_scheduled_actors();
    ASSERT_EQ(world_->getActor(goneId), nullptr);
    Actor* newcomer = world_->createActor(ActorBot, false);
    ASSERT_NE(newcomer, nullptr);
    // The id the new actor gets is the same one the chunk still lists.
    ASSERT_EQ(newcomer->id, goneId); // the freed id is handed out again

    // The other ids are copied first, so the check below does not depend on what release leaves in
    // chunk.objectIds.
    const std::vector<int32_t> others(chunk.objectIds.begin() + 1, chunk.objectIds.end());
    floor().releaseChunkDecorations(chunk);
    // The release must leave the newcomer in place and not marked for removal.
    EXPECT_EQ(world_->getActor(goneId), newcomer);
    EXPECT_FALSE(newcomer->removeRequested);
    for (const int32_t id : others) {
        const Actor* actor = world_->getActor(id);
        EXPECT_TRUE(!actor || actor->removeRequested) << id;
    }
}

TEST_F(FloorDecorations, TreesDrawTrunksThenSwayingCrownsCulledByTheCamera) {
    TerrainProp& tree = terrainWithProp("Willow Carr");
    tree.treeFoliage = "graphics/terrain/leaves.png";
    tree.treeTrunk = "graphics/terrain/bark.png";
    tree.probability = 1.0f;
    // Without an offset each tree stands at its cell centre, so neighbours are exactly 1.5 apart.
    tree.randomizeLocation = 0.0f;
    // Trunk 2 and foliage 3 put the trunk top at 2 + 3 = 5 above the base, towards smaller z.
    tree.minHeight = tree.maxHeight = 2.0f;
    tree.minFoliageHeight = tree.maxFoliageHeight = 3.0f;
    tree.sway = 1.0f;
    tree.loadTextures();
    paintAll("Willow Carr");
    // Chunk (3, 3) is off the edge, so it has a tree in every one of its 36 cells.
    FloorChunk& chunk = build(3, 3);
    ASSERT_EQ(chunk.trees.size(), 36u);
    // One tree in view: the camera's rectangle around the first one only.
    const FloorTree one = chunk.trees[0];
    // A 0.2-wide camera box around the first tree leaves only its trunk in view.
    CameraBounds.minX = one.x - 0.1f, CameraBounds.maxX = one.x + 0.1f;
    CameraBounds.minY = one.y - 0.1f, CameraBounds.maxY = one.y + 0.1f;
    auto* device = static_cast<platform::RecordingRenderDevice*>(view_->device);
    view_->setCamera({0.0f, 0.0f, -60.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    device->beginScene();
    // Clearing the record after beginScene keeps only the decoration draws.
    device->clearRecord();
    floor().renderDecorations();
    device->endScene();
    std::vector<platform::RecordedDraw> trunks, crowns;
    for (const platform::RecordedDraw& d : device->draws()) {
        // Only draws in the floor's vertex format are trees; a six-vertex draw is a trunk, any
        // other a crown.
        if (d.fvf != kFloorWaterVertexFormat) continue;
        EXPECT_TRUE(d.fromMemory);
        (d.vertexCount() == 6 ? trunks : crowns).push_back(d);
    }
    ASSERT_EQ(trunks.size(), 1u);
    // Each trunk is drawn as six primitives.
    EXPECT_EQ(trunks[0].primitiveCount, 6u);
    // Crowns reach 4 x size around their tree, so neighbours 1.5 away draw theirs too.
    ASSERT_GE(crowns.size(), 1u);
    EXPECT_EQ(crowns[0].primitiveCount, 4u);
    // Crowns don't write depth.
    EXPECT_EQ(crowns[0].states.render[static_cast<int>(platform::RenderState::ZWriteEnable)], 0u);

    const float t = floor().getClock();
    // With sway 1 the crown apex moves by sin(0.5t + x + y) × 0.25, split into x and y by sin(0.5)
    // and cos(0.5).
    const float wave = std::sin(0.5f * t + one.x + one.y) * 0.25f;
    const vmath::Vector3 base = trunks[0].position(0);
    EXPECT_NEAR(base.z, one.z, 1e-5);
    const vmath::Vector3 top = trunks[0].position(3);
    // Vertex 3 is the trunk top at the height worked out above.
    EXPECT_NEAR(top.z, one.z - 5.0f, 1e-5);
    const vmath::Vector3 apex = crowns[0].position(4);
    EXPECT_NEAR(apex.x, one.x + wave * std::sin(0.5f), 1e-4);
    EXPECT_NEAR(apex.y, one.y + wave * std::cos(0.5f), 1e-4);
    EXPECT_NEAR(apex.z, one.z - 5.0f, 1e-5);
    // The four rim vertices sit 2 above the base and bob by size × sin(x + y + t + 2k).
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_NEAR(crowns[0].position(k).z, one.z - 2.0f + one.size * std::sin(one.x + one.y + t + 2.0f * k), 1e-4);
}

} // namespace
