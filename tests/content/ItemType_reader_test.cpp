// Item types: "script/items.ini" then "script_add/items.ini", the template, "baseClass",
// "override", id windows, repeated names and ids, the item rules, the second pass, the
// difficulty chain and icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "content/ContentFixture.h"
#include "content/ItemType.h"
#include "engine/ModConfig.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"

namespace {

using contenttest::reports;

class ItemTypeTest : public contenttest::ContentFixture {
protected:
    // Both values are process-wide and are changed by some tests: the difficulty chain tests move
    // `difficulty`, and the description test fills `damageTypeNames`. Resetting them before the
    // base teardown means the next test starts at difficulty 0 with no damage type names.
    void TearDown() override {
        getSinglePlayer().difficulty = 0;
        getModConfig().damageTypeNames.clear();
        ContentFixture::TearDown();
    }
    // Writes the own mod's two files (empty text: no file) and loads them.
    void load(const std::string& scriptText, const std::string& addText = "") {
        if (!scriptText.empty()) writeMod("script/items.ini", scriptText);
        if (!addText.empty()) writeMod("script_add/items.ini", addText);
        // Passing true marks the mod as the player's own, which is what lets data errors reach
        // `reports()`. The downloaded-mod test below shows that with false they only reach the
        // log.
        activateMod(true);
        load_items();
    }
    // Looks records up ignoring difficulty, so a test sees the stored record and not its
    // replacement. A missing id adds a non-fatal failure and returns a static default record, so
    // the test goes on to its other checks instead of reading through a null pointer.
    static const ItemType& item(int32_t id) {
        const ItemType* record = InfoHandler::getItemTypeIgnoringDifficulty(id);
        EXPECT_NE(record, nullptr) << "no item type " << id;
        static const ItemType none;
        return record ? *record : none;
    }
    // Returns -1 when no section has that exact name, as the override and lookup tests check.
    static int32_t idOf(const std::string& sectionName) { return InfoHandler::getItemTypeIdByName(sectionName); }
};

TEST_F(ItemTypeTest, TheBuiltInTemplateStandsUnderIdZeroAndGivesMissingKeys) {
    load("[Misc|Pebble]\nid=1\n");
    // Two entries: the built-in template under id 0 plus Pebble under 1.
    ASSERT_EQ(itemTypes.size(), 2u);
    const ItemType& pebble = item(1);
    EXPECT_EQ(pebble.sectionName, "Misc|Pebble");
    // The visible part is the section name after its first '|', so "Misc|Pebble" gives "Pebble".
    EXPECT_EQ(pebble.name, "Pebble");
    EXPECT_EQ(pebble.weaponSet, "melee");
    EXPECT_EQ(pebble.damageType, "melee");
    EXPECT_EQ(pebble.groupAngleDistribution, 20);
    EXPECT_EQ(pebble.showImageTextSize, 2);
    EXPECT_EQ(pebble.weaponSpeedMultiplier, 1.0f);
    EXPECT_EQ(pebble.reputationCostMultiplier, 1.0f);
    // -1 marks "no link", both for what this item replaces and for each difficulty slot.
    EXPECT_EQ(pebble.difficultyReplacementOf, -1);
    EXPECT_EQ(pebble.difficultyReplacementIds[1], -1);
    // The load is bracketed by a start line and a finish line that carries the elapsed time in
    // milliseconds.
    EXPECT_NE(logText().find("Info Handler: Load items\n"), std::string::npos);
    EXPECT_NE(logText().find("Info Handler: Loaded items "), std::string::npos);
    EXPECT_NE(logText().find("ms \n"), std::string::npos);
    EXPECT_TRUE(reports().empty());
}

TEST_F(ItemTypeTest, BuiltInDamageMultiplierZeroAddsAZeroPercentLine) {
    // Kept on purpose: the built-in template's multiplier is 0, so an item that doesn't set
    // it shows "-Damage: 0%"; the main content's template sets 1.
    load("[Misc|Pebble]\nid=1\ndescription=Round.\n[Misc|Stone]\nid=2\ndescription=Flat.\ndamageMultiplier=1\n");
    // Pebble leaves `damageMultiplier` at the template's 0, so the second pass appends a line.
    // Stone sets 1, and a multiplier of 1 adds nothing.
    EXPECT_EQ(item(1).description, "Round.\n-Damage: 0%");
    EXPECT_EQ(item(2).description, "Flat.");
    // The template's own empty description gets the line too, so it starts with the newline.
    EXPECT_EQ(item(0).description, "\n-Damage: 0%"); // the second pass covers the template too
}

// Sections after the id-0 one take their missing keys from it, including the sections of the add
// file. Reed therefore gets cost 7 and weaponSet "ranged", while Own keeps its own cost 3.
TEST_F(ItemTypeTest, ASectionWithIdZeroReplacesTheTemplateForLaterSections) {
    load("[Base|Template]\nid=0\ncost=7\nweaponSet=ranged\n[Misc|Reed]\nid=1\n[Misc|Own]\nid=2\ncost=3\n",
        "[Misc|Late]\nid=10001\n");
    EXPECT_EQ(item(0).sectionName, "Base|Template");
    EXPECT_EQ(item(1).cost, 7);
    EXPECT_EQ(item(1).weaponSet, "ranged");
    EXPECT_EQ(item(2).cost, 3);
    EXPECT_EQ(item(10001).cost, 7);
    EXPECT_TRUE(reports().empty());
}

TEST_F(ItemTypeTest, BaseClassInheritsFromAnEarlierEntryOnly) {
    // Spear comes before Long Spear, so the copy works. Early names Later, which only appears
    // below it, so Early is rejected.
    load("[Weapons|Spear]\nid=1\ncost=30\nmeleeDamage0=5\nwieldSlot=0,2\n"
         "[Weapons|Long Spear]\nid=2\nbaseClass=Weapons|Spear\nmeleeRange=2.5\n"
         "[Weapons|Early]\nid=3\nbaseClass=Weapons|Later\n"
         "[Weapons|Later]\nid=4\n",
        "[Weapons|Added]\nid=10001\nbaseClass=Weapons|Long Spear\n");
    EXPECT_EQ(item(2).cost, 30);
    EXPECT_FLOAT_EQ(item(2).meleeDamage[0], 5.0f);
    // List values such as `wieldSlot` are inherited whole along with the scalars.
    EXPECT_EQ(item(2).wieldSlot, (std::vector<int32_t>{0, 2}));
    EXPECT_FLOAT_EQ(item(2).meleeRange, 2.5f);
    EXPECT_FLOAT_EQ(item(10001).meleeRange, 2.5f); // the first file's entries serve the second
    // A section whose baseClass is not yet known is not stored at all. Later, with its own id 4,
    // still loads.
    EXPECT_EQ(InfoHandler::getItemTypeIgnoringDifficulty(3), nullptr);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], "Info Handler: ERROR: Item: \"Weapons|Early\" baseClass: \"Weapons|Later\" not declared. "
                            "BaseClass items should be declared before the item referencing them.\n");
}

TEST_F(ItemTypeTest, IdWindowsIncludeBothEnds) {
    // The first file accepts ids 0 to 10000 and the second accepts 10000 to 20000, both ends
    // included. Anything outside a file's window is reported and dropped.
    load("[A|Zero]\nid=0\n[A|Top]\nid=10000\n[A|Over]\nid=10001\n[A|Negative]\nid=-1\n",
        "[B|Below]\nid=9999\n[B|Start]\nid=10000\n[B|End]\nid=20000\n[B|Over]\nid=20001\n");
    // The 10000 that survives is the first file's A|Top.
    for (int32_t id : {0, 10000, 20000}) EXPECT_NE(InfoHandler::getItemTypeIgnoringDifficulty(id), nullptr) << id;
    for (int32_t id : {10001, -1, 9999, 20001}) EXPECT_EQ(InfoHandler::getItemTypeIgnoringDifficulty(id), nullptr) << id;
    // Reports follow file and section order, and the windowed id check runs before the repeated-id
    // check.
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             "Info Handler: ERROR: Item with ID 10001. Should be 0-10000.\n",
                             "Info Handler: ERROR: Item with ID -1. Should be 0-10000.\n",
                             "Info Handler: ERROR: Item with ID 9999. Should be 10000-20000.\n",
                             // 10000 is stored by the first file: the second one's is a repeated id
                             "ERROR: Two items with ID: 10000. Start was ignored. Next free ID: 10001.",
                             "Info Handler: ERROR: Item with ID 20001. Should be 10000-20000.\n",
                         }));
}

// With `override` set to true or 1, a section skips the id window (50000 in the second file) and
// takes the slot of the record already stored under that id.
TEST_F(ItemTypeTest, OverrideSkipsTheWindowAndReplacesTheStoredRecord) {
    load("[Weapons|Spear]\nid=3\ncost=30\nvisibleName=Spear\n",
        "[Weapons|New Spear]\nid=3\noverride=true\nvisibleName=Better\n[Misc|Far]\nid=50000\noverride=1\n");
    EXPECT_EQ(item(3).sectionName, "Weapons|New Spear");
    EXPECT_EQ(item(3).visibleName, "Better");
    // The replacement does not inherit from the record it displaces, so cost falls back to the
    // template's 0.
    EXPECT_EQ(item(3).cost, 0); // missing keys come from the template, not the replaced record
    EXPECT_NE(InfoHandler::getItemTypeIgnoringDifficulty(50000), nullptr);
    // The displaced record's name is gone from the name lookup.
    EXPECT_EQ(idOf("Weapons|Spear"), -1);
    EXPECT_TRUE(reports().empty());
}

TEST_F(ItemTypeTest, RepeatedNamesMergeAndRepeatedIdsNameTheNextFreeId) {
    // Twin appears twice, Copy repeats id 1, and NoId has no id. Each of these takes a different
    // error path.
    load("[Misc|Twin]\nid=5\ncost=1\n[Misc|Other]\nid=1\n[Misc|Twin]\nid=6\ncost=2\n"
         "[Misc|Copy]\nid=1\n[Misc|NoId]\ncost=9\n[Misc|Two]\nid=2\n");
    // The merged section loads once with the first value of each key.
    EXPECT_EQ(item(5).cost, 1);
    // The second Twin's id 6 is never used, because the merge keeps the first `id` value, 5.
    EXPECT_EQ(InfoHandler::getItemTypeIgnoringDifficulty(6), nullptr);
    EXPECT_EQ(item(1).sectionName, "Misc|Other");
    // A section without an id falls to 0 and so becomes the template for the sections after it.
    EXPECT_EQ(item(0).sectionName, "Misc|NoId"); // no id: stored under 0, the new template
    // 0 and 1 are held and 2 is the id of a later section of the file: 3 is the next free id.
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             "Info Handler: ERROR: Two items with the name Misc|Twin\n",
                             "Info Handler: ERROR: Id not specified for item Misc|NoId\n",
                             "ERROR: Two items with ID: 1. Copy was ignored. Next free ID: 3.",
                         }));
    // The log copy of the repeated-id line carries an extra " index" suffix that the report lacks.
    EXPECT_NE(logText().find("ERROR: Two items with ID: 1. Copy was ignored. Next free ID: 3. index 2\n"),
        std::string::npos);
    // The check pass's lines reach the log in every mode.
    EXPECT_NE(logText().find("Info Handler: ERROR: Two items with the name Misc|Twin\n"), std::string::npos);
}

TEST_F(ItemTypeTest, ReportsReachOnlyTheModderButTheLogLinesStay) {
    writeMod("script/items.ini", "[Misc|A]\nid=1\n[Misc|B]\nid=1\n");
    // Only 0 and 1 are in use here, so the next free id named is 2.
    activateMod(false); // a downloaded mod: the own-mod rule does not hold
    load_items();
    // No reports for a downloaded mod, yet the same error line still reaches the log.
    EXPECT_TRUE(reports().empty());
    EXPECT_NE(logText().find("ERROR: Two items with ID: 1. B was ignored. Next free ID: 2. index 1\n"),
        std::string::npos);
}

TEST_F(ItemTypeTest, CategoriesInFirstAppearanceOrderWithEachIdOnce) {
    // Categories are the text before the first '|'. A section with no '|' is its own category and
    // keeps its whole name.
    load("[Weapons|Spear]\nid=1\n[Food|Eel]\nid=2\n[Plain]\nid=3\n[Weapons|Knife|Small]\nid=4\n"
         "[Weapons|Again]\nid=4\n");
    ASSERT_EQ(itemCategories.size(), 3u);
    EXPECT_EQ(itemCategories[0].name, "Weapons");
    // Again repeats id 4 and is ignored, but id 4 is still listed only once under Weapons.
    EXPECT_EQ(itemCategories[0].ids, (std::vector<int32_t>{1, 4})); // the ignored repeat keeps its id there once
    EXPECT_EQ(itemCategories[1].name, "Food");
    EXPECT_EQ(itemCategories[2].name, "Plain");
    EXPECT_EQ(item(3).name, "Plain");
    // Only the first '|' splits the section name, so "Knife|Small" stays whole.
    EXPECT_EQ(item(4).name, "Knife|Small");
}

TEST_F(ItemTypeTest, PluralRule) {
    // The cases cover no name, a name without a plural, a name with a plural, an inherited plural
    // under a new name, and an inherited plural under an unchanged name.
    load("[A|First]\nid=1\n"
         "[A|Second]\nid=2\nvisibleName=Reed\n"
         "[A|Own]\nid=3\nvisibleName=Knife\nvisibleNamePlural=Knives\n"
         "[A|Renamed]\nid=4\nbaseClass=A|Own\nvisibleName=Sickle\n"
         "[A|Same]\nid=5\nbaseClass=A|Own\n");
    EXPECT_EQ(item(1).visibleNamePlural, ""); // the first section of a file keeps an empty plural
    // A visibleName without its own plural gets "s" appended: Reed becomes Reeds.
    EXPECT_EQ(item(2).visibleNamePlural, "Reeds");
    EXPECT_EQ(item(3).visibleNamePlural, "Knives");
    // Renamed inherits "Knives" but sets a new visibleName, so the plural is derived again from
    // "Sickle".
    EXPECT_EQ(item(4).visibleNamePlural, "Sickles");
    // Same changes neither key, so the base's explicit plural is kept.
    EXPECT_EQ(item(5).visibleNamePlural, "Knives");
}

TEST_F(ItemTypeTest, WeaponSpeedHasAFloorOfOneHundredth) {
    // Covers 0, exactly 0.01, and 0.02.
    load("[A|Zero]\nid=1\nweaponSpeedMultiplier=0\n[A|Hundredth]\nid=2\nweaponSpeedMultiplier=0.01\n"
         "[A|Fine]\nid=3\nweaponSpeedMultiplier=0.02\n");
    // Both 0 and 0.01 end at 0.01, and each produces the report shown below. A value of 0.02
    // passes unchanged and without a report.
    EXPECT_EQ(item(1).weaponSpeedMultiplier, 0.01f);
    EXPECT_EQ(item(2).weaponSpeedMultiplier, 0.01f);
    EXPECT_FLOAT_EQ(item(3).weaponSpeedMultiplier, 0.02f);
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             "Info Handler: ERROR: Item ID 1. WeaponSpeedMultiplier cannot be smaller than 0.01.\n",
                             "Info Handler: ERROR: Item ID 2. WeaponSpeedMultiplier cannot be smaller than 0.01.\n",
                         }));
}

TEST_F(ItemTypeTest, RandomCategoryCountsAndCollectiblesAndAmmunition) {
    // The entries are a spaced count, a bare name, parentheses in the middle, and an unclosed
    // parenthesis.
    load("[Loot|Bag]\nid=1\nrandomItemFromCategory=Trinkets (2),Food,(3)x,Gems(12\n"
         "[Loot|Copy]\nid=2\nbaseClass=Loot|Bag\n"
         "[Misc|Token]\nid=3\ncolletibleCount=2\ndroppable=true\n"
         "[Ammo|Arrow]\nid=4\n[Weapons|Bow]\nid=5\nammoItems=Ammo|Arrow,Ammo|Bolt\n");
    // Only a trailing "(n)" is split off. "Trinkets (2)" keeps the space before the parenthesis,
    // and "(3)x" stays whole. "Gems(12" still yields its count of 12.
    EXPECT_EQ(item(1).randomItemFromCategory, (std::vector<std::string>{"Trinkets ", "Food", "(3)x", "Gems"}));
    // Entries without a count get 1.
    EXPECT_EQ(item(1).randomItemFromCategoryCounts, (std::vector<int32_t>{2, 1, 1, 12}));
    EXPECT_EQ(item(2).randomItemFromCategory, (std::vector<std::string>{"Trinkets ", "Food", "(3)x", "Gems"}));
    // The copy inherits the category names, but every count is back at 1.
    EXPECT_EQ(item(2).randomItemFromCategoryCounts, (std::vector<int32_t>{1, 1, 1, 1}));
    // Token sets `droppable=true` together with `colletibleCount`, yet ends up not droppable.
    EXPECT_FALSE(item(3).droppable);
    // Ammo names are resolved to ids after all sections are read. The unknown Bolt is dropped from
    // the list and reported.
    EXPECT_EQ(item(5).ammoItemIds, (std::vector<int32_t>{4}));
    EXPECT_EQ(reports(), (std::vector<std::string>{"Item Bow Ammo item not found: Ammo|Bolt"}));
}

TEST_F(ItemTypeTest, DescriptionLinesFollowTheStats) {
    // There are twenty names so that the stat indexes have labels, and index 3 is set apart to
    // show it labels the line for `meleeDamage3`.
    getModConfig().damageTypeNames = std::vector<std::string>(20, "Damage");
    getModConfig().damageTypeNames[3] = "Cold";
    // The template's multiplier is 1 here, so Plain gets no damage line.
    load("[T|Template]\nid=0\ndamageMultiplier=1\n"
         "[A|Blade]\nid=1\ndescription=Sharp.\nmeleeDamage3=2.56\nmeleeDamage0=10\narmor=3.7\nblockChance=0.25\n"
         "damageMultiplier=1.5\n"
         "[A|Plain]\nid=2\ndescription=Nothing.\n");
    // The lines follow a fixed order, damage by index first, whatever the key order in the file.
    // Damage keeps one decimal with 2.56 shown as 2.5, armor 3.7 shows as "+3", blockChance 0.25
    // shows as "+25%", and multiplier 1.5 shows as "150%".
    EXPECT_EQ(item(1).description, "Sharp.\n-Damage: 10.0\n-Cold: 2.5\n-Armor: +3\n-Deflect damage: +25%\n-Damage: 150%");
    EXPECT_EQ(item(2).description, "Nothing.");
}

TEST_F(ItemTypeTest, DifficultyChainsAndClaims) {
    // The cases cover a two-step chain (1 to 2 to 3), a second claim on Strong, an unknown hard
    // target, a self link, and an easy link.
    load("[A|Plain]\nid=1\nnormalDifficultyReplace=A|Middle\n"
         "[A|Middle]\nid=2\nnormalDifficultyReplace=A|Strong\n"
         "[A|Strong]\nid=3\n"
         "[A|Other]\nid=4\nnormalDifficultyReplace=A|Strong\nhardDifficultyReplace=A|Nowhere\n"
         "[A|Self]\nid=5\nnormalDifficultyReplace=A|Self\n"
         "[A|Easy]\nid=6\neasyDifficultyReplace=A|Soft\n[A|Soft]\nid=7\n");
    EXPECT_EQ(item(2).difficultyReplacementOf, 1);
    EXPECT_EQ(item(3).difficultyReplacementOf, 2); // claimed by the first one processed
    // `difficultyReplacementIds[1]` holds the normal link and `[2]` holds the hard one. Other's
    // claim on Strong is reported but keeps the resolved id 3.
    EXPECT_EQ(item(4).difficultyReplacementIds[1], 3); // the second keeps its resolved id
    EXPECT_EQ(item(4).difficultyReplacementIds[2], -1);
    EXPECT_EQ(item(7).difficultyReplacementOf, 6);
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             "Difficulty adjusted item type can only be used once per item type: Strong",
                             "Difficulty adjusted item type not found for item: Other",
                         }));

    // At difficulty 0 the normal links are followed to the end of the chain, so 1 goes through 2
    // to 3. The self-linked 5 stays 5 and raises no report.
    getSinglePlayer().difficulty = 0;
    EXPECT_EQ(InfoHandler::getItemType(1)->id, 3);
    EXPECT_EQ(InfoHandler::getItemType(5)->id, 5);
    EXPECT_EQ(InfoHandler::getItemType(6)->id, 6);
    // An unknown id gives null rather than a fallback.
    EXPECT_EQ(InfoHandler::getItemType(99), nullptr);
    // Difficulty -1 follows the easy link: 6 gives 7. Item 1 has no easy link, so it stays itself.
    getSinglePlayer().difficulty = -1;
    EXPECT_EQ(InfoHandler::getItemType(6)->id, 7);
    EXPECT_EQ(InfoHandler::getItemType(1)->id, 1);
    EXPECT_EQ(InfoHandler::getItemTypeIgnoringDifficulty(6)->id, 6);
}

TEST_F(ItemTypeTest, AReplacementCircleIsReportedAndTheChainStopsBeforeTheRepeat) {
    // Each ring is written on one difficulty only: the normal pair, then the hard triple.
    load("[A|Ping]\nid=1\nnormalDifficultyReplace=A|Pong\n[A|Pong]\nid=2\nnormalDifficultyReplace=A|Ping\n"
         "[A|Three]\nid=3\nhardDifficultyReplace=A|Four\n[A|Four]\nid=4\nhardDifficultyReplace=A|Five\n"
         "[A|Five]\nid=5\nhardDifficultyReplace=A|Three\n");
    ASSERT_EQ(reports().size(), 2u); // one report per circle
    EXPECT_NE(reports()[0].find("Ping -> Pong -> Ping"), std::string::npos);
    EXPECT_NE(reports()[1].find("Three -> Four -> Five -> Three"), std::string::npos);
    getSinglePlayer().difficulty = 0;
    // At difficulty 0, 1 moves to 2 and stops, because the next step would return to 1.
    EXPECT_EQ(InfoHandler::getItemType(1)->id, 2);
    EXPECT_EQ(InfoHandler::getItemType(2)->id, 1);
    getSinglePlayer().difficulty = 1;
    // At difficulty 1, 3 goes through 4 to 5 and stops before coming back to 3. Starting at 4, the
    // walk goes through 5 to 3.
    EXPECT_EQ(InfoHandler::getItemType(3)->id, 5);
    EXPECT_EQ(InfoHandler::getItemType(4)->id, 3);
}

TEST_F(ItemTypeTest, LookupByNameGivesTheLowestId) {
    // The second file's override puts a second Twin under id 4, below the first one's 9.
    load("[Misc|Twin]\nid=9\n", "[Misc|Twin]\nid=4\noverride=true\n");
    EXPECT_EQ(idOf("Misc|Twin"), 4);
    // Name lookup is case-sensitive and needs the full section name, category included.
    EXPECT_EQ(idOf("misc|twin"), -1);
    EXPECT_EQ(idOf("Twin"), -1);
}

TEST_F(ItemTypeTest, ASecondLoadGivesEqualTables) {
    const std::string text = "[A|One]\nid=1\ndescription=x\narmor=1\n[B|Two]\nid=2\nammoItems=A|One\n";
    load(text);
    std::vector<std::pair<int32_t, std::string>> first;
    for (const auto& [id, record] : itemTypes) first.emplace_back(id, record.description);
    // This reloads without clearing first. Matching descriptions show the stat lines are not
    // appended twice.
    load_items();
    std::vector<std::pair<int32_t, std::string>> second;
    for (const auto& [id, record] : itemTypes) second.emplace_back(id, record.description);
    EXPECT_EQ(first, second);
    // Ammo ids are rebuilt on reload, not accumulated, so the list is still just {1}.
    EXPECT_EQ(item(2).ammoItemIds, (std::vector<int32_t>{1}));
}

// Icons need a live View behind `theView`. Error boxes raised while loading textures are sent into
// `reports()` so tests can see them.
class ItemIconTest : public ItemTypeTest {
protected:
    void SetUp() override {
        ItemTypeTest::SetUp();
        useScriptedViewForTests(ScriptedView{});
        view_ = std::make_unique<View>();
        theView = view_.get();
        errorhooks::setErrorBoxHandler([](const std::string& message) { reports().push_back(message); });
    }
    void TearDown() override {
        // The item types are cleared first, while the view still exists, so each icon gives its
        // texture reference back before the view is destroyed.
        itemTypes.clear();
        theView = nullptr;
        view_.reset();
        useScriptedViewForTests(std::nullopt);
        ItemTypeTest::TearDown();
    }
    std::unique_ptr<View> view_;
};

TEST_F(ItemIconTest, IconsLoadOnceAndFallBack) {
    writeMod("graphics/items/eel.png", "png");
    // Eel's picture exists in the mod, Lost's picture exists nowhere, and None sets no picture.
    load("[A|Eel]\nid=1\npicture=eel.png\n[A|Lost]\nid=2\npicture=lost.png\n[A|None]\nid=3\n");
    ItemType* eel = InfoHandler::getItemTypeIgnoringDifficulty(1);
    LoadedTexture* icon = eel->getIcon();
    ASSERT_NE(icon, nullptr);
    // The picture name is looked up under "graphics/items/".
    EXPECT_EQ(icon->requestedPath, "graphics/items/eel.png");
    EXPECT_EQ(eel->getIcon(), icon);
    // The count stays at 1 after two `getIcon` calls because the record caches its texture.
    EXPECT_EQ(icon->referenceCount, 1);
    // The argument true makes this call load the file, after which `loadedFromOwnPath` can be
    // checked.
    icon->getD3DTexture(true);
    EXPECT_TRUE(icon->loadedFromOwnPath);

    // Neither the picture nor "graphics/default.png": a record that draws nothing.
    ItemType* lost = InfoHandler::getItemTypeIgnoringDifficulty(2);
    LoadedTexture* lostIcon = lost->getIcon();
    ASSERT_NE(lostIcon, nullptr);
    EXPECT_FALSE(lostIcon->getD3DTexture(true));
    EXPECT_FALSE(lostIcon->failed);
    EXPECT_EQ(InfoHandler::getItemTypeIgnoringDifficulty(3)->getIcon(), nullptr); // no picture

    // With the stand-by picture present the missing one falls back to it.
    writeMain("graphics/default.png", "png");
    // `reindex` makes the newly written main file visible. The next load of Lost's icon then takes
    // the main content's default picture.
    reindex();
    lostIcon->getD3DTexture(true);
    EXPECT_FALSE(lostIcon->loadedFromOwnPath);
    EXPECT_EQ(lostIcon->loadedPath, "mainmod/graphics/default.png");

    // setPicture forgets (and releases) the icon; emptying the table releases the rest.
    eel->setPicture("eel.png");
    // `setPicture` drops the record's hold, bringing the count from 1 to 0.
    EXPECT_EQ(icon->referenceCount, 0);
    // Asking again gives back the same texture object, which the view still keeps for that path.
    EXPECT_EQ(eel->getIcon(), icon);
    itemTypes.clear();
    int32_t held = 0;
    // The view's own pictures (held from its start) aside.
    const auto& own = theView->feedbackPictures;
    // Every texture the view still lists, apart from its own feedback pictures, must now have no
    // holder left.
    for (const auto& entry : theView->textures)
        if (std::find(own.begin(), own.end(), entry.second) == own.end()) held += entry.second->referenceCount;
    EXPECT_EQ(held, 0);
}

} // namespace
