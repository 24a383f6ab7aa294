// The other side of the inventory window, through the hooks the window calls each frame,
// on the scripted view with real actors: the header and karma line, Take All (not for an
// owner's equipment) and Close, the trader's order, sort delay and scroll bar, the goods on
// the trader's tables settled at the frame's end, the price marks, buying and selling by
// click and by drag, and the price-tuning aid of games started from the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TradeFixture.h"
#include "engine/IniFile.h"
#include "graphics/ScrollBar.h"
#include "support/TempFolder.h"

namespace tradetest {
namespace {

constexpr int32_t kChestId = 7;

class OtherPanel : public TradeFixture {
protected:
    void SetUp() override {
        TradeFixture::SetUp();
        if (HasFatalFailure()) return;
        savedBindings_ = getOptions().keyBindings;
        getOptions().keyBindings[kBindPauseCombat] = 'P';
        chest = world->createActorInSlot(kChestId, ActorObject);
        chest->setName("Old chest");
    }
    void TearDown() override {
        getOptions().keyBindings = savedBindings_;
        getSinglePlayer().containerId = -1;
        getSinglePlayer().inventoryOpen = 0;
        TradeFixture::TearDown();
    }

    // The panels as the inventory window lays them out on this 1024 x 768 screen.
    InventoryPanel traderPanel() const {
        InventoryPanel p;
        p.kind = PanelTrader;
        p.actorId = kTraderId;
        p.x = 1.0f - 281.6f / 1024;
        p.y = 0.5f - 256.0f / 768;
        p.columns = 1;
        p.rows = 10;
        p.cellPitch = 48;
        p.cellGap = 3;
        p.offsetX = 8.0f / 1024;
        p.offsetY = 26.0f / 768;
        p.width = 281.6f / 1024;
        p.height = 512.0f / 768;
        return p;
    }
    InventoryPanel chestPanel() const {
        InventoryPanel p = traderPanel();
        p.kind = PanelContainer;
        p.actorId = kChestId;
        p.x = (281.6f + 25.6f) / 1024;
        p.columns = 5;
        p.rows = 4;
        p.cellPitch = 49;
        p.cellGap = 4;
        p.offsetX = 4.0f / 1024;
        p.offsetY = 44.0f / 768;
        return p;
    }
    InventoryPanel bagPanel() const {
        InventoryPanel p;
        p.kind = PanelBag;
        p.actorId = kPlayerId;
        return p;
    }
    // The centre of a button: `fromRight` buttons (2.5 Take All, 1.1 Close) left of the
    // panel's right edge, above its first row of cells.
    void mouseOnButton(const InventoryPanel& p, float fromRight) {
        const float left = p.x + p.width - fromRight * 32.0f / 1024;
        const float bottom = p.y + p.offsetY - 0.05f * 32.0f / 768;
        setMouse(static_cast<int>((left + 16.0f / 1024) * 1024), static_cast<int>((bottom - 16.0f / 768) * 768));
    }
    bool controls(const InventoryPanel& p, bool trading, bool ownerEquips, bool& ended) {
        clearFrame();
        return gui->renderOtherPanelControls(p, trading, ownerEquips, ended);
    }
    std::vector<std::string> texts(int font = -1) const {
        std::vector<std::string> out;
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Text))
            if (font < 0 || c.font == font) out.push_back(c.text);
        return out;
    }
    bool drewImage(GuiTexture which) const {
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image))
            if (c.texture == gui->texture(which)) return true;
        return false;
    }
    int outlines(uint32_t colour) const {
        int n = 0;
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Rect)) n += c.outlineColor == colour && c.color == 0;
        return n;
    }
    // Saleable goods 0..n-1 in the trader's first slots, costing 1..n, in ascending cost.
    void stockTrader(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            goods(100 + i, "Ware" + std::to_string(i), i + 1);
            put(*trader, i, 100 + i, 1);
        }
    }

    Actor* chest = nullptr;
    std::array<int32_t, kKeyBindingCount> savedBindings_{};
};

TEST_F(OtherPanel, HeaderAndKarmaLine) {
    raceTable[kTraderRace].merchantProfit = 0.2f;
    struct Case {
        double effect;
        double karma;
        const char* line;
    } cases[] = {
        {0.01, 50, "Karma: 50 (40% off!)"},
        {0.01, -50, "Karma: -50 (-40% extra!)"},
        {0.01, 500, "Karma: 500 (80% off!)"},  // clamped
        {0.01, 0.5, "Karma: 0"},               // under 1% changes nothing
        {0.0, 50, "Karma: 50"},
    };
    bool ended = false;
    for (const Case& c : cases) {
        getModConfig().karmaShopEffect = c.effect;
        setKarma(c.karma);
        controls(traderPanel(), true, false, ended);
        std::vector<std::string> karma;
        for (const std::string& t : texts(3))
            if (t.rfind("Karma", 0) == 0) karma.push_back(t);
        EXPECT_EQ(karma, std::vector<std::string>{c.line});
    }
    const InventoryPanel p = traderPanel();
    std::vector<GuiDrawCommand> header;
    for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Text))
        if (c.text == "Merchant") header.push_back(c);  // no name: the race's
    ASSERT_EQ(header.size(), 1u);
    EXPECT_FLOAT_EQ(header[0].points[0].x, p.x + 5.0f / 1024);
    // In the middle of the room above the first row, clear of the frame's top edge: the
    // header's font is taller than a trader's room, so the name takes the smaller one.
    ASSERT_GT(view->getFontHeight(5), p.offsetY);
    EXPECT_EQ(header[0].font, 3);
    const float spare = p.offsetY - view->getFontHeight(3);
    ASSERT_GE(spare, 0.0f);
    EXPECT_FLOAT_EQ(header[0].points[0].y, p.y + spare * 0.5f);

    // A container has its name and no karma line.
    controls(chestPanel(), false, false, ended);
    EXPECT_EQ(texts(), std::vector<std::string>{"Old chest"});
    EXPECT_FALSE(ended);
}

// A name longer than the header's room ends in "..." before the buttons on its line and is
// not hidden under them; a short one stays whole.
TEST_F(OtherPanel, ALongNameIsShortenedBeforeTheButtons) {
    bool ended = false;
    goods(10, "Apple", 4);
    put(*chest, 0, 10, 1);  // so the chest shows Take All beside Close
    struct Case {
        const char* name;
        bool trading;
        bool shortened;
    } cases[] = {
        {"Tobin the Chandler of the Eelmarsh Landing", true, true},
        {"Tobin", true, false},
        {"Old chest of the drowned chandler's cellar", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* owner = c.trading ? trader : chest;
        owner->setName(c.name);
        const InventoryPanel p = c.trading ? traderPanel() : chestPanel();
        controls(p, c.trading, false, ended);
        std::vector<GuiDrawCommand> header;
        for (const GuiDrawCommand& h : ofKind(0, GuiDrawKind::Text))
            if ((h.font == 5 || h.font == 3) && h.text.rfind("Karma", 0) != 0) header.push_back(h);
        ASSERT_EQ(header.size(), 1u);
        const std::string& shown = header[0].text;
        if (c.shortened) {
            ASSERT_GT(shown.size(), 3u);
            EXPECT_EQ(shown.substr(shown.size() - 3), "...");
            EXPECT_EQ(std::string(c.name).rfind(shown.substr(0, shown.size() - 3), 0), 0u) << shown;
        } else {
            EXPECT_EQ(shown, c.name);
        }
        const float buttonsLeft = p.x + p.width - (c.trading ? 1.1f : 2.5f) * 32.0f / 1024;
        EXPECT_LE(header[0].points[0].x + view->getTextWidth(shown, header[0].font), buttonsLeft);
        // Its line lies between the panel's top and the first row of cells.
        EXPECT_GE(header[0].points[0].y, p.y - 1e-6f);
        EXPECT_LE(header[0].points[0].y + view->getFontHeight(header[0].font), p.y + p.offsetY + 1e-6f);
        EXPECT_EQ(layoutFaultsOfQueued().find("covered"), std::string::npos) << layoutFaultsOfQueued();
    }
}

TEST_F(OtherPanel, TakeAllTakesEverythingButNotAnOwnersEquipment) {
    goods(10, "Apple", 4);
    goods(11, "Pear", 4);
    put(*chest, 0, 10, 3);
    put(*chest, 4, 11, 2);
    bool ended = false;

    // An owner's equipment, or an empty container: no button, and the key does nothing.
    mouseOnButton(chestPanel(), 2.5f);
    view->pressKeyForTests('P');
    EXPECT_FALSE(controls(chestPanel(), false, true, ended));
    EXPECT_FALSE(ended);
    EXPECT_FALSE(drewImage(GuiTexture::TakeAll0) || drewImage(GuiTexture::TakeAll1));
    EXPECT_EQ(chest->countItems(10), 3);
    view->endInputFrame();

    // Hovered: its tooltip names the quick key.
    EXPECT_TRUE(controls(chestPanel(), false, false, ended));
    EXPECT_TRUE(drewImage(GuiTexture::TakeAll1));
    EXPECT_EQ(view->tooltip, "Take All (Quick key: P)");
    EXPECT_FALSE(ended);

    // The key takes every stack.
    view->pressKeyForTests('P');
    EXPECT_TRUE(controls(chestPanel(), false, false, ended));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(chest->hasAnyItem());
    EXPECT_EQ(player->countItems(10), 3);
    EXPECT_EQ(player->countItems(11), 2);
    EXPECT_FALSE(view->isKeyPressed('P')); // consumed
    view->endInputFrame();

    controls(chestPanel(), false, false, ended);
    EXPECT_FALSE(drewImage(GuiTexture::TakeAll0) || drewImage(GuiTexture::TakeAll1));
}

TEST_F(OtherPanel, CloseEndsTheContainerOrTheTrade) {
    SinglePlayer& session = getSinglePlayer();
    session.containerId = kChestId;
    session.inventoryOpen = 1;
    bool ended = false;
    mouseOnButton(chestPanel(), 1.1f);
    EXPECT_TRUE(controls(chestPanel(), false, false, ended)); // hovered
    EXPECT_FALSE(ended);
    EXPECT_EQ(view->tooltip, "Close");
    view->leftReleased = true;
    EXPECT_TRUE(controls(chestPanel(), false, false, ended));
    EXPECT_TRUE(ended);
    EXPECT_EQ(session.containerId, -1);
    EXPECT_FALSE(view->wasMouseReleased()); // consumed

    // Trading: the goods on the tables are settled, then the trade ends.
    goods(10, "Apple", 4);
    Actor* onTable = world->createItemOnGround(10, 2, 2.0, 3.0, 0.0, 0.0);
    onTable->ownerId = kTraderId;
    session.conversationPartner = kTraderId;
    gui->beginTradeFrame(*trader, 0.016f);
    EXPECT_EQ(trader->countItems(10), 2);
    mouseOnButton(traderPanel(), 1.1f);
    view->leftReleased = true;
    EXPECT_TRUE(controls(traderPanel(), true, false, ended));
    EXPECT_TRUE(ended);
    EXPECT_EQ(session.conversationPartner, -1);
    EXPECT_EQ(trader->countItems(10), 0);
    EXPECT_EQ(onTable->itemCount, 2);
    EXPECT_FALSE(onTable->removeRequested);
}

TEST_F(OtherPanel, TheTradersOrderAndItsSortDelay) {
    stockTrader(4); // costs 1, 2, 3, 4 in slots 0..3
    goods(50, "Letter", 99);
    put(*trader, 5, 50, 1);
    trader->inventory[5].noDrop = 1; // a quest item: last of the goods, never listed
    auto order = [&] {
        std::vector<int32_t> out;
        for (const InventorySlot& s : trader->inventory)
            if (s.count > 0) out.push_back(s.itemTypeId);
        return out;
    };
    auto slotIndicesFollow = [&] {
        for (size_t i = 0; i < trader->inventory.size(); ++i)
            if (trader->inventory[i].slotIndex != static_cast<int32_t>(i)) return false;
        return true;
    };
    gui->beginTradeFrame(*trader, 0.016f);
    EXPECT_EQ(order(), (std::vector<int32_t>{103, 102, 101, 100, 50}));
    EXPECT_EQ(trader->inventory[4].itemTypeId, 50); // no gaps before it
    EXPECT_TRUE(slotIndicesFollow());
    EXPECT_EQ(gui->traderSlotForCell(*trader, 0), 0);
    EXPECT_EQ(gui->traderSlotForCell(*trader, 3), 3);
    EXPECT_EQ(gui->traderSlotForCell(*trader, 4), -1); // the quest item is not listed

    // While prices are tuned the list holds still, then sorts again.
    itemTypes.find(100)->cost = 1000;
    gui->tradeSortDelay = 10.0f;
    gui->beginTradeFrame(*trader, 6.0f);
    EXPECT_FLOAT_EQ(gui->tradeSortDelay, 4.0f);
    EXPECT_EQ(order(), (std::vector<int32_t>{103, 102, 101, 100, 50}));
    gui->beginTradeFrame(*trader, 6.0f);
    EXPECT_EQ(order(), (std::vector<int32_t>{103, 102, 101, 100, 50}));
    gui->beginTradeFrame(*trader, 0.016f);
    EXPECT_EQ(order(), (std::vector<int32_t>{100, 103, 102, 101, 50}));

    // Equal prices keep their order.
    itemTypes.find(100)->cost = 3;
    gui->beginTradeFrame(*trader, 0.016f);
    EXPECT_EQ(order(), (std::vector<int32_t>{103, 100, 102, 101, 50}));
}

TEST_F(OtherPanel, AScrollBarOnlyBeyondTenGoods) {
    bool ended = false;
    stockTrader(9);
    goods(50, "Letter", 99);
    put(*trader, 20, 50, 1);
    trader->inventory[20].noDrop = 1; // not counted
    controls(traderPanel(), true, false, ended);
    EXPECT_EQ(gui->tradeScrollBar, nullptr);

    stockTrader(11);
    controls(traderPanel(), true, false, ended);
    ASSERT_NE(gui->tradeScrollBar, nullptr);
    ScrollBar* bar = gui->tradeScrollBar.get();
    EXPECT_EQ(view->scrollBars, std::vector<ScrollBar*>{bar});
    EXPECT_FALSE(bar->horizontal);
    EXPECT_EQ(bar->minimum, 0);
    EXPECT_EQ(bar->maximum, 1); // entries 0..10, ten at a time
    EXPECT_EQ(bar->pageSize, 10);
    const InventoryPanel p = traderPanel();
    EXPECT_LE(bar->x2, p.x + p.width + 1e-6);
    EXPECT_LT(bar->y2, p.y + p.height);
    EXPECT_EQ(gui->traderSlotForCell(*trader, 9), 9);

    bar->setPosition(1);
    EXPECT_EQ(gui->traderSlotForCell(*trader, 0), 1);
    EXPECT_EQ(gui->traderSlotForCell(*trader, 9), 10);
    EXPECT_EQ(gui->traderSlotForCell(*trader, 10), -1);

    // Two more goods: the same bar with a longer range.
    put(*trader, 11, 100, 1);
    put(*trader, 12, 100, 1);
    controls(traderPanel(), true, false, ended);
    EXPECT_EQ(gui->tradeScrollBar.get(), bar);
    EXPECT_EQ(bar->maximum, 3);

    // Down to ten: the bar goes.
    for (int32_t slot : {0, 1, 2}) trader->inventory[static_cast<size_t>(slot)].count = 0;
    controls(traderPanel(), true, false, ended);
    EXPECT_EQ(gui->tradeScrollBar, nullptr);
    EXPECT_TRUE(view->scrollBars.empty());
}

TEST_F(OtherPanel, GoodsOnTheTablesAreSettledAtTheFramesEnd) {
    goods(10, "Apple", 4);
    player->setVariable(VarMoney, 100.0);
    struct Case {
        const char* what;
        int32_t inPack;
        int32_t onTable;
        int32_t bought;
        int32_t tableAfter;  // 0: the item actor leaves the world
        int32_t packAfter;
    } cases[] = {
        {"one of three bought from the table", 0, 3, 1, 2, 0},
        {"the whole table bought", 0, 3, 3, 0, 0},
        {"the pack sells first", 2, 3, 1, 3, 1},
        {"nothing bought", 2, 3, 0, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        trader->inventory.clear();
        if (c.inPack > 0) put(*trader, 0, 10, c.inPack);
        Actor* table = world->createItemOnGround(10, c.onTable, c.onTable, 2.0, 2.0, 0.0);
        ASSERT_NE(table, nullptr);
        table->ownerId = kTraderId;
        Actor* someoneElses = world->createItemOnGround(10, 4, 4.0, 2.0, 3.0, 0.0);

        gui->beginTradeFrame(*trader, 0.016f);
        EXPECT_EQ(trader->countItems(10), c.inPack + c.onTable);
        if (c.bought > 0) gui->buyItem(trader->findItemSlot(10), c.bought, *trader);
        gui->settleGroundStock(*trader);
        EXPECT_EQ(trader->countItems(10), c.packAfter);
        EXPECT_EQ(table->removeRequested != 0, c.tableAfter == 0);
        if (c.tableAfter > 0) {
            EXPECT_EQ(table->itemCount, c.tableAfter);
        }
        EXPECT_EQ(someoneElses->itemCount, 4);

        // Settled once: a second settling changes nothing.
        gui->settleGroundStock(*trader);
        EXPECT_EQ(table->removeRequested != 0, c.tableAfter == 0);
        world->removeActor(table);
        world->removeActor(someoneElses);
    }
}

TEST_F(OtherPanel, PriceMarksOnBothSides) {
    goods(10, "Apple", 4); // buy 4, sell 2
    goods(11, "Pebble", 0);
    put(*player, 1, 10, 1);
    put(*player, 2, 11, 1);
    put(*trader, 0, 10, 1);
    getSinglePlayer().conversationPartner = kTraderId;
    const CellRect cell{0.5f, 0.5f, 0.55f, 0.56f};
    struct Case {
        const char* what;
        bool traderSide;
        int32_t slot;
        double playerMoney;
        double traderMoney;
        bool outlined;
        std::vector<std::string> labels;
    } cases[] = {
        {"the trader can pay", false, 1, 0, 2, false, {"2", "2"}},
        {"the trader cannot pay", false, 1, 0, 1, true, {"2", "2"}},
        {"free goods never outlined", false, 2, 0, 0, false, {"0", "0"}},
        {"the player can pay", true, 0, 4, 0, false, {"Apple", "4"}},
        {"the player cannot pay", true, 0, 3, 0, true, {"Apple", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->setVariable(VarMoney, c.playerMoney);
        trader->setVariable(VarMoney, c.traderMoney);
        clearFrame();
        gui->drawTradeCellMarks(c.traderSide ? traderPanel() : bagPanel(), c.slot, cell, false);
        EXPECT_EQ(outlines(0x46FF1E0Au), c.outlined ? 1 : 0);
        EXPECT_EQ(texts(), c.labels);
        EXPECT_TRUE(drewImage(GuiTexture::Coin));
    }
    // The player's price in gold over its black shadow; the trader's name right of the
    // cell with the price under it, both in a dark ink that reads on the shop's parchment
    // strips (about (230, 217, 181)), the name in the body font.
    clearFrame();
    gui->drawTradeCellMarks(bagPanel(), 1, cell, false);
    std::vector<GuiDrawCommand> labels = ofKind(0, GuiDrawKind::Text);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].outlineColor, 0xFF000000u);
    EXPECT_EQ(labels[1].outlineColor, 0xFFFFD100u);
    clearFrame();
    gui->drawTradeCellMarks(traderPanel(), 0, cell, false);
    labels = ofKind(0, GuiDrawKind::Text);
    ASSERT_EQ(labels.size(), 2u);
    const uint32_t parchment = 0xFFE6D9B5u;
    EXPECT_GE(guilayout::contrastRatio(labels[0].outlineColor, parchment), 4.5);
    EXPECT_EQ(labels[0].font, 3);
    EXPECT_GT(labels[0].points[0].x, cell.right);
    EXPECT_GE(guilayout::contrastRatio(labels[1].outlineColor, parchment), 4.5);
}

TEST_F(OtherPanel, ClicksAndDragsBuyAndSell) {
    goods(10, "Apple", 4);        // buy 4, sell 2
    goods(11, "Pebble", 0);       // worth nothing
    goods(12, "Heirloom", 9, false); // may not leave the player
    put(*trader, 0, 10, 5);
    put(*player, 1, 10, 2);
    put(*player, 2, 11, 1);
    put(*player, 3, 12, 1);
    player->setVariable(VarMoney, 3.0);
    trader->setVariable(VarMoney, 100.0);

    // Not enough money to buy one: no question, nothing bought.
    gui->activateTradeCell(traderPanel(), 0, *trader);
    EXPECT_TRUE(boxes.empty());
    player->setVariable(VarMoney, 10.0);
    gui->activateTradeCell(traderPanel(), 0, *trader); // the test's answer: 1
    EXPECT_EQ(boxes, std::vector<std::string>{"Buy: Buy 1 Apple for 4 gold pieces?"});
    EXPECT_EQ(player->countItems(10), 3);
    EXPECT_EQ(money(*player), 6.0);

    // Worthless, undroppable, or more than the trader can pay: no sale.
    boxes.clear();
    gui->activateTradeCell(bagPanel(), 2, *trader);
    gui->activateTradeCell(bagPanel(), 3, *trader);
    trader->setVariable(VarMoney, 1.0);
    gui->activateTradeCell(bagPanel(), 1, *trader);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(soundsNamed("cash"), 0);
    trader->setVariable(VarMoney, 100.0);
    gui->activateTradeCell(bagPanel(), 1, *trader);
    EXPECT_EQ(boxes, std::vector<std::string>{"Sell: Sell 1 Apple for 2 gold pieces?"});
    EXPECT_EQ(player->inventory[1].count, 2); // the apple bought joined this stack
    EXPECT_EQ(money(*player), 8.0);
    EXPECT_EQ(soundsNamed("cash"), 1);

    const InventoryPanel bag = bagPanel();
    const InventoryPanel list = traderPanel();
    // A drag from the trader into a cell of the bag buys into that cell, asked even when
    // the player cannot pay (no "OK" is offered then, so nothing is bought).
    gui->dragSlot = 0;
    gui->tradeDrop(traderPanel(), 0, &bag, 30, *trader);
    EXPECT_EQ(gui->dragSlot, -1);
    EXPECT_EQ(player->inventory[30].itemTypeId, 10);
    EXPECT_EQ(player->inventory[30].count, 1);
    player->setVariable(VarMoney, 0.0);
    boxes.clear();
    gui->dragSlot = 0;
    gui->tradeDrop(traderPanel(), 0, &bag, 31, *trader);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_LE(player->inventory.size() > 31 ? player->inventory[31].count : 0, 0);

    // A drag from the player onto the trader's list sells; an heirloom is refused; the
    // drag ends either way.
    gui->dragSlot = 3;
    gui->tradeDrop(bagPanel(), 3, &list, -1, *trader);
    EXPECT_EQ(gui->dragSlot, -1);
    EXPECT_EQ(player->inventory[3].count, 1);
    gui->dragSlot = 30;
    gui->tradeDrop(bagPanel(), 30, &list, 4, *trader);
    EXPECT_EQ(gui->dragSlot, -1);
    EXPECT_LE(player->inventory[30].count, 0);
    EXPECT_EQ(soundsNamed("cash"), 2);
}

class PriceTuning : public OtherPanel {
protected:
    void SetUp() override {
        OtherPanel::SetUp();
        if (HasFatalFailure()) return;
        ItemType& apple = goods(10, "Apple", 4);
        apple.ingredientsForCostCheck = "Flour, Water";
        apple.resultsForCostCheck = "Bread";
        goods(20, "Flour", 2);
        goods(21, "Water", 4);
        goods(22, "Bread", 10); // sells for 5
        put(*trader, 0, 10, 1);
        getSinglePlayer().conversationPartner = kTraderId;
        getSinglePlayer().startedFromEditor = 1;
        itemsIni = root_ + "/mainmod/script/items.ini";
        writeContent("script/items.ini", "[Apple]\ncost=4\nvisibleName=Apple\n\n[Bread]\ncost=10\n");
    }
    void hoverWith(int key) {
        clearFrame();
        if (key) view->pressKeyForTests(key);
        gui->drawTradeCellMarks(traderPanel(), 0, CellRect{0.8f, 0.3f, 0.85f, 0.36f}, true);
        view->endInputFrame();
    }
    std::string itemsIni;
};

TEST_F(PriceTuning, KeypadKeysRewriteOnlyTheCost) {
    hoverWith(0);
    EXPECT_EQ(view->tooltip, "Ingredients cost: 6.00 results cost: 5.00 percent: 0.83");
    EXPECT_EQ(texts(), (std::vector<std::string>{"Apple", "4 Change with +/-"}));

    hoverWith(0x6B); // keypad plus
    EXPECT_EQ(itemTypes.find(10)->cost, 5);
    EXPECT_FLOAT_EQ(gui->tradeSortDelay, 10.0f);
    IniFile ini = IniFile::open(itemsIni);
    EXPECT_EQ(ini.getLong("Apple", "cost", 0), 5);
    EXPECT_EQ(ini.getString("Apple", "visibleName", ""), "Apple");
    EXPECT_EQ(ini.getLong("Bread", "cost", 0), 10);

    // Down to 1, and no lower.
    for (int i = 0; i < 6; ++i) hoverWith(0x6D);
    EXPECT_EQ(itemTypes.find(10)->cost, 1);
    EXPECT_EQ(IniFile::open(itemsIni).getLong("Apple", "cost", 0), 1);
}

TEST_F(PriceTuning, OnlyForGamesFromTheEditorAndOnlyWhenTheWriteWorks) {
    getSinglePlayer().startedFromEditor = 0;
    hoverWith(0x6B);
    EXPECT_EQ(itemTypes.find(10)->cost, 4);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Apple", "4"}));
    EXPECT_TRUE(view->tooltip.empty());

    // A write that fails changes nothing and is logged.
    getSinglePlayer().startedFromEditor = 1;
    std::filesystem::remove(itemsIni);
    std::filesystem::create_directories(itemsIni); // a folder where the file should be
    hoverWith(0x6B);
    EXPECT_EQ(itemTypes.find(10)->cost, 4);
    EXPECT_FLOAT_EQ(gui->tradeSortDelay, 0.0f);
    EXPECT_NE(logText().find("Could not write the cost of Apple"), std::string::npos);
}

TEST_F(PriceTuning, AnUnknownNameIsReported) {
    itemTypes.find(10)->ingredientsForCostCheck = "Flour,Nothing";
    hoverWith(0);
    EXPECT_NE(logText().find("Error: Apple ingredientsForCostCheck, item not found: Nothing"), std::string::npos);
    EXPECT_EQ(view->tooltip, "Ingredients cost: 2.00 results cost: 5.00 percent: 2.50");
}

} // namespace
} // namespace tradetest
