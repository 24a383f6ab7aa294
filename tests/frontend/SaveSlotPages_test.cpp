// The save and load pages on the scripted view, over a running game with real saving: the
// save list asks before overwriting another character's game (answered through the view's
// box hook), runs its steps in turn and returns to the list as it was when the save fails;
// the load list shows the unnumbered saves only when used and ignores unused rows; loading
// shows "Loading...", loads, and on failure lists fresh captions; a game saved into slot 2
// shows on both lists and the load road brings it back; a slot a cut-short save left aside
// ("<slot>.aside-XXXXXX") is put back before the list is read; an unused slot beside which
// whole saves lie that the recovery cannot tell apart says so and names them.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <functional>
#include <map>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/GameEngine.h"
#include "frontend/GameMenu.h"
#include "graphics/KeyCodes.h"
#include "platform/SafeWrite.h"
#include "platform/TempFiles.h"
#include "singleplayer/PlayerFile.h"
#include "singleplayer/SessionStartFixture.h"
#include "singleplayer/SinglePlayer.h"
#include "support/EngineOnFixtureView.h"
#include "support/FolderSnapshot.h"

namespace saveslotpagestest {
namespace {

using namespace sessionstarttest;

constexpr uint32_t kShadow = 0xFF000000u;

// A drawn text (the buttons' shadows left out) and where its anchor lies.
struct ShownText {
    std::string text;
    float x = 0.0f, y = 0.0f;
    int font = 0;
};

class SaveSlotPagesTest : public SessionStartFixture {
protected:
    void SetUp() override {
        SessionStartFixture::SetUp();
        makeMap("marsh.map", [](World& w) { item(w, kSpawnPoint, 2.0, 3.0); });
    }
    void TearDown() override {
        World::stopWorld();
        testsupport::endEngineOnFixtureView(engine_);
        SessionStartFixture::TearDown();
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
    }

    // A game on the marsh with the player "Mira", its menu on the pause page's road. A load
    // restarts the game through the engine, which keeps the fixture's view.
    void startGame() {
        engine_ = testsupport::makeEngineOnFixtureView();
        start("marsh.map");
        ASSERT_NE(getSinglePlayer().getPlayer(), nullptr);
        getSinglePlayer().getPlayer()->setName("Mira");
        menu().inGame = true;
    }

    static GameMenu& menu() { return *getSinglePlayer().menu; }

    // One frame of the page as the menu runs it; the input frame closes after it.
    void frame() {
        theView->clearDrawLayersForTests();
        const int32_t page = menu().page;
        if (page == LoadSlots || page == LoadLoading || page == LoadStart) renderLoadSlotPage(menu());
        else renderSaveSlotPage(menu());
        shown.clear();
        for (int layer = 0; layer < 3; ++layer)
            for (const GuiDrawCommand& c : theView->queuedCommandsForTests(layer))
                if (c.kind == GuiDrawKind::Text && c.outlineColor != kShadow)
                    shown.push_back({c.text, c.points[0].x, c.points[0].y, c.font});
        guilayout::Frame queued{theView->width(), theView->height(), {}, {}};
        for (int layer = 0; layer < 3; ++layer)
            for (const GuiDrawCommand& c : theView->queuedCommandsForTests(layer)) queued.items.push_back({c, layer});
        layoutFaults.clear();
        for (const guilayout::Fault& f :
             guilayout::checkFrame(queued, [](const GuiDrawCommand& c) { return theView->measureTextForLayout(c); }))
            layoutFaults += f.describe() + "\n";
        theView->endInputFrame();
    }

    std::vector<std::string> shownTexts() const {
        std::vector<std::string> texts;
        for (const ShownText& t : shown) texts.push_back(t.text);
        return texts;
    }
    std::optional<ShownText> find(const std::string& text) const {
        for (const ShownText& t : shown)
            if (t.text == text) return t;
        return std::nullopt;
    }
    bool isShown(const std::string& text) const { return find(text).has_value(); }

    // Clicks the button the last frame drew with this label (released over its centre)
    // and runs the next frame.
    void click(const std::string& label) {
        const std::optional<ShownText> at = find(label);
        ASSERT_TRUE(at) << "no button " << label;
        theView->setMouseForTests(int(std::lround(at->x * float(theView->width()))),
                                  int(std::lround(at->y * float(theView->height()))));
        theView->leftReleased = true;
        frame();
    }
    void press(int key) {
        theView->pressKeyForTests(key);
        frame();
    }

    std::unique_ptr<GameEngine> engine_;
    std::vector<ShownText> shown;
    std::string layoutFaults;  // the layout check's, of the last frame's queued commands
};

// The overwrite question: a free slot and the player's own game ("Mira" and a blank) go
// ahead at once; a longer name that starts with "Mira", a bare "Mira" and another
// character ask, and only Yes goes on.
TEST_F(SaveSlotPagesTest, SavingAsksOnlyBeforeOverwritingAnotherCharactersGame) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    struct Case {
        const char* caption;
        bool asks;
        bool yes;
    };
    const std::vector<Case> cases = {
        {"Unused", false, false},
        {"Mira - Level 3 - 2026/12/13 - 42 min.", false, false},
        {"Mira ", false, false},
        {"Miranda - Level 2 - 2026/12/1 - 5 min.", true, false},
        {"Miranda - Level 2 - 2026/12/1 - 5 min.", true, true},
        {"Mira", true, false},
        {"Rolf - Level 9 - 2026/11/30 - 300 min.", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        for (int i = 0; i < 8; ++i) menu().slotCaptions[size_t(i)] = "Filler" + std::to_string(i) + " - Level 1";
        menu().slotCaptions[5] = c.caption;
        menu().page = SaveSlots;
        menu().chosenSlot = 1;
        boxes.clear();
        answer = [&](const std::string&, const std::string&, bool) { return c.yes; };
        frame();
        click(std::string("Save to: ") + c.caption);
        const bool goesOn = !c.asks || c.yes;
        EXPECT_EQ(menu().page, goesOn ? SaveShowSaving : SaveSlots);
        EXPECT_EQ(menu().chosenSlot, goesOn ? 5 : 1);
        const std::vector<std::string> question = {
            std::string("Overwrite?|A game exists in this save slot. Overwrite?\n") + c.caption};
        EXPECT_EQ(boxes, c.asks ? question : std::vector<std::string>());
    }
}

// The list's rows in order, 20 scaled pixels apart, under the back button and the title.
TEST_F(SaveSlotPagesTest, TheSaveListShowsEveryNumberedSlot) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    for (int i = 0; i < kSlotCaptionCount; ++i) menu().slotCaptions[size_t(i)] = "Hero" + std::to_string(i) + " - Level 1";
    menu().page = SaveSlots;
    frame();
    std::vector<std::string> expected = {"Back", "Save Game"};
    for (int i = 0; i < 8; ++i) expected.push_back("Save to: Hero" + std::to_string(i) + " - Level 1");
    EXPECT_EQ(shownTexts(), expected);
    const float step = 20.0f * theView->getFontScale() / float(theView->height());
    for (int i = 1; i < 8; ++i)
        EXPECT_NEAR(shown[size_t(i) + 2].y - shown[size_t(i) + 1].y, step, 1e-5f) << i;
    EXPECT_EQ(find("Save Game")->font, kDisplayFont);
    EXPECT_EQ(find("Save to: Hero0 - Level 1")->font, 3);
}

// The titles are set in a taller face than their offsets were made for: each keeps clear of
// the Back button over it and of the first row or button under it.
TEST_F(SaveSlotPagesTest, TitlesKeepOffTheButtonsAboveAndTheRowsBelow) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    for (int i = 0; i < kSlotCaptionCount; ++i) menu().slotCaptions[size_t(i)] = "Hero" + std::to_string(i) + " - Level 1";
    ASSERT_GT(theView->getFontHeight(kDisplayFont), 0.0f) << "the check needs the game's fonts";
    for (const int32_t page : {SaveSlots, LoadSlots, SaveDone}) {
        SCOPED_TRACE(page);
        menu().page = page;
        frame();
        ASSERT_EQ(menu().page, page);
        EXPECT_EQ(layoutFaults, "");
    }
}

// Back, Esc and (on "Game Saved") OK and Enter lead to the pause page in a game and to the
// title page on the title screen; the key is used up.
TEST_F(SaveSlotPagesTest, BackEscAndEnterLeaveToThePageBehind) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    struct Case {
        int32_t page;
        int key;              // 0: click `button`
        const char* button;
    };
    const std::vector<Case> cases = {
        {SaveSlots, keys::kEscape, nullptr}, {SaveSlots, 0, "Back"},
        {LoadSlots, keys::kEscape, nullptr}, {LoadSlots, 0, "Back"},
        {SaveDone, keys::kEscape, nullptr},  {SaveDone, keys::kEnter, nullptr}, {SaveDone, 0, "OK"},
    };
    for (bool inGame : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.page) + (c.button ? std::string(" ") + c.button : " key " + std::to_string(c.key)) +
                         (inGame ? " in game" : " on the title"));
            menu().inGame = inGame;
            menu().page = c.page;
            frame();
            if (c.page == SaveDone) {
                EXPECT_TRUE(isShown("Game Saved"));
            }
            if (c.button) {
                click(c.button);
            } else {
                theView->pressKeyForTests(c.key);
                theView->clearDrawLayersForTests();
                const int32_t page = menu().page;
                if (page == LoadSlots) renderLoadSlotPage(menu());
                else renderSaveSlotPage(menu());
                EXPECT_FALSE(theView->isKeyPressed(c.key));  // used up within the frame
                theView->endInputFrame();
            }
            EXPECT_EQ(menu().page, inGame ? PauseMain : TitleMain);
        }
    }
}

// A save through the pages: two "Saving..." frames, the save in the second, then "Game
// Saved". The captions stay as read on entry; the next entry shows the new save on both
// lists, and the load road (as "Continue Game" enters it) brings the game back.
TEST_F(SaveSlotPagesTest, AGameSavedInSlotTwoShowsOnBothListsAndLoadsBack) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    SinglePlayer& session = getSinglePlayer();
    session.getPlayer()->setPosition(4.0f, -1.5f);
    menu().refreshSaveSlotCaptions();
    EXPECT_EQ(menu().slotCaptions[2], kUnusedSlotCaption);
    menu().page = SaveSlots;
    menu().chosenSlot = -9;
    frame();
    // Slot 2's row, found by position: the third numbered row.
    const std::optional<ShownText> slot2 = [&]() -> std::optional<ShownText> {
        int row = 0;
        for (const ShownText& t : shown)
            if (t.text.rfind("Save to: ", 0) == 0 && row++ == 2) return t;
        return std::nullopt;
    }();
    ASSERT_TRUE(slot2);
    theView->setMouseForTests(int(std::lround(slot2->x * float(theView->width()))),
                              int(std::lround(slot2->y * float(theView->height()))));
    theView->leftReleased = true;
    frame();
    ASSERT_EQ(menu().page, SaveShowSaving);
    ASSERT_EQ(menu().chosenSlot, 2);

    frame();
    EXPECT_EQ(menu().page, SaveRun);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"Saving..."});
    EXPECT_FALSE(fs::exists(getSaveSlotFolder(2) + "player.dat"));  // nothing saved in the first frame
    frame();
    EXPECT_EQ(menu().page, SaveDone);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"Saving..."});
    EXPECT_TRUE(fs::exists(getSaveSlotFolder(2) + "player.dat"));
    EXPECT_EQ(menu().slotCaptions[2], kUnusedSlotCaption);  // read on entry only
    frame();
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Game Saved", "OK"}));
    press(keys::kEnter);
    EXPECT_EQ(menu().page, PauseMain);

    // The next entry of either list reads the new caption.
    menu().refreshSaveSlotCaptions();
    const std::string caption = menu().slotCaptions[2];
    EXPECT_EQ(caption.rfind("Mira - Level 1 - ", 0), 0u) << caption;
    menu().page = SaveSlots;
    frame();
    EXPECT_TRUE(isShown("Save to: " + caption));
    menu().page = LoadSlots;
    frame();
    EXPECT_TRUE(isShown(caption));

    // Somewhere else first, then the load road.
    session.getPlayer()->setPosition(-7.0f, 8.0f);
    theView->addTextMessage("a message of the old game", 0);
    boxes.clear();
    menu().chosenSlot = 2;
    menu().page = LoadLoading;
    frame();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"Loading..."});
    EXPECT_TRUE(theView->textMessages.empty());
    EXPECT_EQ(menu().page, LoadStart);
    clearRecordedSteps();
    frame();
    EXPECT_TRUE(menu().inGame);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(engine_->lastMapName, "marsh.map");
    ASSERT_NE(session.getPlayer(), nullptr);
    EXPECT_EQ(session.getPlayer()->name, "Mira");
    EXPECT_EQ(session.getPlayer()->x, 4.0f);
    EXPECT_EQ(session.getPlayer()->y, -1.5f);
}

// A save stopped between its two renames (where the file system cannot swap in one step)
// leaves the old slot aside ("<slot>.aside-XXXXXX") and no "<slot>": the load list puts the
// slot back first, as a save or load of it would, and shows the game there.
TEST_F(SaveSlotPagesTest, TheLoadListShowsASlotLeftHalfSwapped) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    struct Case {
        int32_t slot;
        int32_t captionIndex;
        const char* prefix;  // before the caption on the load list
    };
    const Case cases[] = {{4, 4, ""}, {-2, 8, "QUICKSAVE "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        ASSERT_TRUE(SaveGame(&getSinglePlayer(), c.slot));
        menu().refreshSaveSlotCaptions();
        const std::string caption = menu().slotCaptions[size_t(c.captionIndex)];
        ASSERT_NE(caption, kUnusedSlotCaption);
        const std::string folder = getSaveSlotFolder(c.slot);
        const std::string bare = folder.substr(0, folder.size() - 1);
        fs::rename(bare, bare + ".aside-k2j4x9");

        menu().refreshSaveSlotCaptions();
        EXPECT_EQ(menu().slotCaptions[size_t(c.captionIndex)], caption);
        EXPECT_TRUE(fs::exists(folder + "player.dat"));
        EXPECT_FALSE(fs::exists(bare + ".aside-k2j4x9"));
        menu().page = LoadSlots;
        frame();
        EXPECT_TRUE(isShown(std::string(c.prefix) + caption));
    }
}

// The lists read a slot where it lies, as the load does: a slot that is a link, or whose
// player file is one, shows no game of its own (the load refuses it and names the link),
// and the person's links and the files they name stay as they are.
TEST_F(SaveSlotPagesTest, ASlotThatIsOrHoldsALinkListsNoGame) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 2));
    const std::string saved = getSaveSlotFolder(2);
    const auto bare = [](int32_t slot) {
        const std::string folder = getSaveSlotFolder(slot);
        return folder.substr(0, folder.size() - 1);
    };
    fs::create_directory_symlink(bare(2), bare(3));
    fs::create_directory(bare(5));
    fs::create_symlink(saved + "player.dat", bare(5) + "/player.dat");

    menu().refreshSaveSlotCaptions();
    EXPECT_NE(menu().slotCaptions[2], kUnusedSlotCaption);
    for (const int32_t slot : {3, 5}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(menu().slotCaptions[size_t(slot)], kUnusedSlotCaption);
    }
    EXPECT_TRUE(fs::is_symlink(bare(3)));
    EXPECT_TRUE(fs::is_symlink(bare(5) + "/player.dat"));
    EXPECT_TRUE(fs::is_regular_file(saved + "player.dat"));
}

// Whole saves lying beside a missing slot under working names, which the recovery leaves where
// they lie as it cannot tell which is the newest: both lists show the slot free and say that
// saved games lie beside it, its tooltip naming each folder and how to play one (the load
// list's row loads nothing); a save to the slot through the list leaves each folder byte for
// byte.
TEST_F(SaveSlotPagesTest, TheListsSayWhereWholeSavesBesideAMissingSlotLie) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    const auto bare = [](int32_t slot) { return getSaveSlotFolder(slot).substr(0, getSaveSlotFolder(slot).size() - 1); };
    struct Case {
        int32_t slot;
        int32_t captionIndex;
        const char* name;    // the slot folder's
        const char* prefix;  // before the row on the load list
        bool onSaveList;
    };
    const Case cases[] = {{-2, 8, "quicksave", "QUICKSAVE ", false}, {3, 3, "slot3", "", true}};
    const std::string row = "Unused - 2 saved games lie beside it";
    std::map<std::string, testsupport::FolderSnapshot> before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        for (const std::string& suffix : {".aside-bbbbbb", ".saving-aaaaaa"}) {
            getSinglePlayer().getPlayer()->x += 1.0f;  // each save differs
            ASSERT_TRUE(SaveGame(&getSinglePlayer(), 6));
            const std::string path = bare(c.slot) + suffix;
            fs::rename(bare(6), path);  // as the save made it, with its stamp
            before[path] = testsupport::snapshotFolder(path);
        }
        const std::string tip = "Saved games lie beside this slot, which is missing: " + name + ".aside-bbbbbb, " +
                                name + ".saving-aaaaaa. The game cannot tell which is the newest and leaves each as "
                                "it is. To play one, rename it to " + name + "; the log names the folder they lie in.";
        menu().refreshSaveSlotCaptions();
        EXPECT_EQ(menu().slotCaptions[size_t(c.captionIndex)], kUnusedSlotCaption);
        std::vector<std::pair<int32_t, std::string>> rows = {{LoadSlots, c.prefix + row}};
        if (c.onSaveList) rows.push_back({SaveSlots, "Save to: " + row});
        for (const auto& [page, label] : rows) {
            SCOPED_TRACE(label);
            menu().page = page;
            frame();
            EXPECT_EQ(layoutFaults, "");
            const std::optional<ShownText> at = find(label);
            ASSERT_TRUE(at) << ::testing::PrintToString(shownTexts());
            theView->setMouseForTests(int(std::lround(at->x * float(theView->width()))),
                                      int(std::lround(at->y * float(theView->height()))));
            frame();
            EXPECT_EQ(theView->tooltip, tip);
        }
    }
    for (const std::string& label : {"QUICKSAVE " + row, row}) {  // nothing to load
        menu().page = LoadSlots;
        frame();
        menu().chosenSlot = 7;
        click(label);
        EXPECT_EQ(menu().page, LoadSlots);
        EXPECT_EQ(menu().chosenSlot, 7);
    }

    menu().page = SaveSlots;
    frame();
    boxes.clear();
    click("Save to: " + row);
    ASSERT_EQ(menu().page, SaveShowSaving);
    EXPECT_EQ(menu().chosenSlot, 3);
    frame();
    frame();
    EXPECT_EQ(menu().page, SaveDone);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    EXPECT_TRUE(fs::exists(bare(3) + "/player.dat"));
    // The next looks at the lists and the next save to the slot take none of them: once named
    // to the player they are the player's (the game's stamp off them), their saves byte for
    // byte.
    const auto saved = [](const std::string& path) {
        testsupport::FolderSnapshot snapshot = testsupport::snapshotFolder(path);
        snapshot.erase(platform::folderStampName());
        return snapshot;
    };
    menu().refreshSaveSlotCaptions();
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 3));
    menu().refreshSaveSlotCaptions();
    for (const auto& [path, snapshot] : before) {
        testsupport::FolderSnapshot expected = snapshot;
        expected.erase(platform::folderStampName());
        EXPECT_TRUE(saved(path) == expected) << path;
    }
}

// A save that fails (the disk takes no write; the retry answered No) returns to the list
// with the captions it showed, not re-read.
TEST_F(SaveSlotPagesTest, AFailedSaveReturnsToTheListWithTheOldCaptions) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 6));
    menu().refreshSaveSlotCaptions();
    const auto before = menu().slotCaptions;
    fs::remove_all(getSaveSlotFolder(6));  // what the disk holds now differs from the list
    boxes.clear();
    menu().chosenSlot = 3;
    menu().page = SaveRun;
    platform::setSafeWritesFailForTests(true, ENOSPC);
    frame();
    platform::setSafeWritesFailForTests(false);
    EXPECT_EQ(menu().page, SaveSlots);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Error|", 0), 0u);
    EXPECT_FALSE(fs::exists(getSaveSlotFolder(3)));
    EXPECT_EQ(menu().slotCaptions, before);
    frame();
    EXPECT_TRUE(isShown("Save to: " + before[6]));
}

// The load list: numbered rows always, the quick, area-entry and timed saves only when used
// and in that order; an "Unused" row does nothing, the others choose their slot.
TEST_F(SaveSlotPagesTest, TheLoadListShowsUsedExtraRowsAndIgnoresUnusedOnes) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    struct Case {
        const char* name;
        std::array<const char*, 3> extras;  // quick, area entry, timed
        std::vector<std::string> rows;      // after the eight numbered rows
    };
    const std::vector<Case> cases = {
        {"none used", {"Unused", "Unused", "Unused"}, {}},
        {"quick and timed", {"Q - Level 1", "Unused", "T - Level 3"}, {"QUICKSAVE Q - Level 1", "AUTOSAVE T - Level 3"}},
        {"all", {"Q - Level 1", "E - Level 2", "T - Level 3"},
         {"QUICKSAVE Q - Level 1", "ENTERING AREA E - Level 2", "AUTOSAVE T - Level 3"}},
    };
    const std::map<std::string, int32_t> slotOfRow = {
        {"QUICKSAVE Q - Level 1", -2}, {"ENTERING AREA E - Level 2", -1}, {"AUTOSAVE T - Level 3", -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu().slotCaptions.fill(kUnusedSlotCaption);
        menu().slotCaptions[1] = "Mira - Level 2";
        for (size_t i = 0; i < 3; ++i) menu().slotCaptions[8 + i] = c.extras[i];
        menu().page = LoadSlots;
        frame();
        std::vector<std::string> expected = {"Back", "Load Game", "Unused", "Mira - Level 2"};
        for (int i = 2; i < 8; ++i) expected.push_back("Unused");
        expected.insert(expected.end(), c.rows.begin(), c.rows.end());
        EXPECT_EQ(shownTexts(), expected);

        menu().chosenSlot = 7;
        click("Unused");
        EXPECT_EQ(menu().page, LoadSlots);
        EXPECT_EQ(menu().chosenSlot, 7);
        click("Mira - Level 2");
        EXPECT_EQ(menu().page, LoadLoading);
        EXPECT_EQ(menu().chosenSlot, 1);
        for (const std::string& row : c.rows) {
            menu().page = LoadSlots;
            frame();
            click(row);
            EXPECT_EQ(menu().page, LoadLoading);
            EXPECT_EQ(menu().chosenSlot, slotOfRow.at(row));
        }
    }
}

// A load that fails (the slot's file went away, or is damaged) returns to the load list,
// whose captions are read again.
TEST_F(SaveSlotPagesTest, AFailedLoadListsFreshCaptions) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 4));
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), 5));
    menu().refreshSaveSlotCaptions();
    ASSERT_NE(menu().slotCaptions[4], kUnusedSlotCaption);
    const std::string kept = menu().slotCaptions[5];
    struct Case {
        const char* name;
        std::function<void()> breakSlot;
    };
    const std::vector<Case> cases = {
        {"missing", [] { fs::remove(getSaveSlotFolder(4) + "player.dat"); }},
        {"damaged", [] { testsupport::writeFile(getSaveSlotFolder(4) + "player.dat", std::string("\x40\0\0\0\x33", 5)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakSlot();
        menu().slotCaptions.fill("stale");
        menu().chosenSlot = 4;
        menu().page = LoadLoading;
        frame();
        EXPECT_TRUE(isShown("Loading..."));
        frame();
        EXPECT_EQ(menu().page, LoadSlots);
        EXPECT_EQ(menu().slotCaptions[4], kUnusedSlotCaption);
        EXPECT_EQ(menu().slotCaptions[5], kept);
        EXPECT_EQ(menu().slotCaptions[0], kUnusedSlotCaption);
        EXPECT_EQ(getSinglePlayer().mapName, "marsh.map");  // the running game goes on
    }
}

}  // namespace
}  // namespace saveslotpagestest
