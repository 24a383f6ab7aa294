// Trade prices over cost, the trader's profit, the item's reputation multiplier and the
// player's karma (with its clamps and rounding), unsellable items, the trader's slot
// order, and what a sale or purchase moves: items, amounts, money and the "cash" sound.
// Whatever takes wielded items away (removal, a drop, a trade) leaves every wielded stack
// with exactly one bonus.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "TradeFixture.h"

namespace tradetest {
namespace {

using TradeRules = TradeFixture;

struct PriceCase {
    const char* what;
    int32_t cost;
    float profit;
    float reputationMultiplier;
    double karmaEffect;
    double karma;
    float buy;
    float sell;
};

TEST_F(TradeRules, PricesFollowCostProfitAndKarma) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const PriceCase cases[] = {
        {"good karma", 100, 0.5f, 1.0f, 0.01, 20, 90, 50},
        {"bad karma", 100, 0.5f, 1.0f, 0.01, -50, 125, 50},
        {"very good karma is clamped", 100, 0.5f, 1.0f, 0.01, 200, 50, 50},
        {"very bad karma is clamped", 100, 0.5f, 1.0f, 0.01, -500, 150, 50},
        {"no karma effect", 100, 0.5f, 1.0f, 0.0, 1000, 100, 50},
        {"karma never set", 100, 0.5f, 1.0f, 0.01, 0, 100, 50},
        {"the multiplier scales karma", 100, 0.5f, 2.0f, 0.01, 20, 80, 50},
        {"a fraction is rounded up", 10, 0.5f, 1.0f, 0.01, 30, 9, 5},
        {"a sale pays at least 1", 1, 0.3f, 1.0f, 0.0, 0, 1, 1},
        {"free goods", 0, 0.5f, 1.0f, 0.01, 20, 0, 0},
        {"single-precision profit", 100, 0.65f, 1.0f, 0.0, 0, 100, 65},
        {"a broken karma effect counts as none", 100, 0.5f, 1.0f, nan, 20, 100, 50},
        {"a broken profit: cost, and the least sale", 100, std::numeric_limits<float>::infinity(), 1.0f, 0.01, 20,
         100, 1},
    };
    for (const PriceCase& c : cases) {
        SCOPED_TRACE(c.what);
        goods(10, "Apple", c.cost).reputationCostMultiplier = c.reputationMultiplier;
        raceTable[kTraderRace].merchantProfit = c.profit;
        getModConfig().karmaShopEffect = c.karmaEffect;
        getSinglePlayer().globalFlags.clear();
        if (c.karma != 0) setKarma(c.karma);
        EXPECT_EQ(getBuyPrice(10, *trader), c.buy);
        EXPECT_EQ(getSellPrice(10, *trader), c.sell);
    }
}

TEST_F(TradeRules, OnlyDroppableKnownItemsSellAndTheKarmaFlagIsTheModsOwn) {
    goods(10, "Ring", 100, false);
    EXPECT_EQ(getSellPrice(10, *trader), 0.0f);
    EXPECT_EQ(getBuyPrice(10, *trader), 100.0f); // it can still be bought
    EXPECT_EQ(getSellPrice(99, *trader), 0.0f);  // no such item type
    EXPECT_EQ(getBuyPrice(99, *trader), 0.0f);

    // The karma is read from the flag the mod names.
    goods(11, "Apple", 100);
    getModConfig().karmaShopEffect = 0.01;
    getModConfig().shopKarma = "Fame";
    setKarma(100); // "Karma" no longer counts
    EXPECT_EQ(getBuyPrice(11, *trader), 100.0f);
    getSinglePlayer().setGlobalFlag("Fame", 20);
    EXPECT_EQ(getBuyPrice(11, *trader), 90.0f);
}

TEST_F(TradeRules, TraderSlotsGoodsFirstQuestItemsLastDearerFirst) {
    goods(1, "Cheap", 5);
    goods(2, "Dear", 50);
    InventorySlot empty;
    empty.count = 0;
    InventorySlot cheap;
    cheap.itemTypeId = 1;
    cheap.count = 1;
    InventorySlot dear = cheap;
    dear.itemTypeId = 2;
    InventorySlot quest = dear;
    quest.noDrop = 1;
    InventorySlot unknown = cheap;
    unknown.itemTypeId = 77;
    struct Case {
        const char* what;
        const InventorySlot& a;
        const InventorySlot& b;
        bool before;
    } cases[] = {
        {"an empty slot never goes first", empty, cheap, false},
        {"goods before an empty slot", cheap, empty, true},
        {"two empty slots", empty, empty, false},
        {"goods before a no-stack slot", cheap, quest, true},
        {"a no-stack slot after goods, whatever the price", quest, cheap, false},
        {"dearer first", dear, cheap, true},
        {"cheaper not first", cheap, dear, false},
        {"equal prices keep their order", cheap, cheap, false},
        {"an unknown item type is not ordered by price", unknown, dear, false},
        {"nor against one", dear, unknown, false},
    };
    for (const Case& c : cases) EXPECT_EQ(compareTraderSlots(c.a, c.b), c.before) << c.what;
}

TEST_F(TradeRules, SellingMovesItemsAndMoneyAndPlaysCashOnce) {
    goods(10, "Apple", 24); // sells for 12 at a profit of 0.5
    put(*player, 3, 10, 8);
    player->setVariable(VarMoney, 10.0);
    trader->setVariable(VarMoney, 100.0);

    gui->sellItem(3, 5, *trader);
    EXPECT_EQ(money(*player), 70.0);
    EXPECT_EQ(money(*trader), 40.0);
    EXPECT_EQ(player->inventory[3].count, 3);
    EXPECT_EQ(trader->countItems(10), 5);
    EXPECT_EQ(soundsNamed("cash"), 1);
    for (const auto& entry : getSoundEngine().playingSounds()) {
        if (entry.second.name == "cash") {
            EXPECT_EQ(entry.second.actorId, kPlayerId);
        }
    }

    // Nothing at all for no quantity.
    for (int32_t quantity : {0, -2}) gui->sellItem(3, quantity, *trader);
    EXPECT_EQ(player->inventory[3].count, 3);
    EXPECT_EQ(money(*player), 70.0);
    EXPECT_EQ(soundsNamed("cash"), 1);

    // More than the slot holds sells what it holds, and is paid for that.
    gui->sellItem(3, 50, *trader);
    EXPECT_LE(player->inventory[3].count, 0);
    EXPECT_EQ(trader->countItems(10), 8);
    EXPECT_EQ(money(*player), 106.0);
    EXPECT_EQ(money(*trader), 4.0);
}

TEST_F(TradeRules, BuyingMovesItemsAndMoneyWithoutASound) {
    goods(10, "Apple", 10);
    getModConfig().karmaShopEffect = 0.01;
    setKarma(30); // 10 - 0.3 x 5 = 8.5: 9 each
    put(*trader, 0, 10, 7);
    player->setVariable(VarMoney, 50.0);
    trader->setVariable(VarMoney, 5.0);

    gui->buyItem(0, 3, *trader);
    EXPECT_EQ(money(*player), 23.0);
    EXPECT_EQ(money(*trader), 32.0);
    EXPECT_EQ(trader->inventory[0].count, 4);
    EXPECT_EQ(player->countItems(10), 3);
    EXPECT_EQ(soundsNamed("cash"), 0);

    // Into the cell the items were dragged to.
    gui->buyItem(0, 1, *trader, 42);
    EXPECT_EQ(player->inventory[42].itemTypeId, 10);
    EXPECT_EQ(player->inventory[42].count, 1);
    EXPECT_EQ(money(*player), 14.0);

    gui->buyItem(0, 0, *trader);
    EXPECT_EQ(trader->inventory[0].count, 3);
    EXPECT_EQ(money(*player), 14.0);
}

TEST_F(TradeRules, APartOfAUsedStackTakesOnlyItsShareOfTheAmount) {
    goods(10, "Torch", 10);
    put(*player, 1, 10, 3);
    player->inventory[1].amount = 2.5f; // half of the last torch burnt
    trader->setVariable(VarMoney, 100.0);

    gui->sellItem(1, 1, *trader);
    EXPECT_EQ(player->inventory[1].count, 2);
    EXPECT_FLOAT_EQ(player->inventory[1].amount, 1.5f);
    const int32_t slot = trader->findItemSlot(10);
    ASSERT_GE(slot, 0);
    EXPECT_FLOAT_EQ(trader->inventory[static_cast<size_t>(slot)].amount, 1.0f);

    // The rest of the stack takes the rest of the amount.
    gui->sellItem(1, 2, *trader);
    EXPECT_LE(player->inventory[1].count, 0);
    EXPECT_EQ(trader->countItems(10), 3);
    EXPECT_FLOAT_EQ(trader->inventory[static_cast<size_t>(slot)].amount, 2.5f);
}

// Shields worth 2 armour, in slots 1 to 3 of the player or the trader (1 each unless said,
// some wielded), then one way of taking shields away. Afterwards each actor's armour is 2
// for every wielded stack it still holds and the stacks marked wielded are as expected:
// an emptied wielded stack passes its flag (its bonus stays on) to one stack that was not
// wielded, else is unwielded; it never marks several stacks, nor one wielded already.
TEST_F(TradeRules, TakingWieldedItemsLeavesOneBonusPerWieldedStack) {
    constexpr int32_t kShield = 20;
    struct Case {
        const char* what;
        bool traderHolds;                  // else the player holds the stacks
        std::vector<int32_t> counts;       // slots 1, 2, 3 (0: empty)
        std::vector<int32_t> wieldedSlots;
        std::function<void()> take;
        std::vector<int32_t> wieldedAfter;  // the holder's slots marked wielded
    };
    const std::vector<Case> cases = {
        {"remove by type: the wielded last stack goes", false, {1, 1, 1}, {3},
         [this] { player->removeItemsOfType(kShield, 1, 1.0); }, {1}},
        {"remove by type: only wielded stacks are left", false, {1, 0, 1}, {1, 3},
         [this] { player->removeItemsOfType(kShield, 1, 1.0); }, {1}},
        {"remove by type: two of three", false, {1, 1, 1}, {3},
         [this] { player->removeItemsOfType(kShield, 2, 2.0); }, {1}},
        {"remove by type: all", false, {1, 1, 1}, {2, 3},
         [this] { player->removeItemsOfType(kShield, 3, 3.0); }, {}},
        {"remove from the wielded slot", false, {1, 1, 1}, {3},
         [this] { player->removeItemsFromSlot(&player->inventory[3], 0, -1.0); }, {}},
        {"drop the wielded stack", false, {1, 1, 1}, {3},
         [this] { player->dropItemFromSlot(3, -1, 2.0, 2.0, -1.0); }, {}},
        {"drop a part of the wielded stack", false, {1, 1, 2}, {3},
         [this] { player->dropItemFromSlot(3, 1, 2.0, 2.0, -1.0); }, {3}},
        {"sell the wielded stack", false, {1, 1, 1}, {3},
         [this] { gui->sellItem(3, 1, *trader); }, {}},
        {"buy the trader's wielded shield", true, {1, 1, 1}, {3},
         [this] { gui->buyItem(3, 1, *trader); }, {}},
        // The trader's shield lying out for sale goes into its free slot 0 for the frame;
        // giving it back takes the last stack, the wielded one.
        {"the trader's ground stock given back", true, {1, 1, 1}, {3},
         [this] {
             Actor* ground = world->createItemOnGround(kShield, 1, 1.0, 3.0, 3.0, 0.0);
             ASSERT_NE(ground, nullptr);
             ground->ownerId = trader->id;
             gui->beginTradeFrame(*trader, 0.016f);
             gui->settleGroundStock(*trader);
         },
         {0}},
    };
    ItemType& shield = goods(kShield, "Shield", 30);
    shield.stackable = false;
    shield.armor = 2.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Actor* actor : {player, trader}) {
            actor->inventory.clear();
            actor->setVariable(VarArmor, 0.0);
            actor->setVariable(VarMoney, 1000.0);
        }
        Actor& holder = c.traderHolds ? *trader : *player;
        for (int32_t slot = 1; slot <= 3; ++slot) {
            const int32_t count = c.counts[size_t(slot - 1)];
            if (count > 0) put(holder, slot, kShield, count);
        }
        for (int32_t slot : c.wieldedSlots) holder.wieldItem(&holder.inventory[size_t(slot)], true, false);
        ASSERT_EQ(holder.getVariable(VarArmor), 2.0 * double(c.wieldedSlots.size()));

        c.take();
        if (HasFatalFailure()) return;
        for (Actor* actor : {player, trader}) {
            std::vector<int32_t> wielded;
            for (size_t i = 0; i < actor->inventory.size(); ++i) {
                const InventorySlot& slot = actor->inventory[i];
                if (slot.itemTypeId == kShield && slot.count > 0 && slot.wielded) wielded.push_back(int32_t(i));
            }
            EXPECT_EQ(actor->getVariable(VarArmor), 2.0 * double(wielded.size())) << "actor " << actor->id;
            if (actor == &holder) {
                EXPECT_EQ(wielded, c.wieldedAfter);
            }
        }
        // The shields left on the ground go before the next case.
        for (Actor* actor : std::vector<Actor*>(world->actors))
            if (actor && actor->type == ActorItem) world->removeActor(actor);
        world_release_scheduled_actors();
    }
}

} // namespace
} // namespace tradetest
