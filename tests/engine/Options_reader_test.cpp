// Reading the options store: stored values, and stores with damaged lines, values of the
// wrong type and broken own-mod lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OptionsStoreFixture.h"
#include "engine/Options.h"
#include "platform/RegistryStore.h"
#include "support/TempFolder.h"

// Outside the anonymous namespace: GoogleTest's test classes derive from it.
class OptionsReaderTest : public ::testing::Test {
protected:
    // Both clear the store: SetUp so each test starts with no stored values, and TearDown so its
    // writes do not reach the next test. clearStore also reloads the registry files, because the
    // store keeps what it parsed.
    void SetUp() override { optionstest::clearStore(); }
    void TearDown() override { optionstest::clearStore(); }

    // Each call makes a fresh Options and loads it with version 2.0, so each loop case sees only
    // what the store holds now. Replacing options_ destroys the previous record. The 2.0 comes
    // back as each own mod's version.
    Options& loaded() {
        options_ = std::make_unique<Options>();
        options_->load(2.0f);
        return *options_;
    }

    // These write values straight into the store: the options key, and the keys subkey that holds
    // the key bindings.
    platform::RegistryKey optionsKey{"Software\\Tallowfen"};
    platform::RegistryKey keysKey{"Software\\Tallowfen\\keys"};
    std::unique_ptr<Options> options_;
};

namespace {

// One stored number and a predicate that must hold on the Options loaded from it.
struct NumberCase {
    const char* name;
    int32_t stored;
    std::function<bool(const Options&)> check;
};

} // namespace

// The table traces each conversion. Volumes and fontScale are stored as percent and read as stored
// * 0.01, with anything above 100 read as 1.0 (250 and 101 both give 1.0). Among the flags, 1
// reads true, while 0, 2, 3 and -1 all read false. Screen sizes are stored under lower-case names.
// lastSaveSlot also sets currentSaveSlot.
TEST_F(OptionsReaderTest, StoredNumbersReadAsTabled) {
    const std::vector<NumberCase> cases = {
        {"musicVolume", 250, [](const Options& o) { return o.musicVolume == 1.0; }},
        {"musicVolume", 58, [](const Options& o) { return o.musicVolume == 58 * 0.01; }},
        {"musicVolume", 0, [](const Options& o) { return o.musicVolume == 0.0; }},
        {"soundVolume", 101, [](const Options& o) { return o.soundVolume == 1.0; }},
        {"soundVolume", 20, [](const Options& o) { return o.soundVolume == 20 * 0.01; }},
        {"fontScale", 30, [](const Options& o) { return o.fontScale == 30 * 0.01; }},
        {"readingSpeed", 40, [](const Options& o) { return o.readingSpeed == 40; }},
        {"windowed", 1, [](const Options& o) { return o.windowed; }},
        {"windowed", 2, [](const Options& o) { return !o.windowed; }},
        {"fullscreenWindowed", 1, [](const Options& o) { return o.fullscreenWindowed; }},
        {"vsync", 0, [](const Options& o) { return !o.vsync; }},
        {"vsync", -1, [](const Options& o) { return !o.vsync; }},
        {"disableUpdater", 1, [](const Options& o) { return o.disableUpdater; }},
        {"showModsInMainMenu", 1, [](const Options& o) { return o.showModsInMainMenu; }},
        {"modsEnabled", 0, [](const Options& o) { return !o.modsEnabled; }},
        {"modsEnabled", 3, [](const Options& o) { return !o.modsEnabled; }},
        {"askedUpdateAndModListQuestion", 1, [](const Options& o) { return o.askedUpdateAndModListQuestion; }},
        {"fastMode", 0, [](const Options& o) { return !o.fastMode; }},
        {"screenwidth", 800, [](const Options& o) { return o.screenWidth == 800; }},
        {"screenheight", 600, [](const Options& o) { return o.screenHeight == 600; }},
        {"lastPlayedMod", 31, [](const Options& o) { return o.lastPlayedMod == 31; }},
        {"lastSaveSlot", 4, [](const Options& o) { return o.lastSaveSlot == 4 && o.currentSaveSlot == 4; }},
        // Value names match ignoring letter case, as in the registry.
        {"READINGSPEED", 77, [](const Options& o) { return o.readingSpeed == 77; }},
    };
    // Clearing the store before each case leaves exactly one stored value. The message names the
    // failing case.
    for (const NumberCase& c : cases) {
        optionstest::clearStore();
        optionsKey.writeNumber(c.name, c.stored);
        EXPECT_TRUE(c.check(loaded())) << c.name << " = " << c.stored;
    }
}

// Only the two stored bindings change, and a stored 0 counts as a value: TiltCameraDown reads 0,
// not its default 34. OpenInventory (9) and TiltCameraUp (33) keep their defaults.
TEST_F(OptionsReaderTest, StoredBindingsReplaceTheirDefaultsOnly) {
    keysKey.writeNumber("keybindWalkUp", 38);
    keysKey.writeNumber("keybindTiltCameraDown", 0);
    const Options& options = loaded();
    EXPECT_EQ(options.keyBindings[kBindWalkUp], 38);
    EXPECT_EQ(options.keyBindings[kBindTiltCameraDown], 0);
    EXPECT_EQ(options.keyBindings[kBindOpenInventory], 9);
    EXPECT_EQ(options.keyBindings[kBindTiltCameraUp], 33);
}

// The file is written by hand, so it can hold lines the store would never write. readingSpeed
// loads. musicVolume=abc and the overflowing soundVolume keep 1.0. fontScale stored as text keeps
// 0.5. windowed without '=' stays false, and the unknown type "x" leaves vsync true. The last
// line, fastMode, is read even with no closing newline. In the keys file, OpenMap is read past the
// damaged line, and the empty QuickLoad keeps its default 119.
TEST_F(OptionsReaderTest, DamagedLinesAreSkippedAndTheRestLoads) {
    testsupport::writeFile(optionstest::optionsFile(),
        "n readingSpeed=90\n"
        "garbage without a type\n"
        "n musicVolume=abc\n"
        "n soundVolume=99999999999\n"
        "s ownmods=A|/a|5|B|/b|6\n"
        "n windowed\n"
        "s fontScale=%ZZ\n"
        "x vsync=0\n"
        "n lastSaveSlot=3\n"
        "\n"
        "n fastMode=0");
    testsupport::writeFile(optionstest::keysFile(), "n keybindOpenMap=78\n\x01\x02\xff\nn keybindQuickLoad=\n");
    // Without the reload, the store would still hold what it parsed before these files were
    // written.
    optionstest::reloadStore();
    const Options& options = loaded();
    EXPECT_EQ(options.readingSpeed, 90);
    EXPECT_EQ(options.musicVolume, 1.0);
    EXPECT_EQ(options.soundVolume, 1.0);
    EXPECT_EQ(options.fontScale, 0.5);
    EXPECT_FALSE(options.windowed);
    EXPECT_TRUE(options.vsync);
    EXPECT_EQ(options.currentSaveSlot, 3);
    EXPECT_FALSE(options.fastMode);
    ASSERT_EQ(options.ownMods.size(), 2u);
    EXPECT_EQ(options.ownMods[1].folder, "/b");
    EXPECT_EQ(options.keyBindings[kBindOpenMap], 78);
    EXPECT_EQ(options.keyBindings[kBindQuickLoad], 119);
}

// Each value is stored with the type Options does not read for it, and each keeps its default.
// readingSpeed has the right type and still loads, so one bad value does not stop the rest. Save
// slots and mod variables are read as text, so the numbers stored here are ignored. Likes are read
// as numbers, so the text "1" does not count.
TEST_F(OptionsReaderTest, WrongTypedValuesKeepTheirDefaults) {
    optionsKey.writeText("musicVolume", "50");
    optionsKey.writeText("vsync", "0");
    optionsKey.writeText("lastPlayedMod", "8");
    optionsKey.writeNumber("ownmods", 3);
    optionsKey.writeNumber("editor_run", 1);
    keysKey.writeText("keybindWalkUp", "38");
    optionsKey.writeNumber("readingSpeed", 60);
    optionsKey.writeNumber("saveslot_4", 2);
    optionsKey.writeNumber("modv_4_x", 2);
    optionsKey.writeText("liked4", "1");
    Options& options = loaded();
    EXPECT_EQ(options.musicVolume, 1.0);
    EXPECT_TRUE(options.vsync);
    EXPECT_EQ(options.lastPlayedMod, -1);
    EXPECT_TRUE(options.ownMods.empty());
    EXPECT_EQ(options.editorRunMap, "editor_run.map");
    EXPECT_EQ(options.keyBindings[kBindWalkUp], 87);
    EXPECT_EQ(options.readingSpeed, 60);
    EXPECT_EQ(options.getSaveSlot(4), -1);
    EXPECT_EQ(options.getModVariable(4, "x"), 0.0);
    EXPECT_FALSE(options.isModLiked(4));
}

// The list is split at '|' into name, folder and id triples. A trailing incomplete triple, or an
// empty field after a final bar, is dropped. The id comes from its leading digits: "x7" gives 0,
// "12abc" gives 12 and "-4" stays negative. "||" makes one record with an empty name and id 0.
TEST_F(OptionsReaderTest, OwnModListsKeepOnlyWholeTriples) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, int32_t>> mods; // name, id
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"A", {}},
        {"A|/a", {}},
        {"A|/a|1", {{"A", 1}}},
        {"A|/a|1|", {{"A", 1}}},
        {"A|/a|1|B|/b", {{"A", 1}}},
        {"A|/a|1|B|/b|2|C", {{"A", 1}, {"B", 2}}},
        {"A|/a|x7|B|/b|12abc", {{"A", 0}, {"B", 12}}},
        {"||", {{"", 0}}},
        {"A|/a|-4", {{"A", -4}}},
    };
    for (const Case& c : cases) {
        optionstest::clearStore();
        optionsKey.writeText("ownmods", c.text);
        const Options& options = loaded();
        ASSERT_EQ(options.ownMods.size(), c.mods.size()) << c.text;
        for (std::size_t i = 0; i < c.mods.size(); ++i) {
            EXPECT_EQ(options.ownMods[i].name, c.mods[i].first) << c.text;
            EXPECT_EQ(options.ownMods[i].id, c.mods[i].second) << c.text;
            EXPECT_TRUE(options.ownMods[i].isOwnMod);
            EXPECT_EQ(options.ownMods[i].version, 2.0f);
        }
    }
}

// Loading twice still gives one record, so load empties ownMods before it parses the list. A later
// load of an empty list leaves no records.
TEST_F(OptionsReaderTest, LoadEmptiesTheOwnModListFirst) {
    optionsKey.writeText("ownmods", "A|/a|1");
    Options options;
    options.load(1.0f);
    options.load(1.0f);
    EXPECT_EQ(options.ownMods.size(), 1u);
    optionsKey.writeText("ownmods", "");
    options.load(1.0f);
    EXPECT_TRUE(options.ownMods.empty());
}

// The store holds a broken line and liked12. Options has no field for liked12, yet both
// readingSpeed and the like are still there after save, so save does not drop store values that
// Options does not own.
TEST_F(OptionsReaderTest, DamagedStoreIsNotLostBySaving) {
    testsupport::writeFile(optionstest::optionsFile(), "n readingSpeed=90\nbroken line\nn liked12=1\n");
    optionstest::reloadStore();
    Options& options = loaded();
    options.save();
    EXPECT_EQ(optionsKey.readNumber("readingSpeed"), 90);
    EXPECT_TRUE(options.isModLiked(12));
}
