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

} // namespace
} // namespace charactersheet

bool FerrowsGUI::renderCharacterSheet() {
    using namespace charactersheet;
    if (!view) return false;
    View& v = *view;
    bool result = false;
    const float s = v.getFontScale();
    const float pxW = s / screenWidth(v);
    const float pxH = s / screenHeight(v);

    // The panel: right-aligned with a margin of a tenth of its width, vertically centred.
    LoadedTexture* back = texture(GuiTexture::StatsBack);
    const float w = v.getImageWidth(back) * s;
    const float h = v.getImageHeight(back) * s;
    const float x1 = 1.0f - 1.1f * w, x2 = x1 + w;
    const float y1 = 0.5f - h * 0.5f, y2 = y1 + h;
    v.drawImageRect(x1, y1, x2, y2, back, kWhite, 1.0f, nullptr, false);
    if (v.isMouseOver(x1, y1, x2, y2)) {
        v.setCursor(0);
        result = true;
    }

    // The tabs stand on the panel's top edge; the selected one shows its "0" picture.
    const float tabBottom = y1 + kTabBottom * pxH;
    const float tabTop = tabBottom - kTabSize * pxH;
    for (int32_t tab = 0; tab < kTabCount; ++tab) {
        const float left = x1 + (kTabLeft + kTabSize * static_cast<float>(tab)) * pxW;
        const float right = left + kTabSize * pxW;
        const int32_t picture = static_cast<int32_t>(GuiTexture::InventoryTab0) +
                                2 * (kFirstSheetTabPicture + tab) + (tab == characterSheetTab ? 0 : 1);
        LoadedTexture* image = texture(static_cast<GuiTexture>(picture));
        if (v.isMouseOver(left, tabTop, right, tabBottom)) result = true;
        if (v.imageButton(left, tabTop, right, tabBottom, image, image, kTabTooltips[tab], false, false))
            characterSheetTab = tab;
    }

    const float line = v.getFontHeight(kSheetFont);
    if (characterSheetTab == kStatsTab) {
        Actor* player = getPlayer();
        if (!player) return result;
        struct Row {
            std::string label, value;
            int32_t bonus = 0; // attribute rows: the bonus after the base value
        };
        std::vector<Row> rows;
        rows.push_back({player->getDisplayName(true), ""});
        rows.push_back(
            {"Level " + std::to_string(static_cast<int64_t>(clampToInt(player->getVariable(VarExperienceLevel))) + 1),
             ""});
        rows.push_back({"", ""});
        rows.push_back({"HP", whole(player->getVariable(VarHealth)) + "/" + whole(player->getMaxHealth())});
        rows.push_back({"Food", whole(std::ceil(player->getVariable(VarFood) * 0.01))});
        rows.push_back({"Armor", whole(player->getVariable(VarArmor))});
        rows.push_back({"Deflect", whole(player->getVariable(VarBlock) * 100.0) + "%"});
        const SinglePlayer& session = getSinglePlayer();
        for (const std::string& flag : getModConfig().statScreenGlobalFlags)
            rows.push_back({flag, whole(session.getGlobalFlag(flag))});
        rows.push_back({"", ""});
        const size_t firstAttribute = rows.size();
        for (const AttributeLine& attribute : kAttributes) {
            const int32_t total = clampToInt(player->getVariable(attribute.total));
            const int32_t bonus = clampToInt(player->getVariable(attribute.bonus));
            rows.push_back({attribute.label, std::to_string(static_cast<int64_t>(total) - bonus), bonus});
        }

        // The values stand half the panel right of the labels, or just past the widest
        // label; when a label and its value (with its bonus) would then leave the panel,
        // the rows take the smaller font, which always fits.
        const float labelX = x1 + 0.15f * w;
        const float valueLimit = x2 - kValueMargin * pxW;
        int font = kSheetFont;
        float valueX = labelX;
        for (int candidate : {kSheetFont, kSmallSheetFont}) {
            font = candidate;
            float widestLabel = 0.0f, widestValue = 0.0f;
            for (const Row& row : rows) {
                if (row.value.empty()) continue;
                widestLabel = std::max(widestLabel, v.getTextWidth(row.label, font));
                float width = v.getTextWidth(row.value, font);
                if (row.bonus != 0)
                    width += 5.0f / screenWidth(v) + v.getTextWidth(bonusText(row.bonus), font);
                widestValue = std::max(widestValue, width);
            }
            valueX = labelX + std::max(0.5f * w, widestLabel + kValueGap * pxW);
            if (valueX + widestValue <= valueLimit) break;
        }
        const float rowHeight = v.getFontHeight(font);
        float y = y1 + line;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            // The name and the level head the tab in the sheet's own font.
            const int rowFont = i < 2 ? kSheetFont : font;
            if (i >= firstAttribute) {
                drawAttributeRow(labelX, valueX, y, row.label, row.value, row.bonus, rowFont);
            } else {
                if (!row.label.empty()) v.drawText(labelX, y, row.label, rowFont, false, false, kBlack, 0);
                if (!row.value.empty()) v.drawText(valueX, y, row.value, rowFont, false, false, kBlack, 0);
            }
            y += i < 2 ? line : rowHeight;
        }
    } else if (characterSheetTab == kTalentsTab) {
        v.drawText(x1 + 15.0f * pxW, y1 + 20.0f * pxH, "Talents", kSheetFont, false, false, kBlack, 0);
        const float plainW = 1.0f / screenWidth(v);
        renderTalentTree(x1 + 10.0f * plainW, x2 - 10.0f * plainW, y1 + 2.0f * line, false, kTreeScale);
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
