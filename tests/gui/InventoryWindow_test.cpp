// The inventory window and quick bar on the View's draw layers: the panels by the window's
// state, the slot numbers of the cells, the quick keys, use by a click (with the tutorial
// item), the skill list's rebuild, skill availability with its texts and outlines, the mana
// labels, difficulty replacements, new-item pulses on the page tabs, the fuel title of the
// info box, the outlines, a container's cells, the hover result, and the trade hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "InventoryFixture.h"
#include "graphics/KeyCodes.h"

namespace inventorytest {
namespace {

using InventoryWindow = InventoryFixture;

std::vector<int32_t> kindsOf(const FerrowsGUI& gui) {
    std::vector<int32_t> out;
    for (const InventoryPanel& p : gui.inventoryPanels) out.push_back(p.kind);
    return out;
}

TEST_F(InventoryWindow, PanelsFollowTheWindowsState) {
    Actor* chest = makeOtherActor(5);
    struct Case {
        const char* name;
        bool closed;
        int32_t other;
        bool trade;
        int32_t sheetTab;
        std::vector<int32_t> kinds;
        bool sheetDrawn;
    };
    const Case cases[] = {
        {"closed: the quick bar alone", true, -1, false, 0, {PanelQuickBar}, false},
        {"open: bag and skill list", false, -1, false, 0, {PanelQuickBar, PanelBag, PanelSkillList}, true},
        {"open on the Stats tab: no skill list", false, -1, false, 1, {PanelQuickBar, PanelBag}, true},
        {"a container", false, chest->id, false, 0, {PanelQuickBar, PanelBag, PanelContainer}, false},
        {"a trader", false, chest->id, true, 0, {PanelQuickBar, PanelBag, PanelTrader}, false},
        {"a container that is gone", false, 99, false, 0, {PanelQuickBar, PanelBag, PanelSkillList}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        args.inventoryClosed = c.closed;
        args.otherActorId = c.other;
        args.tradeMode = c.trade;
        gui->characterSheetTab = c.sheetTab;
        runFrame();
        EXPECT_EQ(kindsOf(*gui), c.kinds);
        int sheets = 0;
        for (const GuiDrawCommand& command : ofKind(0, GuiDrawKind::Image))
            sheets += command.texture == gui->texture(GuiTexture::StatsBack);
        EXPECT_EQ(sheets, c.sheetDrawn ? 1 : 0) << "the character sheet's panel";
    }
    // Places at font scale 1 on 1024 x 768: the quick bar centred at the bottom, the bag at
    // the left, the trader at the right, a container beside the bag.
    const auto& panels = gui->inventoryPanels;
    EXPECT_FLOAT_EQ(panels[0].x, 0.0f);
    EXPECT_FLOAT_EQ(panels[0].y, 1.0f - 129.0f / 768.0f);
    EXPECT_FLOAT_EQ(panels[0].width, 1.0f);
    EXPECT_FLOAT_EQ(panels[1].x, 25.6f / 1024.0f);
    EXPECT_FLOAT_EQ(panels[1].y, 0.5f - 256.0f / 768.0f);
    EXPECT_FLOAT_EQ(panels[1].height, 512.0f / 768.0f);
    EXPECT_FLOAT_EQ(panels[2].x, 1.0f - 281.6f / 1024.0f);
    args.tradeMode = false;
    args.otherActorId = chest->id;
    runFrame();
    EXPECT_FLOAT_EQ(gui->inventoryPanels[2].x, 307.2f / 1024.0f);
    // The quick bar's right half lies beyond the globe: 123 px more between cells 6 and 7.
    EXPECT_NEAR(cellRect(0, 7).left - cellRect(0, 6).left, (44.0f + 123.0f) / 1024.0f, 1e-6f);
    EXPECT_NEAR(cellRect(0, 0).left, (143.0f + 2.0f) / 1024.0f, 1e-6f);
    EXPECT_NEAR(cellRect(0, 0).right - cellRect(0, 0).left, 40.0f / 1024.0f, 1e-6f);
    EXPECT_NEAR(cellRect(0, 0).bottom - cellRect(0, 0).top, 40.0f / 768.0f, 1e-6f);
}

TEST_F(InventoryWindow, CellsShowTheSlotsOfThePageAndRow) {
    put(*player, 0, kApple, 1);     // never shown
    put(*player, 1, kTorch, 1);     // page 0, cell 0
    put(*player, 51, kApple, 2);    // page 1, cell 0
    put(*player, 152, kTorch, 1);   // a skill-like direct quick slot, cell 1
    put(*player, 166, kApple, 1);   // the second row's cell 1
    put(*player, 180, kTorch, 1);   // never shown
    gui->characterSheetTab = 1;     // no skill list
    runFrame();
    EXPECT_EQ(imageOver(cellRect(1, 0)), iconOf(kTorch));
    EXPECT_EQ(imageOver(cellRect(0, 1)), iconOf(kTorch));
    gui->inventoryPage = 1;
    runFrame();
    EXPECT_EQ(imageOver(cellRect(1, 0)), iconOf(kApple));
    EXPECT_TRUE(drewText(0, "2")) << "a stack of two shows its count";
    runFrame([&] { view->keys[keys::kShift] = true; });
    EXPECT_EQ(imageOver(cellRect(0, 1)), iconOf(kApple));
    view->keys[keys::kShift] = false;
    // Slot 0 and slots 179-200 are never drawn: one apple icon per shown apple slot.
    gui->inventoryPage = 0;
    runFrame();
    int apples = 0, torches = 0;
    for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image)) {
        apples += c.texture == iconOf(kApple);
        torches += c.texture == iconOf(kTorch);
    }
    EXPECT_EQ(apples, 0);
    EXPECT_EQ(torches, 2);
}

TEST_F(InventoryWindow, QuickKeysUseTheirSlotOpenOrClosed) {
    struct Case {
        const char* name;
        int key;
        bool shift;
        bool busy;
        int32_t usedBagSlot;  // -1: nothing used
    };
    const Case cases[] = {
        {"3 uses slot 153", '3', false, false, 10},
        {"Shift and 3 use slot 167", '3', true, false, 11},
        {"0 uses slot 160", '0', false, false, 12},
        {"F2 uses slot 162", 0x71, false, false, 13},
        {"nothing while the mouse is busy in the world", '3', false, true, -1},
    };
    for (bool closed : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (closed ? " (closed)" : " (open)"));
            const int32_t bags[] = {10, 11, 12, 13};
            const int32_t quicks[] = {153, 167, 160, 162};
            for (int i = 0; i < 4; ++i) {
                put(*player, bags[i], kApple, 5);
                link(quicks[i], bags[i]);
            }
            args.inventoryClosed = closed;
            args.interactionBusy = c.busy;
            runFrame([&] {
                view->pressKeyForTests(c.key);
                if (c.shift) view->keys[keys::kShift] = true;
            });
            view->keys[keys::kShift] = false;
            for (int32_t bag : bags) EXPECT_EQ(countIn(*player, bag), bag == c.usedBagSlot ? 4 : 5) << bag;
        }
    }
}

TEST_F(InventoryWindow, AClickUsesTheItemAndEndsTheTutorial) {
    put(*player, 3, kApple, 5);
    getSinglePlayer().tutorialItemType = kApple;
    getSinglePlayer().useTargetId = 12;
    args.tutorialItemType = kApple;
    runFrame();
    const CellRect cell = cellRect(1, 2);
    const float cx = (cell.left + cell.right) * 0.5f;
    bool pulsed = false;
    for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image))
        if (c.texture == gui->texture(GuiTexture::InventoryFlash))
            pulsed = pulsed || std::abs((c.points[0].x + c.points[1].x) * 0.5f - cx) < 1e-5f;
    EXPECT_TRUE(pulsed) << "the tutorial item's cell pulses";

    const auto at = cellPixel(1, 2);
    press(at);
    EXPECT_EQ(countIn(*player, 3), 5) << "a press alone uses nothing";
    release({at.first + 11, at.second});
    EXPECT_EQ(countIn(*player, 3), 4);
    EXPECT_EQ(getSinglePlayer().tutorialItemType, -1);
    EXPECT_EQ(getSinglePlayer().useTargetId, -1);
    EXPECT_EQ(gui->dragSlot, -1);
}

TEST_F(InventoryWindow, TheSkillListHoldsTheLearnedUsableSkills) {
    skillTable[2].unusable = true;           // "shield"
    player->skills[1].learned = 0;           // "heal"
    Skill extra;
    extra.name = "no item";
    extra.skillItem = -1;
    skillTable.push_back(extra);
    player->skills.push_back(ActorSkill{"no item", 0.0, 0, 0.0, "", 0, 1});
    put(*player, 202, kShield, 1);  // left over from an earlier frame
    runFrame();
    ASSERT_GE(player->getInventorySize(), 229);
    EXPECT_EQ(countIn(*player, 201), 1);
    EXPECT_EQ(player->inventory[201].itemTypeId, kFireball);
    for (int32_t slot = 202; slot <= 228; ++slot) EXPECT_LE(player->inventory[static_cast<size_t>(slot)].count, 0) << slot;
    EXPECT_TRUE(drewText(0, "Skills"));
    EXPECT_TRUE(drewText(0, "You can drag skills from this list into your quick use slots."));
    EXPECT_EQ(imageOver(cellRect(2, 0)), iconOf(kFireball));
    EXPECT_EQ(imageOver(cellRect(2, 1)), nullptr) << "an empty entry is skipped";
}

TEST_F(InventoryWindow, SkillAvailabilityTextsOutlinesAndMana) {
    struct Case {
        const char* name;
        double mana;
        double cooldown;
        bool flaggedUnavailable;
        bool known;
        bool closed;
        const char* text;  // empty: available
    };
    const Case cases[] = {
        {"available", 50, 0, false, true, false, ""},
        {"not enough mana", 5, 0, false, true, false, "Not enough mana"},
        {"cooldown", 50, 5.9, false, true, false, "Available in 5 seconds"},
        {"a failed condition, not checked again while closed", 50, 0, true, true, true, "It is too dark"},
        {"checked again while open", 50, 0, true, true, false, ""},
        {"the player lacks the skill, short of mana too", 5, 0, false, false, false, "Not enough manaNot available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->setVariable(VarMana, c.mana);
        player->skills.clear();
        if (c.known) player->skills.push_back(ActorSkill{"fireball", c.cooldown, c.flaggedUnavailable, 0.0,
                                                         "It is too dark", 0, 1});
        put(*player, 151, kFireball, 1);
        args.inventoryClosed = c.closed;
        runFrame();
        const std::string expected = c.text;
        const CellRect cell = cellRect(0, 0);
        const std::vector<uint32_t> outlines = outlinesOver(cell);
        const bool outlined = std::count(outlines.begin(), outlines.end(), 0xBE460000u) == 1;
        EXPECT_EQ(outlined, !expected.empty());
        // The mana label: the cost after a shadow, coloured by availability.
        bool label = false;
        for (const GuiDrawCommand& t : ofKind(0, GuiDrawKind::Text))
            if (t.text == "10" && t.outlineColor == (expected.empty() ? 0xFF14B9FFu : 0xFF146480u)) label = true;
        EXPECT_TRUE(label);
        // Hovered: the info box warns with the text and the globe previews the cost.
        const auto at = cellPixel(0, 0);
        setMouse(at.first, at.second);
        runFrame();
        EXPECT_EQ(drewText(2, expected), !expected.empty());
        EXPECT_TRUE(drewText(2, "fireball"));
        // A click uses only an available skill (an unavailable one keeps its cell as it is).
        const uint8_t usedBefore = player->inventory[151].used;
        pushLeft(true, at.first, at.second);
        runFrame();
        pushLeft(false, at.first, at.second);
        runFrame();
        EXPECT_EQ(player->inventory[151].used != usedBefore, expected.empty());
        player->inventory[151].used = 0;
        setMouse(0, 0);
    }
}

TEST_F(InventoryWindow, ADifficultyReplacementTakesTheSlotOverForGood) {
    addItem(7, "Old sword");
    addItem(8, "Hard sword");
    itemTypes.find(7)->difficultyReplacementIds[2] = 8;
    getSinglePlayer().difficulty = 1;
    put(*player, 1, 7, 1);
    runFrame();
    EXPECT_EQ(player->inventory[1].itemTypeId, 8);
    EXPECT_EQ(imageOver(cellRect(1, 0)), iconOf(8));
    getSinglePlayer().difficulty = 0;
    runFrame();
    EXPECT_EQ(player->inventory[1].itemTypeId, 8) << "kept after the difficulty changes";
}

TEST_F(InventoryWindow, NewItemsPulseOnTheirPagesTabUntilShownOrOld) {
    auto tabPulses = [&](int32_t page) {
        const float tabCentre = gui->inventoryPanels[1].x + (-5.0f + 50.0f * page + 32.0f) / 1024.0f;
        int n = 0;
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image))
            if (c.texture == gui->texture(GuiTexture::InventoryFlash) &&
                std::abs((c.points[0].x + c.points[1].x) * 0.5f - tabCentre) < 1e-5f)
                ++n;
        return n;
    };
    gui->markNewItem(120);  // page 2, "Crafting"
    gui->markNewItem(-1);   // food: counted on the Items tab, never ended by a page
    gui->inventoryPage = 1;
    args.frameSeconds = 0.5f;
    runFrame();
    EXPECT_EQ(tabPulses(2), 1);
    EXPECT_EQ(tabPulses(0), 1);
    EXPECT_EQ(tabPulses(1), 0);
    // Closed, the flash ages on without being seen.
    args.inventoryClosed = true;
    runFrame();
    EXPECT_EQ(gui->newItemFlashes.size(), 2u);
    args.inventoryClosed = false;
    args.frameSeconds = 0.7f;
    runFrame();  // 1.7 s: both are over
    EXPECT_TRUE(gui->newItemFlashes.empty());
    // Showing the page ends its flash at once.
    gui->markNewItem(120);
    gui->inventoryPage = 2;
    args.frameSeconds = 0.01f;
    runFrame();
    EXPECT_TRUE(gui->newItemFlashes.empty());
    EXPECT_EQ(tabPulses(2), 0);
}

TEST_F(InventoryWindow, TheInfoBoxNamesTheFuelLeftInTheLastItem) {
    struct Case {
        int32_t count;
        float amount;
        const char* title;
    };
    const Case cases[] = {{3, 2.5f, "Torch 50%"}, {3, 3.0f, "Torch"}, {1, 0.25f, "Torch 25%"}, {2, 0.0f, "Torch"}};
    runFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        put(*player, 1, kTorch, c.count, c.amount);
        setMouse(cellPixel(1, 0).first, cellPixel(1, 0).second);
        runFrame();
        EXPECT_TRUE(drewText(2, c.title));
        EXPECT_TRUE(drewText(2, "About Torch"));
    }
}

TEST_F(InventoryWindow, OutlinesMarkWieldedNoStackAndNeverUsedItems) {
    itemTypes.find(kTorch)->highlightUntilUsed = true;
    InventorySlot& wielded = put(*player, 1, kApple, 1);
    wielded.wielded = 1;
    put(*player, 2, kQuestNote, 1).noDrop = 1;
    put(*player, 3, kTorch, 1);
    put(*player, 4, kTorch, 1).used = 1;
    runFrame();
    EXPECT_EQ(outlinesOver(cellRect(1, 0)), (std::vector<uint32_t>{0x461EC81Eu}));
    EXPECT_EQ(outlinesOver(cellRect(1, 1)), (std::vector<uint32_t>{0x4600B4B4u}));
    EXPECT_EQ(outlinesOver(cellRect(1, 2)), (std::vector<uint32_t>{0xFF35A7E4u}));
    EXPECT_TRUE(outlinesOver(cellRect(1, 3)).empty());
    // In a container the wielded mark shows only for an owner's equipment.
    Actor* chest = makeOtherActor(5);
    put(*chest, 0, kApple, 1).wielded = 1;
    args.otherActorId = chest->id;
    runFrame();
    EXPECT_TRUE(outlinesOver(cellRect(2, 0)).empty());
    args.ownerEquips = true;
    runFrame();
    EXPECT_EQ(outlinesOver(cellRect(2, 0)), (std::vector<uint32_t>{0x461EC81Eu}));

    // The other actor's wielded bow: its chosen ammunition green, the other kind blue.
    ItemType& bow = addItem(9, "Bow");
    bow.AIHint = "weapon_ranged";
    bow.ammoItemIds = {kApple, kTorch};
    put(*chest, 0, 9, 1).wielded = 1;
    put(*chest, 1, kApple, 4);
    put(*chest, 2, kTorch, 4);
    args.ownerEquips = false;
    runFrame();
    EXPECT_EQ(outlinesOver(cellRect(2, 1)), (std::vector<uint32_t>{0x461EC81Eu}));
    EXPECT_EQ(outlinesOver(cellRect(2, 2)), (std::vector<uint32_t>{0x461E1EC8u}));
    EXPECT_TRUE(outlinesOver(cellRect(1, 2)).size() == 1) << "the player's own torch keeps only its own mark";
}

TEST_F(InventoryWindow, AContainersCellIsTakenWholeOrUsedByItsOwner) {
    Actor* chest = makeOtherActor(5);
    put(*chest, 3, kTorch, 4);
    args.otherActorId = chest->id;
    runFrame();
    const auto at = cellPixel(2, 3);
    press(at);
    release(at);
    EXPECT_EQ(countIn(*chest, 3), 0);
    EXPECT_EQ(player->countItems(kTorch), 4);

    // The owner's equipment: a click makes the owner use it.
    put(*chest, 2, kApple, 3);
    args.ownerEquips = true;
    runFrame();
    press(cellPixel(2, 2));
    release(cellPixel(2, 2));
    EXPECT_EQ(countIn(*chest, 2), 2) << "the owner ate one";
    EXPECT_EQ(player->countItems(kApple), 0);
}

TEST_F(InventoryWindow, TheMouseOverThePanelsTakesTheFrame) {
    runFrame();
    const auto bag = cellPixel(1, 7);
    setMouse(bag.first, bag.second);
    EXPECT_TRUE(runFrame());
    EXPECT_EQ(view->requestedCursor(), 0);
    args.worldPressHeld = true;
    EXPECT_FALSE(runFrame()) << "a press held from the world keeps every panel out";
    args.worldPressHeld = false;
    // The quick bar's picture takes the mouse only along its row of cells.
    setMouse(512, 768 - 120);
    EXPECT_FALSE(runFrame());
    const auto quick = cellPixel(0, 3);
    setMouse(quick.first, quick.second);
    EXPECT_TRUE(runFrame());
    setMouse(512, 20);
    EXPECT_FALSE(runFrame());
    // Page tabs: hovered with their tooltip, a click shows the page.
    const int tabX = static_cast<int>(gui->inventoryPanels[1].x * 1024.0f) - 5 + 100 + 32;
    const int tabY = static_cast<int>(gui->inventoryPanels[1].y * 768.0f) - 20;
    setMouse(tabX, tabY);
    EXPECT_TRUE(runFrame());
    pushLeft(true, tabX, tabY);
    runFrame();
    EXPECT_EQ(gui->inventoryPage, 2);
}

TEST_F(InventoryWindow, TradingHandsCellUsesToTheTradeRules) {
    Actor* trader = makeOtherActor(6);
    put(*player, 1, kApple, 3);
    args.otherActorId = trader->id;
    args.tradeMode = true;
    getSinglePlayer().conversationPartner = trader->id;
    runFrame();
    // An item without a price cannot be sold: the click does nothing, nothing is eaten.
    press(cellPixel(1, 0));
    release(cellPixel(1, 0));
    EXPECT_EQ(countIn(*player, 1), 3) << "nothing is eaten while trading";
    EXPECT_TRUE(boxes.empty());
    // With a price and a trader who can pay, the click offers the sale (the test's yes: one).
    itemTypes.find(kApple)->cost = 4;
    trader->setVariable(VarMoney, 100.0);
    press(cellPixel(1, 0));
    release(cellPixel(1, 0));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].rfind("Sell: ", 0), 0u);
    EXPECT_EQ(countIn(*player, 1), 2);
}

} // namespace
} // namespace inventorytest

namespace inventorytest {
namespace {

// While the play driver runs, the bag's and the trader's cells are clickable regions under
// their items' names, where the cells lie; empty cells are not.
TEST_F(InventoryWindow, CellsAreClickableRegionsUnderTheirItemsNamesWhileRecording) {
    Actor* trader = makeOtherActor(6);
    args.otherActorId = trader->id;
    args.tradeMode = true;
    trader->setVariable(VarMoney, 100.0);
    put(*player, 1, kApple, 2);
    put(*trader, 0, kTorch, 1);
    getSinglePlayer().conversationPartner = trader->id;
    view->setRecordingClickRegions(true);
    runFrame();
    frame();
    std::vector<View::ClickRegion> cells;
    for (const View::ClickRegion& region : view->lastFrameClickRegions())
        if (region.label == "Apple" || region.label == "Torch") cells.push_back(region);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].label, "Apple");
    EXPECT_EQ(cells[1].label, "Torch");
    const auto apple = cellPixel(1, 0), torch = cellPixel(2, 0);
    EXPECT_NEAR((cells[0].x1 + cells[0].x2) / 2, apple.first, 1);
    EXPECT_NEAR((cells[0].y1 + cells[0].y2) / 2, apple.second, 1);
    EXPECT_NEAR((cells[1].x1 + cells[1].x2) / 2, torch.first, 1);
    EXPECT_NEAR((cells[1].y1 + cells[1].y2) / 2, torch.second, 1);
    view->setRecordingClickRegions(false);
}

} // namespace
} // namespace inventorytest
