// The health and mana globe, the experience bar and the food counter at the bottom of the
// screen, with their tooltips, and the pulsing highlight of just received items.
//
// Lengths are designed in pixels at font scale 1 ("px": n x font scale over the screen's
// width or height); a few offsets are plain screen pixels and keep their size on every
// screen. The globe image is 128 px tall and its liquid fills the lower 106 px, so a
// meter fraction f fills f x 106/128 of the image.
#include <algorithm>
#include <cmath>
#include <string>

#include "actor/Actor.h"
#include "content/Level.h"
#include "engine/MathHelpers.h"
#include "engine/ModConfig.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"

namespace meters {
namespace {

constexpr float kLiquidShare = 106.0f / 128.0f;  // 0.828125
constexpr float kGlobeHalfWidth = 64.0f;         // px
constexpr float kGlobeHeight = 128.0f;           // px
constexpr int32_t kVarRegenerateHealth = 30;
constexpr int32_t kVarRegenerateMana = 32;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

float screenWidth(const View& view) { return static_cast<float>(std::max(1, view.width())); }
float screenHeight(const View& view) { return static_cast<float>(std::max(1, view.height())); }

// A fraction of value over maximum in 0..1; nothing to show without a maximum.
double fractionOf(double value, double maximum) {
    if (!(maximum > 0.0)) return 0.0;
    const double f = value / maximum;
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}

// One half of the globe as a textured quad in pixels (y up from the bottom): the image's
// lower `fill` part from the base up.
void queueGlobeQuad(View& view, LoadedTexture* image, int32_t alpha, float fill, bool rightHalf, float baseY) {
    const float s = view.getFontScale();
    const float centre = screenWidth(view) * 0.5f + 0.5f;
    const float left = rightHalf ? centre : centre - kGlobeHalfWidth * s;
    const float right = rightHalf ? centre + kGlobeHalfWidth * s : centre;
    const float top = baseY + fill * kGlobeHeight * s;
    const uint32_t colour = (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24) | 0x00FFFFFFu;
    GuiVertex quad[4];
    // Top-left, top-right, bottom-left, bottom-right: the GUI draws quads as a strip.
    quad[0] = GuiVertex{left, top, 0.0f, colour, 0.0f, 1.0f - fill};
    quad[1] = GuiVertex{right, top, 0.0f, colour, 1.0f, 1.0f - fill};
    quad[2] = GuiVertex{left, baseY, 0.0f, colour, 0.0f, 1.0f};
    quad[3] = GuiVertex{right, baseY, 0.0f, colour, 1.0f, 1.0f};
    view.drawQuad(image, quad);
}

// The globe's hover zone: the disc of 53 px around the point 58 px above the bottom
// centre. -1 the health half (left of the centre line), 1 the mana half, 0 neither.
int globeHalfUnderMouse(const View& view) {
    const float s = std::max(view.getFontScale(), 1e-6f);
    const float mx = view.getMouseX();
    const float my = view.getMouseY();
    const float dx = (mx - 0.5f) * screenWidth(view) / s;
    const float dy = (my - (1.0f - 58.0f * s / screenHeight(view))) * screenHeight(view) / s;
    if (dx * dx + dy * dy > 53.0f * 53.0f) return 0;
    if (mx < 0.5f) return -1;
    if (mx > 0.5f) return 1;
    return 0;
}

} // namespace
} // namespace meters

void FerrowsGUI::drawGlobeHalf(LoadedTexture* image, int32_t alpha, float fill) {
    if (!view) return;
    const float base = 5.0f * view->getFontScale() + 0.5f;
    meters::queueGlobeQuad(*view, image, alpha, fill, false, base);
}

void FerrowsGUI::drawItemPulse(float centreX, float centreY, float age) {
    if (!view) return;
    const float h = 30.0f + std::fabs(40.0f * std::sin(2.0f * age));
    const float hw = h / meters::screenWidth(*view);
    const float hh = h / meters::screenHeight(*view);
    view->drawImageRect(centreX - hw, centreY - hh, centreX + hw, centreY + hh, texture(GuiTexture::InventoryFlash),
                        meters::kWhite, 1.0f, nullptr, false);
}

namespace meters {
namespace {

// The globe's left half: the health, under it (faded) the level the regeneration reaches,
// and the health tooltip.
void drawHealthHalf(FerrowsGUI& gui, View& v, Actor& player, int hoveredHalf) {
    const double f = std::clamp(ActorGetHealthPercent(&player), 0.0, 1.0);
    const double health = player.getVariable(VarHealth);
    const double maxHealth = player.getMaxHealth();
    std::string healthTip = "health " + std::to_string(clampToInt(health)) + "/" + std::to_string(clampToInt(maxHealth));
    // "(regenerating)" promises health back: only where the food heals it.
    if (player.isPoisoned())
        healthTip += " (POISONED)";
    else if (ActorHealsOnFood(&player))
        healthTip += " (regenerating)";
    LoadedTexture* globe = gui.texture(player.isPoisoned() ? GuiTexture::HealthMeterPoisoned : GuiTexture::HealthMeter);
    const double regenerateHealth = player.getVariable(kVarRegenerateHealth);
    if (regenerateHealth > 0.0) {
        const double preview = fractionOf(health + regenerateHealth, maxHealth);
        gui.drawGlobeHalf(globe, 80, static_cast<float>(preview) * kLiquidShare);
    }
    gui.drawGlobeHalf(globe, 255, static_cast<float>(f) * kLiquidShare);
    if (hoveredHalf < 0) v.setTooltip(healthTip);
}

// The globe's right half: the mana, and a preview of the level after paying or regaining,
// faded; the preview is used up.
void drawManaHalf(FerrowsGUI& gui, View& v, Actor& player, int hoveredHalf) {
    const double regenerateMana = player.getVariable(kVarRegenerateMana);
    if (regenerateMana > 0.0) gui.manaPreview = static_cast<float>(-regenerateMana);
    const double mana = player.getVariable(VarMana);
    const double maxMana = player.getMaxMana();
    const float manaBase = 5.5f;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && gui.manaPreview == 0.0f) break;
        const double value = pass == 1 ? mana - static_cast<double>(gui.manaPreview) : mana;
        const double fraction = fractionOf(value, maxMana);
        int32_t alpha = 255;
        if ((pass == 0 && gui.manaPreview > 0.0f) || (pass == 1 && gui.manaPreview < 0.0f)) alpha = 80;
        queueGlobeQuad(v, gui.texture(GuiTexture::ManaMeter), alpha, static_cast<float>(fraction) * kLiquidShare, true,
                       manaBase);
        if (pass == 0 && hoveredHalf > 0)
            v.setTooltip(getModConfig().manaName + " " + std::to_string(clampToInt(mana)) + "/" +
                         std::to_string(clampToInt(maxMana)));
    }
    gui.manaPreview = 0.0f;
}

// The experience bar, only below a defined next level.
void drawExperienceBar(FerrowsGUI& gui, View& v, Actor& player, float pxW, float pxH) {
    const int32_t level = clampToInt(player.getVariable(VarExperienceLevel));
    const Level& nextLevel = InfoHandler::getLevel(level < INT32_MAX ? level + 1 : level);
    if (nextLevel.isFinal || !(nextLevel.xpRequirement > 0) || level >= INT32_MAX) return;
    const double previous = InfoHandler::getLevel(level).xpRequirement;
    const double next = nextLevel.xpRequirement;
    const double points = player.getVariable(VarExperiencePoints);
    const double fraction = next == previous ? 1.0 : std::min((points - previous) / (next - previous), 1.0);
    v.drawMeter(70.0f * pxW, 1.0f - 13.0f * pxH, gui.texture(GuiTexture::HealthEmpty), fraction,
                "xp " + std::to_string(clampToInt(points - previous)) + "/" + std::to_string(clampToInt(next - previous)),
                v.getFontScale(), gui.texture(GuiTexture::Experience));
}

// The food: the icon, its count with a shadow (red when there is none) and its tooltip.
void drawFoodCounter(FerrowsGUI& gui, View& v, Actor& player, float pxW, float pxH) {
    const double food = player.getVariable(VarFood);
    v.drawImage(5.0f * pxW, 1.0f - 55.0f * pxH, gui.texture(GuiTexture::Food), false, v.getFontScale(), 0.0f);
    const std::string count = std::to_string(clampToInt(std::ceil(food * 0.01)));
    const float countX = 45.0f * pxW;
    // 35 pixels above the bottom, or higher where the font's line would reach down into the
    // experience bar under it (its top some 21 pixels above the bottom).
    const float countY = std::min(1.0f - 35.0f * pxH, 1.0f - 21.0f * pxH - v.getFontHeight(kDisplayFont));
    {
        DrawRoleScope shadow(v, GuiDrawRole::Shadow);
        v.drawText(countX + 2.0f / screenWidth(v), countY + 2.0f / screenHeight(v), count, kDisplayFont, false, false,
                   0xFF000000u, 0);
    }
    v.drawText(countX, countY, count, kDisplayFont, false, false, food <= 0.0 ? 0xFFFF0000u : kWhite, 0);
    std::string tip = "Food " + count;
    if (food > 1.0 && ActorHealsOnFood(&player))
        tip += " (regenerating)";
    else if (food <= 0.0)
        tip = "Food 0. Cannot regenerate health!";
    // The hover zone, and what the tooltip explains and keeps clear of: the icon with the
    // count beside it (its shadow included), however tall the count's font.
    const float left = 5.0f * pxW, top = std::min(1.0f - 55.0f * pxH, countY);
    const float right = std::max(75.0f * pxW, countX + v.getTextWidth(count, kDisplayFont) + 2.0f / screenWidth(v));
    const float bottom = std::max(1.0f - 23.0f * pxH, countY + v.getFontHeight(kDisplayFont) + 2.0f / screenHeight(v));
    v.recordClickRegion(tip, 5.0f * pxW, 1.0f - 55.0f * pxH, 75.0f * pxW, 1.0f - 23.0f * pxH);
    if (v.isMouseOver(5.0f * pxW, 1.0f - 55.0f * pxH, 75.0f * pxW, 1.0f - 23.0f * pxH))
        v.setTooltip(tip, left, top, right, bottom);
}

} // namespace
} // namespace meters

void FerrowsGUI::renderMeters() {
    using namespace meters;
    Actor* player = getPlayer();
    if (!view || !player) return;
    View& v = *view;
    const float s = v.getFontScale();
    const float pxW = s / screenWidth(v);   // one px across
    const float pxH = s / screenHeight(v);  // one px down
    const int hoveredHalf = globeHalfUnderMouse(v);

    drawHealthHalf(*this, v, *player, hoveredHalf);
    drawManaHalf(*this, v, *player, hoveredHalf);
    drawExperienceBar(*this, v, *player, pxW, pxH);
    drawFoodCounter(*this, v, *player, pxW, pxH);

    // Food eaten on pickup pulses over the icon.
    for (const NewItemFlash& flash : newItemFlashes)
        if (flash.slot == -1) drawItemPulse(21.0f * pxW, 1.0f - 39.0f * pxH, flash.age);
}
