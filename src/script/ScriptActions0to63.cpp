// The catalogue's actions 0-63: harm and pushes around the target, removal, creation of
// objects, items and bots, travel, animations and poses, brain orders, speech and
// dialogue nodes, the party, experience, world-map areas, messages, status effects,
// sounds, particles and lights.
//
// Every handler keeps the one order: its guards (a failed guard reads nothing), then all
// of its parameters through the cursor, then the clamps, then the effect. Anything that
// may run another script (health loss, start scripts, object creation) comes after the
// last read, since a nested dispatch moves the cursor. Actors found in one step are named
// by id when a later step may run scripts in between.
//
// Ids of this range that do nothing here: 23 (the action runner handles it) and 46 to 57.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorTemplates.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "combat/ScriptItems.h"
#include "content/ItemType.h"
#include "content/Level.h"
#include "content/MainMapLocation.h"
#include "content/Race.h"
#include "content/Side.h"
#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptCatalogueReads.h"
#include "script/ScriptParameterCursor.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "world/World.h"

namespace actions0to63 {
namespace {

using namespace scriptcatalog;

// pi/180 and pi/2 in single precision, widened: the values scripts have always turned with.
constexpr double kQuarterTurn = 1.5707963705062866;
constexpr double kFullTurn = 6.2831854820251465;
constexpr int32_t kProfilerSectionCreateBot = 187; // "createbot"
constexpr int32_t kExperienceCap = 214748364;
constexpr uint32_t kTravelRefusedColour = 0xFFFF0000u;




// The seconds of a timed force in single precision; 0 (no force) unless finite and above
// 0, so no endless or undefined force reaches the physics.
float forceSeconds(double duration) {
    const float seconds = static_cast<float>(duration);
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}


View* scriptView(const ScriptCall& call) { return call.world.view ? call.world.view : theView; }

void floatText(const ScriptCall& call, const std::string& text, double x, double y, double z, uint32_t colour,
               float rise, float seconds, bool atMouse) {
    if (View* view = scriptView(call))
        view->addFloatingText(text, vmath::Vector3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)},
                              colour, rise, seconds, atMouse);
}

void showTravelRefused(const ScriptCall& call, Actor& player) {
    floatText(call, "Cannot travel during combat.", player.x, player.y, player.getElevation(), kTravelRefusedColour,
              0.5f, 4.0f, false);
}

bool inCombat(Actor& actor) { return actor.aiBrain && actor.aiBrain->isInCombat(); }

// The position of a marker item of that item type lying on the ground. The draw is made
// among the markers that are not hidden, so a visible marker is always found; null (and
// the log line) when none is visible.
Actor* pickMarker(const World& world, int32_t itemTypeId, const char* logText) {
    int32_t visible = 0;
    for (const Actor* actor : world.actors)
        if (actor && actor->type == ActorItem && actor->itemTypeId == itemTypeId && !actor->isHidden()) ++visible;
    Actor* marker = nullptr;
    if (visible > 0)
        marker = world.findItemOnGround(itemTypeId, static_cast<int32_t>(randomInt(0, static_cast<uint32_t>(visible))));
    if (!marker) getGameLog().writeText(logText).writeInt(itemTypeId).writeText("\n");
    return marker;
}

// Turns a random-category item into a concrete one and lays it on the ground. A random
// item whose draw left nothing creates nothing.
void createItemAt(World& world, int32_t itemTypeId, int32_t count, double x, double y) {
    InventorySlot slot;
    slot.itemTypeId = itemTypeId;
    slot.count = count;
    slot.amount = static_cast<float>(count);
    ScriptResolveRandomItem(slot, false);
    if (count > 0 && slot.count <= 0) return;
    world.createItemOnGround(slot.itemTypeId, slot.count, 1.0, x, y, 0.0);
}


// ---- combat, removal and pushes ----

// 0: hurts every bot within the radius of the target.
void hurtBotsAround(const ScriptCall& call) {
    const double radius = clampNumberNaNAsZero(readNumber(call), 0.0, 100.0);
    const double amount = readNumber(call);
    const bool spareFriends = readFlag(call);

    Actor* caller = call.caller;
    const int32_t callerId = caller ? caller->id : -1;
    const uint8_t callerSide = caller ? caller->getSide() : 0;
    std::vector<double> callerRelations;
    // Without a caller there is no side to be friends with: nobody is spared.
    const bool sparing = spareFriends && isBot(call.target) && caller;
    std::vector<int32_t> victims;
    for (Actor* bot : call.world.getActorsInRadius(2, call.target.x, call.target.y, static_cast<float>(radius),
                                                   spareFriends ? caller : nullptr)) {
        if (sparing && bot->getRelationToSide(callerSide) > 0.0 && caller->getRelationToSide(bot->getSide()) > 0.0)
            continue;
        victims.push_back(bot->id);
    }
    // Each hit may run scripts: the bots and the caller are looked up again every time.
    for (int32_t id : victims) {
        Actor* bot = call.world.getActor(id);
        if (!bot) continue;
        HealthChange change;
        change.amount = amount;
        change.hitX = bot->x;
        change.hitY = bot->y;
        change.applyDifficulty = true;
        ActorReduceHealth(*bot, callerId >= 0 ? call.world.getActor(callerId) : nullptr, change);
    }
}

// 1: removes the target, never the player or the conversation partner.
void destroyTarget(const ScriptCall& call) {
    if (call.player == &call.target) {
        getGameLog().writeText("Destroy target: Cannot destroy player\n");
        return;
    }
    if (call.target.id == getSinglePlayer().conversationPartnerId) {
        getGameLog().writeText(
            "Destroy target: Cannot destroy while talking. Use wait timer to destroy target after conversation "
            "ends.\n");
        return;
    }
    call.world.removeActor(&call.target);
}

// 2: an impulse on the target, turned by its facing with the flag.
void pushTarget(const ScriptCall& call) {
    double x = clampNumberNaNAsZero(readNumber(call), -100.0, 100.0);
    double y = clampNumberNaNAsZero(readNumber(call), -100.0, 100.0);
    const bool relative = readFlag(call);
    Actor& target = call.target;
    if (relative) {
        const double a = target.getAngle();
        const double turnedX = x * std::cos(a) - y * std::sin(a);
        y = x * std::sin(a) + y * std::cos(a);
        x = turnedX;
    }
    target.applyImpulse(x, y, target.x, target.y);
}

// 8: an impulse on every bot, then every object, within the radius of the target.
void pushAround(const ScriptCall& call) {
    const double radius = clampNumberNaNAsZero(readNumber(call), 0.0, 100.0);
    const double x = clampNumberNaNAsZero(readNumber(call), -100.0, 100.0);
    const double y = clampNumberNaNAsZero(readNumber(call), -100.0, 100.0);
    Actor& target = call.target;
    for (int32_t layer : {2, 0})
        for (Actor* actor :
             call.world.getActorsInRadius(layer, target.x, target.y, static_cast<float>(radius), &target))
            actor->applyImpulse(x, y, actor->x, actor->y);
}

// 12: a timed force on the target; without the fade flag its earlier forces go first.
void addTimedForce(const ScriptCall& call) {
    const double duration = readNumber(call);
    const double x = clampNumberNaNAsZero(readNumber(call), -100000.0, 100000.0);
    const double y = clampNumberNaNAsZero(readNumber(call), -100000.0, 100000.0);
    const bool fade = readFlag(call);
    Actor& target = call.target;
    if (!fade) target.timedForces.clear();
    const float seconds = forceSeconds(duration);
    if (seconds > 0.0f) target.addTimedForce(static_cast<float>(x), static_cast<float>(y), seconds, fade);
}

// 38: pushes the actors of the world away from the target, weaker with the distance.
void blast(const ScriptCall& call) {
    const double strength = clampNumberNaNAsZero(readNumber(call), -2000.0, 2000.0);
    const double duration = readNumber(call);
    const bool spareTarget = readFlag(call);
    const float seconds = forceSeconds(duration);
    Actor& target = call.target;
    for (Actor* actor : call.world.actors) {
        if (!actor || actor->isHidden()) continue;
        if (spareTarget && actor == &target) continue;
        const float dx = actor->x - target.x;
        const float dy = actor->y - target.y;
        const float distanceSquared = std::max(dx * dx + dy * dy, 1.0f);
        double force = strength / distanceSquared;
        if (force > 10000.0) force = 10000.0;
        if (!(force >= 10.0)) continue;
        double fx = dx, fy = dy;
        if (dx * dx + dy * dy < 1.0f) {
            const float half = static_cast<float>(force / 2.0);
            fx = randomFloat(-half, half);
            fy = randomFloat(-half, half);
        } else {
            setVectorLengthD(fx, fy, force);
        }
        if (seconds > 0.0f) actor->addTimedForce(static_cast<float>(fx), static_cast<float>(fy), seconds, true);
    }
}

// ---- creation ----

// 3: the object of an object file near the target or at a marker.
void spawnObject(const ScriptCall& call) {
    const std::string objectFile = readText(call);
    const int32_t marker = readInt(call);
    const int32_t angleMode = readInt(call);
    const double degrees = readNumber(call);
    Actor& target = call.target;
    double x = target.x, y = target.y;
    if (marker < 0) {
        x += std::cos(target.getAngle() + kQuarterTurn);
        y += std::sin(target.getAngle() + kQuarterTurn);
    } else if (marker > 0) {
        // Without a visible marker the object stands at the target.
        if (const Actor* found = pickMarker(call.world, marker, "Spawn Object: Cannot find marker ")) {
            x = found->x;
            y = found->y;
        }
    }
    double angle = 0.0;
    switch (angleMode) {
    case 0: angle = degrees * kDegreesToRadians + target.getAngle(); break;
    case 1: angle = randomDouble(0.0, kFullTurn); break;
    case 2: angle = degrees * kDegreesToRadians; break;
    default: break;
    }
    if (!currentWorld) return;
    // A refused actor id makes no object; the ids are not needed here.
    WorldCreateObject(currentWorld, objectFile, x, y, 0.0, angle);
}

// 4: items on the ground at the target or at a marker.
void createItem(const ScriptCall& call) {
    const std::string name = readText(call);
    const int32_t count = readInt(call);
    const int32_t marker = readInt(call);
    double x = call.target.x, y = call.target.y;
    if (marker >= 1) {
        const Actor* found = pickMarker(call.world, marker, "Drop Item: Cannot find marker ");
        if (!found) return;
        x = found->x + 0.0001;
        y = found->y;
    }
    const int32_t itemTypeId = InfoHandler::getItemTypeIdByName(name);
    if (itemTypeId < 0) {
        reportNoSuchItem("createItem", name);
        return;
    }
    createItemAt(call.world, itemTypeId, count, x, y);
}

// 24: items on the ground at a random point near the target that a free line reaches.
void spawnItem(const ScriptCall& call) {
    const std::string name = readText(call);
    const int32_t count = readInt(call);
    const int32_t radius = readInt(call);
    const int32_t itemTypeId = InfoHandler::getItemTypeIdByName(name);
    if (itemTypeId < 0) {
        reportNoSuchItem("spawnItem", name);
        return;
    }
    Actor& target = call.target;
    for (int32_t attempt = 0; attempt < 10; ++attempt) {
        double x = target.x, y = target.y;
        if (attempt < 9) {
            x += randomDouble(-radius, radius);
            y += randomDouble(-radius, radius);
        }
        if (call.world.isLineFree(target.x, target.y, static_cast<float>(x), static_cast<float>(y), &target, true,
                                  true, nullptr, true, false)) {
            createItemAt(call.world, itemTypeId, count, x, y);
            return;
        }
    }
}

// 11: a bot of a race next to the target, with a name, a side and a facing.
void createBot(const ScriptCall& call) {
    const std::string raceName = readText(call);
    const std::string name = readText(call);
    const std::string sideName = readText(call);
    const int32_t angleMode = readInt(call);
    const double degrees = readNumber(call);
    ProfilerScope section(kProfilerSectionCreateBot);
    const int32_t raceId = InfoHandler::getRaceIdByName(raceName);
    if (raceId < 0) {
        reportError("ERROR: Script: createBot: no such race: " + raceName, false);
        return;
    }
    const double targetX = call.target.x, targetY = call.target.y, targetAngle = call.target.getAngle();
    Actor* bot = call.world.createBot(-1, raceId, targetX, targetY);
    if (!bot) return; // the world gave no actor id
    bot->setName(name);
    bot->side = InfoHandler::getSideIndex(sideName);
    if (const Side* side = InfoHandler::getSide(bot->side)) {
        const size_t count = std::min<size_t>(side->relations.size(), 256);
        for (size_t i = 0; i < count; ++i)
            bot->setRelationToSide(static_cast<uint8_t>(i), true, side->relations[i]);
    }
    switch (angleMode) {
    case 0: bot->setAngle(static_cast<float>(targetAngle + degrees * kDegreesToRadians)); break;
    case 1: bot->setAngle(static_cast<float>(randomDouble(0.0, kFullTurn))); break;
    case 2: bot->setAngle(static_cast<float>(degrees * kDegreesToRadians)); break;
    default: break;
    }
    bot->runStartScripts();
}

// ---- travel and placement ----

// 5: the target moves onto the actor.
void moveToActor(const ScriptCall& call) {
    Actor* other = getScriptActor(readInt(call));
    if (!other) return;
    Actor& target = call.target;
    target.setPosition(other->x + 0.0001f, other->y);
    target.updateTransform(true);
    if (call.player == &target) getSinglePlayer().updatePlayerMovement(0.0f, true);
}

// 9: travel to another map, refused during combat unless the flag says otherwise.
void travelToMap(const ScriptCall& call) {
    const std::string map = readText(call);
    const int32_t entryPoint = readInt(call);
    const bool ignoreCombat = readFlag(call);
    const bool secondFlag = readFlag(call);
    if (call.player && !ignoreCombat && inCombat(*call.player)) {
        showTravelRefused(call, *call.player);
        return;
    }
    // The name goes on as it is: the map change makes a path of it only through the map-name check.
    getSinglePlayer().requestMapChange(map + ".map", entryPoint, true, secondFlag);
}

// 36: the world map for travelling, refused during combat unless the flag says otherwise.
void showWorldMap(const ScriptCall& call) {
    if (!call.player) return;
    const bool ignoreCombat = readFlag(call);
    if (!ignoreCombat && inCombat(*call.player)) {
        showTravelRefused(call, *call.player);
        return;
    }
    getSinglePlayer().showWorldMap(true);
}

// 41: the target takes the actor's facing.
void copyFacing(const ScriptCall& call) {
    Actor* other = getScriptActor(readInt(call));
    if (!other) return;
    call.target.setAngle(static_cast<float>(other->getAngle()));
    call.target.updateTransform(true);
}

// ---- animations ----

// 6: plays an animation, pausing another until it ends.
void playAnimation(const ScriptCall& call) {
    const int32_t animation = readInt(call);
    const int32_t loop = readInt(call);
    const int32_t hold = readInt(call);
    const int32_t stopAnimation = readInt(call);
    call.target.playAnimation(animation, 20.0f, 0.0f, loop == 1, false, hold == 1, stopAnimation, true);
}

// 7: stops an animation; a race's dialogue animation also stops the random ones.
void stopAnimation(const ScriptCall& call) {
    const int32_t animation = readInt(call);
    Actor& target = call.target;
    target.playAnimation(-1, 0.0f, 0.0f, false, false, false, animation, false);
    if (!isBot(target)) return;
    if (const Race* race = InfoHandler::getRace(target.raceId, true)) {
        const auto& list = race->dialogueAnimationsList;
        if (std::find(list.begin(), list.end(), animation) != list.end())
            getSinglePlayer().dialogueAnimationsOff = true;
    }
}

// 10: the target holds a pose of an animation.
void holdAnimationPose(const ScriptCall& call) {
    const int32_t animation = readInt(call);
    const float phase = static_cast<float>(clampNumberNaNAsZero(readNumber(call), 0.0, 1000.0));
    Actor& target = call.target;
    if (!target.isAnimationPlaying(animation))
        target.playAnimation(animation, 0.0f, phase, false, false, false, -1, false);
    target.setAnimationPhase(animation, phase);
    target.setAnimationPower(animation);
}

// 13: an animation's phase advances at a rate for a while.
void advanceAnimation(const ScriptCall& call) {
    const double duration = readNumber(call);
    const int32_t animation = readInt(call);
    const double rate = clampNumberNaNAsZero(readNumber(call), -100.0, 100.0);
    call.target.advanceAnimationOverTime(animation, duration, rate);
}

// ---- brain orders ----

// 14: follows one of the existing actors among five ids, drawn at random.
void followRandomActor(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    std::vector<int32_t> found;
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t id = readInt(call);
        if (call.world.getActor(id)) found.push_back(id);
    }
    if (found.empty()) return;
    brain->clearTasks();
    brain->followActor(found[randomInt(0, static_cast<uint32_t>(found.size()))]);
}

// 15: the bot comes to talk to the player.
void comeTalkToPlayer(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    const bool keepCooldown = readFlag(call, true);
    if (!keepCooldown) brain->setTalkCooldown(0.0f);
    brain->addTalkTask(getSinglePlayer().getPlayerId());
}

// 20: looks at the player.
void lookAtPlayer(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain || !call.player) return;
    brain->clearTasks();
    brain->lookAtActor(call.player);
}

// 21: looks at the actor (a look without a target when there is none).
void lookAtActor(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    Actor* other = getScriptActor(readInt(call));
    brain->clearTasks();
    brain->lookAtActor(other);
}

// 22: the player walks to the target to use it or talk to it.
void playerInteractWithTarget(const ScriptCall& call) {
    if (!call.player) return;
    if (Brain* brain = call.player->getBrain()) brain->clearTasks();
    getSinglePlayer().setInteractionTarget(call.target.id);
}

// 27: the target turns hostile toward the actor and attacks it.
void attackActor(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    Actor* other = getScriptActor(readInt(call));
    if (!other) return;
    Actor& target = call.target;
    target.setRelationToSide(other->getSide(), true, -1.0);
    brain->clearTasks();
    brain->addTask(TaskAttackMelee, other, other->x, other->y, 0.0f, false);
    if (other == call.player && getSinglePlayer().isInConversation())
        if (Brain* playerBrain = other->getBrain())
            playerBrain->addTask(TaskAttackMelee, &target, target.x, target.y, 0.0f, false);
}

// 28: the target makes peace with the actor; attacks between them stop.
void makePeaceWith(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    Actor* other = getScriptActor(readInt(call));
    if (!other || !other->getBrain()) return;
    Actor& target = call.target;
    target.setRelationToSide(other->getSide(), true, 1.0);
    if (brain->isAttacking(other)) brain->clearTasks();
    if (other->getBrain()->isAttacking(&target)) other->getBrain()->clearTasks();
}

// 29: the target joins or leaves the player's party.
void joinParty(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!call.player || !brain) return;
    const bool leave = readFlag(call);
    const bool announce = readFlag(call);
    if (leave) {
        brain->setLeader(-1);
        return;
    }
    brain->clearTasks();
    if (brain->leaderId == call.player->id) return;
    Actor& target = call.target;
    brain->setLeader(call.player->id);
    if (currentWorld) currentWorld->setReservedActorId(target.key, target.id);
    if (announce)
        if (View* view = scriptView(call)) view->addTextMessage(target.getDisplayName(true) + " has joined the party.", 1);
}

// 33: the bot follows a leader, or stops following.
void setLeader(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    const int32_t leaderParameter = readInt(call);
    const bool leave = readFlag(call);
    if (leave) {
        brain->setLeader(-1);
        return;
    }
    const Actor* leader = getScriptActor(leaderParameter);
    brain->clearTasks();
    brain->setLeader(leader ? leader->id : -1);
}

// 39: the bot chats with a bot nearby for a while.
void chatNearby(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!isBot(call.target) || !brain) return;
    const double duration = readNumber(call);
    brain->setIdleActivity(2, static_cast<float>(duration));
}

// ---- speech and dialogue ----

void say(Actor& target, const std::string& text) {
    SpeechLine line;
    line.text = text;
    target.say(line);
}

// 16: says the text after what the target already says.
void sayText(const ScriptCall& call) { say(call.target, readText(call)); }

// 17: says the text at once, dropping what the target was saying.
void sayNow(const ScriptCall& call) {
    const std::string text = readText(call);
    call.target.clearSpeechLines();
    say(call.target, text);
}

// 18: the node where the target's next conversation begins.
void setDialogueStart(const ScriptCall& call) {
    const int32_t nodeId = readInt(call);
    for (DialogueNode& node : call.target.dialogue) node.editorFlag = node.id == nodeId ? 1 : 0;
}

// 19: while set, using the target starts no conversation.
void setNoConversation(const ScriptCall& call) { call.target.talkDisabled = readFlag(call) ? 1 : 0; }

// 40: marks a conversation with the bot as running.
void startConversation(const ScriptCall& call) {
    if (!isBot(call.target)) return;
    getSinglePlayer().setConversationPartner(call.target);
}

// 45: the chosen mark of one of the target's dialogue nodes.
void setDialogueNodeChosen(const ScriptCall& call) {
    const int32_t nodeId = readInt(call);
    const bool chosen = readFlag(call);
    if (DialogueNode* node = call.target.getDialogueNode(nodeId)) node->secondFlag = chosen ? 1 : 0;
}

// ---- tags, names and texts ----

void addTag(const ScriptCall& call) { call.target.addTag(readText(call)); }
void removeTag(const ScriptCall& call) { call.target.removeTag(readText(call)); }
void setName(const ScriptCall& call) { call.target.setName(readText(call)); }

// The colour text as the C library reads a long of 32 bits with base 0: decimal,
// hexadecimal after "0x", octal after a leading "0"; beyond the range it saturates; no
// number gives 0.
uint32_t parseColour(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 0);
    const long long saturated = std::min<long long>(std::max<long long>(value, std::numeric_limits<int32_t>::min()),
                                                    std::numeric_limits<int32_t>::max());
    return static_cast<uint32_t>(static_cast<int32_t>(saturated));
}

// 32: a floating text over the target.
void floatingText(const ScriptCall& call) {
    const std::string text = readText(call);
    const std::string colourText = readText(call);
    const double duration = readNumber(call);
    const double riseSpeed = readNumber(call);
    const double height = clampNumberNaNAsZero(readNumber(call), -50.0, 50.0);
    const bool atMouse = readFlag(call);
    Actor& target = call.target;
    floatText(call, expandTextMacros(text, &target), target.x, target.y + height, target.getElevation(),
              parseColour(colourText), static_cast<float>(riseSpeed), static_cast<float>(duration), atMouse);
}

// 37: a message on the screen.
void showMessage(const ScriptCall& call) {
    const std::string text = readText(call);
    if (View* view = scriptView(call)) view->addTextMessage(text, 3);
}

// ---- the player's progress ----

// 31: experience for the player.
void giveExperiencePoints(const ScriptCall& call) {
    if (!call.player) return;
    const int32_t amount = std::min(readInt(call), kExperienceCap);
    if (amount <= 0) return;
    giveExperience(&getSinglePlayer(), amount, true);
}

// 34: a share of the experience between the player's level and the next.
void giveExperienceShare(const ScriptCall& call) {
    if (!call.player) return;
    const int32_t tier = readInt(call);
    double factor = 0.0;
    switch (tier) {
    case 1: factor = 0.1; break;
    case 2: factor = 0.2; break;
    case 3: factor = 0.3; break;
    case 4: factor = 0.8; break;
    default:
        getGameLog().writeText("giveXP2 incorrect parameter:").writeInt(tier).writeText("\n");
        return;
    }
    Actor& player = *call.player;
    const int32_t level = truncateToInt(player.getVariable(VarExperienceLevel));
    const Level& current = InfoHandler::getLevel(level);
    const Level& next = InfoHandler::getLevel(level == std::numeric_limits<int32_t>::max() ? level : level + 1);
    const double span = static_cast<double>(next.xpRequirement) - static_cast<double>(current.xpRequirement);
    int32_t amount = truncateToInt(span * factor);
    if (amount <= 0) return;
    amount = truncateToInt(static_cast<float>(amount) * current.xpMultiplier);
    const int32_t given = giveExperience(&getSinglePlayer(), amount, true);
    Actor& target = call.target;
    const BodyPart* root = target.getRootBodyPart();
    const bool targetShown = root && root->node && !root->node->getChildren().empty();
    Actor& at = targetShown ? target : player;
    floatText(call, std::to_string(given) + " xp", at.x, at.y, at.getTalkZ(), 0xFFFFFFFFu, 0.5f, 4.0f, false);
}

// 35: opens an area of the world map.
void openArea(const ScriptCall& call) {
    if (!call.player) return;
    const std::string name = readText(call);
    const bool show = readFlag(call);
    if (!InfoHandler::getMainMapLocation(name)) {
        getGameLog().writeText("ERROR: script openArea: incorrect parameter:").writeText(name).writeText("\n");
        return;
    }
    SinglePlayer& session = getSinglePlayer();
    if (!session.openArea(name) || !show) return;
    getSoundEngine().playSound("openArea", false, 1.0f, 1.0f);
    if (session.gui) session.gui->showOpenedArea(name);
}

// ---- status effects ----

void addStatusEffect(const ScriptCall& call) {
    const std::string name = readText(call);
    const std::string text = readText(call);
    const std::string icon = readText(call);
    const double seconds = readNumber(call);
    const std::string secondText = readText(call);
    const bool replace = readFlag(call);
    getSinglePlayer().addStatusEffect(name, text, icon, static_cast<float>(seconds), secondText, replace);
}

void endStatusEffect(const ScriptCall& call) { getSinglePlayer().endStatusEffect(readText(call)); }

void addStatusEffectTime(const ScriptCall& call) {
    const std::string name = readText(call);
    const double seconds = readNumber(call);
    getSinglePlayer().addStatusEffectTime(name, static_cast<float>(seconds));
}

// ---- sounds, particles and lights ----

void startLoopSound(const ScriptCall& call) { call.target.startLoopSound(readText(call)); }
void stopLoopSound(const ScriptCall& call) { call.target.stopLoopSound(readText(call)); }
void playSound(const ScriptCall& call) { call.target.playSound(readText(call)); }

// 61: a particle effect bound to the target.
void addParticles(const ScriptCall& call) {
    const std::string type = readText(call);
    const double lifetime = readNumber(call);
    call.world.addParticleEffect(type, call.target.id, static_cast<float>(lifetime), -1, 0.0, 0.0, 0.0, 0.0004,
                                 0.0004, 0.0004);
}

// 62: ends the target's particle effects of a type.
void stopParticles(const ScriptCall& call) { call.world.stopParticleEffects(readText(call), call.target.id); }

// 63: a light attached to the target or to the body part holding a wield slot.
void addLight(const ScriptCall& call) {
    const int32_t red = clampInt(readInt(call), -255, 255);
    const int32_t green = clampInt(readInt(call), -255, 255);
    const int32_t blue = clampInt(readInt(call), -255, 255);
    const double radius = clampNumberNaNAsZero(readNumber(call), 0.0, 255.0);
    const bool castsShadows = readFlag(call);
    const int32_t slot = readInt(call);
    const float x = static_cast<float>(readNumber(call));
    const float y = static_cast<float>(readNumber(call));
    const float z = static_cast<float>(readNumber(call));
    Actor& target = call.target;
    target.addAttachedLight(red, green, blue, castsShadows ? 1 : 0, target.findBodyPartIdBySlot(slot), x, y, z,
                            radius);
}

} // namespace
} // namespace actions0to63

void installActions0to63() {
    using namespace actions0to63;
    setScriptActionHandler(0, hurtBotsAround);
    setScriptActionHandler(1, destroyTarget);
    setScriptActionHandler(2, pushTarget);
    setScriptActionHandler(3, spawnObject);
    setScriptActionHandler(4, createItem);
    setScriptActionHandler(5, moveToActor);
    setScriptActionHandler(6, playAnimation);
    setScriptActionHandler(7, stopAnimation);
    setScriptActionHandler(8, pushAround);
    setScriptActionHandler(9, travelToMap);
    setScriptActionHandler(10, holdAnimationPose);
    setScriptActionHandler(11, createBot);
    setScriptActionHandler(12, addTimedForce);
    setScriptActionHandler(13, advanceAnimation);
    setScriptActionHandler(14, followRandomActor);
    setScriptActionHandler(15, comeTalkToPlayer);
    setScriptActionHandler(16, sayText);
    setScriptActionHandler(17, sayNow);
    setScriptActionHandler(18, setDialogueStart);
    setScriptActionHandler(19, setNoConversation);
    setScriptActionHandler(20, lookAtPlayer);
    setScriptActionHandler(21, lookAtActor);
    setScriptActionHandler(22, playerInteractWithTarget);
    setScriptActionHandler(24, spawnItem);
    setScriptActionHandler(25, addTag);
    setScriptActionHandler(26, removeTag);
    setScriptActionHandler(27, attackActor);
    setScriptActionHandler(28, makePeaceWith);
    setScriptActionHandler(29, joinParty);
    setScriptActionHandler(30, setName);
    setScriptActionHandler(31, giveExperiencePoints);
    setScriptActionHandler(32, floatingText);
    setScriptActionHandler(33, setLeader);
    setScriptActionHandler(34, giveExperienceShare);
    setScriptActionHandler(35, openArea);
    setScriptActionHandler(36, showWorldMap);
    setScriptActionHandler(37, showMessage);
    setScriptActionHandler(38, blast);
    setScriptActionHandler(39, chatNearby);
    setScriptActionHandler(40, startConversation);
    setScriptActionHandler(41, copyFacing);
    setScriptActionHandler(42, addStatusEffect);
    setScriptActionHandler(43, endStatusEffect);
    setScriptActionHandler(44, addStatusEffectTime);
    setScriptActionHandler(45, setDialogueNodeChosen);
    setScriptActionHandler(58, startLoopSound);
    setScriptActionHandler(59, stopLoopSound);
    setScriptActionHandler(60, playSound);
    setScriptActionHandler(61, addParticles);
    setScriptActionHandler(62, stopParticles);
    setScriptActionHandler(63, addLight);
}
