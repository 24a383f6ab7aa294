#include "frontend/OwnMods.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/FileHelpers.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "engine/RandomGenerator.h"
#include "engine/GameEngine.h"
#include "frontend/ModScreen.h"
#include "platform/AsciiText.h"
#include "platform/SafeWrite.h"
#include "platform/TextEncoding.h"
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"
#include "platform/zip/ZipArchiveWriter.h"
#include "singleplayer/SinglePlayer.h"

const char* const kInstalledFileText =
    "Don't remove this file from your mod. The game looks for this file when checking whether the mod was "
    "installed correctly or not.";

namespace ownmods {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLongestName = 50;
constexpr uint32_t kFirstOwnId = 10000;
constexpr uint32_t kPastLastOwnId = 1000000;

struct Date {
    int year = 0, month = 0, day = 0;
};
Date publishDateForTests;

bool holdsPathParts(const std::string& text) {
    return text.find('/') != std::string::npos || text.find('\\') != std::string::npos ||
           text.find("..") != std::string::npos;
}

// A name written as a downloaded mod's id is (the decimal digits of a positive 32-bit
// number, no leading zero): such a mod keeps its saves under that name.
bool readsAsModId(const std::string& name) {
    if (name.empty() || name.size() > 10 || name[0] == '0') return false;
    for (char c : name)
        if (c < '0' || c > '9') return false;
    return std::stoll(name) <= 2147483647LL;
}

// What the game keeps for itself in "<documents>/Tallowfen/", beside the own mods' save
// folders (named after the mods): the crash reports (platform/CrashHook.cpp), the logs
// (engine/ProgramStart.cpp), the editor's map backups (world/MapFile.cpp) and the main
// game's saves.
constexpr const char* kKeptFolders[] = {"crash_reports", "logs", "map_backup"};

// The name is one of the folders above, or a picture's name as the screenshots and the main
// game's map pictures lie there ("screen<date>.jpg", "<map>_minimap.png").
bool namesAKeptPlace(const std::string& name) {
    for (const char* kept : kKeptFolders)
        if (platform::equalsIgnoringAsciiCase(name, kept)) return true;
    for (const char* picture : {".jpg", ".png"})
        if (name.size() >= 4 && platform::equalsIgnoringAsciiCase(name.substr(name.size() - 4), picture)) return true;
    return false;
}

// Another own mod has this name (letter case aside: a folder of either name is the other's
// on a file system that ignores case).
bool ownModNamed(const std::string& name) {
    for (const ModInfo& own : getOptions().ownMods)
        if (platform::equalsIgnoringAsciiCase(own.name, name)) return true;
    return false;
}

// The own mod whose saves lie in the folder this name's saves would go to (letter case
// aside), though the names differ: the save folder's name replaces what no folder name may
// hold ("C:x" saves into "C_x"); null when there is none.
const ModInfo* ownModSavingAlike(const std::string& name) {
    const std::string folder = saveFolderNameFor(name);
    for (const ModInfo& own : getOptions().ownMods)
        if (platform::equalsIgnoringAsciiCase(saveFolderNameFor(own.name), folder)) return &own;
    return nullptr;
}

Date today() {
    if (publishDateForTests.year != 0) return publishDateForTests;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (const std::tm* got = std::localtime(&now)) local = *got;
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

bool idInUse(const ModScreen& screen, int32_t id) {
    for (const ModInfo& own : getOptions().ownMods)
        if (own.id == id) return true;
    for (const auto& mod : screen.mods)
        if (mod->id == id) return true;
    return false;
}

float gameVersion() {
    return theEngine ? theEngine->version : getModConfig().programVersion;
}

} // namespace
} // namespace ownmods

void ensureInstalledFile(const ModInfo& mod) {
    using namespace ownmods;
    std::error_code ec;
    if (mod.folder.empty() || !fs::is_directory(mod.folder, ec)) return;
    const std::string path = mod.folder + "/script/installed.txt";
    // Looked at without ever waiting (a pipe at the name answers at once): only a missing file
    // is written; anything else of that name (a pipe or folder of the modder's) stays as it is.
    std::vector<uint8_t> bytes;
    constexpr uint64_t kMostInstalledFileBytes = uint64_t(64) << 10;
    if (platform::readWholeFile(path, kMostInstalledFileBytes, bytes) != platform::WholeFileRead::NotOpened) return;
    if (!platform::createFolders(mod.folder + "/script")) return;
    platform::safeWriteFile(path, std::string(kInstalledFileText));
}

std::string checkNewOwnMod(const std::string& name, const std::string& folder) {
    if (name.empty()) return "No name!";
    if (name.size() > ownmods::kLongestName) return "Name is too long!";
    if (name.find('|') != std::string::npos) return "Name cannot contain: |";
    if (ownmods::holdsPathParts(name) || name == ".") return "Name cannot contain: / \\ or ..";
    // The name becomes the save folder's and the package's: a letter the game's text could
    // not hold would be missing from them.
    if (name.find(platform::kLostCharacter) != std::string::npos)
        return "Name has a letter the game cannot keep (shown as a box)!";
    // Own mods keep their saves under their names, the main content under "mainmod" and a
    // downloaded mod under its id: a name that is one of those would share its saves, and
    // one that is a folder the game keeps for itself would put the saves among its files.
    if (platform::equalsIgnoringAsciiCase(name, "mainmod")) return "Name is taken by the main game!";
    if (ownmods::readsAsModId(name)) return "Name cannot be a number: downloaded mods use those!";
    if (ownmods::namesAKeptPlace(name)) return "Name is taken by the game's own files!";
    if (ownmods::ownModNamed(name)) return "Name is taken by another of your mods!";
    if (const ModInfo* other = ownmods::ownModSavingAlike(name))
        return "Name shares its save folder with your mod \"" + other->name + "\"!";
    if (folder.find('|') != std::string::npos) return "Directory cannot contain: |";
    if (folder.empty()) return "No directory set!";
    if (folder[0] != '/') return "Directory must be absolute, for example /home/me/mods/mod";
    // Without the letter the path would name another folder (its parent, or a new one).
    if (folder.find(platform::kLostCharacter) != std::string::npos)
        return "Directory has a letter the game cannot keep (shown as a box)!";
    return {};
}

bool createOwnMod(ModScreen& screen) {
    using namespace ownmods;
    screen.createStatusText.clear();
    const std::string name = screen.modNameInput;
    std::string typedFolder = screen.modFolderInput;
    const std::string status = checkNewOwnMod(name, typedFolder);
    if (!status.empty()) {
        screen.createStatusText = status;
        return false;
    }
    while (typedFolder.size() > 1 && typedFolder.back() == '/') typedFolder.pop_back();
    // The folder is kept as the file system names it (UTF-8) and shown as typed.
    std::string folder;
    if (!platform::typedTextToPath(typedFolder, folder)) return false;  // refused by the checks above
    std::error_code ec;
    const bool hasContent = fs::is_directory(folder, ec) && !fs::is_empty(folder, ec);
    ModInfo mod;
    mod.isOwnMod = true;
    mod.isInstalled = true;
    mod.name = name;
    mod.folder = folder;
    mod.description = typedFolder;
    mod.version = gameVersion();
    {
        std::lock_guard<std::mutex> lock(screen.modListMutex);
        do {
            mod.id = int32_t(randomInt(kFirstOwnId, kPastLastOwnId));
        } while (idInUse(screen, mod.id));
    }
    // A new mod's folder is made and filled from the template first: a folder that cannot be
    // made or filled says why, and nothing is registered.
    if (!hasContent) {
        if (!platform::createFolders(folder)) {
            screen.createStatusText = "Directory cannot be created!";
            return false;
        }
        std::string error;
        if (!extractZip(nullptr, getModConfig().exeFolder + "data/barebones.zip", folder, &error)) {
            screen.createStatusText = "Mod template cannot be unpacked: " + error;
            return false;
        }
    }
    Options& options = getOptions();
    options.ownMods.push_back(mod);
    screen.page = kLauncherMyMods;
    options.save();
    return true;
}

std::string publishArchivePath(const std::string& folder, const std::string& name, int year, int month, int day) {
    char date[48];
    std::snprintf(date, sizeof date, "_%d.%.2d.%.2d.zip", year, month, day);
    return folder + "/" + name + date;
}

bool addFolderToZip(platform::ZipArchiveWriter& archive, const std::string& folder, const std::string& prefix) {
    using namespace ownmods;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) return false;
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path().filename() < b.path().filename(); });
    bool ok = true;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Nor what a killed save left (the editor's next start removes it).
        if (name == "Thumbs.db" || platform::isSafeWriteTemporaryName(name)) continue;
        const fs::file_status status = entry.symlink_status(ec);
        if (ec || fs::is_symlink(status)) continue;
        const std::string inside = prefix.empty() ? name : prefix + "/" + name;
        if (fs::is_directory(status)) {
            ok = addFolderToZip(archive, folder + "/" + name, inside) && ok;
        } else if (fs::is_regular_file(status) && !prefix.empty()) {
            ok = archive.addFile(folder + "/" + name, inside) && ok;
        }
    }
    return ok;
}

void zipModForPublishing(const ModInfo& mod, ModScreen& screen) {
    using namespace ownmods;
    const Date date = today();
    // The name is the game's text; in the archive's file name it is the letters' UTF-8.
    std::string nameInPath;
    const bool keptWhole = platform::typedTextToPath(mod.name, nameInPath);
    screen.zipPath = publishArchivePath(mod.folder, keptWhole ? nameInPath : mod.name, date.year, date.month, date.day);
    screen.zipSize = 0;
    screen.page = kLauncherPublish;
    // A name that could climb out of the folder, or one missing a letter, packs nothing.
    if (!keptWhole || holdsPathParts(mod.name)) return;
    ensureInstalledFile(mod);
    std::error_code ec;
    if (!fs::is_directory(mod.folder, ec)) return;
    platform::safeWriteFile(mod.folder + "/script/reqversion.txt", versionToString(gameVersion()));
    platform::ZipArchiveWriter archive;
    if (!archive.create(screen.zipPath)) return;
    if (!addFolderToZip(archive, mod.folder, "")) {
        archive.discard();
        return;
    }
    if (!archive.close()) return;
    const auto size = fs::file_size(screen.zipPath, ec);
    screen.zipSize = ec ? 0 : int64_t(size);
}

void setPublishDateForTests(int year, int month, int day) {
    ownmods::publishDateForTests = {year, month, day};
}
