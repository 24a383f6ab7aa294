// The skills an actor knows: learning (with the player's skill item in a quick slot),
// forgetting, replacing, the availability check and using a skill.
#include <cstdint>

#include "actor/Actor.h"
#include "content/ItemType.h"
#include "content/Skill.h"
#include "engine/GameLog.h"
#include "engine/RandomGenerator.h"
#include "script/ConditionText.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"

namespace {

// Inventory indices 151 to 190 inclusive: 40 quick slots for skill items.
constexpr int32_t kFirstSkillQuickSlot = 151;
constexpr int32_t kLastSkillQuickSlot = 190;
// Seconds until a skill's availability is checked again; set on every check.
constexpr double kRecheckSeconds = 1.1;

void logMissingSkill(const std::string& name) {
    getGameLog().writeText("Actor: Trying to activate skill " + name + " but it doesn't exist.\n");
}

// The slot holds items (count above 0) of an item type made for the skill.
bool holdsSkillItem(const InventorySlot& slot, const std::string& skillName) {
    // A slot whose item type is unknown does not count as holding the item.
    if (slot.count <= 0) return false;
    const ItemType* itemType = InfoHandler::getItemType(slot.itemTypeId);
    return itemType && itemType->skillName == skillName;
}

} // namespace

// An unknown name is reported and changes nothing. Otherwise every entry with the name is marked
// learned, or one new entry is added. The player alone also gets the skill's item, unless an
// inventory slot already holds it.
void GiveSkill(Actor* actor, const std::string& name, bool fromRace) {
    const Skill* def = InfoHandler::getSkill(name);
    if (!def) {
        reportError("GiveSkill: " + name + " is unknown.", true);
        return;
    }
    bool known = false;
    for (ActorSkill& skill : actor->skills) {
        if (skill.name != name) continue;
        known = true;
        skill.learned = 1;
        actor->checkSkillConditions(skill);
        // A skill given outside the race stays when the race's skills are given again.
        if (!fromRace) skill.fromRace = 0;
    }
    if (!known) {
        ActorSkill skill;
        skill.name = name;
        skill.cooldown = 0.0;
        // The skill starts out unavailable; checkSkillConditions on the next line settles the real
        // value.
        skill.unavailable = 1;
        skill.recheckTime = 0.0;
        skill.fromRace = fromRace ? 1 : 0;
        skill.learned = 1;
        actor->checkSkillConditions(skill);
        actor->skills.push_back(skill);
    }

    if (!isPlayerActorId(actor->id) || def->skillItem < 0) return;
    for (const InventorySlot& slot : actor->inventory)
        if (holdsSkillItem(slot, name)) return;
    for (int32_t index = kFirstSkillQuickSlot; index <= kLastSkillQuickSlot; ++index) {
        // Grows the inventory as needed before the slot at this index is used.
        actor->ensureInventorySize(index);
        InventorySlot& slot = actor->inventory[static_cast<size_t>(index)];
        // The first slot that is neither linked nor holding items takes the skill item. If all 40
        // are taken, no item is given.
        if (slot.linkedSlot < 0 && slot.count < 1) {
            slot.itemTypeId = def->skillItem;
            slot.count = 1;
            slot.wielded = 0;
            return;
        }
    }
}

// Only the first entry with the name is changed. It stays in the list with learned set to 0, and
// every slot holding its item is emptied.
void Actor::forgetSkill(const std::string& name) {
    for (ActorSkill& skill : skills) {
        if (skill.name != name) continue;
        skill.learned = 0;
        for (InventorySlot& slot : inventory)
            if (holdsSkillItem(slot, name)) slot.count = 0;
        return;
    }
}

void Actor::replaceSkill(const std::string& oldName, const std::string& newName) {
    const Skill* def = InfoHandler::getSkill(newName);
    if (!def) return;
    // The slots are switched before forgetSkill runs. A slot now holding the new skill's item no
    // longer matches the old name, so forgetSkill leaves it alone, and GiveSkill finds it and adds
    // no second item. A new skill without an item empties these slots instead.
    for (InventorySlot& slot : inventory) {
        if (!holdsSkillItem(slot, oldName)) continue;
        if (def->skillItem < 0) slot.count = 0;
        else slot.itemTypeId = def->skillItem;
    }
    forgetSkill(oldName);
    GiveSkill(this, newName, false);
}

// Returns true when the skill is unavailable. An unknown skill returns false with unavailable
// unchanged. No conditions at all means the skill is available. For example, if the first
// condition passes and the second fails, unavailable is 1 and the message is
// conditionExplanation2.
bool Actor::checkSkillConditions(ActorSkill& skill) {
    skill.recheckTime = kRecheckSeconds;
    const Skill* def = InfoHandler::getSkill(skill.name);
    if (!def) {
        logMissingSkill(skill.name);
        return false;
    }
    if (def->availableCondition.empty() && def->availableCondition2.empty()) {
        skill.unavailable = 0;
        return false;
    }
    // The first condition that fails gives its explanation.
    if (!def->availableCondition.empty()) {
        const bool ok = evaluateConditionText(id, def->availableCondition);
        skill.unavailable = ok ? 0 : 1;
        if (!ok) {
            skill.failureMessage = def->conditionExplanation;
            return true;
        }
    }
    if (!def->availableCondition2.empty()) {
        const bool ok = evaluateConditionText(id, def->availableCondition2);
        skill.unavailable = ok ? 0 : 1;
        if (!ok) {
            skill.failureMessage = def->conditionExplanation2;
            return true;
        }
    }
    return skill.unavailable != 0;
}

bool Actor::activateSkill(const std::string& name, Actor* target, const int32_t* itemTypeId) {
    const Skill* def = InfoHandler::getSkill(name);
    if (!def) {
        logMissingSkill(name);
        return false;
    }
    const bool isPlayer = isPlayerActorId(id);
    // Only the player pays mana: with a cost of 5 and mana of 3 the skill is refused and nothing
    // changes.
    if (isPlayer && def->manaCost > 0.0f && getVariable(VarMana) < def->manaCost) return false;

    size_t index = 0;
    while (index < skills.size() && skills[index].name != name) ++index;
    if (index == skills.size()) return false;
    if (!skills[index].learned || skills[index].cooldown > 0.0) return false;
    // A failed condition refuses the skill; the check also resets recheckTime to 1.1 seconds.
    if (checkSkillConditions(skills[index])) return false;

    // The target's id, or -1 without a target, is passed along with the actor's own id as the
    // caller.
    runScriptText(target ? target->id : -1, def->activateScript, 0, id);
    // The script may have taught skills: the list only grows, so the index still holds
    // where a reference might not.
    skills[index].cooldown = def->rechargeTime;
    if (isPlayer) getSinglePlayer().addPlayerMana(-static_cast<double>(def->manaCost));

    int32_t wieldAnimation = -1;
    if (itemTypeId) {
        // wieldAnimation stays -1 when no item type is given or the id is unknown.
        if (const ItemType* itemType = InfoHandler::getItemType(*itemTypeId)) wieldAnimation = itemType->wieldAnimation;
    }
    const std::vector<int32_t>& choices = def->activateAnimationNumber;
    if (!choices.empty()) {
        for (int32_t animation : choices) playAnimation(-1, 0.0f, 0.0f, false, false, false, animation, false);
        // One entry of activateAnimationNumber is chosen at random. Its speed is scaled by 20, so
        // a speed of 0.5 plays at 10.
        const uint32_t pick = randomInt(0, static_cast<uint32_t>(choices.size()));
        playAnimation(choices[pick], def->activateAnimationSpeed * 20.0f, 0.0f, false, false, false, wieldAnimation,
                      itemTypeId != nullptr);
    }
    return true;
}
