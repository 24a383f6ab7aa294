#pragma once
// Steps shared by the readers of the current and the older map versions (MapFile.cpp,
// MapFileOld.cpp). Internal to the map file. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "world/MapFile.h"
#include "world/PathFinder.h"

class ByteStream;
class World;
struct WorldBlock;

// The loading screen's text and percentage.
void showMapLoadingProgress(const std::string& text, int32_t percent);
// A stored name: up to 255 bytes kept, the rest skipped. Sets ok false when cut short.
void readMapName(ByteStream& block, std::string& name, bool& ok);
// Fills the block's sound-scape grid from runs (length, id); false when a run is empty,
// cannot be read or passes the grid's end. The runs must end exactly at the grid's end.
bool fillSoundscapeGrid(WorldBlock& block, const std::function<bool(uint8_t& run, uint8_t& id)>& nextRun);
// A map size a world can take: finite and in (0, 392).
bool checkedMapSize(double size);
// Stores the size and re-creates the sound-scape grid for it.
void setMapSize(WorldBlock& block, double size);
// The camera start point, with the view's camera to be placed over it.
void placeCamera(WorldBlock& block, double x, double y);
// Starts an effect read from a map in its world (a missing particle type is logged and the
// record dropped).
void startMapEffect(World& world, const ParticleEffectRecord& record);
// The world block (or the raw values) of versions 1 to 16 at the file's read position into
// `block`, leaving the file after them; a value the version lacks keeps what `block` held.
// False with `what` naming the damage.
bool readOldWorldBlock(int32_t version, ByteStream& file, WorldBlock& block, std::string& what);
