// The HUD on the View's draw layers: where each button sits, the tooltips with the bound
// keys, the minimap zoom by keys and buttons within its range, status effects with their
// places and time lines, what the open quest log and the open inventory hide, the
// level-up notice, the weapon-set switch of a weapon no longer carried, and the blocked
// mouse (drawn, no click, keys still act).
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "GuiObjectFixture.h"
#include "content/ItemType.h"
#include "engine/StepRecorder.h"
#include "script/ScriptRuntime.h"
#include "support/SessionHelpers.h"

namespace guiobjecttest {
namespace {

// Item type ids used only by these tests; SetUp stores both, one for each weapon set.
constexpr int32_t kSword = 21;
constexpr int32_t kBow = 22;
// Key codes bound to the journal and weapon-switch actions in SetUp, so tooltips and key presses
// can be checked against them.
constexpr int kKeyQ = 0x51, kKeyE = 0x45;

class HudTest : public GuiObjectFixture {
protected:
    // Starts every test from a fresh session linked to the fixture's view and player, with the
    // sword wielded in slot 1 and the bow carried unwielded in slot 2, and records steps so tests
    // can see whether a switch happened.
    void SetUp() override {
        GuiObjectFixture::SetUp();
        if (HasFatalFailure()) return;
        testsupport::freshSession();
        SinglePlayer& s = session();
        s.view = view.get();
        s.playerId = kPlayerId;
        // The bindings are global options, saved here and restored in TearDown so later tests see
        // the originals.
        savedBindings_ = getOptions().keyBindings;
        getOptions().keyBindings[kBindOpenInventory] = 9;
        getOptions().keyBindings[kBindOpenJournal] = kKeyQ;
        getOptions().keyBindings[kBindSwitchWeapon] = kKeyE;
        // Only the bow has an icon file; the layout test checks that this icon sits on the switch
        // button.
        writeContent("graphics/items/bow.png", testsupport::solidPng(4, 4, 200, 10, 10, 255));
        ItemType sword;
        sword.id = kSword;
        sword.AIHint = "weapon_melee";
        sword.weaponSet = "melee";
        sword.wieldSlot = {1};
        itemTypes.store(sword);
        ItemType bow;
        bow.id = kBow;
        bow.AIHint = "weapon_ranged";
        bow.weaponSet = "ranged";
        bow.picture = "bow.png";
        bow.wieldSlot = {1};
        itemTypes.store(bow);
        player->inventory.resize(10);
        give(1, kSword, true);
        give(2, kBow, false);
        // Both sets are remembered, so the switch button has a weapon to offer whichever one is in
        // hand.
        s.rememberedMeleeWeapon = kSword;
        s.rememberedRangedWeapon = kBow;
        setStepRecording(true);
        clearRecordedSteps();
    }
    void TearDown() override {
        setStepRecording(false);
        clearRecordedSteps();
        // Drops any script runner a test set, whose lambda may capture a local vector that no
        // longer exists after the test.
        scripthooks::setTextRunner({});
        getOptions().keyBindings = savedBindings_;
        itemTypes.clear();  // icons go back to the view's store before the store goes
        testsupport::freshSession();
        GuiObjectFixture::TearDown();
    }

    static SinglePlayer& session() { return getSinglePlayer(); }
    // Fills one slot with a single item of the type; wielded is stored as 1 or 0.
    void give(int32_t slot, int32_t itemType, bool wielded) {
        InventorySlot& s = player->inventory[static_cast<size_t>(slot)];
        s.itemTypeId = itemType;
        s.count = 1;
        s.amount = 1.0f;
        s.wielded = wielded ? 1 : 0;
    }
    // The minimap's target exists once it has been drawn; the GUI releases it.
    void showMinimap() {
        ASSERT_EQ(device->createTexture(8, 8, 1, 0, platform::PixelFormat::X8R8G8B8, platform::Pool::Default,
                                        gui->minimapTarget),
                  platform::D3D_OK);
    }
    // One HUD frame with the mouse at the pixel; the press (when asked) happens in it.
    bool hud(int x, int y, bool press = false, bool blocked = false, bool questLog = false, bool inventory = false,
             float seconds = 0.0f, int32_t tutorialItem = -1) {
        // Clears the previous frame's queued commands and tooltip, so each check sees only this
        // frame.
        clearFrame();
        setMouse(x, y);
        // A press sets both pressed and down, as on the first frame of a real click; both are
        // cleared afterwards so no later frame inherits the press.
        view->leftPressed = press;
        view->leftDown = press;
        const bool result =
            gui->renderHud(blocked, questLog, inventory, seconds, session().statusEffects, tutorialItem);
        view->leftPressed = false;
        view->leftDown = false;
        return result;
    }
    // The first queued image of the picture in any layer.
    std::optional<GuiDrawCommand> image(LoadedTexture* picture) const {
        // Searches layers 0 to 2 in that order and returns the first match, so a picture queued
        // twice is checked only at its first place.
        for (int l = 0; l < 3; ++l)
            for (const GuiDrawCommand& c : layer(l))
                if (c.kind == GuiDrawKind::Image && c.texture == picture) return c;
        return std::nullopt;
    }
    std::optional<GuiDrawCommand> image(GuiTexture which) const { return image(gui->texture(which)); }
    bool metersDrawn() const {
        // The meters are queued as vertex commands on layer 0 using the health meter picture; any
        // such command counts.
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Vertices))
            if (c.texture == gui->texture(GuiTexture::HealthMeter)) return true;
        return false;
    }
    // Any queued text containing the words.
    bool textShown(const std::string& words) const {
        for (int l = 0; l < 3; ++l)
            for (const GuiDrawCommand& c : layer(l))
                if (c.kind == GuiDrawKind::Text && c.text.find(words) != std::string::npos) return true;
        return false;
    }
    // finished is stored as 1 or 0; the script text is named after the effect so a test can tell
    // which one ran.
    void addEffect(const std::string& name, double timeLeft, bool finished, LoadedTexture* icon) {
        SinglePlayer::StatusEffect effect;
        effect.name = name;
        effect.text = name + " text";
        effect.timeLeft = timeLeft;
        effect.finished = finished ? 1 : 0;
        effect.furtherText = "script of " + name;
        effect.icon = icon;
        session().statusEffects.push_back(effect);
    }

    std::array<int32_t, kKeyBindingCount> savedBindings_{};
};

// Expected place of an image: left and top as screen fractions, size in px.
void expectSquare(const std::optional<GuiDrawCommand>& c, double left, double top, double size) {
    // points[0] is the top-left corner and points[3] the bottom-right, with y counted from the
    // bottom, hence 1 - y for top; sizes are in px on a 1024 by 768 screen, e.g. 48 px wide is
    // 48/1024 of the width.
    ASSERT_TRUE(c.has_value());
    EXPECT_NEAR(c->points[0].x, left, 1e-5);
    EXPECT_NEAR(1.0 - c->points[0].y, top, 1e-5);
    EXPECT_NEAR(c->points[3].x - c->points[0].x, size / 1024.0, 1e-5);
    EXPECT_NEAR(c->points[0].y - c->points[3].y, size / 768.0, 1e-5);
}

TEST_F(HudTest, ButtonsSitWhereTheLayoutPutsThem) {
    // One open quest makes the quest log button appear.
    session().quests.push_back(SinglePlayer::QuestState{"well", "", false, true});
    showMinimap();
    LoadedTexture* a = makeTexture(2, 2, 0xff0000ffu);
    LoadedTexture* b = makeTexture(2, 2, 0xff00ff00u);
    addEffect("Blessed", 30.0, false, a);
    // The finished middle effect keeps its place but draws nothing, so the third sits at 240 + 2 ×
    // 64 = 368.
    addEffect("Gone", 30.0, true, makeTexture(2, 2, 0xffff0000u));
    addEffect("Poisoned", 30.0, false, b);
    player->setVariable(48, 1.0);
    session().levelUpFlag = 0;
    // The mouse at x 0, y 400 is away from every button, so nothing is hovered.
    hud(0, 400);
    struct Case {
        const char* what;
        LoadedTexture* picture;
        double left, top, size;
    };
    const Case cases[] = {
        {"weapon-set switch", gui->texture(GuiTexture::WeaponSetButton0), 90 / 1024.0, 699 / 768.0, 48},
        {"its weapon's icon", itemTypes.find(kBow)->getIcon(), 90 / 1024.0, 699 / 768.0, 48},
        {"quest log", gui->texture(GuiTexture::LogButton0), 885 / 1024.0, 699 / 768.0, 48},
        {"inventory", gui->texture(GuiTexture::InventoryButton0), 935 / 1024.0, 699 / 768.0, 48},
        {"zoom out", gui->texture(GuiTexture::SkillMinus0), 960 / 1024.0, 180 / 768.0, 32},
        {"zoom in", gui->texture(GuiTexture::SkillPlus0), 992 / 1024.0, 150 / 768.0, 32},
        {"area map", gui->texture(GuiTexture::MapButton0), 1.0 - 45.6 / 1024.0, -2.4 / 1024.0, 48},
        {"menu", gui->texture(GuiTexture::MenuButton0), 844 / 1024.0, -1.6 / 1024.0, 32},
        {"first effect", a, 240 / 1024.0, 10 / 768.0, 64},
        {"third effect after an empty place", b, 368 / 1024.0, 10 / 768.0, 64},
        {"level notice beside the minimap", gui->texture(GuiTexture::NewLevel0), 790 / 1024.0, 0.0, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSquare(image(c.picture), c.left, c.top, c.size);
    }
    EXPECT_TRUE(metersDrawn());
}

TEST_F(HudTest, TooltipsNameTheBoundKeysAndTheQuestLogNeedsAQuest) {
    struct Case {
        int x, y;
        const char* tooltip;
    };
    // Without quests the quest log's place is empty and its key does nothing here.
    EXPECT_FALSE(hud(909, 723));
    EXPECT_EQ(view->tooltip, "");
    EXPECT_FALSE(image(GuiTexture::LogButton0).has_value());
    view->pressKeyForTests(kKeyQ);
    hud(0, 400);
    EXPECT_EQ(session().logbookOpen, 0);
    EXPECT_TRUE(view->isKeyPressed(kKeyQ)); // left for others
    // Cleared by hand so the unconsumed press does not reach the next frame.
    view->clearKey(kKeyQ);

    session().quests.push_back(SinglePlayer::QuestState{"well", "", false, true});
    // Each point is its button's centre: the layout's left edge plus 24 px, e.g. 885 + 24 = 909
    // for the quest log, and 699 + 24 = 723 for the row.
    const Case cases[] = {
        {114, 723, "Switch to Ranged (E)"},
        {909, 723, "Quest Log (Q)"},
        {959, 723, "Inventory (TAB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tooltip);
        EXPECT_TRUE(hud(c.x, c.y));
        EXPECT_EQ(view->tooltip, c.tooltip);
    }
    // Wielding the bow offers the sword.
    give(1, kSword, false);
    give(2, kBow, true);
    // With the bow in hand the same button offers melee, still naming the bound E key.
    EXPECT_TRUE(hud(114, 723));
    EXPECT_EQ(view->tooltip, "Switch to Melee (E)");
    // The journal key and the button toggle the log.
    view->pressKeyForTests(kKeyQ);
    hud(0, 400);
    EXPECT_EQ(session().logbookOpen, 1);
    EXPECT_FALSE(view->isKeyPressed(kKeyQ)); // consumed
    // Pressed with questLog true because the log is now open; the button closes it again.
    hud(909, 723, true, false, true);
    EXPECT_EQ(session().logbookOpen, 0);
}

TEST_F(HudTest, ClicksReachTheirWindows) {
    session().quests.push_back(SinglePlayer::QuestState{"well", "", false, true});
    showMinimap();
    struct Case {
        const char* what;
        int x, y;
        // A pointer to the session's flag, so one loop covers every window.
        uint8_t SinglePlayer::*flag;
    };
    const Case cases[] = {
        {"area map", 1000, 20, &SinglePlayer::areaMapOpen},
        {"menu", 860, 14, &SinglePlayer::menuOpen},
        {"quest log", 909, 723, &SinglePlayer::logbookOpen},
        {"inventory", 959, 723, &SinglePlayer::inventoryOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(hud(c.x, c.y));
        EXPECT_EQ(session().*c.flag, 0); // hovering alone does nothing
        EXPECT_TRUE(hud(c.x, c.y, true));
        EXPECT_EQ(session().*c.flag, 1);
        // Reset so the next case starts with every window closed.
        session().*c.flag = 0;
    }
}

TEST_F(HudTest, MinimapZoomFollowsKeysAndButtonsWithinItsRange) {
    showMinimap();
    struct Case {
        const char* what;
        float zoom;
        std::vector<int> keys;
        int mouseX, mouseY;  // held down there
        bool blocked, inventory;
        float seconds;
        float expected;
    };
    // none puts the mouse at x 0, away from the buttons, and also means no press; 976 and 1008 are
    // the zoom buttons' centres, 960 + 16 and 992 + 16, with y 196 and 166 their vertical centres.
    const int none = 0, out = 976, in = 1008;
    // The expected values follow a step of 8 a second from a zoom of 2: 2 + 8 × 0.5 = 6 for minus,
    // 2 − 8 × 0.5 = −2 for plus. Below zero the step is 5, so −4 + 5 × 0.5 = −1.5. Both keys
    // together cancel, and 29 + 8 and −8 − 8 are clamped to 30 and −9.
    const Case cases[] = {
        {"minus key: step from the frame's zoom", 2.0f, {0xBD}, none, 400, false, false, 0.5f, 6.0f},
        {"keypad minus below zero: 5 a second", -4.0f, {0x6D}, none, 400, false, false, 0.5f, -1.5f},
        {"equals key", 2.0f, {0xBB}, none, 400, false, false, 0.5f, -2.0f},
        {"keypad plus", 2.0f, {0x6B}, none, 400, false, false, 0.5f, -2.0f},
        {"minus and equals together", 2.0f, {0xBD, 0xBB}, none, 400, false, false, 0.5f, 2.0f},
        {"clamped at 30", 29.0f, {0xBD}, none, 400, false, false, 1.0f, 30.0f},
        {"clamped at -9", -8.0f, {0x6B}, none, 400, false, false, 1.0f, -9.0f},
        {"held over zoom out", 2.0f, {}, out, 196, false, false, 0.5f, 6.0f},
        {"held over zoom in", 2.0f, {}, in, 166, false, false, 0.5f, -2.0f},
        {"blocked: the button does nothing", 2.0f, {}, out, 196, true, false, 0.5f, 2.0f},
        {"blocked: the key still acts", 2.0f, {0xBD}, none, 400, true, false, 0.5f, 6.0f},
        {"inventory open: no minimap buttons", 2.0f, {0xBD}, none, 400, false, true, 0.5f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session().minimapZoom = c.zoom;
        // Keys are set straight in the view's array for one frame and cleared after, so they do
        // not leak into the next case.
        for (int key : c.keys) view->keys[static_cast<size_t>(key)] = true;
        hud(c.mouseX, c.mouseY, c.mouseX != none, c.blocked, false, c.inventory, c.seconds);
        for (int key : c.keys) view->keys[static_cast<size_t>(key)] = false;
        EXPECT_FLOAT_EQ(session().minimapZoom, c.expected);
    }
    // Hidden minimap: no buttons, no zoom.
    session().minimapVisible = 0;
    session().minimapZoom = 2.0f;
    view->keys[0xBD] = true;
    hud(0, 400, false, false, false, false, 0.5f);
    view->keys[0xBD] = false;
    EXPECT_FLOAT_EQ(session().minimapZoom, 2.0f);
    EXPECT_FALSE(image(GuiTexture::SkillMinus0).has_value());
}

TEST_F(HudTest, StatusEffectsShowTheirTimeLeftAndRunTheirScript) {
    std::vector<std::string> ran;
    // Records each run as its text and target instead of running a script; TearDown removes this
    // runner.
    scripthooks::setTextRunner([&ran](int32_t target, const std::string& text, int32_t) {
        ran.push_back(text + " on " + std::to_string(target));
        return true;
    });
    LoadedTexture* icon = makeTexture(2, 2, 0xff0000ffu);
    struct Case {
        double timeLeft;
        const char* line;  // empty: no time line
    };
    // Over 120 seconds the time is shown in minutes, 121 s becoming 2; up to 120 it stays in
    // seconds, 0.5 s shown as 0; at zero or below no time line is drawn.
    const Case cases[] = {
        {121.0, "Time left: 2 minutes"}, {120.0, "Time left: 120 seconds"}, {0.5, "Time left: 0 seconds"},
        {0.0, ""},                       {-3.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeLeft);
        session().statusEffects.clear();
        // The finished effect takes the first place at 240, so Blessed sits at 304 and the mouse
        // at 304 + 32 is its centre.
        addEffect("Gone", 5.0, true, icon);
        addEffect("Blessed", c.timeLeft, false, icon);
        // Hovering returns true and shows the effect's text but runs nothing; only the click at
        // the end adds to ran.
        EXPECT_TRUE(hud(304 + 32, 40));
        EXPECT_TRUE(textShown("Blessed text"));
        EXPECT_EQ(textShown("Time left"), std::string(c.line) != "");
        if (std::string(c.line) != "") {
            EXPECT_TRUE(textShown(c.line));
        }
    }
    // Nothing in the finished effect's place.
    EXPECT_FALSE(hud(240 + 32, 40));
    EXPECT_FALSE(textShown("Gone"));
    hud(304 + 32, 40, true);
    // Target 0 is the player; the script ran once, for the clicked effect only.
    EXPECT_EQ(ran, std::vector<std::string>{"script of Blessed on 0"});
}

TEST_F(HudTest, ABlockedMouseDrawsButTakesNoClickWhileKeysStillAct) {
    session().quests.push_back(SinglePlayer::QuestState{"well", "", false, true});
    // Setting a cursor lets the test see that a blocked hover leaves it unchanged.
    view->setCursor(5);
    EXPECT_FALSE(hud(959, 723, true, true));
    EXPECT_TRUE(image(GuiTexture::InventoryButton0).has_value());
    EXPECT_EQ(session().inventoryOpen, 0);
    EXPECT_EQ(view->tooltip, "");
    EXPECT_EQ(view->requestedCursor(), 5);
    // Both keys are pressed while the mouse is blocked; the switch and the log toggle still
    // happen.
    view->pressKeyForTests(kKeyE);
    view->pressKeyForTests(kKeyQ);
    hud(0, 400, false, true);
    EXPECT_TRUE(session().isPlayerWieldingRanged());  // the bow in hand
    EXPECT_EQ(session().logbookOpen, 1);

    // Unblocked, the same click opens the inventory.
    session().logbookOpen = 0;
    clearRecordedSteps();
    EXPECT_TRUE(hud(959, 723, true));
    EXPECT_EQ(session().inventoryOpen, 1);
    // The GUI's own inventoryOpen is set on the same frame as the session's flag.
    EXPECT_TRUE(gui->inventoryOpen);
    // A click on the switch consumes the mouse and switches once: the sword again.
    EXPECT_TRUE(hud(114, 723, true));
    EXPECT_FALSE(session().isPlayerWieldingRanged());
    const InventorySlot* held = player->getWieldedWeapon(false);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->itemTypeId, kSword);
}

TEST_F(HudTest, TheOpenQuestLogLeavesOnlyItsButton) {
    session().quests.push_back(SinglePlayer::QuestState{"well", "", false, true});
    showMinimap();
    addEffect("Blessed", 30.0, false, makeTexture(2, 2, 0xff0000ffu));
    // With the log open the HUD queues only the log button, so the log can still be closed.
    hud(0, 400, false, false, true);
    EXPECT_TRUE(image(GuiTexture::LogButton0).has_value());
    for (GuiTexture hidden : {GuiTexture::WeaponSetButton0, GuiTexture::InventoryButton0, GuiTexture::SkillMinus0,
                              GuiTexture::MapButton0}) {
        SCOPED_TRACE(static_cast<int>(hidden));
        EXPECT_FALSE(image(hidden).has_value());
    }
    EXPECT_FALSE(metersDrawn());
    // The switch key does nothing while the log is open.
    view->pressKeyForTests(kKeyE);
    hud(0, 400, false, false, true);
    // No recorded step means the weapon was not switched.
    EXPECT_TRUE(recordedSteps().empty());
}

TEST_F(HudTest, TheOpenInventoryHidesMinimapPulsesAndLevelNotice) {
    showMinimap();
    LoadedTexture* icon = makeTexture(2, 2, 0xff0000ffu);
    addEffect("Blessed", 30.0, false, icon);
    // A nonzero variable 49 is enough here for the level notice to show once the inventory closes.
    player->setVariable(49, 1.0);
    // A flash for slot 3, drawn on the inventory button while the inventory is closed.
    gui->markNewItem(3);

    // With the inventory open, the effect icon and the meters remain, while the zoom button, the
    // flash and the level notice are not queued.
    hud(0, 400, false, false, false, true);
    for (GuiTexture hidden : {GuiTexture::SkillMinus0, GuiTexture::InventoryFlash, GuiTexture::NewLevel0}) {
        SCOPED_TRACE(static_cast<int>(hidden));
        EXPECT_FALSE(image(hidden).has_value());
    }
    EXPECT_TRUE(image(icon).has_value());
    EXPECT_TRUE(metersDrawn());

    hud(0, 400);
    // One pulse, centred on the inventory button.
    int pulses = 0;
    for (int l = 0; l < 3; ++l)
        for (const GuiDrawCommand& c : layer(l))
            if (c.kind == GuiDrawKind::Image && c.texture == gui->texture(GuiTexture::InventoryFlash)) {
                ++pulses;
                // The centre is the average of the two corners, here the button's centre at 959,
                // 723.
                EXPECT_NEAR((c.points[0].x + c.points[3].x) / 2.0, 959 / 1024.0, 1e-5);
                EXPECT_NEAR(1.0 - (c.points[0].y + c.points[3].y) / 2.0, 723 / 768.0, 1e-5);
            }
    EXPECT_EQ(pulses, 1);
    EXPECT_TRUE(image(GuiTexture::NewLevel0).has_value());
}

TEST_F(HudTest, TheLevelNoticeOpensTheLevelUpWindow) {
    struct Case {
        const char* what;
        bool flag, minimap;
        double left, top, size;
        bool label;
    };
    // With the flag set the notice pulses at the centre at 64 px with its label; otherwise it is
    // 48 px at the top right, moved left to 790 when the minimap takes that corner.
    const Case cases[] = {
        {"new level: pulsing at the centre", true, false, 0.5, 544 / 768.0, 64, true},
        {"points left: top right", false, false, 976 / 1024.0, 0.0, 48, false},
        {"points left, minimap shown", false, true, 790 / 1024.0, 0.0, 48, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::freshSession();
        session().view = view.get();
        session().playerId = kPlayerId;
        session().levelUpFlag = c.flag ? 1 : 0;
        // The minimap's target is created once and kept, so a later case hides the minimap through
        // its visible flag instead.
        if (c.minimap && !gui->minimapTarget) showMinimap();
        if (!c.minimap && gui->minimapTarget) session().minimapVisible = 0;
        player->setVariable(48, 2.0);
        // Leftover choices from an earlier level-up, which opening the window should clear.
        gui->pendingAttributeChoices = {1, 2};
        gui->chosenTalent = "Stoneskin";
        gui->levelUpPage = 2;
        hud(0, 400);
        expectSquare(image(GuiTexture::NewLevel0), c.left, c.top, c.size);
        EXPECT_EQ(textShown("New level!"), c.label);
        // Clicks at the button's centre, e.g. 0.5 × 1024 + 32 = 544 across and 544 + 32 = 576 down
        // for the pulsing notice.
        const int x = static_cast<int>(c.left * 1024 + c.size / 2);
        const int y = static_cast<int>(c.top * 768 + c.size / 2);
        EXPECT_TRUE(hud(x, y, true));
        EXPECT_EQ(session().levelUpWindowOpen, 1);
        EXPECT_TRUE(gui->pendingAttributeChoices.empty());
        EXPECT_EQ(gui->chosenTalent, "");
        EXPECT_EQ(gui->levelUpPage, 0);
    }
    // The pulsing notice's label ends 6.4 px left of the button, centred on it.
    testsupport::freshSession();
    session().playerId = kPlayerId;
    hud(0, 400);
    for (const GuiDrawCommand& c : layer(0))
        if (c.kind == GuiDrawKind::Text && c.text == "New level!") {
            EXPECT_EQ(c.font, 5);
            EXPECT_TRUE(c.centerY);
            // The label's right end is its left point plus its width in font 5, 6.4 px short of
            // the screen centre, and its y of 576/768 is the button's centre, matching centerY.
            EXPECT_NEAR(c.points[0].x + view->getTextWidth("New level!", 5), 0.5 - 6.4 / 1024.0, 1e-5);
            EXPECT_NEAR(c.points[0].y, 576 / 768.0, 1e-5);
        }
    // No points: no notice.
    player->setVariable(48, 0.0);
    hud(0, 400);
    EXPECT_FALSE(image(GuiTexture::NewLevel0).has_value());
}

TEST_F(HudTest, AWeaponNoLongerCarriedHidesTheSwitchAndItsKey) {
    // Emptying slot 2 removes the only bow the player carried.
    player->inventory[2] = InventorySlot{};  // the bow was sold
    view->pressKeyForTests(kKeyE);
    hud(0, 400);
    EXPECT_FALSE(image(GuiTexture::WeaponSetButton0).has_value());
    EXPECT_TRUE(recordedSteps().empty());
    EXPECT_TRUE(view->isKeyPressed(kKeyE)); // left for others
    // Index 1 held the bow and is forgotten now that the bow is gone; index 0 keeps the sword;
    // indices outside 0 and 1 give -1.
    EXPECT_EQ(session().getRememberedWeapon(1), -1);
    EXPECT_EQ(session().getRememberedWeapon(0), kSword);
    EXPECT_EQ(session().getRememberedWeapon(2), -1);
    EXPECT_EQ(session().getRememberedWeapon(-1), -1);
}

TEST_F(HudTest, DisabledViewInputDrawsNothing) {
    view->setInputEnabled(false);
    // Returns false and queues nothing, even with a press over the inventory button.
    EXPECT_FALSE(hud(959, 723, true));
    EXPECT_EQ(view->queuedCountForTests(), 0);
    // Re-enabled so the rest of the teardown runs with input on.
    view->setInputEnabled(true);
}

TEST_F(HudTest, TheTutorialItemPulsesWhileNothingElseDoes) {
    ItemType map;
    map.id = 30;
    itemTypes.store(map);
    // Type 30 is stored and carried in slot 7, so the tutorial item resolves to that slot.
    give(7, 30, false);
    hud(0, 400, false, false, false, false, 0.0f, 30);
    ASSERT_EQ(gui->newItemFlashes.size(), 1u);
    EXPECT_EQ(gui->newItemFlashes[0].slot, 7);
    // A second frame with the same item adds no duplicate flash.
    hud(0, 400, false, false, false, false, 0.0f, 30);
    EXPECT_EQ(gui->newItemFlashes.size(), 1u);
    // Not carried: nothing to point at.
    gui->newItemFlashes.clear();
    // Type 31 is not in the inventory, so no slot is found.
    hud(0, 400, false, false, false, false, 0.0f, 31);
    EXPECT_TRUE(gui->newItemFlashes.empty());
}

} // namespace
} // namespace guiobjecttest
