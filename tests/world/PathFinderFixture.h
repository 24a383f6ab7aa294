#pragma once
// A world of half-width 120 for the path graph and request tests, with helpers for walls
// and blocked floor.
#include <gtest/gtest.h>

#include <vector>

#include "actor/ActorFixture.h"
#include "terrain/FloorSceneNode.h"
#include "world/PathFinder.h"
#include "world/PathSearch.h"

namespace pathtest {

class PathFinderFixture : public actortest::ActorFixture {
protected:
    PathFinder& paths() { return world_->pathFinder; }

    void build(const std::vector<PathPoint>& points) {
        paths().newPaths(points, static_cast<int32_t>(points.size()));
    }
    PathNode& node(int32_t slot) { return paths().nodes[size_t(slot)]; }
    static bool links(const PathNode& from, const PathNode& to) {
        for (uint16_t i = 0; i < from.linkCount; ++i)
            if (from.links[i] == &to) return true;
        return false;
    }
    int32_t freeTemporarySlots() {
        int32_t count = 0;
        for (const PathNode& slot : paths().temporaryNodes) count += slot.isFree() ? 1 : 0;
        return count;
    }

    // A wall of the segment index between the points (the one place the tests add walls).
    void addWall(float x1, float y1, float x2, float y2) {
        if (!wallIndexReady_) {
            world_->freeLine->reset(world_);
            wallIndexReady_ = true;
        }
        ASSERT_NE(world_->freeLine->FreeLineAddLine(x1, y1, x2, y2, -1, 0, 0), 0xFFFF);
    }
    // Marks the floor vertex nearest the point not walkable (the floor gets its grids first).
    void blockFloorAt(float x, float y) {
        FloorSceneNode& floor = *world_->floor;
        if (floor.getGridSize() == 0) floor.resize(static_cast<int32_t>(world_->mapSize));
        const int32_t side = floor.getGridSize();
        const int32_t row = static_cast<int32_t>(std::lround(x / 1.5f)) + side / 2;
        const int32_t column = static_cast<int32_t>(std::lround(y / 1.5f)) + side / 2;
        floor.unavailableSquaresMap[size_t(row) * size_t(side) + size_t(column)] = 1;
        ASSERT_TRUE(world_->isFloorBlockedAt(x, y));
    }

private:
    bool wallIndexReady_ = false;  // the wall index gets its cells with the first wall
};

} // namespace pathtest
