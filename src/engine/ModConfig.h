#pragma once
// The active mod: its record, its rule settings from "script/settings.ini" (section
// "Setting"), its last save slot, the program's folder and the file index through which
// every content path resolves (the mod's file first, then the main content "mainmod/").
// Every open of a content file goes through contentFilePath()/openContentFile(), which
// also finds files whose names differ only in letter case (content made on Windows), and
// answers a name in the game's text (Latin-1) with the file named with its letters' UTF-8
// or, from an older version, with its Latin-1 bytes.
// Main thread only.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ModInfo.h"

class ModConfig {
public:
    ModConfig();
    ModConfig(const ModConfig&) = delete;
    ModConfig& operator=(const ModConfig&) = delete;

    // Settings, in the order of the record.
    double tiltMin = 0.0;
    double tiltMax = 0.0;
    double tiltDefault = 0.0;
    double defaultGravityX = 0.0;
    double defaultGravityY = 0.0;
    double worldSize = 0.0;
    std::string startMap; // without ".map"; the game's text (startMapAsText)
    std::vector<std::string> damageTypeNames; // 20 names once loaded
    std::string shopKarma;
    double karmaShopEffect = 0.0;
    int32_t dayLength = 0; // seconds of the world clock
    std::vector<int32_t> dayR;
    std::vector<int32_t> dayG;
    std::vector<int32_t> dayB;
    std::string levelUpObject;
    std::string manaName;
    double seeObjectsStart = 0.0;
    std::string strengthScript;
    std::string dexterityScript;
    std::string agilityScript;
    std::string constitutionScript;
    std::string intelligenceScript;
    std::string strengthDescription;
    std::string dexterityDescription;
    std::string agilityDescription;
    std::string constitutionDescription;
    std::string intelligenceDescription;
    std::string easyDescription;
    std::string normalDescription;
    std::string hardDescription;
    std::string impossibleDescription;
    std::string nameDescription;
    std::string easyName;
    std::string normalName;
    std::string hardName;
    std::string impossibleName;
    bool useOldLightSystemByDefault = false;
    int32_t easySkillPoints = 0;
    int32_t normalSkillPoints = 0;
    int32_t hardSkillPoints = 0;
    int32_t impossibleSkillPoints = 0;
    std::vector<std::string> statScreenGlobalFlags;
    ModInfo activeMod;
    // The program's version number ("data/version.txt"), set once at start; a mod without
    // "script/reqversion.txt" requires this version.
    float programVersion = 0.0f;
    std::string exeFolder; // the program's folder, ending in its separator
    int32_t saveSlot = 0;  // last save slot of the active mod; -1 none
    // Normalised relative content path -> the file that serves it; an empty value counts
    // as absent. Keys compare case-sensitively.
    std::unordered_map<std::string, std::string> fileIndex;
    double strengthMultiplier = 0.0;
    double dexterityMultiplier = 0.0;
    double agilityMultiplier = 0.0;
    double constitutionMultiplier = 0.0;
    double intelligenceMultiplier = 0.0;

    // Makes `mod` the active mod (copied whole); the index is emptied until the next build.
    // Its `version` becomes the game version it requires: the number on the first line of
    // its folder's "script/reqversion.txt", or `programVersion` without that file.
    void initializeMod(const ModInfo& mod);
    // Rebuilds the index, then reads every setting (missing keys take their defaults).
    void loadModSettings();
    // Lists "mainmod" and the active mod's folder; the mod's files replace the main
    // content's files of the same relative path.
    void buildFileIndex();
    // The path of the file that serves a content path: the indexed file, else "mainmod/"
    // and the normalised path (whether or not it exists). The path is in the game's text
    // (Latin-1: a name typed in the editor, or read from a map, script or save): the file
    // named with its letters' UTF-8, then the one named with its bytes (an earlier version's
    // Latin-1 name; platform::diskNamesOfText), the mod's own file of either spelling before
    // the main content's.
    std::string resolvePath(const std::string& path);

    // The file to open for `path` (usually a resolved path): separators become "/"; the
    // exact file when it exists (a path resolvePath answered names its file as on disk);
    // else, under "mainmod/" or the active mod's folder, the file of what follows read as
    // resolvePath reads a path: the UTF-8 of its letters, then its bytes, each exact before
    // the indexed file whose path matches ignoring ASCII case. Empty (missing) when nothing
    // matches, when the path holds a ".." component, or when it is absolute and does not
    // lie inside the active mod's folder.
    std::string contentFilePath(const std::string& path) const;
    // Opens contentFilePath(path) for reading in binary mode; null when missing.
    std::FILE* openContentFile(const std::string& path) const;
    // The map the content lookup opens for a map name (relative to "maps/", with ".map";
    // the game's text): `file`, the file as on disk (contentFilePath of the resolved
    // "maps/<name>"), and `read`, that file's name relative to its "maps/" folder as the
    // game's text (platform::diskNameToText): the one name of the map whatever spelling led
    // to it ("Caf\xE9.map" for the file "Caf\xC3\xA9.map" reached as "Caf\xE9.map" or as
    // "Caf\xC3\xA9.map"; "home.map" for "Home.map" when the file is "home.map"). False, both
    // untouched, when no map of that name exists or the name is no safe relative name.
    bool findMap(const std::string& name, std::string& file, std::string& read);

    std::string getModFilePath(const std::string& path) const;  // folder, "/", path
    std::string getModSavePath(const std::string& path) const;  // the mod's save folder part, path
    std::string getExePath(const std::string& path) const;      // exeFolder, path
    void setSaveSlot(int32_t slot);
    void clearModder();

    double getStrengthMultiplier() const { return strengthMultiplier; }
    double getDexterityMultiplier() const { return dexterityMultiplier; }
    double getAgilityMultiplier() const { return agilityMultiplier; }
    double getConstitutionMultiplier() const { return constitutionMultiplier; }
    double getIntelligenceMultiplier() const { return intelligenceMultiplier; }

private:
    // The start map as the settings give it (without ".map"), as the game's text: a name a
    // modder's editor wrote in UTF-8 (nothing in the game writes this key) is the letters
    // it holds (platform::diskNameToText), the name a script's travel types for that map;
    // other bytes are the name as written. Whatever files exist when the settings are read:
    // the map is found when the game starts on it.
    static std::string startMapAsText(const std::string& written);
    void addListing(const std::string& folder, std::size_t prefixLength);
    // The content folder a slashed path begins with ("mainmod/" or the active mod's folder
    // with its "/"), as the path spells it; empty when neither.
    std::string contentRoot(const std::string& slashed) const;

    // Lower-cased listed path (with "/") -> the listed path, for the letter-case fallback.
    std::unordered_map<std::string, std::string> foldedFiles_;
};

ModConfig& getModConfig();

// The folder part of a program path, up to and including its last "/" (a "\" is an
// ordinary byte of a file name here); the whole path when no "/" comes after its first
// character. ModConfig::exeFolder is this of the running program.
std::string folderOfProgram(const std::string& programPath);

// "mainmod/" followed by the path.
std::string getMainModPath(const std::string& path);
