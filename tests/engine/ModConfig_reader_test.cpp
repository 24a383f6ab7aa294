// Reading the mod settings ("script/settings.ini", section "Setting") of the active mod or
// of the main content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModConfigFixture.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"

// Outside the anonymous namespace: GoogleTest's test classes derive from it.
class ModSettingsTest : public ModConfigFixture {
protected:
    // Steps must run in this order: initializeMod switches the active mod and empties the file
    // index, and loadModSettings rebuilds the index before reading the settings, as
    // LoadingRebuildsTheIndex shows.
    void load(const ModInfo& mod) {
        config.initializeMod(mod);
        config.loadModSettings();
    }
};

namespace {

// These are the values loadModSettings leaves when the settings give nothing. worldSize is left
// out because the world-size tests set it while every other field stays at its default. A fresh
// ModConfig starts empty instead, so these values come only from loading.
void expectDefaultsExceptWorldSize(const ModConfig& c) {
    EXPECT_EQ(c.defaultGravityX, 0.0);
    EXPECT_EQ(c.defaultGravityY, -9.82);
    EXPECT_EQ(c.tiltMin, 0.0);
    EXPECT_EQ(c.tiltMax, 0.0);
    EXPECT_EQ(c.tiltDefault, 0.0);
    EXPECT_EQ(c.startMap, "home");
    EXPECT_EQ(c.shopKarma, "Karma");
    EXPECT_EQ(c.karmaShopEffect, 0.0);
    EXPECT_TRUE(c.statScreenGlobalFlags.empty());
    EXPECT_EQ(c.dayLength, 500);
    EXPECT_EQ(c.dayR, std::vector<int32_t>{255});
    EXPECT_EQ(c.dayG, std::vector<int32_t>{255});
    EXPECT_EQ(c.dayB, std::vector<int32_t>{255});
    EXPECT_EQ(c.levelUpObject, "");
    EXPECT_EQ(c.manaName, "mana");
    // The stat multipliers are read through their getters, not as fields.
    EXPECT_EQ(c.getStrengthMultiplier(), 0.03);
    EXPECT_EQ(c.getDexterityMultiplier(), 0.008);
    EXPECT_EQ(c.getAgilityMultiplier(), 0.022);
    EXPECT_EQ(c.getConstitutionMultiplier(), 0.06);
    EXPECT_EQ(c.getIntelligenceMultiplier(), 0.011);
    EXPECT_EQ(c.seeObjectsStart, 7.0);
    for (const std::string* script : {&c.strengthScript, &c.dexterityScript, &c.agilityScript,
             &c.constitutionScript, &c.intelligenceScript})
        EXPECT_EQ(*script, "");
    EXPECT_EQ(c.strengthDescription,
        "Strength represents your physical power. It affects how much damage your weapons do in hand to hand "
        "combat.");
    EXPECT_EQ(c.dexterityDescription,
        "Dexterity represents precise and speedy hand-eye coordination. It affects attack speed.");
    EXPECT_EQ(c.agilityDescription, "Agility is the ability to move efficiently. It affects your movement speed.");
    EXPECT_EQ(c.constitutionDescription,
        "Constitution represents endurance and well being. It affects how many hit points you have.");
    EXPECT_EQ(c.intelligenceDescription,
        "Intelligence represents the ability to reason and to learn. It increases the number of experience "
        "points gained, and your maximum mana.");
    EXPECT_EQ(c.easyDescription,
        "As an adventurer, you can focus on adventure and exploration instead of fighting for your life - your "
        "enemies are much easier to deal with. Available skill points: 3");
    EXPECT_EQ(c.normalDescription,
        "A champion finds equal enjoyment in combat as well as quests. Available skill points: 2 (Recommended "
        "for new players)");
    EXPECT_EQ(c.hardDescription,
        "A warlord enjoys a real challenge in combat, as he faces harder enemies. Enemies regenerate health "
        "outside combat. Available skill points: 1");
    EXPECT_EQ(c.impossibleDescription,
        "A Guardian faces significantly tougher opponents in larger numbers. Enemies regenerate health outside "
        "combat. Available skill points: 0");
    EXPECT_EQ(c.easyName, "Adventurer");
    EXPECT_EQ(c.normalName, "Champion");
    EXPECT_EQ(c.hardName, "Warlord");
    EXPECT_EQ(c.impossibleName, "Guardian");
    EXPECT_EQ(c.nameDescription, "Name");
    EXPECT_EQ(c.easySkillPoints, 3);
    EXPECT_EQ(c.normalSkillPoints, 2);
    EXPECT_EQ(c.hardSkillPoints, 1);
    EXPECT_EQ(c.impossibleSkillPoints, 0);
    EXPECT_FALSE(c.useOldLightSystemByDefault);
    // There are twenty damage-type slots, each defaulting to "Damage"; the settings fill them by
    // index, as ValuesAreReadWithTheirGetters shows.
    EXPECT_EQ(c.damageTypeNames, std::vector<std::string>(20, "Damage"));
}

} // namespace

// The game log is shared across tests, so its length is recorded first and only text written
// during this load is searched.
TEST_F(ModSettingsTest, NoSettingsFileAnywhereGivesEveryDefault) {
    const std::size_t logStart = getGameLog().text().size();
    load(downloadedMod());
    expectDefaultsExceptWorldSize(config);
    EXPECT_EQ(config.worldSize, 120.0);
    // A save slot of -1 means the options hold no slot for mod id 42.
    EXPECT_EQ(config.saveSlot, -1);
    EXPECT_NE(getGameLog().text().find("Game engine: Mod settings loaded\n", logStart), std::string::npos);
}

TEST_F(ModSettingsTest, ModSettingOnlyTheWorldSize) {
    modFile("script/settings.ini", "[Setting]\nworldSize=200\n");
    load(downloadedMod());
    EXPECT_EQ(config.worldSize, 200.0);
    expectDefaultsExceptWorldSize(config);
}

// The first load has no mod file, so the main content's settings are read. The second load has a
// mod file, which is used in place of the main content's file, not merged with it: manaName,
// absent from the mod's file, falls back to "mana" rather than keeping "Energy".
TEST_F(ModSettingsTest, TheModsFileReplacesTheMainContentsWhole) {
    file("mainmod/script/settings.ini", "[Setting]\nmanaName=Energy\nworldSize=90\n");
    load(downloadedMod());
    EXPECT_EQ(config.manaName, "Energy");
    EXPECT_EQ(config.worldSize, 90.0);

    modFile("script/settings.ini", "[Setting]\nworldSize=200\n");
    load(downloadedMod());
    EXPECT_EQ(config.worldSize, 200.0);
    EXPECT_EQ(config.manaName, "mana");
}

// The start map is a name in the game's text, as every name inside the game is, whichever
// way the modder's editor wrote the settings: a name that reads as UTF-8 is taken as the
// letters it holds (the name a script's travel types for that map), whatever files there are
// (a file named with the bytes read as Latin-1 letters does not change it: the name is read
// with no guess about the files, so a map made later is the same map); other bytes are
// Latin-1 letters, and a name whose letters the game's text cannot hold keeps its bytes.
TEST_F(ModSettingsTest, TheStartMapIsInTheGamesTextWhicheverWayTheSettingsWereWritten) {
    modFile("maps/Caf\xC3\xA9.map");
    file("mainmod/maps/M\xC3\xB6we.map");
    modFile("maps/N\xC3\x83\xC2\xA9.map");  // "N\xC3\xA9" typed in Save As
    modFile("maps/Tw\xC3\x83\xC2\xA9.map");
    modFile("maps/Tw\xC3\xA9.map");
    modFile("maps/\xD0\x97ok.map");
    struct Case {
        std::string written;  // the settings' bytes
        std::string startMap;
    };
    const Case cases[] = {
        {"Caf\xC3\xA9", "Caf\xE9"},          // UTF-8, the mod's map
        {"M\xC3\xB6we", "M\xF6we"},          // UTF-8, the main content's map
        {"Caf\xE9", "Caf\xE9"},               // Latin-1
        {"N\xC3\xA9", "N\xE9"},            // UTF-8 beside a file of its Latin-1 letters
        {"Tw\xC3\xA9", "Tw\xE9"},          // a file of either reading: the letters
        {"\xD0\x97ok", "\xD0\x97ok"},       // beyond the game's text: its bytes
        {"Gone\xC3\xA9", "Gone\xE9"},      // no map yet: the letters all the same
        {"home", "home"},
    };
    // Each pass overwrites the mod's settings.ini and reloads, so every case is read on its own
    // with the same map files present.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        modFile("script/settings.ini", "[Setting]\nstartMap=" + c.written + "\n");
        load(downloadedMod());
        EXPECT_EQ(config.startMap, c.startMap);
    }
}

// The settings file is found whatever the letter case of its folder and file names. The file
// index, by contrast, is case-sensitive.
TEST_F(ModSettingsTest, MainContentFileInAnotherLetterCaseIsRead) {
    file("mainmod/Script/Settings.INI", "[Setting]\nworldSize=70\n");
    load(downloadedMod());
    EXPECT_EQ(config.worldSize, 70.0);
}

// The file mixes valid values with malformed ones, so the checks below show how each getter treats
// bad input.
TEST_F(ModSettingsTest, ValuesAreReadWithTheirGetters) {
    modFile("script/settings.ini",
        "; the mod's rules\n"
        "[Setting]\n"
        "DefaultGravityX=1.5\n"
        "DefaultGravityY=-20\n"
        "TiltMin=0.2\n"
        "TiltMax=0.9\n"
        "TiltDefault=0.5\n"
        "startMap=village\n"
        "shopKarma=Honour\n"
        "karmaShopEffect=0.25\n"
        "statScreenGlobalFlags=met king, ,killed dragon\n"
        "dayLength=99.9\n"
        "dayR= 10 , 20,30 \n"
        "dayG=\n"
        "dayB=7\n"
        "levelUpObject=levelup.ob2\n"
        "manaName=Focus\n"
        "strengthMultiplier=0.5\n"
        "dexterityMultiplier=0.25\n"
        "agilityMultiplier=0.125\n"
        "constitutionMultiplier=2\n"
        "intelligenceMultiplier=abc\n"
        "seeObjectsStart=3\n"
        "strengthScript=str\n"
        "intelligenceScript=int\n"
        "strengthDescription=First line\\nSecond line\n"
        "easyName=Tourist\n"
        "nameDescription=Your name\n"
        "easySkillPoints=5\n"
        "normalSkillPoints=4x\n"
        "hardSkillPoints=0x10\n"
        "useOldLightSystemByDefault=yes\n"
        "damageType0=Slash\n"
        "damageType19=Void\n"
        "damageType20=Ignored\n");
    load(downloadedMod());
    EXPECT_EQ(config.defaultGravityX, 1.5);
    EXPECT_EQ(config.defaultGravityY, -20.0);
    EXPECT_EQ(config.tiltMin, 0.2);
    EXPECT_EQ(config.tiltMax, 0.9);
    EXPECT_EQ(config.tiltDefault, 0.5);
    EXPECT_EQ(config.startMap, "village");
    EXPECT_EQ(config.shopKarma, "Honour");
    EXPECT_EQ(config.karmaShopEffect, 0.25);
    // The list is split on commas and each item is trimmed. The lone space becomes an empty flag,
    // which is kept, not dropped.
    EXPECT_EQ(config.statScreenGlobalFlags, (std::vector<std::string>{"met king", "", "killed dragon"}));
    // A fractional value for an integer setting gives 99, not the default 500.
    EXPECT_EQ(config.dayLength, 99);
    EXPECT_EQ(config.dayR, (std::vector<int32_t>{10, 20, 30}));
    // An empty list value gives an empty list, not the default {255}.
    EXPECT_TRUE(config.dayG.empty());
    EXPECT_EQ(config.dayB, std::vector<int32_t>{7});
    EXPECT_EQ(config.levelUpObject, "levelup.ob2");
    EXPECT_EQ(config.manaName, "Focus");
    EXPECT_EQ(config.getStrengthMultiplier(), 0.5);
    EXPECT_EQ(config.getDexterityMultiplier(), 0.25);
    EXPECT_EQ(config.getAgilityMultiplier(), 0.125);
    EXPECT_EQ(config.getConstitutionMultiplier(), 2.0);
    // The unparsable "abc" gives 0.0, not the default 0.011, unlike the integer case below.
    EXPECT_EQ(config.getIntelligenceMultiplier(), 0.0);
    EXPECT_EQ(config.seeObjectsStart, 3.0);
    EXPECT_EQ(config.strengthScript, "str");
    EXPECT_EQ(config.dexterityScript, "");
    EXPECT_EQ(config.intelligenceScript, "int");
    // The two characters backslash and n in the file become a real newline.
    EXPECT_EQ(config.strengthDescription, "First line\nSecond line");
    EXPECT_EQ(config.easyName, "Tourist");
    EXPECT_EQ(config.normalName, "Champion");
    EXPECT_EQ(config.nameDescription, "Your name");
    EXPECT_EQ(config.easySkillPoints, 5);
    // "4x" has trailing characters, so the whole value is rejected and the default 2 stays.
    EXPECT_EQ(config.normalSkillPoints, 2);
    // "0x10" is read as hexadecimal: 16.
    EXPECT_EQ(config.hardSkillPoints, 16);
    EXPECT_EQ(config.impossibleSkillPoints, 0);
    // "yes" counts as true.
    EXPECT_TRUE(config.useOldLightSystemByDefault);
    // damageType20 lies past the last slot, so the list stays at twenty entries. Slots not named
    // keep "Damage".
    ASSERT_EQ(config.damageTypeNames.size(), 20u);
    EXPECT_EQ(config.damageTypeNames[0], "Slash");
    EXPECT_EQ(config.damageTypeNames[1], "Damage");
    EXPECT_EQ(config.damageTypeNames[19], "Void");
}

// Keys outside the [Setting] section are ignored, and when a key repeats only its first value is
// used: 300, not 400, and "A", not "B".
TEST_F(ModSettingsTest, OtherSectionsAndRepeatedKeysUseTheFirstSettingValue) {
    modFile("script/settings.ini",
        "[Other]\nworldSize=1\n[Setting]\nworldSize=300\nworldSize=400\nmanaName=A\nmanaName=B\n");
    load(downloadedMod());
    EXPECT_EQ(config.worldSize, 300.0);
    EXPECT_EQ(config.manaName, "A");
}

// The slot is looked up in the global options by mod id. Id 8142 was given slot 4; id 8143 has
// none, so the slot reads -1.
TEST_F(ModSettingsTest, SaveSlotComesFromTheOptions) {
    ModInfo mod = downloadedMod();
    mod.id = 8142;
    getOptions().setSaveSlot(8142, 4);
    load(mod);
    EXPECT_EQ(config.saveSlot, 4);
    mod.id = 8143;
    load(mod);
    EXPECT_EQ(config.saveSlot, -1);
}

// After initializeMod alone the index is empty, so resolvePath falls back to the main content's
// path even though the mod has the file. Only after loadModSettings rebuilds the index does the
// mod's copy win.
TEST_F(ModSettingsTest, LoadingRebuildsTheIndex) {
    modFile("maps/start.map");
    config.initializeMod(downloadedMod());
    EXPECT_EQ(config.resolvePath("maps/start.map"), "mainmod/maps/start.map");
    config.loadModSettings();
    EXPECT_EQ(config.resolvePath("maps/start.map"), modFolder + "/maps/start.map");
}

// The inputs are raw binary, a section header with no closing bracket, a key before any section,
// an empty key, and a three-byte file with no lines. Each leaves every setting at its default,
// worldSize 120 included.
TEST_F(ModSettingsTest, UnreadableOrBrokenSettingsFilesGiveDefaults) {
    const std::vector<std::string> broken = {
        std::string("\0\0\0\xff\xfe", 5),
        "[Setting\nworldSize=200\n",
        "worldSize=200\n",
        "[Setting]\n=200\n",
        "\xef\xbb\xbf",
    };
    for (const std::string& bytes : broken) {
        modFile("script/settings.ini", bytes);
        load(downloadedMod());
        // Streaming the bytes into the message shows which input failed.
        EXPECT_EQ(config.worldSize, 120.0) << bytes;
        expectDefaultsExceptWorldSize(config);
    }
    // A folder where the file should be.
    std::filesystem::remove(modFolder + "/script/settings.ini");
    // With a folder at the settings file's path, reading fails, and the defaults still apply
    // without an error stopping the load.
    std::filesystem::create_directories(modFolder + "/script/settings.ini");
    load(downloadedMod());
    EXPECT_EQ(config.worldSize, 120.0);
}
