// The menu's settings pages on the scripted view at 1024 x 768 (font scale 1, so scaled
// pixels are pixels): the options page's four bars (made on the first frame in layer 2,
// let go however the page is left), the volume rule, ranges and resets with the sound
// engine's real voice, the font rebuild only on a real change, the running game's
// difficulty; the key-bindings page's 17 rows and its capture by key, mouse button or
// Esc; the difficulty chooser; and the skill-point rows' click rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "frontend/GameMenu.h"
#include "graphics/GuiFixture.h"
#include "graphics/KeyCodes.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/MusicController.h"
#include "sound/SoundEngine.h"
#include "support/PictureFiles.h"
#include "support/SoundsForTests.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"

namespace optionpagestest {

// Pixel places of the page at font scale 1 on 1024 x 768: the column's first row is 100
// pixels above the centre (y 284).
constexpr int kCentreX = 512;
constexpr int kBackX = 480, kBackY = 294;
constexpr int kSettingRowTop[4] = {324, 359, 394, 429};  // text size, reading speed, sound, music
constexpr int kResetX = 700;
constexpr int kKeyBindingsButtonY = 479;
constexpr int kChooserButtonsY = 544;                     // the difficulty row during play
constexpr int kChooserCentresX[4] = {392, 512, 612, 732}; // -1, 0, 1, 2
constexpr int kBindingRowCentre0 = 334;                   // 20 apart
constexpr int kAttributeRowTop0 = 404;                    // 40 apart
constexpr int kCreateCharacterY = 634;

class OptionPagesTest : public guitest::GuiFixture {
protected:
    void SetUp() override {
        root_ = testsupport::makeTempFolder("tallowfen-options-");
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        std::filesystem::create_directories(root_ + "/mainmod/graphics");
        testsupport::writeFile(root_ + "/mainmod/graphics/default.png", testsupport::solidPng(4, 4, 10, 200, 30, 255));
        testsupport::activateMainModForTests();
        getModConfig().loadModSettings();
        getModConfig().hardDescription = "Foes hit hard.";
        getModConfig().agilityDescription = "Quick on the feet.";

        Options& o = getOptions();
        savedBindings_ = o.keyBindings;
        savedSound_ = o.soundVolume;
        savedMusic_ = o.musicVolume;
        savedSpeed_ = o.readingSpeed;
        for (int i = 0; i < kKeyBindingCount; ++i) o.keyBindings[static_cast<size_t>(i)] = Options::kKeyBindingDefaults[i];
        o.soundVolume = 1.0;
        o.musicVolume = 1.0;
        o.readingSpeed = 115;
        savedDifficulty_ = getSinglePlayer().getDifficulty();

        GuiFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FLOAT_EQ(view->getFontScale(), 1.0f);
        menu = std::make_unique<GameMenu>();
        view->setMouseForTests(0, 0);
    }

    void TearDown() override {
        if (menu) menu->releaseOptionSliders();
        menu.reset();
        GuiFixture::TearDown();
        Options& o = getOptions();
        o.keyBindings = savedBindings_;
        o.soundVolume = savedSound_;
        o.musicVolume = savedMusic_;
        o.readingSpeed = savedSpeed_;
        o.fontScale = 0.5;
        getSinglePlayer().setDifficulty(savedDifficulty_);
        getModConfig().initializeMod(ModInfo());
        std::filesystem::current_path(oldCwd_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // One menu frame as the session runs it: window events in, the page in the menu's
    // draw layer with input on, the GUI pass (which draws the bars and hands them the
    // mouse), the input frame closed. The page's commands and tooltip are kept.
    void menuFrame(void (*page)(GameMenu&)) {
        view->pumpMessages();
        view->setInputEnabled(true);
        view->drawLayer = 1;
        page(*menu);
        view->drawLayer = 0;
        commands = view->queuedCommandsForTests(1);
        const std::vector<GuiDrawCommand> top = view->queuedCommandsForTests(2);
        commands.insert(commands.end(), top.begin(), top.end());
        tooltip = view->tooltip;
        frame();
        view->endInputFrame();
    }
    // A left click at a pixel: pressed in one frame, released in the next.
    void click(void (*page)(GameMenu&), int x, int y) {
        pushLeft(true, x, y);
        menuFrame(page);
        pushLeft(false, x, y);
        menuFrame(page);
    }
    void pressLetter(void (*page)(GameMenu&), char letter) {
        pushLetter(letter, true);
        menuFrame(page);
        pushLetter(letter, false);
        menuFrame(page);
    }
    void pressEscape(void (*page)(GameMenu&)) {
        pushKey(TestKey::Escape, true);
        menuFrame(page);
        pushKey(TestKey::Escape, false);
    }

    // The middles of a skill-point row's buttons: the value stands 110 pixels right of the
    // row's x (412), or after the widest label, and the minus 30 pixels after the value's
    // place, or after a digit's width.
    int minusX() const {
        float labels = 110.0f;
        for (const char* label : {"Strength", "Dexterity", "Agility", "Constitution", "Intelligence"})
            labels = std::max(labels, view->getTextWidth(label, kDisplayFont) * 1024 + 10.0f);
        const float value = std::max(30.0f, view->getTextWidth("8", kDisplayFont) * 1024 + 10.0f);
        return static_cast<int>(412.0f + labels + value) + 16;
    }
    int plusX() const { return minusX() + 32; }
    // The middle of a difficulty button of the row as the last frame drew it (the row is
    // spread out when the names are wider than their places); the places made for narrower
    // names when the row was not drawn.
    int chooserX(int button) const {
        static const char* const kNames[4] = {"Adventurer", "Champion", "Warlord", "Guardian"};
        for (const GuiDrawCommand& c : commands)
            if (c.kind == GuiDrawKind::Text && c.text.size() > 1 && c.text.substr(1) == kNames[button] &&
                c.outlineColor != 0xFF000000u)
                return static_cast<int>(c.points[0].x * 1024);
        return kChooserCentresX[button];
    }

    // The texts of the last frame, in drawing order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const GuiDrawCommand& c : commands)
            if (c.kind == GuiDrawKind::Text) out.push_back(c.text);
        return out;
    }
    bool drew(const std::string& text) const {
        const std::vector<std::string> all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // The text as drawn over its shadow (the last drawing of it).
    const GuiDrawCommand* textCommand(const std::string& text) const {
        const GuiDrawCommand* found = nullptr;
        for (const GuiDrawCommand& c : commands)
            if (c.kind == GuiDrawKind::Text && c.text == text) found = &c;
        return found;
    }
    std::array<ScrollBar*, 4> bars() const {
        return {menu->textSizeBar, menu->readingSpeedBar, menu->soundVolumeBar, menu->musicVolumeBar};
    }
    void expectNoBars() const {
        for (ScrollBar* bar : bars()) EXPECT_EQ(bar, nullptr);
        EXPECT_TRUE(view->scrollBars.empty());
    }

    std::unique_ptr<GameMenu> menu;
    std::vector<GuiDrawCommand> commands;
    std::string tooltip;

private:
    std::string root_;
    std::filesystem::path oldCwd_;
    std::array<int32_t, kKeyBindingCount> savedBindings_{};
    double savedSound_ = 1.0, savedMusic_ = 1.0;
    int32_t savedSpeed_ = 115;
    int32_t savedDifficulty_ = 0;
};

// ---- options page ----

TEST_F(OptionPagesTest, BarsAppearOnTheFirstFrameInLayerTwoAndGoHoweverThePageIsLeft) {
    enum class Leave { BackButton, Escape, KeyBindings };
    struct Case {
        Leave leave;
        bool inGame;
        int32_t expectedPage;
    };
    const Case cases[] = {
        {Leave::BackButton, false, TitleMain}, {Leave::BackButton, true, PauseMain},
        {Leave::Escape, false, TitleMain},     {Leave::Escape, true, PauseMain},
        {Leave::KeyBindings, false, KeyBindingsPage}, {Leave::KeyBindings, true, KeyBindingsPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.leave) * 10 + (c.inGame ? 1 : 0));
        menu->page = OptionsPage;
        menu->inGame = c.inGame;
        menu->capturingBinding = "Walk up";  // a capture left open elsewhere
        getOptions().soundVolume = 0.8;
        getOptions().musicVolume = 0.29;  // 0.29 x 100 is a hair below 29 in doubles
        getOptions().readingSpeed = 230;
        menuFrame(renderOptionsPage);

        const std::array<ScrollBar*, 4> made = bars();
        ASSERT_EQ(view->scrollBars.size(), 4u);
        for (ScrollBar* bar : made) {
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->layer, 2);
            EXPECT_NE(std::find(view->scrollBars.begin(), view->scrollBars.end(), bar), view->scrollBars.end());
            EXPECT_TRUE(bar->horizontal);
        }
        EXPECT_EQ(made[0]->getPosition(), 50);
        EXPECT_EQ(made[1]->getPosition(), 230);
        EXPECT_EQ(made[2]->getPosition(), 80);
        EXPECT_EQ(made[3]->getPosition(), 29);
        EXPECT_DOUBLE_EQ(getOptions().musicVolume, 0.29);
        // The bar stays on its row: 30 pixels high, its bottom 30 below the row's top.
        EXPECT_NEAR(made[2]->y2 * 768, kSettingRowTop[2] + 30, 0.01);
        EXPECT_NEAR(made[2]->y1 * 768, kSettingRowTop[2], 0.01);
        // A second frame keeps the same bars.
        menuFrame(renderOptionsPage);
        EXPECT_EQ(bars(), made);

        switch (c.leave) {
        case Leave::BackButton: click(renderOptionsPage, kBackX, kBackY); break;
        case Leave::Escape: pressEscape(renderOptionsPage); break;
        case Leave::KeyBindings: click(renderOptionsPage, kCentreX, kKeyBindingsButtonY); break;
        }
        EXPECT_EQ(menu->page, c.expectedPage);
        expectNoBars();
        EXPECT_FALSE(view->keys[keys::kEscape]);  // the key was taken
        if (c.leave == Leave::KeyBindings) {
            EXPECT_TRUE(menu->capturingBinding.empty());
        }
    }
}

TEST_F(OptionPagesTest, TheLabelsAndTheirPlaces) {
    getOptions().readingSpeed = 160;
    menu->page = OptionsPage;
    menuFrame(renderOptionsPage);
    const char* labels[4] = {"Text size", "Reading speed: 160 words/min", "Sound Volume", "Music Volume"};
    for (int row = 0; row < 4; ++row) {
        const GuiDrawCommand* label = textCommand(labels[row]);
        ASSERT_NE(label, nullptr) << labels[row];
        EXPECT_EQ(label->font, 3);
        EXPECT_EQ(label->outlineColor, 0xFFD6CDBCu);
        // Right-aligned to end 100 + 15 pixels left of the centre, beside its bar.
        const float end = label->points[0].x + view->getTextWidth(labels[row], 3);
        EXPECT_NEAR(end * 1024, kCentreX - 115, 0.5);
        EXPECT_NEAR(label->points[0].y * 768, kSettingRowTop[row] + 15, 0.5);
    }
    EXPECT_TRUE(drew("Reset"));
    EXPECT_TRUE(drew("Change Key Bindings"));
    // The hover help of "Reset".
    view->setMouseForTests(kResetX, kSettingRowTop[1] + 15);
    menuFrame(renderOptionsPage);
    EXPECT_EQ(tooltip, "Reset to default value");
}

// The level a voice applies for a sound volume s: s to the fourth power times the sound's
// own level, the quietest hundredth stretched down to the audibility threshold.
float appliedLevel(double s, float ownLevel) {
    float b = static_cast<float>(s * s * s * s) * ownLevel;
    if (b < 0.01f) b = (b - kAudibilityThreshold) * 0.01f / (0.01f - kAudibilityThreshold);
    return b;
}

TEST_F(OptionPagesTest, TheVolumeRuleRangesAndResetsReachTheSoundEngine) {
    testsupport::playableSoundsForTests({"optiontone", "optionmusic"});
    SoundEngine& engine = getSoundEngine();
    MusicController& music = getMusicController();
    ASSERT_GE(engine.playSound("optiontone", true, 1.0f, 1.0f), 0);
    music.playTrack("optionmusic", true);
    ASSERT_GE(music.overrideTrackId(), 0);
    testsupport::updateSoundsForTests(8);  // the loop has faded in
    const PlayingSound* tone = nullptr;
    for (const auto& sound : engine.category(1))
        if (sound->definitionName == "optiontone") tone = sound.get();
    ASSERT_NE(tone, nullptr);
    const float ownLevel = tone->voice->appliedVolume();
    ASSERT_GE(ownLevel, 0.01f);
    auto musicAskedFor = [&] {
        music.update(true, 0.0);
        return engine.playingSounds().at(music.overrideTrackId()).volume;
    };

    menu->page = OptionsPage;
    menuFrame(renderOptionsPage);
    struct Case {
        int row;          // 2 sound, 3 music
        int position;
        double volume;    // after the next frame's rule
        const char* label;
    };
    const Case cases[] = {
        {2, 4, 0.0, "Sound Volume - off"}, {2, 5, 0.05, "Sound Volume"}, {2, 0, 0.0, "Sound Volume - off"},
        {2, 50, 0.5, "Sound Volume"},      {2, 500, 1.01, "Sound Volume"},
        {3, 4, 0.0, "Music Volume - off"}, {3, 5, 0.05, "Music Volume"}, {3, 70, 0.7, "Music Volume"},
        {3, -3, 0.0, "Music Volume - off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + std::to_string(c.position));
        bars()[static_cast<size_t>(c.row)]->setPosition(c.position);
        menuFrame(renderOptionsPage);
        const double volume = c.row == 2 ? getOptions().soundVolume : getOptions().musicVolume;
        EXPECT_NEAR(volume, c.volume, 1e-12);
        if (c.volume == 0.0) {
            EXPECT_EQ(volume, 0.0);  // exactly silent
        }
        EXPECT_TRUE(drew(c.label));
        if (c.row == 2) {
            testsupport::updateSoundsForTests(1);
            EXPECT_NEAR(tone->voice->appliedVolume(), appliedLevel(c.volume, ownLevel), 1e-6);
            if (c.volume == 0.0) {
                EXPECT_LT(tone->voice->appliedVolume(), kAudibilityThreshold);
            }
        } else {
            EXPECT_NEAR(musicAskedFor(), c.volume * c.volume, 1e-6);
        }
    }

    // Each "Reset": sound 1.0 (position 100), music 1.0 (100), reading speed 115.
    bars()[1]->setPosition(300);
    click(renderOptionsPage, kResetX, kSettingRowTop[2] + 15);
    click(renderOptionsPage, kResetX, kSettingRowTop[3] + 15);
    click(renderOptionsPage, kResetX, kSettingRowTop[1] + 15);
    EXPECT_EQ(getOptions().soundVolume, 1.0);
    EXPECT_EQ(getOptions().musicVolume, 1.0);
    EXPECT_EQ(getOptions().readingSpeed, 115);
    EXPECT_EQ(bars()[2]->getPosition(), 100);
    EXPECT_EQ(bars()[3]->getPosition(), 100);
    EXPECT_EQ(bars()[1]->getPosition(), 115);
    testsupport::updateSoundsForTests(1);
    EXPECT_NEAR(tone->voice->appliedVolume(), ownLevel, 1e-6);
    EXPECT_NEAR(musicAskedFor(), 1.0, 1e-6);

    music.setMapMusic("");
    engine.releaseAll();
    music.update(true, 0.0);
}

TEST_F(OptionPagesTest, ReadingSpeedStaysBetween50And400) {
    struct Case {
        int32_t stored;  // the option as the page finds it
        int asked;       // then a bar position asked for
        int32_t expected;
    };
    const Case cases[] = {{115, 10, 50}, {115, 1000, 400}, {115, 50, 50}, {115, 400, 400}, {0, 200, 200}};
    for (const Case& c : cases) {
        getOptions().readingSpeed = c.stored;
        menu->page = OptionsPage;
        menuFrame(renderOptionsPage);
        EXPECT_GE(getOptions().readingSpeed, 50);  // a stored value out of range is brought in
        bars()[1]->setPosition(c.asked);
        menuFrame(renderOptionsPage);
        EXPECT_EQ(getOptions().readingSpeed, c.expected);
        EXPECT_TRUE(drew("Reading speed: " + std::to_string(c.expected) + " words/min"));
        menu->releaseOptionSliders();
    }
}

TEST_F(OptionPagesTest, FontsAreRebuiltOnlyWhenTheTextSizeChanges) {
    menu->page = OptionsPage;
    menuFrame(renderOptionsPage);
    menuFrame(renderOptionsPage);  // the page's texts are now cached
    ASSERT_FALSE(view->textTexturesForTests().empty());
    ScrollBar* bar = menu->textSizeBar;

    // The same scale: no rebuild (the cached texts stay).
    onTextSizeChanged(50);
    bar->setPosition(50);
    EXPECT_FALSE(view->textTexturesForTests().empty());
    EXPECT_FLOAT_EQ(view->getFontScale(), 1.0f);

    // A new scale: the option takes it and the fonts are rebuilt for it. (Above the middle
    // this 1024-pixel-wide window keeps the middle's scale: the screens have no more room.)
    bar->setPosition(20);
    EXPECT_DOUBLE_EQ(getOptions().fontScale, 0.2);
    EXPECT_TRUE(view->textTexturesForTests().empty());
    EXPECT_NEAR(view->getFontScale(), 1.0f - 0.3f * 0.7f, 1e-5);
    EXPECT_EQ(view->fontForTests(5).pixelSize, static_cast<int>(view->getFontScale() * 30));

    // "Reset" (across, its place follows the smaller scale; down, it stays on the text-size
    // bar, which keeps the place the page opened with at scale 1): 0.5 and the fonts of 0.5
    // again.
    menuFrame(renderOptionsPage);
    const float s = view->getFontScale();
    const int resetX = static_cast<int>(1024 * (0.5f + 150.0f / 1024 + 40.0f * s / 1024));
    const int rowTop = static_cast<int>(768 * (0.5f - 60.0f / 768));
    EXPECT_EQ(static_cast<int>(768 * bar->y2), rowTop + 30);
    click(renderOptionsPage, resetX, rowTop + 20);
    EXPECT_EQ(getOptions().fontScale, 0.5);
    EXPECT_FLOAT_EQ(view->getFontScale(), 1.0f);
    EXPECT_EQ(bar->getPosition(), 50);
    EXPECT_EQ(menu->textSizeBar, bar);
}

TEST_F(OptionPagesTest, TheDifficultyRowChangesTheRunningGameAndIsAbsentOnTheTitle) {
    getSinglePlayer().setDifficulty(0);
    menu->page = OptionsPage;
    menu->inGame = false;
    menu->difficulty = 2;
    menuFrame(renderOptionsPage);
    EXPECT_FALSE(drew("Combat difficulty:"));
    EXPECT_FALSE(drew(">Champion"));
    click(renderOptionsPage, chooserX(2), kChooserButtonsY);
    EXPECT_EQ(getSinglePlayer().getDifficulty(), 0);

    menu->inGame = true;
    view->setMouseForTests(0, 0);
    menuFrame(renderOptionsPage);
    EXPECT_TRUE(drew("Combat difficulty:"));
    EXPECT_EQ(menu->difficulty, 0);  // the working copy follows the running game
    for (const char* text : {" Adventurer", ">Champion", " Warlord", " Guardian"}) EXPECT_TRUE(drew(text)) << text;
    EXPECT_EQ(textCommand(">Champion")->outlineColor, 0xFFFFFFFFu);
    EXPECT_EQ(textCommand(" Warlord")->outlineColor, 0xFFC8C8C8u);

    // Hovering "Warlord" shows its help; a click makes the running game hard at once.
    view->setMouseForTests(chooserX(2), kChooserButtonsY);
    menuFrame(renderOptionsPage);
    EXPECT_TRUE(drew("Foes hit hard."));
    click(renderOptionsPage, chooserX(2), kChooserButtonsY);
    EXPECT_EQ(getSinglePlayer().getDifficulty(), 1);
    menuFrame(renderOptionsPage);
    EXPECT_TRUE(drew(">Warlord"));
    click(renderOptionsPage, chooserX(0), kChooserButtonsY);
    EXPECT_EQ(getSinglePlayer().getDifficulty(), -1);
}

// The four names of the row are wider in our face than their places: they stand side by
// side without touching, and the options page passes the layout check.
TEST_F(OptionPagesTest, TheDifficultyRowsNamesStandApart) {
    view->setRecordingClickRegions(true);
    getSinglePlayer().setDifficulty(0);
    menu->page = OptionsPage;
    menu->inGame = true;
    menuFrame(renderOptionsPage);
    menuFrame(renderOptionsPage);
    EXPECT_EQ(layoutFaultsOfLastFrame(), "");
    for (int i = 0; i + 1 < 4; ++i) EXPECT_LT(chooserX(i), chooserX(i + 1)) << i;
}

TEST_F(OptionPagesTest, TheColumnChooserStacksItsButtonsAndMovesDown) {
    struct Case {
        int button;
        int32_t value;
    };
    const Case cases[] = {{0, -1}, {3, 2}, {1, 0}, {2, 1}};
    const float x = 0.3f;
    const int buttonX = static_cast<int>(1024 * x) + 50;
    auto chooser = +[](GameMenu& m) {
        float y = 0.2f;
        m.drawDifficultyChooser(false, 0.3f, y);
        EXPECT_NEAR(y * 768, 0.2f * 768 + 30 + 160, 0.01);
    };
    for (const Case& c : cases) {
        // Buttons start 30 below the caption and stand 40 apart.
        click(chooser, buttonX, static_cast<int>(0.2f * 768) + 30 + 40 * c.button + 10);
        EXPECT_EQ(menu->difficulty, c.value);
    }
    menuFrame(chooser);
    EXPECT_TRUE(drew("Select difficulty level"));
    EXPECT_TRUE(drew(">Warlord"));
    EXPECT_TRUE(drew(" Adventurer"));
}

// The bars belong to the view: when the view is gone before the menu (the window closed
// while the page was open), letting them go touches nothing of it.
TEST_F(OptionPagesTest, BarsOutlivingTheirViewAreLetGoSafely) {
    menu->page = OptionsPage;
    menuFrame(renderOptionsPage);
    ASSERT_NE(menu->soundVolumeBar, nullptr);
    theView = nullptr;
    view.reset();
    menu.reset();  // deletes the bars
    SUCCEED();
}

// ---- key-bindings page ----

struct BindingExpectation {
    const char* label;
    const char* valueName;
    int32_t defaultKey;
    const char* defaultName;
};
constexpr BindingExpectation kBindings[kKeyBindingCount] = {
    {"Open Inventory", "keybindOpenInventory", 9, "TAB"},
    {"Open Quest Log", "keybindOpenJournal", 'Q', "Q"},
    {"Switch to Ranged/Melee", "keybindSwitchWeapon", 'E', "E"},
    {"Show Map", "keybindOpenMap", 'M', "M"},
    {"Pause Combat", "keybindPauseCombat", 0x20, "SPACE"},
    {"Toggle item highlights", "keybindToggleHighlights", 0x14, "CAPS LOCK"},
    {"Highlight Items", "keybindHighlightItems", 0x11, "CTRL"},
    {"Walk up", "keybindWalkUp", 'W', "W"},
    {"Walk down", "keybindWalkDown", 'S', "S"},
    {"Walk left", "keybindWalkLeft", 'A', "A"},
    {"Walk right", "keybindWalkRight", 'D', "D"},
    {"Quick Save", "keybindQuickSave", 0x7B, "F12"},
    {"Quick Load", "keybindQuickLoad", 0x77, "F8"},
    {"Send Feedback", "keybindFeedback", 'F', "F"},
    {"Split stack of items", "keybindSplitStack", 0x10, "SHIFT"},
    {"Tilt camera up", "keybindTiltCameraUp", 0x21, "PAGE UP"},
    {"Tilt camera down", "keybindTiltCameraDown", 0x22, "PAGE DOWN"},
};

int bindingIndexOf(const char* valueName) {
    for (int i = 0; i < kKeyBindingCount; ++i)
        if (std::string(Options::kKeyBindingNames[i]) == valueName) return i;
    return -1;
}

TEST_F(OptionPagesTest, TheSeventeenRowsShowTheirLabelsAndDefaultKeys) {
    menu->page = KeyBindingsPage;
    menuFrame(renderKeyBindingsPage);
    std::vector<std::string> rows;
    std::vector<float> rowYs;
    for (const GuiDrawCommand& c : commands)
        if (c.kind == GuiDrawKind::Text && c.outlineColor == 0xFFD6CDBCu && c.font == 3) {
            rows.push_back(c.text);
            rowYs.push_back(c.points[0].y);
        }
    ASSERT_EQ(rows.size(), static_cast<size_t>(kKeyBindingCount));
    for (int i = 0; i < kKeyBindingCount; ++i) {
        SCOPED_TRACE(kBindings[i].label);
        EXPECT_EQ(rows[static_cast<size_t>(i)], std::string(kBindings[i].label) + "  " + kBindings[i].defaultName);
        EXPECT_NEAR(rowYs[static_cast<size_t>(i)] * 768, kBindingRowCentre0 + 20 * i, 0.5);
        const int index = bindingIndexOf(kBindings[i].valueName);
        ASSERT_GE(index, 0);
        EXPECT_EQ(Options::kKeyBindingDefaults[index], kBindings[i].defaultKey);
    }
    // Only the four walking rows carry the tip.
    for (int i = 0; i < kKeyBindingCount; ++i) {
        view->setMouseForTests(kCentreX - 4, kBindingRowCentre0 + 20 * i);
        menuFrame(renderKeyBindingsPage);
        const bool walking = std::string(kBindings[i].label).rfind("Walk ", 0) == 0;
        EXPECT_EQ(tooltip, walking ? "TIP: Normally you move with the mouse." : "") << kBindings[i].label;
    }
}

// A walking row's tip lies over no row of the list: its box is clear of every label and key
// the page draws.
TEST_F(OptionPagesTest, AWalkingRowsTipCoversNoOtherRow) {
    view->setRecordingClickRegions(true);
    menu->page = KeyBindingsPage;
    for (int i = 7; i <= 10; ++i) {
        SCOPED_TRACE(kBindings[i].label);
        view->setMouseForTests(kCentreX - 4, kBindingRowCentre0 + 20 * i);
        menuFrame(renderKeyBindingsPage);
        menuFrame(renderKeyBindingsPage);
        ASSERT_EQ(tooltip, "TIP: Normally you move with the mouse.");
        const std::vector<guilayout::FrameItem>& items = view->lastFrameDrawList();
        guilayout::PixelRect tip;
        bool found = false;
        for (const guilayout::FrameItem& item : items)
            if (item.command.role == GuiDrawRole::Tooltip && item.command.kind == GuiDrawKind::Rect && !found) {
                tip = {item.command.points[0].x * 1024, item.command.points[0].y * 768, item.command.points[1].x * 1024,
                       item.command.points[1].y * 768};
                found = true;
            }
        ASSERT_TRUE(found) << "no tip drawn";
        int rows = 0;
        for (const guilayout::FrameItem& item : items) {
            if (item.command.role != GuiDrawRole::Page || item.command.kind != GuiDrawKind::Text) continue;
            const guilayout::PixelRect ink = view->measureTextForLayout(item.command).ink;
            ++rows;
            const bool over = ink.left < tip.right && tip.left < ink.right && ink.top < tip.bottom && tip.top < ink.bottom;
            EXPECT_FALSE(over) << "the tip " << tip.left << "," << tip.top << " to " << tip.right << "," << tip.bottom
                               << " lies over \"" << item.command.text << "\"";
        }
        EXPECT_GE(rows, kKeyBindingCount);
    }
    view->setRecordingClickRegions(false);
}

TEST_F(OptionPagesTest, EachRowRebindsItsOwnOptionAndTheStoreKeepsIt) {
    menu->page = KeyBindingsPage;
    Options& o = getOptions();
    for (int i = 0; i < kKeyBindingCount; ++i) {
        SCOPED_TRACE(kBindings[i].label);
        const std::array<int32_t, kKeyBindingCount> before = o.keyBindings;
        click(renderKeyBindingsPage, kCentreX - 4, kBindingRowCentre0 + 20 * i);
        EXPECT_EQ(menu->capturingBinding, kBindings[i].label);
        pressLetter(renderKeyBindingsPage, 'X');
        EXPECT_TRUE(menu->capturingBinding.empty());
        for (int j = 0; j < kKeyBindingCount; ++j) {
            const bool edited = j == bindingIndexOf(kBindings[i].valueName);
            EXPECT_EQ(o.keyBindings[static_cast<size_t>(j)], edited ? 'X' : before[static_cast<size_t>(j)]) << j;
        }
        o.keyBindings[static_cast<size_t>(bindingIndexOf(kBindings[i].valueName))] = kBindings[i].defaultKey;
    }

    // A new key survives the store: save, forget, load.
    click(renderKeyBindingsPage, kCentreX - 4, kBindingRowCentre0 + 20 * 7);  // "Walk up"
    pressLetter(renderKeyBindingsPage, 'K');
    const size_t walkUp = static_cast<size_t>(bindingIndexOf("keybindWalkUp"));
    ASSERT_EQ(o.keyBindings[walkUp], 'K');
    const double fontScale = o.fontScale;
    o.save();
    o.keyBindings[walkUp] = 'W';
    o.load(1.0f);
    EXPECT_EQ(o.keyBindings[walkUp], 'K');
    o.fontScale = fontScale;
}

TEST_F(OptionPagesTest, ACaptureEndsByKeyByMouseButtonOrEsc) {
    enum class End { Escape, Letter, LeftClick, RightButton, MiddleButton };
    struct Case {
        End end;
        int32_t expected;
    };
    const Case cases[] = {
        {End::Escape, 'W'}, {End::Letter, 'X'}, {End::LeftClick, 1}, {End::RightButton, 2}, {End::MiddleButton, 4},
    };
    const size_t walkUp = static_cast<size_t>(bindingIndexOf("keybindWalkUp"));
    const int walkUpY = kBindingRowCentre0 + 20 * 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        getOptions().keyBindings[walkUp] = 'W';
        menu->page = KeyBindingsPage;
        menu->clock = 3.7;
        click(renderKeyBindingsPage, kCentreX - 4, walkUpY);
        ASSERT_EQ(menu->capturingBinding, "Walk up");
        EXPECT_EQ(menu->clock, 0.0);
        view->setMouseForTests(900, 700);  // away from every row
        switch (c.end) {
        case End::Escape: pressEscape(renderKeyBindingsPage); break;
        case End::Letter: pressLetter(renderKeyBindingsPage, 'X'); break;
        case End::LeftClick: click(renderKeyBindingsPage, 900, 700); break;
        case End::RightButton:
            platform::pushMouseButton(3, true, 900, 700);
            menuFrame(renderKeyBindingsPage);
            platform::pushMouseButton(3, false, 900, 700);
            menuFrame(renderKeyBindingsPage);
            break;
        case End::MiddleButton:
            platform::pushMouseButton(2, true, 900, 700);
            menuFrame(renderKeyBindingsPage);
            platform::pushMouseButton(2, false, 900, 700);
            menuFrame(renderKeyBindingsPage);
            break;
        }
        EXPECT_EQ(getOptions().keyBindings[walkUp], c.expected);
        EXPECT_TRUE(menu->capturingBinding.empty());
        EXPECT_EQ(menu->page, KeyBindingsPage);  // Esc during a capture does not leave the page
    }
    // Without a capture Esc goes back to the options page and is taken.
    pressEscape(renderKeyBindingsPage);
    EXPECT_EQ(menu->page, OptionsPage);
    EXPECT_FALSE(view->keys[keys::kEscape]);
    menu->page = KeyBindingsPage;
    click(renderKeyBindingsPage, kBackX, kBackY);
    EXPECT_EQ(menu->page, OptionsPage);
}

TEST_F(OptionPagesTest, TheWaitingRowBlinksItsPlaceholderEveryHalfSecond) {
    menu->page = KeyBindingsPage;
    menu->capturingBinding = "Walk up";
    struct Case {
        double clock;
        const char* shown;
    };
    const Case cases[] = {{0.0, "Walk up  ___"}, {0.49, "Walk up  ___"}, {0.5, "Walk up  "}, {0.99, "Walk up  "},
                          {1.2, "Walk up  ___"}, {7.6, "Walk up  "}};
    for (const Case& c : cases) {
        menu->clock = c.clock;
        menuFrame(renderKeyBindingsPage);
        EXPECT_TRUE(drew(c.shown)) << c.clock;
        EXPECT_EQ(menu->capturingBinding, "Walk up");
    }
}

// ---- skill-point page ----

TEST_F(OptionPagesTest, AttributeClicksKeepEachInOneToEightAndConserveThePoints) {
    enum Button { Minus, Plus };
    struct Step {
        int row;
        Button button;
        std::array<int32_t, 5> attributes;
        int32_t pointsLeft;
    };
    struct Case {
        int32_t points;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {3,
         {{0, Plus, {2, 1, 1, 1, 1}, 2},
          {0, Plus, {3, 1, 1, 1, 1}, 1},
          {0, Plus, {4, 1, 1, 1, 1}, 0},
          {0, Plus, {4, 1, 1, 1, 1}, 0},  // no points: the plus is gone
          {4, Plus, {4, 1, 1, 1, 1}, 0},
          {1, Minus, {4, 1, 1, 1, 1}, 0}, // at 1: the minus is gone
          {0, Minus, {3, 1, 1, 1, 1}, 1},
          {2, Plus, {3, 1, 2, 1, 1}, 0},
          {2, Minus, {3, 1, 1, 1, 1}, 1},
          {2, Minus, {3, 1, 1, 1, 1}, 1}}},
        {10,
         {{3, Plus, {1, 1, 1, 2, 1}, 9}, {3, Plus, {1, 1, 1, 3, 1}, 8}, {3, Plus, {1, 1, 1, 4, 1}, 7},
          {3, Plus, {1, 1, 1, 5, 1}, 6}, {3, Plus, {1, 1, 1, 6, 1}, 5}, {3, Plus, {1, 1, 1, 7, 1}, 4},
          {3, Plus, {1, 1, 1, 8, 1}, 3}, {3, Plus, {1, 1, 1, 8, 1}, 3},  // 8 is the most
          {4, Plus, {1, 1, 1, 8, 2}, 2}}},
        {0, {{0, Plus, {1, 1, 1, 1, 1}, 0}, {0, Minus, {1, 1, 1, 1, 1}, 0}}},
    };
    for (const Case& c : cases) {
        menu->page = NewGameAttributes;
        menu->attributes = {1, 1, 1, 1, 1};
        menu->pointsLeft = c.points;
        menuFrame(renderAttributesPage);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE(std::to_string(c.points) + " step " + std::to_string(i));
            click(renderAttributesPage, s.button == Plus ? plusX() : minusX(), kAttributeRowTop0 + 40 * s.row + 16);
            EXPECT_EQ(menu->attributes, s.attributes);
            EXPECT_EQ(menu->pointsLeft, s.pointsLeft);
            int32_t sum = menu->pointsLeft;
            for (int32_t a : menu->attributes) {
                EXPECT_GE(a, 1);
                EXPECT_LE(a, 8);
                sum += a;
            }
            EXPECT_EQ(sum, 5 + c.points);
            EXPECT_EQ(menu->page, NewGameAttributes);
        }
    }
}

TEST_F(OptionPagesTest, TheSkillPointPageShowsItsRowsAndLeadsOnOrBack) {
    menu->page = NewGameAttributes;
    menu->attributes = {1, 3, 1, 1, 1};
    menu->pointsLeft = 1;
    menuFrame(renderAttributesPage);
    EXPECT_TRUE(drew("Distribute skills points"));
    EXPECT_TRUE(drew("Points left: 1"));
    for (const char* label : {"Strength", "Dexterity", "Agility", "Constitution", "Intelligence"})
        EXPECT_TRUE(drew(label)) << label;
    EXPECT_TRUE(drew("3"));
    EXPECT_FALSE(drew("Create Character"));  // points are left
    // The help of the row under the mouse.
    view->setMouseForTests(430, kAttributeRowTop0 + 40 * 2 + 10);
    menuFrame(renderAttributesPage);
    EXPECT_TRUE(drew("Quick on the feet."));

    click(renderAttributesPage, plusX(), kAttributeRowTop0 + 16);
    ASSERT_EQ(menu->pointsLeft, 0);
    menuFrame(renderAttributesPage);
    EXPECT_TRUE(drew("Create Character"));
    click(renderAttributesPage, kCentreX, kCreateCharacterY);
    EXPECT_EQ(menu->page, NewGameLoading);

    menu->page = NewGameAttributes;
    pressEscape(renderAttributesPage);
    EXPECT_EQ(menu->page, NewGameDifficulty);
    EXPECT_FALSE(view->keys[keys::kEscape]);
    menu->page = NewGameAttributes;
    click(renderAttributesPage, kBackX, kBackY);
    EXPECT_EQ(menu->page, NewGameDifficulty);
}

// Our faces are wider than the ones the row's 110 pixels were made for: the values and
// buttons stand after the widest name, and the row's help box keeps its title off its text.
TEST_F(OptionPagesTest, TheSkillPointRowsPrintNothingOverTheirNamesAndTheHelpBoxReadsClearly) {
    view->setRecordingClickRegions(true);
    menu->page = NewGameAttributes;
    menu->attributes = {1, 3, 1, 8, 1};
    menu->pointsLeft = 1;
    menuFrame(renderAttributesPage);
    EXPECT_EQ(layoutFaultsOfLastFrame(), "");
    for (int row = 0; row < 5; ++row) {
        view->setMouseForTests(420, kAttributeRowTop0 + 40 * row + 10);
        menuFrame(renderAttributesPage);
        EXPECT_EQ(layoutFaultsOfLastFrame(), "") << "row " << row;
    }
}

} // namespace optionpagestest
