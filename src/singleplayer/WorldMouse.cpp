// The world mouse pass: everything the mouse does in the game world, once a frame after the
// HUD and the windows had their turn. The hover (ActorHover.cpp) reacts to what lies under
// the mouse; this pass carries on what it started: a dragged body follows the mouse on a
// Box2D mouse joint, a ground item carried on the mouse is put down, the player walks to
// the actor it was told to use and uses it on arrival, and otherwise walks and faces toward
// the mouse while a button is held. The world's pause stops the walking and the use, not
// the hover. Actors are held by id. Main thread.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "actor/Actor.h"
#include "actor/Inventory.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace worldmouse {
namespace {

constexpr double kTalkReach2 = 9.0;        // 3 units
constexpr double kUseTouchReach2 = 9.0;
constexpr double kPlainUseReach2 = 1.0;
constexpr double kItemReach2 = 20.25;      // 4.5 units
constexpr double kIntoInventory2 = 1.0;
constexpr float kDragForce = 80.0f;
constexpr float kNoAim = -9999999.0f;
constexpr uint32_t kCombatRefusalColour = 0xC8FF0000u;
constexpr float kCarriedIconPixels = 39.0f;

// (dx, dy) scaled to the length min(its length, 1).
void clampToUnit(double& dx, double& dy) {
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length > 1.0) {
        dx /= length;
        dy /= length;
    }
}

double distance2(double ax, double ay, double bx, double by) {
    const double dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

bool lineFree(const World& world, float x1, float y1, const Actor& player, const Actor* other) {
    std::vector<int32_t> ignored{player.id};
    if (other) ignored.push_back(other->id);
    return world.isLineFree(x1, y1, player.x, player.y, nullptr, true, true, &ignored, false, false);
}

double walkingSpeed(const Actor& player, double factor) {
    const Race* race = InfoHandler::getRace(player.getRaceId(), true);
    return (race ? race->moveSpeed : 0.0) * factor;
}

} // namespace
} // namespace worldmouse

void SinglePlayer::handleWorldMouse() {
    using namespace worldmouse;
    World* world = currentWorld;
    View* view = getView();
    Actor* player = getPlayer();
    if (!world || !view || !player) return;
    Brain* brain = player->getBrain();
    const float w = static_cast<float>(std::max(1, view->width()));
    const float h = static_cast<float>(std::max(1, view->height()));
    const float mousePx = view->getMouseX() * w, mousePy = view->getMouseY() * h;

    // 1.
    std::vector<int32_t> skip;
    if (dragActorId >= 0) skip.push_back(dragActorId);
    if (pressedActorId >= 0) skip.push_back(pressedActorId);
    const vmath::Vector3 mouse = view->getMouseWorldPosition(player->getElevation(), skip);
    const double mx = mouse.x, my = mouse.y;
    const int32_t target0 = getInteractionTarget() ? useTargetId : -1;

    // 2.
    hoveredActorId = -1;
    if (!guiTookMouse && !dragJoint && worldDragItemId < 0) updateHover(mx, my);
    else useTargetIcon = nullptr;

    // 3.
    player->setSpeedMultiplier(10.0);

    // 4. A body on the mouse joint.
    if (dragJoint) {
        Actor* dragged = world->getActor(dragActorId);
        if (!dragged || !dragged->body || dragJoint->GetBodyB() != dragged->body) {
            dragJoint = nullptr;  // Box2D took the joint with the body
            view->setCursor(0);
        } else {
            if (dragged->type == ActorBot)
                if (Brain* draggedBrain = dragged->getBrain()) draggedBrain->extendIdlePause(1.0f);
            const vmath::Vector3 p = view->screenToWorld(mousePx, mousePy, dragElevation);
            if (LayeringSceneNode* root = dragged->getRootNode()) root->invalidateLighting();
            view->setCursor(9);
            guiTookMouse = 1;
            const double r2 = dragRadius * dragRadius;
            const double dP = distance2(p.x, p.y, player->x, player->y);
            const double dA = distance2(dragged->x, dragged->y, player->x, player->y);
            const bool lineOk = lineFree(*world, dragged->x, dragged->y, *player, dragged) ||
                                lineFree(*world, p.x, p.y, *player, dragged);
            auto* joint = static_cast<b2MouseJoint*>(dragJoint);
            if (lineOk && r2 > dP && r2 > dA) {
                joint->SetMaxForce(kDragForce);
                joint->SetTarget(b2Vec2(p.x, p.y));
            } else {
                view->setCursor(13);
            }
            if (view->wasMouseReleased() || dA > r2) {
                if (world->physicsWorld) world->physicsWorld->DestroyJoint(dragJoint);
                dragJoint = nullptr;
            }
        }
    }

    // 5. A ground item carried on the mouse.
    if (worldDragItemId >= 0) {
        Actor* item = world->getActor(worldDragItemId);
        if (!item) {
            worldDragItemId = -1;
        } else {
            item->ownerId = -1;
            guiTookMouse = 1;
            view->setCursor(0);
            if (ItemType* type = InfoHandler::getItemType(item->itemTypeId)) {
                const float halfH = 0.5f * kCarriedIconPixels / h, halfW = halfH / view->getAspect();
                view->drawLayer = 1;
                view->drawImageRect(view->getMouseX() - halfW, view->getMouseY() - halfH, view->getMouseX() + halfW,
                                    view->getMouseY() + halfH, type->getIcon(), 0xFFFFFFFFu, 1.0f, nullptr, false);
                view->drawLayer = 0;
            }
            const std::vector<int32_t> ignored{player->id};
            const bool canDrop = world->isLineFree(static_cast<float>(mx), static_cast<float>(my), player->x, player->y,
                                                   nullptr, true, true, &ignored, false, false) &&
                                 !world->isFloorBlockedAt(static_cast<float>(mx), static_cast<float>(my));
            if (!canDrop && !windowClicked) view->setCursor(13);
            if (view->wasMouseReleased()) {
                if (distance2(mx, my, player->x, player->y) < kIntoInventory2) {
                    view->clearMouseButtons();
                    ActorGiveItem(player, item->itemTypeId, item->itemCount, -1, true, false, -1, item->itemAmount,
                                  item->itemValue);
                    world->removeActor(item);
                } else if (canDrop) {
                    item->setHidden(false);
                    item->detachFromHolder();
                    item->setPosition(static_cast<float>(mx), static_cast<float>(my));
                    item->updateTransform(true);
                    item->animateBodyParts(true);
                } else {
                    item->setHidden(false);
                }
                worldDragItemId = -1;
            }
        }
    }

    // 6. Keys or the right button take the player off its errand.
    worldPressHeld = 0;
    const bool stopTask = brain && brain->hasStopTask();
    if (!stopTask && ((view->inputEnabled && view->isRightMouseDown()) || (keyboardMoving && !rangedWeaponWielded))) {
        if (brain) brain->clearTasks();
        clearUseTarget();
        useTargetIcon = nullptr;
    }

    const double speed = walkingSpeed(*player, playerSpeedFactor);
    if (Actor* t = getInteractionTarget()) {
        // 7. The walk to the interaction target and its use on arrival.
        const ScreenPoint at = view->worldToScreen(vmath::Vector3{static_cast<float>(t->getNodeX()),
                                                                  static_cast<float>(t->getNodeY()),
                                                                  t->getElevation()});
        useTargetIconX = at.x;
        useTargetIconY = at.y;
        const bool hostileBot = t->type == ActorBot && t->getRelationToSide(player->side) < 0.0;
        if (hostileBot) {
            useTargetIcon = nullptr;
        } else {
            useTargetIcon = highlightIcons[4];
            player->setAimX(t->x);
            player->setAimY(t->y);
            if (brain) {
                brain->clearTasks();
                brain->setMoveVector(0.0f, 0.0f);
            }
            const double d2 = distance2(t->x, t->y, player->x, player->y);
            const bool paused = world->paused;
            bool arrived = false;  // the errand ended: no further walking
            if (t->type == ActorBot && !paused && d2 < kTalkReach2) {
                Brain* theirs = t->getBrain();
                const bool fighting = (brain && (brain->hasLiveAttackTask(false) || brain->isInCombat())) ||
                                      (theirs && (theirs->hasLiveAttackTask(false) || theirs->isInCombat()));
                if (fighting) {
                    view->addFloatingText("Not Possible During Combat", vmath::Vector3{t->x, t->y, t->getTalkZ()},
                                          kCombatRefusalColour, 0.6f, 2.0f, false);
                } else {
                    t->clearSpeechLines();
                    player->clearSpeechLines();
                    if (!t->talkDisabled) startConversation(t->id);
                }
                clearUseTarget();
                useTargetIcon = nullptr;
                arrived = true;
            } else if (t->type == ActorObject && !paused) {
                if (t->hasUseScript()) {
                    if (d2 < kUseTouchReach2 || player->isTouching(static_cast<uint32_t>(t->id))) {
                        const bool free = lineFree(*world, t->x, t->y, *player, t);
                        clearUseTarget();  // unless the use scripts set a new one
                        if (free) t->activateUseScripts(player);
                        useTargetIcon = nullptr;
                        arrived = true;
                    }
                } else if (d2 < kPlainUseReach2) {
                    const bool free = lineFree(*world, t->x, t->y, *player, t);
                    clearUseTarget();
                    if (free) t->activateUseScripts(player);
                    useTargetIcon = nullptr;
                    arrived = true;
                }
            } else if (t->type == ActorItem && d2 < kItemReach2 &&
                       world->isLineFree(t->x, t->y, player->x, player->y, nullptr, true, true, nullptr, false,
                                         false)) {
                ActorGiveItem(player, t->itemTypeId, t->itemCount, -1, true, false, -1, t->itemAmount, t->itemValue);
                world->removeActor(t);
                clearUseTarget();
                useTargetIcon = nullptr;
                arrived = true;
            }
            // 7.7 Walking on toward a target that is still there.
            if (Actor* still = arrived ? nullptr : getInteractionTarget()) {
                if (brain) {
                    brain->goalX = Brain::kNoGoal;
                    brain->goalY = Brain::kNoGoal;
                    brain->clearTasks();
                }
                worldPressHeld = 0;
                double dx = static_cast<double>(still->x) - player->x, dy = static_cast<double>(still->y) - player->y;
                clampToUnit(dx, dy);
                cancelTimeScale();
                if (brain) brain->setMoveVector(static_cast<float>(dx * speed), static_cast<float>(dy * speed));
            }
        }
        // 7.8 Cancelling.
        if ((view->inputEnabled && view->isRightMouseDown()) || keyboardMoving ||
            (view->isMouseDown() && !guiTookMouse)) {
            if (brain) brain->clearTasks();
            if (getInteractionTarget()) clearUseTarget();
        }
    } else if (!world->paused && playerUpdated && !stopTask && brain) {
        // 8. Walking and aiming by mouse.
        brain->goalX = Brain::kNoGoal;
        brain->goalY = Brain::kNoGoal;
        double vx = 0.0, vy = 0.0;
        const Race* race = InfoHandler::getRace(player->getRaceId(), true);
        const float planeHeight =
            player->getElevation() - (race ? 0.1f * race->talkHeight * race->size : 0.0f);
        const vmath::Vector3 p = view->screenToWorld(mousePx, mousePy, planeHeight);
        const double d2 = distance2(p.x, p.y, player->x, player->y);
        if (view->isRightMouseDown() || (view->isMouseDown() && !guiTookMouse && hoveredActorId < 0)) {
            worldPressHeld = 1;
            double dx = static_cast<double>(p.x) - player->x, dy = static_cast<double>(p.y) - player->y;
            clampToUnit(dx, dy);
            if (!rangedWeaponWielded) brain->clearTasks();
            const double m = std::clamp(d2 - 0.5, 0.0, 1.0);
            vx = m * dx;
            vy = m * dy;
            if (vx != 0.0 || vy != 0.0) cancelTimeScale();
        }
        brain->setMoveVector(static_cast<float>(vx * speed), static_cast<float>(vy * speed));
        if (worldPressHeld || d2 > 0.5) {
            if (view->inputEnabled) {
                player->setAimX(p.x);
                player->setAimY(p.y);
            }
        } else {
            player->setAimX(kNoAim);
            player->setAimY(kNoAim);
        }
    }

    // 9. The player's ray physics passes through the actor it walks to.
    const int32_t target1 = getInteractionTarget() ? useTargetId : -1;
    if (target1 != target0) {
        if (target0 >= 0) {
            std::vector<int32_t>& ignored = player->rayIgnoredActors;
            ignored.erase(std::remove(ignored.begin(), ignored.end(), target0), ignored.end());
        }
        if (Actor* t = getInteractionTarget()) player->addRayIgnoredActor(*t);
    }
}
