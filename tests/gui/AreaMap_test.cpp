// The area map on the recording device: it presents its own frame, so its tests read the
// device's draws (GUI images in screen pixels) and the view's text cache (the tooltip):
// the square, the points and their icons, the one name under the mouse, both refusals,
// travel with the fade, exits to the world map, the blinking player icon and the close
// button.
#include <cmath>

#include "GuiObjectFixture.h"
#include "combat/Brain.h"

namespace areamaptest {
namespace {

using guiobjecttest::GuiObjectFixture;

// 1024 x 768: the square spans x 0.5 -+ 0.45 / (4/3), y 0.05 .. 0.95.
constexpr float kAspect = 1024.0f / 768.0f;
constexpr float kLeft = 0.5f - 0.45f / kAspect;

float pointX(double u) { return kLeft + static_cast<float>(u) * 0.9f / kAspect; }
float pointY(double v) { return 0.95f - static_cast<float>(v) * 0.9f; }

SinglePlayer::MapMarker marker(const char* name, double u, double v, bool exit) {
    SinglePlayer::MapMarker m;
    m.mapFileName = "valley";
    m.name = name;
    m.x = u;
    m.y = v;
    m.silent = exit ? 1 : 0;
    return m;
}

class AreaMapTest : public GuiObjectFixture {
protected:
    void SetUp() override {
        GuiObjectFixture::SetUp();
        if (HasFatalFailure()) return;
        writeContent("maps/valley.png", testsupport::solidPng(64, 64, 40, 120, 60, 255));
        gui->loadMinimap("maps/valley.png");
        gui->revealMinimap(0.5f, 0.5f, 1.0f);
        SinglePlayer& s = getSinglePlayer();
        s.areaMapOpen = 1;
        s.worldMapOpen = 0;
        s.travelAllowed = 1;
        s.fadeOpacity = 0.0;
        view->textMessages.clear();
    }
    void TearDown() override {
        SinglePlayer& s = getSinglePlayer();
        s.areaMapOpen = s.worldMapOpen = 0;
        s.fadeOpacity = 0.0;
        s.fadeTimeLeft = 0.0;
        GuiObjectFixture::TearDown();
    }

    // One frame of the area map with the mouse at the screen fractions (pressed or not).
    void frame(std::vector<SinglePlayer::MapMarker> points, float mx, float my, bool pressed, float seconds = 0.1f,
               float u = 0.5f, float v = 0.5f) {
        device->clearRecord();
        setMouse(static_cast<int>(std::lround(mx * 1024.0f)), static_cast<int>(std::lround(my * 768.0f)));
        view->leftPressed = pressed;
        gui->renderAreaMap(u, v, seconds, std::move(points));
        view->leftPressed = false;
    }
    // The screen rectangle (pixels, y from the top) of each GUI draw of the picture, in order.
    struct Rect {
        float x1, y1, x2, y2;
    };
    std::vector<Rect> drawsOf(LoadedTexture* picture) const {
        std::vector<Rect> out;
        for (const platform::RecordedDraw& d : device->draws()) {
            if (!picture || !picture->texture || d.states.textures[0] != picture->texture) continue;
            Rect r{1e9f, 1e9f, -1e9f, -1e9f};
            for (uint32_t i = 0; i < d.vertexCount(); ++i) {
                const vmath::Vector3 p = d.position(i);
                const float y = 768.0f - p.y; // the GUI's vertices count y from the bottom
                r.x1 = std::min(r.x1, p.x), r.y1 = std::min(r.y1, y);
                r.x2 = std::max(r.x2, p.x), r.y2 = std::max(r.y2, y);
            }
            out.push_back(r);
        }
        return out;
    }
    int targetDraws() const {
        int n = 0;
        for (const platform::RecordedDraw& d : device->draws())
            if (d.states.textures[0] == gui->minimapTarget && !d.states.renderTarget) ++n;
        return n;
    }
    bool textDrawn(const std::string& text) const {
        for (const TextTexture& t : view->textTexturesForTests())
            if (t.command.text == text) return true;
        return false;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const View::TextMessage& m : view->textMessages) out.push_back(m.text);
        return out;
    }
};

TEST_F(AreaMapTest, SquarePointsIconsAndItsOwnFrame) {
    const int presents = device->presentCount();
    frame({marker("Mill", 0.25, 0.75, false), marker("Road north", 0.6, 0.2, true)}, 0.01f, 0.99f, false);
    EXPECT_EQ(device->presentCount(), presents + 1);
    EXPECT_EQ(targetDraws(), 1);
    EXPECT_FALSE(gui->minimapTargetRecord.texture); // lent for the frame only
    EXPECT_EQ(view->requestedCursor(), 0);

    // A travel point's icon stands on its point; an exit's is centred on it.
    const float w = 32.0f;
    const std::vector<Rect> travel = drawsOf(gui->texture(GuiTexture::Waypoint0));
    ASSERT_EQ(travel.size(), 1u);
    EXPECT_NEAR(travel[0].x1, pointX(0.25) * 1024.0f - w * 0.5f, 0.51f);
    EXPECT_NEAR(travel[0].x2, pointX(0.25) * 1024.0f + w * 0.5f, 0.51f);
    EXPECT_NEAR(travel[0].y1, pointY(0.75) * 768.0f - w, 0.51f);
    EXPECT_NEAR(travel[0].y2, pointY(0.75) * 768.0f, 0.51f);
    const std::vector<Rect> exits = drawsOf(gui->texture(GuiTexture::Waypoint2));
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_NEAR(exits[0].y1, pointY(0.2) * 768.0f - w * 0.5f, 0.51f);
    EXPECT_NEAR(exits[0].y2, pointY(0.2) * 768.0f + w * 0.5f, 0.51f);
    EXPECT_NEAR((exits[0].x1 + exits[0].x2) * 0.5f, pointX(0.6) * 1024.0f, 0.51f);

    // The close button, 48 px in the top right corner.
    const std::vector<Rect> close = drawsOf(gui->texture(GuiTexture::MapButton0));
    ASSERT_EQ(close.size(), 1u);
    EXPECT_NEAR(close[0].x1, 1024.0f - 0.95f * 48.0f, 0.51f);
    EXPECT_NEAR(close[0].y2, 0.95f * 48.0f, 0.51f);
}

TEST_F(AreaMapTest, OnlyTheFirstPointUnderTheMouseIsNamed) {
    frame({marker("Upper mill", 0.4, 0.5, false), marker("Lower mill", 0.4, 0.5, false)}, pointX(0.4),
          pointY(0.5) - 0.01f, false);
    EXPECT_TRUE(textDrawn("Upper mill"));
    EXPECT_FALSE(textDrawn("Lower mill"));
    EXPECT_EQ(getSinglePlayer().areaMapOpen, 1);
}

TEST_F(AreaMapTest, TravelRefusalsExitsAndClose) {
    SinglePlayer& s = getSinglePlayer();
    s.mapName = "valley";
    const std::vector<SinglePlayer::MapMarker> points = {marker("Mill", 0.75, 0.25, false),
                                                         marker("Road north", 0.5, 0.9, true)};
    const float millX = pointX(0.75), millY = pointY(0.25) - 0.01f;

    // Travel is off: refused, the map stays open, nothing moves.
    s.travelAllowed = 0;
    frame(points, millX, millY, true);
    EXPECT_EQ(messages(), std::vector<std::string>{"Cannot travel at this time."});
    EXPECT_EQ(s.areaMapOpen, 1);
    EXPECT_EQ(player->x, 0.0f);

    // In combat: refused too.
    s.travelAllowed = 1;
    view->textMessages.clear();
    Brain* brain = player->getBrain();
    ASSERT_NE(brain, nullptr);
    brain->inCombat = 1;
    brain->inCombatTimer = 10.0f;
    frame(points, millX, millY, true);
    EXPECT_EQ(messages(), std::vector<std::string>{"Cannot travel during combat."});
    EXPECT_EQ(s.areaMapOpen, 1);
    brain->inCombat = 0;

    // Travel: the player moves at once, the screen is black and clears over a second, the
    // map closes, a time scale ends.
    view->textMessages.clear();
    s.timeScaleTimeLeft = 3.0;
    s.timeScaleCancellable = 1;
    frame(points, millX, millY, true);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(s.areaMapOpen, 0);
    EXPECT_NEAR(player->x, (0.75 - 0.5) * 240.0, 1e-3);
    EXPECT_NEAR(player->y, (0.25 - 0.5) * 240.0, 1e-3);
    EXPECT_EQ(s.fadeOpacity, 1.0);
    EXPECT_EQ(s.fadeTarget, 0.0);
    EXPECT_EQ(s.fadeTimeLeft, 1.0);
    EXPECT_EQ(s.fadeColour[3], 255);
    EXPECT_EQ(s.fadeColour[0] | s.fadeColour[1] | s.fadeColour[2], 0);
    EXPECT_EQ(s.timeScaleTimeLeft, 0.0);

    // An exit opens the world map and leaves the area map set.
    s.areaMapOpen = 1;
    frame(points, pointX(0.5), pointY(0.9), true);
    EXPECT_EQ(s.worldMapOpen, 1);
    EXPECT_EQ(s.areaMapOpen, 1);
    s.worldMapOpen = 0;

    // The close button.
    frame(points, 1.0f - 0.45f * 48.0f / 1024.0f, 0.45f * 48.0f / 768.0f, true);
    EXPECT_EQ(s.areaMapOpen, 0);
}

TEST_F(AreaMapTest, PlayerIconBlinksOncePerSecond) {
    // Frames of 0.25 s: the timer runs 0.25, 0.5, 0.75, 1.0, 1.25 - 1 = 0.25, 0.5; the
    // icon shows while it is above 0.5.
    const bool shown[] = {false, false, true, true, true, false};
    for (size_t i = 0; i < std::size(shown); ++i) {
        SCOPED_TRACE(i);
        frame({}, 0.01f, 0.99f, false, 0.25f, 0.25f, 0.75f);
        const std::vector<Rect> icon = drawsOf(gui->texture(GuiTexture::MinimapPlayer));
        ASSERT_EQ(icon.size(), shown[i] ? 1u : 0u);
        if (shown[i]) {
            EXPECT_NEAR((icon[0].x1 + icon[0].x2) * 0.5f, pointX(0.25) * 1024.0f, 0.51f);
            EXPECT_NEAR((icon[0].y1 + icon[0].y2) * 0.5f, pointY(0.75) * 768.0f, 0.51f);
        }
    }
}

TEST_F(AreaMapTest, FittedMapPlacesPointsInTheBordersSquare) {
    // Borders left -60, right 0, bottom 0, top 60 of a map of size 120: the point at the
    // borders' centre shows at the square's centre.
    world->minimapFitsBorders = 1;
    world->borders[0] = 0.0, world->borders[1] = 0.0, world->borders[2] = 60.0, world->borders[3] = -60.0;
    const double u = -30.0 / 240.0 + 0.5, v = 30.0 / 240.0 + 0.5;
    frame({marker("Centre", u, v, false)}, 0.01f, 0.99f, false, 0.6f, static_cast<float>(u), static_cast<float>(v));
    const std::vector<Rect> travel = drawsOf(gui->texture(GuiTexture::Waypoint0));
    ASSERT_EQ(travel.size(), 1u);
    EXPECT_NEAR((travel[0].x1 + travel[0].x2) * 0.5f, 512.0f, 0.51f);
    EXPECT_NEAR(travel[0].y2, 384.0f, 0.51f);
    const std::vector<Rect> icon = drawsOf(gui->texture(GuiTexture::MinimapPlayer));
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_NEAR((icon[0].y1 + icon[0].y2) * 0.5f, 384.0f, 0.51f);
    world->minimapFitsBorders = 0;
}

} // namespace
} // namespace areamaptest
