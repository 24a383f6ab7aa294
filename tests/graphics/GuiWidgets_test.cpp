// The immediate-mode widgets on the recording device: the click rule as a table and over
// scripted frames, what each widget queues, the tooltip and cursor requests, sliders.
#include <gtest/gtest.h>

#include <cmath>

#include "support/SessionHelpers.h"
#include "GuiFixture.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "support/SoundsForTests.h"

namespace {

using guitest::GuiFixture;

constexpr float kWidgetScreenW = 1024.0f, kWidgetScreenH = 768.0f;

std::vector<std::string> soundsPlayed() {
    std::vector<std::string> names;
    for (const auto& [id, sound] : getSoundEngine().playingSounds()) names.push_back(sound.name);
    return names;
}

class GuiWidgets : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        // The clicks the widgets play, real sounds on a device without output.
        testsupport::playableSoundsForTests({"click", "click2", "click3", "floatclick", "bell"}, "gui");
    }
    void TearDown() override {
        getSoundEngine().releaseAll();
        GuiFixture::TearDown();
    }
    // The left button's state of this frame, set directly.
    void mouse(int x, int y, bool pressed, bool released, bool down = false) {
        view->mouseX = x;
        view->mouseY = y;
        view->leftPressed = pressed;
        view->leftReleased = released;
        view->leftDown = down || pressed;
    }
    std::vector<GuiDrawCommand> ofKind(GuiDrawKind kind, int layer = 0) const {
        std::vector<GuiDrawCommand> out;
        for (const GuiDrawCommand& c : view->queuedCommandsForTests(layer))
            if (c.kind == kind) out.push_back(c);
        return out;
    }
};

TEST_F(GuiWidgets, RectClickedAnswersOnlyItsOwnEdgeAndPlaysItsSound) {
    struct Case {
        const char* name;
        bool input, pressed, released, doubleClick;
        int x, y;  // the mouse; the rectangle is (0.1, 0.1) - (0.2, 0.2)
        bool onRelease, doubleOnly;
        const char* sound;
        bool expected;
        const char* played;  // "" none
    };
    const Case cases[] = {
        {"press counts without on-release", true, true, false, false, 150, 100, false, false, "", true, "click"},
        {"a press is not a release", true, true, false, false, 150, 100, true, false, "", false, ""},
        {"release counts with on-release", true, false, true, false, 150, 100, true, false, "", true, "click"},
        {"a release is not a press", true, false, true, false, 150, 100, false, false, "", false, ""},
        {"outside", true, true, true, false, 300, 100, false, false, "", false, ""},
        {"edge pixel inside", true, true, false, false, 103, 77, false, false, "", true, "click"},
        {"input off", false, true, true, true, 150, 100, false, false, "", false, ""},
        {"input off, double click", false, false, true, true, 150, 100, true, true, "", false, ""},
        {"double click plays floatclick", true, false, true, true, 150, 100, true, true, "", true, "floatclick"},
        {"double click only ignores a plain release", true, false, true, false, 150, 100, true, true, "", false, ""},
        {"double click outside", true, false, true, true, 300, 100, true, true, "", false, ""},
        {"own sound", true, true, false, false, 150, 100, false, false, "click3", true, "click3"},
        {"own sound on a double click", true, false, true, true, 150, 100, true, true, "bell", true, "bell"},
    };
    for (const Case& c : cases) {
        getSoundEngine().releaseAll();
        mouse(c.x, c.y, c.pressed, c.released);
        view->doubleClick = c.doubleClick;
        view->inputEnabled = c.input;
        EXPECT_EQ(view->rectClicked(0.1f, 0.1f, 0.2f, 0.2f, c.onRelease, c.doubleOnly, c.sound), c.expected) << c.name;
        const std::vector<std::string> expectedSounds =
            std::string(c.played).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.played};
        EXPECT_EQ(soundsPlayed(), expectedSounds) << c.name;
    }
    view->inputEnabled = true;
}

TEST_F(GuiWidgets, OverlappingButtonsBothAnswerAndTheSecondQuickReleaseIsADoubleClick) {
    std::vector<std::pair<bool, bool>> answers;
    std::vector<bool> doubles;
    auto screen = [&] {
        const bool a = view->textButton(0.1f, 0.1f, 0.3f, 0.2f, "A", 0, true, 0xFF202020u, true, false, 0xFFFFFFFFu,
                                        "", 0);
        const bool b = view->iconButton(0.2f, 0.15f, 0.4f, 0.3f, nullptr, 0xFF404040u, true, "");
        answers.push_back({a, b});
        doubles.push_back(view->rectClicked(0.1f, 0.1f, 0.3f, 0.2f, true, true, ""));
    };
    // Both buttons lie under (256, 130); the press alone is not a release.
    pushLeft(true, 256, 130);
    scriptedFrame(screen);
    pushLeft(false, 256, 130);
    scriptedFrame(screen);
    pushLeft(true, 258, 131);
    pushLeft(false, 258, 131);
    scriptedFrame(screen);
    scriptedFrame(screen);
    const std::vector<std::pair<bool, bool>> expectedAnswers = {{false, false}, {true, true}, {true, true},
                                                                {false, false}};
    EXPECT_EQ(answers, expectedAnswers);
    EXPECT_EQ(doubles, (std::vector<bool>{false, false, true, false}));
}

TEST_F(GuiWidgets, CheckBoxTogglesOnReleaseAndDrawsItsParts) {
    view->setCursor(5);
    mouse(110, 90, false, true);
    const bool value = view->checkbox(0.1f, 0.1f, 0.12f, 0.13f, false, "Tick it", "Label", 0, 0xFFEEDDCCu);
    EXPECT_TRUE(value);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"click"});
    EXPECT_EQ(view->requestedCursor(), 0);
    EXPECT_EQ(view->tooltip, "Tick it");
    const auto rects = ofKind(GuiDrawKind::Rect);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].color, 0xFFFFFFFFu);  // hovered
    EXPECT_EQ(rects[1].color, 0xFF635849u);
    EXPECT_FLOAT_EQ(rects[1].points[0].x, 0.1f + 1 / kWidgetScreenW);
    EXPECT_FLOAT_EQ(rects[1].points[1].y, 0.13f - 1 / kWidgetScreenH);
    const auto images = ofKind(GuiDrawKind::Image);
    ASSERT_EQ(images.size(), 1u);  // the tick, 16 x 16 centred
    EXPECT_EQ(images[0].texture->requestedPath, "ui/checkbox.png");
    EXPECT_NEAR((images[0].points[0].x + images[0].points[1].x) / 2, 0.11f, 1e-6);
    EXPECT_NEAR(images[0].points[1].x - images[0].points[0].x, 16 / kWidgetScreenW, 1e-6);
    const auto texts = ofKind(GuiDrawKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Label");
    EXPECT_FLOAT_EQ(texts[0].points[0].x, 0.12f + 4 / kWidgetScreenW);
    EXPECT_TRUE(texts[0].centerY);
    EXPECT_FALSE(texts[0].centerX);

    // Not hovered: dark, no tick when clear, no tooltip, no toggle.
    view->clearDrawLayersForTests();
    view->tooltip.clear();
    mouse(500, 500, false, true);
    EXPECT_FALSE(view->checkbox(0.1f, 0.1f, 0.12f, 0.13f, false, "Tick it", "Label", 0, 0xFFEEDDCCu));
    EXPECT_EQ(ofKind(GuiDrawKind::Rect)[0].color, 0xFF17140Fu);
    EXPECT_TRUE(ofKind(GuiDrawKind::Image).empty());
    EXPECT_EQ(view->tooltip, "");
    // Hovered with an empty tooltip leaves the frame's tooltip alone.
    view->tooltip = "earlier";
    mouse(110, 90, false, false);
    EXPECT_TRUE(view->checkbox(0.1f, 0.1f, 0.12f, 0.13f, true, "", "Label", 0, 0xFFEEDDCCu));
    EXPECT_EQ(view->tooltip, "earlier");
}

TEST_F(GuiWidgets, ButtonsLinksAndMetersQueueWhatTheyShow) {
    LoadedTexture* image = makeTexture(32, 16, 0xFF0000FFu);
    LoadedTexture* hover = makeTexture(32, 16, 0xFF00FF00u);
    // Image button, not hovered, pulsing from the play time.
    testsupport::setPlayTime(0.3);
    mouse(900, 700, false, false);
    EXPECT_FALSE(view->imageButton(0.1f, 0.1f, 0.2f, 0.2f, image, hover, "tip", true, true));
    auto images = ofKind(GuiDrawKind::Image);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].texture, image);
    EXPECT_EQ(images[1].texture, hover);
    EXPECT_NEAR(images[1].alpha, (std::sin(0.3 * 5) + 1) * 0.5, 1e-6);
    EXPECT_TRUE(images[1].pixelSnap);
    // Hovered: the hover picture alone, cursor 0, the tooltip; clicked on release with "click3".
    view->clearDrawLayersForTests();
    view->setCursor(3);
    mouse(150, 100, false, true);
    EXPECT_TRUE(view->imageButton(0.1f, 0.1f, 0.2f, 0.2f, image, hover, "tip", true, true));
    images = ofKind(GuiDrawKind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].texture, hover);
    EXPECT_EQ(view->requestedCursor(), 0);
    EXPECT_EQ(view->tooltip, "tip");
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"click3"});
    // Without a hover picture a hovered button gets a white outline.
    view->clearDrawLayersForTests();
    view->imageButton(0.1f, 0.1f, 0.2f, 0.2f, image, nullptr, "", false, true);
    ASSERT_EQ(ofKind(GuiDrawKind::Rect).size(), 1u);
    EXPECT_EQ(ofKind(GuiDrawKind::Rect)[0].outlineColor, 0xFFFFFFFFu);
    EXPECT_EQ(ofKind(GuiDrawKind::Rect)[0].color, 0u);

    // Icon button: white outline when hovered, the icon at its pixel size in the middle.
    view->clearDrawLayersForTests();
    view->iconButton(0.1f, 0.1f, 0.2f, 0.2f, image, 0xFF102030u, true, "");
    EXPECT_EQ(ofKind(GuiDrawKind::Rect)[0].outlineColor, 0xFFFFFFFFu);
    EXPECT_EQ(ofKind(GuiDrawKind::Rect)[0].color, 0xFF102030u);
    images = ofKind(GuiDrawKind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NEAR(images[0].points[0].x, 0.15f - 16 / kWidgetScreenW, 1e-6);
    EXPECT_NEAR(images[0].points[1].x, 0.15f + 16 / kWidgetScreenW, 1e-6);

    // A text button that is not centred wraps its label inside the margins; the outline
    // argument shows when not hovered.
    view->clearDrawLayersForTests();
    mouse(900, 700, false, false);
    view->textButton(0.1f, 0.1f, 0.3f, 0.2f, "Long label", 0, true, 0xFF101010u, false, false, 0xFFABCDEFu, "", 0xFF445566u);
    EXPECT_EQ(ofKind(GuiDrawKind::Rect)[0].outlineColor, 0xFF445566u);
    auto texts = ofKind(GuiDrawKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FLOAT_EQ(texts[0].points[0].x, 0.105f);
    EXPECT_FLOAT_EQ(texts[0].points[0].y, 0.102f);
    EXPECT_FLOAT_EQ(texts[0].points[1].x, 0.3f);
    EXPECT_EQ(texts[0].outlineColor, 0xFFABCDEFu);

    // A link reports its wrapped height without a click; it wraps at most at x2 - x1.
    view->clearDrawLayersForTests();
    const std::string words = "a link of several words that wraps";
    float height = -1.0f;
    EXPECT_FALSE(view->textLink(0.1f, 0.1f, 0.15f, words, 0, true, 0xFF111111u, 0xFF222222u, &height));
    EXPECT_FLOAT_EQ(height, view->getTextHeight(words, 0, 0.15f - 0.1f));
    EXPECT_GT(height, view->getFontHeight(0));  // more than one line
    texts = ofKind(GuiDrawKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FLOAT_EQ(texts[0].points[1].x, 0.15f);
    EXPECT_EQ(texts[0].outlineColor, 0xFF111111u);

    // A menu button narrower than its label is widened equally on both sides and clicked
    // anywhere over the widened rectangle.
    const std::string label = "A much wider label";
    const float labelWidth = view->getTextWidth(label, 0);
    ASSERT_GT(labelWidth, 0.06f);
    view->clearDrawLayersForTests();
    const int justInside = static_cast<int>((0.5f - labelWidth / 2 + 2 / kWidgetScreenW) * kWidgetScreenW);
    mouse(justInside, 384, false, true);
    EXPECT_TRUE(view->menuButton(0.47f, 0.48f, 0.53f, 0.52f, label, 0, 0xFF111111u, 0xFF999999u, "", ""));
    texts = ofKind(GuiDrawKind::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].outlineColor, 0xFF000000u);  // the shadow
    EXPECT_NEAR(texts[0].points[0].x, 0.5f + 2 / kWidgetScreenW, 1e-6);
    EXPECT_EQ(texts[1].outlineColor, 0xFF999999u);  // hovered
    mouse(justInside - 6, 384, false, true);
    EXPECT_FALSE(view->menuButton(0.47f, 0.48f, 0.53f, 0.52f, label, 0, 0xFF111111u, 0xFF999999u, "", ""));

    // A meter: the empty picture over the bar, the full one cut (not squeezed) at the
    // fraction, clamped to 0..1.
    view->clearDrawLayersForTests();
    view->drawMeter(0.5f, 0.5f, image, 0.25, "", 2.0f, hover);
    images = ofKind(GuiDrawKind::Image);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_NEAR(images[0].points[1].x - images[0].points[0].x, 64 / kWidgetScreenW, 1e-6);
    EXPECT_NEAR(images[1].points[1].x - images[1].points[0].x, 16 / kWidgetScreenW, 1e-6);
    EXPECT_FLOAT_EQ(images[1].uExtent, 0.25f);
    view->clearDrawLayersForTests();
    view->drawMeter(0.5f, 0.5f, image, 7.0, "", 1.0f, hover);
    EXPECT_FLOAT_EQ(ofKind(GuiDrawKind::Image)[1].uExtent, 1.0f);
}

TEST_F(GuiWidgets, DrawImageTurnsClockwiseAboutItsCentreAndDrawTextIsClamped) {
    LoadedTexture* picture = makeTexture(64, 32, 0xFFFFFFFFu);
    LoadedTexture* broken = brokenTexture();
    view->drawImage(0.2f, 0.3f, broken, true, 1.0f, 0.0f);
    view->drawImage(0.2f, 0.3f, nullptr, true, 1.0f, 0.0f);
    EXPECT_EQ(view->queuedCountForTests(), 0);
    for (const float angle : {0.0f, 0.5f, 1.5707964f, 3.0f, -2.0f}) {
        view->clearDrawLayersForTests();
        view->drawImage(0.2f, 0.3f, picture, true, 1.5f, angle);
        const auto images = ofKind(GuiDrawKind::Image);
        ASSERT_EQ(images.size(), 1u);
        const GuiDrawCommand& c = images[0];
        EXPECT_EQ(c.color, 0xFFFFFFFFu);
        EXPECT_TRUE(c.pixelSnap);
        EXPECT_FLOAT_EQ(c.uExtent, 1.0f);
        // The unturned corners in pixels about the centre, y up: top-left, top-right,
        // bottom-left, bottom-right; turned clockwise on the screen by the angle.
        const float u = 1.5f * 64 * 0.5f, t = 1.5f * 32 * 0.5f;
        const float corners[4][2] = {{-u, t}, {u, t}, {-u, -t}, {u, -t}};
        const float cs = std::cos(angle), sn = std::sin(angle);
        for (int i = 0; i < 4; ++i) {
            const float dx = corners[i][0] * cs + corners[i][1] * sn;
            const float dy = -corners[i][0] * sn + corners[i][1] * cs;
            EXPECT_NEAR(c.points[i].x, 0.2f + dx / kWidgetScreenW, 2e-5) << angle << " corner " << i;
            EXPECT_NEAR(c.points[i].y, 0.7f + dy / kWidgetScreenH, 2e-5) << angle << " corner " << i;
        }
    }
    // Not centred: the top-left corner at the point.
    view->clearDrawLayersForTests();
    view->drawImage(0.2f, 0.3f, picture, false, 1.0f, 0.0f);
    const auto images = ofKind(GuiDrawKind::Image);
    EXPECT_FLOAT_EQ(images[0].points[0].x, 0.2f);
    EXPECT_FLOAT_EQ(images[0].points[0].y, 0.7f);
    EXPECT_FLOAT_EQ(images[0].points[3].y, 0.7f - 32 / kWidgetScreenH);
    EXPECT_FLOAT_EQ(view->getImageWidth(picture), 64 / kWidgetScreenW);
    EXPECT_FLOAT_EQ(view->getImageHeight(broken), 0.0f);

    view->clearDrawLayersForTests();
    view->drawText(5.0f, -4.0f, "far", 0, false, false, 0xFFFFFFFFu, 0);
    EXPECT_FLOAT_EQ(ofKind(GuiDrawKind::Text)[0].points[0].x, 3.0f);
    EXPECT_FLOAT_EQ(ofKind(GuiDrawKind::Text)[0].points[0].y, -3.0f);
}

TEST_F(GuiWidgets, SlidersKeepTheirDragByNumberAndMapQuartically) {
    float a = 0.0f, b = 0.0f;
    std::vector<std::pair<bool, bool>> dragging;
    auto screen = [&] {
        dragging.push_back({view->slider(a, 0.1f, 0.1f, 0.5f, 0.12f, false, 0.0f, 10.0f, false),
                            view->slider(b, 0.1f, 0.3f, 0.5f, 0.32f, false, 2.0f, 6.0f, true)});
    };
    // A press outside both tracks starts no drag.
    pushLeft(true, 700, 300);
    scriptedFrame(screen);
    pushLeft(false, 700, 300);
    scriptedFrame(screen);
    // Press on the first at its middle (u = 0.5), then move far beyond its end and onto the
    // second while held: the first keeps control and stops at its maximum.
    pushLeft(true, static_cast<int>(0.3f * kWidgetScreenW), 84);
    scriptedFrame(screen);
    EXPECT_NEAR(a, 5.0f, 0.02f);
    platform::pushMouseMove(1000, 235);
    scriptedFrame(screen);
    EXPECT_EQ(a, 10.0f);
    EXPECT_EQ(b, 0.0f);
    pushLeft(false, 1000, 235);
    scriptedFrame(screen);
    const std::vector<std::pair<bool, bool>> expected = {{false, false}, {false, false}, {true, false},
                                                         {true, false},  {false, false}};
    EXPECT_EQ(dragging, expected);
    EXPECT_EQ(view->activeSlider, -1);
    EXPECT_EQ(view->sliderCounter, 0);  // numbered afresh every frame

    // Quartic: half-way along the track gives minimum + 0.0625 of the range ...
    pushLeft(true, static_cast<int>(0.3f * kWidgetScreenW), 238);
    scriptedFrame(screen);
    EXPECT_NEAR(b, 2.0f + 0.0625f * 4.0f, 0.01f);
    pushLeft(false, static_cast<int>(0.3f * kWidgetScreenW), 238);
    scriptedFrame(screen);
    // ... and that value puts the knob in the middle.
    view->clearDrawLayersForTests();
    float value = 2.0f + 0.0625f * 4.0f;
    view->slider(value, 0.1f, 0.3f, 0.5f, 0.32f, false, 2.0f, 6.0f, true);
    const auto rects = ofKind(GuiDrawKind::Rect);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].color, 0xFFB4B4B4u);
    EXPECT_NEAR((rects[1].points[0].x + rects[1].points[1].x) / 2, 0.3f, 1e-5);
    EXPECT_NEAR(rects[1].points[1].x - rects[1].points[0].x, 2 / kWidgetScreenW, 1e-6);
    // An empty rectangle does nothing.
    view->clearDrawLayersForTests();
    EXPECT_FALSE(view->slider(value, 0.5f, 0.1f, 0.5f, 0.2f, false, 0.0f, 1.0f, false));
    EXPECT_EQ(view->queuedCountForTests(), 0);
}

TEST_F(GuiWidgets, FloatSliderFieldTakesATypedNumber) {
    float value = 0.5f;
    std::vector<bool> changed;
    auto screen = [&] { changed.push_back(view->floatSliderField(0.1f, 0.1f, 0.5f, 0.14f, value, 0.0f, 10.0f, false)); };
    // Click into the number box (right of the slider), select all, type, Enter.
    auto typeNumber = [&](const std::string& typed) {
        const int boxX = static_cast<int>(0.5f * kWidgetScreenW) - 20;
        pushLeft(true, boxX, 90);
        pushLeft(false, boxX, 90);
        scriptedFrame(screen);
        pushKey(TestKey::Ctrl, true);
        pushLetter('A', true);
        scriptedFrame(screen);
        pushLetter('A', false);
        pushKey(TestKey::Ctrl, false);
        platform::pushText(typed);
        scriptedFrame(screen);
        pushKey(TestKey::Enter, true);
        scriptedFrame(screen);
        pushKey(TestKey::Enter, false);
        scriptedFrame(screen);
    };
    scriptedFrame(screen);
    typeNumber("7.25");
    EXPECT_EQ(value, 7.25f);
    EXPECT_EQ(changed, (std::vector<bool>{false, false, false, false, true, false}));
    // Something that is not a number gives 0.
    typeNumber("nan");
    EXPECT_EQ(value, 0.0f);
    typeNumber("x1");
    EXPECT_EQ(value, 0.0f);
}

TEST_F(GuiWidgets, LinesCirclesQuadsAndTheTextureSum) {
    // A line is hit closer than 0.003 of the screen, never beyond its ends; a click on it
    // is a release with input on.
    struct Case {
        int x, y;
        bool released, input, over, clicked;
    };
    const Case cases[] = {
        {512, 385, true, true, true, true},    {512, 387, true, true, false, false},
        {980, 384, true, true, false, false},  {512, 384, false, true, true, false},
        {512, 384, true, false, true, false},
    };
    for (const Case& c : cases) {
        mouse(c.x, c.y, false, c.released);
        view->inputEnabled = c.input;
        EXPECT_EQ(view->isMouseOverLine(0.1f, 0.5f, 0.9f, 0.5f), c.over) << c.x << "," << c.y;
        EXPECT_EQ(view->isLineClicked(0.1f, 0.5f, 0.9f, 0.5f), c.clicked) << c.x << "," << c.y;
    }
    view->inputEnabled = true;

    LoadedTexture* picture = makeTexture(8, 8, 0xFFFFFFFFu);
    GuiVertex corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = GuiVertex{float(i), float(2 * i), 0.0f, 0xFF000000u + unsigned(i), 0.0f, 1.0f};
    view->drawQuad(picture, corners);
    view->drawCircle(0.4f, 0.6f, 0.05f, 0xFF00FF00u);
    view->drawTextLeft(0.2f, 0.3f, "left", 2, 0xFF0000FFu);
    const auto queued = view->queuedCommandsForTests(0);
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].kind, GuiDrawKind::Vertices);
    EXPECT_EQ(queued[0].texture, picture);
    EXPECT_EQ(queued[0].vertices[3].y, 6.0f);
    EXPECT_EQ(queued[0].vertices[2].colour, 0xFF000002u);
    EXPECT_EQ(queued[1].kind, GuiDrawKind::Circle);
    EXPECT_FLOAT_EQ(queued[1].points[1].x, 0.05f);
    EXPECT_EQ(queued[1].color, 0xFF00FF00u);
    EXPECT_EQ(queued[2].kind, GuiDrawKind::Text);
    EXPECT_FALSE(queued[2].centerX);
    EXPECT_TRUE(queued[2].centerY);
    EXPECT_EQ(queued[2].font, 2);

    // The debug sum of the texture store.
    const int64_t before = view->getTextureMemory();
    LoadedTexture* tick = view->lookForTexture("ui/checkbox.png", true, "graphics/default.png");
    ASSERT_TRUE(tick->getD3DTexture(false));
    EXPECT_GT(tick->byteCount, 16 * 16 * 4 - 1);
    EXPECT_EQ(view->getTextureMemory(), before + tick->byteCount);
    tick->release();
}

} // namespace

namespace {

// What the play driver aims at: each clickable widget's rectangle in pixels under its
// label, the frame's list taking over at the GUI pass, nothing kept while recording is off.
TEST_F(GuiWidgets, ClickableRegionsAreRecordedOnlyWhileOnAndTurnOverAtTheGuiPass) {
    auto screen = [&] {
        view->textButton(0.1f, 0.1f, 0.2f, 0.15f, "Trade", 0, true, 0, true, false, 0xFFFFFFFFu, "", 0);
        view->checkbox(0.1f, 0.2f, 0.12f, 0.22f, false, "", "Show helmet", 0, 0xFFFFFFFFu);
        LoadedTexture* picture = makeTexture(4, 4, 0xFF808080u);
        picture->requestedPath = "gui/splus0.png";
        view->imageButton(0.5f, 0.5f, 0.55f, 0.55f, picture, nullptr, "", false, true);
        view->iconButton(0.6f, 0.5f, 0.65f, 0.55f, picture, 0, true, "Close");
        view->menuButton(0.4f, 0.7f, 0.6f, 0.75f, "New Game", 0, 0xFFFFFFFFu, 0xFFFFFFFFu, "", "");
    };
    // Off (the game without the driver): nothing is noted.
    screen();
    frame();
    EXPECT_FALSE(view->recordingClickRegions());
    EXPECT_TRUE(view->lastFrameClickRegions().empty());

    view->setRecordingClickRegions(true);
    screen();
    EXPECT_TRUE(view->lastFrameClickRegions().empty()) << "the frame is not drawn yet";
    const uint64_t passes = view->guiPassCount();
    frame();
    EXPECT_EQ(view->guiPassCount(), passes + 1);
    const auto& regions = view->lastFrameClickRegions();
    ASSERT_EQ(regions.size(), 5u);
    const std::vector<std::string> labels = {regions[0].label, regions[1].label, regions[2].label, regions[3].label,
                                             regions[4].label};
    EXPECT_EQ(labels, (std::vector<std::string>{"Trade", "Show helmet", "gui/splus0.png", "Close", "New Game"}));
    // Pixels of the 1024 x 768 view.
    EXPECT_EQ(regions[0].x1, 102);
    EXPECT_EQ(regions[0].y1, 77);
    EXPECT_EQ(regions[0].x2, 205);
    EXPECT_EQ(regions[0].y2, 115);
    EXPECT_EQ(regions[4].y1, 538);
    EXPECT_LE(regions[4].x1, 410);  // widened to its label when narrower
    EXPECT_GE(regions[4].x2, 614);

    // A frame without widgets leaves an empty list; switching off forgets everything.
    frame();
    EXPECT_TRUE(view->lastFrameClickRegions().empty());
    screen();
    view->setRecordingClickRegions(false);
    frame();
    EXPECT_TRUE(view->lastFrameClickRegions().empty());
}

} // namespace
