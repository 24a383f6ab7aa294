// Sound definitions: "script/sounds.ini", "script_add/sounds.ini" and
// "script/hardcodedsounds.ini", lookups and the random file pick.
#include <gtest/gtest.h>

#include <set>

#include "content/ContentFixture.h"
#include "content/SoundDefinition.h"
#include "engine/ModConfig.h"
#include "engine/RandomGenerator.h"

namespace {

using contenttest::reports;

class SoundDefinitionTest : public contenttest::ContentFixture {
protected:
    // The three files in the load sequence's order.
    void loadSounds() {
        // The list is cleared first because each loadSoundFile call appends its sections; the
        // repeated-name test keeps entries from all three files.
        soundDefinitions.clear();
        for (const char* path : {"script/sounds.ini", "script_add/sounds.ini", "script/hardcodedsounds.ini"})
            InfoHandler::loadSoundFile(getModConfig().resolvePath(path));
    }
    // Builds a definition with only the file list set, so the pick tests need no ini file.
    static SoundDefinition withFiles(std::vector<std::string> files) {
        SoundDefinition sound;
        sound.files = std::move(files);
        return sound;
    }
};

TEST_F(SoundDefinitionTest, MissingKeysTakeTheDefaultsAndFilesResolveBelowSound) {
    // [bare] sets no key and shows every default; [splash] sets one key of each kind, with "yes",
    // "1" and "false" as booleans.
    writeMain("script/sounds.ini", "[bare]\n[splash]\nfiles=water/splash.ogg, drip.ogg\nbus=ambient\nminVol=0.5\n"
                                   "maxFreq=1.25\natnFactor2=0.3\nstreamFromDisk=yes\nbackgroundMusicTimeMin=10\n"
                                   "randomizePosition=1\ncombatMusicCanInterrupt=false\n");
    writeMod("sound/drip.ogg", "x");
    activateMod(true);
    loadSounds();
    ASSERT_EQ(soundDefinitions.size(), 2u);

    // A bare section holds the reader's defaults, for example bus "ingame", music gaps of 50 to
    // 120 and combat music allowed to interrupt.
    const SoundDefinition& bare = soundDefinitions[0];
    EXPECT_EQ(bare.name, "bare");
    EXPECT_TRUE(bare.files.empty());
    EXPECT_EQ(bare.bus, "ingame");
    EXPECT_EQ(bare.minVol, 1.0f);
    EXPECT_EQ(bare.maxVol, 1.0f);
    EXPECT_EQ(bare.minFreq, 1.0f);
    EXPECT_EQ(bare.maxFreq, 1.0f);
    EXPECT_EQ(bare.atnFactor1, 1.0f);
    EXPECT_EQ(bare.atnFactor2, 0.0f);
    EXPECT_EQ(bare.atnFactor3, 0.0f);
    EXPECT_FALSE(bare.streamFromDisk);
    EXPECT_EQ(bare.backgroundMusicTimeMin, 50);
    EXPECT_EQ(bare.backgroundMusicTimeMax, 120);
    EXPECT_FALSE(bare.randomizePosition);
    EXPECT_TRUE(bare.combatMusicCanInterrupt);
    // lastPick stays -1 until a pick from two or more files has been made.
    EXPECT_EQ(bare.lastPick, -1);

    const SoundDefinition& splash = soundDefinitions[1];
    // The mod's file serves "drip.ogg"; the other path falls back to the main content.
    EXPECT_EQ(splash.files, (std::vector<std::string>{getModConfig().resolvePath("sound/water/splash.ogg"),
                                getModConfig().resolvePath("sound/drip.ogg")}));
    // The mod folder's name appears in drip's resolved path, so the mod's own file was chosen.
    EXPECT_NE(splash.files[1].find("mymod"), std::string::npos);
    EXPECT_EQ(splash.bus, "ambient");
    EXPECT_FLOAT_EQ(splash.minVol, 0.5f);
    EXPECT_FLOAT_EQ(splash.maxFreq, 1.25f);
    EXPECT_FLOAT_EQ(splash.atnFactor2, 0.3f);
    EXPECT_TRUE(splash.streamFromDisk);
    EXPECT_EQ(splash.backgroundMusicTimeMin, 10);
    EXPECT_TRUE(splash.randomizePosition);
    EXPECT_FALSE(splash.combatMusicCanInterrupt);
    EXPECT_TRUE(reports().empty());
}

TEST_F(SoundDefinitionTest, ARepeatedNameIsReportedPerEarlierOneAndTheFirstKeepsAnswering) {
    // The name comes three times across three files; each later one is reported once per earlier
    // occurrence, 1 + 2 = 3 reports.
    writeMain("script/sounds.ini", "[splash]\nfiles=first.ogg\n");
    writeMod("script_add/sounds.ini", "[splash]\nfiles=second.ogg\n");
    writeMain("script/hardcodedsounds.ini", "[splash]\nfiles=third.ogg\n[click]\n");
    activateMod(true);
    loadSounds();
    ASSERT_EQ(soundDefinitions.size(), 4u); // every occurrence stays in the list
    EXPECT_EQ(reports(), (std::vector<std::string>{"Error! Two sounds with the filename splash",
                             "Error! Two sounds with the filename splash",
                             "Error! Two sounds with the filename splash"}));
    SoundDefinition* found = InfoHandler::getSound("splash");
    ASSERT_NE(found, nullptr);
    // getSound answers with the first entry, the one from script/sounds.ini.
    EXPECT_EQ(found, &soundDefinitions[0]);
    EXPECT_NE(found->files[0].find("first.ogg"), std::string::npos);
}

TEST_F(SoundDefinitionTest, AModsSoundsFileReplacesTheMainOneAndHardcodedSoundsHaveNoAddFile) {
    writeMain("script/sounds.ini", "[mainOnly]\n");
    // The mod's script/sounds.ini replaces the main one entirely, so mainOnly is never read; the
    // fixture's file list has no script_add/hardcodedsounds.ini.
    writeMod("script/sounds.ini", "[modSound]\n");
    writeMod("script_add/hardcodedsounds.ini", "[never]\n");
    writeMain("script/hardcodedsounds.ini", "[click]\n");
    activateMod(false);
    loadSounds();
    ASSERT_EQ(soundDefinitions.size(), 2u);
    EXPECT_EQ(soundDefinitions[0].name, "modSound");
    EXPECT_EQ(soundDefinitions[1].name, "click");
}

TEST_F(SoundDefinitionTest, AnUnknownNameIsLoggedOnlyAndNamesMatchExactly) {
    // Lookups compare names with case, and a miss goes only to the log, not to the reports.
    writeMain("script/sounds.ini", "[Splash]\n");
    activateMod(true);
    loadSounds();
    EXPECT_EQ(InfoHandler::getSound("splash"), nullptr);
    EXPECT_NE(logText().find("ERROR: Could not find sound: splash\n"), std::string::npos);
    EXPECT_TRUE(reports().empty());
    EXPECT_NE(InfoHandler::getSound("Splash"), nullptr);
}

TEST_F(SoundDefinitionTest, PickingWithoutOrWithOneFileLeavesTheLastPick) {
    // With no files the pick is an empty string; with one file that file comes back every time and
    // nothing is recorded in lastPick.
    SoundDefinition none = withFiles({});
    EXPECT_EQ(none.pickRandomFile(), "");
    EXPECT_EQ(none.lastPick, -1);
    SoundDefinition one = withFiles({"a.ogg"});
    EXPECT_EQ(one.pickRandomFile(), "a.ogg");
    EXPECT_EQ(one.pickRandomFile(), "a.ogg");
    EXPECT_EQ(one.lastPick, -1);
}

TEST_F(SoundDefinitionTest, TwoFilesAlternateAndThreeNeverRepeatInARow) {
    // With two files and no repeat allowed, each pick after the first must be the other file.
    seedRandom(20260);
    SoundDefinition two = withFiles({"a", "b"});
    std::string previous = two.pickRandomFile();
    for (int i = 0; i < 50; ++i) {
        const std::string next = two.pickRandomFile();
        EXPECT_NE(next, previous);
        previous = next;
    }

    std::set<std::string> firstPicks;
    // Forty seeds, each with 100 picks after the first: no pick equals the one before, and
    // lastPick always indexes the file just returned.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        seedRandom(seed);
        SoundDefinition three = withFiles({"a", "b", "c"});
        std::string last = three.pickRandomFile();
        firstPicks.insert(last);
        for (int i = 0; i < 100; ++i) {
            const std::string next = three.pickRandomFile();
            ASSERT_NE(next, last);
            EXPECT_EQ(three.files[static_cast<size_t>(three.lastPick)], next);
            last = next;
        }
    }
    EXPECT_EQ(firstPicks.size(), 3u); // any file can come first
}

} // namespace
