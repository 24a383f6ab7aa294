// The catalogue's actions 192-254: quests, brain orders and visit lists, graphics effects,
// labels, light removal, stuns, poison, fades, music, skills, portraits, the input switch,
// the turning of a bot into an object, and the combat actions the skills of items and
// races run (the melee blow 231, the area blow 232, the aimed shot 234, the volley 244,
// direct damage 245 and the shot at the mouse point 251).
//
// Every handler keeps the one order: guards, then every parameter through the cursor, then
// clamps, then the effect. Blows and shots reach the health loss (ActorReduceHealth) and the
// projectiles (fireProjectile), both of which run scripts: actors are named by id across
// those calls and looked up again afterwards, item types are copied first. A firing loop
// ends at the first projectile the world refuses. Ids 192-199 and 209-218 have no handler.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/Animation.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "combat/Projectile.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptCatalogueReads.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace actions192to254 {
namespace {

using namespace scriptcatalog;

// The grid layer that holds the bots.
constexpr int32_t kBotLayer = 2;
// Variable 55 ("immunetostun") and 56 ("projectileinaccuracy").
constexpr int32_t kImmuneToStunVariable = 55;
// Read as a number from the shooter before every projectile in fireFan, so a script that changes
// it between shots affects the rest of the fan.
constexpr int32_t kProjectileInaccuracyVariable = 56;
// Brain task types: use_actor, act_interested, stop.
constexpr int32_t kTaskUseActor = 4;
constexpr int32_t kTaskActInterested = 12;
constexpr int32_t kTaskStop = 14;
// Idle activities of the visit lists: a random actor of the list, the actors in turn, choose anew.
constexpr int32_t kIdleVisitRandom = 4;
constexpr int32_t kIdleVisitInTurn = 5;
constexpr int32_t kIdleChooseAnew = 6;
// A quarter turn in single precision, widened: the volley's angle is measured from the facing.
constexpr double kQuarterTurn = 1.5707963705062866;
// The lead search: times 0, 0.05, ... below 2 seconds; errors from this on are never kept.
constexpr double kLeadStep = 0.05;
constexpr double kLeadHorizon = 2.0;
constexpr double kLeadErrorLimit = 1000.0;


// Looks up the actor's race through the content handler; the result can be null, and every caller
// in this file checks it before use.
const Race* raceOf(const Actor& actor) { return InfoHandler::getRace(actor.getRaceId(), true); }

// Each one's attitude toward the other's side is above 0.
bool mutuallyFriendly(const Actor& first, const Actor& second) {
    // Both directions must be positive, so one-sided goodwill is not enough: relations of 0.5 one
    // way and 0 the other give false, and the area effects still hit that bot.
    return first.getRelationToSide(second.getSide()) > 0.0 && second.getRelationToSide(first.getSide()) > 0.0;
}

// The ids of the bots of the bot layer within the radius of the actor's position, the
// actor left out, in the world's order. Ids: the effects run scripts.
std::vector<int32_t> botIdsAround(const World& world, const Actor& centre, double radius) {
    std::vector<int32_t> ids;
    // The centre is passed to the radius query as the one to leave out and is also skipped by
    // pointer below; null entries and non-bots are dropped.
    for (Actor* other : world.getActorsInRadius(kBotLayer, centre.getX(), centre.getY(), static_cast<float>(radius), &centre))
        if (other && other != &centre && isBot(*other)) ids.push_back(other->id);
    return ids;
}

// The wielded weapon's item type (the wield-first flag off), copied; false without one.
bool wieldedWeapon(Actor& actor, ItemType& weapon, int32_t& weaponId) {
    // The false argument is the wield-first flag; a missing slot or an undefined item type both
    // give false, leaving weapon and weaponId untouched.
    InventorySlot* slot = actor.getWieldedWeapon(false);
    if (!slot) return false;
    const ItemType* itemType = InfoHandler::getItemType(slot->itemTypeId);
    if (!itemType) return false;
    // Copied by value because callers keep using the weapon after health loss and projectiles have
    // run scripts.
    weapon = *itemType;
    weaponId = slot->itemTypeId;
    return true;
}

// The ammunition the actor has chosen for the weapon, copied; false when the weapon's list
// is empty, the chosen index is outside it or the listed item is not defined.
bool selectedAmmo(Actor& actor, const ItemType& weapon, int32_t weaponId, ItemType& ammo) {
    if (weapon.ammoItemIds.empty()) return false;
    const int32_t index = actor.getSelectedAmmoIndex(weaponId);
    // Example: with two listed ammo ids, the selected indices 0 and 1 are accepted, while 2 or -1
    // give false.
    if (index < 0 || static_cast<size_t>(index) >= weapon.ammoItemIds.size()) return false;
    const ItemType* itemType = InfoHandler::getItemType(weapon.ammoItemIds[static_cast<size_t>(index)]);
    if (!itemType) return false;
    ammo = *itemType;
    return true;
}

// The direction of a blow from the attacker to the hit actor: of length 1, or two random
// values in [-0.5, 0.5) when the two stand (almost) on one point.
void blowDirection(const Actor& from, const Actor& to, double& dx, double& dy) {
    const float fx = to.getX() - from.getX();
    const float fy = to.getY() - from.getY();
    // Each axis is tested on its own, so this is a square of half-width 0.05, not a circle; in
    // this case the returned direction is random and generally not of length 1.
    if (std::fabs(fx) < 0.05f && std::fabs(fy) < 0.05f) {
        dx = randomFloat(-0.5f, 0.5f);
        dy = randomFloat(-0.5f, 0.5f);
        return;
    }
    dx = fx;
    dy = fy;
    // Scaled to length 1: a difference of (3, 4) becomes (0.6, 0.8).
    setVectorLengthD(dx, dy, 1.0);
}

// A blow of the weapon: the health loss, then the hit actor's race's hit sound at it.
void landBlow(World& world, int32_t victimId, int32_t attackerId, double damage, double dx, double dy,
              const ItemType& weapon, const std::string& hitScript) {
    // The victim is named by id and fetched here because callers may hold ids whose actors an
    // earlier blow's scripts removed.
    Actor* victim = world.getActor(victimId);
    if (!victim) return;
    HealthChange change;
    change.amount = damage;
    change.hitX = victim->getX();
    change.hitY = victim->getY();
    change.impulseX = dx;
    change.impulseY = dy;
    change.damageType = weapon.damageType;
    change.hitScript = hitScript;
    change.applyDifficulty = true;
    // The attacker is also looked up by id and may be null here, in which case the health loss
    // runs without one.
    ActorReduceHealth(*victim, world.getActor(attackerId), change);
    // Fetched again because ActorReduceHealth runs the hit script and the death handling, which
    // may remove the victim; no sound is played then.
    victim = world.getActor(victimId);
    if (!victim) return;
    if (const Race* race = raceOf(*victim)) victim->playSound(race->hitSound);
}

// The start point of a shot: the actor's position for a slot of -1 or below, else the
// position of the body part that holds the slot.
void shotStart(const Actor& shooter, int32_t slot, double& x, double& y) {
    // Any slot of -1 or below means the shooter's own position, not only -1 itself.
    if (slot <= -1) {
        x = shooter.getX();
        y = shooter.getY();
        return;
    }
    const int32_t partId = shooter.findBodyPartIdBySlot(slot);
    x = shooter.getBodyPartX(partId);
    y = shooter.getBodyPartY(partId);
}

// The shots of actions 234 and 251: count projectiles around the base angle, each turned by
// the shooter's and the weapon's random spread and the offset, which grows by the spread.
// Ends at the first projectile the world refuses.
void fireFan(World& world, int32_t shooterId, double count, double spread, double baseAngle, double startX,
             double startY, const ItemType& weapon, const ItemType& ammo, const std::string& hitScript, double life,
             double range) {
    // The fan is centred on the base angle: 3 shots with a spread of 0.1 get offsets -0.1, 0 and
    // 0.1, and a single shot gets 0.
    double offset = (count - 1.0) * spread * -0.5;
    // The count is a double and is compared against whole numbers, so 2.5 fires 3 projectiles (0,
    // 1, 2) and a count of 0 or below fires none.
    for (int64_t made = 0; static_cast<double>(made) < count; ++made) {
        // The shooter is looked up every round because each projectile launch can run scripts.
        Actor* shooter = world.getActor(shooterId);
        if (!shooter) return;
        const double own = shooter->getVariable(kProjectileInaccuracyVariable);
        const double inaccuracy = weapon.projectileInaccuracy;
        // Two independent uniform draws per projectile: one within the shooter's variable 56, one
        // within the weapon's own inaccuracy, both added to the fan offset.
        const double angle = baseAngle + randomDouble(-own, own) + randomDouble(-inaccuracy, inaccuracy) + offset;
        const double speed = weapon.projectileSpeed;
        // The same speed is used on both axes, so every projectile leaves at the weapon's
        // projectile speed; the argument after the prop-on-hit flag is true here and false in the
        // volley.
        Actor* shot = fireProjectile(world, *shooter, hitScript, weapon, ammo, std::string(),
                                     weapon.projectileAffectedByGravity, weapon.projectileVisible, true,
                                     weapon.ammoMakePropOnHit, true, startX, startY, std::cos(angle) * speed,
                                     std::sin(angle) * speed, life, range);
        // The offset only advances after a successful launch, and a refusal ends the fan with the
        // remaining shots unfired.
        if (!shot) return;
        offset += spread;
    }
}

// ---- quests, formation, looks ----

void completeQuest(const ScriptCall& call) {
    // The quest name is read before its state; the order of reads is the order of the script's
    // parameters.
    const std::string quest = readText(call);
    const std::string state = readText(call);
    getSinglePlayer().completeQuest(quest, state);
}

// Action 201 passes true for forwardOnly and action 202 passes false; both read the same two
// texts.
void setQuestState(const ScriptCall& call, bool forwardOnly) {
    const std::string quest = readText(call);
    const std::string state = readText(call);
    getSinglePlayer().setQuestState(quest, state, forwardOnly);
}

void followFormation(const ScriptCall& call) {
    // Without a brain nothing is read, so both parameters stay unconsumed.
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    const double degrees = readNumber(call);
    const double distance = readNumber(call);
    // The angle arrives in degrees and is converted to radians, then both values are narrowed to
    // float for the brain.
    brain->setFollowFormation(static_cast<float>(degrees * kDegreesToRadians), static_cast<float>(distance));
}

void graphicsEffect(const ScriptCall& call) {
    const int32_t effect = readInt(call);
    if (effect < 0 || effect > 2)
        reportError("setGraphicsEffect: must be between 0 and 2, was: " + std::to_string(effect), false);
    call.target.setGraphicsEffect(static_cast<uint8_t>(effect));
    // After the effect is stored, the body part tree is updated starting at the root part.
    actor_update_body_part(&call.target, call.target.getRootBodyPart());
}

void steeredByPointer(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    // Any true flag is stored as 1 and false as 0.
    brain->steeredByPointer = readFlag(call) ? 1 : 0;
}

void relationGroup(const ScriptCall& call) {
    // Non-bots are left alone and, as this guard comes first, the text is not read for them.
    if (!isBot(call.target)) return;
    call.target.setRelationGroup(readText(call));
}

void changeAltitude(const ScriptCall& call) {
    // Only the change is clamped, not the result: an altitude of 150 raised by 50 becomes 200
    // here, and a change of 300 is cut to 100.
    const double change = clampNumber(readNumber(call), -100.0, 100.0);
    call.target.setAltitude(call.target.getAltitude() + change);
}

void setAltitude(const ScriptCall& call) {
    // Action 238 clamps the absolute altitude to [-100, 100], unlike action 207, which clamps only
    // the change.
    call.target.setAltitude(clampNumber(readNumber(call), -100.0, 100.0));
}

void wander(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    // The task list is emptied first so the wander order is not queued behind earlier tasks.
    brain->clearTasks();
    brain->wanderNearby();
}

void toggleLabel(const ScriptCall& call) { call.target.toggleLabel(); }
// The text is stored as read; an empty text is passed on as it is, and clearing is action 221's
// job.
void setLabel(const ScriptCall& call) { call.target.setLabelText(readText(call)); }
void clearLabel(const ScriptCall& call) { call.target.clearLabelText(); }

void removeLight(const ScriptCall& call) {
    const int32_t red = readInt(call);
    const int32_t green = readInt(call);
    const int32_t blue = readInt(call);
    const double radius = readNumber(call);
    const bool flag = readFlag(call);
    // The argument order differs from the read order: the flag, as 1 or 0, goes before the radius.
    call.target.removeAttachedLight(red, green, blue, flag ? 1 : 0, radius);
}

// ---- brain orders and visit lists ----

void taskOnActor(const ScriptCall& call, int32_t taskType, bool readTime) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    // The actor id is read, and for action 223 the time too, before the null check, so the cursor
    // moves past all parameters even when the actor is missing.
    Actor* actor = getScriptActor(readInt(call));
    const double time = readTime ? readNumber(call) : 0.0;
    if (!actor) return;
    brain->clearTasks();
    // Action 224 passes a time of 0; the two float zeros and the false flag are the same for both
    // orders.
    brain->addTask(taskType, actor, 0.0f, 0.0f, static_cast<float>(time), false);
}

void stopOrder(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    const double time = readNumber(call);
    brain->clearTasks();
    // The stop task has no actor, and its time is read as a number and narrowed to float.
    brain->addTask(kTaskStop, nullptr, 0.0f, 0.0f, static_cast<float>(time), false);
}

void visitActors(const ScriptCall& call, int32_t activity, bool clampTime) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    double time = readNumber(call);
    // All five ids are always read, even those past the first unknown one, to keep the cursor
    // aligned.
    int32_t ids[5];
    for (int32_t& id : ids) id = readInt(call);
    // Only action 239 clamps the time, to [0, 100000]; action 225 passes it unclamped.
    if (clampTime) time = clampNumber(time, 0.0, 100000.0);
    std::vector<int32_t> found;
    // Ids with no actor are dropped and duplicates are kept; the list stores each actor's real id,
    // not the id the script gave.
    for (int32_t id : ids)
        if (const Actor* actor = getScriptActor(id)) found.push_back(actor->id); // -1: the player's own id
    if (found.empty()) {
        // With no actor found the brain goes back to choosing anew with a time of 0, and its
        // previous visit list is left as it was.
        brain->setIdleActivity(kIdleChooseAnew, 0.0f);
        return;
    }
    brain->setIdleActivity(activity, static_cast<float>(time));
    // The list is replaced after the activity is set, so the new activity starts with the actors
    // just found.
    brain->visitList = found;
}

// ---- stuns ----

bool immuneToStun(const Actor& actor) {
    // Only bots can be immune, so the player and objects are always stunned.
    if (!isBot(actor)) return false;
    const Race* race = raceOf(actor);
    // Either the race's immunity flag or a nonzero variable 55 on the actor is enough; a missing
    // race falls back to the variable alone.
    return (race && race->immuneToStun) || actor.getVariable(kImmuneToStunVariable) != 0.0;
}

void stun(const ScriptCall& call) {
    // Action 226 reads the seconds before the immunity test, so the parameter is consumed even for
    // an immune target.
    const double seconds = readNumber(call);
    if (immuneToStun(call.target)) return;
    call.target.stun(static_cast<float>(seconds));
}

void stunReadingLate(const ScriptCall& call) {
    if (immuneToStun(call.target)) return;
    // Action 233 reads the seconds only after the test, so for an immune target the parameter
    // stays unread.
    call.target.stun(static_cast<float>(readNumber(call)));
}

void stunAround(const ScriptCall& call) {
    // The radius is clamped to [0, 100]; the stun length is passed on unclamped.
    const double radius = clampNumber(readNumber(call), 0.0, 100.0);
    const double seconds = readNumber(call);
    for (int32_t id : botIdsAround(call.world, call.target, radius)) {
        Actor* bot = call.world.getActor(id);
        // Friendliness is judged against the acting target, the centre of the radius, and each bot
        // is fetched again by its id.
        if (!bot || mutuallyFriendly(*bot, call.target) || immuneToStun(*bot)) continue;
        bot->stun(static_cast<float>(seconds));
    }
}

void blockBlows(const ScriptCall& call) {
    const int32_t count = readInt(call);
    const double time = readNumber(call);
    // Neither the count nor the time is clamped before being stored.
    call.target.setBlockedAttackCount(count);
    call.target.setBlockedAttackTime(static_cast<float>(time));
}

// The stun time is zeroed with true, whereas turnIntoObject passes false and ends the stun itself.
void endStunTime(const ScriptCall& call) { call.target.setStunTime(0.0f, true); }

// ---- fades, music, skills, portraits, input ----

void fadeScreen(const ScriptCall& call) {
    const double duration = readNumber(call);
    uint32_t colour = 0;
    // Four bytes are read, the first into the lowest 8 bits: 255, 0, 0, 128 gives 0x800000FF; each
    // value is masked, so 300 becomes 44.
    for (int32_t shift = 0; shift < 32; shift += 8)
        colour |= (static_cast<uint32_t>(readInt(call)) & 0xffu) << shift;
    const double hold = readNumber(call);
    const std::string text = readText(call);
    // The duration is narrowed to float while the hold time is passed as a double.
    getSinglePlayer().fadeScreen(static_cast<float>(duration), colour, hold, text);
}

void screenFadeTime(const ScriptCall& call) {
    getSinglePlayer().setScreenFadeTime(static_cast<float>(readNumber(call)));
}

void playMusic(const ScriptCall& call) {
    const std::string name = readText(call);
    const bool flag = readFlag(call);
    getSinglePlayer().playMusicTrack(name, flag);
}

void fadeOutMusic(const ScriptCall&) { getSinglePlayer().fadeOutMusic(); }

// The target when it is a bot, else the player (null without one).
Actor* botOrPlayer(const ScriptCall& call) { return isBot(call.target) ? &call.target : call.player; }

void giveSkill(const ScriptCall& call) {
    const std::string name = readText(call);
    // The skill name is read first, so it is consumed even when there is neither a bot target nor
    // a player.
    if (Actor* actor = botOrPlayer(call)) GiveSkill(actor, name, false);
}

void forgetSkill(const ScriptCall& call) {
    const std::string name = readText(call);
    if (Actor* actor = botOrPlayer(call)) actor->forgetSkill(name);
}

void setPortrait(const ScriptCall& call) {
    if (!isBot(call.target)) return;
    // An empty name clears the portrait; otherwise the folder is prefixed with backslashes, so
    // "a.png" is stored as "graphics\portraits\a.png".
    const std::string name = readText(call);
    // The text is only stored: the picture is opened through the content folders' resolver.
    call.target.setPortrait(name.empty() ? std::string() : "graphics\\portraits\\" + name);
}

void inputSwitch(const ScriptCall& call) {
    const bool flag = readFlag(call);
    // The flag is read even when the world has no view, in which case the switch does nothing.
    if (View* view = call.world.view) view->setInputEnabled(flag);
}

void turnIntoObject(const ScriptCall& call) {
    if (!isBot(call.target)) return;
    const double density = readNumber(call);
    Actor& target = call.target;
    // The display name is written into the name while the actor is still a bot.
    target.setName(target.getDisplayName(true));
    // The stun ends while the actor is still a bot: the stun's end (its tint or the race's
    // end script) is a bot's alone.
    target.setStunTime(0.0f, false);
    target.endStun();
    // Only after the stun has ended does the type change; the density then comes from the script's
    // number, narrowed to float.
    target.setType(ActorObject);
    target.setDensity(static_cast<float>(density));
    // Every animation not marked deleted is frozen at speed 0 with power 1, and one named
    // "default" is renamed to "stoppeddef".
    for (Animation& animation : target.animations) {
        if (animation.deleted) continue;
        animation.speed = 0.0f;
        animation.power = 1.0f;
        if (animation.name == "default") animation.name = "stoppeddef";
    }
    target.extentFixed = 0;
}

// ---- poison ----

// The amount 0 stands for the sum of the caller's wielded weapon's melee damages.
double poisonDose(Actor& caller, double factor, double amount) {
    // The zero is a sentinel: with melee damages 3 and 4 and a factor of 0.5 the dose is 3.5;
    // without a wielded weapon it stays 0, so the dose is 0.
    if (amount == 0.0) {
        ItemType weapon;
        int32_t weaponId = -1;
        if (wieldedWeapon(caller, weapon, weaponId))
            for (float damage : weapon.meleeDamage) amount += damage;
    }
    return amount * factor;
}

bool immuneToPoison(const Actor& actor) {
    // As with stuns, only bots can be immune, and then only through their race's flag; there is no
    // per-actor variable for poison.
    if (!isBot(actor)) return false;
    const Race* race = raceOf(actor);
    return race && race->immuneToPoison;
}

void poison(const ScriptCall& call) {
    // Without a caller nothing is read, and all three numbers stay on the cursor.
    if (!call.caller) return;
    const double factor = readNumber(call);
    const double duration = readNumber(call);
    const double amount = readNumber(call);
    if (immuneToPoison(call.target)) return;
    // The caller is recorded as the poison's source, and the dose uses the caller's weapon.
    call.target.addPoison(static_cast<float>(duration), call.caller->id, poisonDose(*call.caller, factor, amount));
    call.target.playSound("poisoned");
}

void poisonAround(const ScriptCall& call) {
    if (!call.caller) return;
    const double radius = clampNumber(readNumber(call), 0.0, 100.0);
    const double factor = readNumber(call);
    const double duration = readNumber(call);
    const double amount = readNumber(call);
    // The dose is computed once from the caller's weapon and shared by every bot in range.
    const double dose = poisonDose(*call.caller, factor, amount);
    for (int32_t id : botIdsAround(call.world, call.target, radius)) {
        Actor* bot = call.world.getActor(id);
        if (!bot || mutuallyFriendly(*bot, call.target) || immuneToPoison(*bot)) continue;
        // Here the source recorded is the acting target, the centre of the radius, while the dose
        // still comes from the caller's weapon.
        bot->addPoison(static_cast<float>(duration), call.target.id, dose);
        bot->playSound("poisoned");
    }
}

void clearPoison(const ScriptCall& call) { call.target.clearPoison(); }

void clearPartyPoison(const ScriptCall& call) {
    if (!call.player) return;
    // The party is every bot whose brain names the player as its leader; other actors and the
    // player are skipped in this loop.
    for (Actor* actor : call.world.actors) {
        if (!actor || !isBot(*actor) || actor == call.player) continue;
        const Brain* brain = actor->getBrain();
        if (brain && brain->leaderId == call.player->id) actor->clearPoison();
    }
    // The player's own poison is cleared after the followers'.
    call.player->clearPoison();
}

// ---- ammunition ----

void useAmmo(const ScriptCall& call) {
    const double count = readNumber(call);
    const bool useCaller = readFlag(call);
    // The flag chooses the caller when true and the target when false; a missing caller ends the
    // action after both reads.
    Actor* actor = useCaller ? call.caller : &call.target;
    if (!actor) return;
    ItemType weapon, ammo;
    int32_t weaponId = -1;
    if (!wieldedWeapon(*actor, weapon, weaponId) || !selectedAmmo(*actor, weapon, weaponId, ammo)) return;
    // Ammunition marked endless is never removed.
    if (ammo.endlessAmmo) return;
    // The count is passed both truncated and as the original number: 2.7 gives 2 and 2.7.
    actor->removeItemsOfType(ammo.id, truncateToInt(count), count);
}

void chooseAmmo(const ScriptCall& call) {
    const std::string name = readText(call);
    // A negative id is the lookup's answer for an unknown name, which is reported and ends the
    // action.
    const int32_t ammoId = InfoHandler::getItemTypeIdByName(name);
    if (ammoId < 0) {
        reportError("ERROR: Script: SelectAmmo: no such item: " + name, false);
        return;
    }
    ItemType weapon;
    int32_t weaponId = -1;
    if (!wieldedWeapon(call.target, weapon, weaponId)) return;
    // The first matching index is selected; when the wielded weapon does not list that ammunition,
    // nothing changes and no error is reported.
    for (size_t index = 0; index < weapon.ammoItemIds.size(); ++index) {
        if (weapon.ammoItemIds[index] != ammoId) continue;
        call.target.setSelectedAmmo(weaponId, static_cast<int32_t>(index));
        return;
    }
}

// ---- blows and shots ----

void meleeBlow(const ScriptCall& call) {
    if (!call.caller) return;
    const double multiplier = readNumber(call);
    const double armourFactor = readNumber(call);
    const double push = readNumber(call);
    const std::string hitScript = readText(call);
    Actor& caller = *call.caller;
    Actor& target = call.target;
    ItemType weapon;
    int32_t weaponId = -1;
    if (!wieldedWeapon(caller, weapon, weaponId)) return;
    const float dx = target.getX() - caller.getX();
    const float dy = target.getY() - caller.getY();
    // The reach is the weapon's melee range plus 0.1, in float: a range of 1.5 gives 1.6, and a
    // distance of exactly 1.6 misses because the test is strict.
    const float reach = static_cast<float>(static_cast<double>(weapon.meleeRange) + 0.1);
    // Written as a negated comparison so that a NaN distance also ends the blow.
    if (!(dx * dx + dy * dy < reach * reach)) return;
    // The armour factor from the script goes into the hit computation, and the multiplier scales
    // its result.
    const double damage = computeHitDamage(target, weapon, &caller, armourFactor) * multiplier;
    double dirX = 0.0, dirY = 0.0;
    blowDirection(caller, target, dirX, dirY);
    const int32_t targetId = target.id;
    landBlow(call.world, targetId, caller.id, damage, dirX, dirY, weapon, hitScript);
    // A push of 0 gives no impulse; otherwise the target is looked up again, as the blow's scripts
    // may have removed it.
    if (push == 0.0) return;
    if (Actor* pushed = call.world.getActor(targetId))
        pushed->applyImpulse(dirX * push, dirY * push, pushed->getX(), pushed->getY());
}

void areaBlow(const ScriptCall& call) {
    const double radius = clampNumber(readNumber(call), 0.0, 100.0);
    const double multiplier = readNumber(call);
    const std::string hitScript = readText(call);
    ItemType weapon;
    int32_t weaponId = -1;
    // Action 232 strikes from the acting target with its own wielded weapon, using an armour
    // factor of 1.
    if (!wieldedWeapon(call.target, weapon, weaponId)) return;
    const int32_t attackerId = call.target.id;
    for (int32_t id : botIdsAround(call.world, call.target, radius)) {
        // The attacker and each bot are fetched by id every round, because the previous blow's
        // scripts may have removed either.
        Actor* attacker = call.world.getActor(attackerId);
        Actor* bot = call.world.getActor(id);
        if (!attacker || !bot || mutuallyFriendly(*bot, *attacker)) continue;
        const double damage = computeHitDamage(*bot, weapon, attacker, 1.0) * multiplier;
        double dirX = 0.0, dirY = 0.0;
        blowDirection(*attacker, *bot, dirX, dirY);
        landBlow(call.world, id, attackerId, damage, dirX, dirY, weapon, hitScript);
    }
}

void aimedShot(const ScriptCall& call) {
    if (!call.caller) return;
    const double count = readNumber(call);
    const double minLead = readNumber(call);
    const double maxLead = readNumber(call);
    const double spread = readNumber(call);
    const int32_t slot = readInt(call);
    const std::string hitScript = readText(call);
    // The lead factor is drawn before any guard, so the generator advances even when nothing is
    // fired.
    const double lead = randomDouble(minLead, maxLead);
    Actor& caller = *call.caller;
    Actor& target = call.target;
    ItemType weapon, ammo;
    int32_t weaponId = -1;
    if (!wieldedWeapon(caller, weapon, weaponId)) return;
    double startX = 0.0, startY = 0.0;
    shotStart(caller, slot, startX, startY);
    const double vx = target.getVelocityX(), vy = target.getVelocityY();
    const double speed = weapon.projectileSpeed;
    // The best error starts at the limit, so when no sample comes under 1000 the best time stays 0
    // and the shot aims at the target's current position.
    double bestTime = 0.0, bestError = kLeadErrorLimit;
    for (double t = 0.0; t < kLeadHorizon; t += kLeadStep) {
        const double ex = target.getX() + vx * t - startX;
        const double ey = target.getY() + vy * t - startY;
        // Compares where the target will be at time t with how far a projectile travels by then: a
        // still target 10 away and a speed of 20 give an error of 0 at t = 0.5.
        const double error = std::fabs(std::sqrt(ex * ex + ey * ey) - speed * t);
        if (error < bestError) {
            bestError = error;
            bestTime = t;
        }
    }
    // The lead scales the predicted movement: 0 aims at the target's current spot, 1 at the
    // predicted meeting point, and 0.5 halfway between.
    const double aimX = target.getX() + vx * bestTime * lead;
    const double aimY = target.getY() + vy * bestTime * lead;
    // The ammunition is checked only after the lead search, and without valid ammunition nothing
    // is fired.
    if (!selectedAmmo(caller, weapon, weaponId, ammo)) return;
    // The differences are narrowed to float before atan2, so the base angle has single precision.
    const double base = std::atan2(static_cast<float>(aimY - startY), static_cast<float>(aimX - startX));
    fireFan(call.world, caller.id, count, spread, base, startX, startY, weapon, ammo, hitScript,
            weapon.projectileLife, weapon.projectileDistance);
}

void volley(const ScriptCall& call) {
    const double count = readNumber(call);
    const double degrees = readNumber(call);
    const std::string weaponName = readText(call);
    const std::string ammoName = readText(call);
    const std::string hitScript = readText(call);
    const bool absolute = readFlag(call);
    const ItemType* weaponType = InfoHandler::getItemType(InfoHandler::getItemTypeIdByName(weaponName));
    const ItemType* ammoType = InfoHandler::getItemType(InfoHandler::getItemTypeIdByName(ammoName));
    // When either name has no defined item type, no projectile is fired.
    if (!weaponType || !ammoType) return;
    const ItemType weapon = *weaponType, ammo = *ammoType;
    double angle = degrees * kDegreesToRadians;
    // Without the absolute flag the angle is relative to the target's facing turned by a quarter;
    // with it, the script's angle is used as it is.
    if (!absolute) angle += call.target.getAngle() + kQuarterTurn;
    const double speed = weapon.projectileSpeed;
    const int32_t shooterId = call.target.id;
    // Every projectile of the volley shares one angle and starts at the shooter's current
    // position, with neither spread nor the inaccuracy draws of fireFan.
    for (int64_t made = 0; static_cast<double>(made) < count; ++made) {
        Actor* shooter = call.world.getActor(shooterId);
        if (!shooter) return;
        Actor* shot = fireProjectile(call.world, *shooter, hitScript, weapon, ammo, std::string(),
                                     weapon.projectileAffectedByGravity, weapon.projectileVisible, true,
                                     weapon.ammoMakePropOnHit, false, shooter->getX(), shooter->getY(),
                                     std::cos(angle) * speed, std::sin(angle) * speed, weapon.projectileLife,
                                     weapon.projectileDistance);
        if (!shot) return;
    }
}

void directDamage(const ScriptCall& call) {
    if (!call.caller) return;
    const double damage = readNumber(call);
    const std::string hitScript = readText(call);
    // The change sets no impulse and no damage type, only the amount, the hit point, the script
    // and the difficulty flag.
    HealthChange change;
    change.amount = damage;
    change.hitX = call.target.getX();
    change.hitY = call.target.getY();
    change.hitScript = hitScript;
    change.applyDifficulty = true;
    const int32_t targetId = call.target.id;
    // The caller is passed as it is; the target is looked up again by id afterwards because the
    // health loss runs scripts.
    ActorReduceHealth(call.target, call.caller, change);
    Actor* target = call.world.getActor(targetId);
    if (!target) return;
    if (const Race* race = raceOf(*target)) target->playSound(race->hitSound);
}

void mousePointShot(const ScriptCall& call) {
    if (!call.caller) return;
    const double count = readNumber(call);
    const double unusedLow = readNumber(call);
    const double unusedHigh = readNumber(call);
    const double spread = readNumber(call);
    const int32_t slot = readInt(call);
    const std::string hitScript = readText(call);
    (void)randomDouble(unusedLow, unusedHigh); // kept: the draw advances the generator
    Actor& caller = *call.caller;
    ItemType weapon, ammo;
    int32_t weaponId = -1;
    if (!wieldedWeapon(caller, weapon, weaponId)) return;
    View* view = call.world.view;
    if (!view) return;
    // The view's mouse position is narrowed to float for both projections.
    const float mouseX = static_cast<float>(view->mouseX), mouseY = static_cast<float>(view->mouseY);
    // Two projections: the first, onto height 0, finds the ground point whose floor height is
    // looked up; the second projects the mouse onto that floor height.
    const vmath::Vector3 onGround = view->screenToWorld(mouseX, mouseY, 0.0f);
    const float floor = call.world.getFloorHeightAt(onGround.x, onGround.y);
    const vmath::Vector3 aim = view->screenToWorld(mouseX, mouseY, floor);
    double startX = 0.0, startY = 0.0;
    // The start point is worked out before the ammunition check, as in action 234.
    shotStart(caller, slot, startX, startY);
    if (!selectedAmmo(caller, weapon, weaponId, ammo)) return;
    const double base = std::atan2(static_cast<float>(aim.y - startY), static_cast<float>(aim.x - startX));
    // Unlike action 234, which uses the weapon's values alone, the life and range here are the
    // larger of the weapon's and the ammunition's.
    const double life = std::max<double>(weapon.projectileLife, ammo.projectileLife);
    const double range = std::max<double>(weapon.projectileDistance, ammo.projectileDistance);
    fireFan(call.world, caller.id, count, spread, base, startX, startY, weapon, ammo, hitScript, life, range);
}

} // namespace
} // namespace actions192to254

void installActions192to254() {
    using namespace actions192to254;
    // Each pair maps a catalogue action id to its handler; the lambdas bind the fixed arguments of
    // the shared handlers.
    const std::pair<int32_t, void (*)(const ScriptCall&)> handlers[] = {
        {200, completeQuest},
        {201, [](const ScriptCall& call) { setQuestState(call, true); }},
        {202, [](const ScriptCall& call) { setQuestState(call, false); }},
        {203, followFormation},   {204, graphicsEffect},
        {205, steeredByPointer},  {206, relationGroup},
        {207, changeAltitude},    {208, wander},
        {219, toggleLabel},       {220, setLabel},
        {221, clearLabel},        {222, removeLight},
        {223, [](const ScriptCall& call) { taskOnActor(call, kTaskActInterested, true); }},
        {224, [](const ScriptCall& call) { taskOnActor(call, kTaskUseActor, false); }},
        {225, [](const ScriptCall& call) { visitActors(call, kIdleVisitRandom, false); }},
        {226, stun},              {227, stopOrder},
        {228, fadeScreen},        {229, screenFadeTime},
        {230, giveSkill},         {231, meleeBlow},
        {232, areaBlow},          {233, stunReadingLate},
        {234, aimedShot},         {235, useAmmo},
        {236, chooseAmmo},        {237, playMusic},
        {238, setAltitude},
        {239, [](const ScriptCall& call) { visitActors(call, kIdleVisitInTurn, true); }},
        {240, poison},            {241, poisonAround},
        {242, clearPoison},       {243, clearPartyPoison},
        {244, volley},            {245, directDamage},
        {246, fadeOutMusic},      {247, stunAround},
        {248, blockBlows},        {249, endStunTime},
        {250, forgetSkill},       {251, mousePointShot},
        {252, setPortrait},       {253, inputSwitch},
        {254, turnIntoObject},
    };
    // Each pair is registered with the dispatcher in table order.
    for (const auto& entry : handlers) setScriptActionHandler(entry.first, entry.second);
}
