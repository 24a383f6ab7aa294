// Dragging items in the inventory window, through scripted presses, moves and releases:
// the start threshold and the press point, moves, swaps, merges and quick-bar links within
// the player, the split key's question, transfers with a container and their refusals, the
// skill list's rules (an ordinary item dropped there from the quick bar stays), page tabs,
// the world (refused, blocked by a wall, dropped), ground items put into a cell, and the
// trade's hand-over.
#include <gtest/gtest.h>

#include <algorithm>

#include "InventoryFixture.h"
#include "engine/Options.h"
#include "world/FreeLine.h"

namespace inventorytest {
namespace {

using InventoryDragDrop = InventoryFixture;

bool saidNotDroppable(const View& view) {
    for (const FloatingText& t : view.floatingTexts[0])
        if (t.text == "Not droppable") return true;
    return false;
}

TEST_F(InventoryDragDrop, ADragStartsBeyondElevenPixelsFromAPressInsideTheCell) {
    struct Case {
        int dx, dy;
        bool drags;
    };
    const Case cases[] = {{11, 0, false}, {0, -11, false}, {8, 7, false}, {11, 1, true}, {-9, 7, true}};
    runFrame();
    const auto centre = cellPixel(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        put(*player, 1, kApple, 5);
        press(centre);
        moveTo({centre.first + c.dx, centre.second + c.dy});
        EXPECT_EQ(gui->dragSlot, c.drags ? 1 : -1);
        EXPECT_TRUE(gui->dragSlot < 0 || gui->dragPanel == 1);
        // Released there: still the same cell; a drag onto its own cell changes nothing, a
        // click uses the item.
        release({centre.first + c.dx, centre.second + c.dy});
        EXPECT_EQ(gui->dragSlot, -1);
        EXPECT_EQ(countIn(*player, 1), c.drags ? 5 : 4);
    }
    // A press outside the cell starts nothing, even when the mouse then crosses it.
    const auto empty = cellPixel(1, 1);
    press(empty);
    moveTo(centre);
    EXPECT_EQ(gui->dragSlot, -1);
    release(centre);
}

TEST_F(InventoryDragDrop, MovesSwapsMergesAndLinksWithinThePlayer) {
    runFrame();
    // Move into an empty cell.
    put(*player, 1, kApple, 2);
    dragAndDrop(cellPixel(1, 0), cellPixel(1, 5));
    EXPECT_EQ(countIn(*player, 1), 0);
    EXPECT_EQ(countIn(*player, 6), 2);
    // Swap with another kind.
    put(*player, 7, kTorch, 1);
    dragAndDrop(cellPixel(1, 5), cellPixel(1, 6));
    EXPECT_EQ(player->inventory[6].itemTypeId, kTorch);
    EXPECT_EQ(player->inventory[7].itemTypeId, kApple);
    // Merge a stack into its kind.
    put(*player, 9, kApple, 3);
    dragAndDrop(cellPixel(1, 8), cellPixel(1, 6));
    EXPECT_EQ(countIn(*player, 7), 5);
    EXPECT_EQ(countIn(*player, 9), 0);
    // Onto the quick bar: the quick slot shows the bag's stack, which stays in the bag.
    dragAndDrop(cellPixel(1, 6), cellPixel(0, 2));
    EXPECT_EQ(player->inventory[153].linkedSlot, 7);
    EXPECT_EQ(countIn(*player, 153), 5);
    // Within the quick bar the slots swap.
    dragAndDrop(cellPixel(0, 2), cellPixel(0, 4));
    EXPECT_EQ(player->inventory[155].linkedSlot, 7);
    EXPECT_EQ(countIn(*player, 153), 0);
    EXPECT_EQ(countIn(*player, 7), 5);
}

TEST_F(InventoryDragDrop, TheSplitKeyAsksHowManyToMove) {
    setStepRecording(true);
    runFrame();
    const int32_t splitKey = getOptions().keyBindings[kBindSplitStack];
    auto holdSplit = [&] { view->keys[static_cast<size_t>(splitKey & 0xFF)] = true; };
    struct Case {
        const char* name;
        int32_t count;
        bool split;
        bool asked;
    };
    const Case cases[] = {
        {"a stack with the key", 5, true, true},
        {"without the key", 5, false, false},
        {"a single item", 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(*player, 1, kApple, c.count);
        boxes.clear();
        dragAndDrop(cellPixel(1, 0), cellPixel(1, 3), c.split ? std::function<void()>(holdSplit) : nullptr);
        view->keys[static_cast<size_t>(splitKey & 0xFF)] = false;
        const bool asked = !boxes.empty() && boxes[0].rfind("Move: ", 0) == 0;
        EXPECT_EQ(asked, c.asked);
        // The test's yes to the question (asked headless) moves one item; otherwise the stack.
        EXPECT_EQ(countIn(*player, 4), c.asked ? 1 : c.count);
        EXPECT_EQ(countIn(*player, 1), c.asked ? c.count - 1 : 0);
        player->inventory[4].count = 0;
    }
}

TEST_F(InventoryDragDrop, ItemsMoveBetweenThePlayerAndAContainerUnlessRefused) {
    Actor* chest = makeOtherActor(5);
    args.otherActorId = chest->id;
    itemTypes.find(kQuestNote)->droppable = false;
    runFrame();
    // Into the container and back, the whole stack with its amount.
    put(*player, 1, kTorch, 3, 2.5f);
    dragAndDrop(cellPixel(1, 0), cellPixel(2, 4));
    EXPECT_EQ(countIn(*player, 1), 0);
    ASSERT_EQ(countIn(*chest, 4), 3);
    EXPECT_FLOAT_EQ(chest->inventory[4].amount, 2.5f);
    dragAndDrop(cellPixel(2, 4), cellPixel(1, 9));
    EXPECT_EQ(countIn(*chest, 4), 0);
    EXPECT_EQ(countIn(*player, 10), 3);

    struct Case {
        const char* name;
        Actor* from;
        int32_t fromPanel, fromCell, toPanel, toCell;
        bool noStack;
        bool refused;
    };
    const Case cases[] = {
        {"the player's item that is not droppable", player, 1, 1, 2, 0, false, true},
        {"the player's no-stack item", player, 1, 1, 2, 0, true, true},
        {"the container's no-stack item", chest, 2, 1, 1, 0, true, true},
        {"the container's item that is not droppable", chest, 2, 1, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->floatingTexts[0].clear();
        const int32_t fromSlot = c.from == player ? 2 : 1;
        put(*c.from, fromSlot, kQuestNote, 1).noDrop = c.noStack ? 1 : 0;
        dragAndDrop(cellPixel(c.fromPanel, c.fromCell), cellPixel(c.toPanel, c.toCell));
        EXPECT_EQ(saidNotDroppable(*view), c.refused);
        EXPECT_EQ(countIn(*c.from, fromSlot), c.refused ? 1 : 0);
        EXPECT_EQ(gui->dragSlot, -1);
        c.from->inventory[static_cast<size_t>(fromSlot)].count = 0;
        player->inventory[1].count = 0;
    }
}

TEST_F(InventoryDragDrop, TheSkillListGivesSkillsToTheQuickBarAndTakesOnlySkillsBack) {
    runFrame();
    ASSERT_EQ(player->inventory[201].itemTypeId, kFireball);
    // From the list onto the quick bar: the skill is there too.
    dragAndDrop(cellPixel(2, 0), cellPixel(0, 0));
    EXPECT_EQ(player->inventory[151].itemTypeId, kFireball);
    EXPECT_EQ(countIn(*player, 151), 1);
    // From the list into the bag: nothing.
    dragAndDrop(cellPixel(2, 1), cellPixel(1, 0));
    EXPECT_EQ(countIn(*player, 1), 0);
    // Back from the quick bar: the skill leaves the quick bar.
    dragAndDrop(cellPixel(0, 0), cellPixel(2, 2));
    EXPECT_EQ(countIn(*player, 151), 0);
    EXPECT_EQ(player->inventory[151].linkedSlot, -1);
}

// An ordinary item dragged from the quick bar onto the skill list must not be lost: its
// stack stays in the bag and the quick slot keeps showing it.
TEST_F(InventoryDragDrop, AnOrdinaryQuickBarItemDroppedOnTheSkillListStays) {
    put(*player, 5, kApple, 4);
    link(152, 5);
    put(*player, 154, kTorch, 1);  // held by the quick slot itself
    runFrame();
    dragAndDrop(cellPixel(0, 1), cellPixel(2, 0));
    EXPECT_EQ(countIn(*player, 5), 4);
    EXPECT_EQ(player->inventory[152].linkedSlot, 5);
    EXPECT_EQ(countIn(*player, 152), 4);
    dragAndDrop(cellPixel(0, 3), cellPixel(2, 1));
    EXPECT_EQ(countIn(*player, 154), 1);
    EXPECT_EQ(gui->dragSlot, -1);
}

TEST_F(InventoryDragDrop, APageTabTakesTheDraggedStackIntoItsPage) {
    Actor* chest = makeOtherActor(5);
    args.otherActorId = chest->id;
    put(*chest, 0, kTorch, 2, 1.5f);
    put(*player, 1, kApple, 3);
    runFrame();
    const InventoryPanel& bag = gui->inventoryPanels[1];
    auto tabPixel = [&](int page) {
        return std::pair<int, int>{static_cast<int>(bag.x * 1024.0f) - 5 + 50 * page + 32,
                                   static_cast<int>(bag.y * 768.0f) - 20};
    };
    // From the container onto the "Crafting" tab: shown at once, the whole stack lands there.
    press(cellPixel(2, 0));
    moveTo(tabPixel(2));  // the drag starts in this frame's container pass, after the tabs
    moveTo({tabPixel(2).first + 1, tabPixel(2).second});
    EXPECT_EQ(gui->inventoryPage, 2);
    release(tabPixel(2));
    EXPECT_EQ(countIn(*chest, 0), 0);
    const int32_t slot = player->findItemSlot(kTorch);
    EXPECT_GE(slot, 101);
    EXPECT_LE(slot, 150);
    EXPECT_FLOAT_EQ(player->inventory[static_cast<size_t>(slot)].amount, 1.5f);
    // The player's own stack onto the "Messages" tab: into that page.
    gui->inventoryPage = 0;
    runFrame();
    press(cellPixel(1, 0));
    moveTo(tabPixel(1));
    release(tabPixel(1));
    EXPECT_EQ(countIn(*player, 1), 0);
    const int32_t apples = player->findItemSlot(kApple);
    EXPECT_GE(apples, 51);
    EXPECT_LE(apples, 100);
}

class InventoryWorldDrop : public InventoryFixture {
protected:
    void SetUp() override {
        InventoryFixture::SetUp();
        if (HasFatalFailure()) return;
        view->setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        ASSERT_NE(world->freeLine, nullptr);
        world->freeLine->reset(world);
        world->freeLine->FreeLineAddLine(-3.0f, -20.0f, -3.0f, 20.0f, -1, 0, 0);
        player->x = 6.0f;
        player->y = 0.0f;
        itemTypes.find(kQuestNote)->droppable = false;
    }
    int32_t itemsOnGround(int32_t itemTypeId) {
        int32_t n = 0;
        for (int32_t id = 1; id < 100; ++id)
            if (Actor* a = world->getActor(id); a && a->type == ActorItem && a->itemTypeId == itemTypeId && !a->removeRequested)
                n += a->itemCount;
        return n;
    }
    const std::pair<int, int> kWorldPoint{512, 384};  // over no panel
};

TEST_F(InventoryWorldDrop, ABlockedDropKeepsTheItemOnTheMouseUntilAFreeOne) {
    put(*player, 1, kApple, 3);
    runFrame();
    player->x = -6.0f;  // the wall lies between the player and the point
    press(cellPixel(1, 0));
    moveTo(kWorldPoint);
    EXPECT_EQ(view->requestedCursor(), 13);
    EXPECT_TRUE(release(kWorldPoint)) << "a drag still takes the frame";
    EXPECT_EQ(gui->dragSlot, 1);
    EXPECT_EQ(countIn(*player, 1), 3);
    EXPECT_EQ(itemsOnGround(kApple), 0);
    player->x = 6.0f;
    moveTo({kWorldPoint.first + 3, kWorldPoint.second});
    EXPECT_EQ(view->requestedCursor(), 0);
    // With the split key the quantity question asks with the verb "Drop"; the test's yes
    // drops one.
    const int32_t splitKey = getOptions().keyBindings[kBindSplitStack] & 0xFF;
    boxes.clear();
    release({kWorldPoint.first + 3, kWorldPoint.second}, [&] { view->keys[static_cast<size_t>(splitKey)] = true; });
    view->keys[static_cast<size_t>(splitKey)] = false;
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].rfind("Drop: ", 0), 0u);
    EXPECT_EQ(gui->dragSlot, -1);
    EXPECT_EQ(countIn(*player, 1), 2);
    EXPECT_EQ(itemsOnGround(kApple), 1);
}

TEST_F(InventoryWorldDrop, ItemsThatMayNotLeaveAreRefusedInTheWorld) {
    Actor* trader = makeOtherActor(6);
    struct Case {
        const char* name;
        int32_t itemTypeId;
        bool noStack;
        bool trading;
    };
    const Case cases[] = {
        {"not droppable", kQuestNote, false, false},
        {"no-stack", kApple, true, false},
        {"while trading", kApple, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        args.tradeMode = c.trading;
        args.otherActorId = c.trading ? trader->id : -1;
        view->floatingTexts[0].clear();
        put(*player, 1, c.itemTypeId, 1).noDrop = c.noStack ? 1 : 0;
        runFrame();
        press(cellPixel(1, 0));
        moveTo(kWorldPoint);
        EXPECT_EQ(view->requestedCursor(), 13);
        release(kWorldPoint);
        EXPECT_TRUE(saidNotDroppable(*view));
        EXPECT_EQ(gui->dragSlot, -1);
        EXPECT_EQ(countIn(*player, 1), 1);
        EXPECT_EQ(itemsOnGround(c.itemTypeId), 0);
    }
}

TEST_F(InventoryWorldDrop, AGroundItemReleasedOverACellGoesThere) {
    runFrame();
    Actor* item = world->createItemOnGround(kTorch, 2, 1.5, 0.0, 0.0, 0.0);
    ASSERT_NE(item, nullptr);
    args.worldDragItemId = item->id;
    release(cellPixel(1, 4));
    EXPECT_EQ(countIn(*player, 5), 2);
    EXPECT_FLOAT_EQ(player->inventory[5].amount, 1.5f);
    EXPECT_TRUE(item->removeRequested);
}

TEST_F(InventoryDragDrop, TradingDragsGoToTheTradeRules) {
    Actor* trader = makeOtherActor(6);
    args.otherActorId = trader->id;
    args.tradeMode = true;
    itemTypes.find(kApple)->cost = 4;
    trader->setVariable(VarMoney, 100.0);
    put(*player, 1, kApple, 2);
    put(*trader, 0, kTorch, 1);
    getSinglePlayer().conversationPartner = trader->id;
    runFrame();
    // The player's item released anywhere over the trader's list sells: the "Sell"
    // question (the test answers yes: one item) and the sale.
    boxes.clear();
    dragAndDrop(cellPixel(1, 0), cellPixel(2, 7));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].rfind("Sell: ", 0), 0u);
    EXPECT_EQ(countIn(*player, 1), 1);
    EXPECT_EQ(trader->countItems(kApple), 1);
    EXPECT_EQ(gui->dragSlot, -1);
}

// The trader's goods are bought, never taken: released over a page tab they stay the
// trader's (the tab only shows its page).
TEST_F(InventoryDragDrop, ATradersItemOverAPageTabIsNotTakenForNothing) {
    Actor* trader = makeOtherActor(6);
    args.otherActorId = trader->id;
    args.tradeMode = true;
    put(*trader, 0, kTorch, 2);
    runFrame();
    gui->dragSlot = 0;  // a drag from the trader's list
    gui->dragPanel = 2;
    const InventoryPanel& bag = gui->inventoryPanels[1];
    const std::pair<int, int> tab{static_cast<int>(bag.x * 1024.0f) - 5 + 50 + 32, static_cast<int>(bag.y * 768.0f) - 20};
    moveTo(tab);
    EXPECT_EQ(gui->inventoryPage, 1);
    release(tab);
    EXPECT_EQ(gui->dragSlot, -1);
    EXPECT_EQ(countIn(*trader, 0), 2);
    EXPECT_EQ(player->countItems(kTorch), 0);
}

} // namespace
} // namespace inventorytest
