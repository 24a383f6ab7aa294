#pragma once
// The map file: one map with its world settings, particle effects, sound-scape grid, path
// nodes, floor section, actors and the explored minimap picture. saveWorld writes the
// current version (23) as one buffer through the safe write, so the old map stays whole
// until the new one is complete. loadWorld reads the whole file once and takes every value
// through the checked reader; versions 3 to 16 (bit-stream world block) and 1 and 2 are
// read by MapFileOld.cpp. A damaged, cut or newer file fails the load and leaves the world
// as startWorld made it (map path empty), so the editor never saves a half-read world over
// its map. Main thread only.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class BitStream;
class ByteStream;
class World;
struct MinimapImage;

constexpr uint8_t kMapFileVersion = 23;
constexpr int32_t kMapFileSentinel = 0x1F1298C3;
// The highest count, id, reusable id or effect slot a map may hold.
constexpr int32_t kMapFileMaxCount = 1000000;
// Longest stored minimap-image and music name.
constexpr size_t kMapFileMaxNameBytes = 255;

// One particle effect as maps and the player file store it (72 bytes).
struct ParticleEffectRecord {
    int32_t slot = 0;
    int32_t particleTypeId = 0;
    double offsetX = 0.0, offsetY = 0.0, offsetZ = 0.0;
    double velocityX = 0.0, velocityY = 0.0, velocityZ = 0.0;
    int32_t actorId = 0;
    double lifetime = 0.0;
    int32_t bodyPart = -1;
};

void writeParticleEffect(ByteStream& stream, const ParticleEffectRecord& effect);
// False (record untouched) when the record is cut short or its slot lies outside
// 0..kMapFileMaxCount.
bool readParticleEffect(ByteStream& stream, ParticleEffectRecord& effect);
// The same fields from a bit stream: 32, 32, six times 64, 32, 64, 32 bits.
bool readParticleEffectBits(BitStream& stream, ParticleEffectRecord& effect);

// Writes the map file `name` (version 23). With `makeBackup` the old file is first copied
// to "<documents>/Tallowfen/map_backup/<file>_<mm.dd.yy>_<hh.mm.ss>.backup" (beside the map
// without a documents folder); when that name is taken (a save within the same second), to
// the first free "..._<hh.mm.ss>_<n>.backup" from n = 2: a backup never replaces another. `minimap` may be null (flag 0). True when the new file took
// the place of the old one; on false the old file is as it was.
bool saveWorld(World* world, const std::string& name, bool makeBackup, const MinimapImage* minimap);

// The bytes saveWorld writes for the world (the same file, neither written nor backed up).
std::vector<uint8_t> mapFileBytes(const World& world, const MinimapImage* minimap);

// loadWorld over a map file already read whole: `name` is the map path the world takes.
// The same checks and the same outcome: on false the world is as startWorld made it.
bool loadWorldFromBytes(World* world, const std::string& name, const std::vector<uint8_t>& bytes);

// The date stamp saveWorld writes at the head of the world block ("Mmm dd yyyy"): the
// program's build date unless pinned. The content generator pins it, so the shipped maps
// come out the same whatever day the tool was built; an empty stamp returns to the build
// date.
void setMapDateStamp(const std::string& stamp);

// Test hook: the local time saveWorld names backups by (null: the clock's again).
void setMapBackupTimeForTests(const std::tm* pinned);

// The dated backup path saveWorld copies to; `documents` empty: beside the map.
std::string mapBackupPath(const std::string& name, const std::string& documents, const std::string& date,
                          const std::string& time);

// loadWorld(World*, name) is declared with the world (world/World.h).
