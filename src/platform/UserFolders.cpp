/*
 * Works out where the program's files and the user's folders are on Linux, from /proc/self/exe,
 * the working folder and environment variables. Each XDG folder goes through xdgFolder: an
 * absolute variable wins, else a fixed folder is joined onto $HOME, else there is no answer.
 * pathFromHome shortens paths inside $HOME for display, and createFolders reports whether the
 * folder exists afterwards, not whether it was just made.
 */
#include "platform/UserFolders.h"

#include "platform/FolderListing.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

namespace {

// A variable counts only when it holds an absolute path; an empty or relative value is
// ignored, as the XDG base-directory rules ask.
std::optional<std::string> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return std::nullopt;
    return std::string(value);
}

std::optional<std::string> xdgFolder(const char* variable, const char* underHome) {
    if (auto folder = absoluteVariable(variable)) return folder;
    if (auto home = absoluteVariable("HOME")) {
        std::string path = *home;
        // home is never empty here, because absoluteVariable accepted it only when it starts with
        // "/". So back() is valid, and HOME="/home/u/" still gives "/home/u/Documents" with a
        // single slash.
        if (path.back() != '/') path += '/';
        return path + underHome;
    }
    return std::nullopt;
}

} // namespace

std::string programPath() {
    std::vector<char> buffer(4096);
    for (;;) {
        // readlink writes no terminating zero, and a result that fills the whole buffer may be cut
        // short. Only n < size proves the path is complete; otherwise the buffer doubles (4096,
        // 8192, ...) until it reaches 1 MiB.
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        if (buffer.size() >= (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool setWorkingFolder(const std::string& folder) {
    return !folder.empty() && ::chdir(folder.c_str()) == 0;
}

std::string workingFolder() {
    std::error_code ec;
    const auto path = std::filesystem::current_path(ec);
    return ec ? std::string() : path.string();
}

std::optional<std::string> documentsFolder() { return xdgFolder("XDG_DOCUMENTS_DIR", "Documents"); }
std::optional<std::string> localAppDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::optional<std::string> configFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string pathFromHome(const std::string& path) {
    std::optional<std::string> home = absoluteVariable("HOME");
    if (!home) return path;
    while (home->size() > 1 && home->back() == '/') home->pop_back();
    // Trailing slashes were trimmed so "/home/u/" matches like "/home/u". A home of "/" is
    // declined, since every path would start with it. A path that merely shares the prefix, such
    // as "/home/user2" for home "/home/u", fails the "/" check and is returned unchanged.
    if (*home == "/" || path.compare(0, home->size(), *home) != 0) return path;
    if (path.size() == home->size()) return "~";
    return path[home->size()] == '/' ? "~" + path.substr(home->size()) : path;
}

std::string tempFolder() {
    if (auto folder = absoluteVariable("TMPDIR")) return *folder;
    return "/tmp";
}

bool createFolders(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // The bool from create_directories is false for a folder that already existed, so it is
    // dropped and is_directory decides instead.
    changingFileSystem([&] { return std::filesystem::create_directories(path, ec); });
    return std::filesystem::is_directory(path, ec);
}

} // namespace platform
