// The launcher's picture fill against a plain download of the same files: the loopback web
// server of the online tests (tests/support/web_server.py, 127.0.0.1 only) serves a mod list
// of 1,000 mods, each with a picture of 30 KB; in one iteration
// - the mod-list worker (`ModListLoad`, one launcher visit into an empty data home) fetches
//   the list, merges it and fetches and writes every picture into its picture cache;
// - the curl program fetches the same list and the same 1,000 pictures into a folder, one
//   process for all of them (what a user's download tool does), through the same server.
// Both sides pay the server's own work alike. Counters: `fill_ms`, `curl_ms` and `ratio`
// (fill over curl), the sums over the iterations; `pictures` the files the fill wrote.
// Needs python3 and curl; skipped without them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/ModInfo.h"
#include "frontend/ModListLoad.h"

namespace modpicturefillbench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPictures = 1000;
constexpr size_t kPictureBytes = 30000;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The test server in a state folder of its own; ended by its "stop" file.
struct LoopbackServer {
    fs::path state;
    std::string base; // "http://127.0.0.1:<port>/"

    bool start(const fs::path& folder) {
        state = folder / "server";
        fs::create_directories(state);
        const std::string own = fs::read_symlink("/proc/self").filename().string();
        const std::string command = std::string("python3 '") + TALLOWFEN_SOURCE_DIR + "/tests/support/web_server.py' '" +
                                    state.string() + "' " + own + " >/dev/null 2>&1 &";
        if (std::system(command.c_str()) != 0) return false;
        for (int i = 0; i < 200 && !fs::exists(state / "port"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string port = readFile(state / "port");
        if (port.empty()) return false;
        base = "http://127.0.0.1:" + port.substr(0, port.find(' ')) + "/";
        return true;
    }
    void stop() {
        if (!state.empty()) writeFile(state / "stop", "");
    }
};

// One launcher visit: the worker's whole run over lists that start with the main content.
double timedFill() {
    std::mutex mutex;
    ModList mods, news;
    mods.push_back(std::make_unique<ModInfo>());
    mods.front()->isMainMod = mods.front()->isInstalled = true;
    mods.front()->name = "Tallowfen";
    ModListLoad loader(mutex);
    const Clock::time_point start = Clock::now();
    loader.setLists(&mods, &news);
    loader.start();
    loader.join();
    return millisecondsSince(start);
}

void BM_ModPictureFill(benchmark::State& state) {
    if (std::system("command -v python3 >/dev/null && command -v curl >/dev/null") != 0) {
        state.SkipWithError("needs python3 and curl");
        return;
    }
    const fs::path root = fs::temp_directory_path() / "tallowfen-picture-fill-bench";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root / "bodies");
    LoopbackServer server;
    if (!server.start(root)) {
        state.SkipWithError("the loopback server did not start");
        return;
    }

    // The list, the pictures and the route table; the curl side's config names the same files.
    std::string list, routes = "{";
    std::string curlConfig = "silent\nshow-error\nnoproxy = \"*\"\n";
    const auto route = [&](const std::string& path, const fs::path& body) {
        routes += (routes.size() > 1 ? ",\n" : "") + std::string("\"") + path + "\": {\"status\": 200, \"body_file\": \"" +
                  body.string() + "\"}";
    };
    std::string picture(kPictureBytes, '\0');
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (int i = 1; i <= kPictures; ++i) {
        const std::string name = std::to_string(i) + ".jpg";
        picture[0] = static_cast<char>(i); // each file its own
        writeFile(root / "bodies" / name, picture);
        route("/img/" + name, root / "bodies" / name);
        list += "<mod><id>" + std::to_string(i) + "</id><name>Mod " + std::to_string(i) + "</name><img>" + server.base +
                "img/" + name + "</img><imgDate>1</imgDate></mod>\n";
        curlConfig += "url = \"" + server.base + "img/" + name + "\"\noutput = \"" + (root / "curl" / name).string() + "\"\n";
    }
    writeFile(root / "bodies" / "list.xml", list);
    route("/tallowfen_data/mods/", root / "bodies" / "list.xml");
    curlConfig = "url = \"" + server.base + "tallowfen_data/mods/\"\noutput = \"" + (root / "curl" / "mods.txt").string() +
                 "\"\n" + curlConfig;
    writeFile(server.state / "routes.json.part", routes + "}\n");
    fs::rename(server.state / "routes.json.part", server.state / "routes.json");
    writeFile(root / "curl.config", curlConfig);

    std::optional<std::string> oldDataHome, oldServer;
    if (const char* d = std::getenv("XDG_DATA_HOME")) oldDataHome = d;
    if (const char* s = std::getenv("TALLOWFEN_WEB_SERVER")) oldServer = s;
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("TALLOWFEN_WEB_SERVER", server.base.c_str(), 1);

    double fill = 0, curl = 0;
    size_t written = 0;
    bool ok = true;
    const std::string curlCommand = "curl -K '" + (root / "curl.config").string() + "'";
    for (auto _ : state) {
        fs::remove_all(root / "data", ec);
        fs::remove_all(root / "curl", ec);
        fs::create_directories(root / "data");
        fs::create_directories(root / "curl");
        fill += timedFill();
        const Clock::time_point start = Clock::now();
        ok = std::system(curlCommand.c_str()) == 0 && ok;
        curl += millisecondsSince(start);
        written = 0;
        for (const auto& entry : fs::directory_iterator(root / "data" / "Tallowfen" / "images", ec))
            written += entry.file_size() == kPictureBytes ? 1 : 0;
        ok = ok && written == size_t(kPictures) && fs::file_size(root / "curl" / "1000.jpg", ec) == kPictureBytes;
    }
    server.stop();
    if (oldDataHome) setenv("XDG_DATA_HOME", oldDataHome->c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    if (oldServer) setenv("TALLOWFEN_WEB_SERVER", oldServer->c_str(), 1);
    else unsetenv("TALLOWFEN_WEB_SERVER");
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the server sees its stop file
    fs::remove_all(root, ec);
    if (!ok) {
        state.SkipWithError("a side did not fetch every picture");
        return;
    }
    state.counters["fill_ms"] = fill;
    state.counters["curl_ms"] = curl;
    state.counters["ratio"] = curl > 0 ? fill / curl : 0.0;
    state.counters["pictures"] = static_cast<double>(written);
}
BENCHMARK(BM_ModPictureFill)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace modpicturefillbench
