// The first-run questions through their own loop on the scripted view: asked once before
// anything shows, both switches on for a fresh store, each box sets its option, and the
// closed window ends the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "ModalDialogFixture.h"
#include "engine/Options.h"
#include "frontend/FirstRunDialog.h"
#include "platform/RegistryStore.h"
#include "platform/UserFolders.h"

namespace firstruntest {
namespace {

using dialogtest::ModalDialogFixture;

class FirstRunDialogTest : public ModalDialogFixture {
protected:
    void SetUp() override {
        ModalDialogFixture::SetUp();
        if (HasFatalFailure()) return;
        // A fresh store: no options saved yet.
        std::error_code ec;
        std::filesystem::remove_all(*platform::configFolder() + "/Tallowfen", ec);
        platform::reloadRegistryFiles();
        getOptions().load(1.0f);
    }
    // The ticks the frame before drew (the check box picture).
    int ticks() const {
        const std::vector<std::string>& images = view->lastFrameImages();
        return static_cast<int>(std::count(images.begin(), images.end(), "ui/checkbox.png"));
    }
};

TEST_F(FirstRunDialogTest, AFreshStoreShowsBothBoxesTickedAndTheQuestionIsAskedOnce) {
    Options& options = getOptions();
    ASSERT_FALSE(options.askedUpdateAndModListQuestion);
    ASSERT_TRUE(options.modsEnabled);
    ASSERT_FALSE(options.disableUpdater);
    steps.push_back([&](View&) {
        // Marked before the first frame.
        EXPECT_TRUE(options.askedUpdateAndModListQuestion);
        return true;
    });
    idle();
    check([&] {
        EXPECT_TRUE(drew(kFirstRunTitle));
        EXPECT_TRUE(shows("Enable Mods"));
        EXPECT_TRUE(shows("Enable Automatic Updates"));
        EXPECT_TRUE(shows(kFirstRunDoneButton));
        EXPECT_EQ(ticks(), 2);
        EXPECT_EQ(layoutFaultsOfLastFrame(), "");
    });
    click(kFirstRunDoneButton);
    askFirstRunQuestions();
    steps.clear();
    EXPECT_TRUE(options.askedUpdateAndModListQuestion);
    EXPECT_TRUE(options.modsEnabled);
    EXPECT_FALSE(options.disableUpdater);
    // Stored with the options: the next start does not ask again.
    options.save();
    platform::reloadRegistryFiles();
    options.askedUpdateAndModListQuestion = false;
    options.load(1.0f);
    EXPECT_TRUE(options.askedUpdateAndModListQuestion);
}

TEST_F(FirstRunDialogTest, EachBoxSetsItsOption) {
    struct Case {
        const char* name;
        std::vector<std::string> clicks;
        bool modsEnabled;
        bool disableUpdater;
        int ticks;  // after the clicks
    };
    const Case cases[] = {
        {"mods off", {"Enable Mods"}, false, false, 1},
        {"updates off", {"Enable Automatic Updates"}, true, true, 1},
        {"both off", {"Enable Mods", "Enable Automatic Updates"}, false, true, 0},
        {"mods off and on again", {"Enable Mods", "Enable Mods"}, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options& options = getOptions();
        options.askedUpdateAndModListQuestion = false;
        options.modsEnabled = true;
        options.disableUpdater = false;
        idle();
        for (const std::string& label : c.clicks) click(label);
        check([&] { EXPECT_EQ(ticks(), c.ticks); });
        click(kFirstRunDoneButton);
        askFirstRunQuestions();
        steps.clear();
        EXPECT_EQ(options.modsEnabled, c.modsEnabled);
        EXPECT_EQ(options.disableUpdater, c.disableUpdater);
    }
}

TEST_F(FirstRunDialogTest, ClosingTheWindowEndsTheDialogAfterThePass) {
    Options& options = getOptions();
    idle();
    click("Enable Mods");
    // The script runs out: the window is closed.
    const int presented = view->framesPresented;
    const uint64_t passes = view->guiPassCount();
    askFirstRunQuestions();
    EXPECT_TRUE(view->quitSeen);
    // The pass that saw the quit was still drawn.
    EXPECT_EQ(view->guiPassCount() - passes, static_cast<uint64_t>(pumps));
    EXPECT_GT(view->framesPresented, presented);
    // The answer given so far stays, and the question is not asked again.
    EXPECT_FALSE(options.modsEnabled);
    EXPECT_TRUE(options.askedUpdateAndModListQuestion);
}

} // namespace
} // namespace firstruntest
