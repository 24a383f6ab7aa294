/*
 * Fills mainMapLocationTable from the main and then the add mainmap file, one record per section,
 * and finds records by exact name with a linear scan. The add file appends records instead of
 * replacing them, so a name present in both files gives two records, and getMainMapLocation
 * returns the earlier one.
 */
#include "content/MainMapLocation.h"

#include "content/LoaderConventions.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"

std::vector<MainMapLocation> mainMapLocationTable;

namespace InfoHandler {

void loadMainMapLocations() {
    getGameLog().writeText("Info Handler: Load main map\n");
    // Clearing destroys every record, so pointers taken before a reload no longer point into the
    // table.
    mainMapLocationTable.clear();
    for (const std::string& contentPath : definitionFilePaths("mainmap.ini")) {
        IniFile ini = openDefinitionFile(contentPath);
        for (const std::string& section : ini.getSections()) {
            MainMapLocation location;
            location.name = section;
            location.visibleName = ini.getString(section, "visibleName", "");
            location.x = static_cast<float>(ini.getFloat(section, "x", 0.0f));
            location.y = static_cast<float>(ini.getFloat(section, "y", 0.0f));
            location.iconsize = static_cast<float>(ini.getFloat(section, "iconsize", 1.0f));
            location.map = ini.getString(section, "map", "");
            location.icon = ini.getString(section, "icon", "default.png");
            mainMapLocationTable.push_back(std::move(location));
        }
        ini.close();
    }
    getGameLog().writeText("Info Handler: Loaded main map\n");
}

// The pointer refers into the vector, so a later clear or growth of the table leaves it dangling.
MainMapLocation* getMainMapLocation(const std::string& name) {
    for (MainMapLocation& location : mainMapLocationTable) {
        if (location.name == name) return &location;
    }
    return nullptr;
}

} // namespace InfoHandler
