// The inventory: giving with stacking and pages, food and money, a full player, pickup and
// drop scripts, quick-slot links through moves and swaps, removal with carry-over and the
// wielded flag, drops (spot search, 16-bit split) and the kept stacks of dropAllItems.
#include <gtest/gtest.h>

#include "ActorFixture.h"
#include "actor/Inventory.h"
#include "content/Level.h"
#include "gui/FerrowsGUI.h"
#include "script/ScriptRuntime.h"

namespace actortest {
namespace {

// Fixture shared by the inventory tests: item type 5 is stackable and type 6 is not, and script
// text is recorded in scriptRuns rather than run.
class InventoryTest : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        // Each script run is recorded as "target:text", so a pickup by actor 0 of a script "pick"
        // shows up as "0:pick". Returning true reports the run as handled.
        scripthooks::setTextRunner([this](int32_t target, const std::string& text, int32_t) {
            scriptRuns.push_back(std::to_string(target) + ":" + text);
            return true;
        });
        // No actor is the single player until makePlayer sets the id; TearDown puts back -1, so
        // the player of one test does not carry over into the next.
        getSinglePlayer().playerId = -1;
        ItemType& stackable = addItemType(5, "Arrow", "Arrows");
        stackable.stackable = true;
        addItemType(6, "Sword", "Swords");
    }
    void TearDown() override {
        scripthooks::setTextRunner({});
        getSinglePlayer().gui = nullptr;
        getSinglePlayer().playerId = -1;
        ActorFixture::TearDown();
    }
    // The player is the bot with id 0, so script targets for the player read "0:".
    Actor* makePlayer() {
        Actor* player = make(0, ActorBot);
        getSinglePlayer().playerId = 0;
        return player;
    }
    // The argument order differs from ActorGiveItem, where effects comes before noDrop; the two
    // fixed arguments are always -1 and 0.0. The result is the slot used, or -1 when nothing was
    // stored.
    int32_t give(Actor* actor, int32_t type, int32_t count, int32_t wanted = -1, double amount = 1.0,
                 bool noDrop = false, bool effects = false) {
        return ActorGiveItem(actor, type, count, wanted, effects, noDrop, -1, amount, 0.0);
    }
    // Reads the raw slot without following a quick-slot link, unlike getInventorySlot.
    int32_t countAt(Actor* actor, int32_t slot) { return actor->inventory[static_cast<size_t>(slot)].count; }
    // Dropped items show up as actors of type ActorItem, listed in the order of world_->actors.
    std::vector<Actor*> itemActors() {
        std::vector<Actor*> items;
        for (Actor* actor : world_->actors)
            if (actor && actor->type == ActorItem) items.push_back(actor);
        return items;
    }
    std::vector<std::string> scriptRuns;
};

// Each case first puts 3 of the type into slot 12, then gives 5 more with no wanted slot. A join
// ends in slot 12 with 3 + 5 = 8. Any other case takes the first free slot, 0, and slot 12 keeps
// 3.
TEST_F(InventoryTest, StacksJoinOnlyWhenStackableWholeAmountDroppableAndNotRandom) {
    ItemType& random = addItemType(7, "Loot", "Loot");
    random.stackable = true;
    random.randomItemFromCategory = {"food"};
    struct Case {
        const char* name;
        int32_t type;
        double amount;
        bool noDrop;
        int32_t expectedSlot;
        int32_t expectedCountIn12;
    };
    const Case cases[] = {
        {"stackable joins", 5, 1.0, false, 12, 8},
        {"amount below 1 takes a free slot", 5, 0.5, false, 0, 3},
        {"no-drop never stacks", 5, 1.0, true, 0, 3},
        {"not stackable", 6, 1.0, false, 0, 3},
    };
    // Each case makes its bot again with id 3, so every case starts from the state that make
    // gives.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* bot = make(3, ActorBot);
        ASSERT_EQ(give(bot, c.type, 3, 12), 12);
        EXPECT_EQ(give(bot, c.type, 5, -1, c.amount, c.noDrop), c.expectedSlot);
        EXPECT_EQ(countAt(bot, 12), c.expectedCountIn12);
    }
    // A random-category item joins only the stack in the wanted slot.
    Actor* bot = make(4, ActorBot);
    // With no wanted slot, the second give goes to slot 0 even though slot 12 holds the same
    // stackable type. With wanted slot 12 it joins, and 2 + 1 gives 3.
    ASSERT_EQ(give(bot, 7, 2, 12), 12);
    EXPECT_EQ(give(bot, 7, 1), 0);
    EXPECT_EQ(give(bot, 7, 1, 12), 12);
    EXPECT_EQ(countAt(bot, 12), 3);
    EXPECT_EQ(bot->inventory[12].amount, 2.0f); // the amounts add up
}

// A player's item with default tab 1 fills slots from 100 downward. The first 50 take slots 100 to
// 51, the 51st goes to slot 0 and the 52nd to slot 1.
TEST_F(InventoryTest, PlayerFillsThePageFromTheTopThenSlotZeroThenTheBag) {
    addItemType(8, "Ring", "Rings").defaultTab = 1;
    Actor* player = makePlayer();
    EXPECT_EQ(give(player, 8, 1), 100);
    EXPECT_EQ(give(player, 8, 1), 99);
    // These 48 gives fill slots 98 to 51.
    for (int32_t i = 0; i < 48; ++i) give(player, 8, 1);
    EXPECT_EQ(give(player, 8, 1), 0);
    EXPECT_EQ(give(player, 8, 1), 1);
    // Another actor takes the first free slot.
    Actor* bot = make(2, ActorBot);
    EXPECT_EQ(give(bot, 8, 1), 0);
}

// The player gets nothing stored for food and money; the result is -1. Food adds 2 × 15 = 30 to
// 100, giving 130, and money adds 3 × 2 = 6.
TEST_F(InventoryTest, OnlyThePlayerUsesUpFoodAndMoney) {
    addItemType(9, "Bread", "Bread").foodAmount = 15;
    addItemType(10, "Coin", "Coins").moneyAmount = 2;
    Actor* player = makePlayer();
    player->setVariable(VarFood, 100);
    // Only sounds at positions past this count in playingSounds are compared. This relies on new
    // sounds being listed after the older ones.
    const size_t soundsBefore = getSoundEngine().playingSounds().size(); // other tests' sounds
    EXPECT_EQ(give(player, 9, 2), -1);
    EXPECT_DOUBLE_EQ(player->getVariable(VarFood), 130.0);
    EXPECT_EQ(give(player, 10, 3), -1);
    EXPECT_DOUBLE_EQ(player->getVariable(VarMoney), 6.0);
    EXPECT_FALSE(player->hasAnyItem());
    std::vector<std::string> names;
    size_t index = 0;
    for (const auto& [id, sound] : getSoundEngine().playingSounds())
        if (index++ >= soundsBefore) names.push_back(sound.name);
    EXPECT_EQ(names, (std::vector<std::string>{"eat", "cash"}));

    // A bot stores the same bread as a normal stack in slot 0.
    Actor* bot = make(1, ActorBot);
    EXPECT_EQ(give(bot, 9, 2), 0);
    EXPECT_EQ(bot->countItems(9), 2);
}

// A player with every slot from 0 to kLastBagSlot taken says it cannot carry the item. Each
// unstackable item given becomes its own item actor with count 1, at the player's position (4,
// -2).
TEST_F(InventoryTest, FullPlayerSaysSoAndTheItemsLandBesideItOthersAppendFrom201) {
    Actor* player = makePlayer();
    player->setPosition(4.0f, -2.0f);
    for (int32_t i = 0; i <= kLastBagSlot; ++i) ASSERT_GE(give(player, 6, 1, i), 0);
    EXPECT_EQ(give(player, 6, 2), -1);
    ASSERT_EQ(player->speechLines.size(), 1u);
    EXPECT_EQ(player->speechLines[0].text, "I cannot carry this item.");
    const std::vector<Actor*> items = itemActors();
    ASSERT_EQ(items.size(), 2u);
    for (const Actor* item : items) {
        EXPECT_EQ(item->itemTypeId, 6);
        EXPECT_EQ(item->itemCount, 1);
        EXPECT_FLOAT_EQ(item->x, 4.0f);
        EXPECT_FLOAT_EQ(item->y, -2.0f);
    }

    Actor* bot = make(2, ActorBot);
    // A full bot gets no message; its items are appended at slot 201, then 202, and an appended
    // slot has no quick-slot link.
    for (int32_t i = 0; i <= kLastBagSlot; ++i) ASSERT_GE(give(bot, 6, 1, i), 0);
    EXPECT_EQ(give(bot, 6, 1), 201);
    EXPECT_EQ(give(bot, 6, 1), 202);
    EXPECT_EQ(bot->inventory[201].linkedSlot, -1);
}

// The gem is a stackable collectible with pickup and drop scripts. Giving 3 with effects runs the
// pickup script once per item, starts the "pickup" sound and marks the slot as new in the GUI.
TEST_F(InventoryTest, PickupEffectsAndDropScriptsBelongToThePlayer) {
    ItemType& gem = addItemType(11, "Gem", "Gems");
    gem.stackable = true;
    gem.pickupScript = "pick";
    gem.dropScript = "drop";
    gem.colletibleCount = 1;
    FerrowsGUI gui;
    getSinglePlayer().gui = &gui;
    Actor* player = makePlayer();
    const int32_t slot = give(player, 11, 3, -1, 1.0, false, true);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(scriptRuns, (std::vector<std::string>{"0:pick", "0:pick", "0:pick"}));
    EXPECT_TRUE(getSoundEngine().isDefinitionPlaying("pickup"));
    EXPECT_EQ(gui.newItemSlots(), std::vector<int32_t>{slot});
    // Level 0 to 1 of the default level table: the experience is a fiftieth of the step.
    const int32_t points = static_cast<int32_t>(
        (InfoHandler::getLevel(1).xpRequirement - InfoHandler::getLevel(0).xpRequirement) * 0.02);
    if (points > 0) {
        ASSERT_FALSE(view_->textMessages.empty());
        EXPECT_EQ(view_->textMessages.back().text, "Gem found: " + std::to_string(points) + " xp!");
    }
    // The sound is not started twice while it plays.
    give(player, 11, 1, -1, 1.0, false, true);
    int32_t pickups = 0;
    for (const auto& [id, sound] : getSoundEngine().playingSounds()) pickups += sound.name == "pickup";
    EXPECT_EQ(pickups, 1);

    scriptRuns.clear();
    // Removing 2 of the player's gems runs the drop script once per item.
    player->removeItemsFromSlot(&player->inventory[static_cast<size_t>(slot)], 2, -1.0);
    EXPECT_EQ(scriptRuns, (std::vector<std::string>{"0:drop", "0:drop"}));

    // scriptRuns is cleared before the bot's give, so the empty check covers the bot's pickup with
    // effects as well as its removal.
    scriptRuns.clear();
    Actor* bot = make(5, ActorBot);
    const int32_t botSlot = give(bot, 11, 2, -1, 1.0, false, true);
    bot->removeItemsFromSlot(&bot->inventory[static_cast<size_t>(botSlot)], 0, -1.0);
    EXPECT_TRUE(scriptRuns.empty());
}

// Giving with wanted slot 160 stores the stack in a bag slot and makes slot 160 a link to it.
// getInventorySlot follows that link.
TEST_F(InventoryTest, QuickSlotLinksFollowTheirStacks) {
    Actor* player = makePlayer();
    const int32_t bagSlot = give(player, 6, 1, 160);
    ASSERT_GE(bagSlot, 0);
    EXPECT_LE(bagSlot, kLastBagSlot);
    EXPECT_EQ(player->inventory[160].linkedSlot, bagSlot);
    EXPECT_EQ(player->getInventorySlot(160), &player->inventory[static_cast<size_t>(bagSlot)]);

    // Dragging the quick slot into the bag moves the linked stack and empties the quick slot.
    player->moveInventoryItem(160, 30);
    EXPECT_EQ(countAt(player, 30), 1);
    EXPECT_EQ(player->inventory[30].itemTypeId, 6);
    EXPECT_LE(countAt(player, bagSlot), 0);
    EXPECT_EQ(player->inventory[160].linkedSlot, -1);
    EXPECT_EQ(player->inventory[160].count, 0);

    // A swap of two bag stacks: each link follows its stack.
    ASSERT_EQ(give(player, 5, 4, 10), 10);
    // Links 151 to 10 (arrows) and 152 to 30 (sword). After that, moving 10 onto 30 swaps the two
    // stacks.
    player->moveInventoryItem(10, 151);
    player->moveInventoryItem(30, 152);
    player->moveInventoryItem(10, 30);
    EXPECT_EQ(player->inventory[30].itemTypeId, 5);
    EXPECT_EQ(player->inventory[10].itemTypeId, 6);
    EXPECT_EQ(player->getInventorySlot(151)->itemTypeId, 5);
    EXPECT_EQ(player->getInventorySlot(152)->itemTypeId, 6);

    // A stack moved into an empty slot takes its links along; merging joins wielded flags.
    player->moveInventoryItem(30, 40);
    EXPECT_EQ(player->inventory[151].linkedSlot, 40);
    ASSERT_EQ(give(player, 5, 2, 41, 1.0, false), 41);
    player->inventory[41].wielded = 1;
    player->moveInventoryItem(41, 40);
    EXPECT_EQ(countAt(player, 40), 6);
    EXPECT_EQ(player->inventory[40].wielded, 1);
    EXPECT_EQ(countAt(player, 41), 0);
    EXPECT_EQ(player->inventory[41].itemTypeId, -1);
}

// A link to an empty slot resolves to nullptr and is reset to -1. ensureInventorySize(160) makes
// slots 155 and 156 indexable.
TEST_F(InventoryTest, LinkThatFindsNothingIsResetAndALoopOfLinksEnds) {
    Actor* bot = make(1, ActorBot);
    bot->ensureInventorySize(160);
    bot->inventory[155].linkedSlot = 20;
    EXPECT_EQ(bot->getInventorySlot(155), nullptr);
    EXPECT_EQ(bot->inventory[155].linkedSlot, -1);
    // Links read from a damaged file may point at each other.
    bot->inventory[155].linkedSlot = 156;
    bot->inventory[156].linkedSlot = 155;
    // The loop 155 → 156 → 155 returns nullptr instead of following the links forever; indexes out
    // of range also give nullptr.
    EXPECT_EQ(bot->getInventorySlot(155), nullptr);
    EXPECT_EQ(bot->getInventorySlot(-1), nullptr);
    EXPECT_EQ(bot->getInventorySlot(9999), nullptr);
}

// Removal starts from the higher slot. Removing 7 takes all 5 from slot 40, which keeps its type
// 6, and carries the other 2 over to slot 20: 5 − 2 = 3.
TEST_F(InventoryTest, RemovalByTypeWalksDownWithCarryOverAndPassesTheWieldedFlagOn) {
    ItemType& shield = addItemType(12, "Shield", "Shields");
    shield.armor = 2.0f;
    Actor* bot = make(1, ActorBot);
    ASSERT_EQ(give(bot, 6, 5, 20), 20);
    ASSERT_EQ(give(bot, 6, 5, 40), 40);
    bot->removeItemsOfType(6, 7, 0.0);
    EXPECT_EQ(countAt(bot, 40), 0);
    EXPECT_EQ(bot->inventory[40].itemTypeId, 6);
    EXPECT_EQ(countAt(bot, 20), 3);

    ASSERT_EQ(give(bot, 12, 1, 50), 50);
    ASSERT_EQ(give(bot, 12, 1, 60), 60);
    // Wielding the shield in slot 60 adds its armor of 2.0.
    bot->wieldItem(&bot->inventory[60], true, false);
    EXPECT_DOUBLE_EQ(bot->getVariable(VarArmor), 2.0);
    // The removed unit comes from slot 60. Its wielded flag passes to the remaining shield in slot
    // 50, and the armor stays at 2.0.
    bot->removeItemsOfType(12, 1, 0.0);
    EXPECT_EQ(bot->inventory[60].wielded, 0);
    EXPECT_EQ(bot->inventory[50].wielded, 1);
    EXPECT_DOUBLE_EQ(bot->getVariable(VarArmor), 2.0);
    // The last stack going unwields.
    bot->inventory[50].wielded = 0;
    bot->wieldItem(&bot->inventory[50], true, false);
    EXPECT_DOUBLE_EQ(bot->getVariable(VarArmor), 4.0);
    bot->removeItemsOfType(12, 1, 0.0);
    EXPECT_DOUBLE_EQ(bot->getVariable(VarArmor), 2.0);
    EXPECT_EQ(bot->inventory[50].wielded, 0);
}

// dropAllItems drops only slot 3. The no-drop stack in slot 4 and the editor-only stack in slot 5
// stay. It returns true when something was dropped and false when only kept stacks are left.
TEST_F(InventoryTest, DropAllKeepsNoDropAndEditorOnlyStacks) {
    addItemType(13, "Map marker", "Map markers").onlyInEditor = true;
    Actor* bot = make(1, ActorBot);
    bot->setPosition(1.0f, 1.0f);
    give(bot, 6, 2, 3);
    give(bot, 5, 4, 4, 1.0, true);
    give(bot, 13, 1, 5);
    EXPECT_TRUE(bot->dropAllItems(false));
    EXPECT_EQ(countAt(bot, 3), 0);
    EXPECT_EQ(countAt(bot, 4), 4);
    EXPECT_EQ(countAt(bot, 5), 1);
    const std::vector<Actor*> items = itemActors();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->itemTypeId, 6);
    EXPECT_EQ(items[0]->itemCount, 2);
    EXPECT_FALSE(bot->dropAllItems(false));
}

// Drop spots are tested against the walls of the real index (walls only, no filters: an
// ownerless floor edge blocks too).
TEST_F(InventoryTest, DropSpotsStayOnTheBotsSideOfAWall) {
    // One vertical wall at x = 3, with the bot 0.1 to its left. Five searched drops must all land
    // at x ≤ 3.
    world_->freeLine->reset(world_);
    world_->freeLine->FreeLineAddLine(3.0f, -100.0f, 3.0f, 100.0f, -1, 1, 0);
    Actor* bot = make(1, ActorBot);
    bot->setPosition(2.9f, 5.0f);
    for (int round = 0; round < 5; ++round) {
        give(bot, 6, 1, 3);
        bot->dropItemFromSlot(3, -1, kDropSpotSearch, kDropSpotSearch, -1.0);
    }
    const std::vector<Actor*> items = itemActors();
    ASSERT_EQ(items.size(), 5u);
    for (const Actor* item : items) EXPECT_LE(item->x, 3.0f);

    // Walled in on every side: the bot's own spot.
    for (float at : {2.89f, 2.91f}) world_->freeLine->FreeLineAddLine(at, 4.0f, at, 6.0f, -1, 1, 0);
    for (float at : {4.99f, 5.01f}) world_->freeLine->FreeLineAddLine(2.0f, at, 4.0f, at, -1, 1, 0);
    give(bot, 6, 1, 3);
    const int32_t walled = bot->dropItemFromSlot(3, -1, kDropSpotSearch, kDropSpotSearch, -1.0);
    ASSERT_NE(world_->getActor(walled), nullptr);
    EXPECT_FLOAT_EQ(world_->getActor(walled)->x, 2.9f);
    EXPECT_FLOAT_EQ(world_->getActor(walled)->y, 5.0f);
}

// With every temporary path-finder slot taken, the drop falls back to the bot's position (3, 5).
TEST_F(InventoryTest, DropSpotFallsBackToTheActorAndLargeDropsAreSplit) {
    Actor* bot = make(1, ActorBot);
    bot->setPosition(3.0f, 5.0f);
    // With every temporary slot of the path finder taken, no spot is reachable.
    for (int32_t i = 0; i < PathFinder::kTemporarySlots; ++i) world_->pathFinder.insertTemporaryNode(3.0f, 5.0f);
    // 70000 arrows split into 65535 and 70000 − 65535 = 4465. The amounts of the two items add
    // back up to 70000, and the returned id is the first item's.
    give(bot, 5, 70000, 7, 70000.0);
    const int32_t first = bot->dropItemFromSlot(7, -1, kDropSpotSearch, kDropSpotSearch, -1.0);
    const std::vector<Actor*> items = itemActors();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(first, items[0]->id);
    EXPECT_EQ(items[0]->itemCount, 65535);
    EXPECT_EQ(items[1]->itemCount, 70000 - 65535);
    EXPECT_DOUBLE_EQ(items[0]->itemAmount + items[1]->itemAmount, 70000.0);
    for (const Actor* item : items) {
        EXPECT_FLOAT_EQ(item->x, 3.0f);
        EXPECT_FLOAT_EQ(item->y, 5.0f);
    }
    // The emptied slot keeps its item type 5.
    EXPECT_EQ(countAt(bot, 7), 0);
    EXPECT_EQ(bot->inventory[7].itemTypeId, 5);
    // Nothing at the index, or a count of 0.
    EXPECT_EQ(bot->dropItemFromSlot(7, -1, 0.0, 0.0, -1.0), -1);
    give(bot, 6, 1, 8);
    EXPECT_EQ(bot->dropItemFromSlot(8, 0, 0.0, 0.0, -1.0), -1);
    EXPECT_EQ(countAt(bot, 8), 1);
}

// The two stacks count as 2 + 3 = 5. The no-drop stack still counts, and findItemSlot returns slot
// 4 rather than 9.
TEST_F(InventoryTest, CountingFindingAndAmmunitionChoices) {
    Actor* bot = make(1, ActorBot);
    EXPECT_FALSE(bot->hasAnyItem());
    give(bot, 6, 2, 9);
    give(bot, 6, 3, 4, 1.0, true);
    EXPECT_TRUE(bot->hasAnyItem());
    EXPECT_EQ(bot->countItems(6), 5);
    EXPECT_TRUE(bot->hasItemOfType(6));
    EXPECT_FALSE(bot->hasItemOfType(5));
    EXPECT_EQ(bot->findItemSlot(6), 4);
    EXPECT_EQ(bot->findItemSlot(5), -1);
    // Asking for the ammo index of type 6 gives 0 and leaves an entry for 6 in the map.
    // setSelectedAmmoMap then replaces what is stored.
    EXPECT_EQ(bot->getSelectedAmmoIndex(6), 0);
    EXPECT_EQ(bot->getSelectedAmmoMap().count(6), 1u);
    bot->setSelectedAmmoMap({{6, 2}});
    EXPECT_EQ(bot->getSelectedAmmoIndex(6), 2);
    // Bad arguments store nothing.
    EXPECT_EQ(give(bot, -1, 1), -1);
    EXPECT_EQ(give(bot, 6, 0), -1);
    EXPECT_EQ(give(bot, 99, 1), -1);
    EXPECT_EQ(bot->countItems(6), 5);
}

} // namespace
} // namespace actortest
