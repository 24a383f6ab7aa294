// What a player waits for from starting the program to the title (under a display, e.g.
// xvfb-run -a, software OpenGL): the game started as its own process from a copy of the
// program folder, with a player's options (a 1280 x 720 window, the first start's questions
// answered), through the launcher's first frame and the pick of the main content to the
// title's first frame on "menu.map"; the play driver then sends the quit message. Beside it,
// in the same iteration, the least SDL + OpenGL program (first_frame_minimal.cpp) shows its
// first frame and ends. Both are timed from the spawn to the end of the process.
//
// Argument "warm" 0: each iteration gives both programs an empty shader cache of the driver
// (MESA_SHADER_CACHE_DIR), as on a first start; 1: the cache was filled by an untimed run of
// each. Counters: `game_ms`, `minimal_ms` (medians of the iterations) and `ratio`
// (game over minimal). The game's figure also holds what the minimal program does not do:
// the click on "Play Tallowfen!" (a press and a release two frames apart) and the ending
// after the title (the world stopped, the options written).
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
    "click \"Play Tallowfen!\"\n"
    "expect-shown \"New Game\" timeout 120\n"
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

// Runs the program to its end with the caller's environment and the settings given; the
// milliseconds from the spawn to the end, or a negative number when it failed.
double runTimed(const std::vector<std::string>& command, const std::vector<std::string>& settings,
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
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1.0;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1.0;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1.0;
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
    const std::vector<std::string> minimal = {TALLOWFEN_FIRST_FRAME_MINIMAL};
    int shaderCaches = 0;
    const auto settingsWith = [&](const fs::path& shaderCache) {
        std::vector<std::string> s = common;
        s.push_back("MESA_SHADER_CACHE_DIR=" + shaderCache.string());
        return s;
    };
    const fs::path warmCache = stage.root / "shader-cache-warm";
    if (warm) {
        stage.resetOptions();
        if (runTimed(minimal, settingsWith(warmCache), stage.root) < 0 ||
            runTimed(game, settingsWith(warmCache), stage.root) < 0) {
            state.SkipWithError("the untimed start that fills the shader cache failed");
            return;
        }
    }
    std::vector<double> gameMs, minimalMs;
    for (auto _ : state) {
        state.PauseTiming();
        stage.resetOptions();
        const fs::path cache = warm ? warmCache : stage.root / ("shader-cache-" + std::to_string(++shaderCaches));
        state.ResumeTiming();
        const double m = runTimed(minimal, settingsWith(cache), stage.root);
        if (!warm) {
            state.PauseTiming();
            std::error_code ec;
            fs::remove_all(cache, ec); // the game starts cold too
            state.ResumeTiming();
        }
        const double g = runTimed(game, settingsWith(cache), stage.root);
        if (m < 0 || g < 0) {
            state.SkipWithError(m < 0 ? "the minimal program failed" : "the game did not reach its title");
            return;
        }
        minimalMs.push_back(m);
        gameMs.push_back(g);
    }
    const double g = median(gameMs), m = median(minimalMs);
    state.counters["game_ms"] = g;
    state.counters["minimal_ms"] = m;
    state.counters["ratio"] = m > 0 ? g / m : 0.0;
}
BENCHMARK(BM_EngineStartRealDevice)->ArgName("warm")->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace startprocessbench
