// The line-of-sight test over the world's wall segments (the FreeLine index). Until the
// index exists the segments are the world's `wallSegments` list that tests fill.
#include "world/World.h"

bool World::isLineFree(float x1, float y1, float x2, float y2, int32_t wallKinds) const {
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    for (const WallSegment& wall : wallSegments) {
        if (wall.kind < 0 || wall.kind > 3 || !(wallKinds & (1 << wall.kind))) continue;
        const double ex = static_cast<double>(wall.x2) - wall.x1;
        const double ey = static_cast<double>(wall.y2) - wall.y1;
        const double denominator = dx * ey - dy * ex;
        if (denominator == 0.0) continue;
        const double wx = static_cast<double>(wall.x1) - x1;
        const double wy = static_cast<double>(wall.y1) - y1;
        const double t = (wx * ey - wy * ex) / denominator;
        const double u = (wx * dy - wy * dx) / denominator;
        if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0) return false;
    }
    return true;
}
