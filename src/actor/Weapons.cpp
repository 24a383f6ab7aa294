// Wielding an inventory slot (bonuses, script, animation and the wield picture, each added
// once and taken back by unwielding), the choice of a weapon to wield, ammunition and the
// aim error.
//
// The wield picture's part gets a fresh id; the actor keeps (item type id, part id) pairs
// in wieldPictureParts, and unwielding removes the part of the first pair of the item type
// whose part is still there. Scripts run here may change the inventory: slots are looked
// up again by index after them.
#include "actor/Weapons.h"

#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "actor/Inventory.h"
#include "combat/Brain.h"
#include "combat/CheckCanWield.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/MathHelpers.h"
#include "script/ConditionText.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"

bool isWeaponHint(const std::string& aiHint) {
    return aiHint == "weapon_melee" || aiHint == "weapon_ranged" || aiHint == "weapon_ranged_stay";
}

bool isPlayerWeaponHint(const std::string& aiHint) {
    return aiHint == "weapon_melee" || aiHint == "weapon_ranged";
}

bool isShieldHint(const std::string& aiHint) {
    return aiHint == "shield";
}

namespace {

// Visits the item type of each bot slot that is wielded, holds at least one item and names a known
// item type, in inventory order; any other slot is passed over without notice, and a non-bot
// visits nothing.
template <typename Visit>
void forEachWieldedBonus(const Actor& actor, Visit visit) {
    if (actor.type != ActorBot) return;
    for (const InventorySlot& slot : actor.inventory) {
        if (!slot.wielded || slot.count <= 0) continue;
        if (const ItemType* item = InfoHandler::getItemType(slot.itemTypeId)) visit(*item);
    }
}

} // namespace

// Starts from the live variables and takes off one slot's bonus at a time, rounding back to float
// after each step. For example, live armour 10 with wielded bonuses 2.5 and then 1 gives 7.5 and
// then 6.5.
WieldFreeValues valuesWithoutWieldedItems(const Actor& actor) {
    WieldFreeValues values{actor.variables[VarArmor], actor.variables[VarBlock]};
    forEachWieldedBonus(actor, [&](const ItemType& item) {
        if (item.armor != 0.0f) values.armor = static_cast<float>(static_cast<double>(values.armor) - item.armor);
        if (item.blockChance != 0.0f)
            values.block = static_cast<float>(static_cast<double>(values.block) - item.blockChance);
    });
    return values;
}

// Each call adds every wielded bonus again, so it must run exactly once on values just read; a
// second call would count the bonuses twice.
void addWieldedBonuses(Actor& actor) {
    forEachWieldedBonus(actor, [&](const ItemType& item) {
        if (item.armor != 0.0f)
            actor.variables[VarArmor] = static_cast<float>(static_cast<double>(actor.variables[VarArmor]) + item.armor);
        if (item.blockChance != 0.0f)
            actor.variables[VarBlock] =
                static_cast<float>(static_cast<double>(actor.variables[VarBlock]) + item.blockChance);
    });
}

namespace {

// An unknown item type gives the static empty string, so the returned reference stays valid, and
// it matches no weapon or shield test.
const std::string& hintOf(const InventorySlot& slot) {
    static const std::string none;
    const ItemType* itemType = InfoHandler::getItemType(slot.itemTypeId);
    return itemType ? itemType->AIHint : none;
}

// Called by both wieldItem and unwieldItem, so every skill's recheck time starts again from 0
// whenever the wielded set changes.
void resetSkillRecheckTimes(Actor& actor) {
    for (ActorSkill& skill : actor.skills) skill.recheckTime = 0.0;
}

void addWieldPicture(Actor& actor, const ItemType& itemType) {
    const int32_t parentId = actor.findBodyPartIdBySlot(itemType.wieldPictureSlot);
    double size = itemType.wieldPictureSize;
    const float parentScale = actor.getBodyPartScale(parentId);
    if (parentScale != 0.0f) size /= parentScale;
    if (actor.type == ActorBot) {
        if (const Race* race = InfoHandler::getRace(actor.raceId, true)) size *= race->size;
    }
    BodyPartRecord record;
    record.id = actor.getFreeBodyPartId();
    record.parentId = parentId;
    record.texturePath = "graphics/items/" + itemType.wieldPicture;
    record.size = static_cast<float>(size);
    record.x = itemType.wieldOffsetX;
    record.y = itemType.wieldOffsetY;
    record.angleZ = itemType.wieldAngleZ;
    record.twoSided = itemType.wieldPictureTwoSided ? 1 : 0;
    // When no part is made, no pair is stored, so a later unwield finds nothing to remove for this
    // wield.
    BodyPart* part = actor_add_body_part(&actor, record);
    if (!part) return;
    part->altitude = itemType.wieldOffsetZ;
    part->angleX = itemType.wieldAngleX;
    part->angleY = itemType.wieldAngleY;
    part->renderOrderBias = itemType.wieldOffsetRenderingOrder;
    part->modelPath = itemType.wieldModel;
    part->zWrite = itemType.wieldPictureZWrite ? 1 : 0;
    actor.wieldPictureParts.emplace_back(itemType.id, part->id);
    actor_update_body_part(&actor, part);
    actor.animateBodyParts(true);
}

// Erases this item type's pairs from the front until it reaches one whose part still exists,
// removes that one part and stops. Each call takes off at most one picture. The nodes are rebuilt
// even when nothing was removed.
void removeWieldPicture(Actor& actor, int32_t itemTypeId) {
    auto& pairs = actor.wieldPictureParts;
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->first != itemTypeId) {
            ++it;
            continue;
        }
        const int32_t partId = it->second;
        it = pairs.erase(it);
        if (actor.findBodyPart(partId)) {
            actor.removeBodyPart(partId);
            break;
        }
        // A pair whose part went with the body is dropped on the way.
    }
    actor.rebuildBodyPartNodes();
    actor.animateBodyParts(true);
}

} // namespace

// The aim direction is measured from the actor, less a quarter turn. A difference above pi is
// unwrapped by one full turn, and when it is smoothedAngle that is over, the member itself is
// rewritten. For example, smoothed 3.0 and aim -3.0 give a difference of 6.0, so smoothedAngle
// becomes -3.283 and the error is -0.283.
double Actor::getAimAngleError() {
    const double pi = getPi();
    double aim = std::atan2(aimY - y, aimX - x) - pi / 2.0;
    if (smoothedAngle - aim > pi) smoothedAngle -= 2.0 * pi;
    if (aim - smoothedAngle > pi) aim -= 2.0 * pi;
    return smoothedAngle - aim;
}

// A non-player of a race with endlessAmmo always has ammo, as does a weapon that is unknown or
// lists no ammo. Otherwise any listed ammo with a positive count and a met condition is enough.
bool Actor::hasAmmoFor(int32_t weaponItemTypeId) const {
    if (!isPlayerActorId(id)) {
        const Race* race = InfoHandler::getRace(raceId, true);
        if (race && race->endlessAmmo) return true;
    }
    const ItemType* weapon = InfoHandler::getItemType(weaponItemTypeId);
    if (!weapon || weapon->ammoItemIds.empty()) return true;
    for (int32_t ammo : weapon->ammoItemIds)
        if (countItems(ammo) > 0 && meetsItemCondition(ammo)) return true;
    return false;
}

// An unknown item type or an empty condition counts as met.
bool Actor::meetsItemCondition(int32_t itemTypeId) const {
    const ItemType* itemType = InfoHandler::getItemType(itemTypeId);
    if (!itemType || itemType->availableCondition.empty()) return true;
    return evaluateConditionText(id, itemType->availableCondition);
}

// Scans from the last slot back, so the wielded weapon with the highest index wins. The fallback
// tries every weapon hint through wieldWeapon("").
InventorySlot* Actor::getWieldedWeapon(bool wieldOneIfNone) {
    if (type != ActorBot) return nullptr;
    for (int32_t i = getInventorySize() - 1; i >= 0; --i) {
        InventorySlot& slot = inventory[static_cast<size_t>(i)];
        if (slot.count > 0 && slot.wielded && isWeaponHint(hintOf(slot))) return &slot;
    }
    return wieldOneIfNone ? wieldWeapon("") : nullptr;
}

InventorySlot* Actor::wieldWeapon(const std::string& kind) {
    if (type != ActorBot) return nullptr;
    // Uses the slot (item activation wields what may be wielded); the slot when wielded now.
    auto useAndCheck = [this](int32_t i) -> InventorySlot* {
        activateItemInSlot(i, false, false);
        if (i < getInventorySize() && inventory[static_cast<size_t>(i)].wielded && inventory[static_cast<size_t>(i)].count > 0)
            return &inventory[static_cast<size_t>(i)];
        return nullptr;
    };
    // The player first takes the first stack with a player weapon hint from the front, wielded or
    // made wielded, before the shields and the general search.
    if (isPlayerActorId(id)) {
        for (int32_t i = 0; i < getInventorySize(); ++i) {
            const InventorySlot& slot = inventory[static_cast<size_t>(i)];
            if (slot.count <= 0 || !isPlayerWeaponHint(hintOf(slot))) continue;
            if (slot.wielded) return &inventory[static_cast<size_t>(i)];
            if (InventorySlot* wielded = useAndCheck(i)) return wielded;
        }
    }
    // Every unwielded shield stack is activated, from the back, whatever the later weapon search
    // finds; the result is not checked.
    for (int32_t i = getInventorySize() - 1; i >= 0; --i) {
        const InventorySlot& slot = inventory[static_cast<size_t>(i)];
        if (slot.count > 0 && !slot.wielded && isShieldHint(hintOf(slot))) activateItemInSlot(i, false, false);
    }
    // Two passes for a kind test: stacks that may be dropped first, then every stack.
    auto twoPasses = [&](auto matches) -> InventorySlot* {
        for (int pass = 0; pass < 2; ++pass) {
            for (int32_t i = getInventorySize() - 1; i >= 0; --i) {
                const InventorySlot& slot = inventory[static_cast<size_t>(i)];
                if (slot.count <= 0 || (pass == 0 && slot.noDrop) || !matches(hintOf(slot))) continue;
                if (slot.wielded) return &inventory[static_cast<size_t>(i)];
                if (InventorySlot* wielded = useAndCheck(i)) return wielded;
            }
        }
        return nullptr;
    };
    // An empty kind goes straight to the general weapon search; a kind with no match falls back to
    // it too.
    if (!kind.empty()) {
        if (InventorySlot* slot = twoPasses([&](const std::string& hint) { return hint == kind; })) return slot;
    }
    return twoPasses([](const std::string& hint) { return isWeaponHint(hint); });
}

void Actor::wieldItem(InventorySlot* slot, bool withVisuals, bool showMessages) {
    // An index below 0 means the slot is not in this actor's inventory. An already wielded slot
    // returns here, so its bonuses are added only once.
    const int32_t index = indexOfSlot(*this, slot);
    if (index < 0 || slot->wielded) return;
    const ItemType* itemType = InfoHandler::getItemType(slot->itemTypeId);
    if (!itemType) return;
    // The race check runs only when the race is known; without one, any known item type is
    // wielded.
    if (const Race* race = InfoHandler::getRace(raceId, true)) {
        if (!checkCanWield(*race, *itemType, this, showMessages)) return;
    }
    releaseKeyframeTextures();
    resetSkillRecheckTimes(*this);
    // The flag is set before the wield script runs, so the script sees the item as wielded.
    inventory[static_cast<size_t>(index)].wielded = 1;
    if (itemType->wieldAnimation >= 0)
        playAnimation(itemType->wieldAnimation, 1.0f, 0.0f, true, false, false, -1, false);
    if (withVisuals) {
        if (!itemType->wieldPicture.empty()) addWieldPicture(*this, *itemType);
        if (!itemType->replaceTexture.empty()) {
            rebuildBodyPartNodes();
            animateBodyParts(true);
        }
    }
    // After the script, only itemType and id are used, because the script may change the inventory
    // and move the slot.
    if (!itemType->wieldScript.empty()) runScriptText(id, itemType->wieldScript, itemType->id, id);
    if (isWeaponHint(itemType->AIHint)) {
        if (isPlayerActorId(id)) getSinglePlayer().rememberWeapon(*itemType);
        if (aiBrain) aiBrain->updateAttackRange();
    }
    if (aiBrain) aiBrain->resetFirstAimTime();
    if (itemType->armor != 0.0f) setVariable(VarArmor, getVariable(VarArmor) + itemType->armor);
    if (itemType->blockChance != 0.0f) setVariable(VarBlock, getVariable(VarBlock) + itemType->blockChance);
}

void Actor::unwieldItem(InventorySlot* slot, bool withVisuals) {
    // The flag is cleared before the item type is looked up, so an unknown type still becomes
    // unwielded but takes nothing back.
    const int32_t index = indexOfSlot(*this, slot);
    if (index < 0) return;
    resetSkillRecheckTimes(*this);
    slot->wielded = 0;
    releaseKeyframeTextures();
    const ItemType* itemType = InfoHandler::getItemType(slot->itemTypeId);
    if (!itemType) return;
    const int32_t wieldAnimation = itemType->wieldAnimation;
    if (wieldAnimation >= 0) {
        playAnimation(-1, 0.0f, 0.0f, false, false, false, wieldAnimation, false);
        // Every animation whose follow-up is the wield animation is stopped as well, so none can
        // lead back into it.
        for (Animation& animation : animations)
            if (animation.followUp == wieldAnimation) animation.playing = 0;
    }
    if (withVisuals) {
        if (!itemType->wieldPicture.empty()) removeWieldPicture(*this, itemType->id);
        if (!itemType->replaceTexture.empty()) {
            rebuildBodyPartNodes();
            animateBodyParts(true);
        }
    }
    // The bonuses come off after the unwield script, matching the order in which wieldItem adds
    // them after its own script.
    if (!itemType->unWieldScript.empty()) runScriptText(id, itemType->unWieldScript, itemType->id, id);
    if (itemType->armor != 0.0f) setVariable(VarArmor, getVariable(VarArmor) - itemType->armor);
    if (itemType->blockChance != 0.0f) setVariable(VarBlock, getVariable(VarBlock) - itemType->blockChance);
}
