// The race picker through its own loop over races and items read from the content's ini
// files: the strength estimate and order, the search, the reloads on the picker's clock,
// the keypad edits written into the mod's "script/races.ini", and how it ends.
#include <gtest/gtest.h>

#include "content/ItemType.h"
#include "content/Race.h"
#include "editor/RacePicker.h"
#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/TextHelpers.h"
#include "PickerFixture.h"

namespace {

using pickertest::PickerFixture;

constexpr int kRaceTestPlus = 0x6B, kRaceTestMinus = 0x6D, kRaceTestCtrl = 0x11, kRaceTestEnter = 0x0D;

const char* const kRaceTestItems = R"([Template|Thing]
id=0
weaponSpeedMultiplier=1
[Weapons|Knife]
id=1
meleeDamage0=4
weaponSpeedMultiplier=2
[Weapons|Bow]
id=2
meleeDamage0=1
ammoItems=Ammo|Arrow
[Ammo|Arrow]
id=3
meleeDamage0=5
[Weapons|Twig]
id=4
meleeDamage0=2
)";

// hlt*dam: Ghost 0, Rat 20, Wolf 600, Heron 0 + 10000, Dog 71 + 20000, Giant 30000.
const char* const kRaceTestRaces = R"([Template]
id=0
weaponSpeedMultiplier=1
defaultHealth=10
xpValue=5
[Wolf]
id=1
defaultHealth=100
defaultWeapon=Weapons|Bow
[Rat]
id=2
defaultWeapon=Weapons|Knife
[Heron]
id=3
notEnemy=true
[Dog]
id=4
visibleName=Hound
companion=true
defaultHealth=35.5
defaultWeapon=Weapons|Knife
[Giant]
id=5
defaultHealth=5000
defaultWeapon=Weapons|Bow
[Ghost]
id=7
)";

class RacePicker : public PickerFixture {
protected:
    void SetUp() override {
        PickerFixture::SetUp();
        if (HasFatalFailure()) return;
        write("mainmod/script/items.ini", kRaceTestItems);
        write("mainmod/script/races.ini", kRaceTestRaces);
        getModConfig().buildFileIndex();
        load_items();
        load_races();
    }
    void TearDown() override {
        raceTable.clear();
        raceNameIndex.clear();
        itemTypes.clear();
        itemCategories.clear();
        PickerFixture::TearDown();
    }

    // The picker with its passes scripted; the chosen race's name, or "none".
    std::string pick(std::function<bool(View&, int)> script) {
        onPass = std::move(script);
        const Race* race = pickRace(*view);
        return race ? race->name : "none";
    }
    // The race names of the last drawn frame's rows, top to bottom.
    std::vector<std::string> shownRaces() const {
        std::vector<std::string> out;
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text && item.command.points[0].x == 50.0f / pickertest::kScreenW)
                out.push_back(item.command.text);
        return out;
    }
    // The pixel row of the race's name in the last drawn frame (its top + 8); -1 when not shown.
    int rowOf(const std::string& name) const {
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text && item.command.text == name &&
                item.command.points[0].x == 50.0f / pickertest::kScreenW)
                return static_cast<int>(item.command.points[0].y * pickertest::kScreenH) + 8;
        return -1;
    }
    // The texts of one row (the name's line), left to right as drawn.
    std::vector<std::string> rowTexts(const std::string& name) const {
        float y = -1.0f;
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text && item.command.text == name) y = item.command.points[0].y;
        std::vector<std::string> out;
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text && item.command.points[0].y == y) out.push_back(item.command.text);
        return out;
    }
    // The fill of the race's row band in the last drawn frame; 0 when not shown.
    uint32_t rowColour(const std::string& name) const {
        float y = -1.0f;
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text && item.command.text == name) y = item.command.points[0].y;
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Rect && item.command.points[0].x == 0.0f &&
                item.command.points[1].x == 1.0f && item.command.points[0].y == y)
                return item.command.color;
        return 0;
    }
    static void advanceClock(uint32_t& now, uint32_t ms) {
        now += ms;
        platform::holdTickCountForTests(now);
    }
};

TEST_F(RacePicker, TheBestWeaponIsTheStrongestAndTheEarlierOnATie) {
    struct Case {
        const char* name;
        std::vector<int32_t> ids;
        float strength;
        const char* weapon;
    };
    const Case cases[] = {
        {"no weapons", {}, 0.0f, "before"},
        {"damage over speed", {1}, 2.0f, "Knife"},
        {"a tie keeps the earlier", {1, 4}, 2.0f, "Knife"},
        {"a tie keeps the earlier, other order", {4, 1}, 2.0f, "Twig"},
        {"ammunition adds its damage undivided", {1, 2}, 6.0f, "Bow"},
        {"an unknown id is skipped", {99, 1}, 2.0f, "Knife"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string weapon = "before";
        EXPECT_FLOAT_EQ(findBestRaceWeapon(c.ids, weapon), c.strength);
        EXPECT_EQ(weapon, c.weapon);
    }
}

TEST_F(RacePicker, ListsDefinedRacesWeakestFirstWithNotEnemiesAndCompanionsAfter) {
    std::vector<std::string> shown, ghostRow;
    std::string faults;
    const std::string chosen = pick([&](View&, int pass) {
        if (pass == 2) {
            shown = shownRaces();
            ghostRow = rowTexts("Ghost");
            faults = layoutFaults();
            EXPECT_EQ(device->backBuffer()[0], 0xFF000000u);
            pressKey(pickertest::kEscapeKey);
        }
        return true;
    });
    EXPECT_EQ(chosen, "none");
    // The template (id 0) and the empty slot 6 are left out; a strong ordinary race sorts
    // after a weak companion.
    EXPECT_EQ(shown, (std::vector<std::string>{"Ghost", "Rat", "Wolf", "Heron", "Dog", "Giant"}));
    // A race without weapons: 0 damage, 0 hlt*dam, no weapon name.
    EXPECT_EQ(ghostRow, (std::vector<std::string>{"Ghost", "10", "5", "0", "0", ""}));
    EXPECT_EQ(faults, "");
}

TEST_F(RacePicker, RowColoursTellTheKindAndAlternateByPlaceInTheSortedList) {
    struct Case {
        const char* search;
        std::vector<std::pair<std::string, uint32_t>> rows;
    };
    // Sorted: Ghost 0, Rat 1, Wolf 2, Heron 3, Dog 4, Giant 5; even places are lighter.
    const Case cases[] = {
        {"", {{"Ghost", 0x80404040u}, {"Rat", 0xC8404040u}, {"Heron", 0xC84080A0u}, {"Dog", 0x8078A040u}}},
        // Hidden rows keep the others' parity.
        {"g", {{"Ghost", 0x80404040u}, {"Dog", 0x8078A040u}, {"Giant", 0xC8404040u}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        passes = 0;
        std::vector<uint32_t> colours;
        pick([&](View&, int pass) {
            if (pass == 2 && *c.search) clickAt(100, 9);
            if (pass == 3 && *c.search) typeText(c.search);
            if (pass == 5) {
                for (const auto& row : c.rows) colours.push_back(rowColour(row.first));
                pressKey(pickertest::kEscapeKey);
            }
            return true;
        });
        std::vector<uint32_t> expected;
        for (const auto& row : c.rows) expected.push_back(row.second);
        EXPECT_EQ(colours, expected);
    }
}

TEST_F(RacePicker, SearchMatchesNameOrVisibleNameInAnyLetterCase) {
    struct Case {
        const char* typed;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"OL", {"Wolf"}},
        {"hOU", {"Dog"}},  // the visible name "Hound"
        {"g", {"Ghost", "Dog", "Giant"}},
        {"zz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        passes = 0;
        std::vector<std::string> shown;
        bool lowerInBox = false;
        pick([&](View&, int pass) {
            if (pass == 2) clickAt(100, 9);  // into the search box
            if (pass == 3) typeText(c.typed);
            if (pass == 4) pressKey(kRaceTestEnter);
            if (pass == 6) {
                shown = shownRaces();
                lowerInBox = frameShows(toLowerCase(c.typed));
                pressKey(pickertest::kEscapeKey);
            }
            return true;
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(lowerInBox);
    }
}

TEST_F(RacePicker, ReloadsEveryThreeSecondsAndFiveAfterAnEdit) {
    uint32_t now = 1000;
    std::vector<std::string> ratHealth;  // after each scripted step
    pick([&](View&, int pass) {
        switch (pass) {
        case 2:
            // Changed outside the game: shows at the next reload, 3 s after the first.
            write("mainmod/script/races.ini", std::string(kRaceTestRaces) + "[Rat2]\nid=8\n");
            advanceClock(now, 2900);
            break;
        case 3:
            ratHealth.push_back(shownRaces().size() == 6 ? "not yet" : "reloaded");
            advanceClock(now, 200);
            break;
        case 4:
            break;
        case 5:
            ratHealth.push_back(shownRaces().size() == 7 ? "reloaded" : "not yet");
            // An edit over Rat's health cell puts the next reload 5 s away.
            platform::pushMouseMove(225, rowOf("Rat"));
            pressKey(kRaceTestPlus);
            break;
        case 6:
            write("mainmod/script/races.ini", kRaceTestRaces);
            advanceClock(now, 4900);
            break;
        case 7:
            ratHealth.push_back(shownRaces().size() == 7 ? "not yet" : "reloaded");
            advanceClock(now, 200);
            break;
        case 8:
            break;
        case 9:
            ratHealth.push_back(shownRaces().size() == 6 ? "reloaded" : "not yet");
            pressKey(pickertest::kEscapeKey);
            break;
        default: break;
        }
        return true;
    });
    EXPECT_EQ(ratHealth, (std::vector<std::string>{"not yet", "reloaded", "not yet", "reloaded"}));
}

TEST_F(RacePicker, KeypadStepsOverACellWriteTheModsRacesIniAndTheReloadReadsThemBack) {
    struct Case {
        const char* name;
        int cellX;  // pixel inside the health (200..250) or xp (250..300) cell
        bool ctrl;
        int key;
        float inMemory;
        const char* written;  // the [Dog] line written
        float reloaded;
    };
    const Case cases[] = {
        {"Ctrl and plus over health", 225, true, kRaceTestPlus, 55.5f, "defaultHealth=55", 55.0f},
        {"plus over health", 225, false, kRaceTestPlus, 36.5f, "defaultHealth=36", 36.0f},
        {"minus over xp", 275, false, kRaceTestMinus, 4.0f, "xpValue=4", 4.0f},
        {"Ctrl and minus over xp", 275, true, kRaceTestMinus, -15.0f, "xpValue=-15", -15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("mainmod/script/races.ini", kRaceTestRaces);
        passes = 0;
        uint32_t now = 1000;
        platform::holdTickCountForTests(now);
        float afterEdit = 0.0f, afterReload = 0.0f;
        const bool health = c.cellX < 250;
        pick([&](View&, int pass) {
            if (pass == 2) {
                platform::pushMouseMove(c.cellX, rowOf("Dog"));
                if (c.ctrl) platform::pushKeyEvent(kRaceTestCtrl, true);
            }
            if (pass == 3) pressKey(c.key);
            if (pass == 4) {
                const Race* dog = InfoHandler::getRace(4, false);
                afterEdit = health ? dog->defaultHealth : dog->xpValue;
                if (c.ctrl) platform::pushKeyEvent(kRaceTestCtrl, false);
                advanceClock(now, 5100);
            }
            // The time advanced in a pass's pump counts in the next pass, after its pump.
            if (pass == 6) {
                const Race* dog = InfoHandler::getRace(4, false);
                afterReload = health ? dog->defaultHealth : dog->xpValue;
                pressKey(pickertest::kEscapeKey);
            }
            return true;
        });
        EXPECT_FLOAT_EQ(afterEdit, c.inMemory);
        EXPECT_FLOAT_EQ(afterReload, c.reloaded);
        const std::string ini = testsupport::readFile(root + "/mainmod/script/races.ini");
        const size_t dog = ini.find("[Dog]");
        ASSERT_NE(dog, std::string::npos);
        EXPECT_NE(ini.find(c.written, dog), std::string::npos) << ini;
        EXPECT_LT(ini.find(c.written, dog), ini.find("[Giant]")) << ini;
    }
}

TEST_F(RacePicker, AnEditWhileAnotherModIsActiveGoesToThatModsOwnFile) {
    ModInfo mod;
    mod.isInstalled = true;
    mod.name = "mymod";
    mod.folder = root + "/mymod";
    write("mymod/script/settings.ini", "");
    getModConfig().initializeMod(mod);
    getModConfig().buildFileIndex();
    pick([&](View&, int pass) {
        if (pass == 2) platform::pushMouseMove(225, rowOf("Wolf"));
        if (pass == 3) pressKey(kRaceTestPlus);
        if (pass == 4) pressKey(pickertest::kEscapeKey);
        return true;
    });
    IniFile own = IniFile::open(root + "/mymod/script/races.ini");
    EXPECT_EQ(own.getLong("Wolf", "defaultHealth", 0), 101);
    // The main content's file is left as it was.
    EXPECT_EQ(testsupport::readFile(root + "/mainmod/script/races.ini"), kRaceTestRaces);
}

// A mod made from the template has no races of its own: its first edit copies the races it
// was showing into the mod, so the reload shows the edit and the next content load still
// defines every race.
TEST_F(RacePicker, AnEditInAModWithoutItsOwnRacesKeepsEveryRaceThroughTheNextContentLoad) {
    ModInfo mod;
    mod.isOwnMod = true;
    mod.isInstalled = true;
    mod.name = "fresh";
    mod.folder = root + "/fresh";
    write("fresh/script/installed.txt", "x");
    getModConfig().initializeMod(mod);
    getModConfig().buildFileIndex();
    load_races();
    uint32_t now = 1000;
    float reloaded = 0.0f;
    pick([&](View&, int pass) {
        if (pass == 2) platform::pushMouseMove(225, rowOf("Wolf"));
        if (pass == 3) pressKey(kRaceTestPlus);
        if (pass == 4) advanceClock(now, 5100);
        if (pass == 6) {
            reloaded = InfoHandler::getRace(1, false)->defaultHealth;
            pressKey(pickertest::kEscapeKey);
        }
        return true;
    });
    EXPECT_FLOAT_EQ(reloaded, 101.0f) << "the reload reads the file the edit went to";
    EXPECT_EQ(testsupport::readFile(root + "/mainmod/script/races.ini"), kRaceTestRaces);

    // The next content load.
    getModConfig().buildFileIndex();
    load_races();
    EXPECT_EQ(racePickerList().size(), 6u);
    ASSERT_NE(InfoHandler::getRace(1, false), nullptr);
    EXPECT_FLOAT_EQ(InfoHandler::getRace(1, false)->defaultHealth, 101.0f);
    ASSERT_NE(InfoHandler::getRace(4, false), nullptr);
    EXPECT_EQ(InfoHandler::getRace(4, false)->visibleName, "Hound");
}

// Where the mod's races cannot be written, the edit says so and nothing of the mod or the
// main content changes: the next content load reads the races as they were.
TEST_F(RacePicker, AnEditThatCannotBeWrittenSaysSoAndChangesNoFile) {
    struct Case {
        const char* name;
        const char* blocker;  // a folder where a file is needed, or a file where a folder is
        bool folder;
        const char* target;   // the mod's path the message names
    };
    const Case cases[] = {
        {"races.ini is a folder", "script/races.ini", true, "script/races.ini"},
        {"script is a file", "script", false, "script/races.ini"},
    };
    static std::vector<std::string> shown;
    errorhooks::setErrorBoxHandler([](const std::string& message) { shown.push_back(message); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = root + "/blocked" + std::to_string(&c - cases);
        ModInfo mod;
        mod.isOwnMod = true;
        mod.isInstalled = true;
        mod.name = "blocked";
        mod.folder = folder;
        std::filesystem::create_directories(folder);
        if (c.folder) std::filesystem::create_directories(folder + "/" + c.blocker);
        else testsupport::writeFile(folder + "/" + c.blocker, "mine");
        getModConfig().initializeMod(mod);
        getModConfig().buildFileIndex();
        load_races();
        shown.clear();
        passes = 0;
        pick([&](View&, int pass) {
            if (pass == 2) platform::pushMouseMove(225, rowOf("Wolf"));
            if (pass == 3) pressKey(kRaceTestPlus);
            if (pass == 4) pressKey(pickertest::kEscapeKey);
            return true;
        });
        EXPECT_EQ(shown, std::vector<std::string>{"Error saving file: " + folder + "/" + c.target});
        if (c.folder) EXPECT_TRUE(std::filesystem::is_directory(folder + "/" + c.blocker));
        else EXPECT_EQ(testsupport::readFile(folder + "/" + c.blocker), "mine");
        EXPECT_EQ(testsupport::readFile(root + "/mainmod/script/races.ini"), kRaceTestRaces);
        getModConfig().buildFileIndex();
        load_races();
        EXPECT_EQ(racePickerList().size(), 6u);
        EXPECT_FLOAT_EQ(InfoHandler::getRace(1, false)->defaultHealth, 100.0f);
    }
    errorhooks::setErrorBoxHandler(nullptr);
}

TEST_F(RacePicker, OnlyAListTallerThanFourFifthsOfTheScreenScrollsAndNeverAboveItsTop) {
    std::string many = "[Template]\nid=0\n";
    for (int id = 1; id <= 45; ++id) many += "[R" + std::to_string(100 + id) + "]\nid=" + std::to_string(id) + "\n";
    struct Case {
        const char* name;
        std::string races;
        const char* first;
        std::vector<int> tops;  // the first race's row (its top + 8) after: nothing, 2 down, 5 up
    };
    const Case cases[] = {
        {"six races", kRaceTestRaces, "Ghost", {49, 49, 49}},
        {"45 races", many, "R101", {49, -1, 49}},  // two notches down: 144 px, off the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("mainmod/script/races.ini", c.races);
        passes = 0;
        std::vector<int> tops;
        pick([&](View&, int pass) {
            if (pass == 2) {
                tops.push_back(rowOf(c.first));
                platform::pushWheel(-2);
            }
            if (pass == 3) {
                tops.push_back(rowOf(c.first));
                platform::pushWheel(5);
            }
            if (pass == 4) {
                tops.push_back(rowOf(c.first));
                pressKey(pickertest::kEscapeKey);
            }
            return true;
        });
        EXPECT_EQ(tops, c.tops);
    }
}

TEST_F(RacePicker, EndsWithTheClickedRaceEvenWithEscInTheSamePass) {
    struct Case {
        const char* name;
        bool click;
        int end;  // 0 Esc, 1 quit, 2 neither
        const char* chosen;
    };
    const Case cases[] = {
        {"Esc and a click", true, 0, "Wolf"},
        {"a click alone", true, 2, "Wolf"},
        {"Esc alone", false, 0, "none"},
        {"closing the window", false, 1, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        passes = 0;
        const std::string chosen = pick([&](View&, int pass) {
            if (pass != 2) return true;
            // A quick tap, so that its release and the Esc come in the same pass.
            if (c.click) tapInOneFrameAt(600, rowOf("Wolf"));
            if (c.end == 0) pressKey(pickertest::kEscapeKey);
            return c.end != 1;
        });
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(passes, 2);
        EXPECT_FALSE(view->isMouseDown());
    }
}

} // namespace
