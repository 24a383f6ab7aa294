// The file browser through its own loop: what it lists, which clicks answer, how it ends,
// its columns and its layout on a 1280 x 720 screen.
#include <gtest/gtest.h>

#include "editor/FileBrowser.h"
#include "PickerFixture.h"

namespace {

using pickertest::PickerFixture;

class FileBrowser : public PickerFixture {
protected:
    // The browser over "maps" in load mode (unless told), the passes scripted by `script`.
    std::string browse(std::function<bool(View&, int)> script, bool saveMode = false) {
        onPass = std::move(script);
        std::string answer = "untouched";
        showFileBrowser(*view, answer, "maps", "map", saveMode ? "save" : "load", saveMode);
        return answer;
    }
};

TEST_F(FileBrowser, ListsSubFoldersAtAnyDepthThenTheFolderItself) {
    write("mainmod/maps/home.map");
    write("mainmod/maps/west/fen.map");
    write("mainmod/maps/west/deep/pool.MAP");
    write("mainmod/maps/west/deep/notes.txt");
    write("mainmod/maps/east/.keep");
    EXPECT_EQ(fileBrowserFolders("maps"), (std::vector<std::string>{"east", "west", "west\\deep", "."}));
    EXPECT_EQ(fileBrowserFiles("maps", ".", "map"), std::vector<std::string>{"home"});
    EXPECT_EQ(fileBrowserFiles("maps", "west\\deep", "map"), std::vector<std::string>{"pool"});
    EXPECT_TRUE(fileBrowserFiles("maps", "east", "map").empty());
    // A folder that does not exist offers only itself, empty.
    EXPECT_EQ(fileBrowserFolders("dialogue"), std::vector<std::string>{"."});
    EXPECT_TRUE(fileBrowserFiles("dialogue", ".", "dia").empty());
}

TEST_F(FileBrowser, OpensOnTheFirstSubFolderAndAnswersTheClickedFile) {
    write("mainmod/maps/home.map");
    write("mainmod/maps/west/fen.map");
    write("mainmod/maps/west/bog.map");
    std::vector<std::string> firstFiles;
    const std::string answer = browse([&](View&, int pass) {
        if (pass == 2) {
            // The first sub-folder's files show from the start, without their extension.
            EXPECT_NE(region("bog"), nullptr);
            EXPECT_NE(region("fen"), nullptr);
            EXPECT_EQ(region("home"), nullptr);
            click("fen");
        }
        if (pass == 3) click("load");
        return true;
    });
    EXPECT_EQ(answer, "west\\fen");
    EXPECT_EQ(passes, 3);
}

TEST_F(FileBrowser, AFileOfTheFolderItselfIsAnsweredWithDotBackslash) {
    write("mainmod/maps/home.map");
    write("mainmod/maps/west/fen.map");
    const std::string answer = browse([&](View&, int pass) {
        if (pass == 2) click(".");
        if (pass == 3) click("home");
        if (pass == 4) click("load");
        return true;
    });
    EXPECT_EQ(answer, ".\\home");
}

TEST_F(FileBrowser, AcceptingAFolderWithoutAFileDoesNothing) {
    write("mainmod/maps/west/fen.map");
    bool stillOpen = false;
    const std::string answer = browse([&](View&, int pass) {
        if (pass == 2) click("west");
        if (pass == 3) click("load");
        if (pass == 4) {
            stillOpen = region("load") != nullptr;
            pressKey(pickertest::kEscapeKey);
        }
        return true;
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(answer, "");
}

TEST_F(FileBrowser, SaveModeAnswersATypedNameAsTyped) {
    write("mainmod/maps/home.map");
    const std::string answer = browse(
        [&](View& v, int pass) {
            if (pass == 2) {
                // The box starts empty; a click gives it the focus.
                const View::ClickRegion* save = region("save");
                EXPECT_NE(save, nullptr);
                if (save) clickAt(save->x1 - 100, (save->y1 + save->y2) / 2);
            }
            if (pass == 3) typeText("new\\cave");
            if (pass == 4) click("save");
            (void)v;
            return true;
        },
        true);
    EXPECT_EQ(answer, "new\\cave");
}

// The name box takes the focus as the browser opens: typing needs no click on it first.
TEST_F(FileBrowser, SaveModeTakesATypedNameWithoutAClickOnTheBox) {
    write("mainmod/maps/home.map");
    const std::string answer = browse(
        [&](View&, int pass) {
            if (pass == 2) typeText("e2e_home");
            if (pass == 3) click("save");
            return true;
        },
        true);
    EXPECT_EQ(answer, "e2e_home");
}

// Names on disk show as the letters they hold (one stand-in for each the game's text cannot
// hold), and a clicked entry is answered as it lies on disk whatever it holds: a name typed
// after a clicked folder goes into that folder.
TEST_F(FileBrowser, NamesFromDiskShowTheirLettersAndAreAnsweredAsOnDisk) {
    const std::string cafe = "Caf\xC3\xA9";
    const std::string castle = "\xD0\x97\xD0\xB0\xD0\xBC\xD0\xBE\xD0\xBA";  // "Замок"
    write("mainmod/maps/" + cafe + ".map");
    write("mainmod/maps/" + castle + "/fen.map");
    const std::string castleShown(5, '\x1A');
    const std::string loaded = browse([&](View&, int pass) {
        if (pass == 2) {
            EXPECT_NE(region(castleShown), nullptr);
            click(".");
        }
        if (pass == 3) click("Caf\xE9");
        if (pass == 4) click("load");
        return true;
    });
    EXPECT_EQ(loaded, ".\\" + cafe);
    passes = 0;
    const std::string saved = browse(
        [&](View&, int pass) {
            if (pass == 2) click(castleShown);
            if (pass == 4) typeText("mere");
            if (pass == 6) click("save");
            return true;
        },
        true);
    EXPECT_EQ(saved, castle + "\\mere");
}

TEST_F(FileBrowser, EscCancelAndClosingTheWindowAnswerNothing) {
    write("mainmod/maps/home.map");
    struct Case {
        const char* name;
        int how;  // 0 Esc, 1 Cancel, 2 quit
    };
    for (const Case& c : {Case{"Esc", 0}, Case{"Cancel", 1}, Case{"quit", 2}}) {
        SCOPED_TRACE(c.name);
        passes = 0;
        const std::string answer = browse([&](View&, int pass) {
            if (pass == 2) click("home");
            if (pass == 3) {
                if (c.how == 0) pressKey(pickertest::kEscapeKey);
                if (c.how == 1) click("Cancel");
                if (c.how == 2) return false;
            }
            return true;
        });
        EXPECT_EQ(answer, "");
        EXPECT_EQ(passes, 3);
        // The closing click or key does not reach the editor.
        EXPECT_FALSE(view->isMouseDown());
        EXPECT_FALSE(view->isKeyPressed(pickertest::kEscapeKey));
    }
}

TEST_F(FileBrowser, ManyFilesContinueInColumnsAboveTheBottom) {
    for (int i = 0; i < 90; ++i) write("mainmod/maps/m" + std::to_string(100 + i) + ".map");
    std::vector<View::ClickRegion> files;
    int filesLabelTop = -1;
    std::string faults;
    browse([&](View& v, int pass) {
        if (pass == 2) {
            for (int i = 0; i < 90; ++i) files.push_back(*region("m" + std::to_string(100 + i)));
            for (const guilayout::FrameItem& item : v.lastFrameDrawList())
                if (item.command.kind == GuiDrawKind::Text && item.command.text == "Files:")
                    filesLabelTop = static_cast<int>(item.command.points[0].y * pickertest::kScreenH);
            faults = layoutFaults();
            pressKey(pickertest::kEscapeKey);
        }
        return true;
    });
    ASSERT_EQ(files.size(), 90u);
    EXPECT_EQ(files[0].x1, 180);
    int columns = 1;
    for (size_t i = 1; i < files.size(); ++i) {
        EXPECT_LE(files[i].y2, static_cast<int>(0.99f * pickertest::kScreenH) + 1) << files[i].label;
        if (files[i].x1 != files[i - 1].x1) {
            ++columns;
            EXPECT_EQ(files[i].x1, files[i - 1].x1 + 150);
            // A new column starts at the height of the "Files:" line.
            EXPECT_NEAR(files[i].y1, filesLabelTop, 1);
        } else {
            EXPECT_GT(files[i].y1, files[i - 1].y1);
        }
    }
    EXPECT_GE(columns, 2);
    EXPECT_EQ(faults, "");
}

// An underscore lies below the font's line: each row is tall enough to show it, so the row
// below never covers it ("fen_test" stays "fen_test"), in the list and in the name box.
TEST_F(FileBrowser, NamesWithUnderscoresShowWholeInStackedRows) {
    write("mainmod/maps/editor_run.map");
    write("mainmod/maps/fen_test.map");
    write("mainmod/maps/home.map");
    std::string faults;
    std::vector<View::ClickRegion> rows;
    browse(
        [&](View& v, int pass) {
            if (pass == 2) typeText("reed_test");
            if (pass == 3) {
                faults = layoutFaults();
                for (const char* name : {"editor_run", "fen_test", "home"}) rows.push_back(*region(name));
                const float rowPixels = v.getFontRowHeight(0) * pickertest::kScreenH;
                EXPECT_GT(rowPixels, v.getFontHeight(0) * pickertest::kScreenH) << "the underscore hangs below the line";
                for (const View::ClickRegion& row : rows) EXPECT_GE(row.y2 - row.y1, rowPixels) << row.label;
                pressKey(pickertest::kEscapeKey);
            }
            return true;
        },
        true);
    EXPECT_EQ(faults, "");
    EXPECT_EQ(rows.size(), 3u);
}

TEST_F(FileBrowser, ClearsToGreyAndPassesTheLayoutCheckInSaveMode) {
    write("mainmod/maps/home.map");
    write("mainmod/maps/west/fen.map");
    std::string faults;
    browse(
        [&](View&, int pass) {
            if (pass == 2) click("fen");
            if (pass == 3) {
                faults = layoutFaults();
                EXPECT_EQ(device->backBuffer()[0], 0xFF808080u);
                pressKey(pickertest::kEscapeKey);
            }
            return true;
        },
        true);
    EXPECT_EQ(faults, "");
}

} // namespace
