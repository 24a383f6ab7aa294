// The map settings panel, its commands and the music picker, and the soundscapes panel,
// through the editor's frame: the light and fog rows, the borders kept 10 apart, the music in
// its button, the map's picture beside the map, the dialogue listing on the clipboard, the
// sound scape list and painting; none of it takes an undo snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <optional>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "content/SoundDefinition.h"
#include "content/SoundScape.h"
#include "editor/MapSettingsPanels.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ProgramStart.h"
#include "PanelFixture.h"
#include "platform/Clipboard.h"
#include "platform/TextEncoding.h"
#include "sound/SoundEngine.h"
#include "support/SoundsForTests.h"

namespace {

using paneltest::PanelFixture;

// An environment variable set for one test and put back afterwards.
class MapSettingsEnv {
public:
    // Keeps the variable's earlier value, if it had one, so the destructor can put it back, then
    // overwrites it for the test. Only the pointer to the name is kept, so the name must outlive
    // this object; the tests pass string literals.
    MapSettingsEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // Restores the earlier value, or removes the variable when there was none, so a later test
    // sees the environment it started with.
    ~MapSettingsEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    // Not copyable, so one destructor restores the variable exactly once.
    MapSettingsEnv(const MapSettingsEnv&) = delete;
    MapSettingsEnv& operator=(const MapSettingsEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Developer mode for one test, put back afterwards.
class MapSettingsDeveloperMode {
public:
    // Records the mode at construction; the test may call setDevVersionForTests any number of
    // times, and the destructor puts back only this first value.
    MapSettingsDeveloperMode() : old_(isDevVersion()) {}
    ~MapSettingsDeveloperMode() { setDevVersionForTests(old_); }
    MapSettingsDeveloperMode(const MapSettingsDeveloperMode&) = delete;
    MapSettingsDeveloperMode& operator=(const MapSettingsDeveloperMode&) = delete;

private:
    bool old_;
};

class MapSettingsTest : public PanelFixture {
protected:
    // Opens the map settings panel on a 30-unit map whose borders stand 40 apart on each axis,
    // then draws one frame so that text positions and click regions already exist for textPixelY
    // and clickWidget.
    void SetUp() override {
        PanelFixture::SetUp();
        // Stops if the base fixture failed fatally, since world and editor may then be unusable.
        if (HasFatalFailure()) return;
        world->mapSize = 30.0f;
        world->borders[0] = -20.0;  // bottom
        world->borders[1] = 20.0;   // right
        world->borders[2] = 20.0;   // top
        world->borders[3] = -20.0;  // left
        editor->mapSettingsOpen = true;
        frame();
    }
    // The white swatches of the last frame (above the borders' rows), by their left pixel.
    std::vector<int> whiteSwatches() const {
        // Draw points are fractions of the screen, so they are scaled by the screen size to
        // pixels. Only white rectangles narrower than 16 pixels that start above the "Limit size
        // Top:" text count.
        std::vector<int> out;
        const int bordersTop = textPixelY("Limit size Top:");
        for (const GuiDrawCommand& c : drawn(GuiDrawKind::Rect))
            if (c.color == 0xFFFFFFFFu && std::lround((c.points[1].x - c.points[0].x) * pickertest::kScreenW) < 16 &&
                c.points[0].y * pickertest::kScreenH < float(bordersTop))
                out.push_back(static_cast<int>(std::lround(c.points[0].x * pickertest::kScreenW)));
        return out;
    }
};

// With dayCycle 1 no colour swatch is drawn. Clicking Sunlight sets dayCycle to 0 and shows the
// stored colour.
TEST_F(MapSettingsTest, SunlightHidesTheLightColourWhichShowsTheStoredColourWithoutIt) {
    world->dayCycle = 1;
    world->fixedLightR = 200, world->fixedLightG = 0, world->fixedLightB = 255;
    frame();
    EXPECT_TRUE(whiteSwatches().empty());
    clickWidget("Sunlight");
    EXPECT_EQ(world->dayCycle, 0);
    // 16 swatches between x 10 and 240: red's 11, green's 0, blue's 15 are white.
    const float step = 230.0f / 16.0f;
    EXPECT_EQ(whiteSwatches(), (std::vector<int>{int(std::lround(10 + 11 * step)), 10,
                                                 int(std::lround(10 + 15 * step))}));
    EXPECT_EQ(undoSteps(), 0u);
}

// The cases run in order on the same world, so each drag is limited by the borders left by the
// ones before it.
TEST_F(MapSettingsTest, TheBordersStayTenApartWhenDragged) {
    struct Case {
        const char* label;
        int index;      // into borders: bottom, right, top, left
        int toX;        // dragged to this pixel
        double expected;
    };
    const Case cases[] = {
        {"Limit size Top:", 2, 0, -10.0},     // down to the bottom border + 10
        {"Limit size Right:", 1, 0, -10.0},   // to the left border + 10
        {"Limit size Bottom:", 0, 400, -20.0},  // up to the top border - 10 (top is now -10)
        {"Limit size Left:", 3, 400, -20.0},
    };
    // Traced: top is dragged to x 0 and stops at bottom −20 + 10 = −10. Right stops at left −20 +
    // 10 = −10. Bottom is dragged right but cannot pass top −10 − 10 = −20, so it stays at −20.
    // Left likewise stops at right −10 − 10 = −20.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int y = textPixelY(c.label);
        ASSERT_GE(y, 0);
        // The press lands 27 pixels below the label's text and 20 pixels from the left, where the
        // test expects the label's slider.
        const int sliderY = y + 19 + 8;
        pressAt(20, sliderY);
        moveTo(c.toX, sliderY);
        releaseAt(c.toX, sliderY);
        EXPECT_DOUBLE_EQ(world->borders[c.index], c.expected);
    }
    // After every drag, each axis still spans at least 10: top −10 minus bottom −20 is exactly 10.
    EXPECT_GE(world->borders[2] - world->borders[0], 10.0);
    EXPECT_GE(world->borders[1] - world->borders[3], 10.0);
    EXPECT_EQ(undoSteps(), 0u);
}

// The view's fog state is checked right after the click, with no frame in between, so toggling Fog
// pushes the enabled flag and both offsets to the view at once.
TEST_F(MapSettingsTest, FogAppliesAtOnce) {
    world->fogR = 0, world->fogG = 0, world->fogB = 255;
    world->fogStartOffset = 4.0, world->fogEndOffset = -6.0;
    clickWidget("Fog");
    EXPECT_EQ(world->fogOn, 1);
    EXPECT_TRUE(view->fogEnabled);
    EXPECT_EQ(view->fogStartOffset, 4.0f);
    EXPECT_EQ(view->fogEndOffset, -6.0f);
    clickWidget("Fog");
    EXPECT_EQ(world->fogOn, 0);
    EXPECT_FALSE(view->fogEnabled);
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(MapSettingsTest, TheMusicShowsInItsButtonAndThePickerPlaysSetsOrClearsIt) {
    // Copied here and put back after the test, since the test replaces the global sound list with
    // one playable "marsh_theme".
    const std::vector<SoundDefinition> savedDefinitions = soundDefinitions;
    soundDefinitions.clear();
    testsupport::playableSoundsForTests({"marsh_theme"});
    world->setMusic("old_theme");
    frame();
    ASSERT_TRUE(frameShows("Set music (old_theme)"));

    // A name clicked is heard, and stays heard when Esc closes the picker; it is the music.
    onPass = [this](View&, int pass) {
        if (pass == 2) click("marsh_theme");
        if (pass == 3) pressKey(pickertest::kEscapeKey);
        return true;
    };
    // The button's label carries the current music name, so it changes with each step below.
    clickWidget("Set music (old_theme)");
    onPass = nullptr;
    EXPECT_EQ(world->getMusic(), "marsh_theme");
    EXPECT_TRUE(getSoundEngine().isDefinitionPlaying("marsh_theme"));
    EXPECT_TRUE(frameShows("Set music (marsh_theme)"));

    // OK stops every sound; with nothing clicked the music is cleared.
    onPass = [this](View&, int pass) {
        if (pass == 2) click("OK");
        return true;
    };
    clickWidget("Set music (marsh_theme)");
    onPass = nullptr;
    // Lets the sound engine process the stop before it is asked what is still playing.
    testsupport::updateSoundsForTests();
    EXPECT_FALSE(getSoundEngine().isDefinitionPlaying("marsh_theme"));
    EXPECT_EQ(world->getMusic(), "");

    // So does Esc before any click.
    world->setMusic("old_theme");
    // Redraws so that a button labelled with "old_theme" exists to be clicked.
    frame();
    onPass = [](View&, int pass) {
        if (pass == 2) pressKey(pickertest::kEscapeKey);
        return true;
    };
    clickWidget("Set music (old_theme)");
    onPass = nullptr;
    EXPECT_EQ(world->getMusic(), "");
    EXPECT_TRUE(frameShows("Set music"));
    EXPECT_EQ(undoSteps(), 0u);
    // Frees every sound so that later tests start with a silent engine.
    getSoundEngine().releaseAll();
    soundDefinitions = savedDefinitions;
}

TEST_F(MapSettingsTest, TheMusicPickerWrapsItsNamesAndPassesTheLayoutCheck) {
    const std::vector<SoundDefinition> savedDefinitions = soundDefinitions;
    soundDefinitions.clear();
    // Forty names, more than one row holds, so that the picker must wrap them onto further rows.
    for (int i = 0; i < 40; ++i) {
        SoundDefinition d;
        d.name = "reed_song_" + std::to_string(i);
        soundDefinitions.push_back(d);
    }
    // Starts as a non-empty text, so if pass 2 never runs the check below fails rather than
    // passing unseen.
    std::string faults = "not drawn";
    std::vector<View::ClickRegion> names;
    // The layout check and the click regions are read during pass 2, while the picker is on
    // screen, before Esc closes it.
    onPass = [&](View& v, int pass) {
        if (pass == 2) {
            faults = layoutFaults();
            for (const View::ClickRegion& r : v.lastFrameClickRegions())
                if (r.label.rfind("reed_song_", 0) == 0) names.push_back(r);
            pressKey(pickertest::kEscapeKey);
        }
        return true;
    };
    // Esc before any click returns an empty name.
    EXPECT_EQ(pickMusic(*view, "music"), "");
    onPass = nullptr;
    EXPECT_EQ(faults, "");
    ASSERT_EQ(names.size(), 40u);
    bool wrapped = false;
    // Each name must lie between 0.15 and 0.95 of the screen width, with one pixel allowed for
    // rounding. The list counts as wrapped when some name starts below the first one.
    for (const View::ClickRegion& r : names) {
        EXPECT_LE(r.x2, static_cast<int>(0.95f * pickertest::kScreenW) + 1) << r.label;
        EXPECT_GE(r.x1, static_cast<int>(0.15f * pickertest::kScreenW) - 1) << r.label;
        wrapped = wrapped || r.y1 > names.front().y1;
    }
    EXPECT_TRUE(wrapped);
    soundDefinitions = savedDefinitions;
}

// Sunlight off, fog on and music set, so the light colour, the fog rows and the music name are all
// drawn for the layout check.
TEST_F(MapSettingsTest, ThePanelPassesTheLayoutCheckWithEveryRowShown) {
    world->dayCycle = 0;
    world->fogOn = 1;
    world->setMusic("marsh_theme");
    frame();
    frame();  // the edit boxes of the fields take their new places
    EXPECT_TRUE(frameShows("Fog end:"));
    EXPECT_EQ(layoutFaults(), "");
}

// ---- the map's picture ----

TEST_F(MapSettingsTest, TheMapPictureLiesBesideTheMapOrInTheDocumentsForTheMainContent) {
    // Points the documents folder at the test's root, where a picture for a map outside developer
    // mode is expected.
    const std::string documents = root + "/docs";
    MapSettingsEnv env("XDG_DOCUMENTS_DIR", documents);
    MapSettingsDeveloperMode keepMode;
    struct Case {
        bool developer;
        const char* mapName;
        std::string expected;
    };
    // In developer mode the picture goes into the mod's maps folder next to the map: ".map"
    // becomes "_minimap.png", and an empty name becomes "untitled".
    const std::string maps = getModConfig().getModFilePath("maps/");
    const Case cases[] = {
        {true, "fen/bog.map", maps + "fen/bog_minimap.png"},
        {true, "", maps + "untitled_minimap.png"},
        {false, "bog.map", documents + "/Tallowfen/bog_minimap.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapName);
        setDevVersionForTests(c.developer);
        std::string path;
        ASSERT_TRUE(mapPicturePath(c.mapName, path));
        // Normalising both paths lets doubled or redundant separators compare equal.
        EXPECT_EQ(std::filesystem::path(path).lexically_normal(), std::filesystem::path(c.expected).lexically_normal());
    }
    // A name that climbs out of the maps folder is refused, and the output path keeps whatever it
    // held before.
    setDevVersionForTests(true);
    std::string path = "kept";
    EXPECT_FALSE(mapPicturePath("../outside.map", path));
    EXPECT_EQ(path, "kept");
}

TEST_F(MapSettingsTest, RenderingWritesA1024PngAndTellsWhereOrFailsLeavingNoFile) {
    MapSettingsDeveloperMode keepMode;
    setDevVersionForTests(true);
    std::string path;
    ASSERT_TRUE(mapPicturePath("fen/bog.map", path));
    EXPECT_TRUE(renderMapPicture(*view, "fen/bog.map"));
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    // In a PNG file, byte 1 starts the "PNG" signature, and the IHDR chunk stores width at bytes
    // 16–19 and height at bytes 20–23, big-endian. Both must be 1024.
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), 24);
    EXPECT_EQ(header[1], 'P');
    EXPECT_EQ((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19], 1024);
    EXPECT_EQ((header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23], 1024);
    EXPECT_NE(getGameLog().text().find("Render map to clipboard: The map picture was saved to " + path),
              std::string::npos);

    // A map the editor saved under a name beyond ASCII (its UTF-8 on disk): the message
    // names the file with its letters.
    std::string cafe;
    // The log must name the file through pathToShownText and must not contain the raw UTF-8 bytes
    // of the file name.
    ASSERT_TRUE(mapPicturePath("Caf\xC3\xA9.map", cafe));
    EXPECT_TRUE(renderMapPicture(*view, "Caf\xC3\xA9.map"));
    EXPECT_TRUE(std::filesystem::is_regular_file(cafe));
    EXPECT_NE(getGameLog().text().find("The map picture was saved to " + platform::pathToShownText(cafe)),
              std::string::npos);
    EXPECT_EQ(getGameLog().text().find("Caf\xC3\xA9_minimap.png"), std::string::npos);

    // A folder where the picture should go: nothing written, the failure told.
    std::string blocked;
    ASSERT_TRUE(mapPicturePath("blocked.map", blocked));
    // A directory in the picture's place makes the write fail. It must stay empty, so no partial
    // file is left inside it.
    std::filesystem::create_directories(blocked);
    EXPECT_FALSE(renderMapPicture(*view, "blocked.map"));
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_TRUE(std::filesystem::is_empty(blocked));
    EXPECT_NE(getGameLog().text().find("Render map to clipboard: The map picture could not be saved."),
              std::string::npos);
}

// ---- the dialogue listing ----

class DialogueListingTest : public PanelFixture {
protected:
    // firstFlag 1 marks a reply; replyIds lists the reply lines that a line leads to.
    static DialogueNode line(int32_t id, const std::string& text, bool reply, std::vector<int32_t> replies = {}) {
        DialogueNode n;
        n.id = id;
        n.text = text;
        n.firstFlag = reply ? 1 : 0;
        n.replyIds = std::move(replies);
        return n;
    }
};

// Expected: only bots with dialogue are listed, in slot order. "Silent" has no lines and the
// object has lines but is not a bot, so both are left out. Each line is "id text", and replies
// appear only under the line that names them, with one more tab.
TEST_F(DialogueListingTest, TwoBotsAreListedWithTheirRepliesUnderTheLinesThatNameThem) {
    Actor* mara = world->createActorInSlot(2, ActorBot);
    mara->setName("Mara");
    mara->dialogue = {line(1, "Good day.", false, {2, 3}), line(2, "Hello.", true), line(3, "Go away.", true),
                      line(4, "The eels are late.", false)};
    world->createActorInSlot(3, ActorBot)->setName("Silent");
    Actor* tom = world->createActorInSlot(5, ActorBot);
    tom->setName("Tom");
    tom->dialogue = {line(7, "Need a net?", false, {8}), line(8, "Yes.", true)};
    Actor* prop = world->createActorInSlot(6, ActorObject);
    prop->dialogue = {line(1, "not a bot", false)};

    const std::string expected = "Actor 2 Mara\n"
                                 "\t1 Good day.\n"
                                 "\t\t2 Hello.\n"
                                 "\t\t3 Go away.\n"
                                 "\t4 The eels are late.\n"
                                 "Actor 5 Tom\n"
                                 "\t7 Need a net?\n"
                                 "\t\t8 Yes.\n";
    EXPECT_EQ(dialogueListing(*world), expected);
    // Set first so that a match afterwards proves the copy replaced the clipboard text.
    platform::setClipboardText("before");
    editor->mapSettingsOpen = true;
    frame();
    clickWidget("Copy all dialogues to clipboard");
    EXPECT_EQ(platform::getClipboardText(), expected);
    EXPECT_EQ(editor->undoRecords.size(), 0u);
}

TEST_F(DialogueListingTest, WithNoDialogueTheClipboardKeepsItsText) {
    world->createActorInSlot(2, ActorBot)->setName("Silent");
    platform::setClipboardText("kept text");
    // The listing is empty here, so the clipboard is left untouched.
    copyAllDialoguesToClipboard(*world);
    EXPECT_EQ(platform::getClipboardText(), "kept text");
}

// ---- the soundscapes panel ----

class SoundscapesTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        if (HasFatalFailure()) return;
        // The ids 0, 2 and 3 leave a gap at 1. Each soundscape has green 100, and red sets the
        // colour apart; for example Marsh is 40, 100, which is 0x286400.
        soundScapeTable.clear();
        const std::tuple<int, const char*, int> scapes[] = {
            {0, "Silence", 0}, {2, "Marsh", 40}, {3, "Reed beds at dusk", 200}};
        for (const auto& [id, name, r] : scapes) {
            SoundScape s;
            s.id = static_cast<uint16_t>(id);
            s.name = name;
            s.r = static_cast<uint8_t>(r);
            s.g = 100;
            soundScapeTable.push_back(s);
        }
        world->resizeSoundscapeGrid(30);
        // What the camera sees of the ground, as its frame would set it.
        savedBounds = CameraBounds;
        const vmath::Vector3 a = view->screenToWorld(0.0f, 0.0f, 0.0f);
        const vmath::Vector3 b = view->screenToWorld(float(view->width()), float(view->height()), 0.0f);
        CameraBounds.minX = std::min(a.x, b.x);
        CameraBounds.maxX = std::max(a.x, b.x);
        CameraBounds.minY = std::min(a.y, b.y);
        CameraBounds.maxY = std::max(a.y, b.y);
        editor->soundscapesOpen = true;
        frame();
    }
    void TearDown() override {
        CameraBounds = savedBounds;
        soundScapeTable.clear();
        PanelFixture::TearDown();
    }
    CameraRect savedBounds;
    // Returns −1 for a point outside the grid. Cells are stored by column: the index is cx × (2 ×
    // soundscapeHalfCells) + cy.
    int32_t cellAt(float x, float y) const {
        int32_t cx = 0, cy = 0;
        if (!world->getSoundscapeCell(x, y, cx, cy)) return -1;
        return world->soundscapeGrid[size_t(cx) * size_t(2 * world->soundscapeHalfCells) + size_t(cy)];
    }
};

// There is one "Make into default" button per soundscape, in table order, so button 1 is Marsh, id
// 2. It is pressed by position because clickWidget cannot tell the repeated label apart.
TEST_F(SoundscapesTest, DefaultAndChosenButtonsMarkTheirSoundScapeWhite) {
    ASSERT_EQ(regions("Make into default").size(), 3u);
    const View::ClickRegion r = regions("Make into default")[1];
    pressAt((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    releaseAt((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    EXPECT_EQ(world->defaultSoundscape, 2);
    clickWidget("Marsh");
    EXPECT_EQ(editor->soundscapeChoice, 2);
    // Counts white rectangles on the same row as that button. Two are expected: the default button
    // and the chosen name.
    int whites = 0;
    for (const GuiDrawCommand& c : drawn(GuiDrawKind::Rect))
        if (c.color == 0xFFFFFFFFu && std::fabs(c.points[0].y * pickertest::kScreenH - float(r.y1)) < 1.0f) ++whites;
    EXPECT_EQ(whites, 2) << "the default button and the name of Marsh";
    EXPECT_EQ(editor->undoRecords.size(), 0u);
}

TEST_F(SoundscapesTest, DraggingOffThePanelPaintsTheCellsPassedAndThePanelItselfPaintsNothing) {
    clickWidget("Marsh");
    ASSERT_EQ(editor->soundscapeChoice, 2);
    // The drag runs from world (−3, 3) to (9, 3) through the midpoint. The cell passed at (3, 3)
    // is painted too, while (−6, 15), off the path, stays 0.
    int ax = 0, ay = 0, bx = 0, by = 0;
    view->worldToPixel(vmath::Vector3{-3.0f, 3.0f, 0.0f}, ax, ay);
    view->worldToPixel(vmath::Vector3{9.0f, 3.0f, 0.0f}, bx, by);
    // The press must land beyond the panel's 200 pixels, or the panel would take it.
    ASSERT_GT(ax, 200) << "off the panel";
    pressAt(ax, ay);
    moveTo((ax + bx) / 2, ay);
    moveTo(bx, by);
    releaseAt(bx, by);
    EXPECT_EQ(cellAt(-3.0f, 3.0f), 2);
    EXPECT_EQ(cellAt(3.0f, 3.0f), 2);
    EXPECT_EQ(cellAt(9.0f, 3.0f), 2);
    EXPECT_EQ(cellAt(-6.0f, 15.0f), 0);

    // Pressed on the panel: the cell under the panel keeps its id.
    const vmath::Vector3 under = view->screenToWorld(40.0f, 600.0f, 0.0f);
    // Read before the press so the check can show that a click on the panel paints nothing.
    const int32_t before = cellAt(under.x, under.y);
    pressAt(40, 600);
    releaseAt(40, 600);
    EXPECT_EQ(cellAt(under.x, under.y), before);
}

TEST_F(SoundscapesTest, TheGridIsDrawnInItsSoundScapesColour) {
    // Paints the single cell at (0.5, 0.5) with Marsh, id 2.
    world->setSoundscapeAt(2, 0.5, 0.5);
    frame();
    bool marsh = false;
    for (const GuiDrawCommand& c : drawn(GuiDrawKind::Rect))
        marsh = marsh || ((c.color & 0x00FFFFFFu) == 0x286400u && c.points[0].x > 0.13f);
    EXPECT_TRUE(marsh);
}

// The panel as SetUp draws it, with all three soundscapes listed.
TEST_F(SoundscapesTest, ThePanelPassesTheLayoutCheck) {
    EXPECT_EQ(layoutFaults(), "");
}

} // namespace
