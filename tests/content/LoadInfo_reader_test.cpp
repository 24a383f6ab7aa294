// The load sequence: its order, a repeated load, "script/" against "script_add/", the
// own-mod rule for reports, and the bundled main content.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "content/ContentFixture.h"
#include "content/GlobalFlag.h"
#include "content/Level.h"
#include "content/LoadInfo.h"
#include "content/MainMapLocation.h"
#include "content/ObjectCache.h"
#include "content/NamedScript.h"
#include "content/Quest.h"
#include "content/Race.h"
#include "content/Side.h"
#include "content/SoundDefinition.h"
#include "content/SoundScape.h"
#include "content/Talent.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"

namespace {

using contenttest::reports;

// The family lines of the log, in order ("Loaded items" without its time).
std::vector<std::string> familyLines(const std::string& log) {
    // Only lines starting with "Info Handler: Load" are kept, which also matches "Loaded". The
    // timed "Loaded items" line is cut back to its prefix so that two runs compare equal.
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        // `rfind` with position 0 only tests whether the line starts with the prefix.
        if (line.rfind("Info Handler: Load", 0) != 0) continue;
        if (line.rfind("Info Handler: Loaded items", 0) == 0) line = "Info Handler: Loaded items";
        lines.push_back(line);
    }
    return lines;
}

// Everything the tables of this part of the database hold, as text.
std::string snapshot() {
    // Fields are written back to back, so two loads are compared by one string. Sounds and races
    // are compared by count only.
    std::ostringstream out;
    for (const Side& s : sideTable) {
        out << "side " << s.isPlaceholder << s.id << s.name;
        for (float r : s.relations) out << ' ' << r;
        out << '\n';
    }
    for (const Level& l : levelTable) {
        out << "level " << l.name << l.xpRequirement << ' ' << l.xpMultiplier << l.isFinal;
        for (const auto& t : l.talents) out << ' ' << t;
        for (const auto& t : l.scripts) out << ' ' << t;
        out << '\n';
    }
    out << "final " << finalLevel.name << finalLevel.xpRequirement << '\n';
    for (const Talent& t : talentTable) out << "talent " << t.id << t.name << t.desc << t.x << t.y << t.skillLevel << '\n';
    for (const Quest& q : questTable) {
        out << "quest " << q.id << q.name << q.description << q.belongsToMap;
        for (const auto& s : q.states) out << ' ' << s.key << '=' << s.text;
        out << '\n';
    }
    for (const GlobalFlag& f : globalFlagTable) out << "flag " << f.name << f.usage << '\n';
    out << "flagnames " << globalFlagNames.size() << '\n';
    for (const SoundScape& s : soundScapeTable) {
        out << "scape " << s.id << s.name << s.loopSound << s.loopSoundNight << int(s.r) << int(s.g) << int(s.b);
        // Each random sound is printed next to its weight at the same index.
        for (size_t i = 0; i < s.randomSounds.size(); ++i) out << ' ' << s.randomSounds[i] << s.randomSoundWeights[i];
        out << '\n';
    }
    out << "scripts " << namedScriptTable.size() << '\n';
    for (const auto& [name, script] : namedScriptTable) out << "script " << name << script.script << '\n';
    for (const MainMapLocation& m : mainMapLocationTable) out << "loc " << m.name << m.map << m.icon << m.x << '\n';
    out << "sounds " << soundDefinitions.size() << " races " << raceTable.size() << '\n';
    return out.str();
}

class LoadInfoTest : public contenttest::ContentFixture {
protected:
    void writeFixtureContent() {
        // One small file per family in the main content, each naming the next where the loader
        // resolves names: the level names the talent, the soundscape names the sound, and the
        // quest names the main map section.
        writeMain("script/sounds.ini", "[frog_croak]\nfiles=frog.ogg\n");
        writeMain("script/hardcodedsounds.ini", "[click]\nfiles=click.ogg\n");
        writeMain("script/sides.ini", "[Player]\nid=0\n[Fenfolk]\nid=1\nPlayer=40\n");
        writeMain("script/levels.ini", "[L1]\nxpRequirement=10\n[L2]\nxpRequirement=20\ntalents=reed\n");
        writeMain("script/talents.ini", "[reed]\nname=Reed\n");
        writeMain("script/soundscapes.ini", "[fen]\nid=1\nrandomSounds=frog_croak=2\n");
        writeMain("script/scripts.ini", "[hello]\nscript=x\n");
        writeMain("script/mainmap.ini", "[Tallowfen]\nmap=home\n");
        writeMain("script/quests.ini", "[eels]\nname=Eels\nbelongsToMap=Tallowfen\nstart=Go.\ndone=Done.\n");
        writeMain("script/globalflags.ini", "[marraMet]\nusage=u\n");
    }
};

TEST_F(LoadInfoTest, FamiliesLoadInTheirOrderAndASecondLoadGivesEqualTables) {
    writeFixtureContent();
    activateMod(false);
    // If the profiler depth is the same before and after, every section the load opened was closed
    // again.
    const int32_t depth = getProfiler().depth();
    load_info();
    EXPECT_EQ(getProfiler().depth(), depth); // every section closed
    // load_info with load_items and load_races inside it.
    const ProfilerNode* loadInfo = getProfiler().root().children[185].get();
    ASSERT_NE(loadInfo, nullptr);
    EXPECT_STREQ(getProfilerSectionName(185), "load_info");
    EXPECT_NE(loadInfo->children[184].get(), nullptr);
    EXPECT_NE(loadInfo->children[183].get(), nullptr);
    EXPECT_STREQ(getProfilerSectionName(184), "load_items");
    EXPECT_STREQ(getProfilerSectionName(183), "load_races");
    const std::vector<std::string> expected = {
        "Info Handler: Load sounds",       "Info Handler: Loaded sounds",
        "Info Handler: Load items",        "Info Handler: Loaded items",
        "Info Handler: Load races",        "Info Handler: Loaded races",
        "Info Handler: Load levels",       "Info Handler: Loaded levels",
        "Info Handler: Load talents",      "Info Handler: Loaded talents",
        "Info Handler: Load sound scapes", "Info Handler: Loaded sound scapes",
        "Info Handler: Load scripts",      "Info Handler: Loaded scripts",
        "Info Handler: Load main map",     "Info Handler: Loaded main map",
        "Info Handler: Load quests",       "Info Handler: Loaded quests",
    };
    EXPECT_EQ(familyLines(logText()), expected);
    const std::string first = snapshot();
    EXPECT_EQ(sideTable.size(), 2u);
    EXPECT_EQ(levelTable.size(), 2u);
    EXPECT_EQ(questTable.size(), 1u);
    EXPECT_EQ(globalFlagTable.size(), 1u);
    // There are two sounds: frog_croak from "sounds.ini" and click from "hardcodedsounds.ini".
    EXPECT_EQ(soundDefinitions.size(), 2u);

    getGameLog().flush();
    // A second load with the same files must log the same family sequence and fill the tables
    // identically.
    load_info();
    EXPECT_EQ(familyLines(logText()), expected);
    EXPECT_EQ(snapshot(), first);
    EXPECT_TRUE(reports().empty());
}

TEST_F(LoadInfoTest, AModsScriptFilesReplaceAndItsAddFilesAddExceptSidesAndLevels) {
    // The main content is replaced or amended by the mod's files family by family.
    writeFixtureContent();
    writeMod("script/quests.ini", "[peat]\nname=Peat\n");
    writeMod("script_add/quests.ini", "[bell]\nname=Bell\n");
    writeMod("script_add/talents.ini", "[fog]\nname=Fog\n");
    writeMod("script_add/sides.ini", "[Ignored]\nid=2\n");
    writeMod("script_add/levels.ini", "[L2]\ntalents=fog\n[L3]\nxpRequirement=5\n");
    writeMod("script_add/hardcodedsounds.ini", "[ignored]\nfiles=x.ogg\n");
    writeMod("script_add/scripts.ini", "[hello]\nscript=y\n");
    activateMod(false);
    load_info();
    std::vector<std::string> quests;
    for (const Quest& q : questTable) quests.push_back(q.id);
    // The mod's "script/quests.ini" replaces the main one, and its add file appends bell after it.
    EXPECT_EQ(quests, (std::vector<std::string>{"peat", "bell"}));
    EXPECT_EQ(talentTable.size(), 2u);
    // A sides add file is not read, so the table keeps the main content's two sides.
    EXPECT_EQ(sideTable.size(), 2u);
    ASSERT_EQ(levelTable.size(), 2u);
    // The levels add file amends L2 but does not create L3.
    EXPECT_EQ(levelTable[1].talents, (std::vector<std::string>{"reed", "fog"}));
    // The scripts add file's "hello" replaces the main one's text.
    EXPECT_EQ(InfoHandler::getScriptText("hello"), "y");
    EXPECT_EQ(soundDefinitions.size(), 2u); // the hard-coded sounds come from "script/" only
}

// An object file: its 32-bit length, then that many bytes.
std::string objectFile(const std::string& content) {
    // The length is written as four bytes, least significant first: "mod hut" has 7 bytes, so the
    // prefix is 07 00 00 00.
    const uint32_t n = static_cast<uint32_t>(content.size());
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    return bytes + content;
}

TEST_F(LoadInfoTest, ObjectFilesArePreloadedFromTheMainFoldersAndReadFromTheMod) {
    writeMain("objects/hut.ob2", objectFile("main hut"));
    // The folder is searched recursively, and ".OB2" is accepted as well as ".ob2". "readme.txt"
    // is skipped.
    writeMain("objects/boats/punt.OB2", objectFile("main punt")); // any letter case
    writeMain("objects/readme.txt", "not an object");
    writeMod("objects/hut.ob2", objectFile("mod hut"));
    writeMod("objects/modonly.ob2", objectFile("mod only"));
    activateMod(false);
    load_info();
    std::vector<std::string> names;
    for (const auto& entry : preloadedObjFiles) names.push_back(entry->name);
    // Only files present in the main content are preloaded, in the order shown.
    EXPECT_EQ(names, (std::vector<std::string>{"objects/hut.ob2", "objects/boats/punt.OB2"}));
    ASSERT_EQ(preloadedObjFiles.size(), 2u);
    // A file both have is read from the mod.
    EXPECT_EQ(std::string(preloadedObjFiles[0]->data.begin(), preloadedObjFiles[0]->data.end()), "mod hut");
    // A file only the mod has is read on its first request.
    PreloadedObjFile* modOnly = getPreloadedObjFile("objects\\modonly.ob2", true);
    ASSERT_NE(modOnly, nullptr);
    EXPECT_EQ(std::string(modOnly->data.begin(), modOnly->data.end()), "mod only");
    EXPECT_EQ(preloadedObjFiles.size(), 3u);

    load_info(); // starts the caches from nothing again
    EXPECT_EQ(preloadedObjFiles.size(), 2u);
}

// Object files and models named beyond ASCII, in UTF-8 (as the editor writes names) or in
// Latin-1 (an older version's): preloaded under the game's text, the name a script or a
// body part gives them, so that name finds the preloaded entry and reads nothing again.
TEST_F(LoadInfoTest, FilesNamedBeyondAsciiArePreloadedUnderTheGamesText) {
    // This is a minimal OBJ model with three vertices, one texture coordinate and one face, used
    // for the model cases. Object cases get a length-prefixed file instead.
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n";
    struct Case {
        const char* onDisk;
        const char* asText;
        bool model;
    };
    // Each case pairs the bytes of the name on disk with the text a script would use to ask for
    // it.
    const Case cases[] = {
        {"objects/Caf\xC3\xA9.ob2", "objects/Caf\xE9.ob2", false},
        {"objects/old/m\xFCll.ob2", "objects/old/m\xFCll.ob2", false},
        {"objects/\xC3\x85s/hut.ob2", "objects/\xC5s/hut.ob2", false},
        {"models/r\xC3\xA9\x64.obj", "models/r\xE9\x64.obj", true},
        {"models/s\xF6ng.obj", "models/s\xF6ng.obj", true},
    };
    for (const Case& c : cases) writeMain(c.onDisk, c.model ? obj : objectFile("hut"));
    activateMod(false);
    load_info();
    std::vector<std::string> objects, models;
    for (const auto& entry : preloadedObjFiles) objects.push_back(entry->name);
    for (const auto& entry : preloadedModels) models.push_back(entry->name);
    const size_t objectCount = preloadedObjFiles.size(), modelCount = preloadedModels.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asText);
        const std::vector<std::string>& names = c.model ? models : objects;
        EXPECT_NE(std::find(names.begin(), names.end(), c.asText), names.end());
        if (c.model) EXPECT_NE(getPreloadedModelFile(c.asText, true), nullptr);
        else EXPECT_NE(getPreloadedObjFile(c.asText, true), nullptr);
    }
    // The counts are unchanged after the lookups, which shows every name was served from the
    // preloaded entries.
    EXPECT_EQ(preloadedObjFiles.size(), objectCount);
    EXPECT_EQ(preloadedModels.size(), modelCount);
    EXPECT_EQ(objectCount, 3u);
    EXPECT_EQ(modelCount, 2u);
}

TEST_F(LoadInfoTest, DataErrorsAreReportedOnlyUnderTheOwnModRule) {
    writeFixtureContent();
    writeMod("script/sides.ini", "[Far]\nid=900\n");
    writeMod("script/levels.ini", "[L1]\nxpRequirement=-4\n");
    // Each mod file carries one error: a side id out of range, a negative requirement, and a
    // repeated soundscape id.
    writeMod("script/soundscapes.ini", "[a]\nid=2\n[b]\nid=2\n");
    activateMod(false); // downloaded
    load_info();
    EXPECT_TRUE(reports().empty());
    // For a downloaded mod these families write no error line to the log either.
    EXPECT_EQ(logText().find("ERROR"), std::string::npos);

    activateMod(true); // the player's own
    load_info();
    const std::vector<std::string> expected = {
        "Info Handler: ERROR: Side with ID 900. Should be 0-255.\n",
        "levels.ini: xpRequirement cannot be a negative number\n",
        "soundscapes.ini: ERROR: Two soundscapes with the id: 2\n",
    };
    // Each family's report uses its own prefix.
    EXPECT_EQ(reports(), expected);
    // The mod's sides file replaces the main one, and its only side was rejected, so no side is
    // left.
    EXPECT_TRUE(sideTable.empty());
}

TEST_F(LoadInfoTest, TheBundledMainContentLoadsInDeveloperModeWithoutAReport) {
    // Runs against the content shipped in the source tree, with developer mode reported as on.
    std::filesystem::current_path(TALLOWFEN_SOURCE_DIR);
    activateMainContent();
    errorhooks::setDeveloperModeQuery([] { return true; });
    load_info();
    EXPECT_EQ(reports(), std::vector<std::string>{});
    EXPECT_FALSE(sideTable.empty());
    EXPECT_FALSE(levelTable.empty());
    EXPECT_FALSE(talentTable.empty());
    EXPECT_FALSE(questTable.empty());
    EXPECT_FALSE(globalFlagTable.empty());
    EXPECT_FALSE(soundScapeTable.empty());
    EXPECT_FALSE(namedScriptTable.empty());
    EXPECT_FALSE(mainMapLocationTable.empty());
    // Cross-references in the shipped data must resolve: every level talent, every quest's map,
    // and every soundscape sound.
    for (const Level& level : levelTable) {
        for (const std::string& talent : level.talents) EXPECT_NE(InfoHandler::getTalent(talent), nullptr) << talent;
    }
    for (const Quest& quest : questTable) {
        EXPECT_NE(InfoHandler::getMainMapLocation(quest.belongsToMap), nullptr) << quest.id;
    }
    for (const SoundScape& scape : soundScapeTable) {
        for (const std::string& sound : scape.randomSounds) EXPECT_NE(InfoHandler::getSound(sound), nullptr) << sound;
        EXPECT_NE(InfoHandler::getSound(scape.loopSound), nullptr) << scape.loopSound;
    }
}

} // namespace
