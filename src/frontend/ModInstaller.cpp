// The mod installer's run and the like sender (ModScreen.h).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameEngine.h"
#include "engine/ModConfig.h"
#include "engine/FileHelpers.h"
#include "engine/StepHook.h"
#include "engine/TextHelpers.h"
#include "frontend/ModListLoad.h"
#include "frontend/ModScreen.h"
#include "platform/Clock.h"
#include "platform/FolderExchange.h"
#include "platform/FolderHandle.h"
#include "platform/LockFile.h"
#include "platform/SafeWrite.h"
#include "platform/UserFolders.h"
#include "platform/WebServer.h"
#include "platform/net/Http.h"

namespace modinstaller {
namespace {

namespace fs = std::filesystem;

constexpr int kQueueCheckMilliseconds = 500;
// A refused removal of the set-aside trees is tried again after this long, twice as long
// after every further refusal, at most the longest.
constexpr uint32_t kFirstDiscardRetryMilliseconds = 1000;
constexpr uint32_t kLongestDiscardRetryMilliseconds = 10u * 60u * 1000u;
std::atomic<std::size_t> writeLimitForTests{0};

// What the installer takes from a record when it starts on it (the mod-list worker may
// rewrite the record's texts meanwhile).
struct Job {
    int32_t id = 0;
    int32_t date = 0;
    int32_t filesize = 0;
    bool updating = false;
    std::string file;
    std::string folder;
};

// The record's fields the installation needs, its texts copied under the mod-list mutex.
Job takeJob(const ModInfo& mod, std::mutex* modListMutex) {
    std::unique_lock<std::mutex> guard;
    if (modListMutex) guard = std::unique_lock<std::mutex>(*modListMutex);
    return Job{mod.id, mod.date, mod.filesize, mod.updating, mod.file, mod.folder};
}

// How the package's download went.
struct PackageDownload {
    bool written = false;  // the whole package of the list's size is in its file
    bool failed = false;   // the transfer was ended: too long, or a write failed
    bool tooLong = false;  // more bytes than the list promised
    int64_t bytes = 0;
    platform::HttpAnswer answer;
};

// The package into "<id>.download" through the safe write, made anew there (nothing someone
// put at the name meanwhile is replaced) and held by `made`: only a whole 2xx answer of
// exactly the list's size counts. The record's progress follows it.
PackageDownload downloadPackage(ModInfo& mod, const Job& job, const std::string& address, const std::string& download,
                                std::atomic<bool>& stop, platform::HeldEntry& made) {
    PackageDownload got;
    const std::size_t writeLimit = writeLimitForTests;
    got.written = platform::safeWriteNewFile(download, [&](platform::FileWriter& out) {
        got.answer = platform::httpGet(
            address,
            [&](const char* data, std::size_t size, int64_t) {
                // More than the list promised, or a write that fails, ends the transfer.
                got.tooLong = job.filesize <= 0 || got.bytes + int64_t(size) > job.filesize;
                const bool writeFails = writeLimit != 0 && std::size_t(got.bytes) + size > writeLimit;
                if (got.tooLong || writeFails || !out.write(data, size)) {
                    got.failed = true;
                    return false;
                }
                got.bytes += int64_t(size);
                mod.progress = float(double(got.bytes) / double(job.filesize));
                openutils::Thread::sleep();
                return !stop.load();
            },
            &stop, false, platform::kHttpPackageDeadlineSeconds);
        return !stop && !got.failed && got.answer.isComplete2xx() && job.filesize > 0 && got.bytes == job.filesize;
    }, &made);
    return got;
}

// What kind of failure a download that wrote no package was, and its cause for the log.
std::pair<ModInstallFailure, std::string> downloadFailure(const PackageDownload& got, const Job& job,
                                                          const std::string& address, const std::string& download) {
    const std::string sizes = std::to_string(job.filesize) + " bytes";
    if (got.tooLong)
        return {kInstallFailureDownload, "the package from " + address + " is longer than the mod list's " + sizes};
    if (got.failed) return {kInstallFailureSave, "writing " + download + " failed"};
    if (!got.answer.complete) return {kInstallFailureDownload, "downloading " + address + " failed: " + got.answer.error};
    if (!got.answer.isComplete2xx())
        return {kInstallFailureDownload, "the server answered " + address + " with status " + std::to_string(got.answer.status)};
    if (job.filesize <= 0 || got.bytes != job.filesize)
        return {kInstallFailureDownload, "the package from " + address + " has " + std::to_string(got.bytes) +
                                             " bytes, the mod list says " + sizes};
    return {kInstallFailureSave, "the package could not be saved as " + download};
}

// Whether the text is a mod id as the installer writes it into its names (std::to_string of
// an id above 0): "7", never "007" or "+7", so a name of another spelling is nobody's side name.
bool isIdText(const std::string& text) {
    if (text.empty() || text.size() > 10 || text[0] == '0') return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    return std::stoll(text) <= INT32_MAX;
}

// Where the trees the installer no longer needs wait for their removal: discard folders of the
// game's own, each under a name of its own ("<base>/.tallowfen-discard-<six letters>", one for
// each attempt and one for the start that needs one, `platform::DiscardFolder`), so no
// leftover of any kind is ever in their way.
constexpr const char* kDiscardPrefix = ".tallowfen-discard-";
// Where earlier versions set old trees aside: a folder made without a stamp, emptied but
// never removed. Whatever stands there now (theirs, a person's) is never used or touched.
constexpr const char* kEarlierDiscardFolder = "discarded";

// Takes an entry of "<base>" out of its place at once; a link is removed itself, never
// followed. A file goes; a folder, however many files it holds, moves into `discard` (one
// rename), whose contents the installer removes while it has nothing else to do, so nobody
// waits for a large tree to go. Should the move fail, the tree is removed here. Only for what
// a killed attempt left beside the lock it left (the lock is what tells those names as the
// installer's); an attempt takes what it made itself by `platform::takeMadeEntry`.
void removeTree(const std::string& path, platform::DiscardFolder& discard) {
    std::error_code ignored;
    if (!fs::is_directory(fs::symlink_status(path, ignored))) {
        fs::remove(path, ignored);
        return;
    }
    if (platform::discardTree(path, discard)) return;
    fs::remove_all(path, ignored);
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// The lock a running installation of the mod holds, in this game or another one: while it
// is held, every side name of the mod (below) belongs to that installation.
std::string installLockPath(const std::string& base, const std::string& idText) {
    return base + "/" + idText + ".lock";
}

// The side names of the installation "<base>/<id>" that an attempt makes, only while it holds
// the mod's lock, and removes before it lets the lock go.
constexpr const char* kSideNameEndings[] = {".download", ".staging", ".aside"};

// Whether the name is one of the mod's unpacking folders beside its side names
// (".<id>.staging.unpack-*", extractZip's staging for a "<id>.staging" that did not exist yet,
// as earlier versions unpacked; an attempt now unpacks into the "<id>.staging" it made, its
// unpacking folder inside): plain folders without a stamp, the installer's only by the lock of
// the attempt that made them.
bool isUnpackingName(const std::string& name, const std::string& idText) {
    return name.rfind("." + idText + ".staging.unpack-", 0) == 0;
}

// The mod's unpacking folders standing in "<base>" (anything at such a name), sorted.
std::vector<std::string> unpackingNames(const std::string& base, const std::string& idText) {
    std::error_code ec;
    std::vector<std::string> unpacking;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
        if (const std::string name = it->path().filename().string(); isUnpackingName(name, idText))
            unpacking.push_back(name);
    std::sort(unpacking.begin(), unpacking.end());
    return unpacking;
}

// The safe write's temporary files of the mod's package standing in "<base>"
// ("<id>.download.tallowfen-write-<six letters>.tmp"), sorted.
std::vector<std::string> downloadTemporaryNames(const std::string& base, const std::string& idText) {
    const std::string download = idText + ".download.";
    std::error_code ec;
    std::vector<std::string> temporary;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
        if (const std::string name = it->path().filename().string();
            name.rfind(download, 0) == 0 && platform::isSafeWriteTemporaryName(name))
            temporary.push_back(name);
    std::sort(temporary.begin(), temporary.end());
    return temporary;
}

// The side names of the mod that something stands at (a file, a folder, a link), in the
// order above, then, with `temporaryFiles`, the package's safe-write temporary files, then its
// unpacking folders: everything of the mod's names that only the lock of the attempt that
// made it tells as the installer's.
std::vector<std::string> standingSideNames(const std::string& base, const std::string& idText,
                                           bool temporaryFiles = false) {
    std::vector<std::string> standing;
    for (const char* ending : kSideNameEndings) {
        const std::string name = idText + ending;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(base + "/" + name, ec))) standing.push_back(name);
    }
    if (temporaryFiles)
        for (std::string& name : downloadTemporaryNames(base, idText)) standing.push_back(std::move(name));
    for (std::string& name : unpackingNames(base, idText)) standing.push_back(std::move(name));
    return standing;
}

// What an attempt made itself, held from the moment it made it (`platform::HeldEntry`): only
// these it ever removes, moves or fills, whatever else comes to stand at their names.
struct MadeByAttempt {
    platform::HeldEntry download; // the package it wrote at "<id>.download"
    platform::HeldEntry staging;  // the folder it made at "<id>.staging" and unpacked into
    platform::HeldEntry oldTree;  // the installed "<id>" it replaces (set aside by the exchange)
};

// Takes what the attempt made away from the side names of "<base>/<id>": its package, its
// staging folder, and the old tree the exchange left at "<id>.staging" or "<id>.aside". Only
// while a name still is the very entry the attempt made: anything else there stays.
void tidyMadeSideNames(const std::string& base, const std::string& idText, const MadeByAttempt& made,
                       platform::DiscardFolder& discard) {
    const std::string target = base + "/" + idText;
    platform::takeMadeEntry(made.download, target + ".download", discard);
    platform::takeMadeEntry(made.staging, target + ".staging", discard);
    platform::takeMadeEntry(made.oldTree, target + ".staging", discard);
    platform::takeMadeEntry(made.oldTree, target + ".aside", discard);
}

// What a killed attempt at the mod left beside its lock: its side names (an old tree an
// interrupted exchange set aside goes back where "<id>" is empty) and its unpacking folders
// ".<id>.staging.unpack-*". Only while holding the lock that killed attempt left
// (`tookOverLeftLock`): the lock is what tells these names as the installer's.
void tidyKilledAttempt(const std::string& base, const std::string& idText, platform::DiscardFolder& discard) {
    for (const std::string& name : unpackingNames(base, idText)) removeTree(base + "/" + name, discard);
    const std::string target = base + "/" + idText;
    removeTree(target + ".download", discard);
    removeTree(target + ".staging", discard);
    if (isFolder(target + ".aside")) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(target, ec))) platform::exchangeFolders(target + ".aside", target);
        removeTree(target + ".aside", discard);
    }
}

// Whose the names standing beside the mod's lock are: the one rule for the start's tidy and
// every attempt. Beside the marked lock a killed attempt left, which `held` took over
// (`tookOverLeftLock`), they are that attempt's: cleared here, nothing is in the way.
// Otherwise (a lock made fresh, none the file system keeps, or something other than a lock
// of ours at the lock's name, `held` holding nothing) whatever stands at a side name or an
// unpacking folder's name is someone else's as far as anything shows: it stays, and the
// answer names it (in "<base>"), to say it is in the way. The safe write's temporary files of
// the package are its own by their tag and its lock (`removeSafeWriteLeftoversOf` takes only
// those no running write holds): they go whenever the mod's lock is held, fresh or taken
// over, so a killed download's stays for no longer than the lock in its way. Where the file
// system keeps no locks (`taken` Unsupported) nothing ever tells a killed download's from a
// running one's: they stay for good, and are named with the rest.
std::vector<std::string> clearBesideLock(const platform::LockFile& held, platform::LockFile::Taken taken,
                                         const std::string& base, const std::string& idText,
                                         platform::DiscardFolder& discard) {
    if (held.held()) platform::removeSafeWriteLeftoversOf(base + "/" + idText + ".download");
    if (!held.tookOverLeftLock())
        return standingSideNames(base, idText, taken == platform::LockFile::Taken::Unsupported);
    tidyKilledAttempt(base, idText, discard);
    return {};
}

// The mod id of the name of a lock the installer writes ("<id>.lock"); empty for any other.
std::string lockNameId(const std::string& name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || name.compare(dot, std::string::npos, ".lock") != 0) return {};
    const std::string idText = name.substr(0, dot);
    return isIdText(idText) ? idText : std::string();
}

// Left-overs of an earlier run: what a killed attempt left, only beside the marked lock it
// left (taken over here; its lock file goes as it is let go). A side name without such a lock
// is nobody's the installer knows of (a person's, or a running attempt's when the file system
// keeps no locks): it stays, and an attempt at that mod says it is in the way. The names of a
// mod that a running installation holds (another game's: it holds the mod's lock) stay, and
// anything at "<id>.lock" other than the installer's marked lock (`platform::LockFile`) is
// someone else's: it stays, and so does every name of that id.
void tidyLeftovers(const std::string& base, platform::DiscardFolder& discard) {
    std::error_code ec;
    std::set<std::string> ids;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
        if (const std::string idText = lockNameId(it->path().filename().string()); !idText.empty()) ids.insert(idText);
    for (const std::string& idText : ids) {
        platform::LockFile held;
        if (held.take(installLockPath(base, idText)) == platform::LockFile::Taken::Yes)
            clearBesideLock(held, platform::LockFile::Taken::Yes, base, idText, discard);
    }
}

// Says once (at the start) that something stands where earlier versions set old trees aside
// (theirs, stamped or not, or a person's of that name): it stays as it is, and nothing waits
// for it.
std::string earlierDiscardFolderNote(const std::string& base) {
    const std::string earlier = base + "/" + kEarlierDiscardFolder;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(earlier, ec))) return {};
    return "Mod installer: " + earlier +
           " is left as it is: earlier versions of the game set old mod files aside in a folder of that name, and "
           "this version uses it for nothing (it is in no installation's way; it can be removed once nothing in it "
           "is wanted)\n";
}

// The package unpacked into `staging` (extractZip, its flags as there). The installer writes
// "version.txt" there itself: a package whose own entries make that name a folder clashes
// with it, which is the package's fault, as entries that clash among themselves are: false
// with the clash in `error`, `placeFailed` and `diskFull` clear.
bool unpackPackage(const std::string& download, const std::string& staging, std::string* error,
                   const std::atomic<bool>* stop, bool* diskFull, bool* placeFailed) {
    if (!extractZip(nullptr, download, staging, error, stop, diskFull, placeFailed)) return false;
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(staging + "/version.txt", ec).type();
    if (ec || type == fs::file_type::not_found || type == fs::file_type::regular) return true;
    *error = "its entries make version.txt a folder, where the installer writes the mod's version.txt";
    return false;
}

// The first line's number of "script/reqversion.txt", or the program's version.
float requiredVersion(const std::string& folder, float programVersion) {
    std::string line;
    if (modFolderFirstLine(folder + "/script/reqversion.txt", line) && !line.empty()) return float(std::atof(line.c_str()));
    return programVersion;
}

} // namespace
} // namespace modinstaller

void setInstallerWriteLimitForTests(std::size_t bytes) {
    modinstaller::writeLimitForTests = bytes;
}

ModInstaller::ModInstaller(std::mutex* modListMutex)
    : openutils::Thread("ModInstaller"), modListMutex_(modListMutex), programVersion_(getModConfig().programVersion) {
    offline = platform::webServerBase(platform::workingFolder()).empty();
}

ModInstaller::~ModInstaller() {
    setStopFlag();
    join();
}

void ModInstaller::setStopFlag() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stop = true;
    }
    wake_.notify_all();
}

void ModInstaller::enqueue(ModInfo* mod, bool updating) {
    if (!mod) return;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (std::find(queue.begin(), queue.end(), mod) != queue.end()) return;
        queue.push_back(mod);
        mod->updating = updating;
        mod->installing = true;
        mod->progress = 0.0f;
    }
    wake_.notify_all();
}

// Waits up to the time, or until stop is set; false when stopped.
bool ModInstaller::pause(int milliseconds) {
    std::unique_lock<std::mutex> guard(lock);
    wake_.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return stop.load(); });
    return !stop;
}

void ModInstaller::run() {
    using namespace modinstaller;
    const std::optional<std::string> dataHome = platform::localAppDataFolder();
    if (!dataHome) return;
    const std::string base = *dataHome + "/Tallowfen";
    if (!platform::createFolders(base)) return;
    // What a killed run left waiting for its removal, then what it left beside its locks.
    discards_ = platform::takeOverLeftDiscardFolders(base, kDiscardPrefix);
    tidyLeftovers(base, newDiscardFolder(base));
    if (const std::string earlier = earlierDiscardFolderNote(base); !earlier.empty()) note(earlier);
    reportStep("ModInstaller::ready");
    while (!stop) {
        ModInfo* mod = nullptr;
        // With online services off nothing is fetched: queued records wait.
        const bool online = !platform::webServerBase(platform::workingFolder()).empty();
        offline = !online;
        if (discardsWaiting_) removeDiscarded();
        if (discardRefused_) reportStep("ModInstaller::discarded removal waits");
        {
            std::unique_lock<std::mutex> guard(lock);
            if (!online) {
                wake_.wait_for(guard, std::chrono::milliseconds(kQueueCheckMilliseconds), [this] { return stop.load(); });
                continue;
            }
            if (queue.empty()) {
                wake_.wait_for(guard, std::chrono::milliseconds(kQueueCheckMilliseconds),
                               [this] { return stop.load() || !queue.empty(); });
                if (queue.empty()) continue;
            }
            mod = queue.front();
        }
        mod->error = false;
        mod->installFailure = kInstallFailureNone;
        const int32_t id = installFirst(*mod, base);
        discardsWaiting_ = true; // the old tree, or a broken-off one, may have been set aside
        if (stop) return; // the record stays queued, still flagged installing
        {
            std::lock_guard<std::mutex> guard(lock);
            mod->installing = false;
            if (!queue.empty() && queue.front() == mod) queue.erase(queue.begin());
        }
        reportStepWith([id] { return "ModInstaller::attempt " + std::to_string(id); });
        pause(kQueueCheckMilliseconds);
    }
}

platform::DiscardFolder& ModInstaller::newDiscardFolder(const std::string& base) {
    discards_.push_back(std::make_unique<platform::DiscardFolder>(base, modinstaller::kDiscardPrefix));
    return *discards_.back();
}

void ModInstaller::removeDiscarded() {
    using namespace modinstaller;
    // After a refusal the file system is asked again only once the wait has passed (it grows
    // with every refusal), not at every look at the queue.
    if (discardRefused_ && platform::ticksBetween(discardRefusedAt_, platform::tickCount()) < discardRetryWait_) return;
    // A queued record (one that can be fetched) or the stop ends the removal before the next
    // entry: nobody waits for it, and the rest goes at the next quiet moment or start.
    bool interrupted = false;
    std::string cause, refused;
    const auto keepGoing = [this, &interrupted] {
        std::lock_guard<std::mutex> guard(lock);
        interrupted = stop || (!queue.empty() && !offline);
        return !interrupted;
    };
    // Each discard folder goes whole once emptied; one never made goes at once.
    for (auto it = discards_.begin(); it != discards_.end();) {
        const std::string path = (*it)->path();
        std::string why;
        if ((*it)->remove(keepGoing, &why)) {
            it = discards_.erase(it);
            continue;
        }
        if (interrupted) return;
        if (refused.empty()) {
            refused = path;
            cause = why;
        }
        ++it;
    }
    const bool emptied = refused.empty();
    // What could not be removed stays known: it is tried again after a wait, and the log says
    // so once, with the cause.
    if (!emptied) {
        discardRetryWait_ = !discardRefused_ ? kFirstDiscardRetryMilliseconds
                                             : std::min(discardRetryWait_ * 2, kLongestDiscardRetryMilliseconds);
        discardRefused_ = true;
        discardRefusedAt_ = platform::tickCount();
        if (!discardRefusalLogged_) {
            discardRefusalLogged_ = true;
            note("Mod installer: the old files set aside in " + refused + " could not be removed (" +
                 (cause.empty() ? std::string("the file system refused") : cause) +
                 "); the removal is tried again later\n");
        }
        reportStep("ModInstaller::discarded removal failed");
        return;
    }
    discardsWaiting_ = false;
    discardRefused_ = false;
    discardRefusalLogged_ = false;
    reportStep("ModInstaller::discarded removed");
}

bool ModInstaller::exchangeInstalledFolder(ModInfo& mod, int32_t date, const std::string& staging,
                                           const std::string& target) {
    using namespace modinstaller;
    // The folder changes and the record follows under the mod-list mutex: the mod-list
    // worker reads a folder's state under it, so it never sees the exchange half done.
    const float version = requiredVersion(staging, programVersion_);
    std::unique_lock<std::mutex> listLock;
    if (modListMutex_) listLock = std::unique_lock<std::mutex>(*modListMutex_);
    if (!modFolderIsInstalled(staging)) {
        // A package without its marker replaces nothing installed; with no old folder it
        // moves in and shows as not installed.
        if (!isFolder(target) && platform::exchangeFolders(staging, target)) mod.isInstalled = false;
        return false;
    }
    if (!platform::exchangeFolders(staging, target)) return false;
    mod.version = version;
    mod.installedDate = date;
    mod.isInstalled = true;
    return true;
}

int32_t ModInstaller::installFirst(ModInfo& mod, const std::string& base) {
    using namespace modinstaller;
    const Job job = takeJob(mod, modListMutex_);
    const std::string idText = std::to_string(job.id);
    const std::string target = base + "/" + idText;
    // Only a downloaded mod's own folder is ever replaced.
    if (job.id <= 0 || job.folder != target || !platform::isHttpAddress(job.file)) {
        fail(mod, job.id, kInstallFailureRecord,
             "its mod list entry has no usable id, folder or package address (\"" + job.file + "\")");
        return job.id;
    }
    platform::DiscardFolder& discard = newDiscardFolder(base); // where the attempt sets trees aside
    // The mod's lock, held to the end of the attempt: no other game's start or attempt takes
    // what this one makes.
    platform::LockFile held;
    if (!lockForAttempt(mod, job.id, base, held, discard)) return job.id;
    const std::string download = target + ".download";
    const std::string staging = target + ".staging";
    const std::string address = job.file + (job.updating ? "&updating=true" : "");
    // What this attempt makes, known by its identity from the moment it is made: all it ever
    // removes, moves or fills. Whatever someone puts at its names meanwhile stays, and the
    // attempt's end names it.
    MadeByAttempt made;

    const PackageDownload got = downloadPackage(mod, job, address, download, stop, made.download);
    if (stop) {
        tidyMadeSideNames(base, idText, made, discard);
        return job.id;
    }
    std::string unpackError;
    bool diskFull = false;
    bool placeFailed = false;
    // The package is unpacked into a folder the attempt makes itself, never into one standing
    // there (someone else's, named below as in the way).
    if (got.written) reportStepWith([&idText] { return "ModInstaller::downloaded " + idText; });
    std::error_code stagingError;
    const bool stagingMade = got.written && fs::create_directory(staging, stagingError);
    if (stagingMade) made.staging.hold(staging);
    if (!got.written) {
        const auto [kind, cause] = downloadFailure(got, job, address, download);
        fail(mod, job.id, kind, cause);
    } else if (!stagingMade || !made.staging.isAt(staging)) {
        if (stagingError && stagingError != std::errc::file_exists)
            fail(mod, job.id, kInstallFailureSave, "making " + staging + " failed: " + stagingError.message());
    } else if (!unpackPackage(download, staging, &unpackError, &stop, &diskFull, &placeFailed) || stop) {
        // The unpacking watches the stop flag too: Exit leaves the old installation whole.
        if (stop) {
            tidyMadeSideNames(base, idText, made, discard);
            return job.id;
        }
        // Only the package's own faults make it damaged: a full disk names the disk's folder,
        // a place that could not be written or made says so.
        if (diskFull)
            fail(mod, job.id, kInstallFailureDiskFull, "the package could not be unpacked: " + unpackError);
        else if (placeFailed)
            fail(mod, job.id, kInstallFailureSave, "unpacking the package into " + staging + " failed: " + unpackError);
        else
            fail(mod, job.id, kInstallFailureUnpack, "the package could not be unpacked: " + unpackError);
    } else if (platform::FolderHandle stagingFolder;
               !stagingFolder.open(staging) || !stagingFolder.isAt(staging) || !made.staging.isAt(staging) ||
               !platform::safeWriteFileIn(stagingFolder, "version.txt", std::to_string(job.date))) {
        fail(mod, job.id, kInstallFailureSave, "writing " + staging + "/version.txt failed");
    } else {
        // The installed tree the exchange sets aside is the attempt's to take away afterwards.
        if (isFolder(target)) made.oldTree.hold(target);
        if (!made.staging.isAt(staging) || !exchangeInstalledFolder(mod, job.date, staging, target)) {
            if (modFolderIsInstalled(staging))
                fail(mod, job.id, kInstallFailureReplace, "the folder " + target + " could not be replaced");
            else
                fail(mod, job.id, kInstallFailureNotAMod, "the package holds no script/installed.txt, so it is no mod");
        }
    }
    // A new download counts at the attempt's end: a damaged package is none.
    if (!job.updating && got.answer.status / 100 == 2 && mod.installFailure != kInstallFailureUnpack) ++mod.downloads;
    tidyMadeSideNames(base, idText, made, discard);
    // Whatever stands at the mod's names now is not the attempt's (its own went): someone put
    // it there meanwhile. It stays, and the entry names it.
    const std::vector<std::string> left = standingSideNames(base, idText);
    if (!left.empty()) failInTheWay(mod, job.id, base, left, {});
    return job.id;
}

bool ModInstaller::lockForAttempt(ModInfo& mod, int32_t id, const std::string& base, platform::LockFile& held,
                                  platform::DiscardFolder& discard) {
    using namespace modinstaller;
    const std::string idText = std::to_string(id);
    std::string lockError;
    platform::LockFile::Taken taken;
    // While another running game installs the mod, this attempt waits.
    while ((taken = held.take(installLockPath(base, idText), &lockError)) == platform::LockFile::Taken::ByAnother) {
        reportStepWith([&idText] { return "ModInstaller::waits for " + idText; });
        if (!pause(kQueueCheckMilliseconds)) return false; // stopped: the record stays queued
    }
    if (taken == platform::LockFile::Taken::Failed) {
        fail(mod, id, kInstallFailureSave, lockError);
        return false;
    }
    // Whatever is someone else's at the lock's name or a side name stays; the entry names
    // every one of them in the way, the log says what each is.
    std::vector<std::string> inTheWay;
    std::string lockCause;
    if (taken == platform::LockFile::Taken::InTheWay) {
        inTheWay.push_back(idText + ".lock");
        lockCause = lockError;
    }
    for (std::string& name : clearBesideLock(held, taken, base, idText, discard)) inTheWay.push_back(std::move(name));
    if (inTheWay.empty()) return true;
    failInTheWay(mod, id, base, inTheWay, lockCause);
    return false;
}

void ModInstaller::failInTheWay(ModInfo& mod, int32_t id, const std::string& base,
                                const std::vector<std::string>& inTheWay, const std::string& lockCause) {
    std::string cause;
    for (const std::string& name : inTheWay) {
        const std::string one =
            !lockCause.empty() && name == std::to_string(id) + ".lock"
                ? lockCause
                : base + "/" + name + " is in the way: nothing shows the game made it, so it is left as it is";
        cause += (cause.empty() ? "" : "; ") + one;
    }
    fail(mod, id, kInstallFailureInTheWay,
         cause + (inTheWay.size() == 1 ? " (move it away" : " (move them away") + " to install the mod)", inTheWay);
}

void ModInstaller::fail(ModInfo& mod, int32_t id, ModInstallFailure kind, const std::string& cause,
                        const std::vector<std::string>& inTheWay) {
    {
        std::unique_lock<std::mutex> listLock;
        if (modListMutex_) listLock = std::unique_lock<std::mutex>(*modListMutex_);
        mod.inTheWay = inTheWay;
    }
    mod.installFailure = kind;
    mod.error = true;
    note("Mod installer: mod " + std::to_string(id) + " was not installed: " + cause + "\n");
}

void ModInstaller::note(const std::string& line) {
    // A log nobody takes never grows past this.
    constexpr std::size_t kMostLogLines = 100;
    std::lock_guard<std::mutex> guard(lock);
    if (logLines_.size() < kMostLogLines) logLines_.push_back(line);
}

std::vector<std::string> ModInstaller::takeLogLines() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> lines;
    lines.swap(logLines_);
    return lines;
}

LikeThread::LikeThread() : openutils::Thread("LikeThread") {}

LikeThread::~LikeThread() {
    cancelled = true;
    join();
}

void LikeThread::run() {
    const std::string address =
        platform::onlineAddress(platform::webServerBase(platform::workingFolder()), "tallowfen_data/like/");
    if (!address.empty() && !cancelled) {
        // The answer is not read: the first piece ends the transfer.
        platform::httpGet(address + "?mod=" + std::to_string(modId),
                          [](const char*, std::size_t, int64_t) { return false; }, &cancelled);
    }
    done = true;
}
