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

// The world point under the mouse at the player's elevation, looking past the actors the
// mouse holds.
vmath::Vector3 mouseWorldPoint(const SinglePlayer& session, View& view, Actor& player) {
    std::vector<int32_t> skip;
    if (session.dragActorId >= 0) skip.push_back(session.dragActorId);
    if (session.pressedActorId >= 0) skip.push_back(session.pressedActorId);
    return view.getMouseWorldPosition(player.getElevation(), skip);
}

// A body on the mouse joint follows the mouse within the drag radius and is let go on the
// release or beyond the radius.
void dragBodyWithMouse(SinglePlayer& session, World& world, View& view, const Actor& player, float mousePx,
                       float mousePy) {
    Actor* dragged = world.getActor(session.dragActorId);
    if (!dragged || !dragged->body || session.dragJoint->GetBodyB() != dragged->body) {
        session.dragJoint = nullptr;  // Box2D took the joint with the body
        view.setCursor(0);
        return;
    }
    if (dragged->type == ActorBot)
        if (Brain* draggedBrain = dragged->getBrain()) draggedBrain->extendIdlePause(1.0f);
    const vmath::Vector3 p = view.screenToWorld(mousePx, mousePy, session.dragElevation);
    if (LayeringSceneNode* root = dragged->getRootNode()) root->invalidateLighting();
    view.setCursor(9);
    session.guiTookMouse = 1;
    const double r2 = session.dragRadius * session.dragRadius;
    const double dP = distance2(p.x, p.y, player.x, player.y);
    const double dA = distance2(dragged->x, dragged->y, player.x, player.y);
    const bool lineOk =
        lineFree(world, dragged->x, dragged->y, player, dragged) || lineFree(world, p.x, p.y, player, dragged);
    auto* joint = static_cast<b2MouseJoint*>(session.dragJoint);
    if (lineOk && r2 > dP && r2 > dA) {
        joint->SetMaxForce(kDragForce);
        joint->SetTarget(b2Vec2(p.x, p.y));
    } else {
        view.setCursor(13);
    }
    if (view.wasMouseReleased() || dA > r2) {
        if (world.physicsWorld) world.physicsWorld->DestroyJoint(session.dragJoint);
        session.dragJoint = nullptr;
    }
}

// The carried item's icon on the mouse, in layer 1.
void drawCarriedItemIcon(View& view, const Actor& item, float screenHeight) {
    ItemType* type = InfoHandler::getItemType(item.itemTypeId);
    if (!type) return;
    const float halfH = 0.5f * kCarriedIconPixels / screenHeight, halfW = halfH / view.getAspect();
    view.drawLayer = 1;
    view.drawImageRect(view.getMouseX() - halfW, view.getMouseY() - halfH, view.getMouseX() + halfW,
                       view.getMouseY() + halfH, type->getIcon(), 0xFFFFFFFFu, 1.0f, nullptr, false);
    view.drawLayer = 0;
}

// A ground item carried on the mouse: on the release it goes into the inventory near the
// player, down at the mouse point where it may lie, or back where it was.
void carryGroundItem(SinglePlayer& session, World& world, View& view, Actor& player, double mx, double my,
                     float screenHeight) {
    Actor* item = world.getActor(session.worldDragItemId);
    if (!item) {
        session.worldDragItemId = -1;
        return;
    }
    item->ownerId = -1;
    session.guiTookMouse = 1;
    view.setCursor(0);
    drawCarriedItemIcon(view, *item, screenHeight);
    const std::vector<int32_t> ignored{player.id};
    const bool canDrop = world.isLineFree(static_cast<float>(mx), static_cast<float>(my), player.x, player.y,
                                          nullptr, true, true, &ignored, false, false) &&
                         !world.isFloorBlockedAt(static_cast<float>(mx), static_cast<float>(my));
    if (!canDrop && !session.windowClicked) view.setCursor(13);
    if (!view.wasMouseReleased()) return;
    if (distance2(mx, my, player.x, player.y) < kIntoInventory2) {
        view.clearMouseButtons();
        ActorGiveItem(&player, item->itemTypeId, item->itemCount, -1, true, false, -1, item->itemAmount,
                      item->itemValue);
        world.removeActor(item);
    } else if (canDrop) {
        item->setHidden(false);
        item->detachFromHolder();
        item->setPosition(static_cast<float>(mx), static_cast<float>(my));
        item->updateTransform(true);
        item->animateBodyParts(true);
    } else {
        item->setHidden(false);
    }
    session.worldDragItemId = -1;
}

// The right button, or walking by keys without a ranged weapon, takes the player off its
// errand unless its brain holds a stop task. Answers whether it holds one.
bool dropErrandOnWalkInput(SinglePlayer& session, const View& view, Brain* brain) {
    session.worldPressHeld = 0;
    const bool stopTask = brain && brain->hasStopTask();
    if (!stopTask && ((view.inputEnabled && view.isRightMouseDown()) ||
                      (session.keyboardMoving && !session.rangedWeaponWielded))) {
        if (brain) brain->clearTasks();
        session.clearUseTarget();
        session.useTargetIcon = nullptr;
    }
    return stopTask;
}

// The errand ends: no use target and no icon over it.
void endErrand(SinglePlayer& session) {
    session.clearUseTarget();
    session.useTargetIcon = nullptr;
}

// A bot within talking reach: the conversation starts unless either side fights.
void talkOnArrival(SinglePlayer& session, View& view, Actor& player, Brain* brain, Actor& bot) {
    Brain* theirs = bot.getBrain();
    const bool fighting = (brain && (brain->hasLiveAttackTask(false) || brain->isInCombat())) ||
                          (theirs && (theirs->hasLiveAttackTask(false) || theirs->isInCombat()));
    if (fighting) {
        view.addFloatingText("Not Possible During Combat", vmath::Vector3{bot.x, bot.y, bot.getTalkZ()},
                             kCombatRefusalColour, 0.6f, 2.0f, false);
    } else {
        bot.clearSpeechLines();
        player.clearSpeechLines();
        if (!bot.talkDisabled) session.startConversation(bot.id);
    }
    endErrand(session);
}

// An object is used once the player has reached it: near enough with a free line to it
// (touching it counts with a use script). Near but with something on the line (a rock of
// the floor the player can step past), the player has not reached it yet and walks on;
// touching it, or near one without a use script, a blocked line ends the walk without the
// use. Answers whether the walk ended.
bool useObjectOnArrival(SinglePlayer& session, const World& world, Actor& player, Actor& object, double d2) {
    const bool touching = player.isTouching(static_cast<uint32_t>(object.id));
    const bool near = object.hasUseScript() ? d2 < kUseTouchReach2 || touching : d2 < kPlainUseReach2;
    if (!near) return false;
    const bool free = lineFree(world, object.x, object.y, player, &object);
    if (!free && object.hasUseScript() && !touching) return false;
    session.clearUseTarget();  // unless the use scripts set a new one
    if (free) object.activateUseScripts(&player);
    session.useTargetIcon = nullptr;
    return true;
}

// What reaching the interaction target does. Answers whether the errand ended.
bool arriveAtTarget(SinglePlayer& session, World& world, View& view, Actor& player, Brain* brain, Actor& t) {
    const double d2 = distance2(t.x, t.y, player.x, player.y);
    const bool paused = world.paused;
    if (t.type == ActorBot && !paused && d2 < kTalkReach2) {
        talkOnArrival(session, view, player, brain, t);
        return true;
    }
    if (t.type == ActorObject && !paused) return useObjectOnArrival(session, world, player, t, d2);
    if (t.type == ActorItem && d2 < kItemReach2 &&
        world.isLineFree(t.x, t.y, player.x, player.y, nullptr, true, true, nullptr, false, false)) {
        ActorGiveItem(&player, t.itemTypeId, t.itemCount, -1, true, false, -1, t.itemAmount, t.itemValue);
        world.removeActor(&t);
        endErrand(session);
        return true;
    }
    return false;
}

// Walking on toward a target that is still there.
void walkOnToTarget(SinglePlayer& session, Actor& player, Brain* brain, const Actor& target, double speed) {
    if (brain) {
        brain->goalX = Brain::kNoGoal;
        brain->goalY = Brain::kNoGoal;
        brain->clearTasks();
    }
    session.worldPressHeld = 0;
    double dx = static_cast<double>(target.x) - player.x, dy = static_cast<double>(target.y) - player.y;
    clampToUnit(dx, dy);
    session.cancelTimeScale();
    if (brain) brain->setMoveVector(static_cast<float>(dx * speed), static_cast<float>(dy * speed));
}

// The walk to the interaction target, its use on arrival, and the inputs that cancel it.
void walkToInteractionTarget(SinglePlayer& session, World& world, View& view, Actor& player, Brain* brain,
                             Actor& t, double speed) {
    const ScreenPoint at = view.worldToScreen(vmath::Vector3{static_cast<float>(t.getNodeX()),
                                                             static_cast<float>(t.getNodeY()), t.getElevation()});
    session.useTargetIconX = at.x;
    session.useTargetIconY = at.y;
    const bool hostileBot = t.type == ActorBot && t.getRelationToSide(player.side) < 0.0;
    if (hostileBot) {
        session.useTargetIcon = nullptr;  // the attack task does the rest
    } else {
        session.useTargetIcon = session.highlightIcons[4];
        player.setAimX(t.x);
        player.setAimY(t.y);
        if (brain) {
            brain->clearTasks();
            brain->setMoveVector(0.0f, 0.0f);
        }
        const bool arrived = arriveAtTarget(session, world, view, player, brain, t);
        if (Actor* still = arrived ? nullptr : session.getInteractionTarget())
            walkOnToTarget(session, player, brain, *still, speed);
    }
    if ((view.inputEnabled && view.isRightMouseDown()) || session.keyboardMoving ||
        (view.isMouseDown() && !session.guiTookMouse)) {
        if (brain) brain->clearTasks();
        if (session.getInteractionTarget()) session.clearUseTarget();
    }
}

// Without a target: the player walks toward the mouse while a button is held in the world
// and aims at the mouse point.
void walkAndAimByMouse(SinglePlayer& session, View& view, Actor& player, Brain& brain, float mousePx,
                       float mousePy, double speed) {
    brain.goalX = Brain::kNoGoal;
    brain.goalY = Brain::kNoGoal;
    double vx = 0.0, vy = 0.0;
    const Race* race = InfoHandler::getRace(player.getRaceId(), true);
    const float planeHeight = player.getElevation() - (race ? 0.1f * race->talkHeight * race->size : 0.0f);
    const vmath::Vector3 p = view.screenToWorld(mousePx, mousePy, planeHeight);
    const double d2 = distance2(p.x, p.y, player.x, player.y);
    if (view.isRightMouseDown() ||
        (view.isMouseDown() && !session.guiTookMouse && !session.pressTakenByGui && session.hoveredActorId < 0)) {
        session.worldPressHeld = 1;
        double dx = static_cast<double>(p.x) - player.x, dy = static_cast<double>(p.y) - player.y;
        clampToUnit(dx, dy);
        if (!session.rangedWeaponWielded) brain.clearTasks();
        const double m = std::clamp(d2 - 0.5, 0.0, 1.0);
        vx = m * dx;
        vy = m * dy;
        if (vx != 0.0 || vy != 0.0) session.cancelTimeScale();
    }
    brain.setMoveVector(static_cast<float>(vx * speed), static_cast<float>(vy * speed));
    if (session.worldPressHeld || d2 > 0.5) {
        if (view.inputEnabled) {
            player.setAimX(p.x);
            player.setAimY(p.y);
        }
    } else {
        player.setAimX(kNoAim);
        player.setAimY(kNoAim);
    }
}

// The player's ray physics passes through the actor it walks to, and no longer through
// the one it walked to before.
void passRaysThroughTarget(const SinglePlayer& session, Actor& player, int32_t targetBefore) {
    const int32_t targetNow = session.getInteractionTarget() ? session.useTargetId : -1;
    if (targetNow == targetBefore) return;
    if (targetBefore >= 0) {
        std::vector<int32_t>& ignored = player.rayIgnoredActors;
        ignored.erase(std::remove(ignored.begin(), ignored.end(), targetBefore), ignored.end());
    }
    if (Actor* t = session.getInteractionTarget()) player.addRayIgnoredActor(*t);
}

// Whose press the left button's is: a press on the HUD or a window (the GUI took the mouse
// in the frame before) stays the GUI's until the button is up, so its release cannot take,
// use or talk to what lies under the mouse in the world.
void notePressOwner(SinglePlayer& session, const View& view) {
    if (view.wasMousePressed()) session.pressTakenByGui = session.guiTookMouse ? 1 : 0;
    else if (!view.isMouseDown() && !view.wasMouseReleased()) session.pressTakenByGui = 0;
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

    const vmath::Vector3 mouse = mouseWorldPoint(*this, *view, *player);
    const double mx = mouse.x, my = mouse.y;
    const int32_t targetBefore = getInteractionTarget() ? useTargetId : -1;

    notePressOwner(*this, *view);
    hoveredActorId = -1;
    if (!guiTookMouse && !dragJoint && worldDragItemId < 0) updateHover(mx, my);
    else useTargetIcon = nullptr;

    player->setSpeedMultiplier(10.0);
    if (dragJoint) dragBodyWithMouse(*this, *world, *view, *player, mousePx, mousePy);
    if (worldDragItemId >= 0) carryGroundItem(*this, *world, *view, *player, mx, my, h);
    const bool stopTask = dropErrandOnWalkInput(*this, *view, brain);

    const double speed = walkingSpeed(*player, playerSpeedFactor);
    if (Actor* t = getInteractionTarget())
        walkToInteractionTarget(*this, *world, *view, *player, brain, *t, speed);
    else if (!world->paused && playerUpdated && !stopTask && brain)
        walkAndAimByMouse(*this, *view, *player, *brain, mousePx, mousePy, speed);

    passRaysThroughTarget(*this, *player, targetBefore);
}
