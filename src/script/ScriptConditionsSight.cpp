// Conditions on what can be seen and where things stand: the target on screen (10), the
// player seeing the target (12), a free way ahead of the target (27) and an actor
// standing inside one of the target's body-part outlines (95, 96).
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "actor/Actor.h"
#include "engine/MathHelpers.h"
#include "graphics/View.h"
#include "platform/VectorMath.h"
#include "script/ScriptConditionGroups.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptRuntime.h"
#include "world/PathSearch.h"
#include "world/World.h"

namespace scriptconditions {
namespace {

constexpr double kQuarterTurn = 1.5707963705062866;        // pi / 2 in single precision
constexpr float kSightMargin = 2.0f;
constexpr float kCrossingTolerance = 0.00001f;
constexpr float kCrossingRayLength = 1000.0f;

// The world points under the screen's bottom-left pixel (a) and top-right pixel (b) on
// the plane of the target's elevation; false without a view.
bool screenCorners(const ScriptCall& call, vmath::Vector3& a, vmath::Vector3& b) {
    const View* view = call.world.view;
    if (!view) return false;
    const float elevation = call.target.getElevation();
    a = view->screenToWorld(0.0f, static_cast<float>(view->height()), elevation);
    b = view->screenToWorld(static_cast<float>(view->width()), 0.0f, elevation);
    return true;
}

// 10: the target lies inside the screen widened by m, all bounds strict (double precision).
bool isOnScreen(const ScriptCall& call) {
    const double m = nextScriptParameterNumber(call.parameters, 0.0);
    vmath::Vector3 a, b;
    if (!screenCorners(call, a, b)) return false;
    const double x = call.target.x, y = call.target.y;
    return a.x - m < x && x < b.x + m && a.y - m < y && y < b.y + m;
}

// 12: nothing tall blocks the line from the target to the player, and the target is on
// screen with margin 2 (single precision); needs the player.
bool playerCanSeeTarget(const ScriptCall& call) {
    if (!call.player) return false;
    const Actor& target = call.target;
    if (!call.world.isLineFree(target.x, target.y, call.player->x, call.player->y, &target, true, true, nullptr, true,
                               false))
        return false;
    vmath::Vector3 a, b;
    if (!screenCorners(call, a, b)) return false;
    const float x = target.x, y = target.y;
    return a.x - kSightMargin < x && x < b.x + kSightMargin && a.y - kSightMargin < y && y < b.y + kSightMargin;
}

// 27: the way to the point at distance d in the direction (degrees, relative to the
// facing) is free. With a body: one physics ray that meets nothing the target collides
// with, neither fixed nor movable. Without: the segment index with the target's own
// collision flags and ignored actors. A distance that is not finite is never free.
bool wayAheadIsFree(const ScriptCall& call) {
    const double d = nextScriptParameterNumber(call.parameters, 0.0);
    const double angle = nextScriptParameterNumber(call.parameters, 0.0);
    Actor& target = call.target;
    const double direction = angle * kDegreesToRadians + target.getAngle() + kQuarterTurn;
    const float endX = static_cast<float>(target.x + d * std::cos(direction));
    const float endY = static_cast<float>(target.y + d * std::sin(direction));
    // A way to a point that is not a number leads nowhere; Box2D must never see one, nor a
    // ray of no length (nothing lies on an empty way).
    if (!std::isfinite(endX) || !std::isfinite(endY)) return false;
    if (b2Body* body = target.getBody()) {
        if (endX == target.x && endY == target.y) return true;
        CollisionFilter filter;
        if (const b2Fixture* fixture = body->GetFixtureList()) {
            const b2Filter& data = fixture->GetFilterData();
            filter.categoryBits = data.categoryBits;
            filter.maskBits = data.maskBits;
            filter.groupIndex = data.groupIndex;
        }
        float weight = 0.0f;
        const bool open = PathSearch::testLink(&call.world, filter, target.x, target.y, endX, endY, weight);
        return open && weight <= 0.0f;
    }
    return call.world.isLineFree(target.x, target.y, endX, endY, &target, target.collideTerrain != 0,
                                 target.collideObjects != 0, &target.rayIgnoredActors, false, false);
}

// 95 and 96: the point lies inside one of the target's body-part outlines. Each part near
// enough is tested with a ray toward +x: an odd number of edge crossings is inside. The
// edge from the last vertex back to the first is not tested.
bool standsInsideOutline(const Actor& target, float px, float py) {
    const vmath::Vector2 from{px, py};
    const vmath::Vector2 to{px + kCrossingRayLength, py};
    for (const BodyPart* part : target.collectBodyParts()) {
        Polygon outline = part->outline;
        if (outline.vertices.size() < 2) continue;
        const vmath::Matrix4 matrix = target.getBodyPartMatrix(part->id);
        const vmath::Vector3 centre = vmath::transformCoord(vmath::Vector3{0.0f, 0.0f, 0.0f}, matrix);
        const float dx = px - centre.x, dy = py - centre.y;
        const float reach = 2.0f * outline.getRadius();
        if (dx * dx + dy * dy > reach * reach) continue;
        int32_t crossings = 0;
        for (size_t j = 0; j + 1 < outline.vertices.size(); ++j) {
            const PolygonVertex& first = outline.vertices[j];
            const PolygonVertex& second = outline.vertices[j + 1];
            const vmath::Vector3 a = vmath::transformCoord(vmath::Vector3{first.x, first.y, 0.0f}, matrix);
            const vmath::Vector3 b = vmath::transformCoord(vmath::Vector3{second.x, second.y, 0.0f}, matrix);
            if (segmentsIntersect(vmath::Vector2{a.x, a.y}, vmath::Vector2{b.x, b.y}, from, to, kCrossingTolerance))
                ++crossings;
        }
        if (crossings % 2 == 1) return true;
    }
    return false;
}

bool playerIsInside(const ScriptCall& call) {
    if (!call.player) return false;
    return standsInsideOutline(call.target, call.player->x, call.player->y);
}

bool actorIsInside(const ScriptCall& call) {
    const int32_t actorId = nextScriptParameterInt(call.parameters);
    const Actor* actor = getScriptActor(actorId);
    return actor && standsInsideOutline(call.target, actor->x, actor->y);
}

} // namespace

void installSightConditions() {
    setScriptConditionHandler(10, isOnScreen);
    setScriptConditionHandler(12, playerCanSeeTarget);
    setScriptConditionHandler(27, wayAheadIsFree);
    setScriptConditionHandler(95, playerIsInside);
    setScriptConditionHandler(96, actorIsInside);
}

} // namespace scriptconditions
