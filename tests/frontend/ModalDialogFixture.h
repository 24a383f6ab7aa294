#pragma once
// The front end's own modal loops (the first-run questions, the update dialog, the feedback
// form) on the scripted view at 1280 x 720, with the view's own boxes running their real
// loops: each pump of a loop runs the next step of the test's script, which reads what the
// frame before drew and pushes the player's input as the window system would. A script
// that runs out closes the window. A loopback web server answers the online requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "graphics/GuiFixture.h"
#include "graphics/ScriptedSteps.h"
#include "graphics/View.h"
#include "platform/Clock.h"
#include "platform/UserFolders.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "support/TestWebServer.h"
#include "support/Waits.h"

namespace dialogtest {

using guitest::Step;

class ModalDialogFixture : public guitest::GuiFixture, protected guitest::ScriptedSteps {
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

    bool drewContaining(const std::string& piece) const {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(piece) != std::string::npos; });
    }

    // Frames without input until the frame before drew something `seen` accepts (the loop's
    // worker runs meanwhile). A wait past testsupport::kWaitBound fails the test naming `what`
    // (and the wait's line) and closes the window, which ends the loop and cancels its worker:
    // a worker that never ends fails the test, it never hangs it.
    void waitUntil(const std::string& what, std::function<bool()> seen,
                   testsupport::WaitSite where = testsupport::WaitSite::current()) {
        steps.push_back(waitStep(what, std::move(seen), where, {}));
    }
    void waitUntil(std::function<bool()> seen, testsupport::WaitSite where = testsupport::WaitSite::current()) {
        waitUntil("the condition of the wait at " + std::filesystem::path(where.file_name()).filename().string() + ":" +
                      std::to_string(where.line()),
                  std::move(seen), where);
    }
    Step waitStep(const std::string& what, std::function<bool()> seen, const testsupport::WaitSite& where,
                  std::optional<std::chrono::steady_clock::time_point> deadline) {
        return [this, what, seen, where, deadline](View&) {
            if (seen()) return true;
            const auto now = std::chrono::steady_clock::now();
            if (deadline && now > *deadline) {
                testsupport::failWait(what, where);
                steps.clear();
                return false;
            }
            platform::sleepMilliseconds(2);
            steps.push_front(waitStep(what, seen, where, deadline ? deadline : now + testsupport::kWaitBound));
            return true;
        };
    }
    void waitForText(const std::string& text, testsupport::WaitSite where = testsupport::WaitSite::current()) {
        waitUntil("a frame that draws \"" + text + "\"", [this, text] { return drew(text); }, where);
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

    testsupport::TestWebServer server;
    std::string root_;
    std::filesystem::path oldCwd_;
    bool savedModsEnabled_ = false, savedDisableUpdater_ = false, savedAsked_ = false;
};

} // namespace dialogtest
