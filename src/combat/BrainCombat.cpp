// Fighting: one frame of an attack task (weapon choice by distance, the distance kept for
// melee and ranged weapons, giving up a lost chase, aiming and the blow), the blow itself
// as the activation of a skill with its critical variants, the time between blows, and
// keeping usable ammunition for the wielded weapon.
//
// The player's own actor runs the same code, but never switches weapons, never gives up a
// target and only walks for melee weapons. The brain never fires the wielded item: every
// blow is a skill whose script does the damage. Random draws come from the global
// generator in the order below, so a fight with a fixed seed repeats exactly.
#include <algorithm>
#include <cmath>
#include <string>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "combat/BrainInternal.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "content/Skill.h"
#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/ModConfig.h"
#include "engine/RandomGenerator.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace {

// Variable index read through getVariable in getAttackInterval; each point of it shortens the time
// between blows by the mod's dexterity multiplier.
constexpr int32_t kDexterity = 7;
// Variable index read in attack; its value plus 1 scales every critical chance of the skill, so a
// value of 1 doubles them.
constexpr int32_t kCriticalChance = 23;

// Gives the item type's AI hint, or a static empty string when the slot is null or its type is
// unknown, so callers can compare the result without null checks.
const std::string& kindOf(const InventorySlot* slot) {
    static const std::string none;
    const ItemType* item = slot ? InfoHandler::getItemType(slot->itemTypeId) : nullptr;
    return item ? item->AIHint : none;
}

// Both hints count as ranged; combatAction also makes a "weapon_ranged_stay" holder keep its place
// once in range and in sight.
bool isRangedKind(const std::string& kind) {
    return kind == "weapon_ranged" || kind == "weapon_ranged_stay";
}

// The player's blow: the first default skill of its race that it has and may use; a
// default skill it lacks is taught on the way.
std::string playerDefaultSkill(Actor& a, const Race& race) {
    // Defaults are tried in race order. A skill the actor lacks is given and then skipped, so it
    // can only be chosen on a later call.
    for (const std::string& name : race.defaultSkills) {
        auto known = std::find_if(a.skills.begin(), a.skills.end(),
                                  [&](const ActorSkill& skill) { return skill.name == name; });
        if (known == a.skills.end()) {
            GiveSkill(&a, name, true);
            continue;
        }
        // A known skill that is not learned, or is unavailable, is passed over; if none qualifies,
        // the empty name leaves this blow without a skill.
        if (known->learned && !known->unavailable) return name;
    }
    return {};
}

} // namespace

bool Brain::wieldsMeleeWeapon() const {
    return owner && kindOf(owner->getWieldedWeapon(true)) == "weapon_melee";
}

bool Brain::wieldsRangedWeapon() const {
    return owner && isRangedKind(kindOf(owner->getWieldedWeapon(true)));
}

// Each frame checks the target, chooses the weapon, moves for the wielded kind, keeps leader
// spacing and finally strikes. Any giveUp ends the frame at once; the chase timeout pops the task
// but still lets this frame fight.
void Brain::combatAction(BrainTask& task, float dt) {
    const Race* racePointer = race();
    if (!owner || !world || !racePointer) return;
    Actor& a = *owner;
    const Race& r = *racePointer;
    const bool player = isPlayer();

    Actor* target = getTaskTarget(task);
    const auto giveUp = [this] {
        popTask();
        lookForEnemies();
    };
    // giveUp pops the current task and looks for new enemies; returning its void result ends the
    // frame.
    if (!target || target->type != ActorBot) return giveUp();
    const double health = target->getVariable(brainvar::kHealth);
    if (health <= 0.0) return giveUp();
    // An invulnerable target at health 1.1 or less counts as beaten, because it can never be
    // brought lower.
    if (target->isInvulnerable() && health <= 1.1) return giveUp();
    // The fight goes on while either side is hostile to the other; it ends only when both
    // relations are 0 or higher.
    if (a.getRelationToSide(target->side) >= 0.0 && target->getRelationToSide(a.side) >= 0.0) return giveUp();
    // From here on the task may be removed; `task` is not read again.

    a.removeFlaggedSpeechLines();
    const float dist = std::sqrt(braingeo::distanceSquared(a.x, a.y, target->x, target->y));
    const Race* targetRace = InfoHandler::getRace(target->raceId, true);
    // The target race's strategy limits the weapon: "melee" forces melee, "ranged" forces ranged,
    // and anything else leaves the choice to distance.
    const std::string strategy = targetRace ? targetRace->attackWithStrategy : std::string();
    const bool meleeOnly = strategy == "melee";
    const bool rangedOnly = strategy == "ranged";

    if (!player) {
        const std::string kind = kindOf(a.getWieldedWeapon(false));
        // Gap between the thresholds: beyond 6 a bot with a melee weapon or no weapon takes a
        // ranged one, and under 4 a ranged or unarmed bot takes melee. At a distance of 5 it keeps
        // whatever it holds.
        if ((dist > 6.0f || rangedOnly) && (kind.empty() || kind == "weapon_melee"))
            a.wieldWeapon("weapon_ranged");
        else if ((dist < 4.0f || meleeOnly) && (kind.empty() || isRangedKind(kind)))
            a.wieldWeapon("weapon_melee");
    }

    combatAnimationTime = 5.0f;
    // Grows every frame and is reset while the target is in sight, so the limit at the chase check
    // measures time spent without sight.
    chaseTime += dt;

    InventorySlot* slot = a.getWieldedWeapon(true);
    if (!slot) return;
    const int32_t weaponTypeId = slot->itemTypeId;
    const ItemType* weapon = InfoHandler::getItemType(weaponTypeId);
    const float meleeRange = weapon ? weapon->meleeRange : 0.0f;
    const float projectileDistance = weapon ? weapon->projectileDistance : 0.0f;
    const std::string weaponKind = weapon ? weapon->AIHint : std::string();

    // A queued skill comes first. Otherwise the player takes its race default and a bot takes a
    // random one of its own skills.
    std::string skillName = peekQueuedSkill();
    if (skillName.empty() && !a.skills.empty()) {
        if (player)
            skillName = playerDefaultSkill(a, r);
        else
            skillName = a.skills[randomInt(0, static_cast<uint32_t>(a.skills.size()))].name;
    }
    // Teaching a default skill may have grown the inventory (the player's skill items).
    slot = a.getWieldedWeapon(false);

    const bool melee = weaponKind == "weapon_melee";
    // Runs after the switch, so a bot that found no weapon of the forced kind gives up instead of
    // fighting with the wrong one.
    if (!player && ((rangedOnly && melee) || (meleeOnly && !melee))) return giveUp();

    const float sight = r.seeDistance + static_cast<float>(a.getVariable(brainvar::kSeeDistanceAdd));
    // Example: seeDistance 10 plus 2 from the variable gives a sight of 12, so a bot quits once
    // the target is beyond 24.
    if (!player && (chaseTime > r.chaseTime || dist > 2.0f * sight)) {
        a.setAiStatusText("Quit attack");
        chaseTime = 0.0f;
        popTask(); // the rest of this frame's fighting still runs
    }

    const bool inSight = isClearSight(a.x, a.y, target->x, target->y, &a.rayIgnoredActors);
    const bool walkable = isClearWalk(a.x, a.y, target->x, target->y, &a.rayIgnoredActors, true);

    const float toGoal = std::sqrt(braingeo::distanceSquared(a.x, a.y, goalX, goalY));
    // 0.1 at the goal, reaching 1 at 4.5 units away; the movement branches below may set it again.
    speedFactor = std::min(1.0f, toGoal * 0.2f + 0.1f);
    float dirX = target->x - a.x;
    float dirY = target->y - a.y;
    setVectorLength(dirX, dirY, 1.0f);

    if (inSight) chaseTime = 0.0f;
    if (dist < 3.0f) enemyScanTimer = 1.0f;

    // Battle cries play only outside melee contact: always with a ranged weapon, with melee beyond
    // 3 units, redrawn every 2 to 3 seconds.
    if (!melee || dist > 3.0f) {
        attackCryTimer -= dt;
        if (attackCryTimer < 0.0f) {
            a.playAnimation(r.randomSoundAnimation, 20.0f, 0.0f, false, false, false, -1, false);
            a.playSound(r.attackSound);
            attackCryTimer = randomFloat(2.0f, 3.0f);
        }
    }

    // On a melee chase the actor faces the next path point, so it looks where it walks rather than
    // through walls.
    if (melee && dist >= 3.0f && !path.empty()) {
        a.setAimX(path.front().x);
        a.setAimY(path.front().y);
    } else {
        a.setAimX(target->x);
        a.setAimY(target->y);
    }

    const float speed = r.moveSpeed;
    if (melee) {
        // Out of reach it walks straight at the target if the way is walkable, and otherwise hands
        // the target to the path finder as a goal.
        if (dist > meleeRange) {
            if (walkable) {
                clearGoal();
                speedFactor = std::min(dist + 1.0f - meleeRange, 1.0f);
                setMoveVector(dirX * speed * speedFactor, dirY * speed * speedFactor);
            } else {
                setGoal(target->x, target->y);
            }
        } else if (dist < meleeRange - 0.6f) {
            clearGoal();
            setMoveVector(-dirX * speed * 0.1f, -dirY * speed * 0.1f);
        } else if (walkable) {
            holdPosition();
        } else {
            setGoal(target->x, target->y);
        }
    } else if (!player) {
        // Example: a projectile distance of 20 gives a preferred distance of 18; at 22 the
        // speedFactor is 4/18 + 0.1, about 0.32.
        const float preferred = projectileDistance > 0.0f ? projectileDistance * 0.9f : 9.0f;
        if (dist > preferred) {
            if (!inSight) {
                setGoalToActor(target);
            } else {
                clearGoal();
                speedFactor = std::min((dist - preferred) / preferred + 0.1f, 1.0f);
                setMoveVector(dirX * speed * speedFactor, dirY * speed * speedFactor);
            }
        } else if (!inSight) {
            setGoalToActor(target);
        } else if (weaponKind == "weapon_ranged_stay") {
            holdPosition();
        } else if (dist < preferred * 0.5f) {
            if (dist < 2.0f) {
                stepAwayFrom(target);
            } else {
                clearGoal();
                speedFactor = std::min(2.0f / dist + 0.1f, 1.0f);
                setMoveVector(-dirX * speed * speedFactor * 0.5f, -dirY * speed * speedFactor * 0.5f);
            }
        } else {
            holdPosition();
        }
    }

    // Overlapping its leader (spacing is the mean of both widths), it subtracts a push of 3% of
    // its speed toward the leader from the move vector.
    if (leaderId != -1) {
        if (const Actor* leader = world->getActor(leaderId)) {
            const float spacing = (a.shapeWidth + leader->shapeWidth) * 0.5f;
            if (braingeo::distanceSquared(a.x, a.y, leader->x, leader->y) < spacing * spacing) {
                float vx = leader->x - a.x;
                float vy = leader->y - a.y;
                setVectorLength(vx, vy, speed * 0.03f);
                clearGoal();
                setMoveVector(moveVectorX - vx, moveVectorY - vy);
            }
        }
    }

    // Blows need sight and an expired cooldown; movement above still ran this frame.
    if (!inSight || a.getVariable(brainvar::kAttackCooldown) > 0.0) return;
    // A race with turnSpeed 0 skips the facing check.
    const bool faced = std::fabs(a.getAimAngleError()) < 0.5 || r.turnSpeed == 0.0f;
    if (melee) {
        if (dist < meleeRange && faced) attack(skillName, target, slot);
        return;
    }
    // A ranged blow needs the target within projectile distance, or no positive projectile
    // distance. The aim is set on the target again and firstAimTimer must have run out.
    if (projectileDistance <= 0.0f || dist < projectileDistance) {
        a.setAimX(target->x);
        a.setAimY(target->y);
        const bool aimed = std::fabs(a.getAimAngleError()) < 0.5 || r.turnSpeed == 0.0f;
        if (aimed && firstAimTimer <= 0.0f) attack(skillName, target, slot);
    }
}

// Turns the skill name into one activation. A hit may be swapped for a critical variant, and a
// used skill sets the cooldown. The queue front is always consumed.
void Brain::attack(const std::string& skillName, Actor* target, const InventorySlot* slot) {
    const Skill* skill = skillName.empty() ? nullptr : InfoHandler::getSkill(skillName);
    if (!skill || !owner) {
        // An unknown queued name would otherwise be offered again at every blow.
        if (!skillName.empty())
            getGameLog().writeLine("Brain: actor " + std::to_string(owner ? owner->id : -1) +
                                   " has no skill named \"" + skillName + "\" to strike with; dropped.");
        if (!queuedSkills.empty()) queuedSkills.erase(queuedSkills.begin());
        return;
    }
    Actor& a = *owner;
    std::string name = skillName;
    // One draw picks at most one variant. Chances form back-to-back intervals scaled by the boost:
    // with 0.1 and 0.05 and a boost of 1, r below 0.1 takes variant 0, r in 0.1 to 0.15 takes
    // variant 1, and anything higher keeps the base skill.
    const float r = randomFloat(0.0f, 1.0f);
    const float boost = 1.0f + static_cast<float>(a.getVariable(kCriticalChance));
    float acc = 0.0f;
    for (size_t i = 0; i < skill->criticalChances.size(); ++i) {
        const float p = skill->criticalChances[i] * boost;
        if (acc <= r && r < acc + p) {
            // The variant name comes from criticalTexts at the same index; a missing entry gives
            // an empty name to activateSkill.
            name = i < skill->criticalTexts.size() ? skill->criticalTexts[i] : std::string();
            break;
        }
        acc += p;
    }
    // The skill's script may change the inventory: only the item type id is kept.
    const int32_t itemTypeId = slot ? slot->itemTypeId : -1;
    const bool used = a.activateSkill(name, target, slot ? &itemTypeId : nullptr);
    if (used) {
        const Race* rc = race();
        const float base = rc ? rc->baseAttackTime : 0.0f;
        const float spread = rc ? rc->attackTimeRandomization : 0.0f;
        // Example: base 1 and spread 0.4 give a time between 0.8 and 1.2, never below 0.01.
        const float time = std::max(base + randomFloat(-spread * 0.5f, spread * 0.5f), 0.01f);
        if (const ItemType* weapon = InfoHandler::getItemType(itemTypeId)) a.playSound(weapon->weaponSound);
        a.setVariable(brainvar::kAttackCooldown, getAttackInterval(time, itemTypeId));
    }
    if (!queuedSkills.empty()) queuedSkills.erase(queuedSkills.begin());
}

// Example: base 1, race multiplier 2 and item multiplier 1 give 0.5. With dexterity 10 and a
// config multiplier of 0.02 it becomes 0.5 − 0.5·0.2 = 0.4, and 0.8 when stunned.
float Brain::getAttackInterval(float baseTime, int32_t itemTypeId) const {
    float t = baseTime;
    const Race* r = race();
    // A race without a multiplier (0, the key's default) would make the time endless and
    // then not a number, and the bot would never strike again.
    if (r && r->weaponSpeedMultiplier > 0.0f) t /= r->weaponSpeedMultiplier;
    if (const ItemType* item = InfoHandler::getItemType(itemTypeId)) t /= item->weaponSpeedMultiplier;
    if (owner) {
        const double dexterity = owner->getVariable(kDexterity);
        t = static_cast<float>(t - t * getModConfig().getDexterityMultiplier() * dexterity);
        if (owner->isStunned()) t *= 2.0f;
    }
    return t;
}

// Checks the selection in three passes: a spent or unusable selection is dropped, the remembered
// index is restored, and otherwise the first stocked usable ammo is chosen. Races with endless
// ammo skip all of it.
void Brain::checkAmmo() {
    if (!owner) return;
    Actor& a = *owner;
    InventorySlot* slot = a.getWieldedWeapon(false);
    const ItemType* weapon = slot ? InfoHandler::getItemType(slot->itemTypeId) : nullptr;
    if (!weapon || weapon->ammoItemIds.empty()) return;
    const Race* r = race();
    if (r && r->endlessAmmo) return;

    const std::vector<int32_t> ammo = weapon->ammoItemIds;
    const int32_t weaponId = slot->itemTypeId;
    const int32_t n = static_cast<int32_t>(ammo.size());
    const auto count = [&](int32_t i) { return a.countItems(ammo[static_cast<size_t>(i)]); };
    const auto usable = [&](int32_t i) {
        const int32_t type = ammo[static_cast<size_t>(i)];
        return InfoHandler::getItemType(type) != nullptr && a.meetsItemCondition(type);
    };

    int32_t sel = a.getSelectedAmmoIndex(weaponId);
    for (int32_t i = 0; i < n; ++i) {
        if (i == sel && (count(i) <= 0 || !usable(i))) {
            a.setSelectedAmmo(weaponId, -1);
            sel = -1;
        }
    }
    if (sel == -1) {
        // try_emplace stores 0 for a weapon not seen before, so the first ammo type is the default
        // to remember.
        const int32_t remembered = a.previousAmmo.try_emplace(weaponId, 0).first->second;
        if (remembered >= 0 && remembered < n && count(remembered) > 0 && usable(remembered)) {
            a.setSelectedAmmo(weaponId, remembered);
            sel = remembered;
        }
    }
    bool found = false;
    // Keeps a valid selection. Without one, it takes the first stocked usable ammo in list order;
    // once sel is set, later entries are not considered.
    for (int32_t i = 0; i < n; ++i) {
        if (i == sel && count(i) > 0 && usable(i)) {
            found = true;
        } else if (usable(i) && count(i) > 0 && sel < 0) {
            a.setSelectedAmmo(weaponId, i);
            sel = i;
            found = true;
        }
    }
    if (found) return;
    // With no usable ammo in stock, the selection is cleared and the weapon is put away.
    a.setSelectedAmmo(weaponId, -1);
    a.unwieldItem(slot, true);
}
