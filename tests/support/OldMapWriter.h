#pragma once
// Writes map files of the older versions 1 to 22 field by field, as the old game did, for
// tests of the map reader (the game writes only the current version). The floor section is
// taken from the world's own floor, the actor records as given.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "world/MapFile.h"

class FloorSceneNode;

namespace testsupport {

// Everything an old world block can hold; each version writes the fields it has.
struct OldMapContent {
    std::string build = "Mar  9 2013";
    double clock = 12.5;
    bool startScriptsDone = true;
    double mapSize = 30.0;
    double cameraX = 2.0, cameraY = 3.0;
    double borders[4] = {-20.0, 21.0, 22.0, -23.0};
    bool dayCycle = false;
    int32_t light[3] = {11, 22, 33};
    bool fogOn = true;
    int32_t fog[3] = {44, 55, 66};
    double fogStart = 2.5, fogEnd = 7.5;
    uint8_t minimapFitsBorders = 0;
    std::vector<std::pair<int32_t, int32_t>> reserved = {{5, 9}};
    std::vector<uint16_t> hardRaces = {7}, normalRaces = {8, 9};
    std::string minimapImage = "gui/old_map.png", music = "music/old.ogg";
    std::vector<ParticleEffectRecord> effects;
    int32_t defaultSoundscape = 3;
    uint8_t soundscapeId = 2; // every cell
    std::vector<std::pair<double, double>> nodes = {{1.0, 2.0}, {3.0, 4.0}};
    std::vector<uint8_t> version22List = {1, 2, 3};
};

// The whole file of `version` (1 to 22) with the floor section of `floor` and the records.
std::string writeOldMap(int32_t version, const OldMapContent& content, const FloorSceneNode& floor,
                        const std::vector<std::string>& actorRecords);

} // namespace testsupport
