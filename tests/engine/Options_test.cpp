/*
 * Checks Options against its registry-like store. The tests cover the values after construction,
 * the defaults after loading an empty store, the exact lines that save writes to the options file
 * and the keys file, and that those lines load back the same. Other tests check that save writes a
 * file only when a value changed, that per-mod variables, save slots and likes are written at each
 * change, and how the own-mod list is encoded. getKeyName's table and the single record behind
 * getOptions are covered too. Every OptionsTest starts and ends with an empty store.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/GameLog.h"
#include "engine/Options.h"
#include "OptionsStoreFixture.h"
#include "platform/RegistryStore.h"
#include "platform/SafeWrite.h"
#include "platform/gl/Desktop.h"
#include "support/TempFolder.h"

// Outside the anonymous namespace: GoogleTest's test classes derive from it.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { optionstest::clearStore(); }
    void TearDown() override { optionstest::clearStore(); }

    platform::RegistryKey optionsKey{"Software\\Tallowfen"};
    platform::RegistryKey keysKey{"Software\\Tallowfen\\keys"};
};

namespace {

// Splits file text into lines so whole files can be compared line by line. getline adds no element
// for a final newline.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) result.push_back(line);
    return result;
}

// The bindings an empty store loads, in binding-index order. Entry 0 is keybindOpenInventory (9)
// and the last is keybindTiltCameraDown (34). The test comparing them with the whole keyBindings
// array needs all 17 entries.
const std::vector<int32_t> kDefaultBindings = {9, 20, 17, 87, 83, 65, 68, 77, 32, 123, 119, 81, 69, 70, 16, 33, 34};

} // namespace

// Before load, volumes and fontScale already hold their defaults. readingSpeed, screenWidth and
// the bindings are still 0, and modsEnabled is still false. load fills these in.
TEST_F(OptionsTest, ConstructionGivesTheStartValues) {
    Options options;
    EXPECT_EQ(options.musicVolume, 1.0);
    EXPECT_EQ(options.soundVolume, 1.0);
    EXPECT_EQ(options.fontScale, 0.5);
    EXPECT_EQ(options.currentSaveSlot, -1);
    EXPECT_TRUE(options.ownMods.empty());
    EXPECT_FALSE(options.modsEnabled);
    EXPECT_FALSE(options.showModsInMainMenu);
    EXPECT_EQ(options.readingSpeed, 0);
    EXPECT_EQ(options.screenWidth, 0);
    EXPECT_EQ(options.keyBindings[0], 0);
}

// Loading an empty store gives readingSpeed 115, with vsync, modsEnabled and fastMode on, and
// takes the screen size from the desktop.
TEST_F(OptionsTest, EmptyStoreGivesDefaultsAndBindings) {
    Options options;
    options.load(1.5f);
    EXPECT_EQ(options.musicVolume, 1.0);
    EXPECT_EQ(options.soundVolume, 1.0);
    EXPECT_EQ(options.fontScale, 0.5);
    EXPECT_EQ(options.readingSpeed, 115);
    EXPECT_FALSE(options.windowed);
    EXPECT_FALSE(options.fullscreenWindowed);
    EXPECT_TRUE(options.vsync);
    EXPECT_FALSE(options.disableUpdater);
    EXPECT_FALSE(options.showModsInMainMenu);
    EXPECT_TRUE(options.modsEnabled);
    EXPECT_FALSE(options.askedUpdateAndModListQuestion);
    EXPECT_TRUE(options.fastMode);
    const platform::DesktopSize desktop = platform::desktopSize();
    EXPECT_EQ(options.screenWidth, desktop.width);
    EXPECT_EQ(options.screenHeight, desktop.height);
    EXPECT_GT(options.screenWidth, 0);
    EXPECT_EQ(options.lastPlayedMod, -1);
    EXPECT_EQ(options.lastSaveSlot, -1);
    EXPECT_EQ(options.currentSaveSlot, -1);
    EXPECT_TRUE(options.ownMods.empty());
    EXPECT_EQ(options.editorRunMap, "editor_run.map");
    EXPECT_EQ(std::vector<int32_t>(options.keyBindings.begin(), options.keyBindings.end()), kDefaultBindings);
    // Loading writes nothing.
    EXPECT_FALSE(testsupport::fileExists(optionsKey.filePath()));
}

// Save writes every value in a fixed order. Fractions become whole percents (0.58 becomes 58),
// flags become 0 or 1, and own mods become one text value. lastSaveSlot is recorded and
// currentSaveSlot is not.
TEST_F(OptionsTest, SaveWritesEveryValueInOrderAndFormat) {
    Options options;
    options.load(1.0f);
    options.musicVolume = 0.58;
    options.soundVolume = 0.3;
    options.fontScale = 0.75;
    options.readingSpeed = 90;
    options.windowed = true;
    options.vsync = false;
    options.showModsInMainMenu = true;
    options.screenWidth = 1600;
    options.screenHeight = 900;
    options.lastPlayedMod = 44;
    options.lastSaveSlot = 2;
    options.currentSaveSlot = 7; // not what is recorded
    options.askedUpdateAndModListQuestion = true;
    options.fastMode = false;
    ModInfo mod;
    mod.name = "My Mod";
    mod.folder = "/home/p/mods/my";
    mod.id = 12;
    options.ownMods.push_back(mod);
    mod.name = "Other";
    mod.folder = "/o";
    mod.id = -3;
    options.ownMods.push_back(mod);
    options.keyBindings[kBindQuickSave] = 116;
    options.save();

    const std::vector<std::string> expected = {
        "n musicVolume=58", "n fontScale=75", "n soundVolume=30", "n readingSpeed=90", "n windowed=1",
        "n fullscreenWindowed=0", "n vsync=0", "n disableUpdater=0", "n showModsInMainMenu=1",
        "n screenwidth=1600", "n screenheight=900", "n lastPlayedMod=44", "n lastSaveSlot=2", "n modsEnabled=1",
        "n askedUpdateAndModListQuestion=1", "n fastMode=0", "s ownmods=My Mod|/home/p/mods/my|12|Other|/o|-3"};
    // The whole file is compared, so order matters: fontScale sits between the two volumes, and
    // modsEnabled comes after lastSaveSlot.
    EXPECT_EQ(lines(testsupport::readFile(optionsKey.filePath())), expected);

    std::vector<std::string> expectedKeys;
    for (int i = 0; i < kKeyBindingCount; ++i) {
        // The keys file has one line per binding, in kKeyBindingNames order; only QuickSave
        // differs from the defaults.
        const int32_t code = i == kBindQuickSave ? 116 : kDefaultBindings[i];
        expectedKeys.push_back(std::string("n ") + Options::kKeyBindingNames[i] + "=" + std::to_string(code));
    }
    EXPECT_EQ(lines(testsupport::readFile(keysKey.filePath())), expectedKeys);
    EXPECT_EQ(expectedKeys.front(), "n keybindOpenInventory=9");
    EXPECT_EQ(expectedKeys.back(), "n keybindTiltCameraDown=34");

    // What was saved loads back the same.
    Options again;
    // The fractions come back only to within double rounding, hence EXPECT_DOUBLE_EQ. The saved
    // lastSaveSlot 2 becomes currentSaveSlot, not the 7 set before saving.
    again.load(1.0f);
    EXPECT_DOUBLE_EQ(again.musicVolume, 0.58);
    EXPECT_DOUBLE_EQ(again.soundVolume, 0.3);
    EXPECT_DOUBLE_EQ(again.fontScale, 0.75);
    EXPECT_EQ(again.currentSaveSlot, 2);
    ASSERT_EQ(again.ownMods.size(), 2u);
    EXPECT_EQ(again.ownMods[1].id, -3);
    EXPECT_EQ(again.keyBindings[kBindQuickSave], 116);
}

// A game's start saves the options: each file is written once however many values changed,
// and not at all when none did (every write is synced, which a slow disk feels).
TEST_F(OptionsTest, SaveWritesEachFileOnceAndNothingWhenNothingChanged) {
    // The first save after loading an empty store writes both files even though only defaults are
    // held: 2 files × 2 syncs.
    Options options;
    options.load(1.0f);
    const uint64_t syncsBefore = platform::safeWriteSyncsForTests();
    options.save();
    const uint64_t syncsPerFile = 2; // the file and its folder
    EXPECT_EQ(platform::safeWriteSyncsForTests() - syncsBefore, 2 * syncsPerFile);
    const std::string written = testsupport::readFile(optionsKey.filePath());
    EXPECT_NE(written.find("n fastMode="), std::string::npos);

    const uint64_t syncsAgain = platform::safeWriteSyncsForTests();
    // Nothing has changed since the last save, so no file is written.
    options.save();
    EXPECT_EQ(platform::safeWriteSyncsForTests(), syncsAgain);

    // One change in each file writes each file exactly once more, 4 syncs again.
    options.musicVolume = 0.2;
    options.keyBindings[kBindQuickSave] = 117;
    options.save();
    EXPECT_EQ(platform::safeWriteSyncsForTests() - syncsAgain, 2 * syncsPerFile);
    EXPECT_EQ(keysKey.readNumber(Options::kKeyBindingNames[kBindQuickSave]), 117);
}

// Every stored percent from 0 to 100 goes through * 0.01 on load and back on save unchanged. 250
// was read as 1.0, so it is written back as 100.
TEST_F(OptionsTest, LoadedPercentagesAreWrittenBackUnchanged) {
    for (int32_t stored : {0, 1, 7, 29, 57, 58, 99, 100, 250}) {
        optionsKey.writeNumber("musicVolume", stored);
        optionsKey.writeNumber("soundVolume", stored);
        optionsKey.writeNumber("fontScale", stored);
        Options options;
        options.load(1.0f);
        options.save();
        const int32_t expected = stored > 100 ? 100 : stored;
        EXPECT_EQ(optionsKey.readNumber("musicVolume"), expected) << stored;
        EXPECT_EQ(optionsKey.readNumber("soundVolume"), expected) << stored;
        EXPECT_EQ(optionsKey.readNumber("fontScale"), expected) << stored;
    }
}

// The stored text is a suffix inside the map name: "_test" gives "editor_run_test.map", and
// nothing stored gives "editor_run.map". Save leaves the stored value alone.
TEST_F(OptionsTest, EditorRunMapIsReadButNeverWritten) {
    optionsKey.writeText("editor_run", "_test");
    Options options;
    options.load(1.0f);
    EXPECT_EQ(options.editorRunMap, "editor_run_test.map");
    options.editorRunMap = "other.map";
    options.save();
    EXPECT_EQ(optionsKey.readText("editor_run"), "_test");
}

// A loaded own mod is marked installed and not main. Its folder is copied into description too,
// and its version is load's argument. Saving writes the same text back, and an empty list is saved
// as an empty text value.
TEST_F(OptionsTest, OwnModTextRoundTrips) {
    optionsKey.writeText("ownmods", "My Mod|C:\\mods\\my|12");
    Options options;
    options.load(1.25f);
    ASSERT_EQ(options.ownMods.size(), 1u);
    const ModInfo& mod = options.ownMods[0];
    EXPECT_TRUE(mod.isOwnMod);
    EXPECT_TRUE(mod.isInstalled);
    EXPECT_FALSE(mod.isMainMod);
    EXPECT_EQ(mod.name, "My Mod");
    EXPECT_EQ(mod.folder, "C:\\mods\\my");
    EXPECT_EQ(mod.description, "C:\\mods\\my");
    EXPECT_EQ(mod.id, 12);
    EXPECT_EQ(mod.version, 1.25f);
    EXPECT_TRUE(mod.modder.empty());
    EXPECT_EQ(mod.downloads, 0);
    options.save();
    EXPECT_EQ(optionsKey.readText("ownmods"), "My Mod|C:\\mods\\my|12");

    options.ownMods.clear();
    options.save();
    EXPECT_EQ(optionsKey.readText("ownmods"), "");
}

// A name or folder holding '|' would break the triple split on the next load. Save leaves such
// records out of the stored list and logs each one between "saving options " and "done".
TEST_F(OptionsTest, SaveLeavesOutAndLogsOwnModsHoldingABar) {
    Options options;
    options.load(1.0f);
    ModInfo mod;
    mod.name = "First";
    mod.folder = "/f";
    mod.id = 1;
    options.ownMods.push_back(mod);
    mod.name = "Bad|Name";
    mod.folder = "/b";
    mod.id = 2;
    options.ownMods.push_back(mod);
    mod.name = "Bad folder";
    mod.folder = "/x|y";
    mod.id = 3;
    options.ownMods.push_back(mod);
    mod.name = "Last";
    mod.folder = "/l";
    mod.id = 4;
    options.ownMods.push_back(mod);

    // Records where the log ends now, so only this save's lines are checked.
    const std::size_t logStart = getGameLog().text().size();
    options.save();
    const std::string log = getGameLog().text().substr(logStart);
    EXPECT_EQ(optionsKey.readText("ownmods"), "First|/f|1|Last|/l|4");
    EXPECT_NE(log.find("Bad|Name"), std::string::npos);
    EXPECT_NE(log.find("/x|y"), std::string::npos);
    EXPECT_EQ(log.rfind("saving options ", 0), 0u);
    EXPECT_EQ(log.substr(log.size() - 5), "done\n");
    // The records stay in memory; only the stored list leaves them out.
    EXPECT_EQ(options.ownMods.size(), 4u);

    Options again;
    again.load(1.0f);
    ASSERT_EQ(again.ownMods.size(), 2u);
    EXPECT_EQ(again.ownMods[1].name, "Last");
    EXPECT_EQ(again.ownMods[1].id, 4);
}

// Variables are stored as text under "modv_<mod>_<name>" with two decimals: 2.345 is stored as
// "2.35", and -1 as "-1.00". An unset variable reads 0.0. A name holding '=' and a newline stays
// one value name and creates no stored "x".
TEST_F(OptionsTest, ModVariablesKeepTwoDecimals) {
    Options options;
    options.load(1.0f);
    EXPECT_EQ(options.getModVariable(5, "gold"), 0.0);
    options.setModVariable(5, "gold", 2.345);
    EXPECT_EQ(optionsKey.readText("modv_5_gold"), "2.35");
    EXPECT_DOUBLE_EQ(options.getModVariable(5, "gold"), 2.35);
    options.setModVariable(5, "debt", -1.0);
    EXPECT_EQ(optionsKey.readText("modv_5_debt"), "-1.00");
    EXPECT_DOUBLE_EQ(options.getModVariable(5, "debt"), -1.0);
    // Another mod's variable of the same name is its own.
    EXPECT_EQ(options.getModVariable(6, "gold"), 0.0);
    // Names from scripts cannot change the store's structure.
    options.setModVariable(5, "a=b\nn x", 1.0);
    EXPECT_DOUBLE_EQ(options.getModVariable(5, "a=b\nn x"), 1.0);
    EXPECT_FALSE(optionsKey.readNumber("x").has_value());
    EXPECT_DOUBLE_EQ(options.getModVariable(5, "gold"), 2.35);
}

// Reads come from memory: a hand edit of the file to 7.00 is not seen. The next change rewrites
// the whole file from memory, so the 7.00 is gone, and no ".tmp" file is left behind. Setting a
// value it already holds writes nothing, so the restored file stays byte for byte as it was.
TEST_F(OptionsTest, ModVariablesAreReadFromMemoryAndEveryChangeIsWritten) {
    Options options;
    options.load(1.0f);
    options.setModVariable(5, "gold", 2.0);
    const std::string file = optionstest::optionsFile();
    EXPECT_NE(testsupport::readFile(file).find("s modv_5_gold=2.00\n"), std::string::npos);
    // The game is the file's only writer: a read does not go back to the file.
    const std::string written = testsupport::readFile(file);
    testsupport::writeFile(file, "s modv_5_gold=7.00\n");
    EXPECT_DOUBLE_EQ(options.getModVariable(5, "gold"), 2.0);
    // A change writes the whole store as the game knows it (safely: no ".tmp" stays).
    options.setModVariable(5, "debt", 1.5);
    const std::string after = testsupport::readFile(file);
    EXPECT_NE(after.find("s modv_5_gold=2.00\n"), std::string::npos);
    EXPECT_NE(after.find("s modv_5_debt=1.50\n"), std::string::npos);
    EXPECT_EQ(after.find("7.00"), std::string::npos);
    EXPECT_FALSE(testsupport::fileExists(file + ".tmp"));
    // An unchanged value writes nothing.
    testsupport::writeFile(file, written);
    options.setModVariable(5, "debt", 1.5);
    EXPECT_EQ(testsupport::readFile(file), written);
}

// Slots are stored as text under "saveslot_<mod>" with two decimals, and a missing slot reads -1.
// writeText goes through the same in-process store, so Options sees 6.75 without a reload, and
// cuts it to 6.
TEST_F(OptionsTest, SaveSlotsAreStoredAsTextWithTwoDecimals) {
    Options options;
    options.load(1.0f);
    EXPECT_EQ(options.getSaveSlot(9), -1);
    options.setSaveSlot(9, 3);
    EXPECT_EQ(optionsKey.readText("saveslot_9"), "3.00");
    EXPECT_EQ(options.getSaveSlot(9), 3);
    options.setSaveSlot(0, -1);
    EXPECT_EQ(optionsKey.readText("saveslot_0"), "-1.00");
    EXPECT_EQ(options.getSaveSlot(0), -1);
    // A fraction written by hand is cut to an integer.
    optionsKey.writeText("saveslot_4", "6.75");
    EXPECT_EQ(options.getSaveSlot(4), 6);
}

// Likes are numbers under "liked<mod>". setModLiked stores 1, any stored nonzero (5 here) reads as
// liked, and 0 does not. Mod 7 is separate from mod 77.
TEST_F(OptionsTest, LikesAreNumbers) {
    Options options;
    options.load(1.0f);
    EXPECT_FALSE(options.isModLiked(77));
    options.setModLiked(77);
    EXPECT_EQ(optionsKey.readNumber("liked77"), 1);
    EXPECT_TRUE(options.isModLiked(77));
    EXPECT_FALSE(options.isModLiked(7));
    optionsKey.writeNumber("liked8", 5);
    EXPECT_TRUE(options.isModLiked(8));
    optionsKey.writeNumber("liked8", 0);
    EXPECT_FALSE(options.isModLiked(8));
}

// A slot set before load is still in the store after load and closeRegistry, and a like set after
// closing still works.
TEST_F(OptionsTest, PerModValuesWorkBeforeLoadAndAfterClosing) {
    Options options;
    options.setSaveSlot(3, 1);
    EXPECT_EQ(options.getSaveSlot(3), 1);
    options.load(1.0f);
    options.closeRegistry();
    options.setModLiked(3);
    EXPECT_TRUE(options.isModLiked(3));
    EXPECT_EQ(optionsKey.readText("saveslot_3"), "1.00");
}

// Only the first record with id 1 (m0) goes; the later m2 stays. An unknown id changes nothing.
TEST_F(OptionsTest, RemoveOwnModRemovesOnlyTheFirstMatch) {
    Options options;
    for (int32_t id : {1, 2, 1, 3}) {
        ModInfo mod;
        mod.id = id;
        mod.name = "m" + std::to_string(options.ownMods.size());
        options.ownMods.push_back(mod);
    }
    options.removeOwnMod(1);
    ASSERT_EQ(options.ownMods.size(), 3u);
    EXPECT_EQ(options.ownMods[0].name, "m1");
    EXPECT_EQ(options.ownMods[1].name, "m2");
    options.removeOwnMod(42);
    EXPECT_EQ(options.ownMods.size(), 3u);
}

// isKeyBound checks the current keyBindings: once WalkUp moves from 87 to 38, 87 is no longer
// bound.
TEST_F(OptionsTest, KeyBoundAndWindowed) {
    Options options;
    options.load(1.0f);
    EXPECT_TRUE(options.isKeyBound(87));
    EXPECT_TRUE(options.isKeyBound(34));
    EXPECT_FALSE(options.isKeyBound(27));
    options.keyBindings[kBindWalkUp] = 38;
    EXPECT_FALSE(options.isKeyBound(87));
    EXPECT_TRUE(options.isKeyBound(38));
    options.setWindowed(true);
    EXPECT_TRUE(options.windowed);
}

// Codes without a name are written as their decimal number, negatives included (5, 58–64, 91,
// 106–107, 136, 252, -1). 48–57 give digits, 65–90 letters, 96–105 keypad digits and 112–135
// F1–F24.
TEST(KeyNames, FollowTheTable) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0, "0"}, {1, "Left mouse button"}, {2, "Right mouse button"}, {3, "Control-break processing"},
        {4, "Middle mouse button"}, {5, "5"}, {8, "BACKSPACE"}, {9, "TAB"}, {12, "CLEAR"}, {13, "ENTER"},
        {16, "SHIFT"}, {17, "CTRL"}, {18, "ALT"}, {19, "PAUSE"}, {20, "CAPS LOCK"}, {27, "ESC"}, {32, "SPACE"},
        {33, "PAGE UP"}, {34, "PAGE DOWN"}, {35, "END"}, {36, "HOME"}, {37, "LEFT ARROW"}, {38, "UP ARROW"},
        {39, "RIGHT ARROW"}, {40, "DOWN ARROW"}, {41, "SELECT"}, {42, "PRINT"}, {43, "EXECUTE"},
        {44, "PRINT SCREEN"}, {45, "INS"}, {46, "DEL"}, {47, "HELP"}, {48, "0"}, {57, "9"}, {58, "58"},
        {64, "64"}, {65, "A"}, {90, "Z"}, {91, "91"}, {96, "Numeric keypad 0"}, {105, "Numeric keypad 9"},
        {106, "106"}, {107, "107"}, {108, "Separator"}, {109, "Subtract"}, {110, "Decimal"}, {111, "Divide"},
        {112, "F1"}, {123, "F12"}, {135, "F24"}, {136, "136"}, {144, "NUM LOCK"}, {145, "SCROLL LOCK"},
        {160, "Left SHIFT"}, {161, "Right SHIFT"}, {162, "Left CONTROL"}, {163, "Right CONTROL"},
        {164, "Left MENU"}, {165, "Right MENU"}, {250, "Play"}, {251, "Zoom"}, {252, "252"}, {-1, "-1"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(getKeyName(code), name) << code;
}

// Every call returns the same object.
TEST(GetOptions, IsOneRecord) {
    EXPECT_EQ(&getOptions(), &getOptions());
}
