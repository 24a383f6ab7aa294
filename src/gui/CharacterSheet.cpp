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
// `statScreenGlobalFlags`. The Talents tab shows the talent tree in display mode.
//
// Lengths are designed in px at font scale 1 (n x font scale over the screen's width or
// height); a few offsets are plain screen pixels. Main thread only.
#include <algorithm>
#include <cmath>
#include <string>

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
        const float labelX = x1 + 0.15f * w;
        const float valueX = labelX + 0.5f * w;
        float y = y1 + line;
        auto row = [&](const std::string& label, const std::string& value) {
            if (!label.empty()) v.drawText(labelX, y, label, kSheetFont, false, false, kBlack, 0);
            if (!value.empty()) v.drawText(valueX, y, value, kSheetFont, false, false, kBlack, 0);
            y += line;
        };
        row(player->getDisplayName(true), "");
        row("Level " + std::to_string(static_cast<int64_t>(clampToInt(player->getVariable(VarExperienceLevel))) + 1), "");
        row("", "");
        row("HP", whole(player->getVariable(VarHealth)) + "/" + whole(player->getMaxHealth()));
        row("Food", whole(std::ceil(player->getVariable(VarFood) * 0.01)));
        row("Armor", whole(player->getVariable(VarArmor)));
        row("Deflect", whole(player->getVariable(VarBlock) * 100.0) + "%");
        const SinglePlayer& session = getSinglePlayer();
        for (const std::string& flag : getModConfig().statScreenGlobalFlags) row(flag, whole(session.getGlobalFlag(flag)));
        row("", "");
        for (const AttributeLine& attribute : kAttributes) {
            drawAttributeRow(labelX, valueX, y, attribute.label, clampToInt(player->getVariable(attribute.total)),
                             clampToInt(player->getVariable(attribute.bonus)));
            y += line;
        }
    } else if (characterSheetTab == kTalentsTab) {
        v.drawText(x1 + 15.0f * pxW, y1 + 20.0f * pxH, "Talents", kSheetFont, false, false, kBlack, 0);
        const float plainW = 1.0f / screenWidth(v);
        renderTalentTree(x1 + 10.0f * plainW, x2 - 10.0f * plainW, y1 + 2.0f * line, false, kTreeScale);
    }
    return result;
}

void FerrowsGUI::drawAttributeRow(float labelX, float valueX, float y, const std::string& label, int32_t total,
                                  int32_t bonus) {
    using namespace charactersheet;
    if (!view) return;
    View& v = *view;
    v.drawText(labelX, y, label, kSheetFont, false, false, kBlack, 0);
    const std::string base = std::to_string(static_cast<int64_t>(total) - bonus);
    v.drawText(valueX, y, base, kSheetFont, false, false, kBlack, 0);
    if (bonus == 0) return;
    const std::string text = "(" + std::string(bonus > 0 ? "+" : "") + std::to_string(bonus) + ")";
    const float x = valueX + v.getTextWidth(base, kSheetFont) + 5.0f / screenWidth(v);
    v.drawText(x, y, text, kSheetFont, false, false, bonus > 0 ? kBonusGreen : kBonusRed, 0);
}
