// The bundled main content's item, race, skill and sound definitions load in developer
// mode without a report, and its sound files and definitions match one to one.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "content/ContentFixture.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "content/Skill.h"
#include "content/SoundDefinition.h"
#include "engine/ModConfig.h"

namespace {

namespace fs = std::filesystem;
using contenttest::reports;

// Copies five definition files and the whole sound folder of the source tree's main content into
// the fixture's folder. The test then reads the real definitions from there, and the folder check
// at the end lists exactly these sound files.
class MainModDefinitionsTest : public contenttest::ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        const fs::path source = fs::path(TALLOWFEN_SOURCE_DIR) / "mainmod";
        for (const char* file : {"items.ini", "races.ini", "skills.ini", "sounds.ini", "hardcodedsounds.ini"})
            fs::copy_file(source / "script" / file, fs::path(root_) / "mainmod/script" / file);
        // A recursive copy, so any subfolder of the sound folder arrives too; the directory walk
        // below would then expect a subfolder's name to be named by a definition as well.
        fs::copy(source / "sound", fs::path(root_) / "mainmod/sound", fs::copy_options::recursive);
    }
};

TEST_F(MainModDefinitionsTest, LoadsInDeveloperModeWithoutAReport) {
    errorhooks::setDeveloperModeQuery([] { return true; });
    activateMainContent();
    getModConfig().activeMod.version = 1.0f; // so the races' wield-slot check applies too

    // The definitions are cleared first, so the one-to-one check below counts only what these
    // three files define, read in this order.
    soundDefinitions.clear();
    for (const char* path : {"script/sounds.ini", "script_add/sounds.ini", "script/hardcodedsounds.ini"})
        InfoHandler::loadSoundFile(getModConfig().resolvePath(path));
    load_items();
    load_races();
    InfoHandler::loadSkills();
    // One empty list after all four loaders means none of them reported anything, including the
    // wield-slot check that the mod version above turns on.
    EXPECT_EQ(reports(), std::vector<std::string>{});

    EXPECT_GE(itemTypes.size(), 10u);
    EXPECT_GE(skillTable.size(), 2u);
    for (const Skill& skill : skillTable) {
        const ItemType* item = InfoHandler::getItemTypeIgnoringDifficulty(skill.skillItem);
        ASSERT_NE(item, nullptr) << skill.name;
        // The link goes both ways: the skill names its item, and that item names the skill back.
        EXPECT_EQ(item->skillName, skill.name);
    }
    int races = 0;
    for (const Race& race : raceTable) {
        if (race.isPlaceholder) continue;
        ++races;
        // Equal sizes mean every default weapon name found an id; a name that failed to resolve
        // would leave the id list shorter.
        EXPECT_EQ(race.defaultWeaponIds.size(), race.defaultWeapon.size()) << race.name;
    }
    EXPECT_GE(races, 3);

    // Every file a definition names exists, and every file in "sound/" is named.
    std::set<std::string> named;
    for (const SoundDefinition& sound : soundDefinitions) {
        for (const std::string& file : sound.files) {
            EXPECT_FALSE(getModConfig().contentFilePath(file).empty()) << sound.name << ": " << file;
            // Only the file name is kept, so files in different folders with the same name count
            // as one here.
            named.insert(fs::path(file).filename().string());
        }
    }
    // The walk is not recursive: each top-level entry of the sound folder must appear exactly once
    // among the named file names.
    for (const auto& entry : fs::directory_iterator(fs::path(root_) / "mainmod/sound"))
        EXPECT_EQ(named.count(entry.path().filename().string()), 1u) << entry.path();
}

} // namespace
