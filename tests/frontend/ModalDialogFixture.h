#pragma once
// The front end's own modal loops (the first-run questions, the update dialog, the feedback
// form) on the scripted view at 1280 x 720, with the view's own boxes running their real
// loops: each pump of a loop runs the next step of the test's script, which reads what the
// frame before drew and pushes the player's input as the window system would. A script
// that runs out closes the window. A loopback web server answers the online requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "graphics/GuiFixture.h"
#include "graphics/View.h"
#include "platform/Clock.h"
#include "platform/UserFolders.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "support/TestWebServer.h"

namespace dialogtest {

using Step = std::function<bool(View&)>;  // false closes the window

class ModalDialogFixture : public guitest::GuiFixture {
protected:
    void SetUp() override {
        root_ = testsupport::makeTempFolder("tallowfen-dialog-");
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        std::filesystem::create_directories(root_ + "/mainmod/graphics");
        testsupport::writeFile(root_ + "/mainmod/graphics/default.png", testsupport::solidPng(64, 32, 90, 90, 120, 255));
        testsupport::activateMainModForTests();
        Options& o = getOptions();
        savedModsEnabled_ = o.modsEnabled;
        savedDisableUpdater_ = o.disableUpdater;
        savedAsked_ = o.askedUpdateAndModListQuestion;
        GuiFixture::SetUp();
        if (HasFatalFailure()) return;
        // The screens are laid out for 1280 x 720.
        view->setScreenSizeForTests(1280, 720);
        view->loadFonts();
        view->setRecordingClickRegions(true);
        std::filesystem::create_directories(platform::tempFolder());
        std::string why;
        ASSERT_TRUE(server.start(why)) << why;
        setenv("TALLOWFEN_WEB_SERVER", server.base().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TALLOWFEN_WEB_SERVER");
        server.stop();
        GuiFixture::TearDown();
        Options& o = getOptions();
        o.modsEnabled = savedModsEnabled_;
        o.disableUpdater = savedDisableUpdater_;
        o.askedUpdateAndModListQuestion = savedAsked_;
        o.fontScale = 0.5;
        getModConfig().initializeMod(ModInfo());
        std::filesystem::current_path(oldCwd_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void adjustScript(ScriptedView& script) override {
        script.runModalBoxes = true;
        script.onPump = [this](View& v) { return pump(v); };
        script.onMessageBox = [this](const std::string& caption, const std::string& text, bool) {
            boxes.push_back(caption + ": " + text);
            return true;
        };
    }

    // Each pump notes what the frame before drew, then runs the next step.
    bool pump(View& v) {
        ++pumps;
        regions.clear();
        for (const View::ClickRegion& r : v.lastFrameClickRegions()) regions.push_back(r.label);
        texts.clear();
        for (const guilayout::FrameItem& item : v.lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text) texts.push_back(item.command.text);
        for (const std::string& t : texts) allTexts.push_back(t);
        if (pumps > kMostPumps) {
            ADD_FAILURE() << "the loop did not end";
            return false;
        }
        if (steps.empty()) return false;
        Step step = std::move(steps.front());
        steps.pop_front();
        return step(v);
    }
    bool shows(const std::string& label) const {
        return std::find(regions.begin(), regions.end(), label) != regions.end();
    }
    bool drew(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
    bool drewContaining(const std::string& piece) const {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(piece) != std::string::npos; });
    }

    void idle(int frames = 1) {
        for (int i = 0; i < frames; ++i) steps.push_back([](View&) { return true; });
    }
    // A click on the region with the label the frame before drew.
    void click(const std::string& label) {
        steps.push_back([this, label](View& v) {
            for (const View::ClickRegion& r : v.lastFrameClickRegions()) {
                if (r.label != label) continue;
                const int x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
                pushLeft(true, x, y);
                pushLeft(false, x, y);
                return true;
            }
            ADD_FAILURE() << "no \"" << label << "\" was drawn";
            return false;
        });
        idle();
    }
    void key(int virtualKey) {
        steps.push_back([virtualKey](View&) {
            platform::pushKeyEvent(virtualKey, true);
            platform::pushKeyEvent(virtualKey, false);
            return true;
        });
        idle();
    }
    void type(const std::string& text) {
        steps.push_back([text](View&) {
            platform::pushText(text);
            return true;
        });
        idle();
    }
    void check(std::function<void()> what) {
        steps.push_back([what](View&) {
            what();
            return true;
        });
    }
    // Frames without input until the frame before drew something `seen` accepts (the loop's
    // worker runs meanwhile).
    void waitUntil(std::function<bool()> seen) { steps.push_back(waitStep(std::move(seen))); }
    Step waitStep(std::function<bool()> seen) {
        return [this, seen](View&) {
            if (!seen()) {
                platform::sleepMilliseconds(2);
                steps.push_front(waitStep(seen));
            }
            return true;
        };
    }
    void waitForText(const std::string& text) {
        waitUntil([this, text] { return drew(text); });
    }
    // The names in the temporary folder that start with `prefix`.
    static std::vector<std::string> tempEntries(const std::string& prefix) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(platform::tempFolder(), ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        return names;
    }

    static constexpr int kMostPumps = 200000;
    testsupport::TestWebServer server;
    std::deque<Step> steps;
    std::vector<std::string> regions, texts, allTexts;
    int pumps = 0;
    std::string root_;
    std::filesystem::path oldCwd_;
    bool savedModsEnabled_ = false, savedDisableUpdater_ = false, savedAsked_ = false;
};

} // namespace dialogtest
