// Save slots: a saved game is a folder with "player.dat" and one map file per visited map.
// Saving gathers the player file, the session copies of "tempsave/" and the live map into a
// working folder of that save's own ("<slot>.saving-XXXXXX", made exclusively and stamped as
// the game's) and only then swaps it into place in one step (renameat2 with RENAME_EXCHANGE:
// the old save then lies under the working name and goes), so a refused retry, a crash or a
// full disk never costs the previous save, and at every moment the slot's name holds one
// whole save. Loading checks the slot's player file whole before anything is touched,
// copies the slot into a working folder of its own ("tempsave.loading-XXXXXX") and swaps it
// with "tempsave/" the same way, then restarts the game on the saved map at the saved point.
// Where the file system cannot swap, the old folder moves aside ("<name>.aside-XXXXXX", the
// working folder's letters) and the new one takes its name; the next save, load or look at
// the slots puts the newest whole save lying beside a missing slot in its place (the player
// file is written last, so a folder holding it whole holds the whole save), and an old
// "tempsave/" left aside back in its place. No leftover ever stands in the way: each
// attempt's names are its own. Only what the game made and marked as its own is removed or
// filled: a tidy takes only stamped folders nobody holds, never a whole save while its slot
// is missing, and what a swap moves out is removed through the handle opened on it before,
// never by its name. Earlier versions' folders at the fixed names they worked under
// ("<slot>.tmp", "<slot>.old", "tempsave.new", "tempsave.old") are never removed or saved
// over on the word of a stamp (a person's move carries it along): the new save of that
// version's two renames cut short ("<slot>.tmp" beside "<slot>.old") is put back in a
// missing slot's place, and everything else there stays, named in the log with what it
// holds and how to play it.
// Nothing is read or written through a link at a slot's or the session's folder or in a
// slot: a load reads the slot through the folders opened where they lie and refuses a slot
// holding a link, naming it. A map's copy is named
// by the map file it was read from (world/MapPaths.h: mapCopyPath), a map of a sub folder of
// "maps/" in that sub folder; a load names every copy so, an earlier version's too. A save
// reads "tempsave/"'s copies and writes them through folders opened where they lie
// (MapCopyFolders.h): a link among them is named as in the way, never left out; a second
// name elsewhere of the game's own copy refuses nothing. A failed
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
constexpr int32_t kAutosaveSlot = -1;  // the save after every map change

const char* const kSaveRetryText =
    "Error saving game. This slot may now be corrupted. Check that the disk is not full. Retry?";
const char* const kLoadCopyError = "Error loading game. Please retry. Check that the disk is not full.";
// What stands in a save's or a load's way: a link (which the game never follows or writes
// through), or anything else the game did not make at a folder's name.
std::string inTheWayReason(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
        return "is in the way: it is a link, and the game reads and writes nothing through a link in its folders; "
               "the game leaves it as it is.";
    return "is in the way: the game did not make it and leaves it as it is.";
}
std::string saveInTheWayText(const std::string& folder) {
    return "Error saving game. The folder " + folder + " " + inTheWayReason(folder) + " Move it elsewhere to save here. Retry?";
}
std::string loadInTheWayText(const std::string& folder) {
    return "Error loading game. The folder " + folder + " " + inTheWayReason(folder) + " Move it elsewhere to load.";
}
// A slot that is a link or holds one (its player file, a map's copy, a sub folder): a load
// copies no link, so the slot is refused whole, nothing read through the link.
std::string linkedSlotText(const std::string& path) {
    return "Error loading game. " + path +
           " is a link, not a file of the saved game: the game reads no saved game through a link. Put the file or "
           "folder itself in its place to load this slot.";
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

std::string nameOf(const std::string& path) { return fs::path(bare(path)).filename().string(); }

bool isLink(const std::string& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(bare(path), ec));
}

// The system's error number of the step that failed last (0: not known), for its message.
int stepFailure = 0;
// What stopped the step that failed last, not of the game's (empty: none).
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

// The working names beside a folder "<name>": each save's or load's own folder, and where an
// old folder waits while a swap of two renames runs: "<name>.<kind>-" and six letters.
constexpr const char* kSavingKind = "saving";
constexpr const char* kLoadingKind = "loading";
constexpr const char* kAsideKind = "aside";
constexpr std::size_t kWorkingLetters = 6;

std::string workingPrefix(const std::string& name, const char* kind) { return name + "." + kind + "-"; }

bool isWorkingName(const std::string& entry, const std::string& prefix) {
    return entry.size() == prefix.size() + kWorkingLetters && entry.compare(0, prefix.size(), prefix) == 0;
}

// Whether the folder at `path` holds a whole saved game: a player file at its name (no link
// followed; a second name of it elsewhere makes it no less the save's, as a load reads it)
// that reads whole and names a map, and the copy of that map (a file of a newer version of
// the game, which this one cannot read, counts as whole). This version writes the player
// file last, so its working folder holding one holds everything; an earlier version wrote it
// first, so the map's copy is looked for too.
bool holdsWholeSave(const std::string& path) {
    using namespace playerfile;
    platform::FolderHandle folder;
    std::vector<uint8_t> file;
    if (!folder.open(path)) return false;
    const platform::WholeFileRead read =
        platform::readWholeFileIn(folder, "player.dat", kMaxPlayerFileBytes, file, platform::WholeFileLinks::NotFollowed);
    if (read != platform::WholeFileRead::Read) return false;
    const uint8_t* payload = nullptr;
    size_t length = 0;
    PlayerFileHeader header;
    if (!splitPlayerFile(file, payload, length)) return false;
    const ReadResult result = readPlayerFileHeader(payload, length, header);
    if (result == ReadResult::Newer) return true;
    PlayerFileData whole;
    if (result != ReadResult::Done || !header.hasMap) return false;
    if (readPlayerFilePayload(payload, length, whole) != ReadResult::Done) return false;
    for (const std::string& copyName : {mapCopyNameOf(header.mapName), header.mapName}) {
        std::string copy;
        std::error_code ec;
        if (mapCopyPath(bare(path) + "/", copyName, copy) && fs::is_regular_file(fs::symlink_status(copy, ec)))
            return true;
    }
    return false;
}

// A folder beside a slot or "tempsave/" that the recovery leaves where it lies, named in the
// log with what it holds and how to get it back (once a run for each thing said):
// `earlierName` for a fixed name an earlier version worked under ("<slot>.tmp", "<slot>.old",
// "tempsave.new", "tempsave.old"), else a working name of this version's; `several` when it
// is one of more whole saves beside a missing slot.
void nameLeftover(const std::string& leftover, const std::string& folder, bool earlierName, bool several = false) {
    static std::set<std::string> named;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(leftover, ec))) return;
    // A working folder is named only when it holds a whole save nobody works in.
    if (!earlierName && (!platform::isFolderNobodyHolds(leftover) || !holdsWholeSave(leftover))) return;
    const std::string path = bare(folder);
    const bool session = nameOf(path) == "tempsave";
    const std::string origin = earlierName ? " (an earlier version of the game worked under this name)"
                                           : " that a save cut short left beside " + path;
    std::string line = leftover;
    if (holdsWholeSave(leftover)) {
        line += " holds a saved game" + origin + "; the game leaves it as it is. ";
        if (several)
            line += "More than one lies beside the missing slot and the game cannot tell which is the newest. ";
        if (session)
            line += "To play it, rename it to the name of an unused slot (slot0 to slot7)";
        else if (exists(path))
            line += "To play it, move " + path + " elsewhere, then rename this folder to " + nameOf(path);
        else
            line += "To play it, rename it to " + nameOf(path);
    } else if (session) {
        line += " holds copies of maps of a game in progress" + origin +
                ", no saved game the game can load; the game leaves it as it is (the saved games are the slot folders)";
    } else {
        line += " holds no whole saved game (no whole player file, or no copy of the map it names)" + origin +
                ", so the game cannot load it; it leaves it as it is";
    }
    // Once a run, and again where what it says changed (the slot came back since).
    if (named.insert(line).second) getGameLog().writeText(line + "\n");
}

// The whole saved games lying beside the missing slot `path` under this version's working names
// (a save's own folder, an old slot moved aside), that no running game holds; by name.
std::vector<std::string> wholeSavesBeside(const std::string& path) {
    const std::string name = nameOf(path);
    const std::string saving = workingPrefix(name, kSavingKind);
    const std::string aside = workingPrefix(name, kAsideKind);
    std::vector<std::string> whole;
    std::error_code ec;
    for (fs::directory_iterator it(parentOf(path), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        const std::string candidate = parentOf(path) + "/" + entry;
        if ((isWorkingName(entry, saving) || isWorkingName(entry, aside)) && platform::isFolderNobodyHolds(candidate) &&
            holdsWholeSave(candidate))
            whole.push_back(entry);
    }
    std::sort(whole.begin(), whole.end());
    return whole;
}

// Puts the newest whole save beside the missing slot `path` in its place: the one whole save
// under a working name, or, of a swap of two renames cut short, the new save's working folder
// (its old slot lies aside under the same letters). Without any, the new save an earlier
// version's two renames left at "<slot>.tmp" beside the old slot it moved to "<slot>.old"; a
// fixed name's folder alone may be a person's backup and stays. Answers the whole saves left
// where they lie (none once one took the slot's place): more than one when nothing tells
// which is the newest.
std::set<std::string> putBackNewestSave(const std::string& path) {
    const std::string name = nameOf(path);
    const std::vector<std::string> whole = wholeSavesBeside(path);
    std::vector<std::string> newest;
    for (const std::string& entry : whole) {
        const std::string saving = workingPrefix(name, kSavingKind) + entry.substr(entry.size() - kWorkingLetters);
        const bool olderThanItsSave = isWorkingName(entry, workingPrefix(name, kAsideKind)) &&
                                      std::find(whole.begin(), whole.end(), saving) != whole.end();
        if (!olderThanItsSave) newest.push_back(entry);
    }
    std::string chosen = newest.size() == 1 ? newest.front() : std::string();
    std::error_code ec;
    const bool earlierPair = whole.empty() && fs::is_directory(fs::symlink_status(path + ".old", ec)) &&
                             platform::isFolderNobodyHolds(path + ".tmp") && holdsWholeSave(path + ".tmp");
    if (earlierPair) chosen = name + ".tmp";
    if (!chosen.empty() && renameFolder(parentOf(path) + "/" + chosen, path)) {
        getGameLog().writeText("Put the saved game " + parentOf(path) + "/" + chosen + " back in its slot's place " +
                               path + ": a save was cut short before it took that place\n");
        return {};
    }
    // Nothing whole goes while the slot is missing: neither the saves nothing tells apart nor
    // one whose rename into the slot's place failed.
    return std::set<std::string>(whole.begin(), whole.end());
}

// Puts a folder left half-swapped back in order, and tidies what killed attempts left beside
// it. A missing slot gets the newest whole save lying beside it back (putBackNewestSave); a
// missing "tempsave/" the old folder a swap of two renames moved aside, when it is the game's
// own (stamped, and held by no running game). Then the game's working folders go: a save's or
// load's own, one left aside beside a whole folder, one FolderInUse::create left; each only
// when it is the game's own, and none holding a whole save while the slot is missing. Anything
// else at those names stays, whatever it holds. The fixed names earlier versions worked under
// (`earlierNew`, ".old") are never removed or taken on the word of a stamp, which a person's
// move carries along: what stands there stays, named in the log once a run, as does a whole
// save under a working name that could not be put back or taken.
void recoverFolder(const std::string& folder, const char* workingKind, const char* earlierNew) {
    const std::string path = bare(folder);
    const std::string parent = parentOf(path);
    const std::string name = nameOf(path);
    const std::string aside = workingPrefix(name, kAsideKind);
    const bool slot = std::string(workingKind) == kSavingKind;
    std::set<std::string> keptWhole;
    if (!exists(path) && slot) keptWhole = putBackNewestSave(path);
    // The saves left where they lie are named to the player (the log, the slot lists), who
    // may rename one: they are the player's from now on, and no later tidy takes them, the
    // slot saved anew beside them or not.
    for (const std::string& entry : keptWhole) platform::leaveFolderToThePlayer(parent + "/" + entry);
    if (!exists(path) && !slot) {
        std::vector<std::string> candidates;
        std::error_code ec;
        for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            if (isWorkingName(entry, aside)) candidates.push_back(entry);
        }
        std::sort(candidates.begin(), candidates.end());
        for (const std::string& entry : candidates) {
            const std::string candidate = parent + "/" + entry;
            if (platform::isLeftFolderOfOurs(candidate) && renameFolder(candidate, path)) {
                getGameLog().writeText("Put the folder " + candidate + " back in its place " + path +
                                       ": a load was cut short before the new one took that place\n");
                break;
            }
        }
    }
    std::error_code ec;
    const bool whole = fs::is_directory(fs::symlink_status(path, ec));
    const std::string working = workingPrefix(name, workingKind);
    const std::string making = platform::workingFolderPrefix(name);
    platform::removeFoldersNotInUse(parent, [&](const std::string& entry) {
        const bool left = isWorkingName(entry, working) || isWorkingName(entry, making) ||
                          (whole && isWorkingName(entry, aside));
        return left && !keptWhole.count(entry);
    });
    nameLeftover(path + earlierNew, folder, true);
    nameLeftover(path + ".old", folder, true);
    if (!slot) return;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (isWorkingName(entry, working) || isWorkingName(entry, aside))
            nameLeftover(parent + "/" + entry, folder, false, keptWhole.size() > 1 && keptWhole.count(entry) > 0);
    }
}

// A working folder of the game's own beside a folder: made exclusively under a name no other
// attempt has, stamped (FolderInUse) and held open, so that on giving up it is removed as the
// very folder made, never by its name.
class WorkingFolder {
public:
    // Makes "<place>.<kind>-XXXXXX" beside the folder `place`; false when it cannot be made.
    bool create(const std::string& place, const char* kind) {
        if (mark_.createUnique(parentOf(place), workingPrefix(nameOf(place), kind)) && handle_.open(mark_.path()))
            return true;
        stepFailure = errno;
        discard();
        return false;
    }
    // The folder made, open: what goes into it is written there.
    const platform::FolderHandle& folder() const { return handle_; }
    const std::string& path() const { return mark_.path(); }
    // The six letters that make its name its own.
    std::string letters() const { return path().substr(path().size() - kWorkingLetters); }
    // Removes the folder with everything in it while its working name still names it.
    void discard() {
        if (handle_.isOpen()) platform::removeOpenFolderTree(handle_, path());
        handle_ = platform::FolderHandle();
    }

private:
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

// Puts the complete `working` folder in the place of `folder`. Where a folder stands there
// (never a link: anything but a folder there is named in `stepInTheWay`; a folder that cannot
// be opened gives the system's cause), the two trade
// places in one step; the old folder, stamped first where it had no stamp (an earlier
// version's), then lies under the working name and goes through the handle opened on it
// before. Where nothing stands there, the working folder is renamed, never over anything.
// Where the file system cannot trade places, the old folder moves aside under the working
// folder's letters, the new one moves in and the old one goes (or comes back when the new
// one cannot move in). False, the folder's place as it was, when a step fails.
bool swapInto(const std::string& folder, const WorkingFolder& working) {
    const std::string path = bare(folder);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) return renameFolder(working.path(), path);
    if (!fs::is_directory(status)) {
        stepInTheWay = path;
        return false;
    }
    // The game's own folder that cannot be opened (its permissions changed, no descriptors
    // left) is in nobody's way: the box gives the system's cause.
    platform::FolderHandle previous;
    if (!previous.open(path)) {
        stepFailure = errno;
        return false;
    }
    // What a removal cut short below leaves is then known as the game's: the next tidy takes it.
    platform::markFolderAsOurs(previous);
    int error = 0;
    switch (platform::swapFolders(working.path(), path, &error)) {
    case platform::FolderSwap::Swapped:
        platform::removeOpenFolderTree(previous, working.path());
        return true;
    case platform::FolderSwap::Failed:
        stepFailure = error;
        return false;
    case platform::FolderSwap::Refused:
        break;
    }
    const std::string aside = parentOf(path) + "/" + workingPrefix(nameOf(path), kAsideKind) + working.letters();
    if (!renameFolder(path, aside)) return false;
    if (!renameFolder(working.path(), path)) {
        renameFolder(aside, path);
        return false;
    }
    platform::removeOpenFolderTree(previous, aside);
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

// A file of a slot, by its path relative to the slot, and the path it takes relative to
// the load's working folder.
struct SlotFile {
    std::string from;
    std::string to;
};

// Where each file of a slot (`names`, relative to it) goes in `staging`: a map's copy under
// the name of the map file its name finds (mapCopyNameOf of the name as the game's text),
// the rule this version names its copies by, which also finds the copies an earlier version
// named with the name's bytes as the game knew them (the Latin-1 of a typed name, the UTF-8
// of a test play's map); the player file and anything else as it lies (a name holding a
// backslash, which the game never makes, stays behind). Two copies of one map (an earlier
// version's two spellings): the copy of the map the slot was saved on (`savedMap`), else
// the one already named by the rule, else the first by name.
std::vector<SlotFile> slotFilesInto(const std::vector<std::string>& names, const std::string& staging,
                                    const std::string& savedMap) {
    std::string liveCopy;
    if (!isSafeRelativePath(savedMap, &liveCopy)) liveCopy.clear();
    std::vector<std::pair<int, SlotFile>> ranked;
    for (const std::string& name : names) {
        if (name.find('\\') != std::string::npos) continue;
        std::string to = name;
        int rank = 1;
        if (isMapFileName(name)) {
            std::string keyed;
            if (mapCopyPath(staging, mapCopyNameOf(mapCopyNameOnDisk(name)), keyed) && keyed.rfind(staging, 0) == 0)
                to = keyed.substr(staging.size());
            rank = name == liveCopy ? 0 : (to == name ? 1 : 2);
        }
        ranked.push_back({rank, SlotFile{name, to}});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SlotFile> files;
    std::set<std::string> taken;
    for (const auto& [rank, file] : ranked)
        if (taken.insert(file.to).second) files.push_back(file);
    return files;
}

// Opens the slot where it lies and reads its player file there, never through a link at the
// slot's name or at the file's (a load copies no link, so it would start without the player
// file it checked); false, the refusal reported and nothing read through the link, when the
// slot or its player file is missing or a link.
bool openSlot(const std::string& folder, platform::FolderHandle& slotFolder, std::vector<uint8_t>& file,
              platform::WholeFileRead& read) {
    if (!slotFolder.open(folder)) {
        reportError(isLink(folder) ? linkedSlotText(bare(folder)) : "Saved game not found!", false);
        return false;
    }
    read = platform::readWholeFileIn(slotFolder, "player.dat", playerfile::kMaxPlayerFileBytes, file,
                                     platform::WholeFileLinks::NotFollowed);
    if (read == platform::WholeFileRead::Linked) {
        reportError(linkedSlotText(folder + "player.dat"), false);
        return false;
    }
    if (read == platform::WholeFileRead::NotOpened || read == platform::WholeFileRead::NotAFile) {
        reportError("Saved game not found!", false);
        return false;
    }
    return true;
}

// The slot's files, listed where they lie (MapCopyFolders.h); false, the refusal reported,
// at a link among them, a copy's or a sub folder's (the load would start with that map as
// shipped, and the next save would leave the visit out), or when a folder of it cannot be
// read.
bool listSlotFiles(const platform::FolderHandle& slotFolder, const std::string& folder,
                   std::vector<std::string>& names) {
    mapcopies::CopyTrouble trouble;
    if (mapcopies::listFiles(slotFolder, folder, names, trouble)) return true;
    stepFailure = trouble.error;
    reportError(trouble.inTheWay.empty() ? withCause(kLoadCopyError) : linkedSlotText(trouble.inTheWay), false);
    return false;
}

// Copies one file of the slot into the load's working folder, read and written through the
// folders opened where they lie; false with the cause.
bool copySlotFile(const platform::FolderHandle& slotFolder, const WorkingFolder& working, const SlotFile& file) {
    std::vector<uint8_t> bytes;
    if (!mapcopies::readCopy(slotFolder, file.from, platform::kMaxMapFileBytes, bytes)) {
        stepFailure = errno;
        return false;
    }
    mapcopies::CopyTrouble trouble;
    if (mapcopies::writeCopy(working.folder(), working.path(), file.to, bytes, trouble)) return true;
    stepFailure = trouble.error;
    if (!trouble.inTheWay.empty()) stepInTheWay = trouble.inTheWay;
    return false;
}

// The box for a game on a map whose copy's name is refused (world/MapPaths.h: mapCopyPath):
// why, with OK alone. The autosave after a map change logs it only: it follows the leaving
// the player asked for, which has just said why in its own box (the map is never entered
// by a map change).
void sayGameCannotBeSavedOn(const SinglePlayer& session, int32_t slot) {
    const std::string cause = mapFolderLevels(session.mapCopyName) > kMostMapFolderLevels
                                  ? mapTooDeepWords(session.mapName) + ": a game on it cannot be saved. Move the map "
                                        "at most " + std::to_string(kMostMapFolderLevels) + " folders below maps/ to save on it."
                                  : "The name of the map maps/" + session.mapName + " cannot name a file.";
    const std::string text = "Error saving game. " + cause;
    getGameLog().writeText(text).writeText("\n");
    if (theView && slot != kAutosaveSlot) theView->messageBox("Error", text, true);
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
    // A map whose copy no slot can hold (deeper than maps may lie: the editor's Test Play
    // reaches one) is said so before anything is made; no retry would change it.
    std::string livePath;
    if (!mapCopyPath(folder, session->mapCopyName, livePath)) {
        sayGameCannotBeSavedOn(*session, slot);
        return false;
    }
    recoverSaveSlotFolder(folder);
    platform::createFolders(parentOf(folder));
    WorkingFolder working;
    const auto giveUp = [&] {
        working.discard();
        return false;
    };
    if (!withRetry([&] { return working.create(bare(folder), kSavingKind); })) return giveUp();
    const std::string staging = working.path() + "/";

    const std::string copies = getUserSavePath("tempsave/");
    // Nothing is read through a link at the session's folder: it is named as in the way.
    const auto sessionFolderOurs = [&] {
        if (!isLink(copies)) return true;
        stepInTheWay = bare(copies);
        return false;
    };
    if (!withRetry(sessionFolderOurs)) return giveUp();
    if (!copySessionCopies(working.folder(), staging)) return giveUp();
    if (!mapCopyPath(staging, session->mapCopyName, livePath)) return giveUp();
    // The explored minimap goes with the live map, read from the GUI again for every try.
    const auto saveLiveMap = [&] {
        const std::unique_ptr<MinimapImage> minimap = session->gui ? session->gui->grabMinimap() : nullptr;
        mapcopies::CopyTrouble trouble;
        return copyStep(mapcopies::writeCopy(working.folder(), staging, livePath.substr(staging.size()),
                                             mapFileBytes(*currentWorld, minimap.get()), trouble),
                        trouble);
    };
    if (!withRetry(saveLiveMap)) return giveUp();
    // The player file last: a working folder that holds it holds the whole save, which the
    // recovery of a save cut short goes by.
    if (!withRetry([&] { return written(SavePlayerData(session, staging + "player.dat")); })) return giveUp();
    if (!withRetry([&] { return swapInto(folder, working); })) return giveUp();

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
    platform::FolderHandle slotFolder;
    std::vector<uint8_t> file;
    platform::WholeFileRead read = platform::WholeFileRead::NotOpened;
    if (!openSlot(folder, slotFolder, file, read)) return false;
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
    std::vector<std::string> names;
    if (!listSlotFiles(slotFolder, folder, names)) return false;
    if (header.version < 49 && theView) theView->showMessage("", kOldCameraNotice);

    // The slot goes into a working folder of this load's own, which then takes the place
    // of "tempsave/".
    const std::string copies = getUserSavePath("tempsave/");
    recoverSessionFolder(copies);
    stepFailure = 0;
    stepInTheWay.clear();
    WorkingFolder working;
    bool copied = !isLink(copies) && working.create(bare(copies), kLoadingKind);
    if (isLink(copies)) stepInTheWay = bare(copies);
    const std::string staging = working.path() + "/";
    for (const SlotFile& file : slotFilesInto(names, staging, header.mapName)) {
        if (!copied) break;
        copied = copySlotFile(slotFolder, working, file);
    }
    if (!copied || !swapInto(copies, working)) {
        working.discard();
        reportError(stepInTheWay.empty() ? withCause(kLoadCopyError) : loadInTheWayText(stepInTheWay), false);
        return false;
    }

    if (currentWorld) currentWorld->scheduleStop();
    if (theView) theView->clearTextLines();
    start_single_player_game_(theEngine, header.mapName, false, 1, "", 0, 1, header.x, header.y);
    return true;
}

void recoverSaveSlotFolder(const std::string& folder) { saveslots::recoverFolder(folder, saveslots::kSavingKind, ".tmp"); }

std::vector<std::string> wholeSavesBesideMissingSlot(const std::string& folder) {
    if (saveslots::exists(saveslots::bare(folder))) return {};
    return saveslots::wholeSavesBeside(saveslots::bare(folder));
}

void recoverSessionFolder(const std::string& folder) {
    saveslots::recoverFolder(folder, saveslots::kLoadingKind, ".new");
}

bool SinglePlayer::canSave() const {
    return view && view->inputEnabled && !inputDisabledBeforeMenu;
}
