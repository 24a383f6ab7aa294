/*
 * Lists folders, copies files and deletes them with std::filesystem, turning the caller's
 * separators into forward slashes first. Each listing goes through forEachEntry, which ends
 * quietly at the first iteration error. Names are then filtered by matchesPattern and the skip
 * list and sorted. deleteFilesInFolder builds on listFolder, and copyFile streams the source
 * through platform::safeWriteFile. No state is kept between calls.
 */
#include "engine/FileHelpers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/TextHelpers.h"
#include "platform/AsciiText.h"
#include "platform/SafeWrite.h"
#include "platform/TempFiles.h"

namespace fs = std::filesystem;

namespace {

// "*" any run of characters, "?" one character, the rest compared ignoring ASCII case.
bool matchesWildcard(const std::string& name, const std::string& pattern) {
    // Matches greedily, remembering the last "*" and where the name stood then; on a mismatch that
    // star takes one more character. "a*c" against "abxc": "a" matches, the star first takes
    // nothing, "c" fails on "b" and then on "x", then matches the final "c".
    std::size_t n = 0, p = 0;
    std::size_t starPattern = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || platform::lowerAscii(pattern[p]) == platform::lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::string::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool matchesPattern(const std::string& name, const std::string& pattern) {
    // As on Windows, "*.*" also matches names without a dot.
    if (pattern == "*.*" || pattern == "*")
        return true;
    return matchesWildcard(name, pattern);
}

bool isSkippedName(const std::string& name) {
    return name == "." || name == ".." || name == ".svn";
}

fs::path folderPath(const std::string& folder) {
    std::string path = forwardSlashes(folder);
    // An empty folder means the current one.
    return fs::path(path.empty() ? std::string(".") : path);
}

// A folder entry that is a real folder, not a link to one.
bool isRealFolder(const fs::directory_entry& entry) {
    std::error_code error;
    // is_directory follows links, so the link check is needed as well; an error in either call
    // counts as false.
    return entry.is_directory(error) && !entry.is_symlink(error);
}

template <typename Visit>
void forEachEntry(const fs::path& folder, Visit visit) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return;
    // An error while advancing ends the listing and keeps what was already visited.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            return;
        visit(*it);
    }
}

} // namespace

std::vector<std::string> listFolder(const std::string& pattern) {
    const std::string path = forwardSlashes(pattern);
    const std::size_t separator = path.rfind('/');
    const std::string folder = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    const std::string namePattern = separator == std::string::npos ? path : path.substr(separator + 1);
    std::vector<std::string> names;
    forEachEntry(folderPath(folder), [&](const fs::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        if (!isSkippedName(name) && matchesPattern(name, namePattern))
            names.push_back(name);
    });
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
void collectSubfolders(const fs::path& folder, const std::string& prefix, const std::string& pattern,
    bool recursive, std::vector<std::string>& result) {
    // Names are gathered before any recursion, so the prefix grows one level at a time, giving
    // "a", then "a/b".
    std::vector<std::string> found;
    forEachEntry(folder, [&](const fs::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        if (isRealFolder(entry) && !isSkippedName(name) && matchesPattern(name, pattern))
            found.push_back(name);
    });
    for (const std::string& name : found)
        result.push_back(prefix + name);
    if (recursive)
        for (const std::string& name : found)
            collectSubfolders(folder / name, prefix + name + "/", pattern, true, result);
}
} // namespace

std::vector<std::string> listSubfolders(const std::string& folder, const std::string& pattern, bool recursive) {
    std::vector<std::string> result;
    collectSubfolders(folderPath(folder), std::string(), pattern, recursive, result);
    // A single sort at the end orders the names of every level together.
    std::sort(result.begin(), result.end());
    return result;
}

std::vector<std::string> listFilesRecursive(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // Links to folders are not followed (the iterator's default).
    fs::recursive_directory_iterator it(folderPath(folder), fs::directory_options::none, error);
    if (error)
        return files;
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Stops at the first error but keeps the files found so far.
        if (error)
            break;
        std::error_code typeError;
        // An entry whose type cannot be read is left out, not the whole listing.
        if (it->is_regular_file(typeError))
            files.push_back(it->path().generic_string());
    }
    return files;
}

void deleteFilesInFolder(const std::string& folder) {
    std::string base = forwardSlashes(folder);
    // The slash lets base + name form a path; an empty base stays empty and so names the current
    // folder.
    if (!base.empty() && base.back() != '/')
        base += '/';
    for (const std::string& name : listFolder(base + "*.*")) {
        std::error_code error;
        const fs::path path(base + name);
        // symlink_status examines the link itself, not what it points to.
        const fs::file_status status = fs::symlink_status(path, error);
        // A link is none of the game's (it never makes one): it stays, whatever it names.
        if (error || !fs::is_regular_file(status) || name == platform::folderStampName())
            continue;
        fs::remove(path, error); // failures are ignored
    }
}

bool copyFile(const std::string& source, const std::string& target) {
    std::error_code error;
    const fs::path sourcePath(forwardSlashes(source));
    if (!fs::is_regular_file(sourcePath, error))
        return false;
    // Opened before the safe write; the writer reads 64 KiB pieces until a short read.
    std::FILE* file = std::fopen(sourcePath.c_str(), "rb");
    if (file == nullptr)
        return false;
    const bool written = platform::safeWriteFile(forwardSlashes(target), [file](platform::FileWriter& writer) {
        char buffer[65536];
        for (;;) {
            const std::size_t count = std::fread(buffer, 1, sizeof buffer, file);
            if (count > 0 && !writer.write(buffer, count))
                return false;
            // A short read ends the copy; ferror tells a read failure apart from the end of the
            // file.
            if (count < sizeof buffer)
                return std::ferror(file) == 0;
        }
    });
    // Closed whether the write succeeded or not.
    std::fclose(file);
    return written;
}
