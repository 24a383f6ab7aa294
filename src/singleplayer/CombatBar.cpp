// The combat bar and the weapon switch. While the player holds a weapon, every frame the
// session's update draws the queued skills, the ammunition column of a ranged weapon, and
// while attacking the pulsing reticle and "Cancel Combat"; it keeps the player armed, swaps
// to the other remembered weapon when the ammunition runs out, and pauses the game once
// when health falls low. Everything is looked up anew each frame: the player, its brain,
// the target (by id). Main thread only.
#include "singleplayer/CombatBar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "content/Skill.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "graphics/scene/SpriteSceneNode.h"
#include "gui/FerrowsGUI.h"
#include "platform/VectorMath.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace combatbar {
namespace {

constexpr uint32_t kOutOfAmmoColour = 0xC8FFFFFFu;
constexpr uint32_t kManaCostColour = 0xFF14B9FFu;
constexpr uint32_t kCancelColour = 0xFFD6CDBCu;
constexpr uint32_t kCancelHoverColour = 0xFFFFFFFFu;
constexpr int kCostFont = 6;
constexpr int kCountFont = 6;
constexpr int kCancelFont = 3;
constexpr double kLowHealth = 0.15;
constexpr double kHealthRecovered = 0.2;
// The weapon switch searches the bag's first two pages (slots 0 to 100); the crafting page
// is not searched.
constexpr int32_t kLastSwitchSlot = 100;

bool isRangedKind(const std::string& kind) { return kind == "weapon_ranged" || kind == "weapon_ranged_stay"; }

void showOutOfAmmo(View* view, Actor& player) {
    if (!view) return;
    view->addFloatingText("Out of ammo", vmath::Vector3{player.x, player.y, player.getTalkZ()}, kOutOfAmmoColour,
                          0.0f, 3.0f, false);
}

// The learned skill of that name, or null.
ActorSkill* learnedSkill(Actor& player, const std::string& name) {
    for (ActorSkill& skill : player.skills)
        if (skill.learned && skill.name == name) return &skill;
    return nullptr;
}

// The bar's measures for this frame (screen fractions).
struct Layout {
    float fontScale, width, height, aspect;
    float slot() const { return fontScale * 48.0f / height; }          // S
    float slotWidth() const { return slot() / aspect; }                // S / A
    float px(float n) const { return fontScale * n / width; }          // horizontal
    float py(float n) const { return fontScale * n / height; }         // vertical
};

Layout layoutOf(const View& view) {
    Layout l{};
    l.fontScale = view.getFontScale();
    l.width = static_cast<float>(view.width() > 0 ? view.width() : 1);
    l.height = static_cast<float>(view.height() > 0 ? view.height() : 1);
    l.aspect = l.width / l.height;
    return l;
}

// The slot's tooltip and cursor when the mouse is over it.
void hoverSlot(SinglePlayer& session, View& view, float x1, float y1, float x2, float y2, const std::string& title,
               const std::string& text) {
    if (session.windowClicked || !view.isMouseOver(x1, y1, x2, y2)) return;
    view.setCursor(0);
    if (session.worldPressHeld) return;
    drawInfoBox(title, text, x1, y1, false, "");
    session.guiTookMouse = 1;
}

// A queued skill's slot: the button and the skill's icon with its mana cost. Answers
// whether the skill leaves the queue (clicked, or no longer available).
bool drawSkillSlot(SinglePlayer& session, View& view, const Layout& l, float x, float y, Skill& skill,
                   const ActorSkill& learned) {
    const float s = l.slot();
    const float x2 = x + l.slotWidth(), y2 = y + s;
    hoverSlot(session, view, x, y, x2, y2, skill.visibleName, skill.description);
    const bool clicked =
        view.imageButton(x, y, x2, y2, session.attackIcons[0], session.attackIcons[1], "", false, true);
    if ((clicked || learned.unavailable) && !session.windowClicked) {
        view.clearMouseButtons();
        return true;
    }
    view.drawImageRect(x, y, x2, y2, skill.getIcon(), 0xFFFFFFFFu, 1.0f, nullptr, false);
    if (skill.manaCost > 0.0f) {
        LoadedTexture* manaIcon = session.gui ? session.gui->texture(GuiTexture::Mana) : nullptr;
        const float iconW = l.slotWidth() * 0.5f, iconH = s * 0.5f;
        view.drawImageRect(x, y, x + iconW, y + iconH, manaIcon, 0xFFFFFFFFu, 1.0f, nullptr, false);
        const std::string cost = std::to_string(static_cast<int32_t>(skill.manaCost));
        const float onePxX = 1.0f / l.width, onePxY = 1.0f / l.height;
        view.drawText(x + iconW + onePxX, y + onePxY, cost, kCostFont, false, false, 0xFF000000u, 0);
        view.drawText(x + iconW, y, cost, kCostFont, false, false, kManaCostColour, 0);
    }
    return false;
}

// The queued skills in a row; a skill the player has not learned leaves the queue, so does a
// clicked one.
void showQueuedSkills(SinglePlayer& session, View& view, Actor& player, Brain& brain, const Layout& l) {
    float x = 0.5f - l.px(300.0f);
    const float y = 1.0f - l.py(120.0f);
    int32_t shown = 0;
    for (size_t i = 0; i < brain.queuedSkills.size();) {
        const std::string name = brain.queuedSkills[i];
        Skill* skill = InfoHandler::getSkill(name);
        ActorSkill* learned = learnedSkill(player, name);
        if (!skill || !learned || (session.showUI && drawSkillSlot(session, view, l, x, y, *skill, *learned))) {
            brain.queuedSkills.erase(brain.queuedSkills.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        x += l.slotWidth();
        if (++shown == 5) x += l.px(122.0f);
        ++i;
    }
}

// One ammunition slot: the button (a click selects a usable type or runs the fail script of
// an unusable one), the icon and the count.
void drawAmmoSlot(SinglePlayer& session, View& view, const Layout& l, Actor& player, int32_t weaponTypeId,
                  ItemType& ammo, int32_t index, bool isSelected, bool usable, int32_t count, float y) {
    const float x = l.px(10.0f), x2 = x + l.slotWidth();
    const float y2 = y + l.slot();
    hoverSlot(session, view, x, y, x2, y2, ammo.visibleName, ammo.description);
    const bool clicked = view.imageButton(x, y, x2, y2, session.attackIcons[isSelected ? 2 : 0],
                                          session.attackIcons[1], "", false, true);
    if (clicked && !session.windowClicked) {
        view.clearMouseButtons();
        if (usable) player.setSelectedAmmo(weaponTypeId, index);
        else runScriptText(player, ammo.availableConditionFailScript, nullptr);
    }
    view.drawImageRect(x, y, x2, y2, ammo.getIcon(), 0xFFFFFFFFu, 1.0f, nullptr, false);
    if (ammo.endlessAmmo) {
        const float cw = l.fontScale * 16.0f / l.width, ch = l.fontScale * 16.0f / l.height;
        view.drawImageRect(x2 - cw, y2 - ch, x2, y2, session.infinityIcon, 0xFFFFFFFFu, 1.0f, nullptr, false);
    } else {
        const std::string text = std::to_string(count);
        const float w = view.getTextWidth(text, kCountFont), h = view.getTextHeight(text, kCountFont, 0.0f);
        view.drawText(x2 - w, y2 - h, text, kCountFont, false, false, 0xFFFFFFFFu, 0);
    }
}

// The ammunition column of a ranged weapon, one slot per carried type, rising. Without
// usable ammunition the player switches to the other weapon, or puts the weapon away.
void showAmmunition(SinglePlayer& session, View& view, Actor& player, int32_t weaponTypeId,
                    const ItemType& weaponType, const Layout& l) {
    const int32_t selected = player.getSelectedAmmoIndex(weaponTypeId);
    bool available = false;
    float y = 1.0f - l.py(120.0f);
    const std::vector<int32_t> ammoIds = weaponType.ammoItemIds;
    for (size_t j = 0; j < ammoIds.size(); ++j) {
        const int32_t ammoId = ammoIds[j];
        const int32_t count = player.countItems(ammoId);
        if (count <= 0) continue;
        const bool usable = player.meetsItemCondition(ammoId);
        if (usable) available = true;
        if (!session.showUI) continue;
        ItemType* ammo = InfoHandler::getItemType(ammoId);
        if (!ammo) continue;
        const int32_t index = static_cast<int32_t>(j);
        drawAmmoSlot(session, view, l, player, weaponTypeId, *ammo, index, index == selected, usable, count, y);
        y -= l.slot() + l.py(2.0f);
    }
    if (available) return;
    showOutOfAmmo(&view, player);
    if (!session.switchWeapon()) {
        // The switch may have moved nothing; the weapon slot is found again.
        if (InventorySlot* held = player.getWieldedWeapon(false)) player.unwieldItem(held, true);
    }
}

// The pulsing reticle over the attack's target.
void showReticle(SinglePlayer& session, World* world, View& view, Actor& target, float seconds) {
    session.reticleTime += seconds;
    session.reticleShown = 1;
    if (world && world->reticle) {
        const float scale = static_cast<float>(std::sin(session.reticleTime * 7.0) * 0.15 + 1.3);
        world->reticle->setVisible(true);
        world->reticle->setLocalMatrix(vmath::scaling(scale, scale, scale) *
                                       vmath::translation(target.x, target.y, target.getElevation() - 1.0f));
        if (!world->reticle->getParent()) view.renderLayers[1].addChild(world->reticle);
    }
}

// The running attack: the reticle over its target and "Cancel Combat". A gone target or a
// right click ends the attack; answers false then, and the frame's bar ends there.
bool showAttack(SinglePlayer& session, View& view, Brain& brain, float seconds) {
    World* world = currentWorld;
    Actor* target = world ? world->getActor(brain.getAttackTargetId()) : nullptr;
    if (!target || (view.inputEnabled && view.isRightButtonPressed())) {
        brain.clearTasks();
        return false;
    }
    if (!session.rangedWeaponWielded) session.combatZoom = 2;
    showReticle(session, world, view, *target, seconds);
    session.flashActorId = target->id;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    cancelCombatButton(view, x1, y1, x2, y2);
    if (view.isMouseOver(x1, y1, x2, y2)) {
        view.setCursor(0);
        session.guiTookMouse = 1;
    }
    if (view.menuButton(x1, y1, x2, y2, "Cancel Combat", kCancelFont, kCancelColour, kCancelHoverColour, "click2",
                        ""))
        brain.clearTasks();
    return true;
}

// One pause each time health falls below 15 percent.
void pauseOnceOnLowHealth(SinglePlayer& session, const Actor& player) {
    const double maxHealth = player.getMaxHealth();
    const double fraction = maxHealth > 0.0 ? player.getVariable(VarHealth) / maxHealth : 0.0;
    if (fraction < kLowHealth && !session.lowHealthPauseDone) {
        session.combatPaused = 1;
        session.lowHealthPauseDone = 1;
    } else if (fraction > kHealthRecovered) {
        session.lowHealthPauseDone = 0;
    }
}

} // namespace

void cancelCombatButton(const View& view, float& left, float& top, float& right, float& bottom) {
    const Layout l = layoutOf(view);
    left = 0.5f - l.px(60.0f);
    right = 0.5f + l.px(60.0f);
    top = l.py(60.0f);
    bottom = l.py(85.0f);
}

} // namespace combatbar

bool SinglePlayer::switchWeapon() {
    Actor* player = getPlayer();
    if (!player) return false;
    const int32_t wanted = isPlayerWieldingRanged() ? rememberedMeleeWeapon : rememberedRangedWeapon;
    const int32_t last = std::min<int32_t>(combatbar::kLastSwitchSlot, static_cast<int32_t>(player->inventory.size()) - 1);
    for (int32_t i = 0; i <= last; ++i) {
        const InventorySlot& slot = player->inventory[static_cast<size_t>(i)];
        if (slot.count <= 0 || slot.itemTypeId != wanted) continue;
        if (player->hasAmmoFor(wanted)) {
            player->activateItemInSlot(i, false, true);
            return true;
        }
        combatbar::showOutOfAmmo(getView(), *player);
        return false;
    }
    return false;
}

void SinglePlayer::updateCombatBar(float seconds) {
    using namespace combatbar;
    Actor* player = getPlayer();
    View* view = getView();
    if (!player || !view) return;

    // The weapon, wielding a carried one when none is held.
    InventorySlot* weapon = player->getWieldedWeapon(true);
    if (!weapon) return;
    const int32_t weaponTypeId = weapon->itemTypeId;
    const ItemType* weaponType = InfoHandler::getItemType(weaponTypeId);
    rangedWeaponWielded = weaponType && isRangedKind(weaponType->AIHint) ? 1 : 0;
    combatZoom = rangedWeaponWielded ? -1 : 0;

    Brain* brain = player->getBrain();
    const bool attacking = brain && brain->hasLiveAttackTask(false);
    const Layout l = layoutOf(*view);
    if (brain) showQueuedSkills(*this, *view, *player, *brain, l);
    if (weaponType && !weaponType->ammoItemIds.empty())
        showAmmunition(*this, *view, *player, weaponTypeId, *weaponType, l);
    if (attacking && brain && !showAttack(*this, *view, *brain, seconds)) return;
    pauseOnceOnLowHealth(*this, *player);
}
