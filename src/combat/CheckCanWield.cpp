#include "combat/CheckCanWield.h"

#include <algorithm>

#include "actor/Actor.h"
#include "combat/ActorReduceHealth.h"
#include "combat/CombatInternal.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/ModConfig.h"
#include "singleplayer/SinglePlayer.h"

namespace {

void floatWieldMessage(Actor& actor, const char* text) {
    floatCombatText(text, actor.x, actor.y, actor.getTalkZ(), combatcolour::kBlocked, 0.0f, 3.0f);
}

} // namespace

bool isPlayerOrFollower(const Actor& actor) {
    return isPlayerActorId(actor.id) || actor.followsPlayer();
}

bool checkCanWield(const Race& race, const ItemType& itemType, Actor* actor, bool showMessage) {
    // Mods made for games older than 0.94 let any race wield anything.
    if (getModConfig().activeMod.version >= 0.94f) {
        for (int32_t slot : itemType.wieldSlot) {
            if (std::find(race.availableWieldSlots.begin(), race.availableWieldSlots.end(), slot) ==
                race.availableWieldSlots.end()) {
                // Only the player's party hears why.
                if (actor && showMessage && isPlayerOrFollower(*actor))
                    floatWieldMessage(*actor, "Cannot wield!");
                return false;
            }
        }
    }
    if (!actor) return true;
    // Bots other than the player of an endless-ammunition race never run dry.
    if (!isPlayerActorId(actor->id) && race.endlessAmmo) return true;
    if (actor->hasAmmoFor(itemType.id)) return true;
    if (showMessage) floatWieldMessage(*actor, "Out of ammo");
    return false;
}
