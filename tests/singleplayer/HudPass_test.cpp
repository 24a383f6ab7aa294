// The HUD pass with scripted keys and mouse on the play frame's world: which window takes
// the pass, the window keys, Esc's order and the saves' conditions. The inventory, the HUD,
// the level-up window, the quest log, the document viewer and the target pick are the
// real ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayFrameFixture.h"
#include "graphics/GuiDrawCommand.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "platform/DirectXErrors.h"
#include "platform/gl/GlWindow.h"
#include "singleplayer/FrameRender.h"

namespace playframetest {
namespace {

constexpr int kEsc = 0x1B;
constexpr int kTab = 0x09;

class HudPassTest : public PlayFrameFixture {
protected:
    void SetUp() override {
        PlayFrameFixture::SetUp();
        savedBindings_ = getOptions().keyBindings;
        getOptions().keyBindings[kBindOpenInventory] = kTab;
        getOptions().keyBindings[kBindPauseCombat] = ' ';
        getOptions().keyBindings[kBindQuickSave] = 'S';
        getOptions().keyBindings[kBindOpenMap] = 'M';
        makePlayer(0.0f, 0.0f);
        session().gui = new FerrowsGUI(view_, kPlayerId);
        session().showUI = 1;
    }
    void TearDown() override {
        getOptions().keyBindings = savedBindings_;
        PlayFrameFixture::TearDown();
    }
    // One pass with these keys pressed (and the mouse as the test left it).
    void pass(std::initializer_list<int> pressed = {}, float t = 0.25f) {
        for (int key : pressed) {
            view_->keys[static_cast<size_t>(key)] = true;
            view_->prevKeys[static_cast<size_t>(key)] = false;
        }
        session().guiTookMouse = 0;
        render_HUD(&session(), t);
        view_->endInputFrame();
        for (int key : pressed) view_->keys[static_cast<size_t>(key)] = false;
    }
    bool drewText(const std::string& text) const {
        for (int layer = 0; layer < 3; ++layer)
            for (const GuiDrawCommand& c : view_->queuedCommandsForTests(layer))
                if (c.text == text) return true;
        return false;
    }

    std::array<int32_t, kKeyBindingCount> savedBindings_{};
};

TEST_F(HudPassTest, TheLevelUpWindowThenADocumentThenTheLogbookTakeThePass) {
    struct Case {
        const char* label;
        void (*open)(SinglePlayer&);
        bool documentShown;
        bool playClockRuns;
        const char* shown;  // a text the pass draws
    };
    const Case cases[] = {
        {"level-up window",
         [](SinglePlayer& s) {
             s.levelUpWindowOpen = 1;
             s.documentPicture = "letter.png";
             s.documentText = "Unread";
             s.getPlayer()->setVariable(48, 1.0);  // a skill point to spend
         },
         false, false, "Select skill to improve:"},
        {"document",
         [](SinglePlayer& s) {
             s.documentPicture = "letter.png";
             s.documentText = "Unread";
             s.logbookOpen = 1;
         },
         true, false, ""},
        {"logbook", [](SinglePlayer& s) { s.logbookOpen = 1; }, false, false, ""},
        {"play", [](SinglePlayer&) {}, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        session().levelUpWindowOpen = 0;
        session().documentPicture.clear();
        session().documentText.clear();
        session().logbookOpen = 0;
        session().timedSaveTimer = 0.0;
        world_->setPaused(false);
        view_->clearDrawLayersForTests();
        c.open(session());
        pass();
        EXPECT_EQ(drewText("Unread"), c.documentShown);
        if (c.documentShown) {
            EXPECT_EQ(session().documentPicture, "letter.png") << "it stays open";
        }
        if (*c.shown) {
            EXPECT_TRUE(drewText(c.shown));
            EXPECT_EQ(session().levelUpWindowOpen, 1);  // a point is left to spend
        }
        EXPECT_EQ(session().timedSaveTimer > 0.0, c.playClockRuns);
        EXPECT_EQ(drewText("Quest Log"), std::string(c.label) == "logbook");
    }
    // The viewer closed the document (a letter key): its picture is gone and the world was
    // paused for it.
    session().documentPicture = "letter.png";
    pass({'Q'});
    EXPECT_TRUE(session().documentPicture.empty());
    EXPECT_TRUE(world_->paused);
}

TEST_F(HudPassTest, TheInventoryKeyClosesTheLogbookAndTogglesTheInventoryOtherwise) {
    session().logbookOpen = 1;
    pass({kTab});
    EXPECT_EQ(session().logbookOpen, 0);
    EXPECT_EQ(session().inventoryOpen, 0);

    struct Case {
        const char* label;
        int32_t binding;
        int key;
        bool toggles;
    };
    for (const Case& c : {Case{"the key", kTab, kTab, true}, Case{"I with Tab bound", kTab, 'I', true},
                          Case{"I with another binding", 'B', 'I', false}}) {
        SCOPED_TRACE(c.label);
        getOptions().keyBindings[kBindOpenInventory] = c.binding;
        session().inventoryOpen = 0;
        session().combatPaused = 1;
        pass({c.key});
        EXPECT_EQ(session().inventoryOpen != 0, c.toggles);
        EXPECT_EQ(session().combatPaused == 0, c.toggles);
    }

    // Open: a right click closes it, and so does a left click in the world.
    getOptions().keyBindings[kBindOpenInventory] = kTab;
    view_->setMouseForTests(640, 300);
    view_->rightDown = true;
    view_->rightDownPrev = false;
    pass();
    view_->rightDown = false;
    EXPECT_EQ(session().inventoryOpen, 0);
    session().ToggleInventory();
    ASSERT_EQ(session().inventoryOpen, 1);
    view_->leftReleased = true;
    pass();
    EXPECT_EQ(session().inventoryOpen, 0);
}

TEST_F(HudPassTest, ThePauseKeyClosesTheInventoryFirst) {
    session().ToggleInventory();
    pass({' '});
    EXPECT_EQ(session().inventoryOpen, 0);
    EXPECT_EQ(session().combatPaused, 0);
    pass({' '});
    EXPECT_EQ(session().combatPaused, 1);
    pass({' '});
    EXPECT_EQ(session().combatPaused, 0);
}

TEST_F(HudPassTest, EscCancelsATargetPickThenClosesTheInventoryThenOpensTheMenu) {
    session().targetSelectionState = 1;
    session().ToggleInventory();
    session().levelUpWindowOpen = 1;  // Esc acts whatever window took the pass
    pass({kEsc});
    EXPECT_EQ(session().targetSelectionState, 2);
    EXPECT_EQ(session().inventoryOpen, 1);
    session().levelUpWindowOpen = 0;
    pass({kEsc});
    EXPECT_EQ(session().inventoryOpen, 0);
    EXPECT_EQ(session().menuOpen, 0);
    pass({kEsc});
    EXPECT_EQ(session().menuOpen, 1);
}

TEST_F(HudPassTest, SavesWaitUntilSavingIsAllowedAndNeverRunInEditorGames) {
    // Saving not allowed: the quick-save key does nothing, the timed save's clock keeps
    // running and nothing is announced.
    view_->setInputEnabled(false);
    session().timedSaveTimer = 299.0;
    pass({'S'}, 2.0f);
    EXPECT_FALSE(drewText("Game saved!"));
    EXPECT_DOUBLE_EQ(session().timedSaveTimer, 301.0);
    EXPECT_EQ(session().timedSaveAnnounced, 0);

    // Allowed: announced in one frame, saved (the clock back to 0) in the next.
    view_->setInputEnabled(true);
    pass();
    EXPECT_TRUE(drewText("Autosaving..."));
    EXPECT_EQ(session().timedSaveAnnounced, 1);
    pass();
    EXPECT_EQ(session().timedSaveAnnounced, 0);
    EXPECT_DOUBLE_EQ(session().timedSaveTimer, 0.0);

    // A game started from the editor: no clock, no announcement.
    session().startedFromEditor = 1;
    session().timedSaveTimer = 400.0;
    pass();
    EXPECT_DOUBLE_EQ(session().timedSaveTimer, 400.0);
    EXPECT_EQ(session().timedSaveAnnounced, 0);
}

// A key tapped quickly, its press and release both among one frame's window events, is
// one press for the window keys: a first tap opens, a second closes. (The quick save's tap
// saves in the road of a new game, tests/play/road.play.)
TEST_F(HudPassTest, AKeyTappedWithinOneFrameWorksLikeAPress) {
    ASSERT_EQ(device->createTexture(8, 8, 1, 0, platform::PixelFormat::X8R8G8B8, platform::Pool::Default,
                                    session().gui->minimapTarget),
              platform::D3D_OK);
    session().minimapVisible = 1;
    // One frame whose window events hold the key's press and its release.
    auto tap = [&](int key) {
        platform::pushKeyEvent(key, true);
        platform::pushKeyEvent(key, false);
        ASSERT_TRUE(view_->pumpMessages());
        session().guiTookMouse = 0;
        render_HUD(&session(), 0.25f);
        view_->endInputFrame();
    };
    struct Case {
        const char* label;
        int key;
        uint8_t SinglePlayer::*flag;
    };
    const Case cases[] = {
        {"inventory (Tab)", kTab, &SinglePlayer::inventoryOpen},
        {"area map (M)", 'M', &SinglePlayer::areaMapOpen},
        {"combat pause (Space)", ' ', &SinglePlayer::combatPaused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(session().*c.flag, 0);
        tap(c.key);
        EXPECT_EQ(session().*c.flag, 1);
        tap(c.key);
        EXPECT_EQ(session().*c.flag, 0);
    }
}

TEST_F(HudPassTest, TheMapKeyNeedsAVisibleMinimapThatHasBeenDrawn) {
    session().minimapVisible = 1;
    pass({'M'});
    EXPECT_EQ(session().areaMapOpen, 0);  // no minimap target yet
    session().minimapVisible = 0;
    pass({'M'});
    EXPECT_EQ(session().areaMapOpen, 0);
}

} // namespace
} // namespace playframetest
