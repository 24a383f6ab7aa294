// Sound scapes, named scripts and world-map locations.
#include <gtest/gtest.h>

#include "content/ContentFixture.h"
#include "content/MainMapLocation.h"
#include "content/NamedScript.h"
#include "content/SoundScape.h"

namespace {

using contenttest::reports;

class SmallFamiliesTest : public contenttest::ContentFixture {};

TEST_F(SmallFamiliesTest, RandomSoundsSplitIntoNamesAndWeights) {
    // id 65537 is 0x10001, so its low 16 bits give 1; r=300 wraps to 300 - 256 = 44 and b=-1 to
    // 255.
    writeMain("script/soundscapes.ini",
        "[marsh]\nid=65537\nloopSound=frogs\nloopSoundNight=crickets\nrandomSounds=wind=2, birds, owl=0.5, heron=, ,bittern\n"
        "r=300\ng=20\nb=-1\n");
    activateMod(true);
    InfoHandler::loadSoundScapes();
    ASSERT_EQ(soundScapeTable.size(), 1u);
    const SoundScape& scape = soundScapeTable[0];
    EXPECT_EQ(scape.name, "marsh");
    EXPECT_EQ(scape.id, 1);   // low 16 bits
    EXPECT_EQ(scape.r, 44);   // low 8 bits
    EXPECT_EQ(scape.g, 20);
    EXPECT_EQ(scape.b, 255);
    EXPECT_EQ(scape.loopSound, "frogs");
    EXPECT_EQ(scape.loopSoundNight, "crickets");
    // An entry ending in "=" weighs 1; an empty entry is left out.
    EXPECT_EQ(scape.randomSounds, (std::vector<std::string>{"wind", "birds", "owl", "heron", "bittern"}));
    // Weights pair with names by position: wind=2, birds has no "=" and weighs 1, owl=0.5, heron=
    // weighs 1, the blank entry is dropped, then bittern weighs 1.
    EXPECT_EQ(scape.randomSoundWeights, (std::vector<float>{2.0f, 1.0f, 0.5f, 1.0f, 1.0f}));
    // Lookup goes by the stored 16-bit id.
    EXPECT_EQ(InfoHandler::getSoundScape(1), &scape);
    EXPECT_EQ(InfoHandler::getSoundScape(2), nullptr);
    EXPECT_NE(logText().find("Info Handler: Load sound scapes\nInfo Handler: Loaded sound scapes\n"),
        std::string::npos);
    EXPECT_TRUE(reports().empty());
}

TEST_F(SmallFamiliesTest, RepeatedSoundScapeIdsAreReportedOncePerEarlierOne) {
    // Three sections share id 3 across the main script and script_add files: b has one earlier
    // match and c has two, giving 3 reports, and all four entries are kept.
    writeMain("script/soundscapes.ini", "[a]\nid=3\n[b]\nid=3\n");
    writeMain("script_add/soundscapes.ini", "[c]\nid=3\n[d]\nid=4\n");
    activateMod(true);
    InfoHandler::loadSoundScapes();
    ASSERT_EQ(soundScapeTable.size(), 4u);
    EXPECT_EQ(reports().size(), 3u);
    for (const std::string& report : reports()) {
        EXPECT_EQ(report, "soundscapes.ini: ERROR: Two soundscapes with the id: 3\n");
    }
    // Lookup returns the first section with the id.
    EXPECT_EQ(InfoHandler::getSoundScape(3)->name, "a");
}

TEST_F(SmallFamiliesTest, NamedScriptsAreReplacedByLaterNames) {
    // The doubled backslash leaves a literal backslash-n in the file, which the reader turns into
    // a newline, as the check on "lines" shows.
    writeMain("script/scripts.ini", "[greet]\nscript=first\\nsecond\n[keep]\nscript=kept\n[empty]\n");
    // The mod's add file replaces greet's text by name rather than adding a fourth entry.
    writeMod("script_add/scripts.ini", "[greet]\nscript=from the mod\n");
    activateMod(false);
    InfoHandler::loadNamedScripts();
    EXPECT_EQ(namedScriptTable.size(), 3u);
    EXPECT_EQ(InfoHandler::getScriptText("greet"), "from the mod");
    EXPECT_EQ(InfoHandler::getScriptText("keep"), "kept");
    EXPECT_EQ(InfoHandler::getScriptText("empty"), "");
    EXPECT_EQ(InfoHandler::getScriptText("missing"), "");
    EXPECT_NE(logText().find("Info Handler: Load scripts\nInfo Handler: Loaded scripts\n"), std::string::npos);

    // The main file is rewritten and loaded again, while greet still comes from the mod's add
    // file.
    writeMain("script/scripts.ini", "[lines]\nscript=first\\nsecond\n");
    InfoHandler::loadNamedScripts();
    EXPECT_EQ(InfoHandler::getScriptText("lines"), "first\nsecond");
    EXPECT_EQ(InfoHandler::getScriptText("greet"), "from the mod");
    EXPECT_EQ(InfoHandler::getScriptText("keep"), ""); // the reload started from nothing
}

TEST_F(SmallFamiliesTest, LocationsTakeTheirDefaultsAndTheFirstOfANameAnswers) {
    // The add file's [Tallowfen] is kept as a third entry, but lookup by name returns the first.
    writeMain("script/mainmap.ini",
        "[Tallowfen]\nvisibleName=Tallowfen Village\nx=0.25\ny=-0.5\niconsize=2\nmap=home\nicon=village.png\n"
        "[Sedge Hollow]\nmap=sedge\n");
    writeMod("script_add/mainmap.ini", "[Tallowfen]\nmap=elsewhere\n");
    activateMod(false);
    InfoHandler::loadMainMapLocations();
    ASSERT_EQ(mainMapLocationTable.size(), 3u);
    const MainMapLocation* village = InfoHandler::getMainMapLocation("Tallowfen");
    ASSERT_EQ(village, &mainMapLocationTable[0]);
    EXPECT_EQ(village->visibleName, "Tallowfen Village");
    EXPECT_FLOAT_EQ(village->x, 0.25f);
    EXPECT_FLOAT_EQ(village->y, -0.5f);
    EXPECT_FLOAT_EQ(village->iconsize, 2.0f);
    EXPECT_EQ(village->map, "home");
    EXPECT_EQ(village->icon, "village.png");
    // Reading the file loads no icon texture.
    EXPECT_EQ(village->iconTexture, nullptr);
    const MainMapLocation* hollow = InfoHandler::getMainMapLocation("Sedge Hollow");
    ASSERT_NE(hollow, nullptr);
    // Sedge Hollow sets only map, so its icon falls to default.png with size 1 and an empty
    // visibleName.
    EXPECT_EQ(hollow->icon, "default.png");
    EXPECT_FLOAT_EQ(hollow->iconsize, 1.0f);
    EXPECT_EQ(hollow->visibleName, "");
    // Location names match with case.
    EXPECT_EQ(InfoHandler::getMainMapLocation("tallowfen"), nullptr);
    EXPECT_NE(logText().find("Info Handler: Load main map\nInfo Handler: Loaded main map\n"), std::string::npos);
}

} // namespace
