#pragma once
// The world's path graph with its queued A* requests. For now a stand-in with the one
// question the actors ask: whether one point can be reached from another. Until the graph
// exists the answer comes from a function tests set (none: reachable). Main thread only.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/StandInCalls.h"

// A node position of the path graph.
struct PathPoint {
    float x = 0.0f;
    float y = 0.0f;
};

class PathFinder {
public:
    // Both points lie in the same connected area of the path graph; outside the graph a
    // free straight line counts.
    bool isReachable(float fromX, float fromY, float toX, float toY) const {
        return reachableQuery ? reachableQuery(fromX, fromY, toX, toY) : true;
    }
    std::function<bool(float fromX, float fromY, float toX, float toY)> reachableQuery;

    // Rebuilds the graph from the first `count` node positions (none: an empty graph). For
    // now the graph is only marked built with its node count, and the call noted.
    void newPaths(const std::vector<PathPoint>& points, int32_t count) {
        nodeCount = count < 0 ? 0 : std::min<int32_t>(count, static_cast<int32_t>(points.size()));
        nodes.assign(points.begin(), points.begin() + nodeCount);
        built = true;
        noteStandInCall("PathFinder::newPaths " + std::to_string(nodeCount));
    }
    bool built = false;
    int32_t nodeCount = 0;
    // The node positions of the graph in slot order (saved with the map).
    std::vector<PathPoint> nodes;

    // Draws the graph into the debug overlay while its debug view is on (every frame from
    // World::animateWorld). Nothing to draw until the graph exists.
    void drawDebug() {}
};

// Works through the queued path requests (the world's actor pass calls it once a frame).
// Nothing is queued until the graph exists.
inline void pathfinder() {}
