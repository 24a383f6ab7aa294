#pragma once
// A windowless view on the recording device at 1024 x 768 (or the size a fixture's
// adjustScript puts into the options) with the font-scale option at
// its middle (font scale 1), the game's fonts beside the test program, and helpers that
// read what the GUI pass drew.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameLog.h"
#include "engine/Options.h"
#include "graphics/GuiLayoutCheck.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/DirectXErrors.h"
#include "platform/RecordingRenderDevice.h"
#include "platform/gl/GlWindow.h"
#include "support/TempFolder.h"
#include "support/TestKeys.h"

namespace guitest {

class GuiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Options& o = getOptions();
        o.windowed = true;
        o.fullscreenWindowed = false;
        o.screenWidth = 1024;
        o.screenHeight = 768;
        o.fontScale = 0.5;
        ScriptedView script;
        script.screenWidth = 1280;
        script.screenHeight = 1024;
        script.onPump = [](View&) { return true; };
        script.onMessageBox = [this](const std::string& caption, const std::string& text, bool) {
            boxes.push_back(caption + ": " + text);
            return true;
        };
        adjustScript(script);
        // A fixture may ask for another window size in adjustScript (through the options).
        const int32_t width = o.screenWidth, height = o.screenHeight;
        useScriptedViewForTests(script);
        view = std::make_unique<View>();
        ASSERT_TRUE(view->ready);
        theView = view.get();
        device = dynamic_cast<platform::RecordingRenderDevice*>(view->device);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(view->width(), width);
        ASSERT_EQ(view->height(), height);
        // Reports flush the log, so the file keeps what tests read back.
        logFolder_ = testsupport::makeTempFolder("gui-log-");
        savedLogFile_ = getGameLog().fileName();
        getGameLog().setFile(logFolder_ + "/log.txt");
        getGameLog().flush();
    }
    void TearDown() override {
        for (auto& t : textures) device->release(t->texture);
        textures.clear();
        theView = nullptr;
        view.reset();
        useScriptedViewForTests(std::nullopt);
        getOptions().screenWidth = 0;
        getOptions().screenHeight = 0;
        getGameLog().flush();
        if (savedLogFile_.empty()) getGameLog().setFile("");
        std::error_code error;
        std::filesystem::remove_all(logFolder_, error);
    }

    // A fixture's changes to the scripted view before the view is made.
    virtual void adjustScript(ScriptedView&) {}

    // One scripted frame as the game runs it: the window events pushed before it are
    // taken (pumpMessages), the screen's widgets run, the GUI pass draws, the input frame
    // closes.
    void scriptedFrame(const std::function<void()>& widgets) {
        view->pumpMessages();
        if (widgets) widgets();
        frame();
        view->endInputFrame();
    }
    // The left button going down or up at a pixel, as the window system reports it.
    static void pushLeft(bool down, int x, int y) {
        platform::pushMouseMove(x, y);
        platform::pushMouseButton(1, down, x, y);
    }
    static void pushKey(TestKey key, bool down) {
        platform::pushKeyEvent(virtualKeyOf(key), down);
    }
    static void pushLetter(char letter, bool down) {
        platform::pushKeyEvent(letter, down);
    }

    // A picture of w x h pixels already on the device, all of one BGRA colour.
    LoadedTexture* makeTexture(int w, int h, uint32_t argb) {
        auto t = std::make_unique<LoadedTexture>();
        EXPECT_EQ(device->createTexture(w, h, 1, 0, platform::PixelFormat::A8R8G8B8, platform::Pool::Managed, t->texture),
                  platform::D3D_OK);
        platform::LockedRect locked;
        EXPECT_EQ(device->lockTexture(t->texture, 0, locked, 0), platform::D3D_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) std::memcpy(locked.bits + y * locked.pitch + x * 4, &argb, 4);
        device->unlockTexture(t->texture, 0);
        t->width = w;
        t->height = h;
        textures.push_back(std::move(t));
        return textures.back().get();
    }
    // A picture that failed to load.
    LoadedTexture* brokenTexture() {
        auto t = std::make_unique<LoadedTexture>();
        t->failed = true;
        textures.push_back(std::move(t));
        return textures.back().get();
    }

    // One GUI pass inside a scene, with the record emptied first.
    void frame() {
        device->clearRecord();
        device->beginScene();
        view->renderGui();
        device->endScene();
    }
    // The layout check's faults (GuiLayoutCheck.h), one a line, of the commands queued so far
    // in layers 0, 1 and 2, measured with the view's fonts; empty when the layout is sound.
    // Without pixels, contrast is judged against the last opaque rectangle under a text.
    std::string layoutFaultsOfQueued() const {
        guilayout::Frame f{view->width(), view->height(), {}, {}};
        for (int layer = 0; layer < 3; ++layer)
            for (const GuiDrawCommand& c : view->queuedCommandsForTests(layer)) f.items.push_back({c, layer});
        std::string out;
        for (const guilayout::Fault& fault :
             guilayout::checkFrame(f, [this](const GuiDrawCommand& c) { return view->measureTextForLayout(c); }))
            out += fault.describe() + "\n";
        return out;
    }
    // The same for the last drawn frame (with its tooltip); the view must be recording.
    std::string layoutFaultsOfLastFrame() const {
        guilayout::Frame f{view->width(), view->height(), view->lastFrameDrawList(), {}};
        std::string out;
        for (const guilayout::Fault& fault :
             guilayout::checkFrame(f, [this](const GuiDrawCommand& c) { return view->measureTextForLayout(c); }))
            out += fault.describe() + "\n";
        return out;
    }

    // The pixel of a screen fraction as the untextured renderers place it.
    float px(float x) const { return static_cast<float>(static_cast<int>(x * 1024)); }
    float py(float y) const { return static_cast<float>(static_cast<int>((1.0f - y) * 768)); }
    // What was logged since the last clearLog, flushed or not.
    std::string logText() const { return testsupport::readFile(logFolder_ + "/log.txt") + getGameLog().text(); }
    void clearLog() {
        getGameLog().setFile(logFolder_ + "/log.txt");
        getGameLog().flush();
    }

    std::unique_ptr<View> view;
    platform::RecordingRenderDevice* device = nullptr;
    std::vector<std::string> boxes;
    std::vector<std::unique_ptr<LoadedTexture>> textures;
    std::string logFolder_;
    std::string savedLogFile_;
};

} // namespace guitest
