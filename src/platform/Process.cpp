#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace platform {

namespace {

std::mutex openerMutex;
std::string webPageOpener = "xdg-open";

// Waits for the child on a thread of its own, so it never lingers as a zombie and the
// caller never waits.
void reapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie until the game ends, nothing worse.
    }
}

bool isAllowedAddress(const std::string& address) {
    std::size_t schemeLength = 0;
    if (address.rfind("http://", 0) == 0) schemeLength = 7;
    else if (address.rfind("https://", 0) == 0) schemeLength = 8;
    else return false;
    if (address.size() == schemeLength) return false;
    for (char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

} // namespace

bool startProgram(const std::string& program, const std::vector<std::string>& arguments, int inherited) {
    if (program.empty()) return false;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The child starts with no blocked signals and the usual actions, whatever the game
    // changed for itself (an ignored SIGPIPE, for instance).
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return false;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // A descriptor duplicated onto its own number loses its close-on-exec flag in the child
    // only: the one way to hand it down without opening it to other children meanwhile.
    posix_spawn_file_actions_t actions;
    const bool handDown = inherited >= 0;
    if (handDown && posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attributes);
        return false;
    }
    if (handDown && posix_spawn_file_actions_adddup2(&actions, inherited, inherited) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        return false;
    }

    pid_t pid = 0;
    const bool searchPath = program.find('/') == std::string::npos;
    const posix_spawn_file_actions_t* fileActions = handDown ? &actions : nullptr;
    const int result = searchPath
        ? posix_spawnp(&pid, program.c_str(), fileActions, &attributes, argv.data(), environ)
        : posix_spawn(&pid, program.c_str(), fileActions, &attributes, argv.data(), environ);
    if (handDown) posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) return false;
    reapInBackground(pid);
    return true;
}

void setWebPageOpener(const std::string& program) {
    std::lock_guard<std::mutex> lock(openerMutex);
    webPageOpener = program.empty() ? "xdg-open" : program;
}

bool openWebPage(const std::string& address) {
    if (!isAllowedAddress(address)) return false;
    std::string opener;
    {
        std::lock_guard<std::mutex> lock(openerMutex);
        opener = webPageOpener;
    }
    return startProgram(opener, {address});
}

bool openFolder(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') return false;
    for (char c : folder) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    std::string opener;
    {
        std::lock_guard<std::mutex> lock(openerMutex);
        opener = webPageOpener;
    }
    return startProgram(opener, {folder});
}

} // namespace platform
