#pragma once
// A trade in a running game for the trading tests: the GUI tests' game (GuiObjectFixture)
// with a trader bot (id 5, a race whose merchantProfit the test sets), item types made
// here, the karma settings and the session's trade state restored afterwards, and "cash"
// playable through the real sound engine.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "GuiObjectFixture.h"
#include "actor/ActorRecords.h"
#include "actor/Inventory.h"
#include "content/ItemType.h"
#include "sound/SoundEngine.h"
#include "support/SoundsForTests.h"

namespace tradetest {

class TradeFixture : public guiobjecttest::GuiObjectFixture {
protected:
    static constexpr int32_t kTraderId = 5;
    static constexpr int32_t kTraderRace = 1;

    void SetUp() override {
        GuiObjectFixture::SetUp();
        if (HasFatalFailure()) return;
        savedShopKarma_ = getModConfig().shopKarma;
        savedKarmaEffect_ = getModConfig().karmaShopEffect;
        getModConfig().shopKarma = "Karma";
        getModConfig().karmaShopEffect = 0.0;
        raceTable.resize(2);
        raceTable[kTraderRace].isPlaceholder = false;
        raceTable[kTraderRace].id = kTraderRace;
        raceTable[kTraderRace].name = "merchant";
        raceTable[kTraderRace].visibleName = "Merchant";
        raceTable[kTraderRace].defaultHealth = 100.0f;
        raceTable[kTraderRace].merchantProfit = 0.5f;
        trader = world->createActorInSlot(kTraderId, ActorBot);
        trader->raceId = kTraderRace;
        trader->setVariable(VarHealth, 100.0);
        itemTypes.clear();
        testsupport::playableSoundsForTests({"cash", "pickup"});
    }

    void TearDown() override {
        SinglePlayer& session = getSinglePlayer();
        session.globalFlags.clear();
        session.conversationPartner = -1;
        session.startedFromEditor = 0;
        getModConfig().shopKarma = savedShopKarma_;
        getModConfig().karmaShopEffect = savedKarmaEffect_;
        getSoundEngine().releaseAll();
        GuiObjectFixture::TearDown();
        itemTypes.clear();
    }

    // An item type found by its section name ("Apple", plural "Apples") that costs `cost`.
    ItemType& goods(int32_t id, const std::string& name, int32_t cost, bool droppable = true) {
        ItemType record;
        record.id = id;
        record.name = name;
        record.sectionName = name;
        record.visibleName = name;
        record.visibleNamePlural = name + "s";
        record.cost = cost;
        record.droppable = droppable;
        record.stackable = true;
        return itemTypes.store(record);
    }
    // Puts `count` items of the type into the actor's slot (amount = count).
    void put(Actor& actor, int32_t slot, int32_t itemTypeId, int32_t count) {
        actor.ensureInventorySize(slot);
        InventorySlot& s = actor.inventory[static_cast<size_t>(slot)];
        s.itemTypeId = itemTypeId;
        s.count = count;
        s.amount = static_cast<float>(count);
        s.slotIndex = slot;
        s.noDrop = 0;
        s.linkedSlot = -1;
    }
    double money(const Actor& actor) const { return actor.getVariable(VarMoney); }
    void setKarma(double karma) { getSinglePlayer().setGlobalFlag("Karma", karma); }
    int32_t soundsNamed(const std::string& name) const {
        int32_t n = 0;
        for (const auto& entry : getSoundEngine().playingSounds()) n += entry.second.name == name ? 1 : 0;
        return n;
    }

    Actor* trader = nullptr;

private:
    std::string savedShopKarma_;
    double savedKarmaEffect_ = 0.0;
};

} // namespace tradetest
