// The player's last weapon per weapon set, which the weapon switch brings back.
#include "content/ItemType.h"
#include "singleplayer/SinglePlayer.h"

void SinglePlayer::rememberWeapon(const ItemType& itemType) {
    rememberedWeapons[itemType.weaponSet] = itemType.id;
}
