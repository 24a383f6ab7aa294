// Picking: the actor under the mouse cursor for the session and the terrain under the
// mouse for the editor.
//
// Each picker gathers the actors of its grid layer near two ground points (the second
// query adds only what the first did not give) and measures them on screen: a
// candidate's top point (position, elevation + centre height) and the point one unit
// further along +x are projected to pixels; their horizontal distance times the picker's
// size factor is the candidate's pixel radius. Bots and items are taken inside that
// radius, the nearest to the mouse first. The object picker asks the objects' scenery
// and model nodes for the mouse ray and may shorten it, so the caller's ray end marks
// where an object was hit.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "singleplayer/SinglePlayer.h"
#include "terrain/ScenerySceneNode.h"
#include "world/World.h"

namespace {


vmath::Vector3 topPoint(Actor& actor) {
    return {actor.x, actor.y, actor.getElevation() + actor.getCenterHeight()};
}

// Pixel differences in a wide type: a candidate far off screen (a huge size or height)
// projects to pixels whose difference leaves the 32-bit range.
double pixelGap(int a, int b) {
    return static_cast<double>(static_cast<int64_t>(a) - static_cast<int64_t>(b));
}

// The candidate's squared pixel distance from the mouse (d2) and squared pixel radius (r2).
void measureOnScreen(const View& view, Actor& actor, float factor, float& d2, float& r2) {
    const vmath::Vector3 top = topPoint(actor);
    int px = 0, py = 0, qx = 0, qy = 0;
    view.worldToPixel(top, px, py);
    view.worldToPixel(top + vmath::Vector3{1.0f, 0.0f, 0.0f}, qx, qy);
    const double r = std::fabs(pixelGap(qx, px)) * static_cast<double>(factor);
    const double dx = pixelGap(view.mouseX, px), dy = pixelGap(view.mouseY, py);
    r2 = static_cast<float>(r * r);
    d2 = static_cast<float>(dx * dx + dy * dy);
}

float mouseDistanceSquared(const View& view, Actor& actor) {
    int px = 0, py = 0;
    view.worldToPixel(topPoint(actor), px, py);
    const double dx = pixelGap(view.mouseX, px), dy = pixelGap(view.mouseY, py);
    return static_cast<float>(dx * dx + dy * dy);
}

// The actors of the layer in the square of half-size h around (x1, y1), then those around
// (x2, y2) that the first query did not give.
std::vector<Actor*> candidatesNear(const World& world, int32_t layer, float h, double x1, double y1, double x2,
                                   double y2) {
    std::vector<Actor*> found;
    ActorGridIterator it;
    world.actorGrid.query(it, layer, static_cast<float>(x1 - h), static_cast<float>(y1 - h),
                          static_cast<float>(x1 + h), static_cast<float>(y1 + h));
    for (; it.actor; it.next()) found.push_back(it.actor);
    const size_t firstCount = found.size();
    world.actorGrid.query(it, layer, static_cast<float>(x2 - h), static_cast<float>(y2 - h),
                          static_cast<float>(x2 + h), static_cast<float>(y2 + h));
    for (; it.actor; it.next())
        if (std::find(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(firstCount), it.actor) ==
            found.begin() + static_cast<std::ptrdiff_t>(firstCount))
            found.push_back(it.actor);
    return found;
}

bool raceShowsName(const Actor& bot) {
    const Race* race = InfoHandler::getRace(bot.raceId, true);
    return race && race->showName;
}

bool followsPlayer(const Actor& bot) {
    return bot.aiBrain && bot.aiBrain->followsPlayer();
}

// The line the pickers test: walls and objects, the sight filter on.
bool lineFree(const World& world, const Actor& a, const Actor& b) {
    return world.isLineFree(a.x, a.y, b.x, b.y, nullptr, true, true, nullptr, true, false);
}

// The bot and item pickers: the candidate that passes `accept` and lies inside its pixel
// radius nearest to the mouse (the first on ties).
template <typename Accept, typename Factor>
Actor* pickNearestOnScreen(const World& world, int32_t layer, float h, double x1, double y1, double x2, double y2,
                           Accept&& accept, Factor&& factor) {
    Actor* best = nullptr;
    float bestD2 = 0.0f;
    for (Actor* candidate : candidatesNear(world, layer, h, x1, y1, x2, y2)) {
        if (!accept(*candidate)) continue;
        float d2 = 0.0f, r2 = 0.0f;
        measureOnScreen(*world.view, *candidate, factor(*candidate), d2, r2);
        if (d2 > r2 || (best && !(d2 < bestD2))) continue;
        best = candidate;
        bestD2 = d2;
    }
    return best;
}


// A body-less object standing on an object whose body holds its position is covered by it.
bool coveredByBody(const World& world, Actor& object) {
    ActorGridIterator it;
    world.actorGrid.query(it, ActorGrid::kLayerObjectShapes, object.x - 8.0f, object.y - 8.0f, object.x + 8.0f,
                          object.y + 8.0f);
    const float elevation = object.getElevation();
    const b2Vec2 point(object.x, object.y);
    for (; it.actor; it.next()) {
        Actor* other = it.actor;
        if (other == &object || other->getElevation() > elevation || !other->body) continue;
        for (const b2Fixture* f = other->body->GetFixtureList(); f; f = f->GetNext())
            if (f->TestPoint(point)) return true;
    }
    return false;
}

Actor* pickObject(const World& world, const Actor* player, float rayStart[3], float rayEnd[3], double x1, double y1,
                  double x2, double y2) {
    const vmath::Vector3 start{rayStart[0], rayStart[1], rayStart[2]};
    const vmath::Vector3 end{rayEnd[0], rayEnd[1], rayEnd[2]};
    const float length = vmath::length(end - start);
    float best = 100000000.0f;
    Actor* answer = nullptr;
    float answerGround = 0.0f;
    for (Actor* object : candidatesNear(world, ActorGrid::kLayerObjects, 8.0f, x1, y1, x2, y2)) {
        if (object == player || object->isHidden()) continue;
        if (!object->hasUseScript() &&
            !(object->body && object->draggable && object->getEffectiveDensity() > 0.0f))
            continue;
        const float gx = object->x - static_cast<float>(x2), gy = object->y - static_cast<float>(y2);
        float ground = gx * gx + gy * gy;
        bool hit = false;
        float own = best;
        if (const LayeringSceneNode* root = object->getRootNode())
            for (LayeringSceneNode* child : root->getChildren()) {
                if (child->getType() != SceneNodeScenery && child->getType() != SceneNodeModel) continue;
                float hx = 0.0f, hy = 0.0f, hz = 0.0f;
                const float u = child->intersectRay(start, end, hx, hy, hz, true);
                if (!(u > 0.0f)) continue;
                hit = true;
                ground = 0.0f;
                own = std::min(own, u);
            }
        if (own < best) {
            best = own;
        } else if (hit) {
            continue;
        } else {
            float d2 = 0.0f, r2 = 0.0f;
            measureOnScreen(*world.view, *object, 1.0f, d2, r2);
            const vmath::Vector3 at{object->x, object->y, object->getElevation()};
            const float f = length > 0.0f ? vmath::length(at - start) / length : 0.0f;
            if (!(d2 < r2 && f < best)) continue;
            if (d2 < 0.16f * r2) best = f;
        }
        if (!object->body && coveredByBody(world, *object)) continue;
        if (!answer || answerGround > ground || hit) {
            answer = object;
            answerGround = ground;
        }
    }
    if (best < 1.0f)
        for (int i = 0; i < 3; ++i) rayEnd[i] = rayStart[i] + (rayEnd[i] - rayStart[i]) * best;
    return answer;
}

} // namespace

Actor* World::pickActorAtCursor(Actor* player, bool pickObjects, bool pickBots, float rayStart[3], float rayEnd[3],
                                double x1, double y1, double x2, double y2) {
    if (!view || !player) return nullptr;
    const World& world = *this;
    const Actor* sessionPlayer = getSinglePlayer().getPlayer();
    const uint8_t playerSide = player->side;
    const uint8_t sessionSide = sessionPlayer ? sessionPlayer->side : playerSide;
    std::vector<Actor*> answers;
    const auto one = [](const Actor&) { return 1.0f; };

    if (pickBots) {
        Actor* hostile = pickNearestOnScreen(
            world, ActorGrid::kLayerBots, 12.0f, x1, y1, x2, y2,
            [&](const Actor& bot) {
                if (bot.type != ActorBot || bot.isHidden() || !(bot.getRelationToSide(playerSide) < 0.0)) return false;
                if (!raceShowsName(bot) && !(bot.getRelationToSide(sessionSide) < 0.0)) return false;
                return lineFree(world, *player, bot);
            },
            one);
        if (hostile) {
            if (lineFree(world, *hostile, *player)) return hostile;
            answers.push_back(hostile);
        }
        Actor* other = pickNearestOnScreen(
            world, ActorGrid::kLayerBots, 8.0f, x1, y1, x2, y2,
            [&](const Actor& bot) {
                return bot.type == ActorBot && &bot != player && !bot.isHidden() && raceShowsName(bot) &&
                       !followsPlayer(bot) && !(bot.getRelationToSide(playerSide) < 0.0) && bot.talkDisabled == 0;
            },
            one);
        if (other) answers.push_back(other);
    }

    Actor* item = pickNearestOnScreen(
        world, ActorGrid::kLayerItems, 10.0f, x1, y1, x2, y2,
        [&](Actor& candidate) {
            if (candidate.type != ActorItem || candidate.isHidden()) return false;
            const ItemType* type = InfoHandler::getItemType(candidate.itemTypeId);
            if (!type || type->onlyInEditor || type->impossibleToPick) return false;
            return !world.isItemUnderScenery(candidate, 10.0f);
        },
        one);
    if (item) answers.push_back(item);

    if (pickObjects)
        if (Actor* object = pickObject(world, player, rayStart, rayEnd, x1, y1, x2, y2)) answers.push_back(object);

    if (pickBots) {
        Actor* follower = pickNearestOnScreen(
            world, ActorGrid::kLayerBots, 4.0f, x1, y1, x2, y2,
            [&](const Actor& bot) {
                return bot.type == ActorBot && &bot != player && !bot.isHidden() && raceShowsName(bot) &&
                       followsPlayer(bot) && !(bot.getRelationToSide(playerSide) < 0.0) && bot.talkDisabled == 0;
            },
            [](const Actor& bot) { return bot.aiBrain && bot.aiBrain->steeredByPointer ? 0.25f : 0.5f; });
        if (follower) answers.push_back(follower);
    }

    Actor* nearest = nullptr;
    float nearestD2 = 0.0f;
    for (Actor* answer : answers) {
        const float d2 = mouseDistanceSquared(*view, *answer);
        if (nearest && !(d2 < nearestD2)) continue;
        nearest = answer;
        nearestD2 = d2;
    }
    return nearest;
}

Actor* World::pickTerrainActor(bool skipFloorAttached) {
    if (!view) return nullptr;
    const vmath::Vector3 eye = view->cameraEye;
    const vmath::Vector3 ground =
        view->screenToWorld(static_cast<float>(view->mouseX), static_cast<float>(view->mouseY), 0.0f);
    Actor* best = nullptr;
    float bestZ = 0.0f;
    for (Actor* actor : actors) {
        if (!actor || actor->type != ActorTerrain || (skipFloorAttached && actor->isRoof())) continue;
        actor->updateTransform(true);
        LayeringSceneNode* root = actor->getRootNode();
        if (!root || root->getChildren().empty()) continue;
        float hx = 0.0f, hy = 0.0f, hz = 0.0f;
        if (!(root->getChildren().front()->intersectRay(eye, ground, hx, hy, hz, true) > 0.0f)) continue;
        if (best && hz > bestZ) continue;
        best = actor;
        bestZ = hz;
    }
    return best;
}

bool World::isItemUnderScenery(Actor& item, float searchRadius) const {
    ActorGridIterator it;
    actorGrid.query(it, ActorGrid::kLayerObjectShapes, item.x - searchRadius, item.y - searchRadius,
                    item.x + searchRadius, item.y + searchRadius);
    const float elevation = item.getElevation();
    for (; it.actor; it.next()) {
        if (it.actor == &item) continue;
        const LayeringSceneNode* root = it.actor->getRootNode();
        if (!root) continue;
        for (const LayeringSceneNode* child : root->getChildren()) {
            if (child->getType() != SceneNodeScenery) continue;
            float height = 0.0f;
            if (static_cast<const ScenerySceneNode*>(child)->getHeightAt(item.x, item.y, height) &&
                elevation > height + 0.01f)
                return true;
        }
    }
    return false;
}
