// The death of a bot: experience for the party's kills, the inventory and race drops, the
// food drop, the Death scripts, the clean-up, the delayed loss of physics and the corpse.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "actor/BodyPart.h"
#include "combat/ActorReduceHealth.h"
#include "combat/BotDeath.h"
#include "combat/Brain.h"
#include "combat/CombatInternal.h"
#include "combat/ScriptItems.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "script/ScriptActivationType.h"
#include "singleplayer/SinglePlayer.h"
#include "world/ActorGrid.h"
#include "world/World.h"

bool parseRaceDrop(const std::string& entry, int32_t& itemTypeId, int32_t& count) {
    // The name is everything before '(' (the whole entry when there is none), trimmed of spaces
    // and line ends. The count stays 1 unless a bracket follows.
    const size_t open = entry.find('(');
    itemTypeId = InfoHandler::getItemTypeIdByName(trim(entry.substr(0, open), " \r\n"));
    count = 1;
    if (itemTypeId < 0) return false;
    if (open == std::string::npos) return true;
    std::string bracket = entry.substr(open + 1);
    if (!bracket.empty()) bracket.pop_back(); // the closing bracket
    const size_t dash = bracket.find('-');
    if (dash == std::string::npos) return false; // a bracket must hold both numbers
    // For example, "Bone(2-5)" gives low 2 and high 5. Text that is not a number reads as 0
    // through atoi.
    const int low = std::atoi(bracket.substr(0, dash).c_str());
    const int high = std::atoi(bracket.substr(dash + 1).c_str());
    if (low > high || low < 0) return false; // would draw over a wrapped range
    count = static_cast<int32_t>(randomInt(static_cast<uint32_t>(low), static_cast<uint32_t>(high)));
    return true;
}

void killBot(Actor& bot, Actor* source, const HealthChange& change, double& newHealth) {
    Profiler& profiler = getProfiler();
    profiler.beginSection(combatsection::kBotDied);
    SinglePlayer& session = getSinglePlayer();
    Actor* player = session.getPlayer();
    const bool isPlayer = isPlayerActorId(bot.id);

    // An invulnerable bot does not die. A non-player bot with a Brain drops its tasks, follows its
    // leader and is stunned for 10 seconds, and the caller stores health 1.
    if (bot.isInvulnerable()) {
        if (!isPlayer && bot.aiBrain) {
            Brain& brain = *bot.aiBrain;
            brain.clearTasks();
            const Actor* leader = bot.world ? bot.world->getActor(brain.leaderId) : nullptr;
            brain.addTask(TaskFollowActor, leader, 0.0f, 0.0f, 10.0f, false);
            bot.stun(10.0f);
        }
        newHealth = 1.0;
        profiler.endSection();
        return;
    }

    // The random draws below start from a seed fixed by the bot's id.
    seedRandom(static_cast<uint32_t>(bot.id) * 100u);
    bot.endStun();
    // The bot becomes an object first, so later health changes, including those from its own Death
    // scripts, stop at reduceActorHealth's type test.
    bot.setType(ActorObject);
    const Race* race = InfoHandler::getRace(bot.raceId, true);

    bool partyKill = false;
    // A kill counts for the party when the player or a bot following the player made it. A bot
    // that kills itself never counts.
    if (source && source != &bot) {
        if (isPlayerActorId(source->id)) partyKill = true;
        else if (source->aiBrain && source->aiBrain->followsPlayer()) partyKill = true;
    }
    // Experience is given only for bots hostile to the player's side. The bot's own value, when it
    // is not 0, overrides the race's, and any fraction is dropped.
    if (partyKill && player && bot.getRelationToSide(player->side) < 0.0) {
        const double own = bot.getVariable(combatvar::kExperienceValue);
        const double value = own != 0.0 ? own : (race ? race->xpValue : 0.0);
        const int32_t points = static_cast<int32_t>(value);
        if (points != 0) {
            const int32_t given = giveExperience(&getSinglePlayer(), points, false);
            if (given != 0)
                floatCombatText(std::to_string(given) + " xp", bot.x, bot.y, bot.getTalkZ(),
                                combatcolour::kExperience, 0.0f, 2.5f);
        }
    }

    bot.stopAllLoopSounds();
    if (race) bot.playSound(race->dieSound);
    if (bot.getDisplayName(false).empty() && race) bot.setName(race->visibleName);

    for (InventorySlot& slot : bot.inventory) {
        if (slot.count > 0 && slot.wielded) {
            bot.unwieldItem(&slot, true);
            slot.wielded = 0;
        }
    }
    bool droppedInventory = false;
    // The player's own inventory stays where it is. Whether any item fell decides the food drop
    // below.
    if (!isPlayer) droppedInventory = bot.dropAllItems(true);

    std::vector<InventorySlot> drops;
    if (race && !race->itemDrops.empty()) {
        // One entry of the race's list is picked, and an empty entry drops nothing.
        const uint32_t pick = randomInt(0, static_cast<uint32_t>(race->itemDrops.size()));
        const std::string& entry = race->itemDrops[pick];
        if (!entry.empty()) {
            int32_t itemTypeId = -1;
            int32_t count = 1;
            if (parseRaceDrop(entry, itemTypeId, count)) {
                InventorySlot slot;
                slot.itemTypeId = itemTypeId;
                slot.count = count;
                slot.amount = 1.0f;
                ScriptResolveRandomItem(slot, true);
                drops.push_back(slot);
            } else {
                getGameLog().writeText("ERROR: Race ").writeInt(race->id).writeText(
                    " Invalid item drop syntax, or cannot find item\n");
            }
        }
    }

    if (race && partyKill && !droppedInventory && player) {
        const int32_t foodId = race->deadFoodItem.empty() ? -1 : InfoHandler::getItemTypeIdByName(race->deadFoodItem);
        int32_t lying = 0;
        if (bot.world && foodId >= 0)
            for (const Actor* item :
                 bot.world->getActorsInRadius(ActorGrid::kLayerItems, bot.x, bot.y, 15.0f, &bot))
                if (item->itemTypeId == foodId) lying += item->itemCount;
        // n is the player's food in hundreds plus the food items already lying within 15 units.
        // Example: food 150 with nothing lying gives n 1, the draw is 0, so two pieces drop, since
        // food is under 200 and n under 2. Nothing drops for n of 3 or more.
        const int32_t n = static_cast<int32_t>(player->getVariable(VarFood) * 0.01 + lying);
        if (!race->deadFoodItem.empty() && n >= 0 && n < 7) {
            const uint32_t r = randomInt(0, static_cast<uint32_t>(n));
            if (foodId >= 0 && n < 3 && (r == 0 || ActorGetHealthPercent(player) < 0.8)) {
                InventorySlot slot;
                slot.itemTypeId = foodId;
                slot.count = player->getVariable(VarFood) < 200.0 && n < 2 ? 2 : 1;
                slot.amount = 1.0f;
                drops.push_back(slot);
            }
        }
    }

    profiler.beginSection(combatsection::kOnDeathScripts);
    bot.aiAwake = 0;
    runActivationScripts(bot, kActivationDeath, source);
    profiler.endSection();

    // The scripts are cleared after the Death scripts have run, so the timed script added below is
    // the corpse's only one.
    bot.mapScripts.clear();
    bot.clearSpeechLines();
    bot.resetAnimations();
    bot.animations.clear();
    bot.setAltitude(0.0);
    bot.disableMass();
    bot.removeJointsExcept(-1);
    bot.applyImpulse(change.impulseX, change.impulseY, bot.x, bot.y);

    MapScript removePhysics;
    removePhysics.name = kRemovePhysicsScriptName;
    removePhysics.id = static_cast<int32_t>(randomInt(0, std::numeric_limits<uint32_t>::max()));
    removePhysics.activationType = kActivationTimed;
    const float after = race ? race->moveAfterDeathTime : 0.0f;
    // It runs once after the race's moveAfterDeathTime. Without a race, both the interval and the
    // timer are 0.
    removePhysics.minInterval = removePhysics.maxInterval = after;
    removePhysics.timer = after;
    removePhysics.runLimit = 1;
    ScriptComponent stopPhysics;
    stopPhysics.definitionId = kRemovePhysicsActionId;
    stopPhysics.waitSeconds = 0.0;
    removePhysics.actions.push_back(stopPhysics);
    bot.mapScripts.push_back(removePhysics);

    if (race && !race->deathImage.empty()) {
        // A bot already marked for removal gets no corpse picture.
        if (!bot.removeRequested) {
            bot.setAltitude(0.1);
            bot.removeAllBodyParts();
            bot.setName("Body " + bot.getDisplayName(true));
            BodyPartRecord record;
            record.id = 3;
            record.parentId = -1;
            record.extraValue = 2;
            record.texturePath = race->deathImage;
            record.size = race->deathImageSize;
            if (BodyPart* part = actor_add_body_part(&bot, record)) {
                part->zWrite = 0; // lies flat, as wield pictures and items on the ground
                // A small random negative altitude for the corpse picture.
                part->altitude = static_cast<float>(randomDouble(-0.01, -0.1));
            }
            actor_update_body_part(&bot, bot.rootBodyPart);
        }
    } else {
        bot.removeAllBodyParts();
    }

    // The drops are placed on the ground last, after the body is set up, and the player leaves
    // none.
    if (!isPlayer && bot.world)
        for (const InventorySlot& slot : drops)
            if (slot.count > 0 && slot.itemTypeId >= 0)
                bot.world->createItemOnGround(slot.itemTypeId, slot.count, slot.amount, bot.x, bot.y, slot.value);
    profiler.endSection();
}
