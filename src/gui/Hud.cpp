// The HUD: the weapon-set switch, the quest-log and inventory buttons at the bottom, the
// meters, the running status effects along the top, the minimap's zoom, area-map and menu
// buttons in the top right corner and the level-up notice. Immediate mode: every frame
// draws and tests everything again; the minimap zoom, the area-map flag and the level-up
// flag live in the session, the new-item flashes in the GUI object.
//
// Lengths are designed in px at font scale 1 (n px across is n x font scale over the
// screen width, n px down n x font scale over the screen height). While the session
// blocks the HUD's mouse (a press held in the world, an object dragged) the buttons are
// drawn but nothing is hovered, no cursor is set and no click acts; keys still act.
#include <algorithm>
#include <cmath>
#include <string>

#include "actor/Actor.h"
#include "content/ItemType.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"

namespace hud {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int32_t kVarSkillPoints = 48;
constexpr int32_t kVarTalentPoints = 49;
// Virtual keys of the minimap zoom: minus and keypad minus zoom out, equals and keypad
// plus zoom in.
constexpr int kKeyMinus = 0xBD, kKeyPadMinus = 0x6D;
constexpr int kKeyEquals = 0xBB, kKeyPadPlus = 0x6B;
constexpr float kMinZoom = -9.0f, kMaxZoom = 30.0f;
constexpr float kEffectFirstLeft = 240.0f;  // px
constexpr float kEffectSize = 64.0f;        // px, also the step between places
constexpr float kEffectTop = 10.0f;         // px

struct ButtonResult {
    bool hovered = false;
    bool clicked = false;
};

// A square image button with its left and top edge given; blocked: drawn only.
ButtonResult button(View& view, float left, float top, float width, float height, LoadedTexture* image,
                    LoadedTexture* hoverImage, const std::string& tooltip, bool pulse, bool blocked) {
    const float right = left + width, bottom = top + height;
    if (blocked) {
        view.drawImageRect(left, top, right, bottom, image, kWhite, 1.0f, nullptr, true);
        if (pulse && hoverImage) {
            const double t = getSinglePlayer().getPlayTime();
            const float alpha = static_cast<float>((std::sin(t * 5.0) + 1.0) * 0.5);
            view.drawImageRect(left, top, right, bottom, hoverImage, kWhite, alpha, nullptr, true);
        }
        return {};
    }
    ButtonResult result;
    result.hovered = view.isMouseOver(left, top, right, bottom);
    result.clicked = view.imageButton(left, top, right, bottom, image, hoverImage, tooltip, pulse, false);
    return result;
}

std::string keyName(int action) {
    return getKeyName(getOptions().keyBindings[static_cast<size_t>(action)]);
}

// The time line of a status effect's info box; empty when none is shown.
std::string timeLeftLine(double seconds) {
    if (seconds > 120.0) return "Time left: " + std::to_string(static_cast<int64_t>(seconds / 60.0)) + " minutes";
    if (seconds > 0.0) return "Time left: " + std::to_string(static_cast<int64_t>(seconds)) + " seconds";
    return std::string();
}

} // namespace
} // namespace hud

bool FerrowsGUI::renderHud(bool inputBlocked, bool questLogOpen, bool inventoryOpen, float frameSeconds,
                           std::vector<SinglePlayer::StatusEffect>& statusEffects, int32_t tutorialItemType) {
    if (!view || !view->inputEnabled) return false;
    View& v = *view;
    SinglePlayer& session = getSinglePlayer();
    Actor* player = getPlayer();
    const float s = v.getFontScale();
    const float pxW = s / static_cast<float>(std::max(1, v.width()));
    const float pxH = s / static_cast<float>(std::max(1, v.height()));
    const float bottomRowTop = 1.0f - 69.0f * pxH;
    bool hovered = false;

    // The weapon-set switch: the remembered weapon of the other kind, while carried.
    if (!questLogOpen) {
        const bool ranged = session.isPlayerWieldingRanged();
        const int32_t weaponId = session.getRememberedWeapon(ranged ? 0 : 1);
        ItemType* weapon = weaponId >= 0 ? InfoHandler::getItemType(weaponId) : nullptr;
        if (weapon) {
            const std::string tooltip =
                std::string(ranged ? "Switch to Melee (" : "Switch to Ranged (") + hud::keyName(kBindSwitchWeapon) + ")";
            const float left = 0.5f - 422.0f * pxW;
            const hud::ButtonResult b =
                hud::button(v, left, bottomRowTop, 48.0f * pxW, 48.0f * pxH, texture(GuiTexture::WeaponSetButton0),
                            texture(GuiTexture::WeaponSetButton1), tooltip, false, inputBlocked);
            if (LoadedTexture* icon = weapon->getIcon())
                v.drawImageRect(left, bottomRowTop, left + 48.0f * pxW, bottomRowTop + 48.0f * pxH, icon, hud::kWhite,
                                1.0f, nullptr, true);
            hovered = hovered || b.hovered;
            const int switchKey = getOptions().keyBindings[kBindSwitchWeapon];
            if (b.clicked) {
                v.clearMouseButtons();
                session.switchWeapon();
            } else if (v.isKeyPressed(switchKey)) {
                v.clearKey(switchKey);
                session.switchWeapon();
            }
        }
    }

    // The quest-log button and the journal key, once the player holds a quest.
    if (!session.quests.empty()) {
        const hud::ButtonResult b = hud::button(
            v, 0.5f + 373.0f * pxW, bottomRowTop, 48.0f * pxW, 48.0f * pxH, texture(GuiTexture::LogButton0),
            texture(GuiTexture::LogButton1), "Quest Log (" + hud::keyName(kBindOpenJournal) + ")", false, inputBlocked);
        hovered = hovered || b.hovered;
        const int journalKey = getOptions().keyBindings[kBindOpenJournal];
        if (b.clicked) {
            v.clearMouseButtons();
            session.setLogbookOpen();
        } else if (v.isKeyPressed(journalKey)) {
            v.clearKey(journalKey);
            session.setLogbookOpen();
        }
    }

    if (questLogOpen) return hovered;

    // The minimap's zoom, area-map and menu buttons.
    const bool minimapShown = session.minimapVisible && static_cast<bool>(minimapTarget);
    if (minimapShown && !inventoryOpen) {
        const float zoomStart = session.minimapZoom;
        const float step = (std::max(0.0f, zoomStart * 1.5f) + 5.0f) * frameSeconds;
        float zoom = zoomStart;
        const hud::ButtonResult out = hud::button(v, 1.0f - 64.0f * pxW, 180.0f * pxH, 32.0f * pxW, 32.0f * pxH,
                                                  texture(GuiTexture::SkillMinus0), texture(GuiTexture::SkillMinus1),
                                                  std::string(), false, inputBlocked);
        const hud::ButtonResult in = hud::button(v, 1.0f - 32.0f * pxW, 150.0f * pxH, 32.0f * pxW, 32.0f * pxH,
                                                 texture(GuiTexture::SkillPlus0), texture(GuiTexture::SkillPlus1),
                                                 std::string(), false, inputBlocked);
        hovered = hovered || out.hovered || in.hovered;
        if (out.hovered && v.isMouseDown()) zoom += step;
        if (in.hovered && v.isMouseDown()) zoom -= step;
        if (v.isKeyDown(hud::kKeyMinus) || v.isKeyDown(hud::kKeyPadMinus)) zoom += step;
        if (v.isKeyDown(hud::kKeyEquals) || v.isKeyDown(hud::kKeyPadPlus)) zoom -= step;
        session.minimapZoom = std::clamp(zoom, hud::kMinZoom, hud::kMaxZoom);

        const hud::ButtonResult map =
            hud::button(v, 1.0f - 0.95f * 48.0f * pxW, -0.05f * 48.0f * pxW, 48.0f * pxW, 48.0f * pxH,
                        texture(GuiTexture::MapButton0), texture(GuiTexture::MapButton1), std::string(), false,
                        inputBlocked);
        hovered = hovered || map.hovered;
        if (map.clicked) session.areaMapOpen = 1;
        const hud::ButtonResult menuButton =
            hud::button(v, 1.0f - 180.0f * pxW, -0.05f * 32.0f * pxW, 32.0f * pxW, 32.0f * pxH,
                        texture(GuiTexture::MenuButton0), texture(GuiTexture::MenuButton1), std::string(), false,
                        inputBlocked);
        hovered = hovered || menuButton.hovered;
        if (menuButton.clicked) session.openMenu();
    }

    // The inventory button (its key belongs to the session's HUD pass).
    const float inventoryLeft = 0.5f + 423.0f * pxW;
    const hud::ButtonResult bag = hud::button(
        v, inventoryLeft, bottomRowTop, 48.0f * pxW, 48.0f * pxH, texture(GuiTexture::InventoryButton0),
        texture(GuiTexture::InventoryButton1), "Inventory (" + hud::keyName(kBindOpenInventory) + ")", false,
        inputBlocked);
    hovered = hovered || bag.hovered;
    if (bag.clicked) ToggleInventory();

    // The tutorial item pulses for as long as it is set.
    if (tutorialItemType >= 0 && newItemFlashes.empty() && player) {
        const int32_t slot = player->findItemSlot(tutorialItemType);
        if (slot >= 0) markNewItem(slot);
    }
    if (!inventoryOpen) {
        for (const NewItemFlash& flash : newItemFlashes)
            if (flash.slot >= 0)
                drawItemPulse(inventoryLeft + 24.0f * pxW, bottomRowTop + 24.0f * pxH, flash.age);
    }

    renderMeters();

    // Status effects: one 64 px place each, a finished one leaving its place empty.
    for (size_t place = 0; place < statusEffects.size(); ++place) {
        const SinglePlayer::StatusEffect& effect = statusEffects[place];
        if (effect.finished) continue;
        const float left = (hud::kEffectFirstLeft + hud::kEffectSize * static_cast<float>(place)) * pxW;
        const float top = hud::kEffectTop * pxH;
        const hud::ButtonResult b = hud::button(v, left, top, hud::kEffectSize * pxW, hud::kEffectSize * pxH,
                                                effect.icon, effect.icon, std::string(), false, inputBlocked);
        if (!b.hovered) continue;
        hovered = true;
        std::string text = effect.text;
        const std::string timeLine = hud::timeLeftLine(effect.timeLeft);
        if (!timeLine.empty()) text += (text.empty() ? "" : "\n") + timeLine;
        drawInfoBox(effect.name, text, left, top + hud::kEffectSize * pxH, true, std::string());
        if (b.clicked && player) {
            // A copy: the script may change the list.
            const std::string script = effect.furtherText;
            runScriptText(*player, script, nullptr);
            break;
        }
    }

    if (inventoryOpen || !player) return hovered;

    // The level-up notice while points wait to be given out.
    if (player->getVariable(hud::kVarSkillPoints) > 0.0 || player->getVariable(hud::kVarTalentPoints) > 0.0) {
        hud::ButtonResult b;
        if (session.levelUpFlag) {
            const float size = 64.0f;
            const float bottom = 0.8f - 0.1f * size * pxH;
            const float top = bottom - size * pxH;
            b = hud::button(v, 0.5f, top, size * pxW, size * pxH, texture(GuiTexture::NewLevel0),
                            texture(GuiTexture::NewLevel1), std::string(), true, inputBlocked);
            const std::string label = "New level!";
            const float textRight = 0.5f - 0.1f * size * pxW;
            v.drawText(textRight - v.getTextWidth(label, kDisplayFont), top + size * pxH * 0.5f, label, kDisplayFont,
                       false, true, hud::kWhite, 0);
        } else {
            const float left = minimapShown ? 1.0f - 186.0f * pxW - 48.0f * pxW : 1.0f - 48.0f * pxW;
            b = hud::button(v, left, 0.0f, 48.0f * pxW, 48.0f * pxH, texture(GuiTexture::NewLevel0),
                            texture(GuiTexture::NewLevel1), "Distribute skill points", false, inputBlocked);
        }
        hovered = hovered || b.hovered;
        if (b.clicked) {
            pendingAttributeChoices.clear();
            chosenTalent.clear();
            levelUpPage = 0;
            session.openLevelUpWindow();
        }
    }
    return hovered;
}
