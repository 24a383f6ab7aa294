#include "engine/ModConfig.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/FileHelpers.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/Options.h"
#include "engine/PathSanitizer.h"
#include "engine/TextHelpers.h"
#include "platform/TextEncoding.h"
#include "platform/UserFolders.h"

namespace {

const char* const kSection = "Setting";

bool hasParentStep(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end - start == 2 && path[start] == '.' && path[start + 1] == '.') return true;
        start = end + 1;
    }
    return false;
}

// The path with repeated "/" and "." components dropped, for comparing folders.
std::string collapsed(const std::string& path) {
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!out.empty() || path[0] == '/') out += '/';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

// The game version a mod folder requires: the number on the first line of its
// "script/reqversion.txt" (0 for an empty file), or the program's version without it.
float requiredGameVersion(const std::string& folder, float programVersion) {
    std::FILE* file = std::fopen((folder + "/script/reqversion.txt").c_str(), "r");
    if (!file) return programVersion;
    char line[2000];
    const float version = readTrimmedLine(line, sizeof line, file) ? static_cast<float>(std::atof(line)) : 0.0f;
    std::fclose(file);
    return version;
}

bool isFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::string folderOfProgram(const std::string& programPath) {
    const std::size_t separator = programPath.rfind('/');
    if (separator == std::string::npos || separator == 0) return programPath;
    return programPath.substr(0, separator + 1);
}

ModConfig::ModConfig() {
    exeFolder = folderOfProgram(platform::programPath());
    getGameLog().writeText("exePath: ").writeText(exeFolder).writeText(" \n");
}

ModConfig& getModConfig() {
    static ModConfig config;
    return config;
}

namespace {
// The record exists before main() runs, so the program folder is logged first.
[[maybe_unused]] const bool configuredAtStart = (getModConfig(), true);
} // namespace

std::string getMainModPath(const std::string& path) {
    return "mainmod/" + path;
}

void ModConfig::initializeMod(const ModInfo& mod) {
    fileIndex.clear();
    foldedFiles_.clear();
    activeMod = mod;
    activeMod.version = requiredGameVersion(mod.folder, programVersion);
    getGameLog().writeText("Game engine: Initialize mod ").writeText(activeMod.name).writeText("\n");
}

void ModConfig::loadModSettings() {
    buildFileIndex();
    // A missing file opens as an empty document: every key takes its default.
    IniFile ini = IniFile::open(contentFilePath(resolvePath("script/settings.ini")));

    defaultGravityX = ini.getFloat(kSection, "DefaultGravityX", 0.0f);
    defaultGravityY = ini.getFloat(kSection, "DefaultGravityY", -9.82f);
    tiltMin = ini.getFloat(kSection, "TiltMin", 0.0f);
    tiltMax = ini.getFloat(kSection, "TiltMax", 0.0f);
    tiltDefault = ini.getFloat(kSection, "TiltDefault", 0.0f);
    worldSize = ini.getFloat(kSection, "worldSize", 120.0f);
    startMap = startMapAsText(ini.getString(kSection, "startMap", "home"));
    shopKarma = ini.getString(kSection, "shopKarma", "Karma");
    karmaShopEffect = ini.getFloat(kSection, "karmaShopEffect", 0.0f);
    statScreenGlobalFlags = ini.getStringList(kSection, "statScreenGlobalFlags", {});
    dayLength = static_cast<int32_t>(ini.getFloat(kSection, "dayLength", 500.0f));
    dayR = ini.getIntList(kSection, "dayR", {255});
    dayG = ini.getIntList(kSection, "dayG", {255});
    dayB = ini.getIntList(kSection, "dayB", {255});
    levelUpObject = ini.getString(kSection, "levelUpObject", "");
    manaName = ini.getString(kSection, "manaName", "mana");
    strengthMultiplier = ini.getFloat(kSection, "strengthMultiplier", 0.03f);
    dexterityMultiplier = ini.getFloat(kSection, "dexterityMultiplier", 0.008f);
    agilityMultiplier = ini.getFloat(kSection, "agilityMultiplier", 0.022f);
    constitutionMultiplier = ini.getFloat(kSection, "constitutionMultiplier", 0.06f);
    intelligenceMultiplier = ini.getFloat(kSection, "intelligenceMultiplier", 0.011f);
    seeObjectsStart = ini.getFloat(kSection, "seeObjectsStart", 7.0f);
    strengthScript = ini.getString(kSection, "strengthScript", "");
    dexterityScript = ini.getString(kSection, "dexterityScript", "");
    agilityScript = ini.getString(kSection, "agilityScript", "");
    constitutionScript = ini.getString(kSection, "constitutionScript", "");
    intelligenceScript = ini.getString(kSection, "intelligenceScript", "");
    strengthDescription = ini.getString(kSection, "strengthDescription",
        "Strength represents your physical power. It affects how much damage your weapons do in hand to hand "
        "combat.");
    dexterityDescription = ini.getString(kSection, "dexterityDescription",
        "Dexterity represents precise and speedy hand-eye coordination. It affects attack speed.");
    agilityDescription = ini.getString(kSection, "agilityDescription",
        "Agility is the ability to move efficiently. It affects your movement speed.");
    constitutionDescription = ini.getString(kSection, "constitutionDescription",
        "Constitution represents endurance and well being. It affects how many hit points you have.");
    intelligenceDescription = ini.getString(kSection, "intelligenceDescription",
        "Intelligence represents the ability to reason and to learn. It increases the number of experience "
        "points gained, and your maximum mana.");
    easyDescription = ini.getString(kSection, "easyDescription",
        "As an adventurer, you can focus on adventure and exploration instead of fighting for your life - your "
        "enemies are much easier to deal with. Available skill points: 3");
    normalDescription = ini.getString(kSection, "normalDescription",
        "A champion finds equal enjoyment in combat as well as quests. Available skill points: 2 (Recommended "
        "for new players)");
    hardDescription = ini.getString(kSection, "hardDescription",
        "A warlord enjoys a real challenge in combat, as he faces harder enemies. Enemies regenerate health "
        "outside combat. Available skill points: 1");
    impossibleDescription = ini.getString(kSection, "impossibleDescription",
        "A Guardian faces significantly tougher opponents in larger numbers. Enemies regenerate health outside "
        "combat. Available skill points: 0");
    easyName = ini.getString(kSection, "easyName", "Adventurer");
    normalName = ini.getString(kSection, "normalName", "Champion");
    hardName = ini.getString(kSection, "hardName", "Warlord");
    impossibleName = ini.getString(kSection, "impossibleName", "Guardian");
    nameDescription = ini.getString(kSection, "nameDescription", "Name");
    easySkillPoints = ini.getLong(kSection, "easySkillPoints", 3);
    normalSkillPoints = ini.getLong(kSection, "normalSkillPoints", 2);
    hardSkillPoints = ini.getLong(kSection, "hardSkillPoints", 1);
    impossibleSkillPoints = ini.getLong(kSection, "impossibleSkillPoints", 0);
    saveSlot = getOptions().getSaveSlot(activeMod.id);
    useOldLightSystemByDefault = ini.getBool(kSection, "useOldLightSystemByDefault", false);
    damageTypeNames.assign(20, std::string());
    for (int i = 0; i < 20; ++i)
        damageTypeNames[i] = ini.getString(kSection, "damageType" + intToString(i), "Damage");

    ini.close();
    getGameLog().writeText("Game engine: Mod settings loaded\n");
}

std::string ModConfig::startMapAsText(const std::string& written) { return platform::diskNameToText(written); }

void ModConfig::addListing(const std::string& folder, std::size_t prefixLength) {
    for (const std::string& listed : listFilesRecursive(folder)) {
        if (listed.size() <= prefixLength) continue;
        std::string key = forwardSlashes(listed.substr(prefixLength));
        if (!key.empty() && key.front() == '/') key.erase(0, 1);
        if (key.empty()) continue;
        fileIndex[key] = listed;

        // Two names that differ only in letter case: the byte-smaller one answers.
        const std::string slashed = forwardSlashes(listed);
        auto [it, added] = foldedFiles_.emplace(toLowerCase(slashed), slashed);
        if (!added && slashed < it->second) it->second = slashed;
    }
}

void ModConfig::buildFileIndex() {
    fileIndex.clear();
    foldedFiles_.clear();
    addListing("mainmod", 7);
    // A record without a folder has no files of its own (an empty folder would list the
    // working folder).
    if (!activeMod.folder.empty()) addListing(activeMod.folder, activeMod.folder.size());
}

std::string ModConfig::resolvePath(const std::string& path) {
    std::string normalised = forwardSlashes(path);
    normalised = replaceAll(normalised, "//", "/");
    normalised = replaceAll(normalised, "./", "");
    // A name in the game's text is the file named with its letters' UTF-8, then the one
    // named with its bytes; the mod's own file of either spelling before the main content's.
    const std::vector<std::string> names = platform::diskNamesOfText(normalised);
    for (const bool modOnly : {true, false}) {
        for (const std::string& name : names) {
            const auto it = fileIndex.find(name);
            if (it == fileIndex.end() || it->second.empty()) continue;
            if (!modOnly || it->second.compare(0, 8, "mainmod/") != 0) return it->second;
        }
    }
    fileIndex[normalised];  // a miss is kept as an empty entry, which counts as absent
    return "mainmod/" + normalised;
}

std::string ModConfig::contentFilePath(const std::string& path) const {
    const std::string slashed = forwardSlashes(path);
    if (slashed.empty() || hasParentStep(slashed)) return std::string();
    // An absolute path is content only inside the active mod's own folder (where the index
    // and getModFilePath put it); any other is missing.
    if (slashed[0] == '/') {
        const std::string folder = collapsed(forwardSlashes(activeMod.folder));
        const std::string inside = collapsed(slashed);
        if (folder.empty() || folder[0] != '/' || inside.size() <= folder.size() + 1
            || inside.compare(0, folder.size(), folder) != 0 || inside[folder.size()] != '/')
            return std::string();
    }
    // A path the lookup answered (resolvePath) names its file as on disk: that file.
    if (isFile(slashed)) return slashed;
    // Otherwise what follows the content folder is a name in the game's text: the file named
    // with its letters' UTF-8 first, then the one an older version named with its Latin-1
    // bytes. The folder is named as on disk already.
    const std::string root = contentRoot(slashed);
    std::vector<std::string> candidates;
    for (const std::string& name : platform::diskNamesOfText(slashed.substr(root.size())))
        candidates.push_back(root + name);
    for (const std::string& candidate : candidates)
        if (isFile(candidate)) return candidate;
    for (const std::string& candidate : candidates) {
        const auto it = foldedFiles_.find(toLowerCase(candidate));
        if (it != foldedFiles_.end() && isFile(it->second)) return it->second;
    }
    return std::string();
}

std::string ModConfig::contentRoot(const std::string& slashed) const {
    std::string folder = forwardSlashes(activeMod.folder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    for (const std::string& root : {std::string("mainmod/"), folder})
        if (!root.empty() && slashed.compare(0, root.size(), root) == 0) return root;
    return std::string();
}

bool ModConfig::findMap(const std::string& name, std::string& file, std::string& read) {
    std::string relative;
    if (!isSafeRelativePath(name, &relative) || relative.empty()) return false;
    const std::string found = contentFilePath(resolvePath("maps/" + relative));
    if (found.empty()) return false;
    // What follows the content folder is "maps/" (in any letter case, as the case lookup
    // found it) and the map's own name; a path of another shape keeps the name asked for.
    const std::string inRoot = found.substr(contentRoot(found).size());
    const std::size_t slash = inRoot.find('/');
    const bool inMaps = slash != std::string::npos && equalsIgnoreCase(inRoot.substr(0, slash), "maps");
    file = found;
    read = inMaps ? platform::diskNameToText(inRoot.substr(slash + 1)) : relative;
    return true;
}

std::FILE* ModConfig::openContentFile(const std::string& path) const {
    const std::string file = contentFilePath(path);
    return file.empty() ? nullptr : std::fopen(file.c_str(), "rb");
}

std::string ModConfig::getModFilePath(const std::string& path) const {
    return activeMod.folder + "/" + path;
}

std::string ModConfig::getModSavePath(const std::string& path) const {
    if (activeMod.isMainMod) return "mainmod/" + path;
    if (activeMod.isOwnMod) {
        // The name is the game's text as typed; its save folder is named with its letters' UTF-8.
        std::string folder;
        if (!platform::typedTextToPath(activeMod.name, folder)) folder = activeMod.name;
        return folder + "/" + path;
    }
    return intToString(activeMod.id) + "/" + path;
}

std::string ModConfig::getExePath(const std::string& path) const {
    return exeFolder + path;
}

void ModConfig::setSaveSlot(int32_t slot) {
    saveSlot = slot;
    getOptions().setSaveSlot(activeMod.id, slot);
}

void ModConfig::clearModder() {
    activeMod.modder.clear();
}
