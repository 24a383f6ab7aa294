// The hover: what lies under the mouse in the world, and what a press or a click on it does
// at once. One actor is picked each pass; it is highlighted, named, and the cursor tells
// what a click would do: an item is taken or lifted onto the mouse, an object is used or
// becomes the walk target, a friendly bot with dialogue becomes the walk target and turns to
// the player, a hostile bot is attacked, a body starts being dragged. What the hover starts
// the world mouse pass carries on (WorldMouse.cpp). Actors are held by id. Main thread.
#include <box2d/box2d.h>

#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "actor/Inventory.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace actorhover {
namespace {

constexpr int kNameFont = 5;
constexpr uint32_t kShadow = 0xFF000000u;
constexpr uint32_t kHostileName = 0xFFFF0000u;
constexpr float kHoverHighlightSeconds = 0.001f;
constexpr double kShiftF9Damage = 1000.0;
constexpr int kKeyF9 = 0x78;

bool raceDraggable(const Actor& actor) {
    const Race* race = InfoHandler::getRace(actor.getRaceId(), true);
    return race && race->draggable;
}

bool raceUsesObjectUI(const Actor& actor) {
    const Race* race = InfoHandler::getRace(actor.getRaceId(), true);
    return race && race->useObjectUI;
}

uint32_t raceTextColour(const Actor& actor) {
    const Race* race = InfoHandler::getRace(actor.getRaceId(), true);
    return race ? race->textColour : 0xFFFFFFFFu;
}

// A body the mouse may take hold of.
bool canBeDragged(const Actor& actor) { return actor.body && actor.draggable && actor.getMass() > 0.0; }

// The name of a bot (and for an enemy or a follower its health) above its drawn position.
void drawBotName(View& view, Actor& bot, bool hostile, bool follower) {
    const ScreenPoint p = view.worldToScreen(vmath::Vector3{static_cast<float>(bot.getNodeX()),
                                                            static_cast<float>(bot.getNodeY()),
                                                            static_cast<float>(bot.nodeZ)});
    const float w = static_cast<float>(view.width() > 0 ? view.width() : 1);
    const float h = static_cast<float>(view.height() > 0 ? view.height() : 1);
    const float sx = p.x, sy = p.y - 0.07f;
    const std::string name = bot.getDisplayName(true);
    if (!hostile && !follower) {
        view.drawText(sx + 2.0f / w, sy + 2.0f / h, name, kNameFont, true, true, kShadow, 0);
        view.drawText(sx, sy, name, kNameFont, true, true, raceTextColour(bot), 0);
        return;
    }
    const float lift = view.getFontScale() / h * 20.0f;
    const uint32_t colour = hostile ? kHostileName : raceTextColour(bot);
    view.drawText(sx + 2.0f / w, sy + 2.0f / h - lift, name, kNameFont, true, true, kShadow, 0);
    view.drawText(sx, sy - lift, name, kNameFont, true, true, colour, 0);
    World* world = bot.world;
    LoadedTexture* fill = nullptr;
    LoadedTexture* empty = nullptr;
    if (world) {
        fill = bot.isPoisoned() ? world->healthBarPoisoned : world->healthBarFull;
        empty = world->healthBarEmpty;
    }
    view.drawMeter(sx, sy, empty, ActorGetHealthPercent(&bot), "", view.getFontScale(), fill);
}

} // namespace
} // namespace actorhover

void SinglePlayer::beginObjectDrag(Actor& actor, float x, float y, float z) {
    World* world = currentWorld;
    if (!world || !world->physicsWorld || !world->groundBody || !actor.body) return;
    b2MouseJointDef def;
    def.bodyA = world->groundBody;
    def.bodyB = actor.body;
    def.target.Set(x, y);
    def.maxForce = 100.0f;
    def.collideConnected = false;
    b2LinearStiffness(def.stiffness, def.damping, 6.0f, 0.7f, def.bodyA, def.bodyB);
    dragJoint = world->physicsWorld->CreateJoint(&def);
    dragActorId = actor.id;
    dragElevation = z;
}

bool SinglePlayer::confirmTakeOwnedItem(Actor* owner, Actor& item) {
    Actor* player = getPlayer();
    if (!owner || !player || owner->getRelationToSide(player->side) < 0.0) return true;
    if (!gui || !gui->askSteal(item, *owner)) return false;
    const Race* race = InfoHandler::getRace(owner->getRaceId(), true);
    if (race && !race->itemStolenScript.empty()) {
        runScriptText(*owner, race->itemStolenScript, player);
    } else {
        SpeechLine line;
        line.text = "Thief!";
        owner->say(line);
        owner->setRelationToSide(player->side, true, -1.0);
    }
    return true;
}

void SinglePlayer::updateHover(double mx, double my) {
    using namespace actorhover;
    World* world = currentWorld;
    View* view = getView();
    Actor* player = getPlayer();
    if (!world || !view || !player) return;

    // 1-2. Nothing special under the mouse until something is found.
    useTargetIcon = nullptr;
    view->setCursor(14);
    const vmath::Vector3 plane =
        view->screenToWorld(view->getMouseX() * static_cast<float>(view->width()),
                            view->getMouseY() * static_cast<float>(view->height()), player->getElevation());
    const vmath::Vector3 camera = view->cameraEye;
    float rayStart[3] = {camera.x, camera.y, camera.z};
    float rayEnd[3] = {static_cast<float>(mx), static_cast<float>(my), player->getElevation()};
    const bool closed = !inventoryOpen;
    Actor* c = world->pickActorAtCursor(player, closed, closed, rayStart, rayEnd, mx, my, plane.x, plane.y);

    // 3. A pressed actor stays under the mouse until the press ends or becomes a drag.
    if (pressedActorId >= 0) {
        Actor* pressed = world->getActor(pressedActorId);
        if (!pressed) {
            pressedActorId = -1;
        } else {
            c = pressed;
            if (!view->isMouseDown()) {
                pressedActorId = -1;
            } else if (view->isDragging()) {
                beginObjectDrag(*pressed, plane.x, plane.y, player->getElevation());
                pressedActorId = -1;
            }
        }
    }

    // 4-5.
    if (!worldPressHeld) hoveredActorId = c ? c->id : -1;
    if (!c) return;
    c->highlightTime = kHoverHighlightSeconds;
    const ScreenPoint drawn = view->worldToScreen(vmath::Vector3{static_cast<float>(c->getNodeX()),
                                                                 static_cast<float>(c->getNodeY()),
                                                                 static_cast<float>(c->nodeZ)});
    useTargetIconX = drawn.x;
    useTargetIconY = drawn.y;

    const std::vector<int32_t> both{player->id, c->id};
    // Walls and objects block; the item's test lets low walls and floor edges through.
    const auto lineToPlayerFree = [&](float x, float y, bool sightFilter) {
        return world->isLineFree(x, y, player->x, player->y, nullptr, true, true, &both, sightFilter, false);
    };

    if (c->type == ActorItem) {
        // 6. An item: its name, count and owner; taken on a click, lifted on a drag.
        const ItemType* type = InfoHandler::getItemType(c->itemTypeId);
        std::string text = type ? type->visibleName : std::string();
        if (c->itemCount > 1 && type) text = std::to_string(c->itemCount) + " " + type->visibleNamePlural;
        Actor* owner = world->getActor(c->ownerId);
        if (owner && owner->type != ActorBot) owner = nullptr;
        if (owner) text += " (Owner: " + owner->getDisplayName(true) + ")";
        if (showUI) view->setTooltip(text);
        if (!lineToPlayerFree(c->x, c->y, true)) {
            view->setCursor(13);
            return;
        }
        view->setCursor(9);
        if (worldPressHeld) return;
        if (view->wasMouseReleased()) {
            if (owner && !confirmTakeOwnedItem(owner, *c)) return;
            ActorGiveItem(player, c->itemTypeId, c->itemCount, -1, true, false, -1, c->itemAmount, c->itemValue);
            world->removeActor(c);
            view->clearMouseButtons();
        } else if (view->isMouseDown() && view->isDragging()) {
            if (owner && !confirmTakeOwnedItem(owner, *c)) return;
            worldDragItemId = c->id;
            c->setHidden(true);
            clearUseTarget();
        }
        return;
    }

    if (c->type == ActorObject) {
        // 7. An object: used on a click (at once with a use-as-UI script, else walked to),
        //    dragged by its body.
        if (showUI) view->setTooltip(c->getDisplayName(true));
        bool blocked = false;
        if (!c->hasUseAsUIScript()) {
            blocked = true;
            const double dx = static_cast<double>(c->x) - player->x, dy = static_cast<double>(c->y) - player->y;
            const bool inReach = lineToPlayerFree(c->x, c->y, false) ||
                                 lineToPlayerFree(static_cast<float>(mx), static_cast<float>(my), false);
            if (inReach && dx * dx + dy * dy < dragRadius * dragRadius) {
                view->setCursor(9);
                blocked = false;
            } else {
                view->setCursor(13);
            }
        } else {
            view->setCursor(9);
        }
        const bool useScript = c->hasUseScript();
        if (useScript && !worldPressHeld && view->wasMouseReleased()) {
            view->clearMouseButtons();
            if (c->hasUseAsUIScript()) {
                clearUseTarget();  // unless the scripts set a new one
                c->activateUseScripts(player);
                useTargetIcon = nullptr;
            } else {
                setInteractionTarget(c->id);
            }
            view->clearMouseButtons();
        }
        if (canBeDragged(*c) && !blocked && !worldPressHeld && view->isMouseDown() && !dragJoint) {
            // A drag that began above in this pass is not pressed again: the press would
            // outlive it and take the next click for this object.
            if (useScript) pressedActorId = c->id;
            else if (view->hasMouseMoved()) beginObjectDrag(*c, plane.x, plane.y, player->getElevation());
        }
        return;
    }

    if (c->type != ActorBot) return;  // 9. Terrain and lights are only hovered.

    // 8. A bot.
    const bool hostile = c->getRelationToSide(player->side) < 0.0;
    const bool follower = c->aiBrain && c->aiBrain->leaderId == player->id;
    if (!raceUsesObjectUI(*c)) drawBotName(*view, *c, hostile, follower);
    if (hostile) {
        if (view->isKeyPressed(kKeyF9) && view->isKeyDown(keys::kShift)) {
            HealthChange change;
            change.amount = kShiftF9Damage;
            change.hitX = c->x;
            change.hitY = c->y;
            change.applyDifficulty = true;
            ActorReduceHealth(*c, player, change);
        }
        view->setCursor(15);
        if (!worldPressHeld && view->wasMousePressed()) {
            if (Brain* brain = player->getBrain()) {
                brain->clearTasks();
                brain->addTask(TaskAttackSingleHit, c, c->x, c->y, 0.0f, false);
            }
            view->clearMouseButtons();
        }
        return;
    }
    if (raceDraggable(*c) && canBeDragged(*c) && !worldPressHeld && view->isMouseDown() &&
        (view->isDragging() || (!c->hasUseScript() && view->hasMouseMoved())))
        beginObjectDrag(*c, plane.x, plane.y, player->getElevation());
    if (c->dialogue.empty()) return;
    view->setCursor(raceUsesObjectUI(*c) || raceDraggable(*c) ? 9 : 11);
    if (worldPressHeld || !view->wasMouseReleased()) return;
    view->clearMouseButtons();
    setInteractionTarget(c->id);
    if (Brain* brain = c->getBrain(); brain && !brain->hasLiveAttackTask(false) && !brain->isInCombat()) {
        if (lineToPlayerFree(c->x, c->y, false))
            brain->addTask(TaskLookAtActor, player, 0.0f, 0.0f, 3.0f, true);
        else
            brain->addTask(TaskFollowActor, player, player->x, player->y, 5.0f, true);
    }
    player->clearSpeechLines();
    c->clearSpeechLines();
}
