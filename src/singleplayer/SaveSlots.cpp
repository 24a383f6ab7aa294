// Save slots: a saved game is a folder with "player.dat" and one map file per visited map.
// Saving gathers the player file, the session copies of "tempsave/" and the live map into
// "<slot>.tmp/" and only then swaps it into place ("<slot>" becomes "<slot>.old", the new
// folder takes its name, the old one goes), so a refused retry, a crash or a full disk never
// costs the previous save. Loading checks the slot's player file whole before anything is
// touched, copies the slot into "tempsave.new/" and swaps it with "tempsave/" the same way,
// then restarts the game on the saved map at the saved point. A slot missing beside its
// ".old" (a swap cut short) is restored before the next save or load. Only what the game
// made and marked as its own is removed, moved or filled at those names: the ".tmp" and
// ".new" folders are made stamped (platform/TempFiles.h: FolderInUse), a leftover goes and
// a ".old" comes back only when it holds its own stamp, and what a swap renames to ".old" is
// removed by the folder it renamed, never by the name; anything else there stays as it is
// and the save or load names it as in the way. A map's copy is named
// by the map file it was read from (world/MapPaths.h: mapCopyPath), a map of a sub folder of
// "maps/" in that sub folder; a load names every copy so, an earlier version's too. A save
// reads "tempsave/"'s copies and writes them through folders opened where they lie
// (MapCopyFolders.h): a link among them is named as in the way, never left out. A failed
// step's message gives the system's cause, and speaks of a full disk only for one (or
// when the cause is not known). Main thread only.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <system_error>

#include "engine/FileHelpers.h"
#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/PathSanitizer.h"
#include "engine/Profiler.h"
#include "engine/TextHelpers.h"
#include "graphics/MinimapImage.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "platform/FolderExchange.h"
#include "platform/FolderHandle.h"
#include "platform/SafeWrite.h"
#include "platform/TempFiles.h"
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"
#include "singleplayer/MapCopyFolders.h"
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
// A folder the game did not make stands at one of the names a save or load works under.
std::string saveInTheWayText(const std::string& folder) {
    return "Error saving game. The folder " + folder +
           " is in the way: the game did not make it and leaves it as it is. Move it elsewhere to save here. Retry?";
}
std::string loadInTheWayText(const std::string& folder) {
    return "Error loading game. The folder " + folder +
           " is in the way: the game did not make it and leaves it as it is. Move it elsewhere to load.";
}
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

// The system's error number of the step that failed last (0: not known), for its message.
int stepFailure = 0;
// The folder not of the game's that stopped the step that failed last (empty: none).
std::string stepInTheWay;
// A link among the session's copies that stopped the step that failed last (empty: none).
std::string stepLinkInTheWay;

// Renames a folder, never over anything at `to`.
bool renameFolder(const std::string& from, const std::string& to) {
    int error = 0;
    if (platform::renameWithoutReplacing(from, to, &error)) return true;
    stepFailure = error;
    return false;
}

// Removes the folder at `path` when a killed run of the game left it there (it holds its
// own stamp and nobody holds it); anything else at the name stays.
void removeLeftFolderOfOurs(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    platform::removeFoldersNotInUse(parentOf(path), [&name](const std::string& entry) { return entry == name; });
}

// Puts a folder left half-swapped back in order: without the folder, its ".old" becomes it
// again; beside a whole folder, a leftover ".old" goes; a leftover ".tmp" or ".new" goes.
// Each only when it is the game's own (stamped, as this version makes these folders): a
// folder of anyone else's at those names stays, whatever it holds.
void recoverFolder(const std::string& folder, const char* temporarySuffix) {
    const std::string path = bare(folder);
    const std::string old = path + ".old";
    if (exists(old)) {
        if (!exists(path)) {
            if (platform::isLeftFolderOfOurs(old) && renameFolder(old, path))
                getGameLog().writeText("Restored the save folder " + path + " from its previous copy\n");
        } else {
            removeLeftFolderOfOurs(old);
        }
    }
    removeLeftFolderOfOurs(path + temporarySuffix);
}

// A staging folder of the game's own: made stamped (FolderInUse) and held open, so that on
// giving up it is removed as the very folder made, never by its name.
class SlotStaging {
public:
    // Makes the folder; false when it cannot be made, with `stepInTheWay` naming it when
    // something already stands at its name.
    bool create(const std::string& path) {
        path_ = bare(path);
        if (exists(path_)) {
            stepInTheWay = path_;
            return false;
        }
        if (!mark_.create(path_) || !handle_.open(path_)) {
            stepFailure = errno;
            discard();
            return false;
        }
        return true;
    }
    // The folder made, open: what goes into it is written there.
    const platform::FolderHandle& folder() const { return handle_; }
    // Removes the folder with everything in it while its path still names it.
    void discard() {
        if (handle_.isOpen()) platform::removeOpenFolderTree(handle_, path_);
        handle_ = platform::FolderHandle();
    }

private:
    std::string path_;
    platform::FolderInUse mark_;
    platform::FolderHandle handle_;
};

// A write step's answer; a failed one gives the safe write's cause.
bool written(bool ok) {
    if (!ok) stepFailure = platform::lastSafeWriteError();
    return ok;
}

// A message for a failed step: the cause in the system's words in place of the words for a
// full disk, which stand for a full disk and an unknown cause.
std::string withCause(const std::string& text) {
    const std::string cause = platform::writeFailureCause(stepFailure);
    const std::string fullDisk = "Check that the disk is not full.";
    const std::size_t at = text.find(fullDisk);
    if (cause.empty() || at == std::string::npos) return text;
    std::string shown = text;
    shown.replace(at, fullDisk.size(), cause + ".");
    return shown;
}

// Replaces `folder` with the complete `fresh` folder: the folder becomes ".old", the fresh
// one takes its place, the old one goes: the very folder renamed (a slot of this version or
// an earlier one's), removed through the handle opened before the rename. False (the folder
// as it was) when a rename fails, or with `stepInTheWay` naming the ".old" when something
// the recovery left there (not the game's) stands at that name.
bool swapInto(const std::string& folder, const std::string& fresh) {
    const std::string path = bare(folder);
    const std::string old = path + ".old";
    if (exists(old)) {
        stepInTheWay = old;
        return false;
    }
    platform::FolderHandle previous;
    const bool hadFolder = exists(path);
    if (hadFolder && !previous.open(path)) {
        stepFailure = errno;
        return false;
    }
    if (hadFolder && !renameFolder(path, old)) return false;
    if (!renameFolder(bare(fresh), path)) {
        if (hadFolder) renameFolder(old, path);
        return false;
    }
    if (hadFolder) platform::removeOpenFolderTree(previous, old);
    return true;
}

// Runs a step until it works or the player gives up; false when the player answered No.
template <class Step>
bool withRetry(Step step) {
    for (;;) {
        stepFailure = 0;
        stepInTheWay.clear();
        stepLinkInTheWay.clear();
        if (step()) return true;
        const std::string text = !stepLinkInTheWay.empty()
                                     ? "Error saving game. " + mapcopies::inTheWayWords(stepLinkInTheWay) + ". Retry?"
                                     : stepInTheWay.empty() ? withCause(kSaveRetryText) : saveInTheWayText(stepInTheWay);
        if (!theView || !theView->messageBox("Error", text, false)) return false;
    }
}

// The folder that holds a file, made when missing (a map of a sub folder of "maps/" has
// its copies in that sub folder); false with the system's cause.
bool makeFolderOf(const std::string& file) {
    const std::string folder = fs::path(file).parent_path().string();
    if (folder.empty() || platform::createFolders(folder)) return true;
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    stepFailure = ec ? ec.value() : fs::exists(status) && !fs::is_directory(status) ? ENOTDIR : 0;
    return false;
}

// A step on the session's copies (mapcopies): its trouble becomes the step's cause.
bool copyStep(bool ok, const mapcopies::CopyTrouble& trouble) {
    if (!ok) {
        stepFailure = trouble.error;
        stepLinkInTheWay = trouble.inTheWay;
    }
    return ok;
}

// Copies the session's copies of "tempsave/" into the slot's working folder `staging`
// (open as `into`), each step with the retry box; false when the player gave up. The maps
// themselves only, with those of sub folders in theirs, each read and written through the
// folders opened where they lie: a link in "tempsave/" is none of the game's and is named
// as in the way (the save never leaves out a copy it stands for), and nothing is written
// through a link in the working folder.
bool copySessionCopies(const platform::FolderHandle& into, const std::string& staging) {
    const std::string copies = getUserSavePath("tempsave/");
    platform::FolderHandle copiesFolder;
    std::vector<std::string> names;
    const auto listed = [&] {
        mapcopies::CopyTrouble trouble;
        if (!copiesFolder.open(copies)) {
            trouble.error = errno;
            return trouble.error == ENOENT || copyStep(false, trouble);
        }
        return copyStep(mapcopies::listCopies(copiesFolder, copies, names, trouble), trouble);
    };
    if (!withRetry(listed)) return false;
    for (const std::string& name : names) {
        const auto copy = [&] {
            mapcopies::CopyTrouble trouble;
            std::vector<uint8_t> bytes;
            if (!mapcopies::readCopy(copiesFolder, name, platform::kMaxMapFileBytes, bytes)) {
                trouble.error = errno;
                return copyStep(false, trouble);
            }
            return copyStep(mapcopies::writeCopy(into, staging, name, bytes, trouble), trouble);
        };
        if (!withRetry(copy)) return false;
    }
    return true;
}

bool isMapFileName(const std::string& name) { return endsWith(toLowerCase(name), ".map"); }

// The regular files below a folder by their paths relative to it ("player.dat",
// "sub/deep.map"); with `mapsOnly` only map files. Links are left out and never followed
// (what one points to is no part of this game); as deep as a map may lie.
void addFilesBelow(const std::string& folder, const std::string& prefix, bool mapsOnly, int levelsLeft,
                   std::vector<std::string>& names) {
    std::error_code ec;
    for (fs::directory_iterator it(folder + prefix, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        const std::string name = it->path().filename().string();
        if (statusError || name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) continue;
        // The game's stamp on a folder it made belongs to that folder alone.
        if (prefix.empty() && name == platform::folderStampName()) continue;
        if (fs::is_directory(status)) {
            if (levelsLeft > 0) addFilesBelow(folder, prefix + name + "/", mapsOnly, levelsLeft - 1, names);
        } else if (fs::is_regular_file(status) && (!mapsOnly || isMapFileName(name))) {
            names.push_back(prefix + name);
        }
    }
}

// The same, sorted by byte value (the folder's stamp left out).
std::vector<std::string> filesBelow(const std::string& folder, bool mapsOnly) {
    std::vector<std::string> names;
    addFilesBelow(folder, "", mapsOnly, kMostMapFolderLevels, names);
    std::sort(names.begin(), names.end());
    return names;
}

// A file of a slot and the path it takes in "tempsave.new/".
struct SlotFile {
    std::string from;
    std::string to;
};

// Where each file of a slot goes in `staging`: a map's copy under the name of the map file
// its name finds (mapCopyNameOf of the name as the game's text), the rule this version
// names its copies by, which also finds the copies an earlier version named with the
// name's bytes as the game knew them (the Latin-1 of a typed name, the UTF-8 of a test
// play's map); the player file and anything else as it lies. Two copies of one map (an
// earlier version's two spellings): the copy of the map the slot was saved on
// (`savedMap`), else the one already named by the rule, else the first by name.
std::vector<SlotFile> slotFilesInto(const std::string& folder, const std::string& staging,
                                    const std::string& savedMap) {
    std::string liveCopy;
    if (!isSafeRelativePath(savedMap, &liveCopy)) liveCopy.clear();
    std::vector<std::pair<int, SlotFile>> ranked;
    for (const std::string& name : filesBelow(folder, false)) {
        std::string to = staging + name;
        int rank = 1;
        if (isMapFileName(name)) {
            std::string keyed;
            if (mapCopyPath(staging, mapCopyNameOf(mapCopyNameOnDisk(name)), keyed)) to = keyed;
            rank = name == liveCopy ? 0 : (to == staging + name ? 1 : 2);
        }
        ranked.push_back({rank, SlotFile{folder + name, to}});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SlotFile> files;
    std::set<std::string> taken;
    for (const auto& [rank, file] : ranked)
        if (taken.insert(file.to).second) files.push_back(file);
    return files;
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
    SlotStaging stagingFolder;
    const auto giveUp = [&] {
        stagingFolder.discard();
        return false;
    };
    if (!withRetry([&] { return stagingFolder.create(staging); })) return giveUp();

    if (!withRetry([&] { return written(SavePlayerData(session, staging + "player.dat")); })) return giveUp();
    if (!copySessionCopies(stagingFolder.folder(), staging)) return giveUp();
    std::string livePath;
    if (!mapCopyPath(staging, session->mapCopyName, livePath)) return giveUp();
    // The explored minimap goes with the live map, read from the GUI again for every try.
    const auto saveLiveMap = [&] {
        const std::unique_ptr<MinimapImage> minimap = session->gui ? session->gui->grabMinimap() : nullptr;
        mapcopies::CopyTrouble trouble;
        return copyStep(mapcopies::writeCopy(stagingFolder.folder(), staging, livePath.substr(staging.size()),
                                             mapFileBytes(*currentWorld, minimap.get()), trouble),
                        trouble);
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
    stepFailure = 0;
    stepInTheWay.clear();
    SlotStaging stagingFolder;
    bool copied = stagingFolder.create(staging);
    for (const SlotFile& file : slotFilesInto(folder, staging, header.mapName)) {
        if (!copied) break;
        copied = makeFolderOf(file.to) && written(copyFile(file.from, file.to));
    }
    if (!copied || !swapInto(copies, staging)) {
        stagingFolder.discard();
        reportError(stepInTheWay.empty() ? withCause(kLoadCopyError) : loadInTheWayText(stepInTheWay), false);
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
