// The player's windows (inventory, logbook), conversations and the name highlight.
//
// A conversation freezes the world around the two speakers: the update stops stepping
// the actors, every body with mass falls asleep except the player's and the partner's,
// and the partner stops following or watching the player and waits three seconds before
// it may start another conversation. Actors are held by id (conversationPartnerId,
// partnerActorId) and looked up again on every use. Main thread.
#include "singleplayer/SinglePlayer.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "gui/FerrowsGUI.h"
#include "terrain/ScenerySceneNode.h"
#include "world/ActorGrid.h"
#include "world/World.h"

namespace sessionwindows {
namespace {

// Profiler section number that the ProfilerScope in ToggleInventory opens.
constexpr int32_t kSectionToggleInventory = 315; // ToggleInventory
// Player variable read by number: added to the mod's seeObjectsStart, it gives the highlight
// radius in updateHighlight.
constexpr int32_t kVarSeeObjects = 27;
// Names last only 0.1 s, so they stay up only while updateHighlight shows them again on each step.
constexpr float kNameShowSeconds = 0.1f;


// Shows the actor's name over it when it lies within the radius + 1 with a free line to the
// player; the strength fades out over the last unit of the radius.
void nameIfNear(const World& world, const Actor& player, Actor& actor, double radius) {
    // The strength is full up to radius - 1 and reaches 0 at the radius. For example, with radius
    // 4 a distance of 3.6 gives 0.4, and 4.5 still passes the check below but shows with strength
    // 0.
    const double dx = actor.x - player.x, dy = actor.y - player.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance > radius + 1.0) return;
    if (!world.isLineFree(player.x, player.y, actor.x, actor.y, &actor, true, false, nullptr, false, false)) return;
    actor.showFloatingText(actor.getDisplayName(true), kNameShowSeconds, std::clamp(radius - distance, 0.0, 1.0));
}

} // namespace
} // namespace sessionwindows

// Stops the looping "dragging" sound on every actor; the inventory, the logbook and a conversation
// each call this first.
void SinglePlayer::stopDragSounds() {
    World* world = currentWorld;
    if (!world) return;
    for (size_t i = 0; i < world->actors.size(); ++i)
        if (Actor* actor = world->actors[i]) actor->stopLoopSound("dragging");
}

bool SinglePlayer::hasUseScriptFilter(Actor* actor, void*) { return actor && actor->hasUseScript(); }

// While the inventory is open, partnerActorId holds the player's own id. On closing, an open
// container (containerId >= 0) is closed before partnerActorId goes back to -1.
void SinglePlayer::ToggleInventory() {
    ProfilerScope section(sessionwindows::kSectionToggleInventory);
    stopDragSounds();
    inventoryOpen = inventoryOpen ? 0 : 1;
    if (inventoryOpen) {
        partnerActorId = playerId;
    } else {
        if (containerId >= 0) closeContainer();
        partnerActorId = -1;
    }
}

void SinglePlayer::setLogbookOpen() {
    stopDragSounds();
    // An open inventory is closed first, so opening the logbook this way never leaves both open.
    if (inventoryOpen) ToggleInventory();
    logbookOpen = logbookOpen ? 0 : 1;
    if (!logbookOpen && gui) gui->closeQuestLog();
}

void SinglePlayer::startConversation(int32_t actorId) {
    World* world = currentWorld;
    Actor* partner = world ? world->getActor(actorId) : nullptr;
    // Nothing changes unless the partner exists, has dialogue and there is a player.
    if (!partner || partner->dialogue.empty() || !getPlayer()) return;

    conversationPartnerId = actorId;
    inConversation = 1;
    useTargetId = -1;
    dialogueAnimationsOff = 0;

    // The dialogue starts at the first node with editorFlag set, or at the first node when none
    // has it.
    const DialogueNode* start = &partner->dialogue.front();
    for (const DialogueNode& node : partner->dialogue) {
        if (node.editorFlag) {
            start = &node;
            break;
        }
    }
    if (gui) {
        gui->resetConversation();
        gui->enterDialogueNode(start->id, actorId, partner->conversationLog);
    }

    // The partner waits 3 s before it may talk again. Only the follow and look-at tasks aimed at
    // the player are erased, using remove-erase, so its other tasks keep their order.
    if (Brain* brain = partner->getBrain()) {
        brain->setTalkCooldown(3.0f);
        auto& tasks = brain->tasks;
        tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                                   [this](const BrainTask& task) {
                                       return (task.type == TaskFollowActor || task.type == TaskLookAtActor) &&
                                              task.targetId == playerId;
                                   }),
                    tasks.end());
    }

    stopDragSounds();
    // The joint is destroyed only while the dragged actor still has a body and a physics world
    // exists; the pointer is cleared either way.
    if (dragJoint) {
        const Actor* dragged = world->getActor(dragActorId);
        if (dragged && dragged->body && world->physicsWorld) world->physicsWorld->DestroyJoint(dragJoint);
        dragJoint = nullptr;
    }
    if (View* v = getView()) v->clearMouseButtons();
    partnerActorId = actorId;

    // All bodies with mass are put to sleep first and only then are the two speakers woken.
    // Reversing the order would leave them asleep as well.
    for (size_t i = 0; i < world->actors.size(); ++i) {
        Actor* actor = world->actors[i];
        if (actor && actor->body && actor->body->GetMass() > 0.0f) actor->putBodyToSleep();
    }
    if (Actor* player = getPlayer()) player->wakeBody();
    partner->wakeBody();
}

// The partner's last log entry is marked as the end of a conversation, and then every actor's body
// is woken, not only those the start put to sleep.
void SinglePlayer::endConversation() {
    World* world = currentWorld;
    if (Actor* partner = world ? world->getActor(conversationPartnerId) : nullptr)
        if (!partner->conversationLog.empty()) partner->conversationLog.back().conversationEnd = 1;
    conversationPartnerId = -1;
    inConversation = 0;
    conversationPartner = -1;
    partnerActorId = -1;
    if (!world) return;
    for (size_t i = 0; i < world->actors.size(); ++i)
        if (Actor* actor = world->actors[i]) actor->wakeBody();
}

void SinglePlayer::updateHighlight() {
    World* world = currentWorld;
    Actor* player = getPlayer();
    View* v = getView();
    if (!world || !player) return;
    // A radius of 0 or less turns highlighting off entirely, even with the keys pressed.
    const double radius = player->getVariable(sessionwindows::kVarSeeObjects) + getModConfig().seeObjectsStart;
    if (radius <= 0.0) return;

    const Options& options = getOptions();
    if (v && v->isKeyPressed(options.keyBindings[kBindToggleHighlights])) highlightToggled = highlightToggled ? 0 : 1;
    const bool held = v && v->isKeyDown(options.keyBindings[kBindHighlightItems]);
    // Names show when exactly one of the toggle and the held key is on. With highlighting toggled
    // on, holding the key hides the names again.
    if ((highlightToggled != 0) == held) return;

    // The camera's bounds are widened by one unit on each side for the grid queries.
    const float x1 = CameraBounds.minX - 1.0f, y1 = CameraBounds.minY - 1.0f;
    const float x2 = CameraBounds.maxX + 1.0f, y2 = CameraBounds.maxY + 1.0f;
    ActorGridIterator it;
    world->actorGrid.query(it, ActorGrid::kLayerItems, x1, y1, x2, y2);
    for (; it.actor; it.next()) {
        Actor& item = *it.actor;
        if (item.hidden) continue;
        const ItemType* type = InfoHandler::getItemType(item.itemTypeId);
        if (type && type->onlyInEditor) continue;
        const double dx = item.x - player->x, dy = item.y - player->y;
        // Squared-distance test against radius + 1, the same limit nameIfNear checks, to skip the
        // line-of-sight test for far items.
        if (dx * dx + dy * dy > (radius + 1.0) * (radius + 1.0)) continue;
        if (world->isItemUnderScenery(item, 3.0f)) continue; // hidden by a roof or a table top
        sessionwindows::nameIfNear(*world, *player, item, radius);
    }
    world->actorGrid.query(it, ActorGrid::kLayerObjects, x1, y1, x2, y2);
    for (; it.actor; it.next()) {
        Actor& object = *it.actor;
        if (object.hidden || !object.hasUseScript()) continue;
        sessionwindows::nameIfNear(*world, *player, object, radius);
    }
    world->actorGrid.query(it, ActorGrid::kLayerBots, x1, y1, x2, y2);
    for (; it.actor; it.next()) {
        Actor& bot = *it.actor;
        // The player, hidden bots and the player's followers are skipped, as are bots whose race
        // has no showName.
        if (&bot == player || bot.hidden || bot.followsPlayer()) continue;
        const Race* race = InfoHandler::getRace(bot.raceId, true);
        if (!race || !race->showName) continue;
        sessionwindows::nameIfNear(*world, *player, bot, radius);
    }
}

// ---- the device reset: the GUI's minimap target is default-pool memory ----

void SinglePlayer::onDeviceLost() {
    // Both device events are only passed on to the GUI, when there is one.
    if (gui) gui->onDeviceLost();
}

void SinglePlayer::onDeviceReset() {
    if (gui) gui->onDeviceReset();
}
