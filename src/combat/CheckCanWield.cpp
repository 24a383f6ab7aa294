#include "combat/CheckCanWield.h"

#include <algorithm>

#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/ModConfig.h"

bool checkCanWield(const Race& race, const ItemType& itemType, int32_t actorId, bool showMessage) {
    if (actorId < 0 && !showMessage && getModConfig().activeMod.version < 0.94f) return true;
    for (int32_t slot : itemType.wieldSlot) {
        if (std::find(race.availableWieldSlots.begin(), race.availableWieldSlots.end(), slot) ==
            race.availableWieldSlots.end())
            return false;
    }
    return true;
}
