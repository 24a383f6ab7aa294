// The actor grid: filing by type into layers and clamped cells, node pools that double
// and reuse indexes last in first out, and the row-by-row query order.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actor/Actor.h"
#include "world/ActorGrid.h"

namespace {

// Actors made by hand: the grid reads only type, position and shape.
std::unique_ptr<Actor> makeActor(int32_t id, int32_t type, float x, float y, int32_t shapeKind = ShapeNone,
                                 float w = 0.0f, float h = 0.0f) {
    auto actor = std::make_unique<Actor>();
    actor->id = id;
    actor->type = type;
    actor->x = x;
    actor->y = y;
    actor->shapeKind = shapeKind;
    actor->shapeWidth = w;
    actor->shapeHeight = h;
    return actor;
}

// The iterator yields one actor at a time until its actor becomes null.
std::vector<Actor*> collect(const ActorGrid& grid, int32_t layer, float x0, float y0, float x1, float y1) {
    std::vector<Actor*> found;
    ActorGridIterator it;
    grid.query(it, layer, x0, y0, x1, y1);
    while (it.actor) {
        found.push_back(it.actor);
        it.next();
    }
    return found;
}

struct Cells {
    int32_t minX, maxX, minY, maxY, count;
};
Cells cellsOf(const Actor& actor, int32_t layer) {
    // The minima start high and the maxima at -1, so the first cell in the layer sets both. With
    // no cell in the layer, count stays 0.
    Cells c{1 << 30, -1, 1 << 30, -1, 0};
    for (const GridCellRef& ref : actor.gridCells) {
        if (ref.layer != layer) continue;
        c.minX = std::min(c.minX, ref.cellX);
        c.maxX = std::max(c.maxX, ref.cellX);
        c.minY = std::min(c.minY, ref.cellY);
        c.maxY = std::max(c.maxY, ref.cellY);
        ++c.count;
    }
    return c;
}

TEST(ActorGrid, FilesEachTypeInItsLayersAndCells) {
    ActorGrid grid;
    grid.resize(120);
    const int32_t n = grid.getHalfCells();
    ASSERT_EQ(n, 65);

    auto bot = makeActor(1, ActorBot, 0.5f, 0.5f, ShapeCircle, 3.0f, 0.0f);
    grid.updateActor(bot.get());
    // The bot sits in one cell of layer 2, and its radius-3 disc covers 4 × 4 = 16 cells of layer
    // 3, from n - 2 to n + 1 on each axis.
    EXPECT_EQ(cellsOf(*bot, 2).count, 1);
    EXPECT_EQ(cellsOf(*bot, 2).minX, n);
    const Cells disc = cellsOf(*bot, 3);
    EXPECT_EQ(disc.count, 16);
    EXPECT_EQ(disc.minX, n - 2);
    EXPECT_EQ(disc.maxX, n + 1);
    EXPECT_EQ(disc.minY, n - 2);
    EXPECT_EQ(disc.maxY, n + 1);

    auto box = makeActor(2, ActorObject, 0.0f, 0.0f, ShapeRectangle, 1.0f, 3.0f); // covers +-4.32
    grid.updateActor(box.get());
    // The object has one cell in layer 0 and its covering cells in layer 1.
    EXPECT_EQ(cellsOf(*box, 0).count, 1);
    const Cells cover = cellsOf(*box, 1);
    EXPECT_EQ(cover.minX, grid.cellCoord(-4.32f));
    EXPECT_EQ(cover.maxX, grid.cellCoord(4.32f));
    EXPECT_EQ(cover.minX, n - 3);
    EXPECT_EQ(cover.maxX, n + 2);
    EXPECT_EQ(cover.minY, n - 3);

    auto circle = makeActor(3, ActorObject, 10.0f, 10.0f, ShapeCircle, 1.0f, 5.0f); // x 1, y 5
    grid.updateActor(circle.get());
    const Cells ellipse = cellsOf(*circle, 1);
    EXPECT_EQ(ellipse.minX, grid.cellCoord(9.0f));
    EXPECT_EQ(ellipse.maxX, grid.cellCoord(11.0f));
    EXPECT_EQ(ellipse.minY, grid.cellCoord(5.0f));
    EXPECT_EQ(ellipse.maxY, grid.cellCoord(15.0f));

    // Ray-physics and shapeless objects get a single layer-0 cell and no covering cells.
    for (const int32_t kind : {int32_t(ShapeRayPhysics), int32_t(ShapeNone)}) {
        auto plain = makeActor(4, ActorObject, 1.0f, 1.0f, kind, 2.0f, 2.0f);
        grid.updateActor(plain.get());
        ASSERT_EQ(plain->gridCells.size(), 1u) << kind;
        EXPECT_EQ(plain->gridCells[0].layer, 0) << kind;
        grid.removeActor(plain.get());
    }

    auto item = makeActor(5, ActorItem, -3.0f, 2.0f);
    auto terrain = makeActor(6, ActorTerrain, 7.0f, -7.0f, ShapeChain, 20.0f, 20.0f);
    auto light = makeActor(7, ActorLight, 0.0f, 0.0f);
    grid.updateActor(item.get());
    grid.updateActor(terrain.get());
    grid.updateActor(light.get());
    ASSERT_EQ(item->gridCells.size(), 1u);
    EXPECT_EQ(item->gridCells[0].layer, 4);
    ASSERT_EQ(terrain->gridCells.size(), 1u);
    EXPECT_EQ(terrain->gridCells[0].layer, 5);
    // Lights are never filed, so no query in any layer finds one.
    EXPECT_TRUE(light->gridCells.empty());
    for (int32_t layer = 0; layer < ActorGrid::kLayerCount; ++layer)
        for (Actor* found : collect(grid, layer, -300.0f, -300.0f, 300.0f, 300.0f)) EXPECT_NE(found, light.get());
}

TEST(ActorGrid, CellsAreClampedIntoTheGrid) {
    ActorGrid grid;
    grid.resize(10); // N = 10
    // With N = 10 the coordinates run from 0 to 19. Zero maps to cell N, and values outside the
    // range clamp to 0 or 19.
    EXPECT_EQ(grid.cellCoord(0.0f), 10);
    EXPECT_EQ(grid.cellCoord(-1.0f), 9);
    EXPECT_EQ(grid.cellCoord(-1000.0f), 0);
    EXPECT_EQ(grid.cellCoord(1000.0f), 19);
    EXPECT_EQ(grid.cellCoord(19.999f), 19);
    EXPECT_EQ(grid.cellCoord(20.0f), 19);

    auto far = makeActor(1, ActorItem, 500.0f, -500.0f);
    grid.updateActor(far.get());
    // A rectangle entirely outside the map finds the actors of the nearest border cells.
    EXPECT_EQ(collect(grid, 4, 900.0f, -900.0f, 950.0f, -850.0f), std::vector<Actor*>{far.get()});
}

TEST(ActorGrid, QueriesGoRowByRowAndRepeatMultiCellActors) {
    ActorGrid grid;
    grid.resize(20);
    auto a = makeActor(1, ActorItem, 3.0f, 0.5f);  // cell x +1, row 0
    auto b = makeActor(2, ActorItem, 0.5f, 3.0f);  // cell x 0, row +1
    auto c = makeActor(3, ActorItem, 0.5f, 0.5f);  // cell x 0, row 0
    auto d = makeActor(4, ActorItem, 0.6f, 0.6f);  // same cell as c, filed after it
    for (Actor* actor : {a.get(), b.get(), c.get(), d.get()}) grid.updateActor(actor);
    // Row 0 comes first, left to right, then row 1. Within a cell, actors come in filing order, so
    // c comes before d.
    EXPECT_EQ(collect(grid, 4, 0.0f, 0.0f, 3.5f, 3.5f), (std::vector<Actor*>{c.get(), d.get(), a.get(), b.get()}));

    auto bot = makeActor(5, ActorBot, 0.5f, 0.5f, ShapeCircle, 1.0f, 0.0f); // 2 x 2 cells in layer 3
    grid.updateActor(bot.get());
    // An actor spanning four cells is returned once for each cell the rectangle touches.
    EXPECT_EQ(collect(grid, 3, -2.0f, -2.0f, 2.0f, 2.0f).size(), 4u);
    EXPECT_EQ(collect(grid, 3, 0.0f, 0.0f, 0.0f, 0.0f).size(), 1u);
    EXPECT_TRUE(collect(grid, 2, 10.0f, 10.0f, 12.0f, 12.0f).empty());

    // Moving and re-filing: the actor is found only at its new place.
    c->x = -10.0f;
    grid.updateActor(c.get());
    // Re-filing the moved actor drops its old cell, leaving only d there.
    EXPECT_EQ(collect(grid, 4, 0.0f, 0.0f, 1.0f, 1.0f), std::vector<Actor*>{d.get()});
    grid.removeActor(c.get());
    EXPECT_TRUE(c->gridCells.empty());
    EXPECT_TRUE(collect(grid, 4, -11.0f, -1.0f, -9.0f, 1.0f).empty());
    ActorGrid empty; // before resize every query is empty
    ActorGridIterator it;
    empty.query(it, 4, 0, 0, 1, 1);
    EXPECT_EQ(it.actor, nullptr);
}

TEST(ActorGrid, PoolsDoubleAndReuseNodesLastInFirstOut) {
    ActorGrid grid;
    grid.resize(120);
    std::vector<std::unique_ptr<Actor>> items;
    items.reserve(2001);
    for (int32_t i = 0; i < 1999; ++i) items.push_back(makeActor(i, ActorItem, 0.0f, 0.0f));
    for (auto& item : items) grid.updateActor(item.get());
    EXPECT_EQ(grid.getPoolUsed(4), 1999);
    EXPECT_EQ(grid.getPoolCapacity(4), 2000);
    items.push_back(makeActor(1999, ActorItem, 0.0f, 0.0f));
    grid.updateActor(items.back().get()); // index 2000: the pool doubles
    EXPECT_EQ(grid.getPoolUsed(4), 2000);
    EXPECT_EQ(grid.getPoolCapacity(4), 4000);
    // Each layer has its own pool: layer 0 never grew because items go only to layer 4.
    EXPECT_EQ(grid.getPoolCapacity(0), 2000);
    EXPECT_EQ(collect(grid, 4, 0, 0, 0, 0).size(), 2000u); // links survived the growth

    const int32_t cx = grid.cellCoord(0.0f);
    // Node indexes are recorded so that reuse can be checked after the removals.
    const int32_t nodeOf10 = grid.findNode(items[10].get(), 4, cx, cx);
    const int32_t nodeOf20 = grid.findNode(items[20].get(), 4, cx, cx);
    grid.removeActor(items[10].get());
    grid.removeActor(items[20].get());
    EXPECT_EQ(grid.getFreeNodeCount(4), 2);
    grid.updateActor(items[10].get()); // takes the index freed last
    // Item 20 was freed last, so item 10 gets its node.
    EXPECT_EQ(grid.findNode(items[10].get(), 4, cx, cx), nodeOf20);
    grid.updateActor(items[20].get());
    EXPECT_EQ(grid.findNode(items[20].get(), 4, cx, cx), nodeOf10);
    EXPECT_EQ(grid.getPoolUsed(4), 2000);
    // Both freed nodes were taken again, so the pool did not grow for the re-filing.
    EXPECT_EQ(grid.getFreeNodeCount(4), 0);
}

} // namespace
