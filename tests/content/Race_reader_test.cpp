// Races: "script/races.ini" then "script_add/races.ini", the template, "baseClass",
// "override", id windows, repeated names and ids, default weapons, wield slots, the
// real-valued combat animation, visible names and substitution.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/ContentFixture.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "content/SoundDefinition.h"
#include "engine/ModConfig.h"

namespace {

using contenttest::reports;

// Each test writes its races text into the own mod and loads it through load, whose items hold two
// "W|" names and a plain "Knife" with id 3.
class RaceTest : public contenttest::ContentFixture {
protected:
    // Item types and sounds the races refer to, then the own mod's two races files.
    void load(const std::string& scriptText, const std::string& addText = "",
        const std::string& itemsText = "[W|Spear]\nid=1\nwieldSlot=0\n[W|Knife]\nid=2\nwieldSlot=1\n"
                                       "[W|Shield]\nid=12\nwieldSlot=4\n[Knife]\nid=3\n") {
        writeMod("script/items.ini", itemsText);
        writeMod("script/sounds.ini", "[croak]\n[splash]\n");
        // An empty text writes no file, so a races file written earlier by the test stays in use.
        if (!scriptText.empty()) writeMod("script/races.ini", scriptText);
        if (!addText.empty()) writeMod("script_add/races.ini", addText);
        activateMod(true);
        // Clearing first leaves croak and splash as the only known sounds, whatever an earlier
        // test loaded.
        soundDefinitions.clear();
        InfoHandler::loadSoundFile(getModConfig().resolvePath("script/sounds.ini"));
        load_items();
        // Clearing here keeps only the race loader's messages, so the sound and item loaders add
        // none to what the tests compare.
        reports().clear();
        load_races();
    }
    // A missing race fails the expectation and returns a static default Race, so the test goes on
    // without dereferencing null.
    static const Race& race(int32_t id) {
        const Race* found = InfoHandler::getRace(id, false);
        EXPECT_NE(found, nullptr) << "no race " << id;
        static const Race none;
        return found ? *found : none;
    }
};

TEST_F(RaceTest, TheTemplateGivesMissingKeysAndIsNeverARace) {
    load("[Toad]\nid=1\n");
    // Slot 0 holds the template and slot 1 holds Toad, so the table has two entries.
    ASSERT_EQ(raceTable.size(), 2u);
    EXPECT_TRUE(raceTable[0].isPlaceholder);
    EXPECT_EQ(InfoHandler::getRace(0, false), nullptr);
    const Race& toad = race(1);
    EXPECT_EQ(toad.name, "Toad");
    EXPECT_EQ(toad.visibleName, "Toad");
    EXPECT_EQ(toad.animationStand, -1);
    // The values that follow come from the template, since Toad sets only its id.
    EXPECT_EQ(toad.textColour, 0xffa1deefu);
    EXPECT_FLOAT_EQ(toad.merchantProfit, 0.65f);
    EXPECT_FLOAT_EQ(toad.baseAttackTime, 1.9f);
    EXPECT_FLOAT_EQ(toad.density, -1.0f);
    EXPECT_TRUE(toad.endlessAmmo);
    EXPECT_EQ(toad.availableWieldSlots.size(), 20u);
    EXPECT_EQ(InfoHandler::getRaceIdByName("Toad"), 1);
    // Names are matched with their exact letter case.
    EXPECT_EQ(InfoHandler::getRaceIdByName("toad"), -1);
    EXPECT_NE(logText().find("Info Handler: Load races\nInfo Handler: Loaded races\n"), std::string::npos);
    EXPECT_TRUE(reports().empty());
}

TEST_F(RaceTest, ASectionWithIdZeroBecomesTheTemplate) {
    // Base at id 0 becomes the template: Heron takes moveSpeed 4 and health 30 from it, while
    // Hound's own 6 wins.
    load("[Base]\nid=0\nmoveSpeed=4\ndefaultHealth=30\n[Heron]\nid=1\n[Hound]\nid=2\nmoveSpeed=6\n");
    EXPECT_EQ(InfoHandler::getRace(0, false), nullptr);
    EXPECT_FLOAT_EQ(race(1).moveSpeed, 4.0f);
    EXPECT_FLOAT_EQ(race(1).defaultHealth, 30.0f);
    EXPECT_FLOAT_EQ(race(2).moveSpeed, 6.0f);
}

TEST_F(RaceTest, BaseClassAndVisibleNameWhichIsNeverInherited) {
    load("[Fenfolk]\nid=1\nvisibleName=Fen Folk\ndefaultHealth=50\ndamageClass3=0.5\n"
         "[Warden]\nid=2\nbaseClass=Fenfolk\ndefaultMana=5\n"
         "[Early]\nid=3\nbaseClass=Later\n[Later]\nid=4\n");
    EXPECT_FLOAT_EQ(race(2).defaultHealth, 50.0f);
    EXPECT_FLOAT_EQ(race(2).damageClasses[3], 0.5f);
    // Warden inherits health and damageClass3 from Fenfolk, but its visible name falls back to its
    // own section name.
    EXPECT_EQ(race(2).visibleName, "Warden");
    // Early names a base declared only after it, so Early is skipped and slot 3 stays empty.
    EXPECT_EQ(InfoHandler::getRace(3, false), nullptr);
    EXPECT_EQ(InfoHandler::getRaceIdByName("Early"), 3); // the skipped section keeps its name
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             "Info Handler: ERROR: Race: \"Early\" baseClass: \"Later\" not declared. BaseClass race "
                             "should be declared before the race referencing them.\n"}));
}

TEST_F(RaceTest, IdWindowsIncludeBothEnds) {
    // The first file accepts ids 0 to 10000 and script_add accepts 10000 to 20000, both ends
    // included.
    load("[Zero]\nid=0\n[Top]\nid=10000\n[Over]\nid=10001\n[Negative]\nid=-4\n",
        "[Below]\nid=9999\n[Start]\nid=10001\n[End]\nid=20000\n[Beyond]\nid=20001\n");
    for (int32_t id : {10000, 10001, 20000}) EXPECT_NE(InfoHandler::getRace(id, false), nullptr) << id;
    // End at 20000 sizes the table to 20001, and the rejected ids never grow it.
    EXPECT_EQ(raceTable.size(), 20001u);
    // A section rejected for its id gets no name entry either.
    EXPECT_EQ(InfoHandler::getRaceIdByName("Over"), -1);
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             "Info Handler: ERROR: Race with ID 10001. Should be 0-10000.\n",
                             "Info Handler: ERROR: Race with ID -4. Should be 0-10000.\n",
                             "Info Handler: ERROR: Race with ID 9999. Should be 10000-20000.\n",
                             "Info Handler: ERROR: Race with ID 20001. Should be 10000-20000.\n",
                         }));
}

TEST_F(RaceTest, OverrideReplacesButStaysInsideTheWholeRange) {
    // With override, script_add takes any id from 0 to 20000 and replaces the race already there.
    load("[Heron]\nid=5\nmoveSpeed=3\n[Egret]\nid=6\nmoveSpeed=7\n",
        "[Crane]\nid=5\noverride=true\n[Stork]\nid=6\noverride=true\nbaseClass=Egret\n"
        "[Huge]\nid=2000000000\noverride=true\n[Minus]\nid=-1\noverride=true\n[Edge]\nid=20000\noverride=true\n");
    EXPECT_EQ(race(5).name, "Crane");
    // Crane sets no moveSpeed and names no base, so it takes the template's 0 rather than Heron's
    // 3.
    EXPECT_FLOAT_EQ(race(5).moveSpeed, 0.0f); // from the template, not the replaced race
    EXPECT_FLOAT_EQ(race(6).moveSpeed, 7.0f); // its own base is the replaced race
    EXPECT_NE(InfoHandler::getRace(20000, false), nullptr);
    EXPECT_EQ(raceTable.size(), 20001u); // no value grows the table past the range
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             "Info Handler: ERROR: Race with ID 2000000000. Should be 0-20000.\n",
                             "Info Handler: ERROR: Race with ID -1. Should be 0-20000.\n",
                         }));
}

TEST_F(RaceTest, RepeatedNamesAndIdsNameTheNextFreeId) {
    // The two Toad sections merge into one, whose moveSpeed is the first value, 1, at id 5. Eft
    // repeats id 5 and is ignored.
    load("[Toad]\nid=5\nmoveSpeed=1\n[Newt]\nid=1\n[Toad]\nid=9\nmoveSpeed=2\n[Eft]\nid=5\n[Frog]\nid=3\n",
        "[A]\nid=10000\n[B]\nid=10000\n[C]\nid=10001\n");
    EXPECT_FLOAT_EQ(race(5).moveSpeed, 1.0f);
    EXPECT_EQ(race(5).name, "Toad");
    // Slot 0 is the template, never a defined race, so the next free id can be 0.
    // The merged section reads the first value of each key; a warning getter says so.
    const std::string warning = "Info Handler: Warning: " + getModConfig().resolvePath("script/races.ini") +
        "\nSection: Toad contains multiple settings for: moveSpeed\n";
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             "Info Handler: ERROR: Two races with the name Toad\n",
                             warning,
                             "ERROR: Two races with ID: 5. Eft was ignored. Next free ID: 0.",
                             "ERROR: Two races with ID: 10000. B was ignored. Next free ID: 10002.",
                         }));
    // The log line carries an index after the message, which the report leaves out.
    EXPECT_NE(logText().find("ERROR: Two races with ID: 5. Eft was ignored. Next free ID: 0. index 2\n"),
        std::string::npos);
    // The ignored Eft still maps its name to the id it asked for.
    EXPECT_EQ(InfoHandler::getRaceIdByName("Eft"), 5);
}

TEST_F(RaceTest, DefaultWeaponsByWholeNamePiecesAndNumbers) {
    // Each comma-separated entry is tried as a whole item name, then as a number, then split at
    // "|" into pieces. Each piece that names nothing gives one report quoting the whole entry, so
    // "W|Nothing" and "W|Spear|Knife" each give two.
    load("[Hunter]\nid=1\ndefaultWeapon=W|Spear,12,Knife|2,W|Nothing,W|Spear|Knife\n");
    // "W|Nothing": "W" and "Nothing" name no item type and are no numbers.
    // "W|Spear|Knife": not a whole name; "W" is neither, "Spear" neither, "Knife" is item 3.
    EXPECT_EQ(race(1).defaultWeaponIds, (std::vector<int32_t>{1, 12, 3, 2, 3}));
    // There is one weapon entry for each of the five ids found.
    EXPECT_EQ(race(1).defaultWeapon.size(), 5u);
    const std::string nothing = "Info Handler: ERROR: Race: \"Hunter\" defaultWeapon: \"W|Nothing\" not found.\n";
    const std::string mixed = "Info Handler: ERROR: Race: \"Hunter\" defaultWeapon: \"W|Spear|Knife\" not found.\n";
    EXPECT_EQ(reports(), (std::vector<std::string>{nothing, nothing, mixed, mixed}));
}

TEST_F(RaceTest, ANumberNamingNoItemTypeIsReported) {
    load("[Hunter]\nid=1\ndefaultWeapon=77\n");
    // 77 is a number but names no item type, so no id is kept.
    EXPECT_TRUE(race(1).defaultWeaponIds.empty());
    EXPECT_EQ(reports(),
        (std::vector<std::string>{"Info Handler: ERROR: Race: \"Hunter\" defaultWeapon: \"77\" not found.\n"}));
}

TEST_F(RaceTest, WieldSlotsAreCheckedForModsRequiringVersionPointNineFourAndLater) {
    // The mod's "script/reqversion.txt" names the game version it requires; without the
    // file it requires the program's own version.
    const std::string races = "[Hound]\nid=1\navailableWieldSlots=0,1\ndefaultWeapon=W|Spear,W|Shield\n";
    const std::string report = "Info Handler: ERROR: Race: \"Hound\" cannot wield its default weapon: \"Shield\" "
                               "because the race doesn't have all the required wieldslots.\n";
    struct Case {
        const char* name;
        const char* reqversion; // null: no file
        float programVersion;
        bool reported;
    };
    // The check applies when the required version is 0.94 or higher. The third case shows that
    // surrounding blanks and a ";" comment are ignored, leaving 1.002.
    const Case cases[] = {
        {"older mod", "0.93", 1.006f, false},
        {"the first checked version", "0.94", 0.0f, true},
        {"a line with blanks and a comment", "  \t1.002 ; published\r\n", 0.0f, true},
        {"no file: the program's version", nullptr, 1.006f, true},
        {"no file, an old program", nullptr, 0.9f, false},
    };
    // The program version is restored after the loop, so the following tests see it unchanged.
    const float savedProgramVersion = getModConfig().programVersion;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first keeps one case's reqversion from reaching the next.
        std::filesystem::remove(modFolder_ + "/script/reqversion.txt");
        if (c.reqversion) writeMod("script/reqversion.txt", c.reqversion);
        getModConfig().programVersion = c.programVersion;
        load(races);
        // Even when Shield's slot 4 is missing and reported, its id 12 stays in the list.
        EXPECT_EQ(race(1).defaultWeaponIds, (std::vector<int32_t>{1, 12})); // the id stays
        EXPECT_EQ(reports(), c.reported ? std::vector<std::string>{report} : std::vector<std::string>{});
    }
    getModConfig().programVersion = savedProgramVersion;
}

TEST_F(RaceTest, CombatAnimationIsReadAsARealAndIntegerKeysRefuseFractions) {
    // combatAnimation is read as a real and cut toward zero: 2.7 gives 2 and -1.5 gives -1.
    // animationWalk is an integer key, so its 2.7 is refused and Eel keeps the base's 4.
    load("[Base]\nid=1\nanimationWalk=4\ncombatAnimation=1\n[Eel]\nid=2\nbaseClass=Base\ncombatAnimation=2.7\n"
         "animationWalk=2.7\n[Neg]\nid=3\ncombatAnimation=-1.5\n");
    EXPECT_EQ(race(2).combatAnimation, 2);
    EXPECT_EQ(race(2).animationWalk, 4);
    EXPECT_EQ(race(3).combatAnimation, -1);
}

// A number that sizes, scales or moves a bot must be finite and in its range before a bot
// of the race reaches Box2D: anything else is reported and the base's value kept.
TEST_F(RaceTest, NumbersThatSizeScaleOrMoveAreCheckedAtLoad) {
    // Out-of-range or non-finite values fall back to Base or the template: moveSpeed to 3, size to
    // 1, physicsScale to 1, density to -1, turnSpeed to 0. A negative talkHeight, walk speed or
    // zero friction is accepted.
    load("[Base]\nid=1\nmoveSpeed=3\nsize=1\ndamageClass2=0.5\n"
         "[Wild]\nid=2\nbaseClass=Base\nmoveSpeed=-1e300\nsize=inf\nphysicsScale=1e9\ndensity=nan\n"
         "turnSpeed=2e3\ncombatAnimation=1e300\ndamageClass2=-1e300\nchaseTime=1e39\n"
         "talkHeight=-2.5\nwalkAnimationSpeed=-4\ngroundFriction=0\n");
    const Race& wild = race(2);
    const struct {
        const char* key;
        float value;
        float expected;
    } cases[] = {
        {"moveSpeed", wild.moveSpeed, 3.0f},     {"size", wild.size, 1.0f},
        {"physicsScale", wild.physicsScale, 1.0f}, {"density", wild.density, -1.0f},
        {"turnSpeed", wild.turnSpeed, 0.0f},     {"combatAnimation", static_cast<float>(wild.combatAnimation), 0.0f},
        {"damageClass2", wild.damageClasses[2], 0.5f}, {"chaseTime", wild.chaseTime, 0.0f},
        {"talkHeight", wild.talkHeight, -2.5f},  {"walkAnimationSpeed", wild.walkAnimationSpeed, -4.0f},
        {"groundFriction", wild.groundFriction, 0.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.value, c.expected) << c.key;
    const std::vector<std::string>& got = reports();
    // One report each for moveSpeed and the seven keys checked below.
    ASSERT_EQ(got.size(), 8u);
    EXPECT_NE(std::find(got.begin(), got.end(),
                  "Info Handler: ERROR: Race: \"Wild\" moveSpeed: -1e300 is not a number in -1000..1000; 3 is used.\n"),
        got.end());
    for (const char* key : {"size", "physicsScale", "density", "turnSpeed", "combatAnimation", "damageClass2",
                            "chaseTime"}) {
        bool found = false;
        for (const std::string& report : got) found = found || report.find(std::string("\"Wild\" ") + key + ": ") != std::string::npos;
        EXPECT_TRUE(found) << key;
    }
}

TEST_F(RaceTest, MissingSoundsAreReportedAndKept) {
    // croak and splash are known; gone and loud are not, yet their names stay on the race.
    load("[Toad]\nid=1\nhitSound=croak\ndieSound=gone\nsoundLoop=splash\nattackSound=loud\n");
    EXPECT_EQ(race(1).dieSound, "gone");
    EXPECT_EQ(reports(), (std::vector<std::string>{"ERROR: Sound: gone not found for race Toad.",
                             "ERROR: Sound: loud not found for race Toad."}));
    EXPECT_NE(logText().find("ERROR: Could not find sound: gone\n"), std::string::npos);
}

TEST_F(RaceTest, SubstitutionGivesTheHighestRaceAndReportsOncePerRunAcrossReloads) {
    // A missing id, or a negative one, is stood in for by the highest defined race, 7. The
    // substitution message is written only once per program run.
    load("[Three]\nid=3\n[Seven]\nid=7\n");
    EXPECT_EQ(InfoHandler::getRace(5, false), nullptr);
    ASSERT_NE(InfoHandler::getRace(5, true), nullptr);
    EXPECT_EQ(InfoHandler::getRace(5, true)->id, 7);
    EXPECT_EQ(InfoHandler::getRace(-3, true)->id, 7);
    EXPECT_EQ(reports(), (std::vector<std::string>{"Bot race not found: 5. Substituted with: 7."}));

    reports().clear();
    load_races();
    EXPECT_EQ(InfoHandler::getRace(99, true)->id, 7);
    EXPECT_TRUE(reports().empty());

    writeMod("script/races.ini", "[Template]\nid=0\n");
    // With only a template left there is no race at all, so substitution finds nothing.
    load_races();
    EXPECT_EQ(InfoHandler::getRace(1, true), nullptr); // no race at all: nothing stands in
}

TEST_F(RaceTest, AModsRacesFileReplacesTheMainOneAndASecondLoadIsEqual) {
    // The mod's races file stands in for this main one, while its script_add file is still read.
    writeMain("script/races.ini", "[MainOnly]\nid=1\n");
    writeMod("script_add/races.ini", "[Added]\nid=10005\n");
    load("[ModRace]\nid=2\n");
    EXPECT_EQ(InfoHandler::getRaceIdByName("MainOnly"), -1);
    EXPECT_EQ(InfoHandler::getRace(1, false), nullptr);
    EXPECT_EQ(race(2).name, "ModRace");
    EXPECT_EQ(race(10005).name, "Added");
    const size_t size = raceTable.size();
    // A second load builds a table of the same size with the same races.
    load_races();
    EXPECT_EQ(raceTable.size(), size);
    EXPECT_EQ(race(10005).name, "Added");
}

} // namespace
