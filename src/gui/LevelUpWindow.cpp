// The level-up window: a centred dialog over the darkened screen with two pages. On the
// attribute page each skill point raises one of the five attributes by one; the clicks
// are only collected in pendingAttributeChoices and nothing changes on the player until
// the window finishes, when the session applies them (SinglePlayer::applyLevelUpChoices,
// which also closes the window). On the talent page the talent tree offers what can be
// learned now; a confirmed talent is learned at once and costs one talent point, even
// when the definitions no longer know it.
//
// Page 0 moves on to page 1 by its button or at once when there are no skill points;
// page 1 finishes by its button, when no talent points are left or when the tree offers
// nothing. Both steps run in the same frame one after the other.
//
// Lengths are designed in px at font scale 1 (n px across is n x font scale over the
// screen width, n px down n x font scale over the screen height).
#include <algorithm>
#include <cmath>
#include <string>

#include "actor/Actor.h"
#include "content/Talent.h"
#include "engine/ModConfig.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"

namespace levelupwindow {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kShade = 0xA0000000u;
constexpr uint32_t kBonusGreen = 0xFF00B400u;
constexpr uint32_t kMalusRed = 0xFFFF0000u;
constexpr int32_t kVarSkillPoints = 48;
constexpr int32_t kVarTalentPoints = 49;
constexpr int kTitleFont = 4;
constexpr int kTextFont = 5;
constexpr float kButtonWidth = 128.0f, kButtonHeight = 32.0f;  // px
constexpr float kSmallButton = 32.0f;                          // px
constexpr float kValueColumn = 120.0f;                         // px
constexpr float kPlusColumn = 210.0f;                          // px
constexpr float kInfoColumn = 260.0f;                          // px
// The dialog picture's ornaments: the top rule with its diamond and the star below it end
// 92 px down, the bottom rule lies 34 px above the bottom. Texts and the button keep clear
// of them: below kOrnamentTop, above kOrnamentBottom (px from the top and the bottom).
constexpr float kOrnamentTop = 96.0f;                          // px
constexpr float kOrnamentBottom = 40.0f;                       // px
constexpr float kTextGap = 6.0f;                               // px between the title's lines
constexpr float kPointsGap = 16.0f;                            // px at least between the points line and the button
constexpr float kButtonsGap = 8.0f;                            // px at least between a row's value and its buttons

// An attribute: its label, actor variable, the variable of its temporary part and the
// mod's description. The index is the one SinglePlayer::applyLevelUpChoices takes.
struct Attribute {
    const char* label;
    int32_t variable;
    int32_t temporaryVariable;
    std::string ModConfig::*description;
};
const Attribute kAttributes[5] = {
    {"Strength", VarStrength, 44, &ModConfig::strengthDescription},
    {"Dexterity", VarDexterity, 43, &ModConfig::dexterityDescription},
    {"Agility", VarAgility, 46, &ModConfig::agilityDescription},
    {"Constitution", VarConstitution, 42, &ModConfig::constitutionDescription},
    {"Intelligence", VarIntelligence, 45, &ModConfig::intelligenceDescription},
};

// A whole number as the window shows it.
std::string wholeNumber(double value) {
    if (!std::isfinite(value)) return "0";
    return std::to_string(static_cast<long long>(std::llround(value)));
}

// The temporary part of an attribute as its row shows it (0 when it is no number a row
// can show).
int32_t shownTemporaryPart(const Actor& player, const Attribute& a) {
    const double temporary = player.getVariable(a.temporaryVariable);
    return std::isfinite(temporary) && std::fabs(temporary) < 2.0e9 ? static_cast<int32_t>(temporary) : 0;
}

// A row's temporary part in brackets: "(+2)", "(-1)".
std::string bracketedPart(int32_t part) {
    return part > 0 ? "(+" + std::to_string(part) + ")" : "(" + std::to_string(part) + ")";
}

} // namespace
} // namespace levelupwindow

LoadedTexture* FerrowsGUI::heldPicture(const std::string& path) {
    if (!view) return nullptr;
    for (const auto& held : levelUpPictures.pictures)
        if (held.first == path) return held.second;
    LoadedTexture* record = view->lookForTexture(path, false, kGuiFallbackTexture);
    levelUpPictures.pictures.emplace_back(path, record);
    return record;
}

void FerrowsGUI::finishLevelUp() {
    const std::vector<int32_t> choices = pendingAttributeChoices;
    const std::string talent = chosenTalent;
    getSinglePlayer().applyLevelUpChoices(talent, choices);
}

void FerrowsGUI::renderAttributeRow(int32_t index, float x, float y, const std::string& label, double baseValue,
                                    int32_t temporaryValue, const std::string& description) {
    using namespace levelupwindow;
    if (!view) return;
    View& v = *view;
    const float pxW = v.getFontScale() / static_cast<float>(std::max(1, v.width()));
    const float pxH = v.getFontScale() / static_cast<float>(std::max(1, v.height()));
    Actor* player = getPlayer();
    const double skillPoints = player ? player->getVariable(kVarSkillPoints) : 0.0;

    const int32_t count =
        static_cast<int32_t>(std::count(pendingAttributeChoices.begin(), pendingAttributeChoices.end(), index));
    // The value stands kValueColumn px right of the label, or 10 px after the widest label
    // where the font's names are wider than that; the buttons and the description keep
    // their distances after it, so every row keeps the same columns.
    float valueColumn = kValueColumn * pxW;
    for (const Attribute& a : kAttributes)
        valueColumn = std::max(valueColumn, v.getTextWidth(a.label, kTextFont) + 10.0f * pxW);
    // The minus and plus buttons stand kPlusColumn - kValueColumn px after the value, or
    // further where a row's value and its bracketed temporary part need more room before
    // the minus button (kButtonsGap px clear of it); the description keeps its distance
    // after the buttons.
    float valueRoom = (kPlusColumn - kValueColumn) * pxW;
    if (player) {
        const float minusRoom = (1.1f * kSmallButton + kButtonsGap) * pxW;
        for (int32_t i = 0; i < 5; ++i) {
            const Attribute& a = kAttributes[i];
            const int32_t part = shownTemporaryPart(*player, a);
            const double pending = static_cast<double>(
                std::count(pendingAttributeChoices.begin(), pendingAttributeChoices.end(), i));
            float width = v.getTextWidth(wholeNumber(player->getVariable(a.variable) - part + pending), kTextFont);
            if (part != 0)
                width += 5.0f / static_cast<float>(std::max(1, v.width())) + v.getTextWidth(bracketedPart(part), kTextFont);
            valueRoom = std::max(valueRoom, width + minusRoom);
        }
    }
    const float plusColumn = valueColumn + valueRoom;
    const float infoColumn = plusColumn + (kInfoColumn - kPlusColumn) * pxW;
    const float bottom = y + kSmallButton * pxH;
    if (count >= 1) {
        const float left = x + plusColumn - 1.1f * kSmallButton * pxW;
        const float right = x + plusColumn - 0.1f * kSmallButton * pxW;
        if (v.imageButton(left, y, right, bottom, texture(GuiTexture::SkillMinus0), texture(GuiTexture::SkillMinus1),
                          std::string(), false, false)) {
            auto first = std::find(pendingAttributeChoices.begin(), pendingAttributeChoices.end(), index);
            if (first != pendingAttributeChoices.end()) pendingAttributeChoices.erase(first);
        }
    }
    const float plusRight = x + plusColumn + kSmallButton * pxW;
    if (static_cast<double>(pendingAttributeChoices.size()) < skillPoints) {
        if (v.imageButton(x + plusColumn, y, plusRight, bottom, texture(GuiTexture::SkillPlus0),
                          texture(GuiTexture::SkillPlus1), std::string(), false, false))
            pendingAttributeChoices.push_back(index);
    }

    v.drawText(x, y, label, kTextFont, false, false, kBlack, 0);
    const std::string shown = wholeNumber(baseValue + count);
    const float valueX = x + valueColumn;
    v.drawText(valueX, y, shown, kTextFont, false, false, kBlack, 0);
    if (temporaryValue != 0) {
        const float bracketX = valueX + v.getTextWidth(shown, kTextFont) + 5.0f / static_cast<float>(std::max(1, v.width()));
        v.drawText(bracketX, y, bracketedPart(temporaryValue), kTextFont, false, false, temporaryValue > 0 ? kBonusGreen : kMalusRed, 0);
    }
    if (v.isMouseOver(x, y, plusRight, bottom))
        drawInfoBox(label, description, x + infoColumn, y, true, std::string());
}

namespace levelupwindow {
namespace {

// The dialog's places for one frame.
struct LevelUpDialog {
    float pxW = 0.0f, pxH = 0.0f;  // one px at the font scale, screen fractions
    float top = 0.0f, h = 0.0f;    // the dialog's top and height
    float innerLeft = 0.0f, innerRight = 0.0f;
    float buttonLeft = 0.0f, buttonTop = 0.0f;  // the OK/Skip button
    float pointsY = 0.0f;                       // the points-left line
    float titleY = 0.0f;                        // the title's middle
    float belowTitle = 0.0f;                    // where the line under the title starts
    float selectY = 0.0f, rowsTop = 0.0f;       // the attribute page's line and first row
    float chooseY = 0.0f;                       // the talent page's line
    std::string title;
};

// The darkened screen and the dialog, centred at its own size times the font scale.
LevelUpDialog drawLevelUpDialog(FerrowsGUI& gui, View& v, const Actor& player) {
    const float s = v.getFontScale();
    LevelUpDialog d;
    d.pxW = s / static_cast<float>(std::max(1, v.width()));
    d.pxH = s / static_cast<float>(std::max(1, v.height()));
    v.drawRect(-0.01f, -0.01f, 1.01f, 1.01f, 0, kShade);
    v.setCursor(0);
    LoadedTexture* dialog = gui.heldPicture("gui/newleveldialog0.png");
    v.drawImage(0.5f, 0.5f, dialog, true, s, 0.0f);
    const float w = v.getImageWidth(dialog) * s;
    d.h = v.getImageHeight(dialog) * s;
    d.top = 0.5f - d.h * 0.5f;
    const float bottom = 0.5f + d.h * 0.5f;
    d.innerLeft = 0.5f - 0.4f * w;
    d.innerRight = 0.5f + 0.4f * w;
    d.title = "Level " + wholeNumber(player.getVariable(VarExperienceLevel) + 1.0) + " reached!";
    // The button ends at the inner right margin: the points line beside it, in the game's
    // tall letters, needs the room on its left.
    d.buttonLeft = d.innerRight - kButtonWidth * d.pxW;
    // Between the ornaments: the title below the top rule and its star, the rows at 35 % of
    // the dialog or below the line above them where the fonts are taller, the button and
    // the points line in its middle above the bottom rule.
    const float titleH = v.getFontHeight(kTitleFont), textH = v.getFontHeight(kTextFont);
    const float titleTop = d.top + kOrnamentTop * d.pxH;
    d.titleY = titleTop + titleH * 0.5f;
    d.belowTitle = titleTop + titleH + kTextGap * d.pxH;
    d.selectY = d.belowTitle + textH * 0.5f;
    d.chooseY = d.selectY;
    d.rowsTop = std::max(d.top + 0.35f * d.h, d.belowTitle + textH + kTextGap * d.pxH);
    d.buttonTop = bottom - (kOrnamentBottom + kButtonHeight) * d.pxH;
    d.pointsY = d.buttonTop + (kButtonHeight * d.pxH - textH) * 0.5f;
    // A window whose fonts leave the five rows no room there (a very small one) keeps the
    // dialog's plain proportions.
    if (d.rowsTop + 0.36f * d.h + kSmallButton * d.pxH > d.buttonTop) {
        d.titleY = d.top + 0.1f * d.h;
        d.selectY = d.top + 0.25f * d.h;
        d.chooseY = d.titleY + titleH;
        d.rowsTop = d.top + 0.35f * d.h;
        d.buttonTop = bottom - 1.8f * kButtonHeight * d.pxH;
        d.pointsY = bottom - 55.0f * d.pxH;
    }
    return d;
}

// The points-left line (the attribute or the talent points): on the button's row while it
// ends kPointsGap short of the button, else on its own row just above the button.
void drawPointsLine(View& v, const LevelUpDialog& d, const std::string& text) {
    float y = d.pointsY;
    if (d.innerLeft + v.getTextWidth(text, kTextFont) > d.buttonLeft - kPointsGap * d.pxW)
        y = std::min(y, d.buttonTop - v.getFontHeight(kTextFont) - 2.0f * d.pxH);
    v.drawText(d.innerLeft, y, text, kTextFont, false, false, kBlack, 0);
}

// The OK/Skip button; a click consumes the mouse buttons.
bool levelUpConfirmButton(FerrowsGUI& gui, View& v, const LevelUpDialog& d, bool ok) {
    const float right = d.buttonLeft + kButtonWidth * d.pxW, bottom = d.buttonTop + kButtonHeight * d.pxH;
    const bool clicked = v.imageButton(d.buttonLeft, d.buttonTop, right, bottom, gui.heldPicture("gui/button0.png"),
                                       gui.heldPicture("gui/button1.png"), std::string(), false, false);
    v.drawText(d.buttonLeft + kButtonWidth * d.pxW * 0.5f, d.buttonTop + kButtonHeight * d.pxH * 0.5f,
               ok ? "OK" : "Skip", kTextFont, true, true, kBlack, 0);
    if (clicked) v.clearMouseButtons();
    return clicked;
}

// The attribute page: the five rows, the points left and OK (or Skip), which goes on to
// the talent page.
void renderAttributePage(FerrowsGUI& gui, View& v, const LevelUpDialog& d, Actor& player, double skillPoints) {
    v.drawText(0.5f, d.titleY, d.title, kTitleFont, true, true, kBlack, 0);
    v.drawText(0.5f, d.selectY, "Select skill to improve:", kTextFont, true, true, kBlack, 0);
    const ModConfig& mod = getModConfig();
    for (int32_t i = 0; i < 5; ++i) {
        const Attribute& a = kAttributes[i];
        // The row reads the player afresh: an earlier row's click changes nothing on it.
        const double temporary = player.getVariable(a.temporaryVariable);
        gui.renderAttributeRow(i, d.innerLeft, d.rowsTop + 0.09f * static_cast<float>(i) * d.h, a.label,
                               player.getVariable(a.variable) - temporary, shownTemporaryPart(player, a),
                               mod.*a.description);
    }
    drawPointsLine(v, d, "Points left: " + wholeNumber(skillPoints - static_cast<double>(gui.pendingAttributeChoices.size())));
    if (levelUpConfirmButton(gui, v, d, !gui.pendingAttributeChoices.empty())) gui.levelUpPage += 1;
}

// The confirmed talent is learned at once and costs one talent point (a talent the
// definitions do not know still costs its point but teaches nothing); with points left the
// page stays for the next choice, else the window finishes.
void learnChosenTalent(FerrowsGUI& gui, SinglePlayer& session, Actor& player, double talentPoints) {
    talentPoints -= 1.0;
    player.setVariable(kVarTalentPoints, talentPoints);
    if (const Talent* talent = InfoHandler::getTalent(gui.chosenTalent)) {
        session.talents.push_back(gui.chosenTalent);
        runScriptText(player, talent->initializeScript, &player);
        session.applyTalent(gui.chosenTalent);
    }
    if (talentPoints > 0.0) {
        gui.chosenTalent.clear();
        return;
    }
    gui.finishLevelUp();
}

// The talent page: the tree in selecting mode, the talents left and OK (or Skip). Without
// talent points or a talent to learn, and on Skip, the window finishes.
void renderTalentPage(FerrowsGUI& gui, View& v, const LevelUpDialog& d, SinglePlayer& session, Actor& player) {
    const double talentPoints = player.getVariable(kVarTalentPoints);
    if (!(talentPoints > 0.0)) {
        gui.finishLevelUp();
        return;
    }
    v.drawText(0.5f, d.titleY, d.title, kTitleFont, true, true, kBlack, 0);
    const float chooseY = d.chooseY;
    v.drawText(0.5f, chooseY, "Choose a talent:", kTextFont, true, true, kBlack, 0);
    if (gui.renderTalentTree(d.innerLeft, d.innerRight, chooseY + 2.0f * v.getFontHeight(kTextFont), true, 1.0f) == 0) {
        gui.finishLevelUp();
        return;
    }
    const bool chosen = !gui.chosenTalent.empty();
    drawPointsLine(v, d, "Talents left: " + wholeNumber(talentPoints - (chosen ? 1.0 : 0.0)));
    if (!levelUpConfirmButton(gui, v, d, chosen)) return;
    if (!chosen) {
        gui.finishLevelUp();
        return;
    }
    learnChosenTalent(gui, session, player, talentPoints);
}

} // namespace
} // namespace levelupwindow

void FerrowsGUI::renderLevelUp() {
    using namespace levelupwindow;
    if (!view) return;
    View& v = *view;
    Actor* player = getPlayer();
    if (!player) {
        finishLevelUp();
        return;
    }
    // The darkened screen and the dialog.
    const LevelUpDialog d = drawLevelUpDialog(*this, v, *player);

    // The attribute page; without skill points straight on to the talents.
    if (levelUpPage == 0) {
        const double skillPoints = player->getVariable(kVarSkillPoints);
        if (!(skillPoints > 0.0))
            levelUpPage = 1;
        else
            renderAttributePage(*this, v, d, *player, skillPoints);
    }

    // The talent page.
    if (levelUpPage != 1) return;
    renderTalentPage(*this, v, d, getSinglePlayer(), *player);
}
