/*
 * Starts the game as a child process inside a throwaway HOME and collects what it left. runPlay
 * makes the temporary folders, writes the options store, copies the game folder unless a command
 * is given, builds a filtered environment and starts the child in a process group of its own with
 * stderr sent to the artefact folder. It then polls until the child ends or the deadline passes,
 * killing the group in that case, reads stderr and the log, calls afterRun and removes the
 * temporary root. The artefact folder stays; readPicture reads a PNG from it.
 */
#include "support/PlayRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "graphics/TextureDecoder.h"
#include "support/TempFolder.h"

// The parent's environment, copied with some names dropped.
extern char** environ;

namespace playtest {
namespace {

namespace fs = std::filesystem;

// The window a play runs in: 1280 x 720, windowed.
const char* const kWindowOptions =
    "n windowed=1\n"
    "n fullscreenWindowed=0\n"
    "n screenwidth=1280\n"
    "n screenheight=720\n"
    "n vsync=0\n";
// What a new player's store holds after the first start's questions, answered with the
// update check and the mod list switched off.
const char* const kFirstRunAnswers =
    "n disableUpdater=1\n"
    "n modsEnabled=0\n"
    "n askedUpdateAndModListQuestion=1\n";

// Matches "NAME=", so dropping HOME leaves an entry such as "HOMEPATH=..." in place.
bool startsWithAny(const std::string& entry, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (entry.compare(0, name.size() + 1, name + "=") == 0) return true;
    return false;
}

std::string findLogFile(const std::string& home) {
    std::error_code ec;
    // The first entry the folder lists; a missing folder sets ec, the loop never runs and the
    // result is empty.
    for (const auto& e : fs::directory_iterator(home + "/Documents/Tallowfen/logs", ec)) return e.path().string();
    return "";
}

} // namespace

std::string artefactFolder(const std::string& name) {
    // Emptied first so a run never finds the files of an earlier one; errors are ignored.
    const fs::path folder = fs::path(TALLOWFEN_GAME_DIR).parent_path() / "test-artefacts" / "play" / name;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    return folder.string();
}

PlayResult runPlay(const PlayRun& run) {
    PlayResult result;
    result.artefacts = artefactFolder(run.name);
    // TMPDIR points here too, so the child's temporary files go with the final remove_all.
    const std::string root = testsupport::makeTempFolder("tallowfen-play-");
    const std::string home = root + "/home", game = root + "/game", work = root + "/work";
    fs::create_directories(home + "/.config/Tallowfen");
    fs::create_directories(home + "/Documents");
    fs::create_directories(work);
    // The window options always, the first-run answers unless firstStart; without optionsFile no
    // store at all.
    if (run.optionsFile)
        testsupport::writeFile(home + "/.config/Tallowfen/Software_Tallowfen.reg",
                               std::string(kWindowOptions) + (run.firstStart ? "" : kFirstRunAnswers));
    // After the store is written, so the callback can change it.
    if (run.prepareHome) run.prepareHome(home);
    // The program itself plays from a copy of the game folder; a given command starts
    // whatever it starts.
    if (run.command.empty()) {
        fs::copy(TALLOWFEN_GAME_DIR, game, fs::copy_options::recursive);
        if (run.prepareGame) run.prepareGame(game);
    }

    // The caller's environment without anything that points at the developer's own files
    // or changes how the program runs; then the play settings.
    const std::vector<std::string> dropped = {"HOME",  "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR",
                                              "XDG_CACHE_HOME", "TMPDIR", "TALLOWFEN_NO_DIALOGS",
                                              "TALLOWFEN_WEB_SERVER", "TALLOWFEN_PLAY_SCRIPT",
                                              "TALLOWFEN_PLAY_ARTEFACTS", "SDL_AUDIODRIVER"};
    // The play settings are added after the caller's copies are dropped, so each name appears
    // once.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!startsWithAny(*e, dropped)) env.emplace_back(*e);
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    env.push_back("XDG_DATA_HOME=" + home + "/" + run.dataFolder);
    env.push_back("XDG_DOCUMENTS_DIR=" + home + "/Documents");
    env.push_back("XDG_CACHE_HOME=" + home + "/.cache");
    env.push_back("TMPDIR=" + root);
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("TALLOWFEN_PLAY_SCRIPT=" + run.script);
    env.push_back("TALLOWFEN_PLAY_ARTEFACTS=" + result.artefacts);
    // The pointers point into env's strings, which live until the end of the function.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> command = run.command;
    if (command.empty()) command.push_back(game + "/tallowfen");
    std::vector<char*> argv;
    for (std::string& c : command) argv.push_back(c.data());
    argv.push_back(nullptr);

    const std::string errorsFile = result.artefacts + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string startIn = run.workingFolder.empty() ? work : run.workingFolder;
    // The child changes to this folder before it runs the command.
    posix_spawn_file_actions_addchdir_np(&actions, startIn.c_str());
    // File descriptor 2 of the child goes to stderr.txt, truncated each run.
    posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A group of its own, so a run that hangs goes down with everything it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group whose id is its pid, which kill(-pid) at
    // the deadline relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // Searches PATH when argv[0] has no slash; it returns an error number instead of setting
    // errno, hence strerror(spawned).
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        result.errors = std::string("could not start: ") + std::strerror(spawned);
        return result;
    }
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.secondsAllowed);
    while (std::chrono::steady_clock::now() < deadline) {
        // WNOHANG returns 0 while the child still runs; the poll wakes every 100 ms until the
        // deadline.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
        kill(-pid, SIGKILL);
        // Reaps the killed child; ended stays false, so exited is false and exitCode -1.
        waitpid(pid, &status, 0);
    }
    result.exited = ended && WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.errors = testsupport::readFile(errorsFile);
    const std::string log = findLogFile(home);
    if (!log.empty()) result.log = testsupport::readFile(log);
    // The game folder is passed empty when a command ran, since nothing was copied.
    if (run.afterRun) run.afterRun(run.command.empty() ? game : std::string(), home);
    std::error_code ec;
    fs::remove_all(root, ec);
    return result;
}

PictureFacts readPicture(const std::string& path) {
    PictureFacts facts;
    const std::string bytes = testsupport::readFile(path);
    DecodedPicture picture;
    if (bytes.empty() ||
        decodePngTexture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture) != DecodeStatus::Complete)
        return facts;
    // Set only after a complete PNG decode; failure leaves size 0 and uniform true.
    facts.read = true;
    facts.width = picture.width;
    facts.height = picture.height;
    facts.bgra = std::move(picture.bgra);
    // Compares the first three bytes (blue, green, red) of each pixel with the first pixel,
    // ignoring alpha, and stops at the first difference; an empty or one-pixel picture stays
    // uniform.
    for (size_t i = 4; i + 3 < facts.bgra.size() && facts.uniform; i += 4)
        facts.uniform = std::memcmp(&facts.bgra[i], &facts.bgra[0], 3) == 0;
    return facts;
}

} // namespace playtest
