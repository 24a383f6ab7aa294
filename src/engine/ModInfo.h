#pragma once
// The record of one mod: the main content, one of the player's own mods, or a mod or news
// entry offered by the game's web server. Records are copied whole; the active mod's copy
// lives in ModConfig::activeMod, the player's own mods in Options::ownMods.
// A new record has every flag clear, every number 0 and every text empty.
// The installer and the mod-list worker write the installation fields (installed, dates,
// version, flags, progress, downloads) of a launcher record while the main thread draws it,
// without the mod-list lock: those fields are atomics. A copy copies their values.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Why the last installation of a record failed (ModInfo::installFailure).
enum ModInstallFailure : int32_t {
    kInstallFailureNone = 0,
    kInstallFailureRecord = 1,   // the list's entry names no usable id, folder or package address
    kInstallFailureDownload = 2, // the package did not arrive whole
    kInstallFailureSave = 3,     // the package or its files could not be written
    kInstallFailureUnpack = 4,   // the package is no readable, safe archive
    kInstallFailureNotAMod = 5,  // the package lacks "script/installed.txt"
    kInstallFailureReplace = 6,  // the installed folder could not be replaced
    kInstallFailureDiskFull = 7, // the disk had no room for the unpacked files
    kInstallFailureInTheWay = 8, // something the game did not make stands at the mod's lock or side names, or the discard folder's
};

struct ModInfo {
    ModInfo() = default;
    ModInfo(const ModInfo& other) { *this = other; }
    ModInfo& operator=(const ModInfo& other);

    bool isMainMod = false;   // the main content "mainmod"
    bool isOwnMod = false;    // a mod the player created
    std::atomic<bool> isInstalled{false}; // the folder holds "script/installed.txt" (always for main and own mods)
    std::atomic<int32_t> installedDate{0}; // date of the installed package ("version.txt"); 0 when unknown
    std::atomic<float> version{0.0f}; // lowest game version the mod needs
    std::atomic<bool> installing{false}; // queued for, or in, download and installation
    std::atomic<bool> updating{false}; // the queued installation replaces an installed version
    std::atomic<bool> error{false}; // the last installation failed
    std::atomic<int32_t> installFailure{0}; // why it failed: a ModInstallFailure value
    std::atomic<float> progress{0.0f}; // download progress 0 to 1
    // What stood in the way of the last installation (kInstallFailureInTheWay): the names in
    // the folder of the mod's folder, each as the file system spells it. Written by the
    // installer and read by the page under the mod-list mutex.
    std::vector<std::string> inTheWay;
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
    std::atomic<int32_t> downloads{0};
    int32_t filesize = 0;      // package size in bytes
    int32_t likes = 0;
    bool liked = false;        // the player liked the mod
    std::string img;           // address of the picture
    std::string url;           // the mod's home page, or a news entry's link
    std::string file;          // address of the package
};

inline ModInfo& ModInfo::operator=(const ModInfo& other) {
    if (this == &other) return *this;
    isMainMod = other.isMainMod;
    isOwnMod = other.isOwnMod;
    isInstalled = other.isInstalled.load();
    installedDate = other.installedDate.load();
    version = other.version.load();
    installing = other.installing.load();
    updating = other.updating.load();
    error = other.error.load();
    installFailure = other.installFailure.load();
    progress = other.progress.load();
    inTheWay = other.inTheWay;
    folder = other.folder;
    picturePath = other.picturePath;
    name = other.name;
    description = other.description;
    type = other.type;
    button = other.button;
    modder = other.modder;
    id = other.id;
    date = other.date;
    featured = other.featured;
    imgDate = other.imgDate;
    downloads = other.downloads.load();
    filesize = other.filesize;
    likes = other.likes;
    liked = other.liked;
    img = other.img;
    url = other.url;
    file = other.file;
    return *this;
}
