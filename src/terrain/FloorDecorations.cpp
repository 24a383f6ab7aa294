// Floor decorations: the props a terrain scatters over the cells that show it, made per
// chunk when the chunk first comes into view and removed when it is released.
//
// A cell reseeds the game's one generator from the floor's seed and its own number before
// it draws anything, so building a chunk again places the same props in the same spots.
// The one leak in that promise is the disc-mesh cache: making a mesh it has not made
// before reseeds the generator, so the props after a new rock's mesh draw differently on
// that first build only.
//
// What a placement makes:
//   - objects: ordinary actors from object files, never stored in the map file (the floor
//     makes them again at every load);
//   - rocks: a disc-mesh node, and in game worlds a static circle body and six walls
//     (walls only where the cell is walkable);
//   - flat props: sprites placed once, under the floor node when they sink below the sea
//     so the water covers them;
//   - trees: no scene node at all; the floor draws trunk and crown itself (two small
//     indexed draws each) and gives them a body and four walls in game worlds.
// Editor worlds and the light preview make no bodies and no walls.
// Main thread only.
#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>

#include "actor/Actor.h"
#include "actor/ActorTemplates.h"
#include "actor/BodyPart.h"
#include "content/Terrain.h"
#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "graphics/LoadedTexture.h"
#include "graphics/RenderStatePresets.h"
#include "graphics/View.h"
#include "graphics/scene/DiscMeshCache.h"
#include "graphics/scene/ModelSceneNode.h"
#include "graphics/scene/SpriteSceneNode.h"
#include "platform/DirectXErrors.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

using namespace platform;

namespace {

// Profiler section ids: the build section times the whole of buildChunkDecorations, the cells
// section only its per-cell loop, and the render section renderDecorations.
constexpr int32_t kSectionDecorationBuild = 74;  // floorcalcAlphamap
constexpr int32_t kSectionDecorationCells = 75;  // floorcalcAlphamap4
constexpr int32_t kSectionTreesRender = 174;     // treesrender
constexpr float kDecorPi = 3.14159265358979f;
// Index of the view render layer that rocks and above-sea flat props join.
constexpr int kDecorSceneLayer = 1;

// The crown: a square with its centre; the trunk: a three-sided tapered prism.
constexpr uint16_t kDecorCrownIndexes[12] = {1, 0, 4, 4, 0, 2, 3, 1, 4, 4, 2, 3};
// Vertices 0 to 2 are the trunk's lower triangle and 3 to 5 its upper one; each pair of triangles
// here closes one of the three sides (0-2/3-5, 1-2/4-5, 0-1/3-4), and neither end is capped.
constexpr uint16_t kDecorTrunkIndexes[18] = {5, 3, 0, 5, 0, 2, 4, 5, 2, 4, 2, 1, 3, 4, 0, 0, 4, 1};
// Crown corners 0 to 3 take the texture's corners and the centre vertex 4 takes its middle; the
// crown indexes make four triangles that meet at vertex 4.
constexpr float kDecorCrownUv[5][2] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
// The lower ring gets v = 1 and the upper ring v = 0, and u runs 0, 0.5, 1 around each ring.
constexpr float kDecorTrunkUv[6][2] = {{0, 1}, {0.5f, 1}, {1, 1}, {0, 0}, {0.5f, 0}, {1, 0}};

// A range whose two ends are equal gives that value and draws nothing.
float decorRange(float low, float high) {
    // Because a fixed range draws nothing, changing a prop from a range to a fixed value changes
    // how many draws a placement uses and so shifts every later placement in that cell.
    return low == high ? low : randomFloat(low, high);
}

// Prefers the world's own view, and falls back to the global view when there is no world or the
// world has no view.
View* decorViewOf(World* world) {
    return world && world->view ? world->view : theView;
}

} // namespace

// Hashes a grid coordinate with unsigned, wrapping arithmetic, keeps 31 bits and maps them to (-1,
// 1]: a hashed value of 0 gives 1.0 and 1073741824 gives 0.0. The same (i, j) always gives the
// same result.
float cellNoise(int32_t i, int32_t j) {
    uint32_t n = static_cast<uint32_t>(i) + 57u * static_cast<uint32_t>(j);
    n ^= n << 13;
    const uint32_t value = (n * (n * n * 60493u + 19990303u) - 771171059u) & 0x7fffffffu;
    return 1.0f - static_cast<float>(static_cast<double>(value) / 1073741824.0);
}

// Eases between a and b: t = 0 gives a, t = 1 gives b, and t = 0.5 gives f = 0.5, the midpoint.
float cosineInterpolate(float a, float b, float t) {
    const float f = (1.0f - std::cos(t * kDecorPi)) * 0.5f;
    return a * (1.0f - f) + b * f;
}

// Blends the hashed values of the four grid corners around (x, y), first along x and then along y.
// For example, x = 2.5 and y = 0 give ix = 2 and fx = 0.5, so low is the midpoint of cellNoise(2,
// 0) and cellNoise(3, 0). The cast truncates toward zero, and the callers pass only non-negative
// values.
float smoothNoise(float x, float y) {
    const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
    const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    const float low = cosineInterpolate(cellNoise(ix, iy), cellNoise(ix + 1, iy), fx);
    const float high = cosineInterpolate(cellNoise(ix, iy + 1), cellNoise(ix + 1, iy + 1), fx);
    return cosineInterpolate(low, high, fy);
}

// ---- building ----

void FloorSceneNode::buildChunkDecorations(FloorChunk& chunk, int32_t row, int32_t column) {
    ProfilerScope section(kSectionDecorationBuild);
    // Releasing first means rebuilding an already built chunk does not leave its old nodes,
    // actors, bodies and walls beside the new ones.
    releaseChunkDecorations(chunk);
    chunk.chunkRow = row;
    chunk.chunkColumn = column;
    chunk.lastDrawn = clock_;
    chunk.nextLightUpdate = 0.0f;

    const int32_t size = getGridSize();
    // Cells run from max(1, start) up to, but not including, min(size - 2, end). With size 100, r
    // is at most 97, so reading vertex + size + 1 stays inside row 98. Row 0, column 0 and the
    // last two rows and columns never get props.
    const int32_t rowStart = std::max(1, row * kChunkSize), rowEnd = std::min(size - 2, row * kChunkSize + kChunkSize);
    const int32_t columnStart = std::max(1, column * kChunkSize);
    const int32_t columnEnd = std::min(size - 2, column * kChunkSize + kChunkSize);
    {
        ProfilerScope cells(kSectionDecorationCells);
        for (int32_t r = rowStart; r < rowEnd; ++r)
            for (int32_t c = columnStart; c < columnEnd; ++c) {
                const int32_t vertex = r * size + c;
                const uint16_t entry = cells_[size_t(vertex)].terrain;
                // A terrain entry outside the table, a missing terrain or a terrain without props
                // places nothing and draws nothing from the generator.
                if (entry >= terrainTable_.size()) continue;
                const Terrain* terrain = terrainTable_[entry].terrain;
                if (!terrain || terrain->props.empty()) continue;
                // The seed depends only on the floor seed and the cell number (unsigned, so it
                // wraps). For example, r = 2 and c = 3 on a 100-wide grid add 203 * 10000. Cells
                // can therefore be built in any order and still give the same props.
                seedRandom(static_cast<uint32_t>(seed_) + static_cast<uint32_t>(c + r * size) * 10000u);
                const float corners[4] = {heights_[size_t(vertex)], heights_[size_t(vertex + 1)],
                                          heights_[size_t(vertex + size)], heights_[size_t(vertex + size + 1)]};
                // Slope is the spread between the cell's highest and lowest corners; a flat cell
                // gives 0 and so only the plain probability.
                const float slope = *std::max_element(corners, corners + 4) - *std::min_element(corners, corners + 4);
                // An empty unavailable map counts every cell as walkable; otherwise a nonzero
                // entry blocks the rock's walls.
                const bool walkable = unavailableSquaresMap.empty() || unavailableSquaresMap[size_t(vertex)] == 0;
                for (const TerrainProp& prop : terrain->props) {
                    // Tries acts as an expected count. With probability 1.5 and slope 0, the first
                    // pass tests 1.5 against a draw in 0..1 and always places; the second tests
                    // 0.5 and places about half the time; then tries reaches -0.5 and the loop
                    // stops.
                    float tries = prop.probability + prop.slopeProbability * slope * 0.1f;
                    while (tries > 0.0f) {
                        bool place;
                        if (prop.usePerlin) {
                            const float fr = static_cast<float>(r), fc = static_cast<float>(c);
                            // The noise version takes no draw from the generator: the decision
                            // mixes three scales of noise over the cell coordinates, so where
                            // props cluster follows map position rather than the seed.
                            place = tries > (smoothNoise(0.2f * fr, 0.2f * fc) + smoothNoise(fr, fc)) * 0.3f +
                                                smoothNoise(0.03f * fr, 0.03f * fc);
                        } else {
                            place = tries > randomFloat(0.0f, 1.0f);
                        }
                        // Tries is reduced before the skip, so a failed test still uses up one
                        // unit and the loop always ends.
                        tries -= 1.0f;
                        if (!place) continue;
                        // Size, offsets, angle and u are drawn in this fixed order for every
                        // placement, even when the prop kind does not use them; reordering or
                        // removing a draw moves every later prop in the cell.
                        const float decorationSize = decorRange(prop.minSize, prop.maxSize);
                        const float dx = decorRange(-prop.randomizeLocation, prop.randomizeLocation);
                        const float dy = decorRange(-prop.randomizeLocation, prop.randomizeLocation);
                        const float angle = randomFloat(0.0f, 2.0f * kDecorPi);
                        const float u = randomFloat(0.0f, 1.0f);
                        // The row gives x and the column gives y; adding 0.5 centres the prop in
                        // its cell, and subtracting halfSize_ puts the grid's centre at the
                        // origin. For example, with halfSize_ 50, r = 50 and dx = 0, x is 0.5 *
                        // kCellSize.
                        const float x = (static_cast<float>(r) + dx + 0.5f - static_cast<float>(halfSize_)) * kCellSize;
                        const float y = (static_cast<float>(c) + dy + 0.5f - static_cast<float>(halfSize_)) * kCellSize;
                        // An object is placed in addition to whatever else the prop names, so one
                        // placement can make an object and a rock, flat prop or tree.
                        if (!prop.object.empty()) placeObject(chunk, prop, x, y, decorationSize, angle);
                        if (!prop.rockTexture.empty()) {
                            placeRock(chunk, prop, x, y, decorationSize, angle, u, walkable);
                            // A rock ends this placement: a prop that names a rock texture never
                            // places its flat prop or tree.
                            continue;
                        }
                        // Outside fast mode only placements with u >= 0.5, about half of them,
                        // place a flat prop.
                        if (!prop.floorProp.empty() && (getOptions().fastMode || u >= 0.5f))
                            placeFlatProp(chunk, prop, x, y, decorationSize, angle);
                        if (!prop.treeFoliage.empty()) placeTree(chunk, prop, x, y, decorationSize, angle);
                    }
                }
            }
    }
    chunk.built = true;
    // The chunk number is appended on every build.
    builtChunks_.push_back(chunk.number);
}

void FloorSceneNode::placeObject(FloorChunk& chunk, const TerrainProp& prop, float x, float y, float size,
                                 float angle) {
    // The pick is drawn before the world check, so the generator advances the same way with or
    // without a world; a pick outside the list places nothing.
    const uint32_t pick = randomInt(0, static_cast<uint32_t>(prop.object.size()));
    if (!world_ || pick >= prop.object.size()) return;
    const float ground = getHeightAt(x, y);
    // One object file can make several actors, and each is scaled, grounded and recorded in turn.
    for (const int32_t id : WorldCreateObject(world_, prop.object[pick], x, y, 0.0, angle)) {
        Actor* actor = world_->getActor(id);
        if (!actor) continue;
        actor->savedWithMap = 0; // the floor makes it again at every load
        if (size != 1.0f) {
            for (BodyPart* part : actor->bodyPartList)
                if (part) part->size *= size;
            actor->setShapeSize(actor->shapeWidth * size, actor->shapeHeight * size);
        }
        // An actor whose height is its own altitude stands on the floor at the point.
        if (actor->fixedElevation)
            actor->setAltitude(static_cast<double>(randomFloat(-0.01f, 0.0f)) - ground + actor->getAltitude());
        actor->animateBodyParts(true);
        chunk.objectIds.push_back(id);
        // The serial is stored at the same index as the id, so release can tell whether the id
        // still names this actor.
        chunk.objectSerials.push_back(actor->creationSerial);
    }
}

b2Body* FloorSceneNode::createDecorationBody(float x, float y, float angle, float radius) {
    // Returns null with no world, during a rebuild, in the light preview or with no physics world.
    // Rock and tree walls are made only when a body exists, so these cases get no walls either.
    if (!world_ || world_->rebuildFlag || isLightPreview() || !world_->physicsWorld) return nullptr;
    b2BodyDef definition;
    definition.type = b2_staticBody;
    definition.position.Set(x, y);
    definition.angle = angle;
    definition.fixedRotation = true;
    definition.linearDamping = 1.7f;
    definition.angularDamping = 1.7f;
    definition.gravityScale = 1.0f;
    b2Body* body = world_->physicsWorld->CreateBody(&definition);
    b2CircleShape circle;
    circle.m_radius = radius;
    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.friction = 0.3f;
    fixture.restitution = 0.2f;
    fixture.density = 0.0f;
    fixture.isSensor = false;
    fixture.filter.categoryBits = 2;
    // The fixture collides with every category.
    fixture.filter.maskBits = 0xFFFF;
    fixture.filter.groupIndex = 0;
    fixture.userData.pointer = 0; // no actor
    body->CreateFixture(&fixture);
    return body;
}

namespace {

// Walls joining `count` points at `radius` around (x, y), starting at `angle`.
void decorAddRing(FreeLine* lines, float x, float y, float radius, float angle, int count, uint16_t* out) {
    // Point k sits at angle + k * step, and segment k joins point k to point k + 1, so the last
    // segment closes the ring. With count 6 each segment spans 60 degrees. The out array must hold
    // count entries.
    const float step = 2.0f * kDecorPi / static_cast<float>(count);
    for (int k = 0; k < count; ++k) {
        const float a = angle + static_cast<float>(k) * step, b = angle + static_cast<float>(k + 1) * step;
        out[k] = lines->FreeLineAddLine(x + radius * std::cos(a), y + radius * std::sin(a), x + radius * std::cos(b),
                                        y + radius * std::sin(b), -1, 0, 0);
    }
}

} // namespace

void FloorSceneNode::placeRock(FloorChunk& chunk, const TerrainProp& prop, float x, float y, float size, float angle,
                               float u, bool walkable) {
    FloorRock rock;
    rock.x = x;
    rock.y = y;
    rock.size = size;
    rock.angle = angle;
    View* view = decorViewOf(world_);
    ModelSceneNode* node = new ModelSceneNode(device, world_, getDiscMesh(u, size));
    if (!prop.rockTextures.empty()) {
        // The texture index is floor(count * u), clamped to the last one. With 3 textures, u = 0.7
        // gives 2.1, so index 2; u = 1.0 gives 3, clamped to 2.
        const size_t pick = std::min(prop.rockTextures.size() - 1,
                                     static_cast<size_t>(static_cast<float>(prop.rockTextures.size()) * u));
        node->setTexture(prop.rockTextures[pick]);
    }
    node->smoothShading = false;
    // Without a view the node joins no layer, but it is still owned by the rock record and deleted
    // at release.
    if (view) view->renderLayers[kDecorSceneLayer].addChild(node);
    // Scale, then rotate about the vertical axis, then move to the point, offset by half the
    // rock's size from the ground height there.
    node->setLocalMatrix(vmath::scaling(size, size, size) * vmath::rotationZ(angle) *
                         vmath::translation(x, y, getHeightAt(x, y) - size * 0.5f));
    rock.node = node;
    // The body and the walls share the radius 0.9 * size, so the walls trace the body's outline.
    rock.body = createDecorationBody(x, y, angle, size * 0.9f);
    // hasSegments records whether the walls exist, so release removes only walls this rock added.
    if (rock.body && walkable && world_->freeLine) {
        decorAddRing(world_->freeLine, x, y, size * 0.9f, angle, 6, rock.segments);
        rock.hasSegments = true;
    }
    chunk.rocks.push_back(rock);
}

void FloorSceneNode::placeFlatProp(FloorChunk& chunk, const TerrainProp& prop, float x, float y, float size,
                                   float angle) {
    // d is the sprite's full width. With onTopOfGround, the four corners of a d-by-d square are
    // sampled too, and the lowest of the five heights is used.
    const float d = 4.0f * size;
    const float lift = decorRange(prop.heightMin, prop.heightMax);
    float ground = getHeightAt(x, y);
    if (prop.onTopOfGround)
        ground = std::min({ground, getHeightAt(x - d / 2, y - d / 2), getHeightAt(x + d / 2, y - d / 2),
                           getHeightAt(x - d / 2, y + d / 2), getHeightAt(x + d / 2, y + d / 2)});
    FloorDecorationNode record;
    record.x = x;
    record.y = y;
    record.z = ground - lift;
    record.angle = angle;
    record.size = d;
    record.prop = &prop;
    SpriteSceneNode* node = new SpriteSceneNode(device, false, world_, false, false);
    node->setDepthWrite(false);
    node->setTexture(prop.floorPropTexture);
    node->setName(prop.floorProp);
    // When no view exists either, the sprite joins no parent but is still deleted at release.
    if (record.z > kSeaLevel) {
        addChild(node); // under the water, drawn before it
    } else if (View* view = decorViewOf(world_)) {
        view->renderLayers[kDecorSceneLayer].addChild(node);
    }
    record.node = node;
    // Positioned once with the clock at build time.
    placeSwayingNode(record);
    chunk.decorationNodes.push_back(record);
}

void FloorSceneNode::placeSwayingNode(FloorDecorationNode& record) {
    if (!record.node || !record.prop) return;
    // Amplitude is 5% of the sprite's size times the prop's sway; for example, sway 1 and size 4
    // give 0.2. The phase adds x + y so neighbouring sprites do not move together.
    const float amplitude = record.prop->sway * record.size * 0.05f;
    const float wave = std::sin(clock_ / record.size + record.x + record.y);
    record.node->setLocalMatrix(vmath::scaling(record.size, record.size, record.size) * vmath::rotationZ(record.angle) *
                                vmath::translation(record.x + std::sin(0.5f) * wave * amplitude,
                                                   record.y + std::cos(0.5f) * wave * amplitude, record.z));
    // Refreshes the node's world matrix after its local matrix changes.
    record.node->updateWorldMatrix();
}

void FloorSceneNode::placeTree(FloorChunk& chunk, const TerrainProp& prop, float x, float y, float size, float angle) {
    FloorTree tree;
    // Trunk height is drawn before foliage height; together they set the crown apex and the top of
    // the trunk.
    tree.trunkHeight = decorRange(prop.minHeight, prop.maxHeight);
    tree.foliageHeight = decorRange(prop.minFoliageHeight, prop.maxFoliageHeight);
    tree.foliageTexture = prop.treeFoliageTexture;
    tree.trunkTexture = prop.treeTrunkTexture;
    tree.size = size;
    tree.angle = angle;
    tree.x = x;
    tree.y = y;
    tree.z = getHeightAt(x, y);
    tree.sway = prop.sway;
    // Radius 0.4 * size matches the trunk's base radius r1 in fillTrunkVertices, so the body fits
    // the drawn trunk; its ring of walls has four segments.
    tree.body = createDecorationBody(x, y, angle, size * 0.4f);
    if (tree.body && world_->freeLine) decorAddRing(world_->freeLine, x, y, size * 0.4f, angle, 4, tree.segments);
    chunk.trees.push_back(tree);
}

// ---- releasing ----

void FloorSceneNode::releaseChunkDecorations(FloorChunk& chunk) {
    // Either may be null; bodies and walls are then left untouched while nodes and lists are still
    // cleared.
    b2World* physics = world_ ? world_->physicsWorld : nullptr;
    FreeLine* lines = world_ ? world_->freeLine : nullptr;
    for (FloorDecorationNode& record : chunk.decorationNodes) delete record.node;
    // An object may have gone (destroyed in play) and its id been given to another actor:
    // only the actor this chunk made is removed.
    if (world_)
        for (size_t i = 0; i < chunk.objectIds.size(); ++i) {
            Actor* actor = world_->getActor(chunk.objectIds[i]);
            // The i < size check keeps a shorter serial list from being read past its end.
            if (actor && i < chunk.objectSerials.size() && actor->creationSerial == chunk.objectSerials[i])
                world_->removeActor(actor);
        }
    for (FloorTree& tree : chunk.trees) {
        if (!tree.body) continue;
        if (physics) physics->DestroyBody(tree.body);
        if (lines)
            for (const uint16_t segment : tree.segments) lines->removeLine(segment);
    }
    for (FloorRock& rock : chunk.rocks) {
        delete rock.node;
        if (rock.body && physics) physics->DestroyBody(rock.body);
        if (rock.hasSegments && lines)
            for (const uint16_t segment : rock.segments) lines->removeLine(segment);
    }
    // Clearing after the loops means a second release of the same chunk finds nothing to delete,
    // destroy or remove.
    chunk.decorationNodes.clear();
    chunk.objectIds.clear();
    chunk.objectSerials.clear();
    chunk.trees.clear();
    chunk.rocks.clear();
    chunk.built = false;
}

void FloorSceneNode::releaseAllDecorations() {
    for (FloorChunk& chunk : chunks_) {
        // Clearing the ids before the release means no actor is removed here; only nodes, bodies
        // and walls are freed.
        chunk.objectIds.clear();
        releaseChunkDecorations(chunk);
    }
    builtChunks_.clear();
}

// ---- drawing the trees ----

namespace {

// The trunk of a tree: two triangles, the lower at the ground and the upper (swayed by
// (sx, sy)) at the top of the foliage; (ux, uy) is the tree's facing, (px, py) its side.
void fillTrunkVertices(const FloorTree& tree, float sx, float sy, float ux, float uy, float px, float py,
                       FloorTreeVertex* v) {
    // The base radius is 0.4 * size and the top radius 0.7 of that. For example, size 2 gives 0.8
    // at the base and 0.56 at the top.
    const float r1 = 0.4f * tree.size, r2 = 0.7f * r1;
    // The top ring sits at the crown apex, ground minus trunk and foliage heights, so the trunk
    // reaches the crown's centre vertex.
    const float top = tree.z - tree.trunkHeight - tree.foliageHeight;
    for (int level = 0; level < 2; ++level) {
        const float rr = level == 0 ? r1 : r2;
        // Only the top ring takes the sway offset; the base stays fixed on the ground.
        const float ox = level == 0 ? 0.0f : sx, oy = level == 0 ? 0.0f : sy;
        const float z = level == 0 ? tree.z : top;
        // Two points lie on either side along the facing, pulled back 0.7 * rr against the side
        // direction, and the third lies rr along the side direction.
        const float points[3][2] = {{-rr * ux - 0.7f * rr * px, -rr * uy - 0.7f * rr * py},
                                    {rr * ux - 0.7f * rr * px, rr * uy - 0.7f * rr * py},
                                    {rr * px, rr * py}};
        for (int k = 0; k < 3; ++k) {
            FloorTreeVertex& one = v[level * 3 + k];
            one.x = tree.x + points[k][0] + ox;
            one.y = tree.y + points[k][1] + oy;
            one.z = z;
        }
    }
    for (int k = 0; k < 6; ++k) {
        v[k].u = kDecorTrunkUv[k][0];
        v[k].v = kDecorTrunkUv[k][1];
    }
}

// The crown of a tree: four corners m away (each waving with the clock t) around a swayed
// top point.
void fillCrownVertices(const FloorTree& tree, float m, float t, float sx, float sy, float ux, float uy, float px,
                       float py, FloorTreeVertex* v) {
    // Each corner is one of the four sums of plus or minus the facing and plus or minus the side;
    // with unit vectors it lies m * sqrt(2) from the centre.
    const float corners[4][2] = {{-ux - px, -uy - py}, {ux - px, uy - py}, {-ux + px, -uy + py}, {ux + px, uy + py}};
    for (int k = 0; k < 4; ++k) {
        v[k].x = tree.x + m * corners[k][0] + sx;
        v[k].y = tree.y + m * corners[k][1] + sy;
        // Corner heights start at the top of the trunk, and each wave is offset by 2 * k in phase,
        // so the four corners move out of step. The wave's size is sway * size.
        v[k].z = tree.z - tree.trunkHeight + tree.sway * tree.size * std::sin(tree.x + tree.y + t + 2.0f * static_cast<float>(k));
    }
    v[4].x = tree.x + sx;
    v[4].y = tree.y + sy;
    // The centre vertex sits at the foliage top, the same height as the trunk's top ring.
    v[4].z = tree.z - tree.trunkHeight - tree.foliageHeight;
    for (int k = 0; k < 5; ++k) {
        v[k].u = kDecorCrownUv[k][0];
        v[k].v = kDecorCrownUv[k][1];
    }
}

void drawTreeMesh(RenderDevice& device, const FloorTreeVertex* vertices, uint32_t count, const uint16_t* indexes,
                  uint32_t triangles, LoadedTexture* texture) {
    // With no texture, an empty handle is bound.
    device.setTexture(0, texture ? texture->getD3DTexture(true) : TextureHandle{});
    const int32_t result = device.drawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, count, triangles, indexes,
                                                         IndexFormat::Index16, vertices, sizeof(FloorTreeVertex));
    // A failed draw is reported, and the caller goes on to the next tree.
    if (result != D3D_OK) reportDirectXError(result, __FILE__, __LINE__);
}

} // namespace

void FloorSceneNode::renderDecorations() {
    if (!device || chunks_.empty()) return;
    ProfilerScope section(kSectionTreesRender);
    const FloorRange visible = getVisibleChunkRange(static_cast<float>(kHighLimit));
    bool any = false;
    // The scan stops at the first visible chunk with trees; when there are none, render states are
    // not set at all.
    for (int32_t i = visible.rowStart; i < visible.rowEnd && !any; ++i)
        for (int32_t j = visible.columnStart; j < visible.columnEnd && !any; ++j)
            any = !chunks_[size_t(chunkIndex(i, j))].trees.empty();
    if (!any) return;
    applyDecorationStates();

    // The trunks first, then the crowns (kept while their margin reaches the screen).
    const float t = clock_;
    const CameraRect bounds = CameraBounds;
    // Every visible trunk is drawn before any crown. Depth writes are off, so this order is what
    // puts crowns over trunks.
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = visible.rowStart; i < visible.rowEnd; ++i)
            for (int32_t j = visible.columnStart; j < visible.columnEnd; ++j)
                for (const FloorTree& tree : chunks_[size_t(chunkIndex(i, j))].trees) {
                    // Trunks are culled at the camera bounds themselves; crowns keep a margin of
                    // size * 6 / kCellSize, and the same value is passed as the crown's corner
                    // distance.
                    const float margin = pass == 0 ? 0.0f : tree.size * 6.0f / kCellSize;
                    if (tree.x < bounds.minX - margin || tree.x > bounds.maxX + margin ||
                        tree.y < bounds.minY - margin || tree.y > bounds.maxY + margin)
                        continue;
                    const uint32_t colour = treeLightColour(tree);
                    // The phase uses half the clock plus x + y, so neighbouring trees sway out of
                    // step. The offset always points along (sin 0.5, cos 0.5).
                    const float wave = tree.sway * std::sin(0.5f * t + tree.x + tree.y) * 0.25f;
                    const float sx = wave * std::sin(0.5f), sy = wave * std::cos(0.5f);
                    // The facing is the tree's angle turned half a turn; (px, py) is that facing
                    // turned a quarter turn.
                    const float ux = std::cos(tree.angle + kDecorPi), uy = std::sin(tree.angle + kDecorPi);
                    const float px = -uy, py = ux;
                    // Six vertices cover the trunk; the crown uses only the first five.
                    FloorTreeVertex v[6];
                    for (FloorTreeVertex& one : v) {
                        one.nz = -1.0f;
                        one.diffuse = colour;
                    }
                    if (pass == 0) {
                        fillTrunkVertices(tree, sx, sy, ux, uy, px, py, v);
                        drawTreeMesh(*device, v, 6, kDecorTrunkIndexes, 6, tree.trunkTexture);
                    } else {
                        fillCrownVertices(tree, margin, t, sx, sy, ux, uy, px, py, v);
                        // Five vertices give the crown four triangles around its centre.
                        drawTreeMesh(*device, v, 5, kDecorCrownIndexes, 4, tree.foliageTexture);
                    }
                }
}

void FloorSceneNode::applyDecorationStates() {
    // The state block is recorded once, on the first call, and applied on every call after that.
    if (!stateBlocks_[2]) {
        device->beginStateBlock();
        device->setSamplerState(0, SamplerState::AddressU, rs(TextureAddress::Clamp));
        device->setSamplerState(0, SamplerState::AddressV, rs(TextureAddress::Clamp));
        device->setRenderState(RenderState::ZEnable, 1);
        device->setRenderState(RenderState::ZWriteEnable, 0);
        setAlphaBlendStates(*device);
        device->endStateBlock(stateBlocks_[2]);
    }
    device->applyStateBlock(stateBlocks_[2]);
    // The vertex format and an identity world transform are set on every call, since tree vertices
    // are already in world space.
    device->setFVF(kFloorWaterVertexFormat);
    device->setTransform(TransformKind::World, vmath::identity());
}

uint32_t FloorSceneNode::treeLightColour(const FloorTree& tree) const {
    const int32_t size = getGridSize();
    // The row comes from x and the column from y, the same mapping the build uses. Both are
    // truncated toward zero and then clamped into the grid.
    const int32_t r = std::clamp(halfSize_ + static_cast<int32_t>(tree.x / kCellSize), 0, size - 1);
    const int32_t c = std::clamp(halfSize_ + static_cast<int32_t>(tree.y / kCellSize), 0, size - 1);
    // With no lit colours, the added light is 0.
    const uint32_t lit = litColours_.empty() ? 0u : litColours_[size_t(r * size + c)];
    // Without a world, each base channel is 255.
    const int32_t base[3] = {world_ ? world_->lightR : 255, world_ ? world_->lightG : 255, world_ ? world_->lightB : 255};
    const auto channel = [&](int k, int shift) {
        // Each channel adds the lit byte to the base and is capped at 255; for example, base 200
        // plus lit 80 gives 255.
        return static_cast<uint8_t>(std::min(255, base[k] + static_cast<int32_t>((lit >> shift) & 0xFF)));
    };
    // Alpha is always 255.
    return packColour(255, channel(0, 16), channel(1, 8), channel(2, 0));
}
