// Random encounters: a marker on the map becomes a hostile bot of a random race from the
// map's encounter lists, on the side "Evildoers".
#include "actor/Actor.h"
#include "content/Side.h"
#include "engine/RandomGenerator.h"
#include "world/World.h"

void World::spawnRandomEncounter(bool hard, double x, double y) {
    const std::vector<int16_t>& races =
        hard && !hardEncounterRaces.empty() ? hardEncounterRaces : normalEncounterRaces;
    if (races.empty()) return;
    const uint32_t pick = randomInt(0, static_cast<uint32_t>(races.size()));
    // The lists hold 16-bit race ids as stored in the map.
    const int32_t raceId = static_cast<uint16_t>(races[pick]);
    Actor* bot = createBot(-1, raceId, x, y);
    if (!bot) return;
    bot->encounterSpawn = 1;
    bot->side = InfoHandler::getSideIndex("Evildoers");
    if (const Side* side = InfoHandler::getSide(bot->side))
        for (size_t i = 0; i < side->relations.size() && i < 256; ++i)
            bot->setRelationToSide(static_cast<uint8_t>(i), true, side->relations[i]);
    bot->aiAwake = 0; // not yet seen on screen
}
