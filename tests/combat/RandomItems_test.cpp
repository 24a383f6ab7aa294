// Random items: the category draw against a literal bag, the multipliers (food, more than
// 10 carried, the last three hand-outs), candidates with unique items and the bag size,
// counts, difficulty replacement, the recent list, and nothing found.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CombatFixture.h"
#include "combat/ScriptItems.h"
#include "content/ItemType.h"
#include "engine/GameLog.h"
#include "engine/RandomGenerator.h"
#include "singleplayer/SinglePlayer.h"

namespace {

using braintest::CombatFixture;

// Each test starts from six categorized items, two content lists and four random-item types, with
// the recent hand-out list and the found uniques cleared. Clearing them in both SetUp and TearDown
// keeps one test's draws from changing the multipliers or candidates of the next.
class RandomItemTest : public CombatFixture {
public:
    static constexpr int32_t kBread = 100, kApple = 101, kRing = 102, kGem = 103, kOpal = 104, kPearl = 105;
    static constexpr int32_t kLoot = 200; // food (3), trinket, gem (5)
    static constexpr int32_t kPickFood = 210, kPickTrinket = 211, kPickGem = 212;

    void SetUp() override {
        CombatFixture::SetUp();
        inCategory(kBread, "food");
        inCategory(kApple, "food");
        inCategory(kRing, "trinket");
        inCategory(kGem, "gem");
        inCategory(kOpal, "gem");
        inCategory(kPearl, "gem");
        // candidatesOf walks these lists in this order, so the gem candidates come out as kGem,
        // kOpal, then kPearl; the pearl is the only entry of the second list, which matters once
        // the bag size is set to 1.
        itemCategories = {{"Loot", {kBread, kApple, kRing, kGem, kOpal}}, {"Sea", {kPearl}}};
        // Categories and weights are parallel vectors: weight k belongs to category k, so kLoot
        // weighs food 3, trinket 1 and gem 5.
        randomItem(kLoot, {"food", "trinket", "gem"}, {3, 1, 5});
        randomItem(kPickFood, {"food"}, {1});
        randomItem(kPickTrinket, {"trinket"}, {1});
        randomItem(kPickGem, {"gem"}, {1});
        // The recent list feeds the last-three multiplier, so it must start empty for the bag
        // replays to line up.
        clearRecentRandomItems();
        getSinglePlayer().uniqueItemsFound.clear();
    }
    void TearDown() override {
        itemCategories.clear();
        clearRecentRandomItems();
        getSinglePlayer().uniqueItemsFound.clear();
        // One test raises the difficulty to 1; putting it back to 0 keeps later item lookups at
        // the base difficulty.
        getSinglePlayer().difficulty = 0;
        CombatFixture::TearDown();
    }

    ItemType& inCategory(int32_t id, const std::string& category) {
        // The name joins category and id, for example "food 100".
        ItemType& item = addItemType(id, category + " " + std::to_string(id), "");
        item.randomItemCategory = category;
        return item;
    }
    ItemType& randomItem(int32_t id, const std::vector<std::string>& categories, const std::vector<int32_t>& weights) {
        ItemType& item = addItemType(id, "Random", "");
        item.randomItemFromCategory = categories;
        item.randomItemFromCategoryCounts = weights;
        return item;
    }
    static InventorySlot slotOf(int32_t itemTypeId, int32_t count = 1) {
        InventorySlot slot;
        slot.itemTypeId = itemTypeId;
        slot.count = count;
        return slot;
    }
    // Resolves a copy of a one-item slot and returns it; with usePlayer false the player's food
    // and inventory are not consulted, which the multiplier table shows as a flat 2 for every
    // category.
    static InventorySlot resolved(int32_t itemTypeId, bool usePlayer = false) {
        InventorySlot slot = slotOf(itemTypeId);
        ScriptResolveRandomItem(slot, usePlayer);
        return slot;
    }
    // The candidates of a category as the content lists give them, in walk order.
    static std::vector<int32_t> candidatesOf(const std::string& category) {
        std::vector<int32_t> out;
        for (const NamedIdList& list : itemCategories)
            for (int32_t id : list.ids)
                if (InfoHandler::getItemType(id)->randomItemCategory == category) out.push_back(id);
        return out;
    }
    // What the bag of the original form gives: every category index put weight x m times,
    // one index drawn, then one candidate.
    static int32_t literalBagPick(const ItemType& item, const std::vector<int32_t>& multipliers) {
        std::vector<size_t> bag;
        for (size_t k = 0; k < item.randomItemFromCategory.size(); ++k) {
            // A negative weight is raised to 0, so that category gets no entries at all.
            const int32_t weight = std::max(item.randomItemFromCategoryCounts[k], 0);
            for (int32_t i = 0; i < weight * multipliers[k]; ++i) bag.push_back(k);
        }
        // The upper bound of randomInt is excluded, which this indexing depends on: a bag of 18
        // gives indices 0 to 17.
        const size_t k = bag[randomInt(0, static_cast<uint32_t>(bag.size()))];
        const std::vector<int32_t> candidates = candidatesOf(item.randomItemFromCategory[k]);
        return candidates[randomInt(0, static_cast<uint32_t>(candidates.size()))];
    }
};

// For each weight set and 60 seeds, both the replay and the resolver start from the same seed, so
// equal ids show that the resolver's draw matches the literal bag, including zero, negative and
// very uneven weights.
TEST_F(RandomItemTest, TheCumulativeDrawGivesWhatTheBagGives) {
    struct Case {
        const char* name;
        std::vector<int32_t> weights;
    };
    const Case cases[] = {
        {"weights 3, 1, 5", {3, 1, 5}},
        {"a zero weight", {0, 2, 1}},
        {"a negative weight counts nothing", {-4, 1, 2}},
        {"one heavy category", {1, 40, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemType& loot = *InfoHandler::getItemTypeIgnoringDifficulty(kLoot);
        // The loot type is edited in place; every case sets all three weights, so no earlier case
        // carries over.
        loot.randomItemFromCategoryCounts = c.weights;
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            clearRecentRandomItems();
            seedRandom(seed);
            // The list is cleared before both draws so no earlier hand-out changes the multipliers
            // of either one.
            const int32_t expected = literalBagPick(loot, {2, 2, 2});
            clearRecentRandomItems();
            seedRandom(seed);
            const InventorySlot slot = resolved(kLoot);
            ASSERT_EQ(slot.itemTypeId, expected) << "seed " << seed;
            // With no randomCount text a resolved slot holds exactly one item, with amount 1.
            EXPECT_EQ(slot.count, 1);
            EXPECT_EQ(slot.amount, 1.0f);
        }
    }
}

// The table gives the multipliers each situation should produce: base 2; food at 220 gives food 40
// while 221 and 300 give 2, and 501 gives 1; more than 10 of a category carried, counted across
// item types (6 gems and 5 pearls make 11), gives 1 and overrides hunger; a category among the
// last three hand-outs gives 1, but only once three have been handed out.
TEST_F(RandomItemTest, MultipliersFollowFoodWhatIsCarriedAndTheLastThree) {
    struct Case {
        const char* name;
        bool usePlayer;
        double food;
        std::vector<std::pair<int32_t, int32_t>> carried; // item type, count
        std::vector<int32_t> recentPickers;
        std::vector<int32_t> multipliers; // food, trinket, gem
    };
    const Case cases[] = {
        {"without the player", false, 100.0, {}, {}, {2, 2, 2}},
        {"hungry", true, 220.0, {}, {}, {40, 2, 2}},
        {"fed", true, 221.0, {}, {}, {2, 2, 2}},
        {"full", true, 501.0, {}, {}, {1, 2, 2}},
        {"eleven gems carried", true, 300.0, {{kGem, 6}, {kPearl, 5}}, {}, {2, 2, 1}},
        {"ten gems carried", true, 300.0, {{kGem, 10}}, {}, {2, 2, 2}},
        {"hungry with eleven loaves", true, 100.0, {{kBread, 11}}, {}, {1, 2, 2}},
        {"a trinket among the last three", true, 300.0, {}, {kPickTrinket, kPickFood, kPickFood}, {1, 1, 2}},
        {"a trinket before the last three", true, 300.0, {}, {kPickTrinket, kPickGem, kPickGem, kPickGem},
         {2, 2, 1}},
        {"only two given yet", true, 300.0, {}, {kPickTrinket, kPickGem}, {2, 2, 2}},
        {"hungry, food just given", true, 100.0, {}, {kPickFood, kPickGem, kPickGem}, {1, 2, 1}},
        {"eleven rings carried", true, 300.0, {{kRing, 11}}, {kPickTrinket, kPickGem, kPickGem},
         {2, 1, 1}},
    };
    ItemType& loot = *InfoHandler::getItemTypeIgnoringDifficulty(kLoot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A playerId of 0 makes the bot created with id 0 the player that the draw consults.
        getSinglePlayer().playerId = 0;
        Actor* player = bot(0, 0.0f, 0.0f, 1, 1, false);
        player->setVariable(VarFood, c.food);
        int32_t slot = 1;
        // Carried stacks fill slots from 1 upward, one slot per entry.
        for (const auto& [type, count] : c.carried) give(*player, slot++, type, count);
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            seedRandom(seed);
            // The expected pick is computed before the pickers run, because each picker consumes
            // random numbers; reseeding after them lines the kLoot draw up with the replay.
            const int32_t expected = literalBagPick(loot, c.multipliers);
            clearRecentRandomItems();
            // Each picker hands out one item of a single category and appends it to the recent
            // list, so the last three pickers decide which categories count as recent.
            for (int32_t picker : c.recentPickers) resolved(picker);
            seedRandom(seed);
            ASSERT_EQ(resolved(kLoot, c.usePlayer).itemTypeId, expected) << "seed " << seed;
        }
        // The player is destroyed and playerId reset so the next case builds its own player with
        // its own food and inventory.
        world_->destroyActor(player);
        getSinglePlayer().playerId = -1;
    }
}

// The 5000000 weight is expected to be cut to kMaxRandomCategoryWeight, which gives both
// categories equal weight, and a report naming the raw number is expected on every draw.
TEST_F(RandomItemTest, AWeightAboveTheCapIsCutAndReported) {
    ItemType& loot = *InfoHandler::getItemTypeIgnoringDifficulty(kLoot);
    loot.randomItemFromCategory = {"food", "gem"};
    loot.randomItemFromCategoryCounts = {5000000, kMaxRandomCategoryWeight};
    // Developer reports shown and captured instead of a box.
    static std::vector<std::string> reports;
    reports.clear();
    // With developer mode reported on, the weight report goes to the handler below and lands in
    // reports.
    errorhooks::setDeveloperModeQuery([] { return true; });
    errorhooks::setErrorBoxHandler([](const std::string& message) { reports.push_back(message); });
    std::set<std::string> categories;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        seedRandom(seed);
        // Cut to the cap: both categories weigh the same.
        const bool food = randomInt(0, 4 * kMaxRandomCategoryWeight) < 2 * kMaxRandomCategoryWeight;
        clearRecentRandomItems();
        seedRandom(seed);
        const int32_t got = resolved(kLoot).itemTypeId;
        EXPECT_EQ(InfoHandler::getItemType(got)->randomItemCategory, food ? "food" : "gem") << seed;
        categories.insert(food ? "food" : "gem");
    }
    // Both hooks are reset so later tests see the default behaviour.
    errorhooks::setErrorBoxHandler(nullptr);
    errorhooks::setDeveloperModeQuery(nullptr);
    // Both halves occur among the 40 seeds, so the check above covers both outcomes.
    EXPECT_EQ(categories.size(), 2u);
    ASSERT_EQ(reports.size(), 40u); // once per draw
    EXPECT_NE(reports[0].find("5000000"), std::string::npos);
}

TEST_F(RandomItemTest, CandidatesSkipFoundUniquesAndStopAtTheBagSizePerList) {
    // Unique: once the ring is handed out it is never offered again.
    InfoHandler::getItemTypeIgnoringDifficulty(kRing)->randomUnique = true;
    const InventorySlot first = resolved(kPickTrinket);
    EXPECT_EQ(first.itemTypeId, kRing);
    EXPECT_TRUE(getSinglePlayer().isUniqueItemFound(kRing));
    // The ring was the only trinket, so the next trinket draw has no candidate left.
    EXPECT_EQ(resolved(kPickTrinket).count, 0); // nothing left: the slot holds nothing
    // Every drawn item is marked, unique or not.
    const int32_t gem = resolved(kPickGem).itemTypeId;
    EXPECT_TRUE(getSinglePlayer().isUniqueItemFound(gem));

    // Bag size 1: the first gem of each content list; the opal after the gem is skipped.
    InfoHandler::getItemTypeIgnoringDifficulty(kPickGem)->randomItemFromCategoryBagSize = 1;
    std::set<int32_t> seen;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        // Thirty seeds are enough for both content lists to be drawn.
        seedRandom(seed);
        seen.insert(resolved(kPickGem).itemTypeId);
    }
    // Only the first gem of each list appears: kGem from the first list and kPearl from the
    // second, while the opal is never drawn.
    EXPECT_EQ(seen, (std::set<int32_t>{kGem, kPearl}));
}

// The table entry at index 2 names 121 as the replacement of 120, and 121 names 120 as the item it
// replaces. On every seed the slot should hold 120, while the newest recent entry is 121.
TEST_F(RandomItemTest, TheSlotHoldsTheItemTheChosenOneStandsInForByDifficulty) {
    ItemType& spear = inCategory(120, "spear");
    ItemType& oldSpear = inCategory(121, "spear");
    spear.difficultyReplacementIds[2] = 121; // hard
    oldSpear.difficultyReplacementOf = 120;
    itemCategories.push_back({"Weapons", {120, 121}});
    randomItem(213, {"spear"}, {1});
    // Difficulty is 1 here; TearDown puts it back to 0.
    getSinglePlayer().difficulty = 1;
    clearRecentRandomItems();
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        seedRandom(seed);
        const InventorySlot slot = resolved(213);
        EXPECT_EQ(slot.itemTypeId, 120);
        EXPECT_EQ(getRecentRandomItems().back(), 121);
    }
    // Each resolution appends exactly one entry, and ten entries are all kept.
    EXPECT_EQ(getRecentRandomItems().size(), 10u);
    clearRecentRandomItems();
    EXPECT_TRUE(getRecentRandomItems().empty());
}

// Each case gives a randomCount text, the allowed count range, whether a range draw follows the
// two picks, and whether the text should be logged.
TEST_F(RandomItemTest, CountsFromRandomCount) {
    struct Case {
        const char* text;
        int32_t low, high; // the expected count lies in low..high
        bool drawn;        // a draw from low to high follows the two picks
        bool logged;
    };
    // An empty text gives 1, a single number gives that number, and "low-high" draws within the
    // range. A reversed range gives 1 and is logged, and three parts give 1 without a log entry.
    const Case cases[] = {
        {"", 1, 1, false, false},     {"5", 5, 5, false, false},   {"2-4", 2, 4, true, false},
        {"3-3", 3, 3, true, false},   {"4-2", 1, 1, false, true},  {"9-7", 1, 1, false, true},
        {"1-2-3", 1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InfoHandler::getItemTypeIgnoringDifficulty(kRing)->randomCount = c.text;
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            // The log is flushed so the search below only sees what this resolution wrote.
            getGameLog().flush();
            seedRandom(seed);
            // kPickTrinket has one category with weight 1 and multiplier 2, so its bag holds 2
            // entries.
            randomInt(0, 2); // the category
            // A single trinket candidate still consumes one draw over a range of size 1.
            randomInt(0, 1); // the candidate
            const int32_t expected =
                c.drawn ? static_cast<int32_t>(randomInt(static_cast<uint32_t>(c.low), static_cast<uint32_t>(c.high + 1)))
                        : c.low;
            seedRandom(seed);
            const InventorySlot slot = resolved(kPickTrinket);
            EXPECT_EQ(slot.count, expected);
            EXPECT_EQ(slot.amount, static_cast<float>(expected));
            EXPECT_GE(slot.count, c.low);
            EXPECT_LE(slot.count, c.high);
            // The search looks for, for example, "randomCount 4-2".
            const bool logged = getGameLog().text().find(std::string("randomCount ") + c.text) != std::string::npos;
            EXPECT_EQ(logged, c.logged);
        }
    }
}

// Neither an empty category nor a zero weight yields a candidate: the slot is emptied and nothing
// is added to the recent list.
TEST_F(RandomItemTest, NothingToHandOutLeavesCountZero) {
    randomItem(214, {"nothing"}, {1});
    EXPECT_EQ(resolved(214).count, 0);
    randomItem(215, {"food"}, {0}); // nothing to draw from
    EXPECT_EQ(resolved(215).count, 0);
    EXPECT_TRUE(getRecentRandomItems().empty());
    // Slots that are not random, or empty, stay as they are.
    InventorySlot plain = slotOf(kBread, 3);
    ScriptResolveRandomItem(plain, true);
    EXPECT_EQ(plain.itemTypeId, kBread);
    EXPECT_EQ(plain.count, 3);
    // A count of 0 leaves even a random type unresolved.
    InventorySlot empty = slotOf(kLoot, 0);
    ScriptResolveRandomItem(empty, true);
    EXPECT_EQ(empty.itemTypeId, kLoot);
}

} // namespace
