// The inventory list and the item panel. Layout in pixels of the screen, converted to
// fractions; the list's left margin is 10 pixels, the panel fills the screen right of 0.8.
#include "editor/ItemListEditor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/Inventory.h"
#include "content/ItemType.h"
#include "editor/Editor.h"
#include "editor/EditorPalette.h"
#include "graphics/View.h"

namespace {

constexpr float kItemDelWidth = 26.0f;  // pixels
constexpr int kItemListFont = 0;
constexpr float kItemPanelLeft = 0.8f;
constexpr float kItemListLeft = 10.0f;     // px
constexpr float kItemIconSize = 32.0f;     // px

bool itemListButton(View& v, float x1, float y1, float x2, float y2, const std::string& label) {
    return v.textButton(x1, y1, x2, y2, label, kItemListFont, false, editorpalette::kButtonFill, true, false,
                        editorpalette::kBlack, std::string(), editorpalette::kBlack);
}

void snapshotBeforeChange(Editor* editor, Actor* actor) {
    if (editor) editor->takeUndoSnapshot(actor);
}

// "items:", "Add item" and the listed stacks in two columns; race items are not listed.
void showInventoryStacks(View& v, uint8_t& panelOpen, int32_t& selectedCategory, Editor* editor, float& y,
                       Actor& actor) {
    const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));
    const float x0 = kItemListLeft / W;
    v.drawText(x0, y, "items:", kItemListFont, false, false, editorpalette::kBlack, 0);
    if (itemListButton(v, x0 + 50.0f / W, y, x0 + 120.0f / W, y + 18.0f / H, "Add item")) {
        panelOpen = 1;
        if (selectedCategory < 0 || static_cast<size_t>(selectedCategory) >= itemCategories.size())
            selectedCategory = 0;
    }
    y += 22.0f / H;

    int32_t listed = 0;
    for (size_t i = 0; i < actor.inventory.size(); ++i) {
        const InventorySlot& slot = actor.inventory[i];
        if (slot.count <= 0 || slot.noDrop != 0) continue;
        const int32_t count = slot.count;
        const int32_t typeId = slot.itemTypeId;
        const bool rightColumn = listed % 2 == 1;
        const float x = rightColumn ? x0 + 140.0f / W : x0;
        // "del" is 26 pixels wide: its label is wider than 20 in the game's font.
        if (itemListButton(v, x, y, x + kItemDelWidth / W, y + 18.0f / H, "del")) {
            snapshotBeforeChange(editor, &actor);
            // Only the count: the slot keeps its type and flags, as an emptied slot does.
            actor.inventory[i].count = 0;
        }
        const ItemType* type = itemTypes.find(typeId);
        const std::string text = "(" + std::to_string(count) + ") " + (type ? type->name : std::string());
        // Cut with "..." to its column: the left one ends where the right one begins.
        const float columnEnd = rightColumn ? x0 + 290.0f / W : x0 + 138.0f / W;
        const float textX = x + (kItemDelWidth + 2.0f) / W;
        v.drawText(textX, y, v.fitText(text, kItemListFont, columnEnd - textX), kItemListFont, false, false,
                   editorpalette::kBlack, 0);
        if (rightColumn) y += 20.0f / H;
        ++listed;
    }
    y += 0.02f;
}

// The panel of category buttons and item icons right of 0.8, from panelTop down.
void showItemIconPanel(View& v, uint8_t& panelOpen, int32_t& selectedCategory, Editor* editor, float panelTop,
                   Actor& actor) {
    const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));
    v.drawRect(kItemPanelLeft, panelTop, 1.0f, 1.0f, editorpalette::kBlack, editorpalette::kPanelFill);
    if (editor && v.getMouseX() > kItemPanelLeft) editor->pointerFree = false;
    if (v.inputEnabled && v.isRightButtonPressed()) {
        // Closed, but drawn once more this frame.
        panelOpen = 0;
        v.clearMouseButtons();
    }

    const float line = v.getFontHeight(kItemListFont);
    const float buttonHeight = line + 1.0f / H;
    float x = kItemPanelLeft, rowTop = panelTop;
    for (size_t i = 0; i < itemCategories.size(); ++i) {
        const std::string& name = itemCategories[i].name;
        const float width = v.getTextWidth(name, kItemListFont) + 2.0f / W;
        if (x + width > 1.0f && x > kItemPanelLeft) {
            x = kItemPanelLeft;
            rowTop += buttonHeight;
        }
        if (itemListButton(v, x, rowTop, x + width, rowTop + buttonHeight, name))
            selectedCategory = static_cast<int32_t>(i);
        x += width;
    }

    if (selectedCategory < 0 || static_cast<size_t>(selectedCategory) >= itemCategories.size()) return;
    // A copy: giving an item runs no content load, but the loop never holds into the table.
    const std::vector<int32_t> ids = itemCategories[static_cast<size_t>(selectedCategory)].ids;
    const float iconW = kItemIconSize / W, iconH = kItemIconSize / H;
    float cx = kItemPanelLeft, cy = rowTop + line + 4.0f / H;
    int32_t clicked = -1;
    for (int32_t id : ids) {
        ItemType* type = itemTypes.find(id);
        if (!type) continue;
        if (cx + iconW > 1.0f && cx > kItemPanelLeft) {
            cx = kItemPanelLeft;
            cy += iconH;
        }
        if (v.imageButton(cx, cy, cx + iconW, cy + iconH, type->getIcon(), nullptr, type->visibleName, false, false))
            clicked = id;
        cx += iconW;
    }
    if (clicked >= 0) {
        snapshotBeforeChange(editor, &actor);
        ActorGiveItem(&actor, clicked, 1, -1, false, false, -1, 1.0, 0.0);
    }
}

} // namespace

void showItemListEditor(View& v, uint8_t& panelOpen, int32_t& selectedCategory, Editor* editor, float& y,
                        float panelTop, Actor* actor, bool showList) {
    if (!actor) return;
    if (showList) showInventoryStacks(v, panelOpen, selectedCategory, editor, y, *actor);
    if (panelOpen) showItemIconPanel(v, panelOpen, selectedCategory, editor, panelTop, *actor);
}
