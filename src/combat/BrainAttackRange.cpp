// The brain's attack range from the wielded weapon (asked again whenever a weapon is wielded).
#include "actor/Actor.h"
#include "combat/Brain.h"
#include "content/ItemType.h"

void Brain::updateAttackRange() {
    attackRange = 1.0f;
    if (!owner) return;
    const InventorySlot* slot = owner->getWieldedWeapon(false);
    if (const ItemType* item = slot ? InfoHandler::getItemType(slot->itemTypeId) : nullptr) attackRange = item->meleeRange;
}
