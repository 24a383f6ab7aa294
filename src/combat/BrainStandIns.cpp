// Stand-ins for the combat behaviour, the idle choice and the race movements, which come
// later; they have the interface the real ones will have and the least behaviour the rest
// of the brain needs: an attack task on a target that is gone ends, nothing else happens.
#include <string>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "world/World.h"

namespace {

std::string wieldedWeaponHint(Actor* actor) {
    if (!actor) return {};
    const InventorySlot* slot = actor->getWieldedWeapon(false);
    const ItemType* item = slot ? InfoHandler::getItemType(slot->itemTypeId) : nullptr;
    return item ? item->AIHint : std::string();
}

} // namespace

void Brain::combatAction(BrainTask& task, float dt) {
    (void)dt;
    if (!getTaskTarget(task)) popTask();
}

void Brain::checkAmmo() {}

void Brain::getNewActions() {}

void Brain::antMove(float dt) {
    (void)dt;
}

void Brain::seedMove(float dt) {
    (void)dt;
}

void Brain::rolloMove(float dt) {
    (void)dt;
}

bool Brain::canChatWith(const Actor* other) const {
    (void)other;
    return false;
}

bool Brain::wieldsMeleeWeapon() const {
    return wieldedWeaponHint(owner) == "weapon_melee";
}

bool Brain::wieldsRangedWeapon() const {
    const std::string hint = wieldedWeaponHint(owner);
    return hint == "weapon_ranged" || hint == "weapon_ranged_stay";
}

void BIRD_AI(Brain* aiBrain, float dt) {
    (void)aiBrain;
    (void)dt;
}
