// The launcher's picture fill against a plain download of the same files, and the launcher's
// visit with its pictures stored: the loopback web server of the online tests
// (tests/support/web_server.py, 127.0.0.1 only) serves a mod list, each mod with a picture of
// 30 KB that decodes (a JPEG of the list's picture size, each its own; the worker keeps no
// picture that does not).
// BM_ModPictureFill, 1,000 mods; in one iteration
// - the mod-list worker (`ModListLoad`, one launcher visit into an empty data home) fetches
//   the list, merges it and fetches and writes every picture into its picture cache;
// - the curl program fetches the same list and the same 1,000 pictures into a folder, one
//   process for all of them (what a user's download tool does), through the same server.
// Both sides pay the server's own work alike. Counters: `fill_ms`, `curl_ms` and `ratio`
// (fill over curl), the sums over the iterations; `pictures` the files the fill wrote.
// BM_ModPictureVisit, 500 mods whose pictures one untimed fill stored: each iteration is one
// more launcher visit (the list fetched and merged, every stored picture found in place, none
// fetched). Counters: `visit_ms` and `cpu_ms` (the process's CPU time, the worker and its
// transfers), each per visit; `pictures` the pictures still stored after the last.
// BM_ModPictureRefusedVisit, the same visit against two servers in turn, in each iteration:
// one whose 500 pictures an untimed first visit stored (as above), and one whose 500 pictures
// the decode-work bound refuses (each a progressive picture of 5600 x 5600 pixels and 64 scans,
// refused when its ninth scan begins, as the pictures of 100 scans were), which an
// untimed first visit fetched and refused. Counters per visit: `good_ms`, `refused_ms` and
// their process CPU `good_cpu_ms`, `refused_cpu_ms`; `ratio` and `cpu_ratio` (refused over
// good); `refetched` the refused pictures the timed visits asked for again, all together.
// Needs python3 and curl (the fill's side); skipped without them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/ModInfo.h"
#include "frontend/ModListLoad.h"
#include "frontend/ModPictures.h"
#include "graphics/JpegReader.h"
#include "graphics/JpegWriter.h"
#include "graphics/TextureDecoder.h"
#include "support/PictureFiles.h"

namespace modpicturefillbench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPictures = 1000;
constexpr int kVisitPictures = 500;
constexpr size_t kPictureBytes = 30000;
constexpr int kPictureWidth = 240;
constexpr int kPictureHeight = 127;
constexpr int kRefusedSide = 5600;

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

// A JPEG of the list's picture size, `kPictureBytes` long and each its own (`index`): a smooth
// picture with some grain, encoded below the size, then a comment segment naming the index
// after its start marker makes up the length. Empty when no quality fits.
std::string pictureFile(int index) {
    std::vector<uint8_t> rgb(size_t(kPictureWidth) * kPictureHeight * 3);
    uint32_t seed = 2654435761u * uint32_t(index + 1);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1103515245u + 12345u;
                rgb[(size_t(y) * kPictureWidth + size_t(x)) * 3 + size_t(c)] =
                    uint8_t((x * (c + 1) + y * 2 + index * 7) % 200 + int(seed >> 28));
            }
    for (int quality = 95; quality >= 30; quality -= 5) {
        std::vector<uint8_t> jpeg;
        if (!encodeJpeg(jpeg, rgb.data(), kPictureWidth, kPictureHeight, quality)) return {};
        if (jpeg.size() + 8 > kPictureBytes) continue;
        const size_t segment = kPictureBytes - jpeg.size() - 2; // its length counts its own two bytes
        if (segment > 65535) continue;
        std::string comment = "\xff\xfe";
        comment += char(segment >> 8);
        comment += char(segment & 0xff);
        std::string text = "picture " + std::to_string(index) + " ";
        while (text.size() < segment - 2) text += "-";
        comment += text.substr(0, segment - 2);
        const std::string file(jpeg.begin(), jpeg.end());
        return file.substr(0, 2) + comment + file.substr(2);
    }
    return {};
}

// A grey progressive JPEG of side x side pixels: its DC scan, then one scan for each of the
// 63 AC coefficients (64 scans). Every scan passes over all of its (side / 8)^2 blocks, so at
// 5600 x 5600 (490,000 blocks) the decode-work bound (kMaxModPictureBlockPasses) refuses it
// when the ninth scan begins; the stream and the picture fit the other bounds
// (kMaxModPictureBytes, the decode memory).
std::string overWorkPicture(int side) {
    return testsupport::manyScanJpeg(side, side, 64);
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
        // A minute at most: on a loaded machine python's own start takes seconds.
        for (int i = 0; i < 1200 && !fs::exists(state / "port"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string port = readFile(state / "port");
        if (port.empty()) return false;
        base = "http://127.0.0.1:" + port.substr(0, port.find(' ')) + "/";
        return true;
    }
    void stop() {
        if (!state.empty()) writeFile(state / "stop", "");
    }
    // The requests it took so far for paths that start with `prefix`.
    size_t requestsFor(const std::string& prefix) const {
        std::string escaped; // as the server writes a path: every '/' as %2F
        for (const char c : prefix) escaped += c == '/' ? std::string("%2F") : std::string(1, c);
        size_t count = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(state / "requests", ec))
            count += readFile(entry.path()).find("\npath " + escaped) != std::string::npos ? 1 : 0;
        return count;
    }
};

// One launcher visit: the worker's whole run over lists that start with the main content.
// `cpuMs`, when given, gets the process's CPU time over the run.
double timedFill(double* cpuMs = nullptr) {
    std::mutex mutex;
    ModList mods, news;
    mods.push_back(std::make_unique<ModInfo>());
    mods.front()->isMainMod = mods.front()->isInstalled = true;
    mods.front()->name = "Tallowfen";
    ModListLoad loader(mutex);
    const std::clock_t cpuStart = std::clock();
    const Clock::time_point start = Clock::now();
    loader.setLists(&mods, &news);
    loader.start();
    loader.join();
    const double wall = millisecondsSince(start);
    if (cpuMs) *cpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
    return wall;
}

// The loopback server serving a list of `count` mods and their pictures, the curl side's
// config naming the same files, and the worker's data home and server set for the process
// (put back when it ends). `refused`: every picture is one the decode-work bound refuses (one
// file served at each mod's own address, "refused/<id>.jpg").
struct PictureScene {
    fs::path root;
    LoopbackServer server;
    std::optional<std::string> oldDataHome, oldServer;
    bool started = false;
    std::string failure;

    PictureScene(const std::string& name, int count, bool refused = false) : root(fs::temp_directory_path() / name) {
        if (std::system("command -v python3 >/dev/null && command -v curl >/dev/null") != 0) {
            failure = "needs python3 and curl";
            return;
        }
        std::error_code ec;
        fs::remove_all(root, ec);
        fs::create_directories(root / "bodies");
        if (!server.start(root)) {
            failure = "the loopback server did not start";
            return;
        }
        started = true;
        // The list, the pictures and the route table; the curl side's config names the same files.
        std::string list, routes = "{";
        std::string curlConfig = "silent\nshow-error\nnoproxy = \"*\"\n";
        const auto route = [&](const std::string& path, const fs::path& body) {
            routes += (routes.size() > 1 ? ",\n" : "") + std::string("\"") + path + "\": {\"status\": 200, \"body_file\": \"" +
                      body.string() + "\"}";
        };
        if (refused) {
            const std::string heavy = overWorkPicture(kRefusedSide);
            // Refused as the worker checks a picture, by the work bound and nothing else.
            DecodedPicture decoded;
            int errorCode = 0;
            if (heavy.empty() || heavy.size() >= kMaxModPictureBytes ||
                decodeJpegFitted(reinterpret_cast<const uint8_t*>(heavy.data()), heavy.size(), 1, 1,
                                 kMaxModPictureDecodeBytes - heavy.size(), decoded, nullptr, kMaxModPictureBlockPasses,
                                 &errorCode) != DecodeStatus::Failed ||
                errorCode != kJpegTooMuchWork) {
                failure = "no picture the decode-work bound refuses could be made";
                return;
            }
            writeFile(root / "bodies" / "refused.jpg", heavy);
        }
        for (int i = 1; i <= count; ++i) {
            const std::string name = std::to_string(i) + ".jpg";
            const std::string folder = refused ? "refused/" : "img/";
            if (refused) {
                route("/" + folder + name, root / "bodies" / "refused.jpg");
            } else {
                const std::string picture = pictureFile(i);
                if (picture.size() != kPictureBytes) {
                    failure = "no picture of " + std::to_string(kPictureBytes) + " bytes could be made";
                    return;
                }
                writeFile(root / "bodies" / name, picture);
                route("/" + folder + name, root / "bodies" / name);
            }
            list += "<mod><id>" + std::to_string(i) + "</id><name>Mod " + std::to_string(i) + "</name><img>" + server.base +
                    folder + name + "</img><imgDate>1</imgDate><filesize>1048576</filesize></mod>\n";
            curlConfig += "url = \"" + server.base + "img/" + name + "\"\noutput = \"" + (root / "curl" / name).string() + "\"\n";
        }
        writeFile(root / "bodies" / "list.xml", list);
        route("/tallowfen_data/mods/", root / "bodies" / "list.xml");
        curlConfig = "url = \"" + server.base + "tallowfen_data/mods/\"\noutput = \"" + (root / "curl" / "mods.txt").string() +
                     "\"\n" + curlConfig;
        writeFile(server.state / "routes.json.part", routes + "}\n");
        fs::rename(server.state / "routes.json.part", server.state / "routes.json");
        writeFile(root / "curl.config", curlConfig);

        if (const char* d = std::getenv("XDG_DATA_HOME")) oldDataHome = d;
        if (const char* s = std::getenv("TALLOWFEN_WEB_SERVER")) oldServer = s;
        use();
    }
    // The worker's next visits go to this scene's data home and server.
    void use() const {
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("TALLOWFEN_WEB_SERVER", server.base.c_str(), 1);
    }
    ~PictureScene() {
        if (!started) return;
        server.stop();
        if (oldDataHome) setenv("XDG_DATA_HOME", oldDataHome->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        if (oldServer) setenv("TALLOWFEN_WEB_SERVER", oldServer->c_str(), 1);
        else unsetenv("TALLOWFEN_WEB_SERVER");
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the server sees its stop file
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The pictures of `kPictureBytes` in the worker's picture folder.
    size_t storedPictures() const {
        std::error_code ec;
        size_t written = 0;
        for (const auto& entry : fs::directory_iterator(root / "data" / "Tallowfen" / "images", ec))
            written += entry.path().extension() == ".jpg" && entry.file_size() == kPictureBytes ? 1 : 0;
        return written;
    }
};

void BM_ModPictureFill(benchmark::State& state) {
    PictureScene scene("tallowfen-picture-fill-bench", kPictures);
    if (!scene.failure.empty()) {
        state.SkipWithError(scene.failure.c_str());
        return;
    }
    const fs::path& root = scene.root;
    double fill = 0, curl = 0;
    size_t written = 0;
    bool ok = true;
    std::error_code ec;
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
        written = scene.storedPictures();
        ok = ok && written == size_t(kPictures) && fs::file_size(root / "curl" / "1000.jpg", ec) == kPictureBytes;
    }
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

void BM_ModPictureVisit(benchmark::State& state) {
    PictureScene scene("tallowfen-picture-visit-bench", kVisitPictures);
    if (!scene.failure.empty()) {
        state.SkipWithError(scene.failure.c_str());
        return;
    }
    std::error_code ec;
    fs::remove_all(scene.root / "data", ec);
    fs::create_directories(scene.root / "data");
    timedFill(); // the first visit stores every picture
    if (scene.storedPictures() != size_t(kVisitPictures)) {
        state.SkipWithError("the first visit did not store every picture");
        return;
    }
    double visit = 0, cpu = 0;
    int visits = 0;
    for (auto _ : state) {
        double cpuMs = 0;
        visit += timedFill(&cpuMs);
        cpu += cpuMs;
        ++visits;
    }
    const size_t stored = scene.storedPictures();
    if (stored != size_t(kVisitPictures)) {
        state.SkipWithError("a visit lost a stored picture");
        return;
    }
    state.counters["visit_ms"] = visits > 0 ? visit / visits : 0.0;
    state.counters["cpu_ms"] = visits > 0 ? cpu / visits : 0.0;
    state.counters["pictures"] = static_cast<double>(stored);
}
BENCHMARK(BM_ModPictureVisit)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ModPictureRefusedVisit(benchmark::State& state) {
    PictureScene good("tallowfen-picture-good-visit-bench", kVisitPictures);
    PictureScene refused("tallowfen-picture-refused-visit-bench", kVisitPictures, true);
    if (!good.failure.empty() || !refused.failure.empty()) {
        state.SkipWithError((good.failure.empty() ? refused.failure : good.failure).c_str());
        return;
    }
    std::error_code ec;
    // The first visits, untimed: one stores every picture, the other refuses every picture.
    for (const PictureScene* scene : {&good, &refused}) {
        scene->use();
        fs::remove_all(scene->root / "data", ec);
        fs::create_directories(scene->root / "data");
        timedFill();
    }
    if (good.storedPictures() != size_t(kVisitPictures) || refused.storedPictures() != 0 ||
        refused.server.requestsFor("/refused/") != size_t(kVisitPictures)) {
        state.SkipWithError("the first visits did not store, or did not ask for and refuse, every picture");
        return;
    }
    double goodMs = 0, refusedMs = 0, goodCpu = 0, refusedCpu = 0;
    int visits = 0;
    for (auto _ : state) {
        double cpuMs = 0;
        good.use();
        goodMs += timedFill(&cpuMs);
        goodCpu += cpuMs;
        refused.use();
        refusedMs += timedFill(&cpuMs);
        refusedCpu += cpuMs;
        ++visits;
    }
    if (good.storedPictures() != size_t(kVisitPictures) || refused.storedPictures() != 0) {
        state.SkipWithError("a visit lost a stored picture or stored a refused one");
        return;
    }
    const double perVisit = visits > 0 ? 1.0 / visits : 0.0;
    state.counters["good_ms"] = goodMs * perVisit;
    state.counters["refused_ms"] = refusedMs * perVisit;
    state.counters["good_cpu_ms"] = goodCpu * perVisit;
    state.counters["refused_cpu_ms"] = refusedCpu * perVisit;
    state.counters["ratio"] = goodMs > 0 ? refusedMs / goodMs : 0.0;
    state.counters["cpu_ratio"] = goodCpu > 0 ? refusedCpu / goodCpu : 0.0;
    state.counters["refetched"] = static_cast<double>(refused.server.requestsFor("/refused/") - size_t(kVisitPictures));
}
BENCHMARK(BM_ModPictureRefusedVisit)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace modpicturefillbench
