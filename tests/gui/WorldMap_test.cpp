// The world map on the recording device. It presents its own frames, so the tests read
// the GUI it queued just before each frame is drawn: the picture and the icons at their
// places, the names' colours for the current, unvisited and visited areas, the quests'
// tooltip and the complete symbol, travel and close by clicks, locations that are not
// defined, the new-area notice with its fades, and the notice's own loop ended by OK,
// Enter or Space.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GuiObjectFixture.h"
#include "content/MainMapLocation.h"
#include "content/Quest.h"
#include "platform/Clock.h"
#include "singleplayer/FrameRender.h"
#include "support/LayoutFaults.h"

namespace worldmaptest {
namespace {

using guiobjecttest::GuiObjectFixture;

// 1024 x 768 at font scale 1: the picture is 1.34 screen heights tall and centred.
constexpr float kAspect = 1024.0f / 768.0f;
float placeX(float x) { return (x - 0.5f) * 1.34f / kAspect + 0.5f; }
float placeY(float y) { return y * 1.34f - 0.17f; }

constexpr int kEnter = 0x0D, kSpace = 0x20;

MainMapLocation location(const char* name, const char* visible, float x, float y, float size, const char* map) {
    MainMapLocation l;
    l.name = name;
    l.visibleName = visible;
    l.x = x;
    l.y = y;
    l.iconsize = size;
    l.map = map;
    l.icon = std::string(name) + ".png";
    return l;
}

Quest quest(const char* id, const char* belongsTo) {
    Quest q;
    q.id = id;
    q.name = id;
    q.belongsToMap = belongsTo;
    return q;
}

// Where a queued picture lies, in screen fractions with y down.
struct Box {
    float x1, y1, x2, y2;
};
Box boxOf(const GuiDrawCommand& c) { return Box{c.points[0].x, 1.0f - c.points[0].y, c.points[3].x, 1.0f - c.points[3].y}; }

class WorldMapTest : public GuiObjectFixture {
protected:
    void adjustScript(ScriptedView& script) override {
        script.runModalBoxes = true;
        script.onPump = [this](View& v) {
            ++passes;
            if (passes > 40) return false;  // a notice that never ends fails, never hangs
            return onPass ? onPass(v, passes) : true;
        };
    }
    void SetUp() override {
        GuiObjectFixture::SetUp();
        if (HasFatalFailure()) return;
        savedLocations_ = mainMapLocationTable;
        savedQuests_ = questTable;
        SinglePlayer& s = getSinglePlayer();
        savedSessionQuests_ = s.quests;
        mainMapLocationTable = {location("Harbour", "Old Harbour", 0.25f, 0.5f, 1.0f, "harbour.map"),
                                location("Woods", "Deep Woods", 0.75f, 0.25f, 0.5f, "woods.map"),
                                location("Fen", "The Fen", 0.5f, 0.8f, 1.5f, "fen.map")};
        // The harbour: two quests (one named by its map, one by its name), one done; the
        // woods: its one quest done but never visited; the fen: no quests.
        questTable = {quest("ferry", "harbour.map"), quest("nets", "Harbour"), quest("wolves", "woods.map"),
                      quest("loose", "")};
        s.quests = {{"ferry", "", true, false}, {"nets", "", false, true}, {"wolves", "", true, false},
                    {"loose", "", true, false}};
        s.mapName = "HARBOUR.MAP";
        s.worldMapOpen = 1;
        s.nextMap.clear();
        areas = {{"Harbour", 1}, {"Nowhere", 1}, {"Woods", 0}, {"Fen", 1}};
        s.openedAreas = areas;
        setBeforeGuiHookForTests([this](View& v) {
            queued.clear();
            for (int l = 0; l < 3; ++l)
                for (const GuiDrawCommand& c : v.queuedCommandsForTests(l)) queued.push_back(c);
            tooltip = v.tooltip;
        });
    }
    void TearDown() override {
        setBeforeGuiHookForTests(nullptr);
        SinglePlayer& s = getSinglePlayer();
        s.quests = savedSessionQuests_;
        s.openedAreas.clear();
        s.mapName.clear();
        s.worldMapOpen = 0;
        s.nextMap.clear();
        s.nextMapEntryItemType = 0;
        // The icons cached in the records belong to this test's view.
        mainMapLocationTable = savedLocations_;
        questTable = savedQuests_;
        GuiObjectFixture::TearDown();
    }

    // One frame of the world map with the mouse at the screen fractions (pressed or not).
    bool frame(const std::string& newArea, float seconds, float mx = 0.0f, float my = 0.0f, bool pressed = false) {
        setMouse(static_cast<int>(mx * 1024.0f), static_cast<int>(my * 768.0f));
        view->leftPressed = pressed;
        const bool confirmed = gui->renderWorldMap(newArea, seconds, areas);
        view->leftPressed = false;
        view->endInputFrame();
        return confirmed;
    }
    std::vector<GuiDrawCommand> imagesOf(const LoadedTexture* picture) const {
        std::vector<GuiDrawCommand> out;
        for (const GuiDrawCommand& c : queued)
            if (c.kind == GuiDrawKind::Image && picture && c.texture == picture) out.push_back(c);
        return out;
    }
    std::vector<GuiDrawCommand> textsOf(const std::string& text) const {
        std::vector<GuiDrawCommand> out;
        for (const GuiDrawCommand& c : queued)
            if (c.kind == GuiDrawKind::Text && c.text == text) out.push_back(c);
        return out;
    }
    LoadedTexture* icon(size_t i) const { return mainMapLocationTable[i].iconTexture; }

    std::vector<SinglePlayer::OpenedArea> areas;
    std::vector<GuiDrawCommand> queued;
    std::string tooltip;
    std::function<bool(View&, int)> onPass;
    int passes = 0;

private:
    std::vector<MainMapLocation> savedLocations_;
    std::vector<Quest> savedQuests_;
    std::vector<SinglePlayer::QuestState> savedSessionQuests_;
};

TEST_F(WorldMapTest, PictureIconsNamesAndTheCompleteSymbol) {
    const int presents = device->presentCount();
    EXPECT_FALSE(frame("", 0.1f));
    EXPECT_EQ(device->presentCount(), presents + 1);
    EXPECT_EQ(view->requestedCursor(), 0);

    // Black under the picture, which spans 1.34 screen heights, centred.
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued[0].kind, GuiDrawKind::Rect);
    EXPECT_EQ(queued[0].color, 0xFF000000u);
    const std::vector<GuiDrawCommand> picture = imagesOf(gui->texture(GuiTexture::WorldMapBack));
    ASSERT_EQ(picture.size(), 1u);
    const Box back = boxOf(picture[0]);
    EXPECT_NEAR(back.x1, 0.5f - 0.67f / kAspect, 1e-5f);
    EXPECT_NEAR(back.x2, 0.5f + 0.67f / kAspect, 1e-5f);
    EXPECT_NEAR(back.y1, -0.17f, 1e-5f);
    EXPECT_NEAR(back.y2, 1.17f, 1e-5f);
    EXPECT_FLOAT_EQ(picture[0].alpha, 1.0f);

    // Every defined area: its icon (size x 128 px square, inset 0.003) under its circle
    // button, the name above it in its colour over a black shadow 2 px down and right.
    struct Case {
        size_t index;
        const char* name;
        uint32_t colour;
    };
    const Case cases[] = {
        {0, "Old Harbour", 0xFFFFC819u},  // the current map (names compared ignoring case)
        {1, "Deep Woods", 0xFF00C8FFu},   // not visited yet
        {2, "The Fen", 0xFFD6CDBCu},      // visited
    };
    EXPECT_EQ(imagesOf(gui->texture(GuiTexture::AreaCircle1)).size(), 3u) << "the undefined area is skipped";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MainMapLocation& l = mainMapLocationTable[c.index];
        ASSERT_NE(icon(c.index), nullptr);
        EXPECT_EQ(icon(c.index)->requestedPath, "mainmap/" + l.icon);
        const float x = placeX(l.x), y = placeY(l.y);
        const float half = l.iconsize * 64.0f / 1024.0f, halfHigh = l.iconsize * 64.0f / 768.0f;
        const std::vector<GuiDrawCommand> icons = imagesOf(icon(c.index));
        ASSERT_EQ(icons.size(), 1u);
        const Box b = boxOf(icons[0]);
        EXPECT_NEAR(b.x1, x - half + 0.003f, 1e-5f);
        EXPECT_NEAR(b.x2, x + half - 0.003f, 1e-5f);
        EXPECT_NEAR(b.y1, y - halfHigh + 0.003f, 1e-5f);
        EXPECT_NEAR(b.y2, y + halfHigh - 0.003f, 1e-5f);
        bool circled = false;
        for (const GuiDrawCommand& circle : imagesOf(gui->texture(GuiTexture::AreaCircle1))) {
            const Box cb = boxOf(circle);
            circled = circled || (std::abs(cb.x1 - (x - half)) < 1e-5f && std::abs(cb.y2 - (y + halfHigh)) < 1e-5f);
        }
        EXPECT_TRUE(circled);

        const std::vector<GuiDrawCommand> names = textsOf(l.visibleName);
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0].outlineColor, 0xFF000000u);
        EXPECT_EQ(names[1].outlineColor, c.colour);
        EXPECT_EQ(names[1].font, 1);
        EXPECT_TRUE(names[1].centerX);
        EXPECT_NEAR(names[1].points[0].x, x, 1e-5f);
        EXPECT_LT(names[1].points[0].y, y - halfHigh);
        EXPECT_NEAR(names[0].points[0].x - names[1].points[0].x, 2.0f / 1024.0f, 1e-5f);
        EXPECT_NEAR(names[0].points[0].y - names[1].points[0].y, 2.0f / 768.0f, 1e-5f);
    }

    // Only the fen is complete (visited, no quests): the symbol starts 27 px before its name.
    const std::vector<GuiDrawCommand> symbols = imagesOf(gui->texture(GuiTexture::AreaComplete));
    ASSERT_EQ(symbols.size(), 1u);
    const float nameLeft = placeX(0.5f) - view->getTextWidth("The Fen", 1) * 0.5f;
    EXPECT_NEAR(boxOf(symbols[0]).x1, nameLeft - 27.0f / 1024.0f, 1e-5f);

    // The close button, 48 px in the top right corner.
    const std::vector<GuiDrawCommand> close = imagesOf(gui->texture(GuiTexture::MapButton0));
    ASSERT_EQ(close.size(), 1u);
    EXPECT_NEAR(boxOf(close[0]).x1 * 1024.0f, 1024.0f - 0.95f * 48.0f, 0.01f);
    EXPECT_NEAR(boxOf(close[0]).y2 * 768.0f, 0.95f * 48.0f, 0.01f);
}

TEST_F(WorldMapTest, TooltipCountsTheAreasCompletedQuests) {
    struct Case {
        size_t index;
        const char* tooltip;
    };
    const Case cases[] = {
        {0, "Completed 1/2 quests."},  // by map and by name; one done
        {1, "Completed 1/1 quests."},  // all done, but not visited: no symbol
        {2, ""},                       // no quests, no tooltip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tooltip);
        const MainMapLocation& l = mainMapLocationTable[c.index];
        frame("", 0.1f, placeX(l.x), placeY(l.y));
        EXPECT_EQ(tooltip, c.tooltip);
        EXPECT_EQ(imagesOf(gui->texture(GuiTexture::AreaCircle2)).size(), 1u) << "the hovered circle";
    }
    // The harbour is complete once both its quests are.
    getSinglePlayer().quests[1].completed = true;
    frame("", 0.1f);
    EXPECT_EQ(imagesOf(gui->texture(GuiTexture::AreaComplete)).size(), 2u);
}

TEST_F(WorldMapTest, ClicksTravelOrClose) {
    SinglePlayer& s = getSinglePlayer();
    // Another area: its map is asked for the next frame, as the location names it.
    frame("", 0.1f, placeX(0.75f), placeY(0.25f), true);
    EXPECT_EQ(s.nextMap, "woods.map");
    EXPECT_EQ(s.nextMapEntryItemType, -1);
    EXPECT_TRUE(s.loadMapMusic);
    EXPECT_FALSE(s.nextMapFresh);
    EXPECT_EQ(s.worldMapOpen, 1);

    // The current area closes the map without travel.
    s.nextMap.clear();
    frame("", 0.1f, placeX(0.25f), placeY(0.5f), true);
    EXPECT_EQ(s.worldMapOpen, 0);
    EXPECT_TRUE(s.nextMap.empty());

    // The close button.
    s.worldMapOpen = 1;
    frame("", 0.1f, 1.0f - 0.45f * 48.0f / 1024.0f, 0.45f * 48.0f / 768.0f, true);
    EXPECT_EQ(s.worldMapOpen, 0);
    EXPECT_TRUE(s.nextMap.empty());
}

TEST_F(WorldMapTest, NewAreaNoticeFadesInAndCannotBeClicked) {
    SinglePlayer& s = getSinglePlayer();
    gui->worldMapTimer = 0.0f;
    // Each frame: the seconds, then the map's fade (from the timer before the frame) and
    // the new icon's fade (0.15 a second, from the timer after it).
    struct Step {
        float seconds;
        float mapFade;
        float iconFade;
    };
    const Step steps[] = {{0.5f, 0.0f, 0.075f}, {0.5f, 0.5f, 0.15f}, {3.0f, 1.0f, 0.6f}, {5.0f, 1.0f, 1.0f}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.seconds);
        const int scenes = view->fpsFrames;
        // A press on the harbour does nothing while the notice shows.
        EXPECT_FALSE(frame("Woods", step.seconds, placeX(0.25f), placeY(0.5f), true));
        ASSERT_FALSE(queued.empty());
        EXPECT_NEAR(static_cast<float>(queued[0].color >> 24), step.mapFade * 255.0f, 1.0f);
        const std::vector<GuiDrawCommand> picture = imagesOf(gui->texture(GuiTexture::WorldMapBack));
        ASSERT_EQ(picture.size(), 1u);
        EXPECT_FLOAT_EQ(picture[0].alpha, step.mapFade);
        // The world shows through while the map fades in.
        EXPECT_EQ(view->fpsFrames - scenes, step.mapFade < 1.0f ? 1 : 0);
        ASSERT_EQ(imagesOf(icon(1)).size(), 1u);
        EXPECT_NEAR(imagesOf(icon(1))[0].alpha, step.iconFade, 1e-5f);
        EXPECT_FLOAT_EQ(imagesOf(icon(0))[0].alpha, 1.0f);
        const std::vector<GuiDrawCommand> names = textsOf("Deep Woods");
        ASSERT_EQ(names.size(), 2u);
        EXPECT_NEAR(static_cast<float>(names[1].outlineColor >> 24), std::min(step.mapFade, step.iconFade) * 255.0f,
                    1.0f);
        // Circles are plain pictures: none hovered, no close button.
        EXPECT_EQ(imagesOf(gui->texture(GuiTexture::AreaCircle1)).size(), 3u);
        EXPECT_TRUE(imagesOf(gui->texture(GuiTexture::AreaCircle2)).empty());
        EXPECT_TRUE(imagesOf(gui->texture(GuiTexture::MapButton0)).empty());
        EXPECT_EQ(s.worldMapOpen, 1);
        EXPECT_TRUE(s.nextMap.empty());
    }

    // The box: title, text and OK in their colours, at least 100 px plus the margins wide.
    const std::vector<GuiDrawCommand> title = textsOf("New Area!");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].outlineColor, 0xFFE6E65Cu);
    EXPECT_EQ(title[0].font, 1);
    const std::vector<GuiDrawCommand> text = textsOf("Opened new area: Deep Woods");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].outlineColor, 0x80FFFFFFu);
    ASSERT_EQ(textsOf("OK").size(), 2u);  // its shadow, then the label
    EXPECT_EQ(textsOf("OK")[1].outlineColor, 0xFFD6CDBCu);
    bool boxed = false;
    for (const GuiDrawCommand& c : queued) {
        if (c.kind != GuiDrawKind::Rect || c.color != 0xFF685745u) continue;
        boxed = true;
        EXPECT_EQ(c.outlineColor, 0x801A0F04u);
        EXPECT_GE((c.points[1].x - c.points[0].x) * 1024.0f, 120.0f - 0.01f);
        EXPECT_LT(c.points[0].y, title[0].points[0].y);
        EXPECT_GT(c.points[1].y, text[0].points[1].y);
    }
    EXPECT_TRUE(boxed);
}

// The notice is a window over the map: a new area that lies under it (here its name on the
// start of the notice's text, as the demo's Sedge Hollow lies) draws neither its name nor the
// name's band over the notice's texts, and the title reads on the notice's fill.
TEST_F(WorldMapTest, NoticeStaysReadableOverTheNewAreasName) {
    ASSERT_GT(view->getFontHeight(1), 0.0f) << "the check needs the game's fonts";
    gui->worldMapTimer = 10.0f;  // the map and the new area faded in
    frame("Woods", 0.1f);
    const std::vector<GuiDrawCommand> text = textsOf("Opened new area: Deep Woods");
    ASSERT_EQ(text.size(), 1u);
    // The woods under the notice: the name's top on the text's top, its middle on the text's
    // left edge.
    MainMapLocation& woods = mainMapLocationTable[1];
    woods.x = (text[0].points[0].x - 0.5f) * kAspect / 1.34f + 0.5f;
    const float iconTop = text[0].points[0].y + view->getFontHeight(1) + 2.0f / 768.0f;
    woods.y = (iconTop + woods.iconsize * 64.0f / 768.0f + 0.17f) / 1.34f;
    view->setRecordingClickRegions(true);
    frame("Woods", 0.1f);
    view->setRecordingClickRegions(false);
    const std::vector<GuiDrawCommand> names = textsOf("Deep Woods");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NEAR(names[1].points[0].x, text[0].points[0].x, 1e-4f) << "the name lies on the notice's text";
    EXPECT_NEAR(names[1].points[0].y, text[0].points[0].y, 1e-4f);
    EXPECT_EQ(testsupport::layoutFaults(*view), "");
}

TEST_F(WorldMapTest, NoticeLoopEndsWithOkEnterOrSpace) {
    // The loop's timer stands still: however slow the machine, no pass adds a second.
    platform::holdTickCountForTests(5000);
    struct Case {
        const char* what;
        int key;  // 0: the OK button
    };
    const Case cases[] = {{"Enter", kEnter}, {"Space", kSpace}, {"OK", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        passes = 0;
        gui->worldMapTimer = 5.0f;
        bool newAreaShown = false;
        setBeforeGuiHookForTests([&](View& v) {
            for (const GuiDrawCommand& cmd : v.queuedCommandsForTests(v.drawLayer))
                newAreaShown = newAreaShown || (cmd.kind == GuiDrawKind::Text && cmd.text == "New Area!");
            queued = v.queuedCommandsForTests(v.drawLayer);
        });
        onPass = [&](View& v, int pass) {
            if (c.key && pass == 3) v.pressKeyForTests(c.key);
            if (!c.key && pass >= 3 && pass <= 4) {
                for (const GuiDrawCommand& cmd : queued)
                    if (cmd.kind == GuiDrawKind::Text && cmd.text == "OK")
                        pushLeft(pass == 3, static_cast<int>(cmd.points[0].x * 1024.0f),
                                 static_cast<int>(cmd.points[0].y * 768.0f));
            }
            return true;
        };
        const int presents = device->presentCount();
        gui->showOpenedArea("Woods");
        EXPECT_GE(passes, 3);
        EXPECT_LE(passes, 6);
        EXPECT_EQ(device->presentCount() - presents, passes);
        EXPECT_TRUE(newAreaShown);
        EXPECT_LT(gui->worldMapTimer, 1.0f) << "the timer starts again at 0";
        EXPECT_FALSE(view->isKeyPressed(kEnter));
        EXPECT_FALSE(view->isKeyPressed(kSpace));
        EXPECT_FALSE(view->wasMousePressed());
        EXPECT_TRUE(getSinglePlayer().nextMap.empty());
    }
    onPass = nullptr;
}

// Where the view's boxes answer at once, nobody could confirm the notice: it does not wait.
class WorldMapHeadless : public WorldMapTest {
protected:
    void adjustScript(ScriptedView& script) override {
        WorldMapTest::adjustScript(script);
        script.runModalBoxes = false;
    }
};

TEST_F(WorldMapHeadless, NoticeDoesNotWait) {
    const int presents = device->presentCount();
    gui->showOpenedArea("Woods");
    EXPECT_EQ(device->presentCount(), presents);
    EXPECT_EQ(passes, 0);
}

} // namespace
} // namespace worldmaptest
