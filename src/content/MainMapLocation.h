#pragma once
// The locations of the world map, in load order ("script/mainmap.ini", then
// "script_add/mainmap.ini"); quests name them in belongsToMap. Main thread only.
#include <string>
#include <vector>

class LoadedTexture;

struct MainMapLocation {
    std::string name; // the section name
    std::string visibleName;
    float x = 0.0f;
    float y = 0.0f;
    float iconsize = 1.0f;
    std::string map;
    std::string icon = "default.png";
    // Filled by the world-map window on first use ("mainmap/" + icon); the texture store
    // owns it. Never set by the loader; a reload drops it with the record.
    LoadedTexture* iconTexture = nullptr;
};

extern std::vector<MainMapLocation> mainMapLocationTable;

namespace InfoHandler {

// Step of load_info: logs "Load main map" / "Loaded main map" around the two files.
void loadMainMapLocations();
// The first location whose name equals `name` exactly, or null.
MainMapLocation* getMainMapLocation(const std::string& name);

} // namespace InfoHandler
