// The player's last melee and ranged weapon, which the weapon switch brings back.
#include "content/ItemType.h"
#include "singleplayer/SinglePlayer.h"

void SinglePlayer::rememberWeapon(const ItemType& itemType) {
    // Only the two weapon sets the player file keeps; other sets are not remembered.
    if (itemType.weaponSet == "melee") rememberedMeleeWeapon = itemType.id;
    else if (itemType.weaponSet == "ranged") rememberedRangedWeapon = itemType.id;
}
