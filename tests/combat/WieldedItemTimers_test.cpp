// Fuel: rates per minute, the wield rate only while wielded, refills from a carried fuel
// item, one stack burning out per frame with its script, its replacement and unwielding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CombatFixture.h"
#include "combat/WieldedItemTimers.h"
#include "content/ItemType.h"
#include "script/ScriptRuntime.h"

namespace {

using braintest::CombatFixture;

class FuelTest : public CombatFixture {
public:
    static constexpr int32_t kTorch = 30;
    static constexpr int32_t kOil = 31;
    static constexpr int32_t kStub = 32;
    static constexpr int32_t kCandle = 33;

    void SetUp() override {
        CombatFixture::SetUp();
        raceTable[1].availableWieldSlots = {1, 2};
        ItemType& torch = named(kTorch, "Torch");
        torch.wieldSlot = {2};
        torch.wieldConsumeFuelRate = 60.0f; // a unit a second while held
        torch.outOfFuelScript = "IF THEN say(\"Dark\")";
        torch.turnIntoWhenFuelConsumed = "Stub";
        torch.fuelItem = "Oil";
        named(kOil, "Oil");
        named(kStub, "Stub");
        named(kCandle, "Candle").consumeFuelRate = 30.0f; // half a unit a second, held or not
        scripthooks::setTextRunner([this](int32_t target, const std::string& text, int32_t other) {
            ran.push_back(text + " on " + std::to_string(target) + " by " + std::to_string(other));
            return true;
        });
        a = bot(1, 0.0f, 0.0f, 1, 1, false);
    }
    void TearDown() override {
        scripthooks::setTextRunner({});
        CombatFixture::TearDown();
    }
    ItemType& named(int32_t id, const std::string& name) {
        return addNamedItemType(id, name);
    }
    InventorySlot& slot(int32_t index) { return a->inventory[static_cast<size_t>(index)]; }
    void wield(int32_t index) { a->wieldItem(&slot(index), true, false); }

    Actor* a = nullptr;
    std::vector<std::string> ran;
};

TEST_F(FuelTest, RatesArePerMinuteAndTheWieldRateOnlyWhileWielded) {
    give(*a, 1, kTorch, 1);
    give(*a, 2, kCandle, 2);
    updateWieldedItemTimers(a, 0.5);
    EXPECT_FLOAT_EQ(slot(1).amount, 1.0f); // a torch in the bag keeps its fuel
    EXPECT_FLOAT_EQ(slot(2).amount, 1.75f);
    wield(1);
    updateWieldedItemTimers(a, 0.25);
    EXPECT_NEAR(slot(1).amount, 0.75f, 1e-5);
    EXPECT_NEAR(slot(2).amount, 1.625f, 1e-5);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(slot(1).count, 1);
    EXPECT_EQ(slot(2).count, 2);
}

TEST_F(FuelTest, CarriedFuelRefillsTheTorchBeforeItBurnsOut) {
    give(*a, 1, kTorch, 1);
    give(*a, 2, kOil, 2);
    wield(1);
    for (int i = 0; i < 3; ++i) updateWieldedItemTimers(a, 0.5);
    EXPECT_EQ(a->countItems(kOil), 1); // emptied once after a second, refilled by one flask
    EXPECT_NEAR(slot(1).amount, 0.5f, 1e-5);
    updateWieldedItemTimers(a, 0.5);
    EXPECT_EQ(a->countItems(kOil), 0);
    EXPECT_NEAR(slot(1).amount, 1.0f, 1e-5);
    EXPECT_EQ(slot(1).wielded, 1);
    EXPECT_TRUE(ran.empty());
    updateWieldedItemTimers(a, 1.0); // no fuel left
    EXPECT_EQ(a->countItems(kTorch), 0);
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(FuelTest, ABurntOutTorchRunsItsScriptTurnsIntoAStubAndIsPutAway) {
    give(*a, 1, kTorch, 1);
    wield(1);
    updateWieldedItemTimers(a, 0.5);
    EXPECT_TRUE(ran.empty());
    updateWieldedItemTimers(a, 0.6);
    EXPECT_EQ(ran, (std::vector<std::string>{"IF THEN say(\"Dark\") on 1 by 1"}));
    EXPECT_EQ(a->countItems(kTorch), 0);
    EXPECT_EQ(slot(1).itemTypeId, kStub);
    EXPECT_EQ(slot(1).count, 1);
    EXPECT_EQ(slot(1).amount, 1.0f);
    EXPECT_EQ(slot(1).wielded, 0);
}

TEST_F(FuelTest, AStackLosesOneItemAtATimeAndIsPutAway) {
    give(*a, 1, kTorch, 3); // amount 3: one unit per torch
    wield(1);
    updateWieldedItemTimers(a, 1.0);
    EXPECT_EQ(slot(1).count, 2);
    EXPECT_NEAR(slot(1).amount, 2.0f, 1e-5);
    EXPECT_EQ(slot(1).wielded, 0);
    EXPECT_EQ(a->countItems(kStub), 1); // the slot still holds torches: the stub goes elsewhere
}

TEST_F(FuelTest, OneStackBurnsOutPerFrame) {
    InfoHandler::getItemTypeIgnoringDifficulty(kCandle)->outOfFuelScript = "IF THEN out()";
    give(*a, 1, kCandle, 1);
    give(*a, 2, kCandle, 1);
    updateWieldedItemTimers(a, 2.0); // the first goes; the second waits, unburnt
    EXPECT_EQ(slot(1).count, 0);
    EXPECT_EQ(slot(2).count, 1);
    EXPECT_EQ(slot(2).amount, 1.0f);
    EXPECT_EQ(ran.size(), 1u);
    updateWieldedItemTimers(a, 2.0);
    EXPECT_EQ(slot(2).count, 0);
    EXPECT_EQ(ran.size(), 2u);
}

} // namespace
