#pragma once
// The editor's modal choosers on a windowless 1280 x 720 view: a temporary game folder (the
// working folder) whose "mainmod/" is the active mod, the view recording its click regions
// and draw list, and a pump script that runs once per pass of the chooser's loop. Helpers
// click a labelled widget of the last drawn frame and run the layout check on it. A click
// goes at a hand's pace: the press in one pass, the release at the start of the next one
// (before that pass's script pushes anything); a one-frame tap says so by its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "editor/EditorModalLoop.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "graphics/GuiLayoutCheck.h"
#include "support/LayoutFaults.h"
#include "graphics/View.h"
#include "platform/Clock.h"
#include "platform/RecordingRenderDevice.h"
#include "platform/gl/GlWindow.h"
#include "support/TempFolder.h"
#include "support/TestKeys.h"
#include "support/TestMods.h"
#include "support/TypedText.h"

namespace pickertest {

constexpr int kScreenW = 1280, kScreenH = 720;
constexpr int kEscapeKey = 0x1B;
// A chooser still open after this many passes ends the test with a quit.
constexpr int kPassLimit = 60;

class PickerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::makeTempFolder("tallowfen-pickers-");
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(root);
        std::filesystem::create_directories(root + "/mainmod");
        testsupport::activateMainModForTests();
        Options& o = getOptions();
        o.windowed = true;
        o.fullscreenWindowed = false;
        o.screenWidth = kScreenW;
        o.screenHeight = kScreenH;
        o.fontScale = 0.5;
        ScriptedView script;
        script.screenWidth = 1920;
        script.screenHeight = 1080;
        script.onPump = [this](View& v) {
            // A click's release comes in the pump after the one that took its press.
            ++pumps_;
            if (pendingRelease_ && pumps_ > pressPump_) releasePending();
            ++passes;
            if (passes > kPassLimit) return false;
            inPump_ = true;
            const bool go = onPass ? onPass(v, passes) : true;
            inPump_ = false;
            return go;
        };
        useScriptedViewForTests(script);
        view = std::make_unique<View>();
        ASSERT_TRUE(view->ready);
        theView = view.get();
        view->setRecordingClickRegions(true);
        device = dynamic_cast<platform::RecordingRenderDevice*>(view->device);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(view->width(), kScreenW);
        ASSERT_EQ(view->height(), kScreenH);
        platform::holdTickCountForTests(1000);
        EditorModalLoop::setBackgroundSleepForTests([this](uint32_t ms) { sleeps.push_back(ms); });
    }
    void TearDown() override {
        EditorModalLoop::setBackgroundSleepForTests(nullptr);
        platform::releaseTickCountForTests();
        theView = nullptr;
        view.reset();
        useScriptedViewForTests(std::nullopt);
        getOptions().screenWidth = 0;
        getOptions().screenHeight = 0;
        getModConfig().initializeMod(ModInfo());
        std::error_code ec;
        std::filesystem::current_path(oldCwd_, ec);
        std::filesystem::remove_all(root, ec);
    }

    // Writes a file below the game folder, making its folders.
    void write(const std::string& relative, const std::string& bytes = "x") const {
        const std::filesystem::path path = std::filesystem::path(root) / relative;
        std::filesystem::create_directories(path.parent_path());
        testsupport::writeFile(path.string(), bytes);
    }

    // The last drawn frame's click region with exactly this label, or null.
    const View::ClickRegion* region(const std::string& label) const {
        for (const View::ClickRegion& r : view->lastFrameClickRegions())
            if (r.label == label) return &r;
        return nullptr;
    }
    // Every region of the last drawn frame with this label, in drawing order.
    std::vector<View::ClickRegion> regions(const std::string& label) const {
        std::vector<View::ClickRegion> out;
        for (const View::ClickRegion& r : view->lastFrameClickRegions())
            if (r.label == label) out.push_back(r);
        return out;
    }
    // A click on the middle of the labelled widget of the last drawn frame: the press in this
    // pass, the release in the next; false (and a failure) when there is none.
    bool click(const std::string& label) const {
        const View::ClickRegion* r = region(label);
        EXPECT_NE(r, nullptr) << "no widget labelled \"" << label << "\"";
        if (!r) return false;
        clickAt((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
        return true;
    }
    // A quick tap on the labelled widget: its press and release both in this pass.
    bool tapInOneFrame(const std::string& label) const {
        const View::ClickRegion* r = region(label);
        EXPECT_NE(r, nullptr) << "no widget labelled \"" << label << "\"";
        if (!r) return false;
        tapInOneFrameAt((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
        return true;
    }
    // The press at the pixel in this pass (pushed between passes: in the next one); its
    // release comes first in the pass after that (or before the fixture's next pointer event).
    void clickAt(int x, int y) const {
        releasePending();
        platform::pushMouseMove(x, y);
        platform::pushMouseButton(1, true, x, y);
        pendingRelease_ = {x, y};
        pressPump_ = inPump_ ? pumps_ : pumps_ + 1;
    }
    // A press and its release both in this pass: a quick tap that one frame sees whole.
    void tapInOneFrameAt(int x, int y) const {
        releasePending();
        platform::pushMouseMove(x, y);
        platform::pushMouseButton(1, true, x, y);
        platform::pushMouseButton(1, false, x, y);
    }
    // The release of a click still held, where it was pressed; nothing when none is held.
    void releasePending() const {
        if (!pendingRelease_) return;
        const auto [x, y] = *pendingRelease_;
        pendingRelease_.reset();
        platform::pushMouseMove(x, y);
        platform::pushMouseButton(1, false, x, y);
    }
    // The pointer to the pixel, after the release of a click still held.
    void movePointer(int x, int y) const {
        releasePending();
        platform::pushMouseMove(x, y);
    }
    static void pressKey(int virtualKey) {
        platform::pushKeyEvent(virtualKey, true);
        platform::pushKeyEvent(virtualKey, false);
    }
    static void typeText(const std::string& text) { testsupport::pushTypedText(text); }

    // The layout check's faults of the last drawn frame, one a line; empty when sound.
    std::string layoutFaults() const { return testsupport::layoutFaults(*view); }
    // The texts of the last drawn frame, in drawing order.
    std::vector<std::string> frameTexts() const {
        std::vector<std::string> out;
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text) out.push_back(item.command.text);
        return out;
    }
    bool frameShows(const std::string& text) const {
        for (const std::string& t : frameTexts())
            if (t == text) return true;
        return false;
    }

    std::string root;
    std::unique_ptr<View> view;
    platform::RecordingRenderDevice* device = nullptr;
    // Runs at the start of each pass (its pumpMessages) with the pass's number from 1;
    // false posts the quit message.
    std::function<bool(View&, int)> onPass;
    int passes = 0;
    std::vector<uint32_t> sleeps;

private:
    std::filesystem::path oldCwd_;
    mutable std::optional<std::pair<int, int>> pendingRelease_;
    mutable int pressPump_ = 0;  // the pump that takes the pending click's press
    int pumps_ = 0;
    bool inPump_ = false;
};

} // namespace pickertest
