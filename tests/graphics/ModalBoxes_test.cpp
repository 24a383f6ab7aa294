// The modal boxes running their real loop on a scripted view (the player's answers come
// as window events pushed from the pump), the error box, the loading screens, the
// floating texts through the GUI's tick hook, and the text messages.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "GuiFixture.h"
#include "engine/ModConfig.h"
#include "platform/Clipboard.h"
#include "sound/SoundEngine.h"
#include "support/PictureFiles.h"

namespace {

using guitest::GuiFixture;

constexpr int kBoxScreenW = 1024, kBoxScreenH = 768;

struct Quad {
    float left, right, bottom, top;  // pixels, y up
    uint32_t colour;
    bool textured;
};

// Every recorded draw as its bounding box and first vertex colour.
std::vector<Quad> quadsOf(const platform::RecordingRenderDevice& device) {
    std::vector<Quad> out;
    for (const platform::RecordedDraw& d : device.draws()) {
        if (d.vertexCount() == 0) continue;
        Quad q{1e9f, -1e9f, 1e9f, -1e9f, d.diffuse(0), (d.fvf & platform::Fvf::Tex1) != 0};
        for (uint32_t i = 0; i < d.vertexCount(); ++i) {
            const vmath::Vector3 p = d.position(i);
            q.left = std::min(q.left, p.x);
            q.right = std::max(q.right, p.x);
            q.bottom = std::min(q.bottom, p.y);
            q.top = std::max(q.top, p.y);
        }
        out.push_back(q);
    }
    return out;
}

std::vector<Quad> withColour(const std::vector<Quad>& quads, uint32_t colour) {
    std::vector<Quad> out;
    for (const Quad& q : quads)
        if (q.colour == colour) out.push_back(q);
    return out;
}

class ModalBoxes : public GuiFixture {
protected:
    void adjustScript(ScriptedView& script) override {
        script.onMessageBox = nullptr;
        script.runModalBoxes = true;
        script.onPump = [this](View& v) {
            ++pumps;
            if (pumps > 50) return false;  // a box that never closes ends the test
            return onPump ? onPump(v, pumps) : true;
        };
    }
    void TearDown() override {
        setGuiTickSourceForTests(nullptr);
        GuiFixture::TearDown();
    }
    // Clicks the middle left of a quad (y up) in this pump.
    static void clickQuad(const Quad& q) {
        const int x = static_cast<int>(q.left) + 4;
        const int y = kBoxScreenH - static_cast<int>((q.top + q.bottom) / 2);
        pushLeft(true, x, y);
        pushLeft(false, x, y);
    }
    // The box's button labels of the first frame (plain or lit), left to right.
    std::vector<Quad> buttons() const {
        auto b = withColour(quadsOf(*device), 0xFFD6CDBCu);
        for (const Quad& q : withColour(quadsOf(*device), 0xFFFFFFFFu))
            if (q.textured) b.push_back(q);
        std::sort(b.begin(), b.end(), [](const Quad& l, const Quad& r) { return l.left < r.left; });
        return b;
    }

    std::function<bool(View&, int)> onPump;
    int pumps = 0;
};

TEST_F(ModalBoxes, EnterAnswersYesAndTheGameNeverSeesIt) {
    onPump = [](View&, int pump) {
        if (pump == 2) pushKey(TestKey::Enter, true);
        return true;
    };
    device->clearRecord();
    const int presents = device->presentCount();
    EXPECT_TRUE(view->messageBox("Question", "Go on?", false));
    EXPECT_EQ(pumps, 2);
    EXPECT_EQ(device->presentCount() - presents, 2);
    EXPECT_FALSE(view->isKeyPressed(13));
    EXPECT_FALSE(view->isKeyDown(13));
    view->pumpMessages();
    EXPECT_FALSE(view->isKeyPressed(13));
}

// The world stands still under a box and under the loading screen, but the sound engine
// is updated once per pass (listener at 0, 0), so queued sounds start and fades go on.
TEST_F(ModalBoxes, TheBoxAndTheLoadingScreenUpdateTheSoundEngine) {
    SoundEngine& sound = getSoundEngine();
    if (!sound.hasDevice()) { // as the sound helpers of the tests leave it: no output
        SoundEngine::setPulledOutputForTests(true);
        ASSERT_TRUE(sound.init());
    }
    const auto listenerAway = [&] {
        sound.update(0.0f, 5.0f, 7.0f);
        ASSERT_EQ(sound.listenerX(), 5.0f);
    };
    listenerAway();
    onPump = [](View&, int pump) {
        if (pump == 2) pushKey(TestKey::Enter, true);
        return true;
    };
    EXPECT_TRUE(view->messageBox("Question", "Go on?", false));
    EXPECT_EQ(sound.listenerX(), 0.0f);
    EXPECT_EQ(sound.listenerY(), 0.0f);

    listenerAway();
    view->showLoadingProgress("Loading objects", 50);
    EXPECT_EQ(sound.listenerX(), 0.0f);
    EXPECT_EQ(sound.listenerY(), 0.0f);
}

TEST_F(ModalBoxes, EscapeAndClicksAnswerPerKindOfBox) {
    struct Case {
        const char* name;
        bool okOnly;
        int button;  // -1 Esc, else the index of the label clicked (left to right)
        bool expected;
    };
    const Case cases[] = {
        {"OK box, Esc", true, -1, true},
        {"question, Esc", false, -1, false},
        {"OK box, OK", true, 0, true},
        {"question, Yes", false, 0, true},
        {"question, No", false, 1, false},
    };
    for (const Case& c : cases) {
        pumps = 0;
        device->clearRecord();
        view->setMouseForTests(0, 0);
        onPump = [&](View&, int pump) {
            if (pump != 2) return true;
            if (c.button < 0) {
                pushKey(TestKey::Escape, true);  // down in this frame (cleared by the box)
            } else {
                const auto labels = buttons();
                EXPECT_EQ(labels.size(), c.okOnly ? 1u : 2u) << c.name;
                if (labels.size() > static_cast<size_t>(c.button)) clickQuad(labels[static_cast<size_t>(c.button)]);
            }
            return true;
        };
        EXPECT_EQ(view->messageBox("Title", "Some text", c.okOnly), c.expected) << c.name;
        EXPECT_EQ(pumps, 2) << c.name;
        EXPECT_FALSE(view->wasMouseReleased()) << c.name;
        view->pumpMessages();
        view->endInputFrame();
    }
}

TEST_F(ModalBoxes, ClosingTheWindowAnswersFalseAndTheMainLoopSeesTheQuit) {
    onPump = [](View&, int pump) { return pump < 3; };
    EXPECT_FALSE(view->messageBox("Saved", "All done.", true));
    EXPECT_EQ(pumps, 3);
    EXPECT_FALSE(view->pumpMessages());
}

TEST_F(ModalBoxes, ControlCCopiesTheText) {
    platform::setClipboardText("");
    onPump = [](View&, int pump) {
        if (pump == 1) {
            pushKey(TestKey::Ctrl, true);
            pushLetter('C', true);
        }
        if (pump == 2) {
            pushLetter('C', false);
            pushKey(TestKey::Ctrl, false);
            pushKey(TestKey::Escape, true);
        }
        return true;
    };
    EXPECT_TRUE(view->messageBox("Report", "Copy me", true));
    EXPECT_EQ(platform::getClipboardText(), "Copy me");
}

TEST_F(ModalBoxes, LayoutColoursAndAVeryLongTextStayOnTheScreen) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "word ";
    onPump = [](View&, int pump) {
        if (pump == 1) pushKey(TestKey::Escape, true);
        return true;
    };
    device->clearRecord();
    EXPECT_TRUE(view->messageBox("A title", text, true));
    const auto quads = quadsOf(*device);
    const auto panel = withColour(quads, 0xFF1A0F04u);
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_GE(panel[0].left, 0);
    EXPECT_LE(panel[0].right, kBoxScreenW);
    EXPECT_GE(panel[0].bottom, 0);
    EXPECT_LE(panel[0].top, kBoxScreenH);
    EXPECT_GT(panel[0].top - panel[0].bottom, 0.9f * kBoxScreenH);
    EXPECT_EQ(withColour(quads, 0xFF685745u).size(), 1u);  // its outline
    const auto title = withColour(quads, 0xFFA5A62Eu);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_TRUE(title[0].textured);
    const float padding = 10.0f * view->getFontScale();
    EXPECT_NEAR(title[0].left, panel[0].left + 2 * padding, 1.0f);
    EXPECT_EQ(withColour(quads, 0x80FFFFFFu).size(), 1u);  // the text, wrapped in its box
    ASSERT_EQ(buttons().size(), 1u);
    EXPECT_LE(buttons()[0].left, panel[0].right - padding);

    // A short text: the panel is centred and the OK button ends at the content's right.
    device->clearRecord();
    pumps = 0;
    EXPECT_TRUE(view->messageBox("A title", "Short.", true));
    const auto small = withColour(quadsOf(*device), 0xFF1A0F04u);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_NEAR((small[0].left + small[0].right) / 2, kBoxScreenW / 2, 1.0f);
    EXPECT_NEAR(small[0].right - small[0].left, 360 * view->getFontScale() + 2 * padding, 2.0f);
}

TEST_F(ModalBoxes, ErrorBoxLogsSendsASecondErrorToTheSystemBoxAndCanBeSilenced) {
    clearLog();
    onPump = [this](View&, int pump) {
        if (pump == 1) view_showerror("second while open");
        if (pump == 2) {
            // The check box's outer square, drawn dark in the first frame.
            const auto squares = withColour(quadsOf(*device), 0xFF17140Fu);
            EXPECT_EQ(squares.size(), 1u);
            if (!squares.empty()) clickQuad(squares[0]);
        }
        if (pump == 3) pushKey(TestKey::Escape, true);
        return true;
    };
    device->clearRecord();
    testing::internal::CaptureStderr();
    view_showerror("first");
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "Error: second while open\n");
    EXPECT_EQ(pumps, 3);
    EXPECT_TRUE(view->noMoreErrors);
    EXPECT_FALSE(view->errorBoxOpen);
    std::string log = logText();
    EXPECT_NE(log.find("first\n"), std::string::npos);
    const auto title = withColour(quadsOf(*device), 0xFFA5A62Eu);
    EXPECT_FALSE(title.empty());

    // Ticked: no box, no line.
    clearLog();
    pumps = 0;
    testing::internal::CaptureStderr();
    view_showerror("later");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(pumps, 0);
    EXPECT_EQ(logText().find("later"), std::string::npos);
}

TEST_F(ModalBoxes, LoadingScreensLogPresentOneFrameAndClearTheInput) {
    clearLog();
    int presents = device->presentCount();
    device->clearRecord();
    view->showLoadingMessage("Loading things...");
    EXPECT_EQ(device->presentCount() - presents, 1);
    EXPECT_EQ(pumps, 0);
    auto quads = quadsOf(*device);
    ASSERT_EQ(quads.size(), 1u);  // the text, white
    EXPECT_EQ(quads[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(device->backBuffer()[0], 0xFF000000u);

    // With the mod's logo: the picture above the middle, its lower edge on it.
    const std::string logo = logFolder_ + "/logo.png";
    {
        std::ofstream out(logo, std::ios::binary);
        out << testsupport::solidPng(64, 32, 10, 200, 30, 255);
    }
    ModInfo& mod = getModConfig().activeMod;
    const std::string savedPicture = mod.picturePath;
    mod.picturePath = logo;
    device->clearRecord();
    view->showLoadingMessage("With a logo");
    quads = quadsOf(*device);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_TRUE(quads[0].textured);
    EXPECT_NEAR(quads[0].bottom, kBoxScreenH / 2, 1.0f);
    EXPECT_NEAR(quads[0].right - quads[0].left, 64 * view->getFontScale(), 1.0f);

    // The progress screen: the bar takes the logo's width; without it 256 pixels.
    device->clearRecord();
    view->showLoadingProgress("Reading map file", 40);
    const auto outline = withColour(quadsOf(*device), 0xFF978B77u);
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_NEAR(outline[0].right - outline[0].left, 64 * view->getFontScale(), 1.0f);
    mod.picturePath = savedPicture;

    view->keys['A'] = true;
    view->leftDown = true;
    presents = device->presentCount();
    for (const int percent : {0, 100}) {
        device->clearRecord();
        view->showLoadingProgress("Loading objects", percent);
        const auto q = quadsOf(*device);
        const auto bar = withColour(q, 0xFF978B77u);
        const auto fill = withColour(q, 0xFF4A4A35u);
        ASSERT_EQ(bar.size(), 1u);
        ASSERT_EQ(fill.size(), 1u);
        EXPECT_EQ(bar[0].right - bar[0].left, 256);
        // The frame runs through its pixels' centres, a fill's edges lie half a pixel
        // outside its own.
        if (percent == 0) {
            EXPECT_EQ(fill[0].right - fill[0].left, 2);  // a sliver: the frame's column and one inside
        }
        if (percent == 100) {
            EXPECT_EQ(fill[0].left, bar[0].left + 0.5f);
            EXPECT_EQ(fill[0].right, bar[0].right - 0.5f);  // one pixel inside
        }
    }
    EXPECT_EQ(device->presentCount() - presents, 2);
    EXPECT_FALSE(view->keys['A']);
    EXPECT_FALSE(view->isMouseDown());
    const std::string log = logText();
    const size_t a = log.find("Loading things...\n"), b = log.find("With a logo\n");
    const size_t c = log.find("Reading map file 40\n"), d = log.find("Loading objects 0\n");
    const size_t e = log.find("Loading objects 100\n");
    ASSERT_NE(e, std::string::npos) << log;
    EXPECT_TRUE(a < b && b < c && c < d && d < e) << log;
}

uint32_t fakeTick = 0;
uint32_t readFakeTick() { return fakeTick; }

TEST_F(ModalBoxes, FloatingTextsHoldFadeRiseAndExpire) {
    setGuiTickSourceForTests(&readFakeTick);
    fakeTick = 10000;
    view->createSceneLayers();  // the camera over the origin
    view->setMouseForTests(512, 384);
    view->addFloatingText("12", {0, 0, 0}, 0xFF123456u, 10.0f, 2.0f, true);
    const vmath::Vector3 world{1.0f, 2.0f, 0.0f};
    view->addFloatingText("Missed!", world, 0xFF9BC8E6u, 0.0f, 2.0f, false);
    struct Step {
        uint32_t ms;
        uint32_t alpha;
        float rise;  // screen heights
    };
    const Step steps[] = {{0, 255, 0.0f}, {1000, 255, 0.3f}, {1500, 127, 0.675f}, {2000, 0, 1.2f}};
    for (const Step& s : steps) {
        fakeTick = 10000 + s.ms;
        view->clearDrawLayersForTests();
        view->drawLayer = 2;
        view->renderFloatingTexts();
        view->drawLayer = 0;
        const auto queued = view->queuedCommandsForTests(2);
        ASSERT_EQ(queued.size(), 4u) << s.ms;
        // World text first: at the projected point, not rising (speed 0).
        EXPECT_NEAR(queued[1].points[0].x, view->worldToScreenX(world), 1e-6);
        EXPECT_NEAR(queued[1].points[0].y, view->worldToScreenY(world), 1e-6);
        EXPECT_EQ(queued[1].outlineColor, (s.alpha << 24) + 0x9BC8E6u);
        // Screen text: the shadow 2 pixels down and right in black, then the text.
        EXPECT_EQ(queued[2].outlineColor, s.alpha << 24) << s.ms;
        EXPECT_EQ(queued[3].outlineColor, (s.alpha << 24) + 0x123456u) << s.ms;
        EXPECT_NEAR(queued[3].points[0].y, 0.5f - s.rise, 1e-4) << s.ms;
        EXPECT_NEAR(queued[2].points[0].x, 0.5f + 2.0f / kBoxScreenW, 1e-6);
        EXPECT_EQ(queued[3].font, 5);
    }
    // Removed in the first pass after the duration.
    fakeTick = 12001;
    frame();
    EXPECT_TRUE(view->floatingTexts[0].empty());
    EXPECT_TRUE(view->floatingTexts[1].empty());
}

TEST_F(ModalBoxes, TextMessagesTakeTheirCategorysColourOnce) {
    const std::pair<int, uint32_t> colours[] = {
        {0, 0xFF4C6EFFu},  {1, 0xFF00DEFFu},  {2, 0xFF8AFF00u},  {3, 0xFF00FFBAu},  {4, 0xFF00FF00u},
        {5, 0xFFFF0000u},  {6, 0xFFFFFFFFu},  {7, 0xFFFFFFFFu},  {8, 0xFFFF0000u},  {9, 0xFFFF00CCu},
        {10, 0xFFFFFF00u}, {11, 0xFFFFFF00u}, {12, 0xFFFFFF80u}, {13, 0xFFFFFFFFu}, {14, 0xFF00FFDEu},
        {15, 0xFFFFFFFFu}, {-1, 0xFFFFFFFFu}, {1000, 0xFFFFFFFFu},
    };
    for (const auto& [category, colour] : colours) {
        view->addTextMessage("message " + std::to_string(category), category);
        EXPECT_EQ(view->textMessages.back().colour, colour) << category;
    }
    view->textMessages[0].age = 3.5f;
    view->addTextMessage("message 0", 9);
    EXPECT_EQ(view->textMessages.size(), std::size(colours));
    EXPECT_EQ(view->textMessages[0].age, 0.0f);
    EXPECT_EQ(view->textMessages[0].colour, 0xFF4C6EFFu);
    view->clearTextLines();
    EXPECT_TRUE(view->textMessages.empty());
}

} // namespace
