// Save slots: a saved game is a folder with "player.dat" and one map file per visited map.
// Saving gathers the player file, the session copies of "tempsave/" and the live map into
// "<slot>.tmp/" and only then swaps it into place ("<slot>" becomes "<slot>.old", the new
// folder takes its name, the old one goes), so a refused retry, a crash or a full disk never
// costs the previous save. Loading checks the slot's player file whole before anything is
// touched, copies the slot into "tempsave.new/" and swaps it with "tempsave/" the same way,
// then restarts the game on the saved map at the saved point. A slot missing beside its
// ".old" (a swap cut short) is restored before the next save or load. Main thread only.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/FileHelpers.h"
#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "graphics/MinimapImage.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"
#include "singleplayer/PlayerFile.h"
#include "singleplayer/SinglePlayer.h"
#include "world/MapFile.h"
#include "world/MapPaths.h"
#include "world/World.h"

namespace saveslots {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kSectionSaveGame = 332;
constexpr int32_t kSectionLoadGame = 333;

const char* const kSaveRetryText =
    "Error saving game. This slot may now be corrupted. Check that the disk is not full. Retry?";
const char* const kLoadCopyError = "Error loading game. Please retry. Check that the disk is not full.";
const char* const kOldCameraNotice =
    "This game was saved with a version of the game that didn't yet support the new tilted camera view.\n\n"
    "If you want to use our new tilting camera angle feature, we recommend restarting the game from beginning. "
    "If you choose to continue, there may be graphical glitches (walls being in the way, statues missing parts) "
    "in areas that you have already been to. If you are unable to see in some places, tilting the camera back "
    "to top-down view helps. (You can control the tilt by pressing Page Up or Page Down.)";

// A folder path without its closing separator, so that suffixes can be added.
std::string bare(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

// The folder that holds a folder.
std::string parentOf(const std::string& folder) {
    return fs::path(bare(folder)).parent_path().string();
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

void removeAll(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

bool renameFolder(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

// Puts a folder left half-swapped back in order: without the folder, its ".old" becomes it
// again; beside a whole folder, a leftover ".old" goes. A leftover ".tmp" or ".new" is junk.
void recoverFolder(const std::string& folder, const char* temporarySuffix) {
    const std::string path = bare(folder);
    const std::string old = path + ".old";
    if (exists(old)) {
        if (!exists(path)) {
            if (renameFolder(old, path))
                getGameLog().writeText("Restored the save folder " + path + " from its previous copy\n");
        } else {
            removeAll(old);
        }
    }
    removeAll(path + temporarySuffix);
}

// Replaces `folder` with the complete `fresh` folder: the folder becomes ".old", the fresh
// one takes its place, the old one goes. False (the folder as it was) when a rename fails.
bool swapInto(const std::string& folder, const std::string& fresh) {
    const std::string path = bare(folder);
    const std::string old = path + ".old";
    removeAll(old);
    const bool hadFolder = exists(path);
    if (hadFolder && !renameFolder(path, old)) return false;
    if (!renameFolder(bare(fresh), path)) {
        if (hadFolder) renameFolder(old, path);
        return false;
    }
    removeAll(old);
    return true;
}

// Runs a step until it works or the player gives up; false when the player answered No.
template <class Step>
bool withRetry(Step step) {
    while (!step())
        if (!theView || !theView->messageBox("Error", kSaveRetryText, false)) return false;
    return true;
}

// A link in a save folder: never followed by a save or a load.
bool isLink(const std::string& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

// The regular files with plain names in a folder, sorted; links and subfolders are left out.
std::vector<std::string> plainFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec || !fs::is_regular_file(status)) continue;
        const std::string name = it->path().filename().string();
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Step one of a load: the view is taken again, the user folder is asked of the system
// anew, the timed save starts over and the input state remembered for the menu is dropped.
void prepareSessionForLoad(SinglePlayer& session) {
    session.view = theView;
    initUserFolder();
    session.timedSaveTimer = 0.0;
    session.inputDisabledBeforeMenu = 0;
}

}  // namespace
}  // namespace saveslots

bool SaveGame(SinglePlayer* session, int32_t slot) {
    using namespace saveslots;
    ProfilerScope section(kSectionSaveGame);
    if (!session || !session->getPlayer() || !currentWorld) return false;
    getOptions().currentSaveSlot = slot;

    const std::string folder = getSaveSlotFolder(slot);
    recoverSaveSlotFolder(folder);
    platform::createFolders(parentOf(folder));
    const std::string staging = bare(folder) + ".tmp/";
    const auto giveUp = [&] {
        removeAll(bare(staging));
        return false;
    };
    if (!withRetry([&] { return platform::createFolders(bare(staging)); })) return giveUp();

    if (!withRetry([&] { return SavePlayerData(session, staging + "player.dat"); })) return giveUp();
    const std::string copies = getUserSavePath("tempsave/");
    // The maps themselves only: a link in "tempsave/" is left out, as a load leaves out the
    // links of a slot (what it points to is no part of this game).
    for (const std::string& name : listFolder(copies + "*.map")) {
        if (isLink(copies + name)) continue;
        if (!withRetry([&] { return copyFile(copies + name, staging + name); })) return giveUp();
    }
    std::string livePath;
    if (!mapNameToPath(staging, session->getMapName(), livePath)) return giveUp();
    // The explored minimap goes with the live map, read from the GUI again for every try.
    const auto saveLiveMap = [&] {
        const std::unique_ptr<MinimapImage> minimap = session->gui ? session->gui->grabMinimap() : nullptr;
        return saveWorld(currentWorld, livePath, false, minimap.get());
    };
    if (!withRetry(saveLiveMap)) return giveUp();
    if (!withRetry([&] { return swapInto(folder, staging); })) return giveUp();

    getModConfig().setSaveSlot(slot);
    getOptions().lastSaveSlot = slot;
    getOptions().lastPlayedMod = getModConfig().activeMod.id;
    return true;
}

bool LoadGame(SinglePlayer* session, int32_t slot) {
    using namespace saveslots;
    using namespace playerfile;
    ProfilerScope section(kSectionLoadGame);
    if (session) prepareSessionForLoad(*session);
    getOptions().currentSaveSlot = slot;

    const std::string folder = getSaveSlotFolder(slot);
    recoverSaveSlotFolder(folder);
    std::vector<uint8_t> file;
    const platform::WholeFileRead read = platform::readWholeFile(folder + "player.dat", kMaxPlayerFileBytes, file);
    if (read == platform::WholeFileRead::NotOpened || read == platform::WholeFileRead::NotAFile) {
        reportError("Saved game not found!", false);
        return false;
    }
    // The whole file is checked before anything of the running game changes.
    const uint8_t* payload = nullptr;
    size_t length = 0;
    PlayerFileHeader header;
    ReadResult result = ReadResult::Damaged;
    if (read == platform::WholeFileRead::Read && splitPlayerFile(file, payload, length)) {
        result = readPlayerFileHeader(payload, length, header);
        if (result == ReadResult::Done) {
            PlayerFileData whole;
            result = readPlayerFilePayload(payload, length, whole);
        }
    }
    if (result == ReadResult::Done && !header.hasMap) result = ReadResult::Damaged;
    if (result != ReadResult::Done) {
        reportError(result == ReadResult::Newer ? kNewerMessage : kBrokenMessage, false);
        return false;
    }
    if (header.version < 49 && theView) theView->showMessage("", kOldCameraNotice);

    // The slot goes into "tempsave.new/", which then takes the place of "tempsave/".
    const std::string copies = getUserSavePath("tempsave/");
    recoverFolder(copies, ".new");
    const std::string staging = bare(copies) + ".new/";
    bool copied = platform::createFolders(bare(staging));
    for (const std::string& name : plainFiles(folder)) {
        if (!copied) break;
        copied = copyFile(folder + name, staging + name);
    }
    if (!copied || !swapInto(copies, staging)) {
        removeAll(bare(staging));
        reportError(kLoadCopyError, false);
        return false;
    }

    if (currentWorld) currentWorld->scheduleStop();
    if (theView) theView->clearTextLines();
    start_single_player_game_(theEngine, header.mapName, false, 1, "", 0, 1, header.x, header.y);
    return true;
}

void recoverSaveSlotFolder(const std::string& folder) { saveslots::recoverFolder(folder, ".tmp"); }

bool SinglePlayer::canSave() const {
    return view && view->inputEnabled && !inputDisabledBeforeMenu;
}
