#pragma once
// The record of one mod: the main content, one of the player's own mods, or a mod or news
// entry offered by the game's web server. Records are copied whole; the active mod's copy
// lives in ModConfig::activeMod, the player's own mods in Options::ownMods.
// A new record has every flag clear, every number 0 and every text empty.
#include <cstdint>
#include <string>

struct ModInfo {
    bool isMainMod = false;   // the main content "mainmod"
    bool isOwnMod = false;    // a mod the player created
    bool isInstalled = false; // the folder holds "script/installed.txt" (always for main and own mods)
    int32_t installedDate = 0; // date of the installed package ("version.txt"); 0 when unknown
    float version = 0.0f;      // lowest game version the mod needs
    bool installing = false;   // queued for, or in, download and installation
    bool updating = false;     // the queued installation replaces an installed version
    bool error = false;        // the last installation failed
    float progress = 0.0f;     // download progress 0 to 1
    std::string folder;        // the mod's folder, no trailing separator
    std::string picturePath;   // the local picture file
    std::string name;          // display name; an own mod's save folder name
    std::string description;   // an own mod's description is its folder
    std::string type;          // "mod" for an add-on, anything else a total conversion
    std::string button;        // link text of a news entry
    std::string modder;        // the author's name
    int32_t id = 0;            // id on the web server; 0 for the main content
    int32_t date = 0;          // time of the current package, seconds since 1970
    int32_t featured = 0;
    int32_t imgDate = 0;       // version of the picture
    int32_t downloads = 0;
    int32_t filesize = 0;      // package size in bytes
    int32_t likes = 0;
    bool liked = false;        // the player liked the mod
    std::string img;           // address of the picture
    std::string url;           // the mod's home page, or a news entry's link
    std::string file;          // address of the package
};
