// The menu's settings pages: the options page with its four scroll bars (text size,
// reading speed, sound volume, music volume) and, during play, the combat difficulty; the
// key-bindings page with its 17 rows; the difficulty chooser the new-game road shares; and
// the attribute rows of the new character's skill-point page.
//
// Every setting goes into the Options record the moment it changes: the sound engine and
// the music read the volumes from there at their next update, the view's fonts are rebuilt
// only when the text size really changed, and Options::save carries everything to the
// store at the next game start or at exit. The four bars are the only state kept from
// frame to frame outside plain fields: they are made on the options page's first frame,
// registered with the view in draw layer 2, and let go (releaseOptionSliders) whichever
// way the page is left. Layout is in scaled pixels (the view's font scale) around the
// screen centre, as on every menu page; the bars themselves are sized in plain pixels.
// While the page is open the text-size bar keeps the place it was made at and the page is
// laid out from it, so a text size set on the page moves the rows around that bar, never
// the bar under the pointer. Main thread only.
#include "frontend/GameMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "frontend/FrontendPalette.h"
#include "graphics/KeyCodes.h"
#include "graphics/LoadedTexture.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"

namespace optionpages {
namespace {

using frontendpalette::kCaptionGrey;
using frontendpalette::kGoOnHover;
using frontendpalette::kMenuText;
using frontendpalette::kWhite;

constexpr uint32_t kUnchosenColour = 0xFFC8C8C8u;  // (200, 200, 200)
constexpr uint32_t kResetFill = 0xFF2A251Eu;
constexpr uint32_t kResetFrame = 0xFF978B77u;
constexpr int kRowFont = 3;
constexpr const char* kMenuClick = "click2";
constexpr const char* kWalkTip = "TIP: Normally you move with the mouse.";

// Scaled pixels as screen fractions, across and down.
float across(const View& v, float pixels) { return pixels * v.getFontScale() / static_cast<float>(std::max(1, v.width())); }
float down(const View& v, float pixels) { return pixels * v.getFontScale() / static_cast<float>(std::max(1, v.height())); }
// Plain pixels as screen fractions.
float plainAcross(const View& v, float pixels) { return pixels / static_cast<float>(std::max(1, v.width())); }
float plainDown(const View& v, float pixels) { return pixels / static_cast<float>(std::max(1, v.height())); }

// The menu column: its left edge and its first row.
float columnLeft(const View& v) { return 0.5f - across(v, 50.0f); }
float firstRow(const View& v) { return 0.5f - down(v, 100.0f); }

bool backButton(View& v, float y) {
    const float x = columnLeft(v);
    return v.menuButton(x, y, x + across(v, 100.0f), y + down(v, 20.0f), "Back", kDisplayFont, kMenuText, kWhite,
                        kMenuClick, "");
}

// Esc went down this frame; it is cleared so no later page or the session acts on it again.
bool takeEscape(View& v) {
    if (!v.isKeyPressed(keys::kEscape)) return false;
    v.clearKey(keys::kEscape);
    return true;
}

// The rectangle a menu button really takes: widened about its centre to fit its label.
void widenToLabel(View& v, float& x1, float& x2, const std::string& label, int font) {
    const float labelWidth = v.getTextWidth(label, font);
    if (x2 - x1 < labelWidth) {
        const float extra = (labelWidth - (x2 - x1)) / 2;
        x1 -= extra;
        x2 += extra;
    }
}

// A bar position of an option kept as a fraction: the value x 100, truncated. Values come
// from positions x 0.01, so a hair of rounding below the whole number is not a step down
// (0.29 x 100 is 28.999...); otherwise opening the page would lower the setting by one.
int positionOfFraction(double value) {
    if (!std::isfinite(value)) return 0;
    const double scaled = std::clamp(value * 100.0 + 1e-6, -1.0e6, 1.0e6);
    return static_cast<int>(scaled);
}

// The four rows of the options page.
struct SettingRow {
    ScrollBar* GameMenu::*bar;
    int entries;
    int minimum;
    int pageSize;
    void (*changed)(int);
};

// Makes the row's bar when it is missing (registered in layer 2) and keeps its top on the
// row: it spans from 80 pixels left of the centre to 150 right of it, 30 pixels high, its
// bottom 30 scaled pixels below the row's top. The text-size bar keeps the bottom it was
// made with (the page is laid out from it, see optionsPage).
ScrollBar* placeBar(View& v, GameMenu& menu, const SettingRow& row, float rowTop, int position) {
    ScrollBar*& bar = menu.*row.bar;
    double bottom = rowTop + down(v, 30.0f);
    if (bar && row.bar == &GameMenu::textSizeBar) bottom = bar->y2;
    const double top = bottom - plainDown(v, 30.0f);
    if (!bar) {
        bar = new ScrollBar(&v, true, position, row.pageSize, row.minimum, row.entries, 0.5 - plainAcross(v, 80.0f), top,
                            0.5 + plainAcross(v, 150.0f), bottom, row.changed);
        v.addScrollBar(bar, 2);
    }
    bar->y1 = top;
    bar->y2 = bottom;
    return bar;
}

// The label right-aligned before the bar, the bar, and "Reset" after it; true when
// "Reset" was clicked.
bool settingRow(View& v, GameMenu& menu, const SettingRow& row, float rowTop, const std::string& label, int position) {
    ScrollBar* bar = placeBar(v, menu, row, rowTop, position);
    const float top = static_cast<float>(bar->y1), bottom = static_cast<float>(bar->y2);
    const float labelEnd = 0.5f - plainAcross(v, 100.0f) - across(v, 15.0f);
    v.drawText(labelEnd - v.getTextWidth(label, kRowFont), (top + bottom) / 2, label, kRowFont, false, true,
               kMenuText, 0);
    const float resetLeft = 0.5f + plainAcross(v, 150.0f) + across(v, 10.0f);
    return v.textButton(resetLeft, top, resetLeft + across(v, 60.0f), bottom, "Reset", kRowFont, true, kResetFill, true,
                        false, kMenuText, "Reset to default value", kResetFrame);
}

// A volume below 0.05 is silence: it becomes exactly 0 and its label says so.
std::string volumeLabel(const char* name, double& volume) {
    if (volume < 0.05) volume = 0.0;
    return volume == 0.0 ? std::string(name) + " - off" : std::string(name);
}

// The rows of the key-bindings page, in its order, with the Options field each edits.
struct BindingRow {
    const char* label;
    KeyBindingAction action;
    const char* tooltip;
};
constexpr BindingRow kBindingRows[kKeyBindingCount] = {
    {"Open Inventory", kBindOpenInventory, ""},
    {"Open Quest Log", kBindOpenJournal, ""},
    {"Switch to Ranged/Melee", kBindSwitchWeapon, ""},
    {"Show Map", kBindOpenMap, ""},
    {"Pause Combat", kBindPauseCombat, ""},
    {"Toggle item highlights", kBindToggleHighlights, ""},
    {"Highlight Items", kBindHighlightItems, ""},
    {"Walk up", kBindWalkUp, kWalkTip},
    {"Walk down", kBindWalkDown, kWalkTip},
    {"Walk left", kBindWalkLeft, kWalkTip},
    {"Walk right", kBindWalkRight, kWalkTip},
    {"Quick Save", kBindQuickSave, ""},
    {"Quick Load", kBindQuickLoad, ""},
    {"Send Feedback", kBindFeedback, ""},
    {"Split stack of items", kBindSplitStack, ""},
    {"Tilt camera up", kBindTiltCameraUp, ""},
    {"Tilt camera down", kBindTiltCameraDown, ""},
};

// The four difficulties with the mod's names and descriptions.
struct DifficultyEntry {
    int32_t value;
    std::string ModConfig::*name;
    std::string ModConfig::*description;
};
const DifficultyEntry kDifficulties[4] = {
    {-1, &ModConfig::easyName, &ModConfig::easyDescription},
    {0, &ModConfig::normalName, &ModConfig::normalDescription},
    {1, &ModConfig::hardName, &ModConfig::hardDescription},
    {2, &ModConfig::impossibleName, &ModConfig::impossibleDescription},
};

// The skill-point page's rows: label and the mod's description.
struct AttributeEntry {
    const char* label;
    std::string ModConfig::*description;
};
const AttributeEntry kAttributes[5] = {
    {"Strength", &ModConfig::strengthDescription},
    {"Dexterity", &ModConfig::dexterityDescription},
    {"Agility", &ModConfig::agilityDescription},
    {"Constitution", &ModConfig::constitutionDescription},
    {"Intelligence", &ModConfig::intelligenceDescription},
};

// A picture of the active mod held only for this frame's drawing (the view keeps the
// record; only the reference is given back).
class FramePicture {
public:
    FramePicture(View& v, const char* path) : picture_(v.lookForTexture(path, false, "graphics/default.png")) {}
    ~FramePicture() {
        if (picture_) picture_->release();
    }
    FramePicture(const FramePicture&) = delete;
    FramePicture& operator=(const FramePicture&) = delete;
    LoadedTexture* get() const { return picture_; }

private:
    LoadedTexture* picture_;
};


void optionsPage(GameMenu& menu) {
    if (!theView) return;
    View& v = *theView;
    Options& options = getOptions();
    // The page opens with its rows under the menu column's first row. While it stays open it
    // hangs from the text-size bar, which keeps the place it was made at: the text size it
    // sets moves every row (they are in scaled pixels), and a bar that moved would leave
    // the pointer that clicks its arrow again and again, or come to lie where "Back" was.
    float y = firstRow(v);
    if (menu.textSizeBar) y = static_cast<float>(menu.textSizeBar->y2) - down(v, 70.0f);
    if (backButton(v, y) || takeEscape(v)) {
        menu.page = menu.inGame ? PauseMain : TitleMain;
        menu.releaseOptionSliders();
        return;
    }

    static const SettingRow kTextSize{&GameMenu::textSizeBar, 105, 0, 5, onTextSizeChanged};
    static const SettingRow kReadingSpeed{&GameMenu::readingSpeedBar, 400, 50, 1, onReadingSpeedChanged};
    static const SettingRow kSoundVolume{&GameMenu::soundVolumeBar, 105, 0, 5, onSoundVolumeChanged};
    static const SettingRow kMusicVolume{&GameMenu::musicVolumeBar, 105, 0, 5, onMusicVolumeChanged};

    y += down(v, 40.0f);
    if (settingRow(v, menu, kTextSize, y, "Text size", positionOfFraction(options.fontScale))) {
        options.fontScale = 0.5;
        v.loadFonts();
        menu.textSizeBar->setPosition(50);
    }

    y += down(v, 35.0f);
    const std::string speedLabel = "Reading speed: " + std::to_string(options.readingSpeed) + " words/min";
    if (settingRow(v, menu, kReadingSpeed, y, speedLabel, options.readingSpeed)) {
        options.readingSpeed = 115;
        menu.readingSpeedBar->setPosition(115);
    }

    y += down(v, 35.0f);
    const std::string soundLabel = volumeLabel("Sound Volume", options.soundVolume);
    if (settingRow(v, menu, kSoundVolume, y, soundLabel, positionOfFraction(options.soundVolume))) {
        options.soundVolume = 1.0;
        menu.soundVolumeBar->setPosition(100);
    }

    y += down(v, 35.0f);
    const std::string musicLabel = volumeLabel("Music Volume", options.musicVolume);
    if (settingRow(v, menu, kMusicVolume, y, musicLabel, positionOfFraction(options.musicVolume))) {
        options.musicVolume = 1.0;
        menu.musicVolumeBar->setPosition(100);
    }

    y += down(v, 35.0f);
    if (v.menuButton(0.5f - across(v, 100.0f), y, 0.5f + across(v, 100.0f), y + down(v, 30.0f), "Change Key Bindings",
                     kDisplayFont, kMenuText, kWhite, kMenuClick, "")) {
        menu.capturingBinding.clear();
        menu.page = KeyBindingsPage;
        menu.releaseOptionSliders();
        return;
    }

    if (menu.inGame) {
        // A working copy of the running game's difficulty: a click changes the game at once.
        y += down(v, 40.0f);
        SinglePlayer& session = getSinglePlayer();
        menu.difficulty = session.getDifficulty();
        menu.drawDifficultyChooser(true, 0.5f, y);
        session.setDifficulty(menu.difficulty);
    }
}

void releaseSliders(GameMenu& menu) {
    for (ScrollBar** bar : {&menu.soundVolumeBar, &menu.musicVolumeBar, &menu.textSizeBar, &menu.readingSpeedBar}) {
        if (!*bar) continue;
        if ((*bar)->view && (*bar)->view == theView) {
            theView->removeScrollBar(*bar);
        } else {
            // The view that drew it is gone (the window closed while the page was open):
            // nothing of that view may be touched any more.
            (*bar)->view = nullptr;
            (*bar)->arrowTexture = nullptr;
        }
        delete *bar;
        *bar = nullptr;
    }
}

void difficultyChooser(GameMenu& menu, bool rowForm, float x, float& y) {
    if (!theView) return;
    View& v = *theView;
    const ModConfig& config = getModConfig();
    v.drawText(0.5f, y, rowForm ? "Combat difficulty:" : "Select difficulty level", kRowFont, true, false,
               kMenuText, 0);
    const float top = y + down(v, 30.0f);
    static const float kRowLefts[4] = {-170.0f, -50.0f, 50.0f, 170.0f};
    // In the row the buttons keep their places while every name fits its 100 pixels; wider
    // names (our face is wider than the one those places were made for) stand side by
    // side, each as wide as its name, 20 pixels apart, the row centred on x.
    float rowLefts[4];
    float labelWidths[4];
    bool fits = true;
    for (int i = 0; i < 4; ++i) {
        labelWidths[i] = std::max(across(v, 100.0f), v.getTextWidth(">" + config.*kDifficulties[i].name, kDisplayFont));
        fits = fits && labelWidths[i] <= across(v, 100.0f);
        rowLefts[i] = x + across(v, kRowLefts[i]);
    }
    if (!fits) {
        const float gap = across(v, 20.0f);
        float total = 3.0f * gap;
        for (float w : labelWidths) total += w;
        float left = x - total / 2;
        for (int i = 0; i < 4; ++i) {
            rowLefts[i] = left;
            left += labelWidths[i] + gap;
        }
    }
    // The names' buttons with their labels (a label wider than its button reaches out of
    // both sides, a font taller than it above and below); a name's description stands
    // beside them, over none of them.
    float namesLeft = 1.0f, namesTop = 1.0f, namesRight = 0.0f, namesBottom = 0.0f;
    int hovered = -1;
    const float halfLine = v.getFontHeight(kDisplayFont) / 2;
    for (int i = 0; i < 4; ++i) {
        const DifficultyEntry& entry = kDifficulties[i];
        const std::string& name = config.*entry.name;
        const bool chosen = entry.value == menu.difficulty;
        const std::string text = (chosen ? ">" : " ") + name;
        float x1 = rowForm ? rowLefts[i] : x;
        const float y1 = rowForm ? top : top + down(v, 40.0f * static_cast<float>(i));
        float x2 = x1 + (rowForm ? labelWidths[i] : across(v, 100.0f));
        const float y2 = y1 + down(v, 20.0f);
        if (v.menuButton(x1, y1, x2, y2, text, kDisplayFont, chosen ? kWhite : kUnchosenColour, kWhite, kMenuClick, ""))
            menu.difficulty = entry.value;
        widenToLabel(v, x1, x2, text, kDisplayFont);
        if (v.isMouseOver(x1, y1, x2, y2)) hovered = i;
        namesLeft = std::min(namesLeft, x1);
        namesRight = std::max(namesRight, x2);
        namesTop = std::min({namesTop, y1, (y1 + y2) / 2 - halfLine});
        namesBottom = std::max({namesBottom, y2, (y1 + y2) / 2 + halfLine});
    }
    if (hovered >= 0) {
        // In the column 150 pixels right of the buttons' left edge, or right of the widest
        // name where that reaches further: hanging from the hovered name's top, or for the
        // lower two names rising from its bottom (the box is as tall as its text, and the
        // window ends below them). In the row above the row, from the hovered name's left.
        // The box reaches 10 pixels out of its text.
        const DifficultyEntry& entry = kDifficulties[hovered];
        const float nameTop = top + down(v, 40.0f * static_cast<float>(hovered));
        const bool below = !rowForm && hovered < 2;
        const float boxX = rowForm ? rowLefts[hovered] + across(v, 10.0f)
                                   : std::max(x + across(v, 150.0f), namesRight + across(v, 20.0f));
        const float boxY = rowForm ? namesTop - down(v, 10.0f) : below ? nameTop : nameTop + down(v, 20.0f);
        drawInfoBox(config.*entry.name, config.*entry.description, boxX, boxY, below, "");
        v.keepTooltipClearOf(namesLeft, namesTop, namesRight, namesBottom);
    }
    if (!rowForm) y = top + down(v, 40.0f * 4);
}

void attributeRow(GameMenu& menu, int32_t index, const std::string& label, const std::string& description, float x,
                  float y) {
    if (!theView || index < 0 || index >= static_cast<int32_t>(menu.attributes.size())) return;
    View& v = *theView;
    int32_t& value = menu.attributes[static_cast<size_t>(index)];
    // The value stands 110 scaled pixels right of the label, or after the widest label of the
    // page where the font's names are wider than that; the buttons keep their 30 pixels
    // after the value's place, and every row keeps the same columns.
    float labelColumn = std::max(across(v, 110.0f), v.getTextWidth(label, kDisplayFont) + across(v, 10.0f));
    for (const AttributeEntry& entry : kAttributes)
        labelColumn = std::max(labelColumn, v.getTextWidth(entry.label, kDisplayFont) + across(v, 10.0f));
    const float valueColumn = std::max(across(v, 30.0f), v.getTextWidth("8", kDisplayFont) + across(v, 10.0f));
    v.drawText(x, y, label, kDisplayFont, false, false, kMenuText, 0);
    v.drawText(x + labelColumn, y, std::to_string(value), kDisplayFont, false, false, kMenuText, 0);

    const float side = across(v, 32.0f);
    const float bottom = y + down(v, 32.0f);
    const float minusLeft = x + labelColumn + valueColumn;
    const float plusLeft = minusLeft + side;
    if (value > 1) {
        FramePicture minus(v, "gui/sminus0.png"), minusLit(v, "gui/sminus1.png");
        if (v.imageButton(minusLeft, y, minusLeft + side, bottom, minus.get(), minusLit.get(), "", false, true)) {
            --value;
            ++menu.pointsLeft;
        }
    }
    if (menu.pointsLeft > 0 && value < 8) {
        FramePicture plus(v, "gui/splus0.png"), plusLit(v, "gui/splus1.png");
        if (v.imageButton(plusLeft, y, plusLeft + side, bottom, plus.get(), plusLit.get(), "", false, true)) {
            ++value;
            --menu.pointsLeft;
        }
    }
    if (v.isMouseOver(x, y, plusLeft + side, bottom))
        drawInfoBox(label, description, plusLeft + side + across(v, 10.0f), y, true, "");
}

void attributesPage(GameMenu& menu) {
    if (!theView) return;
    View& v = *theView;
    const ModConfig& config = getModConfig();
    float y = firstRow(v);
    if (backButton(v, y) || takeEscape(v)) {
        menu.page = NewGameDifficulty;
        return;
    }
    y += down(v, 40.0f);
    v.drawText(0.5f, y, "Distribute skills points", kDisplayFont, true, false, kCaptionGrey, 0);
    y += down(v, 40.0f);
    v.drawText(0.5f, y, "Points left: " + std::to_string(menu.pointsLeft), kDisplayFont, true, false, kWhite, 0);
    y += down(v, 40.0f);
    const float x = 0.5f - across(v, 100.0f);
    for (int32_t i = 0; i < 5; ++i) {
        menu.drawAttributeRow(i, kAttributes[i].label, config.*kAttributes[i].description, x, y);
        y += down(v, 40.0f);
    }
    if (menu.pointsLeft == 0) {
        y += down(v, 15.0f);
        if (v.menuButton(0.5f - across(v, 100.0f), y, 0.5f + across(v, 100.0f), y + down(v, 30.0f), "Create Character",
                         kDisplayFont, kWhite, kGoOnHover, kMenuClick, ""))
            menu.page = NewGameLoading;
    }
}

void keyBindingRow(GameMenu& menu, int32_t& binding, float& y, const std::string& label, const std::string& tooltip) {
    if (!theView) return;
    View& v = *theView;
    std::string keyText = getKeyName(binding);
    if (!menu.capturingBinding.empty() && menu.capturingBinding == label) {
        // The placeholder blinks: shown for half a second, blank for the next half.
        const bool blank = static_cast<int64_t>(menu.clock * 2.0) % 2 != 0;
        keyText = blank ? "" : "___";
        int pressed = -1;
        if (takeEscape(v)) {
            menu.capturingBinding.clear();
        } else if ((pressed = v.getPressedKey()) >= 0) {
            binding = pressed;
            v.clearKey(pressed);  // taken by the capture, not acted on as well
            menu.capturingBinding.clear();
        } else if (v.wasMouseReleased()) {
            binding = 1;
            menu.capturingBinding.clear();
        } else if (v.inputEnabled && v.isRightButtonPressed()) {
            binding = 2;
            menu.capturingBinding.clear();
        } else if (v.isMiddleButtonPressed()) {
            binding = 4;
            menu.capturingBinding.clear();
        }
    }
    const float x1 = 0.5f - v.getTextWidth(label, kRowFont);
    const float x2 = 0.5f + v.getTextWidth("   " + keyText, kRowFont);
    const float y2 = y + down(v, 20.0f);
    if (v.menuButton(x1, y, x2, y2, label + "  " + keyText, kRowFont, kMenuText, kWhite, kMenuClick, "")) {
        menu.capturingBinding = label;
        menu.clock = 0.0;
    }
    if (!tooltip.empty() && v.isMouseOver(x1, y, x2, y2)) v.setTooltip(tooltip);
    y = y2;
}

void keyBindingsPage(GameMenu& menu) {
    if (!theView) return;
    View& v = *theView;
    float y = firstRow(v);
    const bool back = backButton(v, y);
    // While a row waits for a key, Esc belongs to that row (it cancels the capture).
    if (back || (menu.capturingBinding.empty() && v.isKeyPressed(keys::kEscape))) {
        v.clearKey(keys::kEscape);
        menu.page = OptionsPage;
        return;
    }
    y += down(v, 40.0f);
    Options& options = getOptions();
    const float listTop = y;
    for (const BindingRow& row : kBindingRows)
        menu.drawKeyBindingRow(options.keyBindings[static_cast<size_t>(row.action)], y, row.label, row.tooltip);
    // A row's tip stands clear of the whole list (below it, or above where the window ends
    // first), so it never lies over another row's label or key.
    if (!v.tooltip.empty()) v.setTooltip(v.tooltip, 0.5f, listTop, 0.5f, y);
}

} // namespace
} // namespace optionpages

// ---- scroll-bar callbacks ----

void onTextSizeChanged(int position) {
    Options& options = getOptions();
    const double scale = position * 0.01;
    if (scale == options.fontScale) return;
    options.fontScale = scale;
    if (theView) theView->loadFonts();
}

void onReadingSpeedChanged(int position) { getOptions().readingSpeed = position; }

void onSoundVolumeChanged(int position) { getOptions().soundVolume = position * 0.01; }

void onMusicVolumeChanged(int position) { getOptions().musicVolume = position * 0.01; }

// ---- the pages and widgets ----

void renderOptionsPage(GameMenu& menu) { optionpages::optionsPage(menu); }
void renderKeyBindingsPage(GameMenu& menu) { optionpages::keyBindingsPage(menu); }
void renderAttributesPage(GameMenu& menu) { optionpages::attributesPage(menu); }

void GameMenu::releaseOptionSliders() { optionpages::releaseSliders(*this); }

void GameMenu::drawDifficultyChooser(bool rowForm, float x, float& y) {
    optionpages::difficultyChooser(*this, rowForm, x, y);
}

void GameMenu::drawAttributeRow(int32_t index, const std::string& label, const std::string& description, float x,
                                float y) {
    optionpages::attributeRow(*this, index, label, description, x, y);
}

void GameMenu::drawKeyBindingRow(int32_t& binding, float& y, const std::string& label, const std::string& tooltip) {
    optionpages::keyBindingRow(*this, binding, y, label, tooltip);
}
