// extractZip: unpacking an archive into a folder without ever writing outside it.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/FileHelpers.h"
#include "engine/PathSanitizer.h"
#include "platform/SafeWrite.h"
#include "platform/zip/StagingFolder.h"
#include "platform/zip/ZipArchive.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMaxEntries = 100000;
constexpr uint64_t kMaxUnpackedBytes = 4ull * 1024 * 1024 * 1024;
std::atomic<uint64_t> unpackedLimitForTests{0};
std::atomic<ExtractWatcherForTests> extractWatcherForTests{nullptr};

const char* const kStoppedText = "stopped";

bool stopRequested(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load();
}

void tellWatcher(uint64_t entriesWritten, uint64_t bytesWritten) {
    if (const ExtractWatcherForTests watch = extractWatcherForTests.load()) watch(entriesWritten, bytesWritten);
}

bool refuse(std::string* error, const std::string& text) {
    if (error != nullptr)
        *error = text;
    return false;
}

std::string escapes(const std::string& name) {
    return "archive entry escapes the install folder: " + name;
}

struct PlannedEntry {
    uint64_t index = 0;
    uint64_t declaredSize = 0;
    std::string name;
    std::string relative; // normalised, "/"-separated, below the target
    fs::path target;
    bool isFolder = false;
};

// True when `target` lies below `base` (both lexically normal).
bool staysInside(const fs::path& base, const fs::path& target) {
    const fs::path relative = target.lexically_relative(base);
    if (relative.empty() || relative.is_absolute())
        return false;
    const auto first = relative.begin();
    return first != relative.end() && *first != ".." && *first != ".";
}

// Path order in which everything below a path comes right after it: "/" sorts before every
// other byte, so "a", "a/b", "a/c", "a-b" (plain byte order would put "a-b" before "a/b").
bool pathBefore(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] == b[i])
            continue;
        if (a[i] == '/')
            return true;
        if (b[i] == '/')
            return false;
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
}

// The archive's own entries clash when one path is both a file and a folder, or an entry lies
// below a file of the archive: no file system could hold them all, so it is the archive's
// fault, found from the entry list alone before anything is written. A file named twice is no
// clash (the later one is kept). False with the clash in `text` when there is one.
bool entriesFit(const std::vector<PlannedEntry>& plan, std::string& text) {
    std::vector<const PlannedEntry*> order;
    order.reserve(plan.size());
    for (const PlannedEntry& entry : plan)
        order.push_back(&entry);
    // Equal paths: files before folders, each kind in the archive's order.
    std::sort(order.begin(), order.end(), [](const PlannedEntry* x, const PlannedEntry* y) {
        if (pathBefore(x->relative, y->relative))
            return true;
        if (pathBefore(y->relative, x->relative))
            return false;
        if (x->isFolder != y->isFolder)
            return !x->isFolder;
        return x->index < y->index;
    });
    // A file's folder twin or the first entry below it comes right after the file in this order.
    for (std::size_t i = 1; i < order.size(); ++i) {
        const PlannedEntry& file = *order[i - 1];
        const PlannedEntry& next = *order[i];
        if (file.isFolder)
            continue;
        if (next.relative == file.relative && next.isFolder) {
            text = "archive entries clash: " + file.name + " is a file and " + next.name + " a folder";
            return false;
        }
        if (next.relative.size() > file.relative.size() && next.relative[file.relative.size()] == '/' &&
            next.relative.compare(0, file.relative.size(), file.relative) == 0) {
            text = "archive entries clash: " + next.name + " lies below the file " + file.name;
            return false;
        }
    }
    return true;
}

} // namespace

void setUnpackedLimitForTests(uint64_t bytes) {
    unpackedLimitForTests = bytes;
}

void setExtractWatcherForTests(ExtractWatcherForTests watcher) {
    extractWatcherForTests = watcher;
}

bool extractZip(std::atomic<float>* progress, const std::string& archivePath, const std::string& folder,
    std::string* error, const std::atomic<bool>* stop, bool* diskFull, bool* placeFailed) {
    if (diskFull != nullptr)
        *diskFull = false;
    if (placeFailed != nullptr)
        *placeFailed = false;
    // The failures of the place unpacked into (or of the archive's file), not of the archive.
    const auto placeRefused = [&](const std::string& text) {
        if (placeFailed != nullptr)
            *placeFailed = true;
        return refuse(error, text);
    };
    if (stopRequested(stop))
        return refuse(error, kStoppedText);
    std::string folderText = folder;
    for (char& c : folderText)
        if (c == '\\')
            c = '/';
    while (folderText.size() > 1 && folderText.back() == '/')
        folderText.pop_back();
    if (folderText.empty())
        folderText.assign(1, '.');
    const fs::path base = fs::path(folderText).lexically_normal();

    platform::ZipArchive archive;
    std::string reason;
    if (!archive.open(archivePath, &reason)) {
        // A package that is not there (or is no file) is no damaged archive.
        std::error_code ec;
        if (!fs::is_regular_file(fs::status(archivePath, ec)))
            return placeRefused("archive cannot be opened: " + archivePath + " is no file");
        return refuse(error, "archive cannot be opened: " + reason);
    }
    const int64_t count = archive.entryCount();
    if (count < 0)
        return refuse(error, "archive cannot be read");
    if (count > kMaxEntries)
        return refuse(error, "archive has more than 100000 entries");

    // Every entry is checked before anything is written.
    const uint64_t testLimit = unpackedLimitForTests.load();
    const uint64_t unpackedLimit = testLimit != 0 ? testLimit : kMaxUnpackedBytes;
    std::vector<PlannedEntry> plan;
    plan.reserve(static_cast<std::size_t>(count));
    uint64_t declaredBytes = 0;
    for (int64_t i = 0; i < count; ++i) {
        if ((i & 1023) == 0 && stopRequested(stop))
            return refuse(error, kStoppedText);
        platform::ZipEntryInfo info;
        if (!archive.entryInfo(static_cast<uint64_t>(i), info, &reason))
            return refuse(error, "archive is damaged: " + reason);
        std::string normalised;
        if (info.isLink || !isSafeRelativePath(info.name, &normalised))
            return refuse(error, escapes(info.name));
        if (folderText.size() + 1 + normalised.size() > kMaxSafePathBytes)
            return refuse(error, escapes(info.name));
        PlannedEntry entry;
        entry.index = static_cast<uint64_t>(i);
        entry.declaredSize = info.size;
        entry.name = info.name;
        entry.isFolder = info.isFolder;
        entry.relative = normalised;
        entry.target = (base / normalised).lexically_normal();
        if (!staysInside(base, entry.target))
            return refuse(error, escapes(info.name));
        declaredBytes += info.size;
        if (declaredBytes > unpackedLimit)
            return refuse(error, "archive unpacks to more than 4 GiB");
        plan.push_back(std::move(entry));
    }
    // Entries that cannot all be unpacked side by side are the archive's fault, whatever the
    // file system would say when they are written.
    if (std::string clash; !entriesFit(plan, clash))
        return refuse(error, clash);

    // Everything is unpacked into a fresh staging folder and moved into place only when
    // every entry was written; any refusal on the way removes the staging folder, so a
    // refused archive leaves nothing behind. Nothing already under the target is trusted:
    // a link or a misplaced file or folder on an entry's way refuses the archive.
    platform::StagingFolder staging;
    if (!staging.begin(base.string(), &reason))
        return placeRefused("archive cannot be unpacked: " + reason);
    // A full disk is told as such, with the folder whose disk it is, never as a damaged
    // archive.
    const auto noRoom = [&] {
        if (diskFull != nullptr)
            *diskFull = true;
        const std::string parent = base.has_parent_path() ? base.parent_path().string() : base.string();
        return placeRefused("the disk holding " + parent + " is full");
    };
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if ((i & 1023) == 0 && stopRequested(stop))
            return refuse(error, kStoppedText);
        const PlannedEntry& entry = plan[i];
        if (!staging.checkTarget(entry.relative, entry.isFolder, &reason))
            return placeRefused("archive entry cannot be written: " + entry.name + " (" + reason + ")");
    }

    const float start = progress != nullptr ? progress->load() : 0.0f;
    uint64_t writtenBytes = 0;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (stopRequested(stop))
            return refuse(error, kStoppedText);
        const PlannedEntry& entry = plan[i];
        if (entry.isFolder) {
            if (!staging.makeFolder(entry.relative))
                return staging.diskFull() ? noRoom() : placeRefused("archive entry cannot be written: " + entry.name);
        } else {
            bool overCap = false;
            bool overDeclared = false;
            bool stopped = false;
            bool writeFailed = false;
            bool readOk = false;
            bool opened = false; // the staged file was made and the entry is being read into it
            std::string readError;
            uint64_t entryBytes = 0;
            const bool written = staging.writeFile(entry.relative, [&](platform::FileWriter& writer) {
                opened = true;
                readOk = archive.readEntry(
                    entry.index,
                    [&](const void* data, std::size_t size) {
                        // An entry that inflates past the size it declares is refused at once.
                        entryBytes += size;
                        if (entryBytes > entry.declaredSize) {
                            overDeclared = true;
                            return false;
                        }
                        writtenBytes += size;
                        if (writtenBytes > unpackedLimit) {
                            overCap = true;
                            return false;
                        }
                        if (!writer.write(data, size)) {
                            writeFailed = true;
                            return false;
                        }
                        tellWatcher(i, writtenBytes);
                        if (stopRequested(stop)) {
                            stopped = true;
                            return false;
                        }
                        return true;
                    },
                    &readError);
                return readOk;
            });
            if (stopped)
                return refuse(error, kStoppedText);
            if (overDeclared)
                return refuse(error, "archive entry is larger than it declares: " + entry.name);
            if (overCap)
                return refuse(error, "archive unpacks to more than 4 GiB");
            if (staging.diskFull())
                return noRoom();
            if (writeFailed || !opened)
                return placeRefused("archive entry cannot be written: " + entry.name);
            if (!readOk)
                return refuse(error, "archive entry is damaged: " + entry.name);
            if (!written)
                return staging.diskFull() ? noRoom() : placeRefused("archive entry cannot be written: " + entry.name);
        }
        if (progress != nullptr)
            progress->store(static_cast<float>(start + static_cast<double>(i + 1) / static_cast<double>(plan.size())));
        tellWatcher(i + 1, writtenBytes);
    }
    if (stopRequested(stop))
        return refuse(error, kStoppedText);
    if (!staging.commit(&reason))
        return placeRefused("archive cannot be unpacked: " + reason);
    return true;
}
