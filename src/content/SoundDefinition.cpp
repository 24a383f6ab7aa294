/*
 * Keeps the global list of sound definitions and fills it from ini files, one definition per
 * section, with each missing key taking the value a default-constructed SoundDefinition holds.
 * File names gain a "sound/" prefix and are resolved through the mod configuration. loadSoundFile
 * appends without clearing, so several files accumulate in call order, and a later duplicate name
 * is kept but never returned by getSound, which answers with the first match. pickRandomFile keeps
 * lastPick in the definition so the same file is not chosen twice in a row.
 */
#include "content/SoundDefinition.h"

#include "content/LoaderConventions.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/ModConfig.h"
#include "engine/RandomGenerator.h"

std::vector<SoundDefinition> soundDefinitions;

// With two or more files the draw repeats until it differs from lastPick: with three files and
// lastPick 1, a draw of 1 is thrown away and drawn again. lastPick starts at -1, so the first draw
// is always taken.
std::string SoundDefinition::pickRandomFile() {
    if (files.empty()) return std::string();
    if (files.size() == 1) return files[0];
    const uint32_t count = static_cast<uint32_t>(files.size());
    int32_t index;
    do {
        index = static_cast<int32_t>(randomInt(0, count));
    } while (index == lastPick);
    lastPick = index;
    return files[static_cast<size_t>(index)];
}

namespace InfoHandler {

void loadSoundFile(const std::string& path) {
    IniFile ini = openResolvedFile(path);
    // Holds the struct's member defaults, so a missing key gets the same value as an unset field.
    const SoundDefinition defaults;
    for (const std::string& section : ini.getSections()) {
        SoundDefinition sound;
        sound.name = section;
        const IniSection fields = ini.section(section);
        sound.files = fields.getStringList("files", {});
        sound.minVol = static_cast<float>(fields.getFloat("minVol", defaults.minVol));
        sound.maxVol = static_cast<float>(fields.getFloat("maxVol", defaults.maxVol));
        sound.bus = fields.getString("bus", defaults.bus);
        sound.minFreq = static_cast<float>(fields.getFloat("minFreq", defaults.minFreq));
        sound.maxFreq = static_cast<float>(fields.getFloat("maxFreq", defaults.maxFreq));
        sound.atnFactor1 = static_cast<float>(fields.getFloat("atnFactor1", defaults.atnFactor1));
        sound.atnFactor2 = static_cast<float>(fields.getFloat("atnFactor2", defaults.atnFactor2));
        sound.atnFactor3 = static_cast<float>(fields.getFloat("atnFactor3", defaults.atnFactor3));
        sound.streamFromDisk = fields.getBool("streamFromDisk", defaults.streamFromDisk);
        sound.backgroundMusicTimeMin =
            fields.getLong("backgroundMusicTimeMin", defaults.backgroundMusicTimeMin);
        sound.backgroundMusicTimeMax =
            fields.getLong("backgroundMusicTimeMax", defaults.backgroundMusicTimeMax);
        sound.randomizePosition = fields.getBool("randomizePosition", defaults.randomizePosition);
        sound.combatMusicCanInterrupt =
            fields.getBool("combatMusicCanInterrupt", defaults.combatMusicCanInterrupt);
        // Resolved after every key is read: a written name "step.wav" becomes the resolved form of
        // "sound/step.wav".
        for (std::string& file : sound.files) file = getModConfig().resolvePath("sound/" + file);

        // Every earlier definition of the name is reported; the first keeps answering.
        for (const SoundDefinition& earlier : soundDefinitions) {
            if (earlier.name == sound.name) reportDataError("Error! Two sounds with the filename " + sound.name);
        }
        soundDefinitions.push_back(std::move(sound));
    }
}

// The pointer goes into soundDefinitions; a later push_back there can reallocate the vector, so it
// should not be kept across another loadSoundFile.
SoundDefinition* getSound(const std::string& name) {
    for (SoundDefinition& sound : soundDefinitions) {
        if (sound.name == name) return &sound;
    }
    getGameLog().writeText("ERROR: Could not find sound: " + name + "\n");
    return nullptr;
}

} // namespace InfoHandler
