// The image picker through its own loop: the folder entries of the mod and the main content,
// the order of their images, the search, scrolling, the empty choice, how it ends, and that
// a folder of thousands of images loads only the tiles on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "editor/ImagePicker.h"
#include "graphics/LoadedTexture.h"
#include "PickerFixture.h"
#include "engine/TextHelpers.h"
#include "platform/TextEncoding.h"
#include "support/PictureFiles.h"

namespace {

using pickertest::PickerFixture;

constexpr uint32_t kImageTestModFill = 0xFFB4B4B4u, kImageTestMainFill = 0xFF8CB4DCu;

class ImagePicker : public PickerFixture {
protected:
    void picture(const std::string& relative) { write(relative, testsupport::solidPng(4, 4, 200, 100, 50, 255)); }
    void activateOwnMod() {
        ModInfo mod;
        mod.isInstalled = true;
        mod.name = "mymod";
        mod.folder = root + "/mymod";
        getModConfig().initializeMod(mod);
        getModConfig().buildFileIndex();
    }
    std::string run(const std::string& folder, const std::string& current, bool emptyChoice,
                    std::function<bool(View&, int)> script) {
        onPass = std::move(script);
        return pickImage(*view, folder, current, emptyChoice);
    }
    // The fill of the button drawn at the region's place in the last drawn frame.
    uint32_t fillOf(const View::ClickRegion& r) const {
        for (const guilayout::FrameItem& item : view->lastFrameDrawList()) {
            const GuiDrawCommand& c = item.command;
            if (c.kind == GuiDrawKind::Rect && std::lround(c.points[0].x * pickertest::kScreenW) == r.x1 &&
                std::lround(c.points[0].y * pickertest::kScreenH) == r.y1)
                return c.color;
        }
        return 0;
    }
    // The tiles of the last drawn frame: the images' paths (their tooltips) in drawing order.
    std::vector<std::string> tiles() const {
        std::vector<std::string> out;
        for (const View::ClickRegion& r : view->lastFrameClickRegions())
            if (r.label.find('\\') != std::string::npos && r.label.find('.') != std::string::npos) out.push_back(r.label);
        return out;
    }
};

TEST_F(ImagePicker, ScansPngThenJpgPerFolderTheModsBeforeTheMainContents) {
    picture("mainmod/graphics/portraits/b.png");
    picture("mainmod/graphics/portraits/A.PNG");
    picture("mainmod/graphics/portraits/a.jpg");
    picture("mainmod/graphics/portraits/old/z.png");
    write("mainmod/graphics/portraits/bmponly/x.bmp");
    picture("mymod/graphics/portraits/m.png");

    struct Case {
        const char* name;
        bool ownMod;
        std::vector<std::string> entries;  // name and fromMod ("+" mod, "-" main)
    };
    const Case cases[] = {
        {"the main content active", false, {"All-", "portraits-", "old-"}},
        {"an own mod active", true, {"All-", "portraits+", "portraits-", "old-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ownMod) activateOwnMod();
        const std::vector<ImageFolderEntry> entries = scanImageFolders({"graphics\\portraits"}, true);
        std::vector<std::string> names;
        for (const ImageFolderEntry& e : entries) names.push_back(e.name + (e.fromMod ? "+" : "-"));
        EXPECT_EQ(names, c.entries);
        const ImageFolderEntry& main = entries[c.ownMod ? 2 : 1];
        EXPECT_EQ(main.path, "graphics\\portraits");
        EXPECT_EQ(main.files, (std::vector<std::string>{"graphics\\portraits\\A.PNG", "graphics\\portraits\\b.png",
                                                        "graphics\\portraits\\a.jpg"}));
        EXPECT_EQ(entries.back().path, "graphics\\portraits\\old");
        // "All": every entry's files in entry order, then the empty choice.
        std::vector<std::string> all;
        for (size_t i = 1; i < entries.size(); ++i) all.insert(all.end(), entries[i].files.begin(), entries[i].files.end());
        all.emplace_back();
        EXPECT_EQ(entries[0].files, all);
        EXPECT_EQ(entries[0].path, "");
    }
}

TEST_F(ImagePicker, ModFoldersAreGreyMainOnesBlueAndTheScreenPassesTheLayoutCheck) {
    picture("mainmod/graphics/terrain/rock.png");
    picture("mymod/graphics/terrain/moss.png");
    activateOwnMod();
    std::vector<uint32_t> fills;
    std::vector<std::string> shown;
    std::string faults;
    uint32_t clear = 0;
    run("graphics\\terrain", "", false, [&](View&, int pass) {
        if (pass == 2) {
            for (const View::ClickRegion& r : regions("terrain")) fills.push_back(fillOf(r));
            shown = tiles();
            faults = layoutFaults();
            clear = device->backBuffer()[0];
            pressKey(pickertest::kEscapeKey);
        }
        return true;
    });
    EXPECT_EQ(fills, (std::vector<uint32_t>{kImageTestModFill, kImageTestMainFill}));
    EXPECT_EQ(shown, (std::vector<std::string>{"graphics\\terrain\\moss.png", "graphics\\terrain\\rock.png"}));
    EXPECT_EQ(faults, "");
    EXPECT_EQ(clear, 0xFF404040u);
}

// Names beyond ASCII on disk, of a folder or of a picture, written in UTF-8 (as the editor
// writes names) or in Latin-1 (an older version's): the folder's button, the tiles' tooltips
// and a search typed with the letters go by the letters the names hold, the answer is the
// game's text, and the answer opens the picture through the content lookup. A letter the
// game's text cannot hold shows as a box; the answer keeps the name's bytes, which the
// lookup still finds.
TEST_F(ImagePicker, NamesBeyondAsciiAreAnsweredAsTheGamesTextThatOpensThePicture) {
    struct Case {
        const char* name;
        const char* start;   // the picker's start folder, one per case
        const char* onDisk;  // below the start folder
        const char* button;  // the folder button to click
        const char* tile;    // the tile's tooltip
        const char* search;  // typed into the search box (the game's text)
        const char* answer;
    };
    const Case cases[] = {
        {"a folder in UTF-8", "graphics\\u", "Caf\xC3\xA9/moss.png", "Caf\xE9", "graphics\\u\\Caf\xE9\\moss.png",
         "caf\xE9\\moss", "graphics\\u\\Caf\xE9\\moss.png"},
        {"a folder in Latin-1", "graphics\\l", "Caf\xE9/moss.png", "Caf\xE9", "graphics\\l\\Caf\xE9\\moss.png",
         "caf\xE9\\moss", "graphics\\l\\Caf\xE9\\moss.png"},
        {"a picture in UTF-8", "graphics\\v", "m\xC3\xBCll.png", "v", "graphics\\v\\m\xFCll.png", "m\xFCll",
         "graphics\\v\\m\xFCll.png"},
        {"a picture in Latin-1", "graphics\\m", "m\xFCll.png", "m", "graphics\\m\\m\xFCll.png", "m\xFCll",
         "graphics\\m\\m\xFCll.png"},
        {"both in UTF-8", "graphics\\w", "\xC3\x85s/m\xC3\xBCll.png", "\xC5s", "graphics\\w\\\xC5s\\m\xFCll.png",
         "\xC5s\\m\xFCll", "graphics\\w\\\xC5s\\m\xFCll.png"},
        {"a folder beyond Latin-1", "graphics\\z", "\xD0\x97/moss.png", "\x1A", "graphics\\z\\\x1A\\moss.png",
         "moss", "graphics\\z\\\xD0\x97\\moss.png"},
    };
    for (const Case& c : cases) {
        std::string folder = std::string("mainmod/") + c.start;
        std::replace(folder.begin(), folder.end(), '\\', '/');
        picture(folder + "/" + c.onDisk);
    }
    getModConfig().buildFileIndex();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        passes = 0;
        bool buttonShown = false;
        std::vector<std::string> shown, found;
        const std::string answer = run(c.start, "", false, [&](View&, int pass) {
            if (pass == 2) {
                buttonShown = !regions(c.button).empty();
                click(c.button);
            }
            if (pass == 4) {
                shown = tiles();
                clickAt(100, 9);
            }
            if (pass == 5) typeText(platform::latin1ToUtf8(c.search));
            if (pass == 6) pressKey(0x0D);
            if (pass == 8) {
                found = tiles();
                click(c.tile);
            }
            return true;
        });
        EXPECT_TRUE(buttonShown);
        EXPECT_EQ(shown, std::vector<std::string>{c.tile});
        EXPECT_EQ(found, std::vector<std::string>{c.tile});
        EXPECT_EQ(answer, c.answer);
        ModConfig& config = getModConfig();
        std::string file = std::string("mainmod/") + c.start + "/" + c.onDisk;
        std::replace(file.begin(), file.end(), '\\', '/');
        EXPECT_EQ(config.contentFilePath(config.resolvePath(answer)), file);
    }
}

TEST_F(ImagePicker, EndsWithTheClickedTileOrTheCurrentFile) {
    picture("mainmod/graphics/portraits/fen.png");
    picture("mainmod/graphics/portraits/heron.png");
    struct Case {
        const char* name;
        const char* current;
        bool emptyChoice;
        const char* click;  // a tile's path, "blank" for the empty-choice tile, "" none
        bool quit;
        const char* answer;
    };
    const Case cases[] = {
        {"a tile", "graphics\\portraits\\fen.png", false, "graphics\\portraits\\heron.png", false,
         "graphics\\portraits\\heron.png"},
        {"Esc keeps a file from elsewhere", "graphics\\object\\cart.png", false, "", false,
         "graphics\\object\\cart.png"},
        {"Esc with no current file", "", true, "", false, ""},
        {"the empty choice", "graphics\\portraits\\fen.png", true, "blank", false, ""},
        // Last: the view keeps the quit message once seen.
        {"closing the window", "graphics\\portraits\\fen.png", false, "", true, "graphics\\portraits\\fen.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        passes = 0;
        const std::string answer = run("graphics\\portraits", c.current, c.emptyChoice, [&](View&, int pass) {
            if (pass != 2) return pass < 4 || (pressKey(pickertest::kEscapeKey), true);
            if (c.quit) return false;
            if (std::string(c.click) == "blank") {
                // The last tile of "All": a blank button after the images.
                const std::vector<View::ClickRegion> blank = regions("");
                EXPECT_FALSE(blank.empty());
                if (!blank.empty()) clickAt((blank.back().x1 + blank.back().x2) / 2, (blank.back().y1 + blank.back().y2) / 2);
            } else if (*c.click) {
                click(c.click);
            } else {
                pressKey(pickertest::kEscapeKey);
            }
            return true;
        });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(passes, 2);
        EXPECT_FALSE(view->isMouseDown());
    }
}

TEST_F(ImagePicker, SearchIsLowerCaseMatchesFolderNamesAndHidesTheEmptyChoice) {
    picture("mainmod/graphics/portraits/Fen.png");
    picture("mainmod/graphics/portraits/heron.png");
    picture("mainmod/graphics/portraits/reeds/cutter.png");
    struct Case {
        const char* typed;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"FEN", {"graphics\\portraits\\Fen.png"}},
        {"REEDS", {"graphics\\portraits\\reeds\\cutter.png"}},
        {"png", {"graphics\\portraits\\Fen.png", "graphics\\portraits\\heron.png",
                 "graphics\\portraits\\reeds\\cutter.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        passes = 0;
        std::vector<std::string> shown;
        bool blankShown = true, lowerInBox = false;
        run("graphics\\portraits", "", true, [&](View&, int pass) {
            if (pass == 2) clickAt(100, 9);
            if (pass == 3) typeText(c.typed);
            if (pass == 4) pressKey(0x0D);
            if (pass == 6) {
                shown = tiles();
                blankShown = !regions("").empty();
                lowerInBox = frameShows(toLowerCase(c.typed));
                pressKey(pickertest::kEscapeKey);
            }
            return true;
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(blankShown);
        EXPECT_TRUE(lowerInBox);
    }
}

TEST_F(ImagePicker, ScrollsDownWithoutLimitNeverAboveTheTopAndAFolderClickGoesBackUp) {
    for (int i = 0; i < 300; ++i) picture("mainmod/graphics/object/i" + std::to_string(1000 + i) + ".png");
    picture("mainmod/graphics/object/carts/cart.png");
    std::vector<int> firstTileTop;  // pixel top of the first tile shown, per check
    std::vector<std::string> firstTile;
    const auto note = [&] {
        const std::vector<std::string> shown = tiles();
        firstTile.push_back(shown.empty() ? "" : shown.front());
        firstTileTop.push_back(shown.empty() ? -1 : region(shown.front())->y1);
    };
    run("graphics\\object", "", false, [&](View&, int pass) {
        switch (pass) {
        case 2: note(); platform::pushWheel(3); break;   // up: stays at the top
        case 3: note(); platform::pushWheel(-5); break;  // down by half a screen
        case 4: note(); click("object"); break;
        case 5: note(); pressKey(pickertest::kEscapeKey); break;
        default: break;
        }
        return true;
    });
    ASSERT_EQ(firstTile.size(), 4u);
    EXPECT_EQ(firstTileTop[0], 18);
    EXPECT_EQ(firstTileTop[1], 18);
    // Half a screen down, the rows above the top are gone.
    EXPECT_NE(firstTile[2], firstTile[1]);
    EXPECT_EQ(firstTile[3], "graphics\\object\\i1000.png");
    EXPECT_EQ(firstTileTop[3], 18);
}

TEST_F(ImagePicker, OverTwoThousandImagesOnlyTheTilesOnScreenLoadTextures) {
    const int count = 2100;
    const std::string png = testsupport::solidPng(4, 4, 10, 20, 30, 255);
    for (int i = 0; i < count; ++i) write("mainmod/graphics/many/p" + std::to_string(10000 + i) + ".png", png);
    const size_t before = view->textures.size();
    size_t shown = 0, loaded = 0;
    run("graphics\\many", "", false, [&](View& v, int pass) {
        if (pass == 3) {
            shown = tiles().size();
            for (const auto& [key, texture] : v.textures)
                if (texture->texture) ++loaded;
            pressKey(pickertest::kEscapeKey);
        }
        return true;
    });
    EXPECT_GT(shown, 50u);
    EXPECT_LT(shown, 200u);
    EXPECT_EQ(view->textures.size() - before, shown);
    EXPECT_LE(loaded, shown);
}

} // namespace
