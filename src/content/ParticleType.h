#pragma once
// Particle types: the picture, blending, fading, sizes, speeds, lifetimes, emitter and
// colours of one kind of particle, read from "script/particles.ini" (ids 0-500) and
// "script_add/particles.ini" (ids 500-1000) by InfoHandler::loadParticleTypes. The key -1
// holds the template whose values every missing key takes. For the player's own mod a
// legacy "script/particles.dat" is converted once into "script/particles.ini" first.
// Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class LoadedTexture;

struct ParticleType {
    int32_t id = -1;
    std::string name; // the section name
    std::string texture; // below "graphics/particles/"
    float sizeMin = 1.0f;
    float sizeMax = 1.0f;
    int32_t blend_type = 0;
    float max_speed = 0.5f;
    float min_speed = 0.0f;
    float max_speed_z = 0.0f;
    float life_time_min = 1.0f;
    float life_time_max = 1.0f;
    float fadeInPercent = 0.5f;
    std::vector<int32_t> color_min{255, 255, 255, 255};
    std::vector<int32_t> color_middle{255, 255, 255, 255};
    std::vector<int32_t> color_max{255, 255, 255, 255};
    LoadedTexture* textureHandle = nullptr; // one reference held while the record is in the table
    float emitTimeMin = 1.0f;
    float emitTimeMax = 1.0f;
    float emitterArea = 0.2f;
    float emitterOffsetZ = 0.0f;
    int32_t fadeType = 0;
    int32_t simultaneousEmitCount = 1;
    float gravity = 0.0f;
    bool removeIfOutsideCamera = true;
    float emitAngle = 360.0f;
};

// Id -> record; -1 is the template.
extern std::unordered_map<int32_t, ParticleType> particleTypeTable;
// The highest id stored by the last load, at least 1 (the particle node sizes its lists by it).
extern int32_t highestParticleTypeId;

namespace InfoHandler {

// Converts the legacy file when due (own mod only), then empties and refills the table.
void loadParticleTypes();
// Writes the active mod's "script/particles.dat" as "script/particles.ini" (the old file
// stays). Records without "end_of_file" at the end are kept as far as they are complete.
void convertParticlesDat();
// Gives the view its pictures back (the records stay, without pictures): before the view
// that lent them goes, so that no later load releases a picture of a view that is gone.
void releaseParticleTextures();
// The record under the id, or null; -1 gives the template.
const ParticleType* getParticleType(int32_t id);
// -1 for an empty name; else the id of the type of that exact name (of two types of one
// name, the lower id); else the name's leading number (0 when it has none).
int32_t getParticleTypeId(const std::string& name);

} // namespace InfoHandler
