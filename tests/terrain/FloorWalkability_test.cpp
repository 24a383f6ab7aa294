// Walkability (deep water, steps to the flat-array neighbours, the first and last rows,
// bridges), the terrain each cell shows, and the physics edges along blocked ground: every
// corner pattern as walls and as two-sided Box2D edges that stop a body from either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <box2d/box2d.h>

#include "engine/GameLog.h"
#include "terrain/FloorFixture.h"
#include "terrain/ScenerySceneNode.h"

namespace {

using floortest::FloorFixture;

// Adds grid indexing, availability lookup and bridge actors with scenery outlines to FloorFixture.
class FloorWalkability : public FloorFixture {
protected:
    // Every vertex at one height.
    void flat(float height) {
        // Sets every vertex, so a case starts from an even floor whatever the last case left.
        for (int32_t v = 0; v < floor().getVertexCount(); ++v) floor().setVertexHeight(v, height);
    }
    // Vertices are stored row by row, so (r, c) is r * W + c, with W the grid side.
    int32_t vertex(int32_t r, int32_t c) const { return r * world_->floor->getGridSize() + c; }
    // getUnavailable returns nonzero for a vertex that cannot be walked.
    bool blocked(int32_t r, int32_t c) { return floor().getUnavailable(vertex(r, c)) != 0; }

    // A terrain actor at the origin whose scenery node covers the square around (x, y).
    Actor* terrainOver(int32_t id, float x, float y, bool bridge) {
        // The actor sits at the origin, so the outline's coordinates are world coordinates: a 2 by
        // 2 square centred on (x, y).
        Actor* actor = placed(id, ActorTerrain, 0.0f, 0.0f);
        actor->bridge = bridge ? 1 : 0;
        Polygon outline;
        for (const auto& [dx, dy] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
            outline.addVertex(x + dx, y + dy, 0.0f);
        // nodes_ owns the scenery nodes; the actor's root gets each one only as a child pointer.
        nodes_.push_back(std::make_unique<ScenerySceneNode>(outline, 1.0f, 0.0f, 0, 0.0f, 0.0f, false));
        actor->getRootNode()->addChild(nodes_.back().get());
        return actor;
    }
    void TearDown() override {
        // Actors drop their scenery children before the base teardown runs, and the nodes
        // themselves are freed only after it.
        for (Actor* actor : world_->actors)
            if (actor && actor->getRootNode()) actor->getRootNode()->removeAllChildren();
        FloorFixture::TearDown();
        nodes_.clear();
    }
    std::vector<std::unique_ptr<ScenerySceneNode>> nodes_;
};

TEST_F(FloorWalkability, DeepWaterStepsAndBridges) {
    floor().resize(0); // N = 5, W = 10
    const int32_t w = 10;
    struct Case {
        const char* name;
        std::function<void()> shape;
        int32_t r, c;
        bool blocked;
    };
    const auto at = [&](int32_t r, int32_t c, float h) { floor().setVertexHeight(vertex(r, c), h); };
    // These cases pin the thresholds: a height above 7.2 is deep water and 7.2 itself is not, and
    // a height difference of 3.5 to a neighbour is walkable while 3.6 is not. The neighbours are
    // the four flat-array ones (a row up and down, the previous and next index), and diagonals are
    // not checked.
    const Case cases[] = {
        {"under the deep level", [&] { flat(5.0f); at(4, 4, 7.3f); }, 4, 4, true},
        {"above the deep level", [&] { flat(5.0f); at(4, 4, 7.1f); }, 4, 4, false},
        {"at the deep level", [&] { flat(5.0f); at(4, 4, 7.2f); }, 4, 4, false},
        {"a step of 3.5 is walkable", [&] { flat(0.0f); at(5, 4, 3.5f); }, 4, 4, false},
        {"a step up the rows", [&] { flat(0.0f); at(5, 4, 3.6f); }, 4, 4, true},
        {"a step down the rows", [&] { flat(0.0f); at(3, 4, -3.6f); }, 4, 4, true},
        {"a step along the row", [&] { flat(0.0f); at(4, 5, 3.6f); }, 4, 4, true},
        {"a step back along the row", [&] { flat(0.0f); at(4, 3, 3.6f); }, 4, 4, true},
        {"a diagonal step is not a neighbour", [&] { flat(0.0f); at(5, 5, 3.6f); }, 4, 4, false},
        // At column 0 the left neighbour is the last vertex of the row before.
        {"the row-wrap neighbour", [&] { flat(0.0f); at(3, w - 1, 3.6f); }, 4, 0, true},
        {"the first row is never steep", [&] { flat(0.0f); at(1, 4, 6.0f); }, 0, 4, false},
    };
    for (const Case& c : cases) {
        // Each shape starts from flat, so only its own vertex differs, and availability is
        // recomputed for the whole grid before the check.
        c.shape();
        floor().updateAllAvailability();
        EXPECT_EQ(blocked(c.r, c.c), c.blocked) << c.name;
    }
    // The last row has no row after it: nothing past the grid is read.
    flat(0.0f);
    // Vertex (8, 0) rises by 6.0. The last-row vertex (9, 0) stays walkable although its row
    // before differs, while (7, 0) is steep through its row after.
    at(w - 2, 0, 6.0f);
    EXPECT_FALSE(floor().isVertexSteep(vertex(w - 1, 0)));
    EXPECT_TRUE(floor().isVertexSteep(vertex(w - 3, 0)));

    // Bridges: a visible, non-roof Bridge terrain within 20 units keeps deep water walkable.
    flat(8.0f);
    // A vertex's world position is (index - N) * 1.5 with N = 5, so row 4 gives x = -1.5 and
    // column 6 gives y = 1.5. The bridge square spans x -2.5 to -0.5 and y 0.5 to 2.5.
    const float x = (4 - 5) * 1.5f, y = (6 - 5) * 1.5f; // vertex (4, 6)
    Actor* bridge = terrainOver(1, x, y, true);
    floor().updateAllAvailability();
    EXPECT_FALSE(blocked(4, 6));
    // Vertex (4, 8) lies at y = 4.5, outside the square.
    EXPECT_TRUE(blocked(4, 8)) << "outside the bridge";
    struct Variant {
        const char* name;
        std::function<void()> change;
    };
    const Variant variants[] = {
        {"hidden", [&] { bridge->hidden = 1; }},
        {"a roof", [&] { bridge->roof = 1; }},
        {"no Bridge flag", [&] { bridge->bridge = 0; }},
    };
    for (const Variant& v : variants) {
        // All three flags are restored before each variant, so each variant breaks the bridge in
        // one way only.
        bridge->hidden = 0;
        bridge->roof = 0;
        bridge->bridge = 1;
        v.change();
        floor().updateAllAvailability();
        EXPECT_TRUE(blocked(4, 6)) << v.name;
    }

    // Many bridge actors elsewhere (more than the short list of nearby bridges holds) do
    // not hide the one that covers the vertex, nor cover what it does not.
    bridge->hidden = 0;
    bridge->roof = 0;
    bridge->bridge = 1;
    // Actors 2 to 79 are bridges placed at (-6, -6) with no scenery outline.
    for (int32_t id = 2; id < 80; ++id) placed(id, ActorTerrain, -6.0f, -6.0f)->bridge = 1;
    floor().updateAllAvailability();
    EXPECT_FALSE(blocked(4, 6)) << "among many bridges";
    EXPECT_TRUE(blocked(4, 8)) << "among many bridges, outside the one that covers (4, 6)";
}

TEST_F(FloorWalkability, CellsShowTheTerrainOfTheirHeights) {
    // The Coast set fills every list. Bare Coast has only a ground list, so each special case
    // there falls back to ground. Only Reeds is a single-terrain set with a sea list.
    Terrain& sea = addTerrainDefinition("Sea", "");
    Terrain& coral = addTerrainDefinition("Coral", "");
    Terrain& beach = addTerrainDefinition("Beach", "");
    Terrain& upper = addTerrainDefinition("Dune", "");
    Terrain& ground = addTerrainDefinition("Heath", "");
    Terrain& slope = addTerrainDefinition("Scree", "");
    addSet("Coast", {&ground});
    terrainSets.back().sea = {&sea};
    terrainSets.back().coral = {&coral};
    terrainSets.back().beach = {&beach};
    terrainSets.back().upperbeach = {&upper};
    terrainSets.back().slope = {&slope};
    addSet("Bare Coast", {&ground}); // only the ground list
    addSet("Only Reeds", {&terrains[0]});
    terrainSets.back().single = true;
    terrainSets.back().sea = {&sea};

    floor().resize(6); // N = 9, W = 18
    const int32_t w = 18;
    auto paint = [&](const char* set) {
        // Every cell is painted with the texture named after the case's set.
        const uint16_t texture = static_cast<uint16_t>(floor().addTexture(set));
        for (int32_t v = 0; v < w * w; ++v) floor().setCellTexture(v, texture);
    };
    auto at = [&](int32_t r, int32_t c, float h) { floor().setVertexHeight(vertex(r, c), h); };
    // The shown terrain is looked up through the cell's index into the floor's terrain table.
    auto shown = [&](int32_t r, int32_t c) { return floor().getTerrainTable()[floor().getCell(vertex(r, c)).terrain].terrain; };

    struct Case {
        const char* name;
        const char* set;
        std::function<void()> shape;
        int32_t r, c;
        Terrain* expected;
    };
    // One vertex under water at (9, 9) in ground at 5.0: the distance counts from the
    // cell's square.
    const auto pond = [&] { flat(5.0f); at(9, 9, 7.5f); };
    // Raises all four corners of cell (r, c), so the whole cell sits at one height.
    const auto cellAt = [&](int32_t r, int32_t c, float h) {
        at(r, c, h), at(r + 1, c, h), at(r, c + 1, h), at(r + 1, c + 1, h);
    };
    // The pond cases show the rule: a cell whose nearest corner is within 1 row or column of the
    // water vertex shows beach, 2 or 3 shows upper beach, and 4 or more shows ground. Cell (7, 9)
    // has corners on rows 7 and 8, one from row 9; cell (9, 13) starts four columns away. Sea
    // needs all corners above 7.7; corners above 7.2 but not all above 7.7 give coral.
    const Case cases[] = {
        {"the cell on the water vertex", "Coast", pond, 9, 9, &beach},
        {"a cell touching it from below", "Coast", pond, 8, 8, &beach},
        {"one vertex between", "Coast", pond, 7, 9, &beach},
        {"two vertices between", "Coast", pond, 6, 9, &upper},
        {"three vertices between", "Coast", pond, 5, 9, &upper},
        {"beyond the search window", "Coast", pond, 4, 9, &ground},
        {"two along the row", "Coast", pond, 9, 11, &upper},
        {"three along the row", "Coast", pond, 9, 12, &upper},
        {"four along the row", "Coast", pond, 9, 13, &ground},
        {"open sea past 7.7", "Coast", [&] { flat(5.0f); cellAt(3, 3, 7.8f); }, 3, 3, &sea},
        {"not all corners past 7.7", "Coast", [&] { flat(5.0f); cellAt(3, 3, 7.8f); at(4, 4, 7.6f); }, 3, 3, &coral},
        {"coral past 7.2", "Coast", [&] { flat(5.0f); cellAt(3, 3, 7.3f); }, 3, 3, &coral},
        {"a slope step down the rows", "Coast", [&] { flat(0.0f); at(4, 3, 3.6f); }, 3, 3, &slope},
        {"a slope step along the row", "Coast", [&] { flat(0.0f); at(3, 4, 3.6f); }, 3, 3, &slope},
        {"the first row has no slope", "Coast", [&] { flat(0.0f); at(1, 3, 3.6f); }, 0, 3, &ground},
        {"a single-terrain set under the sea", "Only Reeds", [&] { flat(7.9f); }, 3, 3, &terrains[0]},
        {"empty sea list", "Bare Coast", [&] { flat(7.9f); }, 3, 3, &ground},
        {"empty coral list", "Bare Coast", [&] { flat(7.3f); }, 3, 3, &ground},
        {"empty beach list", "Bare Coast", pond, 9, 9, &ground},
        {"empty upper-beach list", "Bare Coast", pond, 6, 9, &ground},
        {"empty slope list", "Bare Coast", [&] { flat(0.0f); at(4, 3, 3.6f); }, 3, 3, &ground},
    };
    // Each case repaints, reshapes and recomputes availability, which also derives the cell
    // terrains checked here.
    for (const Case& c : cases) {
        paint(c.set);
        c.shape();
        floor().updateAllAvailability();
        EXPECT_EQ(shown(c.r, c.c), c.expected) << c.name;
    }
    // updateCellTerrains alone follows the heights too, over its range only.
    paint("Coast");
    flat(5.0f);
    floor().updateAllAvailability();
    cellAt(3, 3, 7.8f);
    cellAt(12, 12, 7.8f);
    // Only the range passed is updated. Cell (3, 3) inside it becomes sea, while cell (12, 12)
    // outside it keeps the ground it had before its heights changed.
    floor().updateCellTerrains(0, 6, 0, 6);
    EXPECT_EQ(shown(3, 3), &sea);
    EXPECT_EQ(shown(12, 12), &ground);
}

// Each of the 16 patterns of blocked corners around cell (4, 4) must give the same directed edges,
// both as wall segments and as Box2D fixtures.
TEST_F(FloorWalkability, PhysicsEdgesFollowEveryCornerPattern) {
    // Side midpoints of a cell: a (r + 0.5, c), b (r + 1, c + 0.5), c (r + 0.5, c + 1), d (r, c + 0.5).
    enum { A, B, C, D };
    struct Case {
        int pattern; // bit 0 (r, c), bit 1 (r + 1, c), bit 2 (r, c + 1), bit 3 (r + 1, c + 1)
        std::vector<std::pair<int, int>> edges;
    };
    const Case cases[] = {
        {0, {}},
        {8, {{C, B}}},
        {4, {{D, C}}},
        {4 | 8, {{D, B}}},
        {2, {{B, A}}},
        {2 | 8, {{C, A}}},
        {2 | 4, {{D, A}, {B, C}}},
        {15 & ~1, {{D, A}}},
        {1, {{A, D}}},
        {1 | 8, {{A, B}, {C, D}}},
        {1 | 4, {{A, C}}},
        {15 & ~2, {{A, B}}},
        {1 | 2, {{B, D}}},
        {15 & ~4, {{C, D}}},
        {15 & ~8, {{B, C}}},
        {15, {}},
    };
    // Each midpoint is a fraction of the cell's side as (row, column); the row maps to x and the
    // column to y.
    const float side[4][2] = {{0.5f, 0.0f}, {1.0f, 0.5f}, {0.5f, 1.0f}, {0.0f, 0.5f}};
    const int32_t r = 4, c = 4, n = 5;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pattern);
        // A fresh world and a reset wall list per case keep the segments and fixtures of earlier
        // patterns out of the count.
        freshWorld();
        floor().resize(0);
        world_->freeLine->reset(world_);
        const int32_t corners[4][2] = {{r, c}, {r + 1, c}, {r, c + 1}, {r + 1, c + 1}};
        for (int bit = 0; bit < 4; ++bit)
            if (k.pattern & (1 << bit)) floor().unavailableSquaresMap[size_t(vertex(corners[bit][0], corners[bit][1]))] = 1;
        floor().createPhysicsGrid();

        // The edges whose middle lies inside the cell, in the order they were made.
        struct Edge {
            float x1, y1, x2, y2;
        };
        // The cell's lower corner in world units is (4 - 5) * 1.5 = -1.5 in both x and y, so the
        // cell spans -1.5 to 0.
        const float x0 = (r - n) * 1.5f, y0 = (c - n) * 1.5f;
        // Only an edge whose midpoint lies strictly inside the cell counts, which leaves out the
        // edges that the blocked corners also give the neighbouring cells.
        const auto inCell = [&](float x1, float y1, float x2, float y2) {
            const float mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
            return mx > x0 && mx < x0 + 1.5f && my > y0 && my < y0 + 1.5f;
        };
        std::vector<Edge> walls, fixtures;
        const FreeLine& lines = *world_->freeLine;
        for (uint16_t i = 0; i < lines.getSegmentCount(); ++i) {
            const WallSegment& s = lines.getSegment(i);
            // Floor edges belong to no actor and are not tall walls.
            EXPECT_EQ(s.ownerActor, -1);
            EXPECT_EQ(s.floorEdge, 1);
            EXPECT_EQ(s.tallWall, 0);
            if (inCell(s.x1, s.y1, s.x2, s.y2)) walls.push_back({s.x1, s.y1, s.x2, s.y2});
        }
        // Every fixture of the floor edge body must be a two-sided edge with these fixed material
        // and filter values.
        for (b2Fixture* f = world_->floorEdgeBody->GetFixtureList(); f; f = f->GetNext()) {
            ASSERT_EQ(f->GetType(), b2Shape::e_edge);
            const b2EdgeShape* e = static_cast<const b2EdgeShape*>(f->GetShape());
            EXPECT_FALSE(e->m_oneSided);
            EXPECT_FLOAT_EQ(f->GetFriction(), 0.3f);
            EXPECT_EQ(f->GetRestitution(), 0.0f);
            EXPECT_EQ(f->GetDensity(), 0.0f);
            EXPECT_FALSE(f->IsSensor());
            EXPECT_EQ(f->GetFilterData().categoryBits, 0x0020);
            EXPECT_EQ(f->GetFilterData().maskBits, 0xFFFF);
            EXPECT_EQ(f->GetFilterData().groupIndex, 0);
            EXPECT_EQ(f->GetUserData().pointer, 0u);
            if (inCell(e->m_vertex1.x, e->m_vertex1.y, e->m_vertex2.x, e->m_vertex2.y))
                fixtures.insert(fixtures.begin(), Edge{e->m_vertex1.x, e->m_vertex1.y, e->m_vertex2.x, e->m_vertex2.y});
        }
        ASSERT_EQ(walls.size(), k.edges.size());
        ASSERT_EQ(fixtures.size(), k.edges.size());
        for (size_t i = 0; i < k.edges.size(); ++i) {
            const auto [from, to] = k.edges[i];
            // Traced for pattern 8: C is (r + 0.5, c + 1), so x = -1.5 + 0.75 = -0.75 and y = -1.5
            // + 1.5 = 0. B is (r + 1, c + 0.5), which gives (0, -0.75).
            const float ex1 = x0 + side[from][0] * 1.5f, ey1 = y0 + side[from][1] * 1.5f;
            const float ex2 = x0 + side[to][0] * 1.5f, ey2 = y0 + side[to][1] * 1.5f;
            // Both lists must hold each edge in the same direction, not just on the same line.
            for (const Edge& e : {walls[i], fixtures[i]}) {
                EXPECT_FLOAT_EQ(e.x1, ex1);
                EXPECT_FLOAT_EQ(e.y1, ey1);
                EXPECT_FLOAT_EQ(e.x2, ex2);
                EXPECT_FLOAT_EQ(e.y2, ey2);
            }
        }
    }
    // A single blocked vertex: a closed diamond of four edges; open ground: none.
    freshWorld();
    floor().resize(0);
    world_->freeLine->reset(world_);
    floor().createPhysicsGrid();
    // With no blocked vertex there is no segment and no fixture.
    EXPECT_EQ(world_->freeLine->getSegmentCount(), 0);
    EXPECT_EQ(world_->floorEdgeBody->GetFixtureList(), nullptr);
    floor().unavailableSquaresMap[size_t(vertex(4, 4))] = 1;
    floor().createPhysicsGrid();
    // Blocked vertex (4, 4) is a corner of four cells, and each cell gives one edge.
    EXPECT_EQ(world_->freeLine->getSegmentCount(), 4);
    // Without grids only the log line.
    floor().releaseGrids();
    getGameLog().flush();
    floor().createPhysicsGrid();
    EXPECT_NE(getGameLog().text().find("createPhysicsGrid: unavailableSquaresMap is empty\n"), std::string::npos);
}

TEST_F(FloorWalkability, AnEdgeStopsABodyFromEitherSide) {
    floor().resize(0);
    world_->freeLine->reset(world_);
    // Deep water along vertex row 5 (x = 0): walls at x = -0.75 and x = +0.75, made in
    // the map loader's order.
    flat(5.0f);
    // Height 7.9 is above the deep level, so every vertex of row 5 is blocked while row 4 stays
    // walkable.
    for (int32_t c = 0; c < 10; ++c) floor().setVertexHeight(vertex(5, c), 7.9f);
    floor().updateAllAvailability();
    ASSERT_TRUE(blocked(5, 5));
    ASSERT_FALSE(blocked(4, 5));
    floor().createPhysicsGrid();
    b2World& physics = *world_->physicsWorld;
    // Makes a dynamic circle of radius 0.1 and density 1 at (x, 0), free of gravity and moving
    // along x at vx.
    const auto ball = [&](float x, float vx) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(x, 0.0f);
        def.gravityScale = 0.0f;
        def.linearVelocity.Set(vx, 0.0f);
        b2Body* body = physics.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.1f;
        body->CreateFixture(&circle, 1.0f);
        return body;
    };
    b2Body* outside = ball(-2.0f, 4.0f); // runs into the water from the walkable side
    b2Body* inside = ball(0.0f, 4.0f);   // tries to leave it
    // 120 steps of 1/60 s make two seconds. Unstopped, a ball at speed 4 would travel 8 units, far
    // past either wall.
    for (int i = 0; i < 120; ++i) physics.Step(1.0f / 60.0f, 8, 3);
    // The outside ball stops against the wall at -0.75 with its centre about one radius short. The
    // inside ball stays below 0.75 but above 0.5, which shows it did move toward the wall.
    EXPECT_LT(outside->GetPosition().x, -0.75f);
    EXPECT_GT(outside->GetPosition().x, -1.0f);
    EXPECT_LT(inside->GetPosition().x, 0.75f);
    EXPECT_GT(inside->GetPosition().x, 0.5f);
}

} // namespace
