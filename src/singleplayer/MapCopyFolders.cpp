/*
 * Every path below the open root is split into components and reached one folder at a time through
 * handles opened relative to their parent, so no path string is ever resolved by the system. A
 * link met anywhere on the way stops the step and is named in CopyTrouble, while other failures
 * keep errno or a fixed cause. Listings recurse to at most kMostMapFolderLevels below the root and
 * are sorted afterwards. Removal walks the same tree but ignores every failure.
 */
#include "singleplayer/MapCopyFolders.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "engine/TextHelpers.h"
#include "platform/SafeWrite.h"
#include "platform/TempFiles.h"
#include "platform/TextEncoding.h"
#include "platform/WholeFile.h"
#include "world/MapPaths.h"

namespace mapcopies {
namespace {

using Kind = platform::FolderEntry::Kind;

// The components of a relative path ("sub/deep.map": "sub", "deep.map").
std::vector<std::string> componentsOf(const std::string& relative) {
    std::vector<std::string> parts;
    std::string part;
    // The appended "/" flushes the last component; empty ones from doubled, leading or trailing
    // slashes are dropped, so "/a//b/" gives "a", "b".
    for (const char c : relative + "/") {
        if (c != '/') {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    return parts;
}

std::string joined(const std::string& rootPath, const std::string& relative) {
    // An empty root gives the relative path alone, and a root already ending in "/" gets no second
    // slash.
    return rootPath.empty() || rootPath.back() == '/' ? rootPath + relative : rootPath + "/" + relative;
}

// The folder holding `parts`' last component, each folder on the way opened where it lies
// (with `make`, the missing ones made): `root` itself, or `holder` opened on it; null on
// failure.
const platform::FolderHandle* openFolderOf(const platform::FolderHandle& root, const std::string& rootPath,
                                           const std::vector<std::string>& parts, bool make,
                                           platform::FolderHandle& holder, CopyTrouble& trouble) {
    // Two handles alternate: each new folder is opened from the other one, which stays open until
    // the step after.
    const platform::FolderHandle* at = &root;
    platform::FolderHandle opened[2];
    std::string reached;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        reached += (reached.empty() ? "" : "/") + parts[i];
        // For "a/b/c/f.map" the loop runs three times, using opened[0], opened[1], then opened[0];
        // (4 - 2) % 2 = 0 picks that last one.
        platform::FolderHandle& next = opened[i % 2];
        Kind kind = Kind::Other;
        // False means no entry of that name, which is then made or, without make, fails in openIn.
        const bool there = at->kindOf(parts[i], kind);
        if (there && isLink(kind)) {
            trouble.inTheWay = joined(rootPath, reached);
            return nullptr;
        }
        if (there && kind != Kind::Folder) {
            trouble.error = ENOTDIR;
            return nullptr;
        }
        if (!(!there && make ? next.makeIn(*at, parts[i]) : next.openIn(*at, parts[i]))) {
            trouble.error = errno;
            return nullptr;
        }
        at = &next;
    }
    // A single component needs no folder below root, so root itself is returned and holder is
    // untouched.
    if (at == &root) return at;
    holder = std::move(opened[(parts.size() - 2) % 2]);
    return &holder;
}

bool isMapFileName(const std::string& name) { return endsWith(toLowerCase(name), ".map"); }

// Which files a listing takes: the map files, or every one (the stamp of the folder listed
// left out).
enum class Listed { Maps, Files };

bool addFilesBelow(const platform::FolderHandle& folder, const std::string& rootPath, const std::string& prefix,
                   int levels, Listed listed, std::vector<std::string>& names, CopyTrouble& trouble) {
    std::vector<platform::FolderEntry> entries;
    if (!folder.list(entries)) {
        trouble.error = errno;
        return false;
    }
    for (const platform::FolderEntry& entry : entries) {
        if (isLink(entry.kind)) {
            trouble.inTheWay = joined(rootPath, prefix + entry.name);
            return false;
        }
        // Only the root's own stamp is left out: a file of that name in a sub folder is listed.
        const bool taken = listed == Listed::Maps ? isMapFileName(entry.name)
                                                  : !(prefix.empty() && entry.name == platform::folderStampName());
        if (entry.kind == Kind::File && taken) names.push_back(prefix + entry.name);
        // Levels counts from 0 at the root, so folders are entered only while levels is below
        // kMostMapFolderLevels; deeper folders are not read.
        if (entry.kind != Kind::Folder || levels >= kMostMapFolderLevels) continue;
        platform::FolderHandle sub;
        if (!sub.openIn(folder, entry.name)) {
            trouble.error = errno;
            return false;
        }
        // The first failure below ends the whole listing, leaving `names` partly filled.
        if (!addFilesBelow(sub, rootPath, prefix + entry.name + "/", levels + 1, listed, names, trouble)) return false;
    }
    return true;
}

bool listBelow(const platform::FolderHandle& root, const std::string& rootPath, Listed listed,
               std::vector<std::string>& names, CopyTrouble& trouble) {
    names.clear();
    if (!addFilesBelow(root, rootPath, "", 0, listed, names, trouble)) return false;
    // The sort makes the result independent of the order in which the system lists entries.
    std::sort(names.begin(), names.end());
    return true;
}

// A link is neither a file nor a folder here, so it is neither removed nor followed.
void removeMapFilesBelow(const platform::FolderHandle& folder, int levels) {
    std::vector<platform::FolderEntry> entries;
    if (!folder.list(entries)) return;
    for (const platform::FolderEntry& entry : entries) {
        if (entry.kind == Kind::File && isMapFileName(entry.name)) folder.removeFile(entry.name);
        if (entry.kind != Kind::Folder || levels >= kMostMapFolderLevels) continue;
        platform::FolderHandle sub;
        if (sub.openIn(folder, entry.name)) removeMapFilesBelow(sub, levels + 1);
    }
}

} // namespace

bool isLink(Kind kind) { return kind == Kind::Link; }

std::string inTheWayWords(const std::string& path) {
    return "The link " + platform::pathToShownText(path) +
           " is in the way: the game did not make it and leaves it as it is. Move it elsewhere to save here";
}

bool writeCopy(const platform::FolderHandle& root, const std::string& rootPath, const std::string& relative,
               const std::vector<uint8_t>& bytes, CopyTrouble& trouble) {
    const std::vector<std::string> parts = componentsOf(relative);
    platform::FolderHandle holder;
    if (parts.empty()) {
        trouble.error = EINVAL;
        return false;
    }
    const platform::FolderHandle* folder = openFolderOf(root, rootPath, parts, true, holder, trouble);
    if (!folder) return false;
    Kind kind = Kind::Other;
    // A missing name is fine: the safe write then makes the file.
    if (folder->kindOf(parts.back(), kind) && isLink(kind)) {
        trouble.inTheWay = joined(rootPath, relative);
        return false;
    }
    // The safe write takes its content as a string, so the bytes are copied into one.
    if (platform::safeWriteFileIn(*folder, parts.back(), std::string(bytes.begin(), bytes.end()))) return true;
    trouble.error = platform::lastSafeWriteError();
    return false;
}

bool readCopy(const platform::FolderHandle& root, const std::string& relative, uint64_t maxBytes,
              std::vector<uint8_t>& bytes) {
    const std::vector<std::string> parts = componentsOf(relative);
    platform::FolderHandle holder;
    CopyTrouble ignored;
    // No root path and an ignored trouble: a link or error on the way makes the read return false
    // without a cause.
    const platform::FolderHandle* folder =
        parts.empty() ? nullptr : openFolderOf(root, "", parts, false, holder, ignored);
    Kind kind = Kind::Other;
    // The kind check also refuses a link or folder at the file's own name.
    if (!folder || !folder->kindOf(parts.back(), kind) || kind != Kind::File) return false;
    return platform::readWholeFileIn(*folder, parts.back(), maxBytes, bytes, platform::WholeFileLinks::NotFollowed) ==
           platform::WholeFileRead::Read;
}

bool listCopies(const platform::FolderHandle& root, const std::string& rootPath, std::vector<std::string>& names,
                CopyTrouble& trouble) {
    return listBelow(root, rootPath, Listed::Maps, names, trouble);
}

bool listFiles(const platform::FolderHandle& root, const std::string& rootPath, std::vector<std::string>& names,
               CopyTrouble& trouble) {
    return listBelow(root, rootPath, Listed::Files, names, trouble);
}

void removeCopiesInSubFolders(const platform::FolderHandle& root) {
    std::vector<platform::FolderEntry> entries;
    if (!root.list(entries)) return;
    for (const platform::FolderEntry& entry : entries) {
        platform::FolderHandle sub;
        // Sub folders start at level 1, so the depth limit matches a listing from the root; map
        // files lying directly in `root` are kept.
        if (entry.kind == Kind::Folder && sub.openIn(root, entry.name)) removeMapFilesBelow(sub, 1);
    }
}

} // namespace mapcopies
