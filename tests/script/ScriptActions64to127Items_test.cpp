// Actions 64-127 on items: wielding by name, giving and taking (random items resolved),
// item use, race changes keeping wielded marks, ground piles and every random item.
#include "ScriptActions64to127Fixture.h"
#include "combat/ScriptItems.h"
#include "content/Race.h"

namespace catalogtest {
namespace {

// Each test starts with apples (3, stackable), swords (4, wield slot 1) and a crate (9) that
// resolves, through one pick from the "fruit" random category, to apples. Recent random items are
// cleared in SetUp and TearDown, so every test begins with none recorded.
class ItemActions : public Actions64to127 {
protected:
    void SetUp() override {
        Actions64to127::SetUp();
        defineItem(3, "apple").stackable = true;
        defineItem(4, "sword").wieldSlot = {1};
        ItemType& crate = defineItem(9, "randomCrate");
        crate.randomItemFromCategory = {"fruit"};
        crate.randomItemFromCategoryCounts = {1};
        // The only fruit there is: a crate always holds four apples.
        ItemType& apple = *InfoHandler::getItemTypeIgnoringDifficulty(3);
        apple.randomItemCategory = "fruit";
        apple.randomCount = "4";
        // This listing is separate from the "fruit" random category set on the apple. Action 125
        // reads the listing, and the last test replaces it.
        itemCategories = {{"Food", {3}}};
        clearRecentRandomItems();
    }
    void TearDown() override {
        // The listing and the recent picks are reset before the base fixture is torn down.
        itemCategories.clear();
        clearRecentRandomItems();
        Actions64to127::TearDown();
    }
    // Items of a type lying at (x, 0).
    Actor* pile(int32_t id, int32_t itemTypeId, int32_t items, float x) {
        // The pile is an item actor whose count is the whole stack lying there.
        Actor* item = placed(id, ActorItem, x, 0.0f);
        item->itemTypeId = itemTypeId;
        item->itemCount = items;
        return item;
    }
    // Counts are summed over all of the actor's stacks of the type; two separate stacks of 2 give
    // 4.
    int32_t count(const Actor& actor, int32_t itemTypeId) const { return actor.countItems(itemTypeId); }
};

// Action 76 skips a stack of another type and a sword stack of count 0, then marks the first sword
// stack that holds items as wielded.
TEST_F(ItemActions, WieldByNameUsesTheFirstUnwieldedStack) {
    makePlayer();
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    addSlot(*bot, 3, 1);
    addSlot(*bot, 4, 0); // empty: skipped
    const int32_t sword = addSlot(*bot, 4, 1);
    action(76, bot, {text("sword")});
    EXPECT_TRUE(bot->inventory[static_cast<size_t>(sword)].wielded);

    // A stack of that type already wielded: nothing (the next stack stays as it is).
    const int32_t spare = addSlot(*bot, 4, 1);
    // A sword stack is already wielded, so this call changes nothing.
    action(76, bot, {text("sword")});
    EXPECT_TRUE(bot->inventory[static_cast<size_t>(sword)].wielded);
    EXPECT_FALSE(bot->inventory[static_cast<size_t>(spare)].wielded);
}

// Action 77 unwields only the first wielded stack of the named type. Action 88 unwields every
// stack that holds items, so a wielded stack of count 0 keeps its mark.
TEST_F(ItemActions, UnwieldOneTypeOrEverything) {
    makePlayer();
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    const int32_t apple = addSlot(*bot, 3, 1, true);
    const int32_t firstSword = addSlot(*bot, 4, 1, true);
    const int32_t secondSword = addSlot(*bot, 4, 1, true);
    const int32_t emptySword = addSlot(*bot, 4, 0, true);
    // Only firstSword loses its mark; secondSword and the apple keep theirs.
    action(77, bot, {text("sword")});
    EXPECT_FALSE(bot->inventory[static_cast<size_t>(firstSword)].wielded);
    EXPECT_TRUE(bot->inventory[static_cast<size_t>(secondSword)].wielded);
    EXPECT_TRUE(bot->inventory[static_cast<size_t>(apple)].wielded);

    action(88, bot);
    EXPECT_FALSE(bot->inventory[static_cast<size_t>(apple)].wielded);
    EXPECT_FALSE(bot->inventory[static_cast<size_t>(secondSword)].wielded);
    EXPECT_TRUE(bot->inventory[static_cast<size_t>(emptySword)].wielded); // a count of 0 is no stack
}

// Action 103 gives the named item to the player. Action 104 takes from the player only when it
// holds at least the count, and what it takes does not go to the bot. Trace: 3 given, then 5
// refused, then 2 taken, leaving 1.
TEST_F(ItemActions, PlayerItemsGivenResolvedAndTakenOnlyWhenEnough) {
    Actor* player = makePlayer();
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    action(103, bot, {text("apple"), num(3), num(-1)});
    EXPECT_EQ(count(*player, 3), 3);

    action(104, bot, {text("apple"), num(5)}); // more than held: none taken
    EXPECT_EQ(count(*player, 3), 3);
    action(104, bot, {text("apple"), num(2)});
    EXPECT_EQ(count(*player, 3), 1);
    EXPECT_EQ(count(*bot, 3), 0);

    // The crate is resolved when given: 1 left plus 4 apples gives 5, and no crate is held.
    action(103, bot, {text("randomCrate"), num(1), num(-1)}); // resolved to four apples
    EXPECT_EQ(count(*player, 3), 5);
    EXPECT_EQ(count(*player, 9), 0);
}

TEST_F(ItemActions, BotItemsGivenOrTakenByTheCountsSign) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    // With action 109, a positive count gives to the bot and a negative one takes, but never more
    // than the bot holds: 3 minus 5 leaves 0.
    action(109, bot, {text("apple"), num(3)});
    EXPECT_EQ(count(*bot, 3), 3);
    action(109, bot, {text("apple"), num(-5)}); // takes what there is
    EXPECT_EQ(count(*bot, 3), 0);
    // With a third parameter of 0, each gift makes its own stack and marks it noDrop, so two gifts
    // of 2 make two stacks totalling 4.
    action(109, bot, {text("apple"), num(2), num(0)}); // no stacking
    action(109, bot, {text("apple"), num(2), num(0)});
    EXPECT_EQ(count(*bot, 3), 4);
    int32_t stacks = 0;
    // Only stacks of apples that still hold items are counted.
    for (const InventorySlot& slot : bot->inventory)
        if (slot.itemTypeId == 3 && slot.count > 0) {
            ++stacks;
            EXPECT_TRUE(slot.noDrop);
        }
    EXPECT_EQ(stacks, 2);
    // -2147483648 is the smallest int32, and its negation does not fit in one.
    action(109, bot, {text("apple"), num(-2147483648.0)}); // the most negative count takes all
    EXPECT_EQ(count(*bot, 3), 0);

    action(109, bot, {text("randomCrate"), num(1)}); // four apples
    EXPECT_EQ(count(*bot, 3), 4);
    // Giving a crate adds four apples. Taking a crate looks for type 9, which the bot does not
    // hold, so the apples stay.
    action(109, bot, {text("randomCrate"), num(-1)}); // taking is never resolved
    EXPECT_EQ(count(*bot, 3), 4);
}

// Action 114 uses the item from the player's inventory and action 115 from the target's own, but
// only when the target is a bot. Since an apple is removed after use, player 2 goes to 1, the
// bot's 2 goes to 1, and the crate keeps 2.
TEST_F(ItemActions, ItemUseByThePlayerOrABot) {
    Actor* player = makePlayer();
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    Actor* crate = placed(6, ActorObject, 0.0f, 0.0f);
    // An apple is eaten when used: the count tells whose apple was used.
    InfoHandler::getItemTypeIgnoringDifficulty(3)->removeAfterActivated = true;
    addSlot(*player, 3, 2);
    addSlot(*bot, 3, 2);
    addSlot(*crate, 3, 2);
    action(114, bot, {text("apple")});
    EXPECT_EQ(count(*player, 3), 1);
    EXPECT_EQ(count(*bot, 3), 2);
    action(115, bot, {text("apple")});
    EXPECT_EQ(count(*bot, 3), 1);
    action(115, crate, {text("apple")}); // not a bot
    EXPECT_EQ(count(*crate, 3), 2);
}

// Action 117 looks up the race through raceNameIndex and acts only on bots. A real change sets
// raceId, clears textureReplacements and empties noDrop stacks, while a wielded stack keeps its
// count and its mark.
TEST_F(ItemActions, RaceChangeEmptiesNoStackSlotsAndKeepsWieldedMarks) {
    addRace(0, "Human");
    addRace(2, "Orc");
    raceNameIndex["orc"] = 2;
    raceNameIndex["human"] = 0;
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    const int32_t kept = addSlot(*bot, 4, 1, true);
    const int32_t bound = addSlot(*bot, 3, 2, true);
    bot->inventory[static_cast<size_t>(bound)].noDrop = 1;
    bot->textureReplacements = {{"skin", "scales"}};

    // The bot starts at race 0, so the lookup of "human" finds its own race.
    action(117, bot, {text("human")}); // the same race: nothing
    EXPECT_EQ(bot->inventory[static_cast<size_t>(bound)].count, 2);
    EXPECT_EQ(bot->textureReplacements.size(), 1u);

    action(117, bot, {text("orc")});
    // The index is emptied right after the call and filled again only for the crate's call.
    raceNameIndex.clear();
    EXPECT_EQ(bot->raceId, 2);
    EXPECT_TRUE(bot->textureReplacements.empty());
    EXPECT_EQ(bot->inventory[static_cast<size_t>(bound)].count, 0);
    EXPECT_EQ(bot->inventory[static_cast<size_t>(kept)].count, 1);
    EXPECT_TRUE(bot->inventory[static_cast<size_t>(kept)].wielded);

    Actor* crate = placed(6, ActorObject, 0.0f, 0.0f);
    raceNameIndex["orc"] = 2;
    action(117, crate, {text("orc")}); // only bots change race
    raceNameIndex.clear();
    EXPECT_EQ(crate->raceId, 0);
}

// Action 118 takes the named item from piles within the radius (third parameter) until the count
// is met. Trace: the pile at x=1 gives all 3 and is marked for removal, and the pile at x=2 gives
// 2 of its 4. The pile at x=30 is out of range and the swords are another type.
TEST_F(ItemActions, GroundPilesTakenInOrderUntilTheCountIsMet) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    Actor* first = pile(6, 3, 3, 1.0f);
    Actor* second = pile(7, 3, 4, 2.0f);
    Actor* far = pile(8, 3, 4, 30.0f);
    Actor* swords = pile(9, 4, 4, 1.5f);
    action(118, bot, {text("apple"), num(5), num(10)});
    EXPECT_TRUE(first->removeRequested);
    EXPECT_EQ(first->itemCount, 0);
    EXPECT_FALSE(second->removeRequested);
    EXPECT_EQ(second->itemCount, 2);
    EXPECT_EQ(far->itemCount, 4);
    EXPECT_EQ(swords->itemCount, 4);

    // A count of 0 or less takes nothing (and adds nothing to the piles).
    action(118, bot, {text("apple"), num(-3), num(10)});
    action(118, bot, {text("apple"), num(0), num(10)});
    EXPECT_EQ(second->itemCount, 2);
    // The radius is raised to 0 and lowered to 100.
    action(118, bot, {text("apple"), num(1), num(-5)});
    EXPECT_EQ(second->itemCount, 2);
    // Radius 100 reaches x=30: of the 10 asked, the second pile gives its 2 and the far pile its
    // 4.
    action(118, bot, {text("apple"), num(10), num(1000)});
    EXPECT_EQ(second->itemCount, 0);
    EXPECT_EQ(far->itemCount, 0);
}

// Action 125 gives one item for each entry in the listing. The apple is listed twice, so it comes
// twice. Editor-only items, items of cost 0 and ids with no item type give nothing.
TEST_F(ItemActions, EveryRandomItemOncePerListing) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    itemTypes.find(3)->cost = 5;
    itemTypes.find(4)->cost = 20;
    ItemType& editorOnly = defineItem(6, "statue");
    editorOnly.cost = 50;
    editorOnly.onlyInEditor = true;
    defineItem(7, "pebble"); // cost 0
    itemCategories = {{"fruit", {3, 7}}, {"weapons", {4, 6, 3}}, {"missing", {40}}};
    action(125, bot);
    EXPECT_EQ(count(*bot, 3), 2);
    EXPECT_EQ(count(*bot, 4), 1);
    EXPECT_EQ(count(*bot, 6), 0);
    EXPECT_EQ(count(*bot, 7), 0);
}

} // namespace
} // namespace catalogtest
