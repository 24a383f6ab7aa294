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

namespace hud {
namespace {

// What the HUD's steps share within one frame.
struct HudFrame {
    View& v;
    SinglePlayer& session;
    float pxW = 0.0f, pxH = 0.0f;  // one design px at the font scale, screen fractions
    float bottomRowTop = 0.0f;     // the top of the buttons beside the quick bar
    bool inputBlocked = false;     // the buttons are drawn only
    bool hovered = false;          // the mouse is over an element that reacts to it
};

// The weapon-set switch: the remembered weapon of the other kind, while carried; its
// button or key switches.
void drawWeaponSetSwitch(FerrowsGUI& gui, HudFrame& f) {
    View& v = f.v;
    const bool ranged = f.session.isPlayerWieldingRanged();
    const int32_t weaponId = f.session.getRememberedWeapon(ranged ? 0 : 1);
    ItemType* weapon = weaponId >= 0 ? InfoHandler::getItemType(weaponId) : nullptr;
    if (!weapon) return;
    const std::string tooltip =
        std::string(ranged ? "Switch to Melee (" : "Switch to Ranged (") + keyName(kBindSwitchWeapon) + ")";
    const float left = 0.5f - 422.0f * f.pxW;
    const ButtonResult b = button(v, left, f.bottomRowTop, 48.0f * f.pxW, 48.0f * f.pxH,
                                  gui.texture(GuiTexture::WeaponSetButton0), gui.texture(GuiTexture::WeaponSetButton1),
                                  tooltip, false, f.inputBlocked);
    if (LoadedTexture* icon = weapon->getIcon())
        v.drawImageRect(left, f.bottomRowTop, left + 48.0f * f.pxW, f.bottomRowTop + 48.0f * f.pxH, icon, kWhite,
                        1.0f, nullptr, true);
    f.hovered = f.hovered || b.hovered;
    const int switchKey = getOptions().keyBindings[kBindSwitchWeapon];
    if (b.clicked) {
        v.clearMouseButtons();
        f.session.switchWeapon();
    } else if (v.isKeyPressed(switchKey)) {
        v.clearKey(switchKey);
        f.session.switchWeapon();
    }
}

// The quest-log button and the journal key, once the player holds a quest.
void drawQuestLogButton(FerrowsGUI& gui, HudFrame& f) {
    if (f.session.quests.empty()) return;
    View& v = f.v;
    const ButtonResult b = button(v, 0.5f + 373.0f * f.pxW, f.bottomRowTop, 48.0f * f.pxW, 48.0f * f.pxH,
                                  gui.texture(GuiTexture::LogButton0), gui.texture(GuiTexture::LogButton1),
                                  "Quest Log (" + keyName(kBindOpenJournal) + ")", false, f.inputBlocked);
    f.hovered = f.hovered || b.hovered;
    const int journalKey = getOptions().keyBindings[kBindOpenJournal];
    if (b.clicked) {
        v.clearMouseButtons();
        f.session.setLogbookOpen();
    } else if (v.isKeyPressed(journalKey)) {
        v.clearKey(journalKey);
        f.session.setLogbookOpen();
    }
}

// The minimap's zoom buttons and keys (held, at a speed growing with the zoom), the
// area-map button and the menu button.
void drawMinimapButtons(FerrowsGUI& gui, HudFrame& f, float frameSeconds) {
    View& v = f.v;
    const float pxW = f.pxW, pxH = f.pxH;
    const float zoomStart = f.session.minimapZoom;
    const float step = (std::max(0.0f, zoomStart * 1.5f) + 5.0f) * frameSeconds;
    float zoom = zoomStart;
    const ButtonResult out = button(v, 1.0f - 64.0f * pxW, 180.0f * pxH, 32.0f * pxW, 32.0f * pxH,
                                    gui.texture(GuiTexture::SkillMinus0), gui.texture(GuiTexture::SkillMinus1),
                                    std::string(), false, f.inputBlocked);
    const ButtonResult in = button(v, 1.0f - 32.0f * pxW, 150.0f * pxH, 32.0f * pxW, 32.0f * pxH,
                                   gui.texture(GuiTexture::SkillPlus0), gui.texture(GuiTexture::SkillPlus1),
                                   std::string(), false, f.inputBlocked);
    f.hovered = f.hovered || out.hovered || in.hovered;
    if (out.hovered && v.isMouseDown()) zoom += step;
    if (in.hovered && v.isMouseDown()) zoom -= step;
    if (v.isKeyDown(kKeyMinus) || v.isKeyDown(kKeyPadMinus)) zoom += step;
    if (v.isKeyDown(kKeyEquals) || v.isKeyDown(kKeyPadPlus)) zoom -= step;
    f.session.minimapZoom = std::clamp(zoom, kMinZoom, kMaxZoom);

    const ButtonResult map = button(v, 1.0f - 0.95f * 48.0f * pxW, -0.05f * 48.0f * pxW, 48.0f * pxW, 48.0f * pxH,
                                    gui.texture(GuiTexture::MapButton0), gui.texture(GuiTexture::MapButton1),
                                    std::string(), false, f.inputBlocked);
    f.hovered = f.hovered || map.hovered;
    if (map.clicked) f.session.areaMapOpen = 1;
    const ButtonResult menuButton = button(v, 1.0f - 180.0f * pxW, -0.05f * 32.0f * pxW, 32.0f * pxW, 32.0f * pxH,
                                           gui.texture(GuiTexture::MenuButton0), gui.texture(GuiTexture::MenuButton1),
                                           std::string(), false, f.inputBlocked);
    f.hovered = f.hovered || menuButton.hovered;
    if (menuButton.clicked) f.session.openMenu();
}

// The inventory button (its key belongs to the session's HUD pass), with the pulses of new
// items while the window is closed; the tutorial item pulses for as long as it is set.
void drawInventoryButton(FerrowsGUI& gui, HudFrame& f, bool inventoryOpen, int32_t tutorialItemType,
                         Actor* player) {
    View& v = f.v;
    const float inventoryLeft = 0.5f + 423.0f * f.pxW;
    const ButtonResult bag = button(v, inventoryLeft, f.bottomRowTop, 48.0f * f.pxW, 48.0f * f.pxH,
                                    gui.texture(GuiTexture::InventoryButton0), gui.texture(GuiTexture::InventoryButton1),
                                    "Inventory (" + keyName(kBindOpenInventory) + ")", false, f.inputBlocked);
    f.hovered = f.hovered || bag.hovered;
    if (bag.clicked) gui.ToggleInventory();

    if (tutorialItemType >= 0 && gui.newItemFlashes.empty() && player) {
        const int32_t slot = player->findItemSlot(tutorialItemType);
        if (slot >= 0) gui.markNewItem(slot);
    }
    if (inventoryOpen) return;
    for (const NewItemFlash& flash : gui.newItemFlashes)
        if (flash.slot >= 0)
            gui.drawItemPulse(inventoryLeft + 24.0f * f.pxW, f.bottomRowTop + 24.0f * f.pxH, flash.age);
}

// Status effects: one 64 px place each, a finished one leaving its place empty; a hovered
// one shows its info box, and a click runs its script.
void drawStatusEffects(HudFrame& f, std::vector<SinglePlayer::StatusEffect>& statusEffects, Actor* player) {
    View& v = f.v;
    for (size_t place = 0; place < statusEffects.size(); ++place) {
        const SinglePlayer::StatusEffect& effect = statusEffects[place];
        if (effect.finished) continue;
        const float left = (kEffectFirstLeft + kEffectSize * static_cast<float>(place)) * f.pxW;
        const float top = kEffectTop * f.pxH;
        const ButtonResult b = button(v, left, top, kEffectSize * f.pxW, kEffectSize * f.pxH, effect.icon, effect.icon,
                                      std::string(), false, f.inputBlocked);
        if (!b.hovered) continue;
        f.hovered = true;
        std::string text = effect.text;
        const std::string timeLine = timeLeftLine(effect.timeLeft);
        if (!timeLine.empty()) text += (text.empty() ? "" : "\n") + timeLine;
        drawInfoBox(effect.name, text, left, top + kEffectSize * f.pxH, true, std::string());
        if (b.clicked && player) {
            // A copy: the script may change the list.
            const std::string script = effect.furtherText;
            runScriptText(*player, script, nullptr);
            break;
        }
    }
}

// The level-up notice while points wait to be given out: the pulsing "New level!" after a
// level was reached, else a small button in the top right corner; a click opens the window.
void drawLevelUpNotice(FerrowsGUI& gui, HudFrame& f, const Actor& player, bool minimapShown) {
    if (!(player.getVariable(kVarSkillPoints) > 0.0 || player.getVariable(kVarTalentPoints) > 0.0)) return;
    View& v = f.v;
    const float pxW = f.pxW, pxH = f.pxH;
    ButtonResult b;
    if (f.session.levelUpFlag) {
        const float size = 64.0f;
        const float bottom = 0.8f - 0.1f * size * pxH;
        const float top = bottom - size * pxH;
        b = button(v, 0.5f, top, size * pxW, size * pxH, gui.texture(GuiTexture::NewLevel0),
                   gui.texture(GuiTexture::NewLevel1), std::string(), true, f.inputBlocked);
        const std::string label = "New level!";
        const float textRight = 0.5f - 0.1f * size * pxW;
        v.drawText(textRight - v.getTextWidth(label, kDisplayFont), top + size * pxH * 0.5f, label, kDisplayFont, false,
                   true, kWhite, 0);
    } else {
        const float left = minimapShown ? 1.0f - 186.0f * pxW - 48.0f * pxW : 1.0f - 48.0f * pxW;
        b = button(v, left, 0.0f, 48.0f * pxW, 48.0f * pxH, gui.texture(GuiTexture::NewLevel0),
                   gui.texture(GuiTexture::NewLevel1), "Distribute skill points", false, f.inputBlocked);
    }
    f.hovered = f.hovered || b.hovered;
    if (b.clicked) {
        gui.pendingAttributeChoices.clear();
        gui.chosenTalent.clear();
        gui.levelUpPage = 0;
        f.session.openLevelUpWindow();
    }
}

} // namespace
} // namespace hud

bool FerrowsGUI::renderHud(bool inputBlocked, bool questLogOpen, bool inventoryOpen, float frameSeconds,
                           std::vector<SinglePlayer::StatusEffect>& statusEffects, int32_t tutorialItemType) {
    using namespace hud;
    if (!view || !view->inputEnabled) return false;
    View& v = *view;
    HudFrame f{v, getSinglePlayer()};
    Actor* player = getPlayer();
    const float s = v.getFontScale();
    f.pxW = s / static_cast<float>(std::max(1, v.width()));
    f.pxH = s / static_cast<float>(std::max(1, v.height()));
    f.bottomRowTop = 1.0f - 69.0f * f.pxH;
    f.inputBlocked = inputBlocked;

    if (!questLogOpen) drawWeaponSetSwitch(*this, f);
    drawQuestLogButton(*this, f);
    if (questLogOpen) return f.hovered;

    const bool minimapShown = f.session.minimapVisible && static_cast<bool>(minimapTarget);
    if (minimapShown && !inventoryOpen) drawMinimapButtons(*this, f, frameSeconds);
    drawInventoryButton(*this, f, inventoryOpen, tutorialItemType, player);
    renderMeters();
    drawStatusEffects(f, statusEffects, player);
    if (inventoryOpen || !player) return f.hovered;
    drawLevelUpNotice(*this, f, *player, minimapShown);
    return f.hovered;
}
