// The player's last melee and ranged weapon, which the weapon switch brings back (the
// HUD's weapon-set button and switch key, the combat bar when the ammunition runs out;
// the switch itself is CombatBar.cpp's).
#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "content/ItemType.h"
#include "singleplayer/SinglePlayer.h"

void SinglePlayer::rememberWeapon(const ItemType& itemType) {
    // Only the two weapon sets the player file keeps; other sets are not remembered.
    if (itemType.weaponSet == "melee") rememberedMeleeWeapon = itemType.id;
    else if (itemType.weaponSet == "ranged") rememberedRangedWeapon = itemType.id;
}

bool SinglePlayer::isPlayerWieldingRanged() const {
    Actor* player = getPlayer();
    if (!player) return false;
    // Asked without wielding a carried weapon.
    const InventorySlot* weapon = player->getWieldedWeapon(false);
    if (!weapon) return false;
    const ItemType* itemType = InfoHandler::getItemType(weapon->itemTypeId);
    return itemType && itemType->weaponSet == "ranged";
}

int32_t SinglePlayer::getRememberedWeapon(int32_t index) const {
    if (index != 0 && index != 1) return -1;
    const Actor* player = getPlayer();
    if (!player) return -1;
    const int32_t itemTypeId = index == 0 ? rememberedMeleeWeapon : rememberedRangedWeapon;
    return player->countItems(itemTypeId) > 0 ? itemTypeId : -1;
}
