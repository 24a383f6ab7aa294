// Screenshots (the last presented picture as JPEG in the documents folder) and the
// editor's minimap capture (the whole map from above into a 1024 x 1024 PNG). Main thread
// only.
#include <cstdio>
#include <utility>

#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "engine/StandInCalls.h"
#include "graphics/JpegWriter.h"
#include "graphics/View.h"
#include "platform/UserFolders.h"

namespace {

constexpr int kProfileSaveScreenShot = 281;
constexpr int kProfileTakeScreenShot = 282;

std::function<std::tm()>& screenShotClock() {
    static std::function<std::tm()> clock;
    return clock;
}

std::tm localTimeNow() {
    if (screenShotClock()) return screenShotClock()();
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    return local ? *local : std::tm{};
}

} // namespace

void setScreenShotClockForTests(std::function<std::tm()> clock) { screenShotClock() = std::move(clock); }

std::string screenShotPath(const std::string& documents, const std::string& suffix, const std::tm& local) {
    char name[64];
    std::snprintf(name, sizeof name, "screen%d.%.2d.%.2d_%.2d.%.2d.%.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return documents + "/Tallowfen/" + name + suffix + ".jpg";
}

ScreenCapture View::captureScreen() const {
    ScreenCapture capture;
    if (!device) return capture;
    std::vector<uint32_t> argb;
    if (!device->readPresentedFrame(argb, capture.width, capture.height) || capture.width <= 0 ||
        capture.height <= 0 || argb.size() != static_cast<size_t>(capture.width) * capture.height) {
        capture.width = capture.height = 0;
        return capture;
    }
    // As an A8R8G8B8 surface lays a pixel out in memory: blue, green, red, alpha.
    capture.pixels.resize(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        capture.pixels[i * 4] = static_cast<uint8_t>(argb[i]);
        capture.pixels[i * 4 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        capture.pixels[i * 4 + 2] = static_cast<uint8_t>(argb[i] >> 16);
        capture.pixels[i * 4 + 3] = static_cast<uint8_t>(argb[i] >> 24);
    }
    return capture;
}

ScreenCapture* take_screen_shot() {
    noteStandInCall("take_screen_shot");
    Profiler& profiler = getProfiler();
    profiler.beginSection(kProfileTakeScreenShot);
    auto* capture = new ScreenCapture(theView ? theView->captureScreen() : ScreenCapture{});
    if (capture->width <= 0 || capture->height <= 0) {
        getGameLog().writeText("Graphics: could not capture the screen\n");
        delete capture;
        capture = nullptr;
    }
    profiler.endSection();
    return capture;
}

std::string save_screen_shot(ScreenCapture* capture, const std::string& suffix, int quality) {
    noteStandInCall("save_screen_shot " + suffix);
    GameLog& log = getGameLog();
    if (!capture || capture->width <= 0 || capture->height <= 0 ||
        capture->pixels.size() != static_cast<size_t>(capture->width) * capture->height * 4) {
        log.writeText("Graphics: no screenshot to save\n");
        return {};
    }
    const auto documents = platform::documentsFolder();
    if (!documents) {
        log.writeText("Graphics: no documents folder for the screenshot\n");
        return {};
    }
    Profiler& profiler = getProfiler();
    profiler.beginSection(kProfileSaveScreenShot);
    const std::string path = screenShotPath(*documents, suffix, localTimeNow());
    std::string result;
    if (!platform::createFolders(*documents + "/Tallowfen")) {
        log.writeText("Graphics: could not make the folder for the screenshot ").writeText(path).writeText("\n");
    } else {
        // Red, green and blue are bytes 2, 1 and 0 of each pixel.
        std::vector<uint8_t> rgb(static_cast<size_t>(capture->width) * capture->height * 3);
        for (size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
            rgb[i * 3] = capture->pixels[i * 4 + 2];
            rgb[i * 3 + 1] = capture->pixels[i * 4 + 1];
            rgb[i * 3 + 2] = capture->pixels[i * 4];
        }
        if (writeJpegFile(path, rgb.data(), capture->width, capture->height, quality))
            result = path;
        else
            log.writeText("Graphics: could not save the screenshot ").writeText(path).writeText("\n");
    }
    profiler.endSection();
    return result;
}
