#include "content/LoadInfo.h"

#include "content/AssetCaches.h"
#include "content/GlobalFlag.h"
#include "content/ItemType.h"
#include "content/Level.h"
#include "content/MainMapLocation.h"
#include "content/NamedScript.h"
#include "content/ObjectCache.h"
#include "content/ParticleType.h"
#include "content/Quest.h"
#include "content/Race.h"
#include "content/Side.h"
#include "content/Skill.h"
#include "content/SoundDefinition.h"
#include "content/SoundScape.h"
#include "content/Talent.h"
#include "content/Terrain.h"
#include "engine/FileHelpers.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Profiler.h"
#include "engine/StepHook.h"
#include "platform/TextEncoding.h"

namespace {

constexpr int32_t kSectionLoadRaces = 183;
constexpr int32_t kSectionLoadItems = 184;
constexpr int32_t kSectionLoadInfo = 185;

// Every path of the folder's files matching the pattern ("objects", "*.ob2"), first in the
// folder itself, then in each of its subfolders at any depth. The folders listed are the
// main content's (the file index holds files, not folders), so a file only the active mod
// has is read on first request instead; each path is resolved again by the cache, so a
// file both have is read from the mod. The paths are the game's text (each turned from its
// bytes on disk where it is listed, platform::diskNameToText), so the cache knows a file by
// the name a script gives it.
std::vector<std::string> listPreloadPaths(const std::string& folder, const std::string& pattern) {
    ModConfig& config = getModConfig();
    std::vector<std::string> paths;
    for (const std::string& name : listFolder(config.resolvePath(folder) + "/" + pattern)) {
        paths.push_back(platform::diskNameToText(folder + "/" + name));
    }
    for (const std::string& sub : listSubfolders(config.resolvePath(folder), "*", true)) {
        const std::string subFolder = folder + "/" + sub;
        for (const std::string& name : listFolder(config.resolvePath(subFolder) + "/" + pattern)) {
            paths.push_back(platform::diskNameToText(subFolder + "/" + name));
        }
    }
    return paths;
}

} // namespace

void load_info() {
    reportStep("load_info"); // the engine's tests check the order of its load steps
    Profiler& profiler = getProfiler();
    GameLog& log = getGameLog();
    ModConfig& config = getModConfig();
    profiler.beginSection(kSectionLoadInfo);

    clearAssetCaches();
    const std::string sidesPath = config.resolvePath("script/sides.ini");
    const std::string levelsPath = config.resolvePath("script/levels.ini");

    log.writeText("Info Handler: Load sounds\n");
    soundDefinitions.clear();
    InfoHandler::loadSoundFile(config.resolvePath("script/sounds.ini"));
    InfoHandler::loadSoundFile(config.resolvePath("script_add/sounds.ini"));
    InfoHandler::loadSoundFile(config.resolvePath("script/hardcodedsounds.ini"));
    log.writeText("Info Handler: Loaded sounds\n");

    profiler.beginSection(kSectionLoadItems);
    load_items();
    profiler.endSection();

    profiler.beginSection(kSectionLoadRaces);
    load_races();
    profiler.endSection();

    InfoHandler::loadSides(sidesPath);
    InfoHandler::loadLevels(levelsPath);
    InfoHandler::loadTalents();
    InfoHandler::loadTerrain();
    InfoHandler::loadSkills();
    InfoHandler::loadParticleTypes();
    InfoHandler::loadSoundScapes();
    InfoHandler::loadNamedScripts();

    clearPreloadedObjFiles();
    for (const std::string& path : listPreloadPaths("objects", "*.ob2")) getPreloadedObjFile(path, true);
    clearPreloadedModels();
    for (const std::string& path : listPreloadPaths("models", "*.obj")) getPreloadedModelFile(path, true);

    InfoHandler::loadMainMapLocations();
    log.writeText("Info Handler: Load quests\n");
    InfoHandler::loadQuests();
    log.writeText("Info Handler: Loaded quests\n");
    InfoHandler::loadGlobalFlags();

    profiler.endSection();
}
