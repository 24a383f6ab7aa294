// The catalogue's actions 64-127: joints, hiding, fades and tints, texture replacement,
// documents, particles on wield-slot parts, global flags, wielding, actor variables, lines
// said in turn, sound scape sources, giving and taking items, the target's own scripts by
// name, race changes, ground piles, the kill, the clock skip, map markers and screen texts.
//
// Every handler keeps the one order: guards, then every parameter through the cursor, then
// clamps, then the effect. Effects that can run scripts (unwielding, item use, health loss,
// handed-over scripts) come last, and loops that may run scripts look actors and slots up
// again by id or index at each step. Ids 89, 100, 101, 105, 108, 111, 113 and 120 have no
// handler here (the action runner handles all but 89 itself).
#include "script/ScriptActions64to127.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorJoint.h"
#include "actor/ActorMapScripts.h"
#include "actor/ActorTemplates.h"
#include "actor/Inventory.h"
#include "combat/ActorReduceHealth.h"
#include "combat/ScriptItems.h"
#include "content/GlobalFlag.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "content/SoundScape.h"
#include "engine/GameLog.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptCatalogueReads.h"
#include "script/ScriptParameterCursor.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "world/World.h"

namespace actions64to127 {
namespace {

using namespace scriptcatalog;

constexpr float kFullTurn = 6.2831854820251465f;          // 2 pi in single precision
// Beyond this many radians a rest angle is first reduced with fmod: the subtracting loop
// would otherwise run for ages (or for ever on a huge float).
constexpr float kReduceBeyond = 1000.0f;
// The owner's variable that numbers the next line action 94 says.
constexpr int32_t kNextLineVariable = 29;

using Params = std::vector<ScriptParameter>;



// The colour text read as strtol with base 0 would on a 32-bit long: decimal, hexadecimal
// after "0x", octal after a leading "0"; saturated to the signed 32-bit range; 0 without a
// number.
int32_t colourFromText(const std::string& text) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 0);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// ---- joints ----

// A joint record involving the target: the holder's id and the record itself. Records are
// named by address and found again in the holder's list before each change, because a
// rebuild may drop broken records.
struct JointRef {
    int32_t holderId;
    ActorJoint* record;
};

// Every joint of the given kind involving the target: its own, then those of other actors
// (in id order) whose other-actor id is the target's.
std::vector<JointRef> jointsInvolving(World& world, const Actor& target, int32_t kind) {
    std::vector<JointRef> found;
    for (ActorJoint* record : target.joints)
        if (record && record->kind == kind) found.push_back({target.id, record});
    for (Actor* other : world.actors) {
        if (!other || other == &target) continue;
        for (ActorJoint* record : other->joints)
            if (record && record->kind == kind && static_cast<int32_t>(record->partnerId) == target.id)
                found.push_back({other->id, record});
    }
    return found;
}

// The holder and the record's index in its list, when both are still there.
Actor* findJoint(World& world, const JointRef& ref, int32_t& index) {
    Actor* holder = world.getActor(ref.holderId);
    if (!holder) return nullptr;
    auto it = std::find(holder->joints.begin(), holder->joints.end(), ref.record);
    if (it == holder->joints.end()) return nullptr;
    index = static_cast<int32_t>(it - holder->joints.begin());
    return holder;
}

// Changes each joint of the kind involving the target that `change` accepts (it answers
// whether it changed anything) and rebuilds it.
template <typename Change>
void changeJoints(World& world, const Actor& target, int32_t kind, Change&& change) {
    for (const JointRef& ref : jointsInvolving(world, target, kind)) {
        int32_t index = 0;
        Actor* holder = findJoint(world, ref, index);
        if (!holder || !change(*ref.record)) continue;
        actorUpdateJoint(holder, index);
    }
}

void removeJoints(World& world, const Actor& target, int32_t kind) {
    for (const JointRef& ref : jointsInvolving(world, target, kind)) {
        int32_t index = 0;
        if (Actor* holder = findJoint(world, ref, index)) holder->removeJoint(index);
    }
}

// The rest angle turned by `turn` radians and brought into [0, 2 pi]. A sum that is not
// finite leaves the angle as it was.
float turnedRestAngle(float restAngle, double turn) {
    float value = static_cast<float>(restAngle + turn);
    if (!std::isfinite(value)) return restAngle;
    if (std::fabs(value) > kReduceBeyond) value = std::fmod(value, kFullTurn);
    while (value > kFullTurn) value -= kFullTurn;
    while (value < 0.0f) value += kFullTurn;
    return value;
}

// ---- inventory ----

// The index of the first slot of the actor holding that item type with a count of at
// least 1 whose wielded mark equals `wielded`; -1 when none.
int32_t findSlot(const Actor& actor, int32_t itemTypeId, bool wielded) {
    if (itemTypeId < 0) return -1; // an undefined name matches no slot
    for (size_t i = 0; i < actor.inventory.size(); ++i) {
        const InventorySlot& slot = actor.inventory[i];
        if (slot.itemTypeId == itemTypeId && slot.count >= 1 && (slot.wielded != 0) == wielded)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// A random-category item resolved to a concrete type and count (amount = count).
InventorySlot resolvedItem(int32_t itemTypeId, int32_t count) {
    InventorySlot slot;
    slot.itemTypeId = itemTypeId;
    slot.count = count;
    slot.amount = static_cast<float>(count);
    ScriptResolveRandomItem(slot, true);
    return slot;
}

// ---- variables ----

enum class VariableChange { Set, Add, Multiply };

void changeVariable(const ScriptCall& call, VariableChange how) {
    const std::string name = readText(call);
    const double number = readNumber(call);
    const int32_t variableId = getVariableIdentifier(name);
    Actor& target = call.target;
    const double current = target.getVariable(variableId);
    double value = number;
    if (how == VariableChange::Add) value = current + number;
    else if (how == VariableChange::Multiply) value = current * number;
    if (variableId != VarHealth) {
        target.setVariable(variableId, value);
        return;
    }
    // Health is never written directly: a fall is damage, a rise a healing.
    HealthChange change;
    change.amount = current - value;
    change.hitX = target.x;
    change.hitY = target.y;
    change.applyDifficulty = false;
    change.quiet = false;
    ActorReduceHealth(target, call.caller, change);
}

// ---- global flags ----

enum class FlagChange { Set, Add, Multiply };

void changeGlobalFlag(const ScriptCall& call, FlagChange how) {
    const std::string name = readText(call);
    const double number = readNumber(call);
    InfoHandler::checkGlobalFlag(name);
    SinglePlayer& session = getSinglePlayer();
    double value = number;
    if (how == FlagChange::Add) value = session.getGlobalFlag(name) + number;
    else if (how == FlagChange::Multiply) value = session.getGlobalFlag(name) * number;
    session.setGlobalFlag(name, value);
}

// ---- the handlers ----

void clearLights(const ScriptCall& call) { call.target.clearAttachedLights(); }
void hide(const ScriptCall& call) { call.target.setHidden(true); }
void show(const ScriptCall& call) { call.target.setHidden(false); }

void toggleInventory(const ScriptCall&) {
    if (FerrowsGUI* gui = getSinglePlayer().gui) gui->ToggleInventory();
}

void fade(const ScriptCall& call) {
    const double duration = readNumber(call);
    const double factor = readNumber(call);
    call.target.fadeTo(static_cast<float>(duration), static_cast<float>(factor));
}

void setJointLength(const ScriptCall& call) {
    const float length = static_cast<float>(readNumber(call));
    if (!std::isfinite(length)) return; // never handed to the physics engine
    changeJoints(call.world, call.target, JointDistance, [&](ActorJoint& joint) {
        if (joint.lengthOrAngle == length) return false;
        joint.lengthOrAngle = length;
        return true;
    });
}

void tint(const ScriptCall& call) {
    int32_t red = readInt(call);
    int32_t green = readInt(call);
    int32_t blue = readInt(call);
    const double duration = readNumber(call);
    red = clampInt(red, -255, 255);
    green = clampInt(green, -255, 255);
    blue = clampInt(blue, -255, 255);
    call.target.setColorTint(red, green, blue, static_cast<float>(duration));
}

void replaceTexture(const ScriptCall& call) {
    const std::string image = readText(call);
    const std::string replacement = readText(call);
    if (call.target.setTextureReplacement(image, replacement)) call.target.reloadBodyPartTextures();
}

void openDocument(const ScriptCall& call) {
    const std::string text = readText(call);
    const std::string title = readText(call);
    const std::string picture = readText(call);
    // A "file=" text names a file; the session reads it where documents open.
    getSinglePlayer().openDocument(title, picture, text, false, 2, 1, 1);
}

void particlesOnSlot(const ScriptCall& call) {
    const std::string typeName = readText(call);
    const double lifetime = readNumber(call);
    const int32_t slot = readInt(call);
    const double offsetX = readNumber(call);
    const double offsetY = readNumber(call);
    const int32_t bodyPart = call.target.findBodyPartIdBySlot(slot);
    call.world.addParticleEffect(typeName, call.target.id, static_cast<float>(lifetime), bodyPart, offsetX, offsetY,
                                 0.0, 0.0004, 0.0004, 0.0004);
}

void pulse(const ScriptCall& call) {
    const double frequency = readNumber(call);
    const double duration = readNumber(call);
    call.target.setPulse(static_cast<float>(duration), static_cast<float>(frequency));
}

void changeFlagWithNotice(const ScriptCall& call) {
    const std::string name = readText(call);
    const int32_t change = readInt(call);
    SinglePlayer& session = getSinglePlayer();
    session.setGlobalFlag(name, session.getGlobalFlag(name) + change);
    if (change == 0) return;
    // The notice stands over the player: without one only the flag changes.
    Actor* player = call.player;
    if (!player) return;
    const bool gained = change > 0;
    const std::string text = name + (gained ? " Gained: " : " Lost: ") + std::to_string(change) + "!";
    const uint32_t colour = gained ? 0xc800ff00u : 0xc8ff0000u;
    if (View* view = call.world.view)
        view->addFloatingText(text, vmath::Vector3{player->x, player->y, player->getTalkZ()}, colour, 0.5f, 3.0f,
                              false);
    getSoundEngine().playSound(gained ? "reputation_up" : "reputation_down", false, 1.0f, 1.0f);
}

void wieldItem(const ScriptCall& call) {
    if (!call.player) return;
    const std::string name = readText(call);
    const int32_t itemTypeId = itemTypeOrReport(name, "wieldItem");
    Actor& target = call.target;
    if (findSlot(target, itemTypeId, true) >= 0) return;
    const int32_t slot = findSlot(target, itemTypeId, false);
    if (slot >= 0) ScriptItemsActivateItem(&target, slot, false, false, false);
}

void unwieldItem(const ScriptCall& call) {
    if (!call.player) return;
    const std::string name = readText(call);
    const int32_t itemTypeId = itemTypeOrReport(name, "unWieldItem");
    Actor& target = call.target;
    const int32_t slot = findSlot(target, itemTypeId, true);
    if (slot >= 0) target.unwieldItem(&target.inventory[static_cast<size_t>(slot)], true);
}

void setRestAngle(const ScriptCall& call) {
    const float angle = static_cast<float>(readNumber(call) * kDegreesToRadians);
    if (!std::isfinite(angle)) return; // never handed to the physics engine
    changeJoints(call.world, call.target, JointRevolute, [&](ActorJoint& joint) {
        if (joint.springAngle == angle) return false;
        joint.springAngle = angle;
        return true;
    });
}

void turnRestAngle(const ScriptCall& call) {
    const double turn = readNumber(call) * kDegreesToRadians;
    changeJoints(call.world, call.target, JointRevolute, [&](ActorJoint& joint) {
        joint.springAngle = turnedRestAngle(joint.springAngle, turn);
        return true; // always rebuilt
    });
}

void setJointForces(const ScriptCall& call) {
    const float rotateForce = static_cast<float>(readNumber(call));
    const float resumeForce = static_cast<float>(readNumber(call));
    if (!std::isfinite(rotateForce) || !std::isfinite(resumeForce)) return; // never handed to the physics engine
    changeJoints(call.world, call.target, JointRevolute, [&](ActorJoint& joint) {
        if (joint.motorSpeed == rotateForce && joint.frequency == resumeForce) return false;
        joint.motorSpeed = rotateForce;
        joint.frequency = resumeForce;
        return true;
    });
}

void removeAllJoints(const ScriptCall& call) { call.target.removeJointsExcept(-1); }

void removeSlotBodyPart(const ScriptCall& call) {
    const int32_t slot = readInt(call);
    Actor& target = call.target;
    const int32_t partId = target.findBodyPartIdBySlot(slot);
    if (partId < 0) return; // no part holds that slot: nothing to remove or remember
    target.removeBodyPart(partId);
    if (isBot(target)) target.addRemovedBodyPart(partId);
}

void footStepImage(const ScriptCall& call) {
    const int32_t foot = readInt(call);
    const std::string image = readText(call);
    if (foot != 0 && foot != 1) {
        reportError("setFootStepImage: foot must be 0 or 1, was: " + std::to_string(foot), false);
        return;
    }
    call.target.setFootStepImage(static_cast<uint8_t>(foot), image);
}

void setHiddenFlag(const ScriptCall& call) { call.target.setHidden(readFlag(call)); }

void unwieldAll(const ScriptCall& call) {
    Actor& target = call.target;
    // An unwield script may change the inventory: the list is read again at every index.
    for (size_t i = 0; i < target.inventory.size(); ++i) {
        InventorySlot& slot = target.inventory[i];
        if (slot.count >= 1 && slot.wielded) target.unwieldItem(&slot, true);
    }
}

void removeActorById(const ScriptCall& call) {
    const int32_t actorId = readInt(call);
    Actor* actor = getScriptActor(actorId);
    if (!actor) return;
    GameLog& log = getGameLog();
    if (call.player && actor == call.player) {
        log.writeText("Destroy target: Cannot destroy player\n");
        return;
    }
    if (actor->id == getSinglePlayer().conversationPartnerId) {
        log.writeText("Destroy target: Cannot destroy while talking. Use wait timer to destroy target after "
                      "conversation ends.\n");
        return;
    }
    call.world.removeActor(actor);
}

void sayLinesInTurn(const ScriptCall& call) {
    const std::string text = readText(call);
    const bool randomStart = readFlag(call, true);
    std::vector<std::string> lines;
    splitString(lines, replaceAll(text, "\\n", "\n"), "/");
    if (lines.empty()) return;
    const double count = static_cast<double>(lines.size());
    // Scripts and stored records can make the counter anything: below 0 (or not a number)
    // it counts as 0, and from the number of lines on it wraps to 0.
    const double stored = call.owner->getVariable(kNextLineVariable);
    int32_t line = stored >= 0.0 && stored < count ? static_cast<int32_t>(stored) : 0;
    if (line == 0 && randomStart) line = static_cast<int32_t>(randomInt(0, static_cast<uint32_t>(lines.size())));
    if (line >= static_cast<int32_t>(lines.size())) line = 0;
    Actor& target = call.target;
    target.clearSpeechLines();
    SpeechLine speech;
    speech.text = lines[static_cast<size_t>(line)];
    target.say(speech);
    call.owner->setVariable(kNextLineVariable, line + 1);
}

void soundScapeSource(const ScriptCall& call) {
    const std::string name = readText(call);
    const double strength = readNumber(call, 1.0);
    uint16_t soundScapeId = 0;
    for (const SoundScape& scape : soundScapeTable) {
        if (scape.name == name) {
            soundScapeId = scape.id;
            break;
        }
    }
    call.target.setSoundscape(static_cast<uint8_t>(soundScapeId), static_cast<float>(strength));
}

void removeDistanceJoints(const ScriptCall& call) { removeJoints(call.world, call.target, JointDistance); }
void removeRotateJoints(const ScriptCall& call) { removeJoints(call.world, call.target, JointRevolute); }

void stopSound(const ScriptCall& call) { call.target.stopSound(readText(call)); }

void groundFriction(const ScriptCall& call) { call.target.setVariable(VarGroundFriction, readNumber(call)); }

void logLine(const ScriptCall& call) {
    const std::string text = readText(call);
    const double number = readNumber(call);
    getGameLog().writeText(text + " " + doubleToString(number) + "\n");
}

void givePlayerItem(const ScriptCall& call) {
    if (!call.player) return;
    const std::string name = readText(call);
    const int32_t count = readInt(call);
    const int32_t wantedSlot = readInt(call);
    if (count <= 0) return;
    const int32_t itemTypeId = itemTypeOrReport(name, "givePlayerItem");
    if (itemTypeId < 0) return;
    const InventorySlot item = resolvedItem(itemTypeId, count);
    ActorGiveItem(call.player, item.itemTypeId, item.count, wantedSlot, true, false, -1, item.amount, 0.0);
}

void removePlayerItem(const ScriptCall& call) {
    if (!call.player) return;
    const std::string name = readText(call);
    const int32_t count = readInt(call);
    if (count <= 0) return;
    const int32_t itemTypeId = itemTypeOrReport(name, "removePlayerItem");
    if (itemTypeId < 0) return;
    Actor& player = *call.player;
    if (player.countItems(itemTypeId) >= count) player.removeItemsOfType(itemTypeId, count, count);
}

void clearWaitingScripts(const ScriptCall& call) { call.target.waitingScripts.clear(); }

void giveBotItem(const ScriptCall& call) {
    const std::string name = readText(call);
    const int32_t count = readInt(call);
    const bool stack = readFlag(call, true);
    if (count == 0) return;
    const int32_t itemTypeId = itemTypeOrReport(name, "giveBotItem");
    if (itemTypeId < 0) return;
    Actor& target = call.target;
    if (count > 0) {
        const InventorySlot item = resolvedItem(itemTypeId, count);
        ActorGiveItem(&target, item.itemTypeId, item.count, -1, true, !stack, -1, item.amount, 0.0);
        return;
    }
    // The magnitude of the most negative count does not fit: it takes as many as can be.
    const int32_t taken = count == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -count;
    target.removeItemsOfType(itemTypeId, taken, taken);
}

void openContainer(const ScriptCall& call) {
    const int32_t number = readInt(call);
    const bool first = readFlag(call);
    const bool second = readFlag(call);
    getSinglePlayer().openContainer(&call.target, number, first, second);
}

void usePlayerItem(const ScriptCall& call) {
    if (!call.player) return;
    const std::string name = readText(call);
    const int32_t itemTypeId = itemTypeOrReport(name, "usePlayerItem");
    if (itemTypeId < 0) return;
    call.player->activateItemOfType(itemTypeId);
}

void useBotItem(const ScriptCall& call) {
    if (!call.player) return;
    const std::string name = readText(call);
    const int32_t itemTypeId = itemTypeOrReport(name, "useBotItem");
    if (itemTypeId < 0 || !isBot(call.target)) return;
    call.target.activateItemOfType(itemTypeId);
}

void clearMapScripts(const ScriptCall& call) { call.target.mapScripts.clear(); }

void changeBotRace(const ScriptCall& call) {
    const std::string name = readText(call);
    const int32_t raceId = InfoHandler::getRaceIdByName(name);
    if (raceId < 0) {
        reportError("ERROR: Script: changeBotRace: no such race: " + name, false);
        return;
    }
    Actor& target = call.target;
    if (!isBot(target) || target.raceId == raceId) return;
    for (size_t i = 0; i < target.inventory.size(); ++i) {
        InventorySlot& slot = target.inventory[i];
        if (slot.noDrop) slot.count = 0;
        if (slot.wielded && slot.count >= 1) {
            target.unwieldItem(&slot, false);
            // The list may have grown under an unwield script: the slot is found again.
            if (i < target.inventory.size()) target.inventory[i].wielded = 1; // the rebuilt bot wields it again
        }
    }
    target.clearTextureReplacements();
    target.setRaceId(raceId);
    makeBot(currentWorld, &target, raceId, false);
}

void takeFromGround(const ScriptCall& call) {
    const std::string name = readText(call);
    int32_t remaining = readInt(call);
    const double radius = clampNumber(readNumber(call), 0.0, 100.0);
    const int32_t itemTypeId = itemTypeOrReport(name, "removeItemFromGround");
    if (itemTypeId < 0) return; // an undefined name matches no item actor
    Actor& target = call.target;
    World& world = call.world;
    for (Actor* item : world.getActorsInRadius(ActorGrid::kLayerItems, target.x, target.y, static_cast<float>(radius), nullptr)) {
        // A count of 0 or less takes nothing (a negative one would add to the piles).
        if (remaining <= 0) break;
        if (!item || item->itemTypeId != itemTypeId || item->itemCount <= 0) continue;
        const int32_t taken = std::min(remaining, item->itemCount);
        remaining -= taken;
        item->itemCount -= taken;
        if (item->itemCount == 0) world.removeActor(item);
    }
}

void kill(const ScriptCall& call) {
    if (!isBot(call.target)) return;
    const int32_t byPlayer = readInt(call);
    Actor& target = call.target;
    HealthChange change;
    change.amount = 1000.0 * target.getVariable(VarHealth);
    change.hitX = target.x;
    change.hitY = target.y;
    change.applyDifficulty = true;
    change.quiet = false;
    ActorReduceHealth(target, byPlayer != 0 ? call.player : call.caller, change);
}

void skipDays(const ScriptCall& call) {
    const double days = clampNumber(readNumber(call), 0.0, 100.0);
    World* world = currentWorld;
    if (!world || !(days >= 0.0)) return;
    const double clock = world->getClock() + static_cast<double>(world->dayLength) * days;
    world->setClock(static_cast<float>(clock));
}

void mapMarker(const ScriptCall& call) {
    const std::string name = readText(call);
    const bool silent = readFlag(call);
    getSinglePlayer().addMapMarker(name, silent, call.target.x, call.target.y);
}

void screenText(const ScriptCall& call) {
    std::string text = readText(call);
    const std::string secondText = readText(call);
    const double first = readNumber(call);
    const double second = readNumber(call);
    const std::string colourText = readText(call);
    const bool flag = readFlag(call);
    const std::string thirdText = readText(call);
    const double third = readNumber(call);
    const double fourth = readNumber(call);
    const double fifth = readNumber(call);
    text = replaceAll(text, "\\n", "\n");
    const int32_t colour = colourFromText(colourText);
    if (View* view = call.world.view) view->clearKeys();
    getSinglePlayer().addScreenText(text, secondText, colour, flag, thirdText, first, second, third, fourth, fifth);
}

void giveEveryRandomItem(const ScriptCall& call) {
    // Copied first: a pickup script could reload the content tables.
    std::vector<int32_t> listed;
    for (const NamedIdList& category : itemCategories) listed.insert(listed.end(), category.ids.begin(), category.ids.end());
    const int32_t targetId = call.target.id;
    for (int32_t itemTypeId : listed) {
        const ItemType* itemType = InfoHandler::getItemTypeIgnoringDifficulty(itemTypeId);
        if (!itemType || itemType->cost <= 0 || itemType->onlyInEditor) continue;
        Actor* target = call.world.getActor(targetId);
        if (!target) return;
        ActorGiveItem(target, itemTypeId, 1, -1, false, false, -1, 1.0, 0.0);
    }
}

void releaseItemOwner(const ScriptCall& call) {
    Actor* item = getScriptActor(readInt(call));
    if (item && item->type == ActorItem) item->ownerId = -1;
}

void timedSpeed(const ScriptCall& call) {
    if (!isBot(call.target)) return;
    const double factor = readNumber(call);
    const double seconds = readNumber(call);
    call.target.setTimedValue(static_cast<float>(factor), static_cast<float>(seconds));
}

void runActionsByPrefix(const ScriptCall& call) {
    const std::string prefix = readText(call);
    const bool atOnce = readFlag(call);
    handOverScriptActionsByPrefix(call.world, call.target.id, call.caller ? call.caller->id : -1, prefix, atOnce);
}

void runScriptsByPrefix(const ScriptCall& call) {
    const std::string prefix = readText(call);
    const bool atOnce = readFlag(call);
    runScriptsByNamePrefix(call.world, call.target.id, call.caller ? call.caller->id : -1, prefix, atOnce);
}

// The target's map scripts whose name begins with the prefix, copied: handing one over can
// run scripts that change the list.
std::vector<MapScript> scriptsWithPrefix(const Actor& target, const std::string& prefix) {
    std::vector<MapScript> matching;
    for (const MapScript& script : target.mapScripts)
        if (startsWith(script.name, prefix)) matching.push_back(script);
    return matching;
}

// Queues the script's actions (or else actions) on the target, to run now when asked or
// when the target is hidden (a hidden actor's own update does not run them).
void handOver(World& world, int32_t targetId, int32_t callerId, const MapScript& script, bool actions, bool atOnce) {
    Actor* target = world.getActor(targetId);
    if (!target) return;
    target->queueMapScriptActions(script, world.getActor(callerId), atOnce || target->isHidden(), actions);
}

// The script's conditions on the target with the caller decide which list is handed over.
void evaluateAndHandOver(World& world, int32_t targetId, int32_t callerId, const MapScript& script, bool atOnce) {
    Actor* target = world.getActor(targetId);
    if (!target) return;
    const bool holds = run_map_scripts_conditions(*target, script, world.getActor(callerId));
    handOver(world, targetId, callerId, script, holds, atOnce);
}

} // namespace
} // namespace actions64to127

void handOverScriptActionsByPrefix(World& world, int32_t targetId, int32_t callerId, const std::string& prefix,
                                   bool atOnce) {
    using namespace actions64to127;
    if (scriptNestingGuard) return;
    const Actor* target = world.getActor(targetId);
    if (!target) return;
    const std::vector<MapScript> matching = scriptsWithPrefix(*target, prefix);
    scriptNestingGuard = true;
    for (const MapScript& script : matching) handOver(world, targetId, callerId, script, true, atOnce);
    scriptNestingGuard = false;
}

void runScriptsByNamePrefix(World& world, int32_t targetId, int32_t callerId, const std::string& prefix,
                            bool atOnce) {
    using namespace actions64to127;
    const Actor* target = world.getActor(targetId);
    if (!target) return;
    const std::vector<MapScript> matching = scriptsWithPrefix(*target, prefix);
    std::vector<MapScript> startRandom;
    for (const MapScript& script : matching)
        if (script.activationType == kActivationStartRandom) startRandom.push_back(script);
    // The pick among the StartRandom scripts does not look at the guard.
    const int32_t picked = pickRandomStartScript(startRandom);
    if (picked >= 0 && static_cast<size_t>(picked) < startRandom.size())
        evaluateAndHandOver(world, targetId, callerId, startRandom[static_cast<size_t>(picked)], atOnce);
    if (scriptNestingGuard) return;
    scriptNestingGuard = true;
    for (const MapScript& script : matching)
        if (script.activationType != kActivationStartRandom)
            evaluateAndHandOver(world, targetId, callerId, script, atOnce);
    scriptNestingGuard = false;
}

void installActions64to127() {
    using namespace actions64to127;
    const std::pair<int32_t, void (*)(const ScriptCall&)> handlers[] = {
        {64, clearLights},        {65, hide},
        {66, show},               {67, toggleInventory},
        {68, fade},               {69, setJointLength},
        {70, tint},               {71, replaceTexture},
        {72, openDocument},       {73, particlesOnSlot},
        {74, pulse},              {75, changeFlagWithNotice},
        {76, wieldItem},          {77, unwieldItem},
        {78, setRestAngle},       {79, turnRestAngle},
        {80, [](const ScriptCall& call) { changeGlobalFlag(call, FlagChange::Set); }},
        {81, [](const ScriptCall& call) { changeGlobalFlag(call, FlagChange::Add); }},
        {82, [](const ScriptCall& call) { changeGlobalFlag(call, FlagChange::Multiply); }},
        {83, setJointForces},     {84, removeAllJoints},
        {85, removeSlotBodyPart}, {86, footStepImage},
        {87, setHiddenFlag},      {88, unwieldAll},
        {90, [](const ScriptCall& call) { changeVariable(call, VariableChange::Set); }},
        {91, [](const ScriptCall& call) { changeVariable(call, VariableChange::Add); }},
        {92, [](const ScriptCall& call) { changeVariable(call, VariableChange::Multiply); }},
        {93, removeActorById},    {94, sayLinesInTurn},
        {95, soundScapeSource},   {96, removeDistanceJoints},
        {97, removeRotateJoints}, {98, stopSound},
        {99, groundFriction},     {102, logLine},
        {103, givePlayerItem},    {104, removePlayerItem},
        {106, runActionsByPrefix}, {107, clearWaitingScripts},
        {109, giveBotItem},       {110, runScriptsByPrefix},
        {112, openContainer},     {114, usePlayerItem},
        {115, useBotItem},        {116, clearMapScripts},
        {117, changeBotRace},     {118, takeFromGround},
        {119, kill},              {122, skipDays},
        {123, mapMarker},         {124, screenText},
        {125, giveEveryRandomItem}, {126, releaseItemOwner},
        {127, timedSpeed},
    };
    for (const auto& entry : handlers) setScriptActionHandler(entry.first, entry.second);
}
