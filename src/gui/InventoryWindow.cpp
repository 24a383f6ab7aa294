// The inventory window and the quick bar.
//
// Every frame the window builds a short list of panels, each a grid of item slots of one
// actor: the quick bar (always), and with the window open the bag and beside it either the
// skill list, a container or a trader. Slot numbers follow the player's inventory: the bag's
// three pages are slots 1-50, 51-100 and 101-150, the quick bar 151-164 (165-178 while Shift
// is held), the skill list 201 and up, rebuilt from the player's learned skills every frame
// it is shown. A container or trader shows its own slots from 0.
//
// The frame runs in a fixed order: meters, flash ageing, the panel list, the hovered panel
// (tested from the last panel to the first), then each panel with its background, money,
// controls and cells, the dragged item, and last the info box of the hovered item. A cell
// does everything in one pass: draws its item, outlines and labels, starts or takes a drag
// (InventoryDragDrop.cpp), and is used by a click or its quick key. Every change of an
// inventory goes through the actor's inventory operations and ActorGiveItem.
//
// Lengths are designed in px at font scale 1 (n x font scale over the screen's width or
// height); a few offsets are plain screen pixels. Main thread only.
#include <algorithm>
#include <cmath>
#include <string>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "actor/Inventory.h"
#include "content/ItemType.h"
#include "content/Skill.h"
#include "engine/MathHelpers.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace inventorywindow {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kAmmoOutline = 0x461E1EC8u;
constexpr uint32_t kSelectedAmmoOutline = 0x461EC81Eu;
constexpr uint32_t kNoStackOutline = 0x4600B4B4u;
constexpr uint32_t kWieldedOutline = 0x461EC81Eu;
constexpr uint32_t kUnusedOutline = 0xFF35A7E4u;
constexpr uint32_t kUnavailableOutline = 0xBE460000u;
constexpr uint32_t kHoverFill = 0xC8FFFFFFu;
constexpr uint32_t kCountBand = 0xC8000000u;  // under a stack's count
constexpr uint32_t kManaText = 0xFF14B9FFu;
constexpr uint32_t kManaTextUnavailable = 0xFF146480u;
constexpr int kCountFont = 3;
constexpr int kLabelFont = 6;
constexpr float kFlashSeconds = 1.6f;
constexpr float kQuickBarGlobeGap = 123.0f;  // px the quick bar's columns 7-13 move right
constexpr int32_t kQuickBarSecondRow = 14;   // Shift shows and keys the slots 14 higher
constexpr int32_t kSkillListColumns = 4;
constexpr int32_t kSkillListRows = 7;
// The skill list's cells (px at font scale 1): they begin below its title and two lines of
// hint, and the seven rows end above the sheet's bottom rule (477 px down its picture).
constexpr float kSkillListTop = 108.0f;
constexpr float kSkillListPitch = 52.0f;
constexpr int32_t kLastSkillListSlot = kFirstAppendedSlot + kSkillListColumns * kSkillListRows - 1;  // 228
constexpr int kKeyF1 = 0x70;
constexpr const char* kTabTooltips[kPageCount] = {"Items", "Messages", "Crafting"};

float screenWidth(const View& view) { return static_cast<float>(std::max(1, view.width())); }
float screenHeight(const View& view) { return static_cast<float>(std::max(1, view.height())); }

// The bag page a flash's slot lies on, rounded down: food (-1) and slot 0 lie on none.
int32_t flashPage(int32_t slot) { return slot >= 1 ? (slot - 1) / kSlotsPerPage : -1; }

void addPanel(FerrowsGUI& gui, View& view, int32_t kind, int32_t actorId, float x, float y, int32_t columns,
              int32_t rows, LoadedTexture* background, float pitch, float gap, float offsetX, float offsetY) {
    const float s = view.getFontScale();
    InventoryPanel panel;
    panel.kind = kind;
    panel.actorId = actorId;
    panel.x = x;
    panel.y = y;
    panel.columns = columns;
    panel.rows = rows;
    panel.background = background;
    panel.cellPitch = pitch * s;
    panel.cellGap = gap * s;
    panel.offsetX = offsetX * s / screenWidth(view);
    panel.offsetY = offsetY * s / screenHeight(view);
    if (background) {
        panel.width = view.getImageWidth(background) * s;
        panel.height = view.getImageHeight(background) * s;
    } else {
        panel.width = static_cast<float>(columns) * panel.cellPitch / screenWidth(view) + panel.offsetX;
        panel.height = static_cast<float>(rows) * panel.cellPitch / screenHeight(view) + panel.offsetY;
    }
    gui.inventoryPanels.push_back(panel);
}

// The skill list's slots: the player's learned, usable skills with an item, in order, from
// slot 201; the rest of the list empty.
void rebuildSkillList(Actor& player) {
    player.ensureInventorySize(kLastSkillListSlot);
    int32_t next = kFirstAppendedSlot;
    for (const ActorSkill& entry : player.skills) {
        if (next > kLastSkillListSlot) break;
        if (!entry.learned) continue;
        const Skill* skill = InfoHandler::getSkill(entry.name);
        if (!skill || skill->unusable || skill->skillItem < 0) continue;
        InventorySlot& slot = player.inventory[static_cast<size_t>(next)];
        slot.itemTypeId = skill->skillItem;
        slot.count = 1;
        slot.linkedSlot = -1;
        slot.wielded = 0;
        slot.slotIndex = next;
        ++next;
    }
    for (; next <= kLastSkillListSlot; ++next) {
        InventorySlot& slot = player.inventory[static_cast<size_t>(next)];
        slot.count = 0;
        slot.linkedSlot = -1;
    }
}

// Whether the item (one that stands for a skill) can be used now; the reason goes to text.
bool isSkillUnavailable(Actor& player, const ItemType& item, bool recheck, std::string& text) {
    bool unavailable = false;
    const Skill* skill = InfoHandler::getSkill(item.skillName);
    if (skill && skill->manaCost > 0.0f && player.getVariable(VarMana) < static_cast<double>(skill->manaCost)) {
        unavailable = true;
        text = "Not enough mana";
    }
    ActorSkill* own = nullptr;
    for (ActorSkill& entry : player.skills)
        if (entry.name == item.skillName) {
            own = &entry;
            break;
        }
    if (!own) {
        text += "Not available";
        return true;
    }
    if (recheck) player.checkSkillConditions(*own);
    if (own->unavailable) {
        unavailable = true;
        text = own->failureMessage;
    }
    if (own->cooldown > 0.0) {
        unavailable = true;
        text = "Available in " + std::to_string(clampToInt(std::trunc(own->cooldown))) + " seconds";
    }
    return unavailable;
}

} // namespace
} // namespace inventorywindow

// ---- the window ----

Actor* FerrowsGUI::panelActor(const InventoryPanel& panel) const {
    return currentWorld ? currentWorld->getActor(panel.actorId) : nullptr;
}

CellRect FerrowsGUI::inventoryCellRect(const InventoryPanel& panel, int32_t row, int32_t column) const {
    const float w = view ? inventorywindow::screenWidth(*view) : 1.0f;
    const float h = view ? inventorywindow::screenHeight(*view) : 1.0f;
    const float s = view ? view->getFontScale() : 1.0f;
    float left = panel.x + panel.offsetX + static_cast<float>(column) * panel.cellPitch / w;
    if (panel.kind == PanelQuickBar && column >= 7) left += inventorywindow::kQuickBarGlobeGap * s / w;
    const float top = panel.y + panel.offsetY + static_cast<float>(row) * panel.cellPitch / h;
    CellRect cell;
    cell.left = left + panel.cellGap / w;
    cell.right = left + (panel.cellPitch - panel.cellGap) / w;
    cell.top = top + panel.cellGap / h;
    cell.bottom = top + (panel.cellPitch - panel.cellGap) / h;
    return cell;
}

void FerrowsGUI::activateInventoryCell(const InventoryFrame& frame, const InventoryPanel& panel, int32_t slot,
                                       bool unavailable, bool byRelease) {
    Actor* actor = panelActor(panel);
    Actor* player = getPlayer();
    if (!actor || !player || !view) return;
    if (frame.trading) {
        if (Actor* trader = currentWorld->getActor(frame.otherActorId)) activateTradeCell(panel, slot, *trader);
        return;
    }
    if (unavailable) return;
    if (panel.kind == PanelContainer) {
        if (byRelease) view->clearMouseButtons();
        if (frame.ownerEquips) {
            useInventorySlot(*actor, slot);
            return;
        }
        const InventorySlot* held = actor->getInventorySlot(slot);
        if (!held) return;
        const InventorySlot taken = *held;
        ActorGiveItem(player, taken.itemTypeId, taken.count, -1, true, taken.noDrop != 0, -1, taken.amount,
                      taken.value);
        if (InventorySlot* left = actor->getInventorySlot(slot)) actor->removeItemsFromSlot(left, taken.count, taken.amount);
        return;
    }
    if (panel.actorId != playerId) return;
    const InventorySlot* held = player->getInventorySlot(slot);
    const int32_t heldIndex = held ? held->slotIndex : -1;
    if (byRelease) view->clearMouseButtons();
    useInventorySlot(*player, slot);
    if (frame.tutorialSlot >= 0 && (slot == frame.tutorialSlot || heldIndex == frame.tutorialSlot))
        getSinglePlayer().tutorialItemType = -1;
    getSinglePlayer().clearUseTarget();
}

// ---- the window's frame, step by step ----

namespace inventorywindow {
namespace {

// What the window's steps share within one frame, beside the drag and drop's frame.
struct WindowFrame {
    FerrowsGUI::InventoryFrame& frame;
    bool inventoryClosed = false;
    bool tradeMode = false;
    bool shift = false;  // the quick bar shows and keys its second row
    int chosenKey = 0;   // the quick key that chose frame.chosenQuickSlot
    float pxW = 0.0f, pxH = 0.0f;  // one design px at the font scale, screen fractions
};

// One cell this frame: its slot, square, hover and the skill's availability.
struct CellPass {
    int32_t slot = -1;
    CellRect cell;
    bool hovered = false;
    bool unavailable = false;
};

// What a panel's pass tells the frame.
enum class PanelOutcome { Drawn, PlayerGone, FrameEnded };

// The flashes age; those past their time, and those on the page shown, end.
void ageNewItemFlashes(FerrowsGUI& gui, float frameSeconds, bool inventoryClosed) {
    for (NewItemFlash& flash : gui.newItemFlashes) flash.age += frameSeconds;
    std::erase_if(gui.newItemFlashes, [&](const NewItemFlash& flash) {
        return flash.age > kFlashSeconds || (!inventoryClosed && flashPage(flash.slot) == gui.inventoryPage);
    });
}

// The frame's panels: the quick bar, and with the window open the bag and beside it the
// trader, the container or the skill list. The character sheet is drawn right after the
// quick bar's entry while no other actor is shown.
void buildPanelList(FerrowsGUI& gui, View& v, WindowFrame& wf, const Actor* other) {
    const float pxW = wf.pxW, pxH = wf.pxH;
    gui.inventoryPanels.clear();
    addPanel(gui, v, PanelQuickBar, gui.playerId, 0.5f - 512.0f * pxW, 1.0f - 129.0f * pxH, 14, 1,
             gui.texture(GuiTexture::QuickSlots), 44.0f, 2.0f, 143.0f, 60.0f);
    if (wf.inventoryClosed) return;
    if (!wf.tradeMode && !other && gui.renderCharacterSheet()) wf.frame.overWindow = true;
    const float top = 0.5f - 256.0f * pxH;
    addPanel(gui, v, PanelBag, gui.playerId, 25.6f * pxW, top, 5, 10, gui.texture(GuiTexture::InventoryBack), 49.0f,
             4.0f, 6.0f, 11.0f);
    if (wf.tradeMode && other) {
        addPanel(gui, v, PanelTrader, other->id, 1.0f - 281.6f * pxW, top, 1, 10, gui.texture(GuiTexture::Shop),
                 48.0f, 3.0f, 8.0f, 26.0f);
        wf.frame.trading = true;
    } else if (!wf.tradeMode && other) {
        addPanel(gui, v, PanelContainer, other->id, (281.6f + 25.6f) * pxW, top, 5, 4,
                 gui.texture(GuiTexture::Container), 49.0f, 4.0f, 4.0f, 44.0f);
    } else if (!other && gui.characterSheetTab == 0) {
        addPanel(gui, v, PanelSkillList, gui.playerId, 1.0f - 281.6f * pxW, top, kSkillListColumns, kSkillListRows,
                 nullptr, kSkillListPitch, 5.0f, 16.0f, kSkillListTop);
    }
}

// The hovered panel: the last one under the mouse (the quick bar only over its row of
// cells), unless the mouse belongs to the world this frame.
void findHoveredPanel(FerrowsGUI& gui, View& v, WindowFrame& wf, bool mouseTaken) {
    gui.hoveredPanel = -1;
    if (!mouseTaken) {
        for (int32_t i = static_cast<int32_t>(gui.inventoryPanels.size()) - 1; i >= 0; --i) {
            const InventoryPanel& panel = gui.inventoryPanels[static_cast<size_t>(i)];
            if (!v.isMouseOver(panel.x, panel.y, panel.x + panel.width, panel.y + panel.height)) continue;
            if (panel.kind == PanelQuickBar &&
                !v.isMouseOver(panel.x + panel.offsetX, panel.y + panel.offsetY, panel.x + panel.width - panel.offsetX,
                               panel.y + panel.offsetY + panel.cellPitch / screenHeight(v)))
                continue;
            gui.hoveredPanel = i;
            break;
        }
    }
    if (gui.hoveredPanel >= 0) {
        v.setCursor(0);
        wf.frame.overWindow = true;
    }
}

// Quick keys: 1-9 and 0 for slots 151-160, F1-F4 for 161-164, the last one down wins;
// Shift takes the second row.
void readQuickKeys(View& v, WindowFrame& wf, bool interactionBusy) {
    if (!interactionBusy) {
        for (int i = 0; i < 10; ++i) {
            const int key = i < 9 ? '1' + i : '0';
            if (v.isKeyPressed(key)) {
                wf.frame.chosenQuickSlot = kFirstQuickSlot + i;
                wf.chosenKey = key;
            }
        }
        for (int i = 0; i < 4; ++i)
            if (v.isKeyPressed(kKeyF1 + i)) {
                wf.frame.chosenQuickSlot = kFirstQuickSlot + 10 + i;
                wf.chosenKey = kKeyF1 + i;
            }
    }
    wf.shift = v.isKeyDown(keys::kShift);
    if (wf.frame.chosenQuickSlot >= 0 && wf.shift) wf.frame.chosenQuickSlot += kQuickBarSecondRow;
}

// The skill list's entries rebuilt, its title under the sheet's top rule and the hint under
// the title's line.
void drawSkillListHeader(View& v, const WindowFrame& wf, const InventoryPanel& panel, Actor& owner) {
    rebuildSkillList(owner);
    const float titleTop = panel.y + kSheetHeadingTop * wf.pxH;
    v.drawText(panel.x + 15.0f * wf.pxW, titleTop, "Skills", kDisplayFont, false, false, kBlack, 0);
    const float hintTop = titleTop + v.getFontHeight(kDisplayFont);
    v.drawTextBox(panel.x + 15.0f * wf.pxW, hintTop, panel.x + 230.0f * wf.pxW, panel.y + panel.offsetY,
                  "You can drag skills from this list into your quick use slots.", kBodyFont, kBlack);
}

// The slot a cell shows (-1: an empty trader cell).
int32_t inventoryCellSlot(const FerrowsGUI& gui, const WindowFrame& wf, const InventoryPanel& panel,
                          const Actor& actor, int32_t cellIndex) {
    if (panel.kind == PanelBag) return 1 + kSlotsPerPage * gui.inventoryPage + cellIndex;
    if (panel.kind == PanelQuickBar) return kFirstQuickSlot + cellIndex + (wf.shift ? kQuickBarSecondRow : 0);
    if (panel.kind == PanelSkillList) return kFirstAppendedSlot + cellIndex;
    if (panel.kind == PanelTrader) return gui.traderSlotForCell(actor, cellIndex);
    return cellIndex;
}

// The outlines under the icon: the other actor's ammunition, no-stack, wielded, never used.
void drawCellOutlines(View& v, const WindowFrame& wf, const InventoryPanel& panel, bool ownPanel, Actor& actor,
                      const InventorySlot& held, const ItemType* item, const CellRect& cell) {
    if (!ownPanel && item) {
        if (InventorySlot* weapon = actor.getWieldedWeapon(false)) {
            const int32_t weaponTypeId = weapon->itemTypeId;
            if (const ItemType* weaponType = InfoHandler::getItemType(weaponTypeId)) {
                const auto& ammo = weaponType->ammoItemIds;
                const auto found = std::find(ammo.begin(), ammo.end(), item->id);
                if (found != ammo.end()) {
                    const bool selected =
                        actor.getSelectedAmmoIndex(weaponTypeId) == static_cast<int32_t>(found - ammo.begin());
                    v.drawRect(cell.left, cell.top, cell.right, cell.bottom,
                               selected ? kSelectedAmmoOutline : kAmmoOutline, 0);
                }
            }
        }
    }
    if (held.noDrop) v.drawRect(cell.left, cell.top, cell.right, cell.bottom, kNoStackOutline, 0);
    if (ownPanel || (panel.kind == PanelContainer && wf.frame.ownerEquips)) {
        if (held.wielded) v.drawRect(cell.left, cell.top, cell.right, cell.bottom, kWieldedOutline, 0);
        if (item && item->highlightUntilUsed && !held.used)
            v.drawRect(cell.left, cell.top, cell.right, cell.bottom, kUnusedOutline, 0);
    }
}

// A skill entry's slot background, and the non-combat mark.
void drawSkillCellBackground(FerrowsGUI& gui, View& v, const InventoryPanel& panel, const ItemType* item,
                             const CellPass& pass) {
    const CellRect& cell = pass.cell;
    const float gapW = panel.cellGap / screenWidth(v), gapH = panel.cellGap / screenHeight(v);
    v.drawImageRect(cell.left - gapW, cell.top - gapH, cell.right + gapW, cell.bottom + gapH,
                    gui.texture(pass.hovered && !pass.unavailable ? GuiTexture::InventorySlot1
                                                                  : GuiTexture::InventorySlot0),
                    kWhite, 1.0f, nullptr, false);
    const Skill* skill = item ? InfoHandler::getSkill(item->skillName) : nullptr;
    if (skill && skill->noncombat)
        v.drawImageRect(cell.left, cell.top, cell.right, cell.bottom, gui.texture(GuiTexture::NonCombat), kWhite,
                        1.0f, nullptr, false);
}

// The item's icon (unless it is being dragged).
void drawCellIcon(ItemType& item, View& v, const CellRect& cell) {
    if (LoadedTexture* icon = item.getIcon())
        v.drawImageRect(cell.left, cell.top, cell.right, cell.bottom, icon, kWhite, 1.0f, nullptr, false);
}

// The count from 2 up at the cell's bottom right, over the hover's fill and on a dark band,
// so it reads on a light icon and on a hovered cell.
void drawCellCount(View& v, const InventorySlot& held, const CellRect& cell) {
    if (held.count < 2) return;
    const std::string count = std::to_string(held.count);
    const float x = cell.right - v.getTextWidth(count, kCountFont), y = cell.bottom - v.getFontHeight(kCountFont);
    v.drawRect(x - 2.0f / screenWidth(v), y, cell.right, cell.bottom, 0, kCountBand);
    v.drawText(x, y, count, kCountFont, false, false, kWhite, 0);
}

// A cell holding items, before its use: the difficulty replacement, the skill's
// availability, outlines, the skill background, icon and count, the tutorial pulse and the
// drag's start.
void drawHeldCell(FerrowsGUI& gui, View& v, WindowFrame& wf, int32_t index, const InventoryPanel& panel,
                  Actor& actor, Actor& player, InventorySlot& held, CellPass& pass) {
    const CellRect& cell = pass.cell;
    const bool ownPanel = panel.actorId == gui.playerId;
    // A difficulty replacement takes the slot over for good.
    ItemType* item = InfoHandler::getItemType(held.itemTypeId);
    if (item && item->id != held.itemTypeId) held.itemTypeId = item->id;
    // The play driver aims at cells by the item's name.
    if (item && v.recordingClickRegions())
        v.recordClickRegion(item->visibleName.empty() ? item->name : item->visibleName, cell.left, cell.top,
                            cell.right, cell.bottom);
    if (item && !item->skillName.empty())
        pass.unavailable = isSkillUnavailable(player, *item, !wf.inventoryClosed || getSinglePlayer().combatPaused,
                                              gui.cellTextScratch);
    drawCellOutlines(v, wf, panel, ownPanel, actor, held, item, cell);
    if (panel.kind == PanelSkillList) drawSkillCellBackground(gui, v, panel, item, pass);
    const bool dragged = gui.dragSlot == pass.slot && gui.dragPanel == index;
    if (!dragged && item) drawCellIcon(*item, v, cell);
    if (ownPanel && wf.frame.tutorialSlot >= 0 &&
        (pass.slot == wf.frame.tutorialSlot || held.slotIndex == wf.frame.tutorialSlot))
        gui.drawItemPulse((cell.left + cell.right) * 0.5f, (cell.top + cell.bottom) * 0.5f,
                          static_cast<float>(getSinglePlayer().getPlayTime()));
    gui.startInventoryDrag(wf.frame, index, pass.slot, cell);
}

// Drops onto the cell, then its use by a click or its quick key.
void dropOnOrUseCell(FerrowsGUI& gui, View& v, const WindowFrame& wf, int32_t index, const InventoryPanel& panel,
                     const CellPass& pass, bool holdsItems) {
    if (gui.dropOnInventoryCell(wf.frame, index, pass.slot, pass.hovered) || !holdsItems) return;
    const bool keyed = panel.kind == PanelQuickBar && pass.slot == wf.frame.chosenQuickSlot;
    const bool clicked = pass.hovered && v.wasMouseReleased() && gui.dragSlot < 0 && wf.frame.worldDragItemId < 0;
    if (keyed || clicked) {
        if (keyed) v.clearKey(wf.chosenKey);
        gui.activateInventoryCell(wf.frame, panel, pass.slot, pass.unavailable, clicked && !keyed);
    }
}

// A skill's mana cost at the cell's top left corner; hovered, the globe previews it.
void drawSkillManaCost(FerrowsGUI& gui, View& v, const Skill& skill, const CellPass& pass) {
    const float s = v.getFontScale();
    LoadedTexture* mana = gui.texture(GuiTexture::Mana);
    const float top = pass.cell.top + 2.0f / screenHeight(v);
    v.drawImage(pass.cell.left, top, mana, false, 0.5f * s, 0.0f);
    const float textX = pass.cell.left + v.getImageWidth(mana) * 0.5f * s;
    const std::string cost = std::to_string(clampToInt(std::trunc(skill.manaCost)));
    {
        DrawRoleScope shadow(v, GuiDrawRole::Shadow);
        v.drawText(textX + 1.0f / screenWidth(v), top + 1.0f / screenHeight(v), cost, kLabelFont, false, false, kBlack,
                   0);
    }
    v.drawText(textX, top, cost, kLabelFont, false, false, pass.unavailable ? kManaTextUnavailable : kManaText, 0);
    if (pass.hovered) gui.manaPreview = skill.manaCost;
}

// After the use, with what the slot holds now: the hovered item, the unavailable outline,
// the price or mana label and the hover fill.
void drawCellLabels(FerrowsGUI& gui, View& v, const WindowFrame& wf, const InventoryPanel& panel,
                    const CellPass& pass) {
    Actor* actor = gui.panelActor(panel);
    const InventorySlot* held = actor && pass.slot >= 0 ? actor->getInventorySlot(pass.slot) : nullptr;
    if (!held) return;
    const ItemType* item = InfoHandler::getItemType(held->itemTypeId);
    if (!item) return;
    const CellRect& cell = pass.cell;
    if (pass.hovered) {
        gui.hoveredItem.itemTypeId = item->id;
        gui.hoveredItem.count = held->count;
        gui.hoveredItem.amount = held->amount;
        gui.hoveredItem.cell = cell;
        gui.hoveredItem.availability = gui.cellTextScratch;
        // The trader's goods stand in rows: their box goes beside the panel, off the rows.
        gui.hoveredItem.besideLeft = wf.frame.trading && panel.kind == PanelTrader ? panel.x : -1.0f;
    }
    if (pass.unavailable) v.drawRect(cell.left, cell.top, cell.right, cell.bottom, kUnavailableOutline, 0);
    if (wf.frame.trading) {
        gui.drawTradeCellMarks(panel, pass.slot, cell, pass.hovered);
    } else if (!item->skillName.empty()) {
        const Skill* skill = InfoHandler::getSkill(item->skillName);
        if (skill && skill->manaCost > 0.0f) drawSkillManaCost(gui, v, *skill, pass);
    }
    if (pass.hovered) v.drawRect(cell.left, cell.top, cell.right, cell.bottom, 0, kHoverFill);
}

// One cell of a panel in its whole pass; false when the panel's actor or the player is
// gone (the rest of the row is then skipped).
bool renderInventoryCell(FerrowsGUI& gui, View& v, WindowFrame& wf, int32_t index, const InventoryPanel& panel,
                         int32_t row, int32_t column) {
    // Actors are looked up again for every cell: a use advances the world.
    Actor* actor = gui.panelActor(panel);
    Actor* player = gui.getPlayer();
    if (!actor || !player) return false;
    CellPass pass;
    pass.slot = inventoryCellSlot(gui, wf, panel, *actor, row * panel.columns + column);
    if (panel.kind == PanelSkillList && !actor->getInventorySlot(pass.slot)) return true;
    pass.cell = gui.inventoryCellRect(panel, row, column);
    pass.hovered = gui.hoveredPanel == index && v.isMouseOver(pass.cell.left, pass.cell.top, pass.cell.right,
                                                              pass.cell.bottom);
    InventorySlot* held = pass.slot >= 0 ? actor->getInventorySlot(pass.slot) : nullptr;
    gui.cellTextScratch.clear();
    if (held) drawHeldCell(gui, v, wf, index, panel, *actor, *player, *held, pass);
    dropOnOrUseCell(gui, v, wf, index, panel, pass, held != nullptr);
    drawCellLabels(gui, v, wf, panel, pass);
    // The use may have emptied the slot: its count is looked up again.
    Actor* owner = gui.panelActor(panel);
    const InventorySlot* after = owner && pass.slot >= 0 ? owner->getInventorySlot(pass.slot) : nullptr;
    if (after && !(gui.dragSlot == pass.slot && gui.dragPanel == index) && InfoHandler::getItemType(after->itemTypeId))
        drawCellCount(v, *after, pass.cell);
    return true;
}

// The bag's page tabs, with the pulses of new items on pages not shown; a drag over a tab
// shows its page and a release there drops into it.
void drawBagPageTabs(FerrowsGUI& gui, View& v, WindowFrame& wf, const InventoryPanel& panel) {
    const float pxW = wf.pxW, pxH = wf.pxH;
    for (int32_t page = 0; page < kPageCount; ++page) {
        const float x1 = panel.x + (-5.0f + 50.0f * static_cast<float>(page)) * pxW;
        const float x2 = x1 + 64.0f * pxW;
        const float y2 = panel.y + 3.0f * pxH;
        const float y1 = y2 - 64.0f * pxH;
        const int32_t picture =
            static_cast<int32_t>(GuiTexture::InventoryTab0) + 2 * page + (page == gui.inventoryPage ? 0 : 1);
        v.drawImageRect(x1, y1, x2, y2, gui.texture(static_cast<GuiTexture>(picture)), kWhite, 1.0f, nullptr, true);
        const float zoneLeft = x1 + 7.0f * pxW, zoneRight = x2 - 7.0f * pxW;
        // Named by its tooltip, as the character sheet's tabs are.
        v.recordClickRegion(kTabTooltips[page], zoneLeft, y1, zoneRight, y2);
        if (v.isMouseOver(zoneLeft, y1, zoneRight, y2)) {
            v.setCursor(0);
            v.setTooltip(kTabTooltips[page]);
            wf.frame.overWindow = true;
            if (gui.dragSlot >= 0) {
                gui.inventoryPage = page;
                gui.dropOnPageTab(wf.frame, page);
            } else if (v.rectClicked(zoneLeft, y1, zoneRight, y2, false, false, "")) {
                gui.inventoryPage = page;
            }
        }
        if (page == gui.inventoryPage) continue;
        for (const NewItemFlash& flash : gui.newItemFlashes)
            if ((flash.slot - 1) / kSlotsPerPage == page)
                gui.drawItemPulse(x1 + 32.0f * pxW, panel.y - 16.0f * pxH, flash.age);
    }
}

// One panel: its background, the money, a container's or trader's controls, the skill
// list's header, the cells row by row and the bag's page tabs.
PanelOutcome renderInventoryPanel(FerrowsGUI& gui, View& v, WindowFrame& wf, int32_t index) {
    const InventoryPanel panel = gui.inventoryPanels[static_cast<size_t>(index)];
    if (panel.background)
        v.drawImageRect(panel.x, panel.y, panel.x + panel.width, panel.y + panel.height, panel.background, kWhite, 1.0f,
                        nullptr, false);
    Actor* owner = gui.panelActor(panel);
    if (!gui.getPlayer()) return PanelOutcome::PlayerGone;
    if (!owner) return PanelOutcome::Drawn;
    if (panel.kind == PanelBag || panel.kind == PanelTrader)
        gui.drawCoins(owner->getVariable(VarMoney), panel.x + panel.width + 7.0f * wf.pxW, panel.y);
    if (panel.kind == PanelContainer || panel.kind == PanelTrader) {
        bool frameEnded = false;
        if (gui.renderOtherPanelControls(panel, wf.tradeMode, wf.frame.ownerEquips, frameEnded))
            wf.frame.overWindow = true;
        if (frameEnded) return PanelOutcome::FrameEnded;
    }
    if (panel.kind == PanelSkillList) drawSkillListHeader(v, wf, panel, *owner);
    for (int32_t row = 0; row < panel.rows; ++row)
        for (int32_t column = 0; column < panel.columns; ++column)
            if (!renderInventoryCell(gui, v, wf, index, panel, row, column)) break;
    if (panel.kind == PanelBag) drawBagPageTabs(gui, v, wf, panel);
    return PanelOutcome::Drawn;
}

// The info box of the hovered item; a burning stack names what is left of its last item.
void drawHoveredItemInfo(const FerrowsGUI& gui, const View& v) {
    if (gui.hoveredItem.itemTypeId < 0) return;
    const ItemType* item = InfoHandler::getItemType(gui.hoveredItem.itemTypeId);
    if (!item) return;
    std::string title = item->visibleName;
    const bool burns = item->consumeFuelRate != 0.0f || item->wieldConsumeFuelRate != 0.0f;
    const float amount = gui.hoveredItem.amount;
    if (burns && amount > 0.0f && amount < static_cast<float>(gui.hoveredItem.count)) {
        const double left = (static_cast<double>(amount) - gui.hoveredItem.count + 1.0) * 100.0 + 0.5;
        title += " " + std::to_string(clampToInt(std::trunc(left))) + "%";
    }
    if (gui.hoveredItem.besideLeft >= 0.0f) {
        drawInfoBoxLeftOf(title, item->description, gui.hoveredItem.besideLeft, gui.hoveredItem.cell.top,
                          gui.hoveredItem.availability);
        return;
    }
    drawInfoBox(title, item->description, gui.hoveredItem.cell.left, gui.hoveredItem.cell.top - 2.0f / screenHeight(v),
                false, gui.hoveredItem.availability);
}

} // namespace
} // namespace inventorywindow

bool FerrowsGUI::renderInventory(int32_t tutorialItemType, int32_t otherActorId, bool worldPressHeld,
                                 bool interactionBusy, int32_t worldDragItemId, float frameSeconds,
                                 bool inventoryClosed, bool tradeMode, bool ownerEquips) {
    using namespace inventorywindow;
    if (!view) return false;
    View& v = *view;
    renderMeters();
    ageNewItemFlashes(*this, frameSeconds, inventoryClosed);

    Actor* player = getPlayer();
    if (!player) return false;
    InventoryFrame frame;
    frame.otherActorId = otherActorId;
    frame.worldDragItemId = worldDragItemId;
    frame.ownerEquips = ownerEquips;
    frame.tutorialSlot = tutorialItemType >= 0 ? player->findItemSlot(tutorialItemType) : -1;
    Actor* other = otherActorId >= 0 && currentWorld ? currentWorld->getActor(otherActorId) : nullptr;
    WindowFrame wf{frame};
    wf.inventoryClosed = inventoryClosed;
    wf.tradeMode = tradeMode;
    wf.pxW = v.getFontScale() / screenWidth(v);
    wf.pxH = v.getFontScale() / screenHeight(v);

    buildPanelList(*this, v, wf, other);
    const int32_t panelCount = static_cast<int32_t>(inventoryPanels.size());
    if (dragSlot >= 0 && (dragPanel < 0 || dragPanel >= panelCount)) dragSlot = -1;
    if (frame.trading) beginTradeFrame(*other, frameSeconds);
    findHoveredPanel(*this, v, wf, worldPressHeld || interactionBusy);
    readQuickKeys(v, wf, interactionBusy);

    hoveredItem.itemTypeId = -1;
    for (int32_t index = 0; index < panelCount; ++index) {
        const PanelOutcome outcome = renderInventoryPanel(*this, v, wf, index);
        if (outcome == PanelOutcome::FrameEnded) return true;
        if (outcome == PanelOutcome::PlayerGone) break;
    }

    // The dragged item: dropped outside the window, and its icon on the mouse.
    dropOutsideInventory(frame);
    drawDraggedItem();
    drawHoveredItemInfo(*this, v);
    if (frame.trading) {
        if (Actor* trader = currentWorld ? currentWorld->getActor(otherActorId) : nullptr) settleGroundStock(*trader);
    }
    return frame.overWindow || dragSlot >= 0;
}

void useInventorySlot(Actor& actor, int32_t slot) {
    if (!actor.getInventorySlot(slot)) return;
    actor.activateItemInSlot(slot, false, true);
    actor.runScripts(0.0f, -1);
    World* world = actor.world ? actor.world : currentWorld;
    if (!world) return;
    // A tiny step, so the use shows in this frame even while the game is paused.
    world->updateActors(0.0001f);
    world->updatePhysics(0.0001f, true);
}
