#include "graphics/View.h"

#include <cstdio>
#include <ctime>

#include "content/ObjectCache.h"
#include "engine/GameLog.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "engine/StandInCalls.h"
#include "graphics/JpegWriter.h"
#include "platform/MessageBox.h"
#include "platform/UserFolders.h"
#include "platform/gl/GlWindow.h"

View* theView = nullptr;
bool sceneFastMode = true;

namespace {

constexpr int kEscape = 0x1B;

std::optional<ScriptedView>& scriptedViewSetting() {
    static std::optional<ScriptedView> setting;
    return setting;
}

bool viewDeviceLost() {
    return theView && theView->deviceLost;
}

} // namespace

void useScriptedViewForTests(std::optional<ScriptedView> script) {
    scriptedViewSetting() = std::move(script);
}

View::View(void* instance) {
    (void)instance;
    script_ = scriptedViewSetting();
    if (script_) {
        if (script_->failToStart) {
            view_showerror("Graphics: could not create the window.");
            return;
        }
    } else {
        const Options& options = getOptions();
        const int width = options.screenWidth > 0 ? options.screenWidth : 1280;
        const int height = options.screenHeight > 0 ? options.screenHeight : 720;
        window_ = std::make_unique<platform::GlWindow>();
        std::string error;
        if (!window_->create("Tallowfen", width, height, !options.windowed, options.vsync, error)) {
            window_.reset();
            view_showerror("Graphics: could not create the window: " + error);
            return;
        }
        drawEmptyFrame();
    }
    errorhooks::setDeviceLostQuery(&viewDeviceLost);
    errorhooks::setErrorBoxHandler(&view_showerror);
    ready = true;
}

View::~View() {
    noteStandInCall("View::~View");
    releasePreloadedModelBuffers(); // the cached models' device buffers go with the device
    errorhooks::setErrorBoxHandler(nullptr);
    errorhooks::setDeviceLostQuery(nullptr);
    if (window_) window_->destroy();
    window_.reset();
}

bool View::pumpMessages() {
    if (script_) {
        if (script_->onPump && !script_->onPump(*this)) quitSeen_ = true;
    } else if (window_) {
        if (!window_->pumpEvents([this](const platform::WindowEvent& e) {
                if (e.kind == platform::WindowEvent::Kind::KeyDown) handleKey(e.virtualKey, true);
                else if (e.kind == platform::WindowEvent::Kind::KeyUp) handleKey(e.virtualKey, false);
                else if (e.kind == platform::WindowEvent::Kind::MouseMove) mouseX_ = e.x, mouseY_ = e.y;
                else if (e.kind == platform::WindowEvent::Kind::MouseUp && e.virtualKey == 2) rightReleased_ = true;
            }))
            quitSeen_ = true;
    } else {
        quitSeen_ = true;
    }
    testDevice();
    return !quitSeen_;
}

void View::testDevice() {
    if (lossPumpsLeft_ > 0) {
        if (!deviceLost) {
            getGameLog().writeText("Graphics: device lost\n");
            deviceLost = true;
        }
        --lossPumpsLeft_;
        return;
    }
    if (deviceLost) {
        // Device resources are released before and recreated after the reset; the window
        // keeps its context, so nothing else is to do here yet.
        deviceResetting = true;
        releasePreloadedModelBuffers(); // made again by their scene nodes after the reset
        getGameLog().writeText("Graphics: device reset\n");
        deviceResetting = false;
        deviceLost = false;
    }
}

void View::handleKey(int virtualKey, bool down) {
    if (virtualKey <= 0 || virtualKey >= 256) return;
    if (down) {
        if (!down_[virtualKey]) pressed_[virtualKey] = true;
        down_[virtualKey] = true;
    } else {
        if (down_[virtualKey]) released_[virtualKey] = true;
        down_[virtualKey] = false;
    }
}

bool View::isWindowActive() const {
    if (script_) return scriptedActive_;
    return window_ && window_->isActive();
}

bool View::isKeyPressed(int virtualKey) const {
    if (virtualKey <= 0 || virtualKey >= 256) return false;
    if (inputDisabled && virtualKey != kEscape) return false;
    return pressed_[virtualKey];
}

bool View::isKeyDown(int virtualKey) const {
    if (virtualKey <= 0 || virtualKey >= 256) return false;
    if (inputDisabled && virtualKey != kEscape) return false;
    return down_[virtualKey];
}

void View::endInputFrame() {
    pressed_.fill(false);
    released_.fill(false);
    rightReleased_ = false;
}

void View::showLoadingMessage(const std::string& text) {
    getGameLog().writeText(text).writeText("\n");
    noteStandInCall("View::showLoadingMessage " + text);
    drawEmptyFrame();
}

void View::setCursor(int index) {
    if (index < 0 || index > 15) return;
    cursor_ = index;
}

void View::drawEmptyFrame() {
    if (window_) {
        window_->clear(0.05f, 0.06f, 0.08f);
        window_->present();
    }
    ++framesPresented;
}

void View::destroyWindow() {
    if (script_) {
        quitSeen_ = true;
        return;
    }
    if (window_) window_->requestClose();
}

ScreenCapture View::captureScreen() const {
    ScreenCapture capture;
    if (window_) window_->readFrontBuffer(capture.rgb, capture.width, capture.height);
    return capture;
}

bool View::messageBox(const std::string& caption, const std::string& text, bool okOnly) {
    noteStandInCall("View::messageBox " + caption);
    if (script_ && script_->onMessageBox) return script_->onMessageBox(caption, text, okOnly);
    if (okOnly) {
        platform::showMessageBox(caption, text, {"OK"}, 0);
        return true;
    }
    return platform::showMessageBox(caption, text, {"Yes", "No"}, 1) == 0;
}

int View::width() const { return window_ ? window_->width() : script_ ? scriptedWidth_ : 0; }
int View::height() const { return window_ ? window_->height() : script_ ? scriptedHeight_ : 0; }
bool View::hasWindow() const { return window_ != nullptr; }

void View::forceDeviceLoss(int pumps) {
    lossPumpsLeft_ = pumps;
    if (pumps > 0) deviceLost = true;
}

void View::pressKeyForTests(int virtualKey) {
    if (virtualKey <= 0 || virtualKey >= 256) return;
    pressed_[virtualKey] = true;
}

void View::setWindowActiveForTests(bool active) { scriptedActive_ = active; }

ScreenCapture* take_screen_shot() {
    if (!theView) return nullptr;
    Profiler& profiler = getProfiler();
    profiler.beginSection(282); // take_screen_shot
    auto* capture = new ScreenCapture(theView->captureScreen());
    noteStandInCall("take_screen_shot");
    profiler.endSection();
    return capture;
}

std::string screenShotPath(const std::string& documents, const std::string& suffix) {
    const std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);
    char name[512];
    std::snprintf(name, sizeof name, "%s/Tallowfen/screen%d.%.2d.%.2d_%.2d.%.2d.%.2d%s.jpg", documents.c_str(),
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  suffix.c_str());
    return name;
}

void save_screen_shot(ScreenCapture* capture, const std::string& suffix, int quality) {
    noteStandInCall("save_screen_shot " + suffix);
    if (!capture || capture->width <= 0 || capture->height <= 0) return;
    const auto documents = platform::documentsFolder();
    if (!documents) return;
    Profiler& profiler = getProfiler();
    profiler.beginSection(281); // save_screen_shot
    platform::createFolders(*documents + "/Tallowfen");
    const std::string path = screenShotPath(*documents, suffix);
    if (!writeJpegFile(path, capture->rgb.data(), capture->width, capture->height, quality))
        getGameLog().writeText("Graphics: could not save the screenshot ").writeText(path).writeText("\n");
    profiler.endSection();
}

void view_showerror(const std::string& text) {
    getGameLog().writeText(text).writeText("\n");
    noteStandInCall("view_showerror");
    if (theView && theView->noMoreErrors) return;
    if (!theView || !theView->ready || theView->errorBoxOpen || theView->deviceResetting) {
        platform::showMessageBox("Error", text);
        return;
    }
    getProfiler().beginSection(63); // view_showerror
    theView->errorBoxOpen = true;
    const int answer = platform::showMessageBox("Error!", text, {"OK", "Don't show more errors"}, 0);
    theView->errorBoxOpen = false;
    if (answer == 1) theView->noMoreErrors = true;
    getProfiler().endSection();
}
