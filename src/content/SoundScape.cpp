/*
 * Rebuilds the global sound scape table from every soundscapes.ini that definitionFilePaths
 * yields, one scape per section, and looks scapes up by id. Random sound entries are split into
 * parallel name and weight lists that keep the same positions. Repeated ids are reported, but both
 * records stay; getSoundScape returns the first, so the scape read earlier answers.
 */
#include "content/SoundScape.h"

#include <cstdlib>

#include "content/LoaderConventions.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/TextHelpers.h"

std::vector<SoundScape> soundScapeTable;

namespace InfoHandler {

void loadSoundScapes() {
    getGameLog().writeText("Info Handler: Load sound scapes\n");
    soundScapeTable.clear();
    for (const std::string& contentPath : definitionFilePaths("soundscapes.ini")) {
        IniFile ini = openDefinitionFile(contentPath);
        for (const std::string& section : ini.getSections()) {
            SoundScape scape;
            scape.name = section;
            // The long is cast straight to uint16_t, so an id of 65537 is stored as 1 and counts
            // as a repeat of a real 1.
            scape.id = static_cast<uint16_t>(ini.getLong(section, "id", 0));
            scape.loopSound = ini.getString(section, "loopSound", "");
            scape.loopSoundNight = ini.getString(section, "loopSoundNight", "");
            const std::vector<std::string> entries = ini.getStringList(section, "randomSounds", {});
            scape.r = static_cast<uint8_t>(ini.getLong(section, "r", 0));
            scape.g = static_cast<uint8_t>(ini.getLong(section, "g", 0));
            scape.b = static_cast<uint8_t>(ini.getLong(section, "b", 0));
            for (const std::string& entry : entries) {
                // "name" or "name=weight"; an empty entry (two commas in a row) names no
                // sound and is left out.
                std::vector<std::string> pieces;
                splitString(pieces, entry, "=");
                if (pieces.empty() || pieces[0].empty()) continue;
                scape.randomSounds.push_back(pieces[0]);
                // The weight after '=' goes through strtod: "rain=0.5" gives 0.5, a bare "rain"
                // gives 1, and text that strtod cannot read gives 0.
                scape.randomSoundWeights.push_back(
                    pieces.size() >= 2 ? static_cast<float>(std::strtod(pieces[1].c_str(), nullptr)) : 1.0f);
            }
            for (const SoundScape& earlier : soundScapeTable) {
                if (earlier.id == scape.id) {
                    reportDataError("soundscapes.ini: ERROR: Two soundscapes with the id: " + intToString(scape.id) +
                        "\n");
                }
            }
            soundScapeTable.push_back(std::move(scape));
        }
        ini.close();
    }
    getGameLog().writeText("Info Handler: Loaded sound scapes\n");
}

const SoundScape* getSoundScape(uint16_t id) {
    for (const SoundScape& scape : soundScapeTable) {
        if (scape.id == id) return &scape;
    }
    return nullptr;
}

} // namespace InfoHandler
