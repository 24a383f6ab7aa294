// What a player waits for from starting the program to the title (under a display, e.g.
// xvfb-run -a, software OpenGL): the game started as its own process from a copy of the
// program folder, with a player's options (a 1280 x 720 window, the first start's questions
// answered), through the launcher's first frame, where "Play Tallowfen!" is pressed at once
// (the launcher acts on the press), to the title's first frame on "menu.map", timed from the
// spawn to that frame; the play driver then sends the quit message. Beside it, in the same
// iteration, the least SDL + OpenGL program (first_frame_minimal.cpp) shows its first frame,
// timed from the spawn to that frame. The play driver's marks and the minimal program's note
// are times on the system's monotonic clock, which std::chrono::steady_clock reads here too.
//
// Argument "warm" 0: each iteration gives both programs an empty shader cache of the driver
// (MESA_SHADER_CACHE_DIR), as on a first start; 1: the cache was filled by an untimed run of
// each. The two programs take turns to go first. Counters (medians of the nine iterations):
// `game_ms`, `minimal_ms` and `ratio` (game over minimal in each iteration, so a drift of
// the machine between iterations cancels), what the player waits for; `launcher_ms` (the spawn to the launcher's first
// frame) and `title_ms` (the press to the title's first frame), its two parts; and, timed
// from the spawn to the end of each process as before, `game_exit_ms`, `minimal_exit_ms` and
// `exit_ratio`, which also hold the game's ending after the title (the world stopped, the
// options written).
//
// Target (8 cores, warm): ratio at most 1.3.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace startprocessbench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kOptions =
    "n windowed=1\n"
    "n fullscreenWindowed=0\n"
    "n screenwidth=1280\n"
    "n screenheight=720\n"
    "n vsync=0\n"
    "n disableUpdater=1\n"
    "n modsEnabled=0\n"
    "n askedUpdateAndModListQuestion=1\n";

const char* const kScript =
    "expect-shown \"Play Tallowfen!\" timeout 120\n"
    "mark launcher_shown\n"
    "click \"Play Tallowfen!\"\n"
    "expect-shown \"New Game\" timeout 120\n"
    "mark title_shown\n"
    "quit\n";

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The folders one start needs: a copy of the program folder, a home with the options, the
// script, and where the driver puts its artefacts.
struct Stage {
    fs::path root, game, home, script, artefacts;

    bool make() {
        root = fs::temp_directory_path() / ("tallowfen-startprocess-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(root, ec);
        game = root / "game";
        home = root / "home";
        artefacts = root / "artefacts";
        fs::create_directories(home / ".config" / "Tallowfen", ec);
        fs::create_directories(home / "Documents", ec);
        fs::create_directories(artefacts, ec);
        // Another program folder (an earlier build's, for a before-and-after figure) may be
        // named by TALLOWFEN_BENCH_GAME_DIR.
        const char* other = std::getenv("TALLOWFEN_BENCH_GAME_DIR");
        fs::copy(other && *other ? other : TALLOWFEN_GAME_DIR, game, fs::copy_options::recursive, ec);
        if (ec) return false;
        script = root / "title.play";
        writeText(script, kScript);
        return true;
    }
    // A player's options again (the game writes them back when it ends).
    void resetOptions() const { writeText(home / ".config" / "Tallowfen" / "Software_Tallowfen.reg", kOptions); }
    ~Stage() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
};

// Seconds on the monotonic clock the marks are written in.
double monotonicSeconds() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// One run of a program: when it was spawned and when it ended (monotonic seconds); `ok`
// when it ended with exit code 0.
struct Run {
    bool ok = false;
    double spawned = 0.0, ended = 0.0;
    double exitMs() const { return (ended - spawned) * 1000.0; }
};

// The seconds noted as "<word> <name> <seconds>" in a text file, or a negative number.
double notedSeconds(const fs::path& file, const std::string& word, const std::string& name) {
    std::ifstream in(file);
    const std::string start = word + " " + name + " ";
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, start.size(), start) == 0) return std::strtod(line.c_str() + start.size(), nullptr);
    return -1.0;
}

// Runs the program to its end with the caller's environment and the settings given.
Run runTimed(const std::vector<std::string>& command, const std::vector<std::string>& settings,
                const fs::path& workIn) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& s : settings)
            replaced = replaced || entry.compare(0, s.find('=') + 1, s.substr(0, s.find('=') + 1)) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workIn.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Run run;
    run.spawned = monotonicSeconds();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return run;
    run.ended = monotonicSeconds();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// What one start of the game made the player wait, from its marks: the spawn to the
// launcher's first frame, where the button is pressed, and from there to the title's first
// frame (ms each); negative when a mark is missing.
struct GameWait {
    double launcherMs = -1.0, titleMs = -1.0;
    bool complete() const { return launcherMs >= 0.0 && titleMs >= 0.0; }
};

GameWait gameWait(const Run& run, const fs::path& driverLog) {
    const double launcher = notedSeconds(driverLog, "mark", "launcher_shown");
    const double title = notedSeconds(driverLog, "mark", "title_shown");
    GameWait wait;
    if (launcher < run.spawned || title < launcher) return wait;
    wait.launcherMs = (launcher - run.spawned) * 1000.0;
    wait.titleMs = (title - launcher) * 1000.0;
    return wait;
}

void BM_EngineStartRealDevice(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display (xvfb-run -a)");
        return;
    }
    const bool warm = state.range(0) != 0;
    Stage stage;
    if (!stage.make()) {
        state.SkipWithError("could not copy the program folder");
        return;
    }
    const std::string home = stage.home.string();
    const std::vector<std::string> common = {"HOME=" + home,
                                             "XDG_CONFIG_HOME=" + home + "/.config",
                                             "XDG_DATA_HOME=" + home + "/.local/share",
                                             "XDG_DOCUMENTS_DIR=" + home + "/Documents",
                                             "XDG_CACHE_HOME=" + home + "/.cache",
                                             "SDL_AUDIODRIVER=dummy",
                                             "LIBGL_ALWAYS_SOFTWARE=1",
                                             "TALLOWFEN_NO_DIALOGS=1",
                                             "TALLOWFEN_PLAY_SCRIPT=" + stage.script.string(),
                                             "TALLOWFEN_PLAY_ARTEFACTS=" + stage.artefacts.string()};
    const std::vector<std::string> game = {(stage.game / "tallowfen").string()};
    const fs::path minimalNote = stage.root / "minimal-first-frame.txt";
    const fs::path driverLog = stage.artefacts / "log.txt";
    const std::vector<std::string> minimal = {TALLOWFEN_FIRST_FRAME_MINIMAL, minimalNote.string()};
    int shaderCaches = 0;
    const auto settingsWith = [&](const fs::path& shaderCache) {
        std::vector<std::string> s = common;
        s.push_back("MESA_SHADER_CACHE_DIR=" + shaderCache.string());
        return s;
    };
    const fs::path warmCache = stage.root / "shader-cache-warm";
    if (warm) {
        stage.resetOptions();
        if (!runTimed(minimal, settingsWith(warmCache), stage.root).ok ||
            !runTimed(game, settingsWith(warmCache), stage.root).ok) {
            state.SkipWithError("the untimed start that fills the shader cache failed");
            return;
        }
    }
    std::vector<double> gameMs, minimalMs, launcherMs, titleMs, gameExitMs, minimalExitMs, ratios, exitRatios;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        stage.resetOptions();
        std::error_code ec;
        fs::remove(minimalNote, ec);
        fs::remove(driverLog, ec);
        const fs::path cache = warm ? warmCache : stage.root / ("shader-cache-" + std::to_string(++shaderCaches));
        // Each goes first in every other iteration, so neither gains from the order.
        const bool minimalFirst = (++round % 2) == 1;
        Run m, g;
        for (const bool runMinimal : {minimalFirst, !minimalFirst}) {
            if (!warm) fs::remove_all(cache, ec); // both start cold
            state.ResumeTiming();
            (runMinimal ? m : g) = runTimed(runMinimal ? minimal : game, settingsWith(cache), stage.root);
            state.PauseTiming();
        }
        const double minimalFrame = notedSeconds(minimalNote, "mark", "first_frame");
        const GameWait wait = gameWait(g, driverLog);
        state.ResumeTiming();
        if (!m.ok || minimalFrame < m.spawned) {
            state.SkipWithError("the minimal program failed or noted no frame");
            return;
        }
        if (!g.ok || !wait.complete()) {
            state.SkipWithError("the game did not reach its title, or the driver's log lacks a mark");
            return;
        }
        const double minimalToFrame = (minimalFrame - m.spawned) * 1000.0;
        const double gameToTitle = wait.launcherMs + wait.titleMs;
        minimalMs.push_back(minimalToFrame);
        launcherMs.push_back(wait.launcherMs);
        titleMs.push_back(wait.titleMs);
        gameMs.push_back(gameToTitle);
        ratios.push_back(gameToTitle / minimalToFrame);
        gameExitMs.push_back(g.exitMs());
        minimalExitMs.push_back(m.exitMs());
        exitRatios.push_back(g.exitMs() / m.exitMs());
    }
    state.counters["game_ms"] = median(gameMs);
    state.counters["minimal_ms"] = median(minimalMs);
    state.counters["ratio"] = median(ratios);
    state.counters["launcher_ms"] = median(launcherMs);
    state.counters["title_ms"] = median(titleMs);
    state.counters["game_exit_ms"] = median(gameExitMs);
    state.counters["minimal_exit_ms"] = median(minimalExitMs);
    state.counters["exit_ratio"] = median(exitRatios);
}
BENCHMARK(BM_EngineStartRealDevice)->ArgName("warm")->Arg(0)->Arg(1)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace startprocessbench
