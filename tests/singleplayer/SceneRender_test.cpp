// The scene render on the recording device: the order of the device calls, what each
// overlay queues into the view's draw layers (seen just before the GUI is drawn), the fade's
// two phases, the low-health pulse, the minimap calls, a failed BeginScene and the wheel.
#include <cmath>
#include <fstream>
#include <iterator>

#include "PlayFrameFixture.h"
#include "engine/GameLog.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "platform/DirectXErrors.h"
#include "support/EngineOnFixtureView.h"
#include "singleplayer/FrameRender.h"

namespace playframetest {
namespace {

// Each overlay's output is checked through copies of the three draw layers. A hook copies them
// just before the GUI is drawn, because the view's queue is empty once the frame is over (the
// first test checks this). SetUp zeroes the fade's opacity and time left, so a full-screen rect in
// layer 1 comes only from a test that sets one up.
class SceneRender : public PlayFrameFixture {
protected:
    void SetUp() override {
        PlayFrameFixture::SetUp();
        // The lambda captures this fixture, so TearDown must clear the hook before the fixture
        // goes away.
        setBeforeGuiHookForTests([this](View& view) {
            for (int layer = 0; layer < 3; ++layer) queued[layer] = view.queuedCommandsForTests(layer);
        });
        session().fadeOpacity = 0.0;
        session().fadeTimeLeft = 0.0;
    }
    void TearDown() override {
        setBeforeGuiHookForTests(nullptr);
        PlayFrameFixture::TearDown();
    }

    // Clears the copies, the view's layers and the device record before rendering, so every check
    // sees only the frame just rendered; t is the frame's elapsed seconds, 0.016 by default.
    void renderScene(float t = 0.016f) {
        for (auto& layer : queued) layer.clear();
        view_->clearDrawLayersForTests();
        device->clearRecord();
        client_render_scene(&session(), t);
    }
    // Text commands of one layer in queue order. A shadowed text is queued twice, once for the
    // shadow and once for the text, so it appears twice in the result.
    std::vector<std::string> texts(int layer) const {
        std::vector<std::string> result;
        for (const GuiDrawCommand& c : queued[layer])
            if (c.kind == GuiDrawKind::Text) result.push_back(c.text);
        return result;
    }
    // Matches both the kind and the exact ARGB colour, alpha included.
    int count(int layer, GuiDrawKind kind, uint32_t colour) const {
        int n = 0;
        for (const GuiDrawCommand& c : queued[layer])
            if (c.kind == kind && c.color == colour) ++n;
        return n;
    }
    // The rect spanning x -0.01 to 1.01 marks a full-screen overlay, the fade in layer 1 and the
    // low-health pulse in layer 2; the first match is returned and null when there is none.
    const GuiDrawCommand* fullScreenRect(int layer) const {
        for (const GuiDrawCommand& c : queued[layer])
            if (c.kind == GuiDrawKind::Rect && c.points[0].x == -0.01f && c.points[1].x == 1.01f) return &c;
        return nullptr;
    }
    // Health is a fraction of a max of 100 set through the override, so 0.1 gives 10 health and
    // 0.2 gives 20.
    Actor* woundedPlayer(double fraction) {
        Actor* player = makePlayer(0.0f, 0.0f);
        player->setVariable(VarMaxHealthOverride, 100.0);
        player->setVariable(VarHealth, 100.0 * fraction);
        return player;
    }

    std::vector<GuiDrawCommand> queued[3];
};

TEST_F(SceneRender, ClearsDrawsAndPresentsInOrder) {
    view_->drawLayer = 1;
    view_->drawRect(0.1f, 0.1f, 0.2f, 0.2f, 0, 0xFF00FF00u); // queued by the screen earlier
    // Only the copies are cleared: the rect stays in the view's layer 1 and must turn up in the
    // hook's copy, which shows that GUI queued before the call is drawn in this frame.
    for (auto& layer : queued) layer.clear();
    device->clearRecord();
    const int presented = device->presentCount();
    client_render_scene(&session(), 0.016f);
    std::vector<std::string> calls;
    // Other recorded device calls are dropped, so only the relative order of the four frame calls
    // is compared.
    for (const std::string& call : device->calls())
        if (call == "clear" || call == "beginScene" || call == "endScene" || call == "present") calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "beginScene", "endScene", "present"}));
    EXPECT_EQ(device->presentCount(), presented + 1);
    EXPECT_EQ(count(1, GuiDrawKind::Rect, 0xFF00FF00u), 1); // the frame's GUI reached the screen
    EXPECT_EQ(view_->queuedCountForTests(), 0);
}

TEST_F(SceneRender, DebugOverlayLinesExceptInTheScrollLockFrame) {
    makePlayer(0.0f, 0.0f);
    session().showDebugInfo = 1;
    session().terrainFadedForPlayer = 1;
    // 07:05:30 on a day of 500 s (day fraction 0 is 08:24).
    setWorldTickSourceForTests([]() -> uint32_t { return 1000u; });
    world_->dayLength = 500;
    // (7 + 5.5/60)/24 is about 0.2955 of a day; minus the 0.35 offset plus 1 gives about 0.9455,
    // times 500 s is about 472.7, which the clock shows as 7:5 and which matches the Worldtime of
    // 472.
    world_->setClock(static_cast<float>((7.0 + 5.5 / 60.0) / 24.0 - 0.35 + 1.0) * 500.0f);
    testsupport::setPlayTime(61.7);
    renderScene();
    setWorldTickSourceForTests(nullptr);
    const std::vector<std::string> lines = texts(2);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].rfind("FPS: ", 0), 0u);
    EXPECT_EQ(lines[1], "Visible: " + std::to_string(view_->renderLayers[1].getChildren().size()));
    EXPECT_EQ(lines[2], "Inside");
    EXPECT_EQ(lines[3], "Time: 7:5");
    // A play time of 61.7 is shown truncated, as 61.
    EXPECT_EQ(lines[4], "Playtime: 61");
    EXPECT_EQ(lines[5], "Worldtime: 472");
    EXPECT_EQ(lines[6].rfind("Texture mem: ", 0), 0u);
    EXPECT_EQ(lines[7], "Sounds: 0");
    EXPECT_EQ(lines[8].rfind("Active phys: ", 0), 0u);
    EXPECT_EQ(lines[9], "P. Speed: 0.00");
    // One translucent background rect sits behind the text block.
    EXPECT_EQ(count(2, GuiDrawKind::Rect, 0x40000000u), 1);
    // The first and the last line: the block's top sits 11 lines above the bottom.
    const float h = view_->getFontHeight(0);
    // Index 1 is the first text line, after the background rect. Its x is 128 pixels in from the
    // right edge of a 1280-pixel-wide view.
    EXPECT_FLOAT_EQ(queued[2][1].points[0].x, 1.0f - 128.0f / 1280.0f);
    EXPECT_FLOAT_EQ(queued[2][1].points[0].y, 1.0f - 11.0f * h);

    // After this key press the frame queues no debug text at all.
    view_->pressKeyForTests(0x91);
    renderScene();
    EXPECT_TRUE(texts(2).empty());
}

TEST_F(SceneRender, DebugOverlayShowsTheEnginesDebugValueWhileNotZero) {
    makePlayer(0.0f, 0.0f);
    session().showDebugInfo = 1;
    // The engine is built on the fixture's view, and it must be ended and theEngine cleared at the
    // end so it does not outlast the test.
    std::unique_ptr<GameEngine> engine = testsupport::makeEngineOnFixtureView();
    renderScene();
    EXPECT_EQ(texts(2).size(), 10u); // 0: no line
    engine->debugValue = -1.25;
    renderScene();
    const std::vector<std::string> lines = texts(2);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[10], "VAR1: -1.25");
    // The eleventh line is the block's last, one line above the bottom.
    for (const GuiDrawCommand& c : queued[2])
        if (c.kind == GuiDrawKind::Text && c.text == lines[10]) {
            // The top is 1 - 11h, and ten lines down gives 1 - h, which is one line above the
            // bottom.
            EXPECT_FLOAT_EQ(c.points[0].y, 1.0f - 11.0f * view_->getFontHeight(0) + 10.0f * view_->getFontHeight(0));
        }
    testsupport::endEngineOnFixtureView(engine);
    theEngine = nullptr;
}

TEST_F(SceneRender, PauseFrameWhilePausedWithTheInterfaceShown) {
    session().combatPaused = 1;
    renderScene();
    // Four border lines in the frame colour, and PAUSED twice, for its shadow and for the text.
    EXPECT_EQ(count(2, GuiDrawKind::Line, 0x80961E1Eu), 4);
    EXPECT_EQ(texts(2), (std::vector<std::string>{"PAUSED", "PAUSED"}));
    EXPECT_EQ(queued[2].back().outlineColor, 0xFFFFFFFFu); // white over the black shadow

    session().showUI = 0;
    renderScene();
    // Hiding the interface also removes the pause frame, which leaves layer 2 empty.
    EXPECT_TRUE(queued[2].empty());
}

TEST_F(SceneRender, FadeSnapsHoldsFadesBackAndHidesNearZero) {
    struct Case {
        const char* name;
        double opacity, target, timeLeft, hold;
        float t;
        double expectedOpacity;
        bool fadesBack;
        bool drawn;
    };
    const Case cases[] = {
        {"eases so that it arrives on time", 0.0, 1.0, 1.1, 0.0, 0.1f, 0.1, false, true},
        {"within 0.01 snaps", 0.995, 1.0, 2.0, 0.0, 0.1f, 1.0, false, true},
        {"0.1 s or less left snaps", 0.0, 1.0, 0.15, 0.0, 0.05f, 1.0, false, true},
        {"no time left stands", 0.5, 1.0, 0.0, 0.0, 0.1f, 0.5, false, true},
        {"the hold runs out: back to clear", 1.0, 1.0, 0.0, 0.05, 0.1f, 1.0, true, true},
        {"a hold of 0 starts nothing", 1.0, 1.0, 0.0, 0.0, 0.1f, 1.0, false, true},
        {"0.02 is hidden", 0.02, 0.02, 0.0, 0.0, 0.1f, 0.02, false, false},
        {"just above 0.02 is drawn", 0.021, 0.021, 0.0, 0.0, 0.1f, 0.021, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one session, so each one sets every fade field it depends on.
        clearRecordedSteps();
        SinglePlayer& s = session();
        s.fadeOpacity = c.opacity;
        s.fadeTarget = c.target;
        s.fadeTimeLeft = c.timeLeft;
        s.fadeHoldTime = c.hold;
        // When a hold runs out, this duration becomes the new time left, which the hold case
        // checks as 3.0.
        s.fadeDuration = 3.0;
        renderScene(c.t);
        EXPECT_NEAR(s.fadeOpacity, c.expectedOpacity, 1e-6);
        // Only the expired hold sends the target back to 0; a hold of 0 leaves the target at 1.
        EXPECT_EQ(s.fadeTarget == 0.0, c.fadesBack); // faded back toward clear
        if (c.fadesBack) {
            EXPECT_EQ(s.fadeTarget, 0.0);
            EXPECT_EQ(s.fadeTimeLeft, 3.0);
        }
        // The cutoff is strict: an opacity of 0.02 queues no rect, while 0.021 does.
        EXPECT_EQ(fullScreenRect(1) != nullptr, c.drawn);
    }
    // The colour's alpha scaled by the opacity, its text shadowed.
    SinglePlayer& s = session();
    s.fadeOpacity = 0.5;
    s.fadeTimeLeft = 0.0;
    s.fadeHoldTime = 0.0;
    const uint8_t colour[4] = {0x10, 0x20, 0x30, 200};
    std::copy(colour, colour + 4, s.fadeColour);
    s.fadeText = "Three days later";
    renderScene();
    ASSERT_NE(fullScreenRect(1), nullptr);
    // The alpha of 200 times the opacity of 0.5 gives 100, which is 0x64, while the RGB bytes pass
    // through unchanged, giving 0x64102030.
    EXPECT_EQ(fullScreenRect(1)->color, 0x64102030u);
    EXPECT_EQ(texts(1), (std::vector<std::string>{"Three days later", "Three days later"}));
}

TEST_F(SceneRender, LowHealthPulseBelowAFifthInPlainPlayOnly) {
    testsupport::setPlayTime(1.0);
    // With play time 1.0 the expected alpha is |sin(3.0)| × 64 ≈ 0.1411 × 64 ≈ 9.03, truncated to
    // 9, so the pulse colour is 0x09FF0000.
    const uint32_t pulse = static_cast<uint32_t>(static_cast<int32_t>(std::fabs(std::sin(3.0)) * 64.0)) << 24 |
                           0x00FF0000u;
    struct Case {
        const char* name;
        double health;
        void (*set)(SinglePlayer&);
        bool shown;
    };
    const Case cases[] = {
        {"wounded", 0.1, nullptr, true},
        {"exactly a fifth", 0.2, nullptr, false},
        {"inventory open", 0.1, [](SinglePlayer& s) { s.inventoryOpen = 1; }, false},
        {"logbook open", 0.1, [](SinglePlayer& s) { s.logbookOpen = 1; }, false},
        {"menu open", 0.1, [](SinglePlayer& s) { s.menuOpen = 1; }, false},
        {"conversation", 0.1, [](SinglePlayer& s) { s.inConversation = 1; }, false},
        {"document", 0.1, [](SinglePlayer& s) { s.documentPicture = "map.png"; }, false},
        {"interface hidden", 0.1, [](SinglePlayer& s) { s.showUI = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SinglePlayer& s = session();
        // Every flag is reset so that each case differs from plain play only by the one setter it
        // names.
        s.inventoryOpen = s.logbookOpen = s.menuOpen = s.inConversation = 0;
        s.showUI = 1;
        s.documentPicture.clear();
        woundedPlayer(c.health);
        if (c.set) c.set(s);
        renderScene();
        const GuiDrawCommand* rect = fullScreenRect(2);
        // A health of exactly 20 is not below a fifth, so no pulse is queued.
        EXPECT_EQ(rect != nullptr, c.shown);
        if (rect) {
            EXPECT_EQ(rect->color, pulse);
        }
    }
}

TEST_F(SceneRender, MinimapRevealAfterTwoUnitsAndDrawnEveryFrame) {
    Actor* player = makePlayer(10.0f, 0.0f);
    FerrowsGUI* gui = new FerrowsGUI(view_, kPlayerId);
    session().gui = gui;
    // The minimap picture gets a 64×64 texture before the first render.
    ASSERT_GE(device->createTexture(64, 64, 1, 0, platform::PixelFormat::A8R8G8B8, platform::Pool::Managed,
                                    gui->minimapPicture),
              0);
    // The round minimap's draws: the target on stage 0, onto the screen.
    auto minimapDraws = [&] {
        int n = 0;
        for (const platform::RecordedDraw& d : device->draws())
            if (gui->minimapTarget && d.states.textures[0] == gui->minimapTarget && !d.states.renderTarget) ++n;
        return n;
    };
    renderScene();
    // x 10 maps to 10/240 + 0.5 ≈ 0.5417 and y 0 maps to 0.5, which gives the first reveal, of
    // radius 1, at the starting position.
    const float u = static_cast<float>(10.0 / 240.0 + 0.5);
    ASSERT_EQ(gui->revealedCircles.size(), 1u);
    EXPECT_EQ(gui->revealedCircles[0].x, u);
    EXPECT_EQ(gui->revealedCircles[0].y, 0.5);
    EXPECT_EQ(gui->revealedCircles[0].radius, 1.0);
    EXPECT_EQ(session().lastRevealX, 10.0);
    EXPECT_EQ(minimapDraws(), 1);

    // Within 2 units on both axes: no reveal. A window took the mouse: a press on the
    // minimap does not open the area map.
    player->setPosition(11.5f, -1.9f);
    session().guiTookMouse = 1;
    const float s = 220.0f * view_->getFontScale();
    // The mouse is put 0.45 s in from the right and top edges, where s is the minimap size of 220
    // scaled by the font scale.
    view_->setMouseForTests(static_cast<int>(view_->width() - 0.45f * s), static_cast<int>(0.45f * s));
    view_->leftPressed = true;
    renderScene();
    view_->leftPressed = false;
    EXPECT_EQ(gui->revealedCircles.size(), 1u);
    EXPECT_EQ(minimapDraws(), 1);
    // Because the GUI took the mouse, the press on the minimap leaves the area map closed.
    EXPECT_EQ(session().areaMapOpen, 0);

    session().minimapVisible = 0;
    session().minimapRevealOn = 0;
    player->setPosition(30.0f, 0.0f);
    renderScene();
    EXPECT_EQ(gui->revealedCircles.size(), 1u);
    // With reveal and display both off, a 20-unit move adds no circle and the minimap is not
    // drawn.
    EXPECT_EQ(minimapDraws(), 0);
}

TEST_F(SceneRender, GiveItemPickerGivesThePlayerAnItemAndARightClickClosesIt) {
    Actor* player = makePlayer(0.0f, 0.0f);
    addNamedItemType(4, "lantern").visibleName = "Brass Lantern";
    itemCategories = {NamedIdList{"tools", {4}}};
    // The game's one view is the session's (the panel draws on theView).
    struct Restore {
        View* view = theView;
        ~Restore() {
            itemCategories.clear();
            theView = view;
        }
    } restore;
    theView = view_;
    // Click regions are recorded so that the item's icon can be found by its visible name.
    view_->setRecordingClickRegions(true);
    session().giveItemPickerOpen = 1;
    renderScene();
    const View::ClickRegion* icon = nullptr;
    for (const View::ClickRegion& r : view_->lastFrameClickRegions())
        if (r.label == "Brass Lantern") icon = &r;
    ASSERT_NE(icon, nullptr);
    // A left press at the icon's centre is handled in the next rendered frame.
    view_->setMouseForTests((icon->x1 + icon->x2) / 2, (icon->y1 + icon->y2) / 2);
    view_->leftPressed = true;
    renderScene();
    view_->leftPressed = false;
    int32_t lanterns = 0;
    for (const InventorySlot& slot : player->inventory)
        if (slot.itemTypeId == 4 && slot.count > 0) lanterns += slot.count;
    EXPECT_EQ(lanterns, 1);

    view_->rightPressed = true;
    renderScene();
    view_->rightPressed = false;
    // A right press in a frame closes the picker.
    EXPECT_EQ(session().giveItemPickerOpen, 0);
}

TEST_F(SceneRender, FailedBeginSceneDrawsNothingButTheWheelStillZooms) {
    view_->drawLayer = 1;
    view_->drawRect(0.1f, 0.1f, 0.2f, 0.2f, 0, 0xFF00FF00u);
    session().combatPaused = 1;
    session().fadeOpacity = 0.0;
    session().fadeTarget = 1.0;
    session().fadeTimeLeft = 2.0;
    view_->wheel = 1.0f;
    device->failBeginScene(platform::D3DERR_INVALIDCALL);
    device->clearRecord();
    const int presented = device->presentCount();
    const std::string logFile = root_ + "/log.txt";
    getGameLog().setFile(logFile);
    // Half a second passes in this frame, yet the fade below does not advance.
    client_render_scene(&session(), 0.5f);
    getGameLog().flush();
    getGameLog().setFile("");
    EXPECT_EQ(device->presentCount(), presented);
    // The rect queued beforehand is discarded, not carried over to the next frame.
    EXPECT_EQ(view_->queuedCountForTests(), 0); // the frame's GUI is dropped, not kept for later
    EXPECT_EQ(session().fadeTimeLeft, 2.0);      // the fade waits for a drawn frame
    std::ifstream in(logFile);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The BeginScene failure is written to the log, and the test looks for "SinglePlayer" in the
    // text.
    EXPECT_NE(log.find("SinglePlayer"), std::string::npos);
    // The wheel is handled even though nothing was drawn: one notch gives a zoom of -1.6 and a
    // follow boost of 10.
    EXPECT_NEAR(session().cameraZoom, -1.6, 1e-6);
    EXPECT_EQ(session().cameraFollowBoost, 10.0);
}

TEST_F(SceneRender, WheelZoomClampsAndIgnoresDisabledInput) {
    struct Case {
        const char* name;
        double zoom;
        float wheel;
        bool inputEnabled;
        double expectedZoom;
        double expectedBoost;
    };
    const Case cases[] = {
        {"one notch toward", 0.0, 1.0f, true, -1.6, 10.0},
        {"one notch away", 0.0, -1.0f, true, 1.6, 10.0},
        {"stops at -20", -19.0, 5.0f, true, -20.0, 10.0},
        {"stops at 12", 11.0, -5.0f, true, 12.0, 10.0},
        {"input off", 3.0, 4.0f, false, 3.0, 1.0},
        {"no wheel", 3.0, 0.0f, true, 3.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session().cameraZoom = c.zoom;
        session().cameraFollowBoost = 1.0;
        view_->wheel = c.wheel;
        view_->setInputEnabled(c.inputEnabled);
        renderScene();
        EXPECT_NEAR(session().cameraZoom, c.expectedZoom, 1e-6);
        EXPECT_EQ(session().cameraFollowBoost, c.expectedBoost);
    }
    // Input and the wheel are put back so later renders on this view see no leftover scroll.
    view_->setInputEnabled(true);
    view_->wheel = 0.0f;
}

TEST_F(SceneRender, WithoutAViewNothingHappens) {
    // With no view the call returns before anything else: nothing is presented and the wheel of 3
    // leaves the zoom at 2.
    session().view = nullptr;
    const int presented = device->presentCount();
    session().cameraZoom = 2.0;
    view_->wheel = 3.0f;
    client_render_scene(&session(), 0.016f);
    EXPECT_EQ(device->presentCount(), presented);
    EXPECT_EQ(session().cameraZoom, 2.0);
    view_->wheel = 0.0f;
}

} // namespace
} // namespace playframetest
