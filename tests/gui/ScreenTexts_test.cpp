// The screen texts with scripted keys and mouse, each frame presented by the window itself
// (its queued GUI is read just before it is drawn): fade speeds for one and several texts,
// forward and back by buttons and keys during and outside a cross-fade, the close after the
// last text, the picture kept for texts in a row that share it, the portrait quad, and the
// world's sound categories waiting while the texts show.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GuiObjectFixture.h"
#include "singleplayer/FrameRender.h"
#include "sound/SoundEngine.h"
#include "support/SoundsForTests.h"

namespace guiobjecttest {
namespace {

// Windows virtual-key codes for pressKeyForTests; the cross-fade test shows Space, Enter and Right
// stepping forward and Left and Backspace stepping back.
constexpr int kSpace = 0x20, kEnter = 0x0D, kRight = 0x27, kLeft = 0x25, kBackspace = 0x08;
// The buttons' centres in pixels (64 px each at the bottom centre of 1024 x 768).
constexpr int kForwardX = 512 + 16 + 32, kBackwardX = 512 - 80 + 32, kButtonY = 768 - 96 + 32;

class ScreenTextsWindow : public GuiObjectFixture {
protected:
    void SetUp() override {
        GuiObjectFixture::SetUp();
        if (HasFatalFailure()) return;
        writeContent("pics/hall.png", testsupport::solidPng(512, 256, 90, 90, 90, 255));
        writeContent("pics/field.png", testsupport::solidPng(256, 256, 30, 160, 30, 255));
        writeContent("graphics/portraits/sage.png", testsupport::solidPng(8, 8, 200, 200, 200, 255));
        // Copies each layer's queued commands just before the window draws its GUI; find()
        // searches these copies, and frame() empties them first, so only what the latest frame
        // queued is seen.
        setBeforeGuiHookForTests([this](View& v) {
            for (int l = 0; l < 3; ++l) queued[l] = v.queuedCommandsForTests(l);
        });
    }
    // The hook is removed first so no later draw writes into this fixture; closeScreenTexts then
    // gives back what the texts still hold, as the portrait test checks for the portrait.
    void TearDown() override {
        setBeforeGuiHookForTests(nullptr);
        gui->closeScreenTexts(texts);
        GuiObjectFixture::TearDown();
    }

    void add(const std::string& words, const std::string& picture, const std::string& portrait = "") {
        SinglePlayer::ScreenText t;
        t.text = words;
        t.secondText = picture;
        t.first = 0.5;   // the text box half the picture's width
        t.second = 0.25; // a quarter down the picture
        // The text's colour: the fade test expects its low 24 bits, 0x102030, with the alpha
        // replaced by the fade times 255, e.g. a fade of 0.2 gives 51 << 24.
        t.number = static_cast<int32_t>(0xFF102030u);
        t.thirdText = portrait;
        // third and fourth place the portrait's centre a quarter across and half down the picture,
        // and fifth scales it; the portrait test traces these numbers.
        t.third = 0.25;
        t.fourth = 0.5;
        t.fifth = 2.0;
        texts.push_back(t);
    }
    // One frame of the window; a key pressed or a left press at the pixel when asked.
    void frame(float seconds, int key = 0, int pressX = -1) {
        // Without this, commands from an earlier frame that presented nothing would still be
        // found.
        for (auto& l : queued) l.clear();
        if (key) view->pressKeyForTests(key);
        if (pressX >= 0) {
            setMouse(pressX, kButtonY);
            view->leftPressed = true;
        } else {
            // The mouse is moved off both buttons so a frame without a press never hovers one.
            setMouse(0, 0);
        }
        gui->renderScreenTexts(texts, seconds);
        // Press and key last one frame only; left set, the next frame would step again.
        view->leftPressed = false;
        if (key) view->keys[static_cast<size_t>(key)] = false;
    }
    // Returns the first match across layers 0 to 2; an empty words matches any command of that
    // kind.
    std::optional<GuiDrawCommand> find(GuiDrawKind kind, const std::string& words = "") const {
        for (const auto& l : queued)
            for (const GuiDrawCommand& c : l)
                if (c.kind == kind && (words.empty() || c.text == words)) return c;
        return std::nullopt;
    }
    bool shows(const std::string& words) const { return find(GuiDrawKind::Text, words).has_value(); }
    // shownTime serves as the text's opacity, from 0 to 1.
    double fade(size_t i) const { return texts[i].shownTime; }

    std::vector<SinglePlayer::ScreenText> texts;
    std::vector<GuiDrawCommand> queued[3];
};

TEST_F(ScreenTextsWindow, OneTextFadesInOverTwoAndAHalfSecondsSeveralInOne) {
    struct Case {
        int count;
        double afterHalfSecond;
        float secondsToFull;
    };
    // One text fades at 0.4 per second (0.5 s gives 0.2, full after 2.5 s); several fade at 1 per
    // second (0.5 s gives 0.5, full after 1 s).
    const Case cases[] = {{1, 0.2, 2.5f}, {3, 0.5, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Clears the window and the list left by the previous case.
        gui->closeScreenTexts(texts);
        for (int i = 0; i < c.count; ++i) add("Text " + std::to_string(i), "pics/hall.png");
        frame(0.5f);
        EXPECT_NEAR(fade(0), c.afterHalfSecond, 1e-6);
        const std::optional<GuiDrawCommand> picture = find(GuiDrawKind::Image);
        ASSERT_TRUE(picture);
        EXPECT_NEAR(picture->alpha, c.afterHalfSecond, 1e-6);
        const std::optional<GuiDrawCommand> words = find(GuiDrawKind::Text, "Text 0");
        ASSERT_TRUE(words);
        // The alpha is truncated: 0.5 * 255 = 127.5 becomes 127, giving 0x7F102030.
        EXPECT_EQ(words->outlineColor, (static_cast<uint32_t>(c.afterHalfSecond * 255.0) << 24) | 0x102030u);
        EXPECT_EQ(words->font, 5);
        // The extra 0.01 s takes the fade past 1, which is held at exactly 1; reaching full
        // opacity alone does not move on to the next text.
        frame(c.secondsToFull - 0.5f + 0.01f);
        EXPECT_DOUBLE_EQ(fade(0), 1.0);
        EXPECT_FALSE(shows("Text 1"));
    }
}

TEST_F(ScreenTextsWindow, ThePictureIsCentredAndTheTextPlacedByItsFactors) {
    add("Long ago", "pics/hall.png");
    frame(0.1f);
    const std::optional<GuiDrawCommand> picture = find(GuiDrawKind::Image);
    ASSERT_TRUE(picture);
    // The 512 x 256 picture is centred on 1024 x 768: left at (1024 - 512) / 2 = 256, top at (768
    // - 256) / 2 = 256.
    EXPECT_NEAR(picture->points[0].x * 1024.0f, 256.0f, 0.01f);
    EXPECT_NEAR((1.0f - picture->points[0].y) * 768.0f, 256.0f, 0.01f);  // image points count y upward
    const std::optional<GuiDrawCommand> words = find(GuiDrawKind::Text, "Long ago");
    ASSERT_TRUE(words);
    EXPECT_NEAR(words->points[0].x * 1024.0f, 384.0f, 0.01f);  // 256 px wide, centred
    EXPECT_NEAR(words->points[1].x * 1024.0f, 640.0f, 0.01f);
    EXPECT_NEAR(words->points[0].y * 768.0f, 320.0f, 0.01f);  // 64 px below the top
    EXPECT_FALSE(find(GuiDrawKind::Vertices)) << "no portrait without a name";
    // The queued commands are captured only when the window presents, so a present must have
    // happened.
    EXPECT_GT(device->presentCount(), 0);
}

TEST_F(ScreenTextsWindow, ForwardFadesTheLastTextOutAndCloses) {
    add("Only", "pics/hall.png");
    frame(3.0f);
    EXPECT_TRUE(find(GuiDrawKind::Image));
    // Forward on the last text starts a fade-out instead of closing at once.
    frame(0.0f, kSpace);
    EXPECT_TRUE(gui->screenTextTransition);
    frame(2.0f);
    // Fading out from 1 at 0.4 per second: 1 - 2.0 * 0.4 = 0.2.
    EXPECT_NEAR(fade(0), 0.2, 1e-6);
    ASSERT_EQ(texts.size(), 1u);
    // A further 0.6 s takes the fade below zero, so the texts close and the index, transition,
    // picture and path are all reset.
    frame(0.6f);
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(gui->screenTextIndex, 0);
    EXPECT_FALSE(gui->screenTextTransition);
    EXPECT_EQ(gui->screenTextPicture, nullptr);
    EXPECT_TRUE(gui->screenTextPicturePath.empty());
}

TEST_F(ScreenTextsWindow, ForwardAndBackDuringAndOutsideACrossFade) {
    struct Step {
        const char* what;
        float seconds;
        int key;
        int pressX;
        int index;
        bool transition;
    };
    add("One", "pics/hall.png");
    add("Two", "pics/hall.png");
    add("Three", "pics/field.png");
    // With three texts the fade runs at 1 per second, so 1.0 s shows the first in full; during a
    // cross-fade the index stays on the outgoing text until it has faded out.
    const Step steps[] = {
        {"shown", 1.0f, 0, -1, 0, false},
        {"back at the first: nothing", 0.1f, kLeft, -1, 0, false},
        {"forward by Enter", 0.0f, kEnter, -1, 0, true},
        {"the cross-fade runs", 0.25f, 0, -1, 0, true},
        {"forward during it jumps on", 0.0f, 0, kForwardX, 1, true},
        {"backward cancels the fade", 0.0f, kBackspace, -1, 1, false},
        {"backward by button goes back", 0.0f, 0, kBackwardX, 0, false},
        {"forward by Right", 0.0f, kRight, -1, 0, true},
        {"the first fades out", 1.1f, 0, -1, 1, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        frame(s.seconds, s.key, s.pressX);
        EXPECT_EQ(gui->screenTextIndex, s.index);
        EXPECT_EQ(gui->screenTextTransition, s.transition);
        // Jumping on during a cross-fade leaves the text after the new one unfaded.
        if (std::string(s.what) == "forward during it jumps on") {
            EXPECT_DOUBLE_EQ(fade(2), 0.0);
        }
        // Going back leaves the now current text fully shown rather than fading it in.
        if (std::string(s.what).rfind("backward", 0) == 0) {
            EXPECT_DOUBLE_EQ(fade(gui->screenTextIndex), 1.0);
        }
    }
    EXPECT_TRUE(shows("Two"));
    EXPECT_FALSE(shows("One"));
}

TEST_F(ScreenTextsWindow, TextsInARowKeepTheirSharedPicture) {
    add("One", "pics/hall.png");
    add("Two", "pics/hall.png");
    add("Three", "pics/field.png");
    frame(1.0f);
    LoadedTexture* hall = gui->screenTextPicture;
    ASSERT_NE(hall, nullptr);
    // The count of references held on the shared picture, compared again once the second text is
    // current.
    const int held = hall->referenceCount;
    frame(0.0f, kSpace);
    frame(0.5f);  // both drawn during the cross-fade: one picture
    frame(1.0f);  // now on the second
    ASSERT_EQ(gui->screenTextIndex, 1);
    EXPECT_EQ(gui->screenTextPicture, hall);
    // The same pointer and count show the picture was kept rather than loaded again for the second
    // text.
    EXPECT_EQ(hall->referenceCount, held);
    frame(0.0f, kSpace);
    frame(1.1f);
    ASSERT_EQ(gui->screenTextIndex, 2);
    EXPECT_NE(gui->screenTextPicture, hall);
    // Moving to the field picture gives one reference to the hall picture back.
    EXPECT_EQ(hall->referenceCount, held - 1);
}

TEST_F(ScreenTextsWindow, ThePortraitIsAQuadWithoutItsTopRows) {
    add("The sage speaks", "pics/hall.png", "sage.png");
    // 2.5 s is a full fade for a single text, so the quad's colour is opaque white.
    frame(2.5f);
    const std::optional<GuiDrawCommand> quad = find(GuiDrawKind::Vertices);
    ASSERT_TRUE(quad);
    ASSERT_NE(texts[0].portrait, nullptr);
    EXPECT_EQ(quad->texture, texts[0].portrait);
    // add() named only "sage.png"; the portrait is requested under graphics/portraits/.
    EXPECT_EQ(texts[0].portrait->requestedPath, "graphics/portraits/sage.png");
    // 90 x 141 px times the scale 2 times 1.5, centred a quarter across and half down.
    const float width = quad->vertices[1].x - quad->vertices[0].x;
    const float height = quad->vertices[2].y - quad->vertices[0].y;
    EXPECT_NEAR(width, 270.0f, 0.01f);
    EXPECT_NEAR(height, 423.0f, 0.01f);
    // Vertices are in pixels with y downward: a quarter across the 512 px picture is 128 px right
    // of its left edge at 256, half down the 256 px picture is 128 px below its top at 256.
    EXPECT_NEAR((quad->vertices[0].x + quad->vertices[1].x) * 0.5f, 256.0f + 128.0f, 0.01f);
    EXPECT_NEAR((quad->vertices[0].y + quad->vertices[2].y) * 0.5f, 256.0f + 128.0f, 0.01f);
    // The quad samples from this v to 1, leaving the texture's top rows out.
    EXPECT_FLOAT_EQ(quad->vertices[0].v, 0.21484375f);
    EXPECT_FLOAT_EQ(quad->vertices[2].v, 1.0f);
    EXPECT_FLOAT_EQ(quad->vertices[1].u, 1.0f);
    EXPECT_EQ(quad->vertices[0].colour, 0xFFFFFFFFu);
    LoadedTexture* portrait = texts[0].portrait;
    const int held = portrait->referenceCount;
    // Closing gives back the portrait's reference.
    gui->closeScreenTexts(texts);
    EXPECT_EQ(portrait->referenceCount, held - 1) << "the portrait is given back at the close";
}

TEST_F(ScreenTextsWindow, SoundCategoriesWaitWhileTheTextsShowAndResumeAtTheClose) {
    // One looping sound on each category's bus (0 ambient, 1 default, 2 top, 3 gui).
    const char* const buses[] = {"ambient", "ingame", "top", "gui"};
    // Registers one playable sound on each bus, named after the bus so the four can be told apart.
    for (const char* bus : buses) testsupport::playableSoundsForTests({std::string("screentexts_") + bus}, bus);
    std::vector<int32_t> sounds;
    for (const char* bus : buses)
        sounds.push_back(getSoundEngine().playSound(std::string("screentexts_") + bus, true, 1.0f, 1.0f));
    // Lets the engine take up the new sounds before any category is searched.
    testsupport::updateSoundsForTests();
    // Finds the test's sound by id in the category's list and checks its voice's pause matches the
    // sound's own flag.
    auto paused = [&](int category) {
        for (const auto& sound : getSoundEngine().category(category))
            if (sound->id == sounds[static_cast<size_t>(category)]) {
                EXPECT_EQ(sound->voice->paused(), sound->paused) << "the voice follows its sound";
                return sound->paused;
            }
        ADD_FAILURE() << "sound of category " << category << " is gone";
        return false;
    };
    // While texts show, only category 0 keeps playing; categories 1 to 3 are paused.
    auto expectPaused = [&](const char* when, bool worldSounds) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(paused(0)) << "the ambient sounds play on";
        for (int category = 1; category <= 3; ++category) EXPECT_EQ(paused(category), worldSounds) << category;
    };

    add("First", "pics/hall.png");
    add("Second", "pics/field.png");
    frame(1.0f);
    expectPaused("the first text", true);
    frame(0.0f, kSpace);
    // 1.5 s finishes the 1-per-second cross-fade, so the second text is current.
    frame(1.5f);
    ASSERT_EQ(gui->screenTextIndex, 1);
    expectPaused("the second text", true);
    frame(0.0f, kSpace);
    // The last text fades out and the texts close, which resumes the paused categories.
    frame(1.5f);
    ASSERT_TRUE(texts.empty());
    expectPaused("closed after the last text", false);
    // Releases the looping sounds so they do not outlive the test.
    getSoundEngine().releaseAll();
}

} // namespace
} // namespace guiobjecttest
