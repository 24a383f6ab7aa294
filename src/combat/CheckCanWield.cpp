#include "combat/CheckCanWield.h"

#include <algorithm>

#include "actor/Actor.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/ModConfig.h"
#include "world/World.h"

bool checkCanWield(const Race& race, const ItemType& itemType, int32_t actorId, bool showMessage) {
    if (actorId < 0 && !showMessage && getModConfig().activeMod.version < 0.94f) return true;
    for (int32_t slot : itemType.wieldSlot) {
        if (std::find(race.availableWieldSlots.begin(), race.availableWieldSlots.end(), slot) ==
            race.availableWieldSlots.end())
            return false;
    }
    const Actor* actor = (actorId >= 0 && currentWorld) ? currentWorld->getActor(actorId) : nullptr;
    if (!actor) return true;
    // Bots other than the player of an endless-ammunition race never run dry.
    if (actor->id != 0 && race.endlessAmmo) return true;
    return actor->hasAmmoFor(itemType.id);
}
