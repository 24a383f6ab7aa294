// The player's last melee and ranged weapon, which the weapon switch brings back.
#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "content/ItemType.h"
#include "singleplayer/SinglePlayer.h"

void SinglePlayer::rememberWeapon(const ItemType& itemType) {
    // Only the two weapon sets the player file keeps; other sets are not remembered.
    if (itemType.weaponSet == "melee") rememberedMeleeWeapon = itemType.id;
    else if (itemType.weaponSet == "ranged") rememberedRangedWeapon = itemType.id;
}

bool SinglePlayer::isPlayerWieldingRanged() {
    Actor* player = getPlayer();
    const InventorySlot* weapon = player ? player->getWieldedWeapon(false) : nullptr;
    const ItemType* type = weapon ? InfoHandler::getItemType(weapon->itemTypeId) : nullptr;
    return type && type->weaponSet == "ranged";
}

int32_t SinglePlayer::getRememberedWeapon(int32_t index) {
    if (index < 0 || index > 1) return -1;
    const int32_t itemTypeId = index == 0 ? rememberedMeleeWeapon : rememberedRangedWeapon;
    Actor* player = getPlayer();
    return player && player->countItems(itemTypeId) > 0 ? itemTypeId : -1;
}
