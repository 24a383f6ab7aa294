// The character sheet: the panel on the right of the screen while the inventory window is
// open and no container or shop stands beside the bag.
//
// Three tabs sit above the panel: "Skills", "Stats" and "Talents". The sheet draws the
// panel, the tabs and the content of the Stats and Talents tabs; the Skills tab's content is
// the inventory window's skill list, a panel of that window placed on the same spot and
// drawn by it while `characterSheetTab` is 0. The selected tab is the only state and lives
// in the GUI object, so it survives closing and reopening the inventory.
//
// The Stats tab reads the player's variables each frame (health, food, armour, deflection,
// the five attributes with their temporary bonuses) and the global flags the mod lists in
// `statScreenGlobalFlags`. The Talents tab shows the talent tree in display mode. The
// values stand in a column right of the widest label; when the sheet's font is too wide
// for a label and its value to share the panel, the rows below the name and level take
// the smaller font.
//
// Lengths are designed in px at font scale 1 (n x font scale over the screen's width or
// height); a few offsets are plain screen pixels. Main thread only.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "engine/MathHelpers.h"
#include "engine/ModConfig.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"

namespace charactersheet {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kBonusGreen = 0xFF00B400u;
constexpr uint32_t kBonusRed = 0xFFFF0000u;
constexpr int kSheetFont = 5;
constexpr int32_t kTabCount = 3;
// The sheet's tabs follow the bag's three page tabs in the picture table.
constexpr int32_t kFirstSheetTabPicture = 3;
constexpr const char* kTabTooltips[kTabCount] = {"Skills", "Stats", "Talents"};
constexpr int32_t kStatsTab = 1;
constexpr int32_t kTalentsTab = 2;
constexpr float kTabSize = 64.0f;          // px
constexpr float kTabLeft = 10.0f;          // px right of the panel's left edge
constexpr float kTabBottom = 18.0f;        // px below the panel's top edge
constexpr float kTreeScale = 0.8f;
constexpr float kTreeGap = 8.0f;           // px between the Talents title's line and the tree
constexpr float kValueGap = 12.0f;         // px between the widest label and the values
constexpr float kValueMargin = 14.0f;      // px the values keep from the panel's right edge
constexpr int kSmallSheetFont = 3;

// The player variables the Stats tab reads by number.
constexpr int32_t kVarConstitutionBonus = 42;
constexpr int32_t kVarDexterityBonus = 43;
constexpr int32_t kVarStrengthBonus = 44;
constexpr int32_t kVarIntelligenceBonus = 45;
constexpr int32_t kVarAgilityBonus = 46;

struct AttributeLine {
    const char* label;
    int32_t total;
    int32_t bonus;
};
constexpr AttributeLine kAttributes[] = {
    {"Strength", VarStrength, kVarStrengthBonus},
    {"Dexterity", VarDexterity, kVarDexterityBonus},
    {"Agility", VarAgility, kVarAgilityBonus},
    {"Constitution", VarConstitution, kVarConstitutionBonus},
    {"Intelligence", VarIntelligence, kVarIntelligenceBonus},
};

float screenWidth(const View& view) { return static_cast<float>(std::max(1, view.width())); }
float screenHeight(const View& view) { return static_cast<float>(std::max(1, view.height())); }

std::string whole(double value) { return std::to_string(clampToInt(value)); }

// An attribute's temporary bonus as it follows the base value: "(+2)", "(-3)".
std::string bonusText(int32_t bonus) {
    return "(" + std::string(bonus > 0 ? "+" : "") + std::to_string(bonus) + ")";
}

// The sheet's place on the screen, its font scale's pixel in screen fractions and the line
// of its font.
struct SheetFrame {
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    float w = 0.0f;
    float pxW = 0.0f, pxH = 0.0f;
    float line = 0.0f;
};

// The panel: right-aligned with a margin of a tenth of its width, vertically centred.
// Answers whether the mouse is over it.
bool drawSheetPanel(FerrowsGUI& gui, View& v, SheetFrame& f) {
    const float s = v.getFontScale();
    f.pxW = s / screenWidth(v);
    f.pxH = s / screenHeight(v);
    f.line = v.getFontHeight(kSheetFont);
    LoadedTexture* back = gui.texture(GuiTexture::StatsBack);
    f.w = v.getImageWidth(back) * s;
    const float h = v.getImageHeight(back) * s;
    f.x1 = 1.0f - 1.1f * f.w;
    f.x2 = f.x1 + f.w;
    f.y1 = 0.5f - h * 0.5f;
    f.y2 = f.y1 + h;
    v.drawImageRect(f.x1, f.y1, f.x2, f.y2, back, kWhite, 1.0f, nullptr, false);
    if (!v.isMouseOver(f.x1, f.y1, f.x2, f.y2)) return false;
    v.setCursor(0);
    return true;
}

// The tabs stand on the panel's top edge; the selected one shows its "0" picture and a
// click selects another. Answers whether the mouse is over one.
bool drawSheetTabs(FerrowsGUI& gui, View& v, const SheetFrame& f) {
    bool over = false;
    const float tabBottom = f.y1 + kTabBottom * f.pxH;
    const float tabTop = tabBottom - kTabSize * f.pxH;
    for (int32_t tab = 0; tab < kTabCount; ++tab) {
        const float left = f.x1 + (kTabLeft + kTabSize * static_cast<float>(tab)) * f.pxW;
        const float right = left + kTabSize * f.pxW;
        const int32_t picture = static_cast<int32_t>(GuiTexture::InventoryTab0) +
                                2 * (kFirstSheetTabPicture + tab) + (tab == gui.characterSheetTab ? 0 : 1);
        LoadedTexture* image = gui.texture(static_cast<GuiTexture>(picture));
        if (v.isMouseOver(left, tabTop, right, tabBottom)) over = true;
        if (v.imageButton(left, tabTop, right, tabBottom, image, image, kTabTooltips[tab], false, false))
            gui.characterSheetTab = tab;
    }
    return over;
}

struct StatsRow {
    std::string label, value;
    int32_t bonus = 0;  // attribute rows: the bonus after the base value
};

// The Stats tab's rows: the name, the level, a blank, the meters' values, the mod's global
// flags, a blank and the five attributes (from `firstAttribute` on).
std::vector<StatsRow> statsRows(const Actor& player, size_t& firstAttribute) {
    std::vector<StatsRow> rows;
    rows.push_back({player.getDisplayName(true), ""});
    rows.push_back(
        {"Level " + std::to_string(static_cast<int64_t>(clampToInt(player.getVariable(VarExperienceLevel))) + 1), ""});
    rows.push_back({"", ""});
    rows.push_back({"HP", whole(player.getVariable(VarHealth)) + "/" + whole(player.getMaxHealth())});
    rows.push_back({"Food", whole(std::ceil(player.getVariable(VarFood) * 0.01))});
    rows.push_back({"Armor", whole(player.getVariable(VarArmor))});
    rows.push_back({"Deflect", whole(player.getVariable(VarBlock) * 100.0) + "%"});
    const SinglePlayer& session = getSinglePlayer();
    for (const std::string& flag : getModConfig().statScreenGlobalFlags)
        rows.push_back({flag, whole(session.getGlobalFlag(flag))});
    rows.push_back({"", ""});
    firstAttribute = rows.size();
    for (const AttributeLine& attribute : kAttributes) {
        const int32_t total = clampToInt(player.getVariable(attribute.total));
        const int32_t bonus = clampToInt(player.getVariable(attribute.bonus));
        rows.push_back({attribute.label, std::to_string(static_cast<int64_t>(total) - bonus), bonus});
    }
    return rows;
}

// The values stand half the panel right of the labels, or just past the widest label;
// when a label and its value (with its bonus) would then leave the panel, the rows take
// the smaller font, which always fits. Answers the font and sets the value column.
int statsFont(View& v, const SheetFrame& f, const std::vector<StatsRow>& rows, float labelX, float& valueX) {
    const float valueLimit = f.x2 - kValueMargin * f.pxW;
    int font = kSheetFont;
    valueX = labelX;
    for (int candidate : {kSheetFont, kSmallSheetFont}) {
        font = candidate;
        float widestLabel = 0.0f, widestValue = 0.0f;
        for (const StatsRow& row : rows) {
            if (row.value.empty()) continue;
            widestLabel = std::max(widestLabel, v.getTextWidth(row.label, font));
            float width = v.getTextWidth(row.value, font);
            if (row.bonus != 0) width += 5.0f / screenWidth(v) + v.getTextWidth(bonusText(row.bonus), font);
            widestValue = std::max(widestValue, width);
        }
        valueX = labelX + std::max(0.5f * f.w, widestLabel + kValueGap * f.pxW);
        if (valueX + widestValue <= valueLimit) break;
    }
    return font;
}

// The Stats tab: the rows from one line below the panel's top, the name and the level one
// sheet line apart, the rows below in the font that fits.
void drawStatsTab(FerrowsGUI& gui, View& v, const Actor& player, const SheetFrame& f) {
    size_t firstAttribute = 0;
    const std::vector<StatsRow> rows = statsRows(player, firstAttribute);
    const float labelX = f.x1 + 0.15f * f.w;
    float valueX = labelX;
    const int font = statsFont(v, f, rows, labelX, valueX);
    const float rowHeight = v.getFontHeight(font);
    float y = f.y1 + f.line;
    for (size_t i = 0; i < rows.size(); ++i) {
        const StatsRow& row = rows[i];
        // The name and the level head the tab in the sheet's own font.
        const int rowFont = i < 2 ? kSheetFont : font;
        if (i >= firstAttribute) {
            gui.drawAttributeRow(labelX, valueX, y, row.label, row.value, row.bonus, rowFont);
        } else {
            if (!row.label.empty()) v.drawText(labelX, y, row.label, rowFont, false, false, kBlack, 0);
            if (!row.value.empty()) v.drawText(valueX, y, row.value, rowFont, false, false, kBlack, 0);
        }
        y += i < 2 ? f.line : rowHeight;
    }
}

// The Talents tab: its title under the picture's top rule and the talent tree in display
// mode a little below the title's line.
void drawTalentsTab(FerrowsGUI& gui, View& v, const SheetFrame& f) {
    const float titleTop = f.y1 + kSheetHeadingTop * f.pxH;
    v.drawText(f.x1 + 15.0f * f.pxW, titleTop, "Talents", kSheetFont, false, false, kBlack, 0);
    const float plainW = 1.0f / screenWidth(v);
    gui.renderTalentTree(f.x1 + 10.0f * plainW, f.x2 - 10.0f * plainW, titleTop + f.line + kTreeGap * f.pxH, false,
                         kTreeScale);
}

} // namespace
} // namespace charactersheet

bool FerrowsGUI::renderCharacterSheet() {
    using namespace charactersheet;
    if (!view) return false;
    View& v = *view;
    SheetFrame f;
    bool result = drawSheetPanel(*this, v, f);
    if (drawSheetTabs(*this, v, f)) result = true;
    if (characterSheetTab == kStatsTab) {
        if (Actor* player = getPlayer()) drawStatsTab(*this, v, *player, f);
    } else if (characterSheetTab == kTalentsTab) {
        drawTalentsTab(*this, v, f);
    }
    return result;
}

void FerrowsGUI::drawAttributeRow(float labelX, float valueX, float y, const std::string& label,
                                  const std::string& base, int32_t bonus, int font) {
    using namespace charactersheet;
    if (!view) return;
    View& v = *view;
    v.drawText(labelX, y, label, font, false, false, kBlack, 0);
    v.drawText(valueX, y, base, font, false, false, kBlack, 0);
    if (bonus == 0) return;
    const float x = valueX + v.getTextWidth(base, font) + 5.0f / screenWidth(v);
    v.drawText(x, y, bonusText(bonus), font, false, false, bonus > 0 ? kBonusGreen : kBonusRed, 0);
}
