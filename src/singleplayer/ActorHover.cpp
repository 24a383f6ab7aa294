// The hover: what lies under the mouse in the world, and what a press or a click on it does
// at once. One actor is picked each pass; it is highlighted, named, and the cursor tells
// what a click would do: an item is taken or lifted onto the mouse, an object is used or
// becomes the walk target, a friendly bot with dialogue becomes the walk target and turns to
// the player, a hostile bot is attacked, a body starts being dragged. What the hover starts
// the world mouse pass carries on (WorldMouse.cpp). Actors are held by id. Main thread.
#include <box2d/box2d.h>

#include <algorithm>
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
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/CombatBar.h"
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

// Moves a label whose middle would be (x, y), w x h in screen fractions, in as far as it
// takes to lie inside the window and beside the minimap's corner (from cornerLeft to the
// right edge, from the top down to cornerBottom; a cornerLeft of 1 or more is no corner):
// out of the corner to its left, or below it where the window leaves no room to the left.
void keepLabelInView(float& x, float& y, float w, float h, float cornerLeft, float cornerBottom) {
    x = w >= 1.0f ? 0.5f : std::clamp(x, w * 0.5f, 1.0f - w * 0.5f);
    y = h >= 1.0f ? 0.5f : std::clamp(y, h * 0.5f, 1.0f - h * 0.5f);
    if (cornerLeft >= 1.0f || x + w * 0.5f <= cornerLeft || y - h * 0.5f >= cornerBottom) return;
    if (cornerLeft - w >= 0.0f) x = cornerLeft - w * 0.5f;
    else y = std::min(cornerBottom + h * 0.5f, 1.0f - h * 0.5f);
}

// The name of a bot (and for an enemy or a follower its health bar under the name) above
// its drawn position. Name and bar move as one, kept inside the window and off the minimap.
void drawBotName(const SinglePlayer& session, View& view, Actor& bot, bool hostile, bool follower) {
    const ScreenPoint p = view.worldToScreen(vmath::Vector3{static_cast<float>(bot.getNodeX()),
                                                            static_cast<float>(bot.getNodeY()),
                                                            static_cast<float>(bot.nodeZ)});
    const float w = static_cast<float>(view.width() > 0 ? view.width() : 1);
    const float h = static_cast<float>(view.height() > 0 ? view.height() : 1);
    const float sx = p.x, sy = p.y - 0.07f;
    const std::string name = bot.getDisplayName(true);
    float cornerLeft = 1.0f, cornerBottom = 0.0f;
    if (!(session.minimapVisible && session.gui && session.gui->minimapCorner(cornerLeft, cornerBottom)))
        cornerLeft = 1.0f;
    const bool meter = hostile || follower;
    LoadedTexture* fill = nullptr;
    LoadedTexture* empty = nullptr;
    if (meter && bot.world) {
        fill = bot.isPoisoned() ? bot.world->healthBarPoisoned : bot.world->healthBarFull;
        empty = bot.world->healthBarEmpty;
    }
    // The bar's size, as the meter draws it (the filled picture's, at the font scale).
    float barW = 0.0f, barH = 0.0f;
    if (fill) {
        fill->getD3DTexture(false);  // its size is known once it is loaded
        barW = static_cast<float>(fill->width) * view.getFontScale() / w;
        barH = static_cast<float>(fill->height) * view.getFontScale() / h;
    }
    // The label with its shadow, 2 px down and right, and a pixel each way for the text's
    // snapping to whole pixels; with a bar, the label stands 20 px above the bar's middle,
    // or higher where the tails of g, y, p and q at the font's size (its row that shows every
    // glyph whole, below the label's middle) would reach the bar: the bar's top stays a clear
    // row below the shadow's lowest tail.
    const float labelW = view.getTextWidth(name, kNameFont) + 4.0f / w;
    const float labelH = view.getFontHeight(kNameFont) + 4.0f / h;
    const float tailsBelowMiddle = view.getFontRowHeight(kNameFont) - view.getFontHeight(kNameFont) * 0.5f + 4.0f / h;
    const float lift = meter ? std::max(view.getFontScale() / h * 20.0f, tailsBelowMiddle + barH * 0.5f) : 0.0f;
    const float lx = sx + 1.0f / w, ly = sy - lift + 1.0f / h;
    // The block of the label and the bar below it, moved as one.
    const float blockTop = ly - labelH * 0.5f;
    const float blockBottom = std::max(ly + labelH * 0.5f, ly + lift + barH * 0.5f);
    const float blockW = std::max(labelW, barW), blockH = blockBottom - blockTop;
    float bx = lx, by = (blockTop + blockBottom) * 0.5f;
    keepLabelInView(bx, by, blockW, blockH, cornerLeft, cornerBottom);
    // While an attack runs, "Cancel Combat" stands at the top: a block on it goes below it.
    if (session.reticleShown) {
        float bx1 = 0.0f, by1 = 0.0f, bx2 = 0.0f, by2 = 0.0f;
        combatbar::cancelCombatButton(view, bx1, by1, bx2, by2);
        if (bx - blockW * 0.5f < bx2 && bx + blockW * 0.5f > bx1 && by - blockH * 0.5f < by2 && by + blockH * 0.5f > by1)
            by = by2 + blockH * 0.5f;
    }
    const float tx = bx - 1.0f / w, ty = by - blockH * 0.5f + labelH * 0.5f - 1.0f / h;
    const uint32_t colour = hostile ? kHostileName : raceTextColour(bot);
    view.drawText(tx + 2.0f / w, ty + 2.0f / h, name, kNameFont, true, true, kShadow, 0);
    view.drawText(tx, ty, name, kNameFont, true, true, colour, 0);
    if (!meter) return;
    view.drawMeter(tx, ty + lift, empty, ActorGetHealthPercent(&bot), "", view.getFontScale(), fill);
}

// Walls and objects block; the item's test (the sight filter) lets low walls and floor
// edges through. The player and the hovered actor never block.
bool lineToPlayerFree(const World& world, const Actor& player, const Actor& hovered, float x, float y,
                      bool sightFilter) {
    const std::vector<int32_t> both{player.id, hovered.id};
    return world.isLineFree(x, y, player.x, player.y, nullptr, true, true, &both, sightFilter, false);
}

// The candidate under the mouse; the two candidate switches are on while the inventory is
// closed.
Actor* pickHoverCandidate(const SinglePlayer& session, World& world, const View& view, Actor& player, double mx,
                          double my, const vmath::Vector3& plane) {
    const vmath::Vector3 camera = view.cameraEye;
    float rayStart[3] = {camera.x, camera.y, camera.z};
    float rayEnd[3] = {static_cast<float>(mx), static_cast<float>(my), player.getElevation()};
    const bool closed = !session.inventoryOpen;
    return world.pickActorAtCursor(&player, closed, closed, rayStart, rayEnd, mx, my, plane.x, plane.y);
}

// A pressed actor stays under the mouse until the press ends or becomes a drag. Answers the
// actor under the mouse.
Actor* keepPressedActor(SinglePlayer& session, World& world, const View& view, Actor& player,
                        Actor* candidate, const vmath::Vector3& plane) {
    if (session.pressedActorId < 0) return candidate;
    Actor* pressed = world.getActor(session.pressedActorId);
    if (!pressed) {
        session.pressedActorId = -1;
        return candidate;
    }
    if (!view.isMouseDown()) {
        session.pressedActorId = -1;
    } else if (view.isDragging()) {
        session.beginObjectDrag(*pressed, plane.x, plane.y, player.getElevation());
        session.pressedActorId = -1;
    }
    return pressed;
}

// The hovered actor glows for a moment; the use-target icon would sit on its drawn place.
void markHovered(SinglePlayer& session, View& view, Actor& c) {
    c.highlightTime = kHoverHighlightSeconds;
    const ScreenPoint drawn = view.worldToScreen(vmath::Vector3{static_cast<float>(c.getNodeX()),
                                                                static_cast<float>(c.getNodeY()),
                                                                static_cast<float>(c.nodeZ)});
    session.useTargetIconX = drawn.x;
    session.useTargetIconY = drawn.y;
}

// An item: its name, count and owner; taken on a click, lifted onto the mouse on a drag.
void hoverItem(SinglePlayer& session, World& world, View& view, Actor& player, Actor& c) {
    const ItemType* type = InfoHandler::getItemType(c.itemTypeId);
    std::string text = type ? type->visibleName : std::string();
    if (c.itemCount > 1 && type) text = std::to_string(c.itemCount) + " " + type->visibleNamePlural;
    Actor* owner = world.getActor(c.ownerId);
    if (owner && owner->type != ActorBot) owner = nullptr;
    if (owner) text += " (Owner: " + owner->getDisplayName(true) + ")";
    if (session.showUI) view.setTooltip(text);
    if (!lineToPlayerFree(world, player, c, c.x, c.y, true)) {
        view.setCursor(13);
        return;
    }
    view.setCursor(9);
    if (session.worldPressHeld) return;
    if (view.wasMouseReleased() && !session.pressTakenByGui) {
        if (owner && !session.confirmTakeOwnedItem(owner, c)) return;
        ActorGiveItem(&player, c.itemTypeId, c.itemCount, -1, true, false, -1, c.itemAmount, c.itemValue);
        world.removeActor(&c);
        view.clearMouseButtons();
    } else if (!session.pressTakenByGui && view.isMouseDown() && view.isDragging()) {
        if (owner && !session.confirmTakeOwnedItem(owner, c)) return;
        session.worldDragItemId = c.id;
        c.setHidden(true);
        session.clearUseTarget();
    }
}

// The cursor over an object: without a use-as-UI script the object must be in reach (a free
// line from it or from the mouse point, within the drag radius). Answers whether it is
// blocked.
bool showObjectReach(const SinglePlayer& session, const World& world, View& view, const Actor& player,
                     const Actor& c, double mx, double my) {
    if (c.hasUseAsUIScript()) {
        view.setCursor(9);
        return false;
    }
    const double dx = static_cast<double>(c.x) - player.x, dy = static_cast<double>(c.y) - player.y;
    const bool inReach = lineToPlayerFree(world, player, c, c.x, c.y, false) ||
                         lineToPlayerFree(world, player, c, static_cast<float>(mx), static_cast<float>(my), false);
    if (inReach && dx * dx + dy * dy < session.dragRadius * session.dragRadius) {
        view.setCursor(9);
        return false;
    }
    view.setCursor(13);
    return true;
}

// An object: used on a click (at once with a use-as-UI script, else walked to), dragged by
// its body.
void hoverObject(SinglePlayer& session, const World& world, View& view, Actor& player, Actor& c, double mx,
                 double my, const vmath::Vector3& plane) {
    if (session.showUI) view.setTooltip(c.getDisplayName(true));
    const bool blocked = showObjectReach(session, world, view, player, c, mx, my);
    const bool useScript = c.hasUseScript();
    if (useScript && !session.worldPressHeld && !session.pressTakenByGui && view.wasMouseReleased()) {
        view.clearMouseButtons();
        if (c.hasUseAsUIScript()) {
            session.clearUseTarget();  // unless the scripts set a new one
            c.activateUseScripts(&player);
            session.useTargetIcon = nullptr;
        } else {
            session.setInteractionTarget(c.id);
        }
        view.clearMouseButtons();
    }
    if (canBeDragged(c) && !blocked && !session.worldPressHeld && !session.pressTakenByGui && view.isMouseDown() &&
        !session.dragJoint) {
        // A drag that began above in this pass is not pressed again: the press would
        // outlive it and take the next click for this object.
        if (useScript) session.pressedActorId = c.id;
        else if (view.hasMouseMoved()) session.beginObjectDrag(c, plane.x, plane.y, player.getElevation());
    }
}

// A hostile bot: Shift+F9 hurts it, a press attacks it.
void hoverHostileBot(const SinglePlayer& session, View& view, Actor& player, Actor& c) {
    if (view.isKeyPressed(kKeyF9) && view.isKeyDown(keys::kShift)) {
        HealthChange change;
        change.amount = kShiftF9Damage;
        change.hitX = c.x;
        change.hitY = c.y;
        change.applyDifficulty = true;
        ActorReduceHealth(c, &player, change);
    }
    view.setCursor(15);
    if (!session.worldPressHeld && view.wasMousePressed()) {
        if (Brain* brain = player.getBrain()) {
            brain->clearTasks();
            brain->addTask(TaskAttackSingleHit, &c, c.x, c.y, 0.0f, false);
        }
        view.clearMouseButtons();
    }
}

// A friendly bot: a draggable race is dragged; one with dialogue becomes the walk target on
// a click and turns to the player (or comes to it when the line is blocked).
void hoverFriendlyBot(SinglePlayer& session, const World& world, View& view, Actor& player, Actor& c,
                      const vmath::Vector3& plane) {
    if (raceDraggable(c) && canBeDragged(c) && !session.worldPressHeld && !session.pressTakenByGui && view.isMouseDown() &&
        (view.isDragging() || (!c.hasUseScript() && view.hasMouseMoved())))
        session.beginObjectDrag(c, plane.x, plane.y, player.getElevation());
    if (c.dialogue.empty()) return;
    view.setCursor(raceUsesObjectUI(c) || raceDraggable(c) ? 9 : 11);
    if (session.worldPressHeld || session.pressTakenByGui || !view.wasMouseReleased()) return;
    view.clearMouseButtons();
    session.setInteractionTarget(c.id);
    if (Brain* brain = c.getBrain(); brain && !brain->hasLiveAttackTask(false) && !brain->isInCombat()) {
        if (lineToPlayerFree(world, player, c, c.x, c.y, false))
            brain->addTask(TaskLookAtActor, &player, 0.0f, 0.0f, 3.0f, true);
        else
            brain->addTask(TaskFollowActor, &player, player.x, player.y, 5.0f, true);
    }
    player.clearSpeechLines();
    c.clearSpeechLines();
}

// A bot: its name (and health for an enemy or a follower), then what a click does.
void hoverBot(SinglePlayer& session, const World& world, View& view, Actor& player, Actor& c,
              const vmath::Vector3& plane) {
    const bool hostile = c.getRelationToSide(player.side) < 0.0;
    const bool follower = c.aiBrain && c.aiBrain->leaderId == player.id;
    if (!raceUsesObjectUI(c)) drawBotName(session, view, c, hostile, follower);
    if (hostile) hoverHostileBot(session, view, player, c);
    else hoverFriendlyBot(session, world, view, player, c, plane);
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

    useTargetIcon = nullptr;
    view->setCursor(14);
    const vmath::Vector3 plane =
        view->screenToWorld(view->getMouseX() * static_cast<float>(view->width()),
                            view->getMouseY() * static_cast<float>(view->height()), player->getElevation());
    Actor* c = pickHoverCandidate(*this, *world, *view, *player, mx, my, plane);
    c = keepPressedActor(*this, *world, *view, *player, c, plane);

    if (!worldPressHeld) hoveredActorId = c ? c->id : -1;
    if (!c) return;
    markHovered(*this, *view, *c);
    if (c->type == ActorItem) hoverItem(*this, *world, *view, *player, *c);
    else if (c->type == ActorObject) hoverObject(*this, *world, *view, *player, *c, mx, my, plane);
    else if (c->type == ActorBot) hoverBot(*this, *world, *view, *player, *c, plane);
    // Terrain and lights are only hovered.
}
