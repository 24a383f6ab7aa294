// The item panel and the light panel at the left edge below the toolbar. Both edit the
// selected actor in place, each change after an undo snapshot. The actor is handed in for
// this frame only; after the world object picker (a modal loop) it is looked up again by id.
#include "editor/ItemLightPanels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "content/ItemType.h"
#include "editor/Editor.h"
#include "editor/EditorPalette.h"
#include "editor/EditorUndoRecord.h"
#include "editor/ModalPickers.h"
#include "editor/TerrainVertexTools.h"
#include "engine/Profiler.h"
#include "engine/TextHelpers.h"
#include "graphics/View.h"
#include "world/World.h"

namespace {

constexpr int kItemLightFont = 0;
constexpr uint32_t kCurrentIconMark = 0x40FFFF00u;
constexpr int32_t kSectionItemCategories = 216;  // itemEditor1
constexpr int32_t kSectionItemIcons = 217;       // itemEditor2
// Screen fractions.
constexpr float kItemLightPanelWidth = 0.2f;
constexpr float kAltitudeRowWidth = 287.0f; // pixels, showAltitudeControl's outline
constexpr float kLightPanelHeight = 0.3f;
// Pixels.
constexpr float kItemPanelIconSize = 32.0f;
constexpr float kItemPanelRow = 0.03f;  // a row's height on the item panel
constexpr float kItemLabelGap = 6.0f;    // after a label, before its control
constexpr float kItemButtonPad = 8.0f;   // a label's room inside its button
constexpr float kLightPanelBottomPad = 5.0f;

struct PanelScale {
    float w = 1.0f;
    float h = 1.0f;
};

PanelScale panelScale(const View& v) {
    return {static_cast<float>(std::max(v.width(), 1)), static_cast<float>(std::max(v.height(), 1))};
}

bool itemLightButton(View& v, float x1, float y1, float x2, float y2, const std::string& label, uint32_t fill,
                     const std::string& tooltip = std::string(), bool onRelease = false) {
    return v.textButton(x1, y1, x2, y2, label, kItemLightFont, onRelease, fill, true, false, editorpalette::kBlack,
                        tooltip, editorpalette::kBlack);
}

// The typed amount as a number: its leading integer, 0 when it does not start with one.
int32_t amountOfText(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The actor this frame's panel edits, when it is still the one handed in.
Actor* sameActor(World* world, int32_t id, uint64_t serial) {
    Actor* actor = world ? world->getActor(id) : nullptr;
    if (!actor || actor->creationSerial != serial || actor->removeRequested) return nullptr;
    return actor;
}

// The first category listing the item type; -1 when none does.
int32_t firstCategoryOf(int32_t itemTypeId) {
    for (size_t i = 0; i < itemCategories.size(); ++i) {
        const std::vector<int32_t>& ids = itemCategories[i].ids;
        if (std::find(ids.begin(), ids.end(), itemTypeId) != ids.end()) return static_cast<int32_t>(i);
    }
    return -1;
}

} // namespace

namespace {

// The panel's background; the mouse over it does not act on the world (Delete included).
void drawItemPanelBackground(Editor& editor, View& v, float top) {
    v.drawRect(0.0f, top, kItemLightPanelWidth, 1.0f, editorpalette::kBlack, editorpalette::kPanelFill);
    if (v.isMouseOver(0.0f, top, kItemLightPanelWidth, 1.0f)) {
        editor.pointerFree = false;
        editor.selectionReleaseAllowed = false;
    }
}

// The amount's box (letters read as 0), then how many other items of the type exist.
void showItemAmount(Editor& editor, View& v, const PanelScale& s, Actor& actor, float& y) {
    v.drawText(0.01f, y, "Amount", kItemLightFont, false, false, editorpalette::kBlack, 0);
    const float boxLeft = std::max(0.06f, 0.01f + v.getTextWidth("Amount", kItemLightFont) + kItemLabelGap / s.w);
    std::string text = intToString(actor.itemCount);
    const std::string shown = text;
    if (v.textEdit(text, nullptr, boxLeft, y, std::max(0.15f, boxLeft + 0.05f), y + kItemPanelRow, shown,
                   editorpalette::kBlack, false, false, kItemLightFont, 0)) {
        editor.recordUndo(kUndoChanged, &actor, 0.0f);
        actor.itemCount = amountOfText(text);
        actor.itemAmount = actor.itemCount;
    }
    y += 0.035f;
    v.drawText(0.01f, y, intToString(editor.world->countItems(actor.itemTypeId) - 1) + " others exist.",
               kItemLightFont, false, false, editorpalette::kBlack, 0);
}

// The owner: "Clear: <owner>" and "Select Owner" (the world object picker, bots only); an id
// whose actor is gone is dropped quietly. The item as it is afterwards; null when it is gone.
Actor* showItemOwner(Editor& editor, View& v, const PanelScale& s, Actor* actor, float y) {
    World* world = editor.world;
    const std::string selectLabel = "Select Owner";
    const float selectRight =
        std::max(0.08f, 0.01f + v.getTextWidth(selectLabel, kItemLightFont) + kItemButtonPad / s.w);
    if (actor->ownerId >= 0 && !world->getActor(actor->ownerId)) actor->ownerId = -1;
    if (actor->ownerId >= 0) {
        Actor* owner = world->getActor(actor->ownerId);
        const float clearLeft = selectRight;
        const float clearRight = std::max(0.19f, clearLeft + 0.02f);
        const std::string label = v.fitText("Clear: " + owner->getDisplayName(true), kItemLightFont,
                                            clearRight - clearLeft - kItemButtonPad / s.w);
        if (itemLightButton(v, clearLeft, y, clearRight, y + kItemPanelRow, label, editorpalette::kButtonFill)) {
            editor.recordUndo(kUndoChanged, actor, 0.0f);
            actor->ownerId = -1;
        }
    }
    // It opens the world object picker: on the release, so the picker sees no part of the click.
    if (itemLightButton(v, 0.01f, y, selectRight, y + kItemPanelRow, selectLabel, editorpalette::kButtonFill,
                        std::string(), true)) {
        editor.recordUndo(kUndoChanged, actor, 0.0f);
        const int32_t id = actor->id;
        const uint64_t serial = actor->creationSerial;
        v.clearMouseButtons();
        const int32_t chosen = pickWorldActor(&editor, actor->ownerId, false, false, false, false, false);
        actor = sameActor(world, id, serial);
        if (!actor) return nullptr;
        actor->ownerId = chosen;
    }
    return actor;
}

// The category buttons, wrapping at the panel's edge: each sets its category's first type.
void showItemCategories(Editor& editor, View& v, Actor& actor, float& y) {
    ProfilerScope section(kSectionItemCategories);
    float x = 0.01f;
    for (size_t i = 0; i < itemCategories.size(); ++i) {
        const std::string name = itemCategories[i].name;
        const float width = v.getTextWidth(name, kItemLightFont) + 0.005f;
        if (x + width > kItemLightPanelWidth && x > 0.01f) {
            x = 0.01f;
            y += 0.035f;
        }
        if (itemLightButton(v, x, y, x + width, y + kItemPanelRow, name, editorpalette::kButtonFill) &&
            !itemCategories[i].ids.empty()) {
            editor.recordUndo(kUndoChanged, &actor, 0.0f);
            actor.itemTypeId = itemCategories[i].ids.front();
            editor.world->setupItemActor(&actor);
        }
        x += width;
    }
}

// The icons of the first category listing the current type; a click sets the type and a
// count of 1.
void showItemIcons(Editor& editor, View& v, const PanelScale& s, Actor& actor, float y) {
    ProfilerScope section(kSectionItemIcons);
    const int32_t category = firstCategoryOf(actor.itemTypeId);
    if (category < 0) return;
    // A copy: a click sets the item up again, which never changes the list, but the loop
    // holds nothing of it.
    const std::vector<int32_t> ids = itemCategories[static_cast<size_t>(category)].ids;
    const float iconW = kItemPanelIconSize / s.w, iconH = kItemPanelIconSize / s.h;
    float x = 0.01f;
    int32_t clicked = -1;
    for (int32_t typeId : ids) {
        ItemType* type = itemTypes.find(typeId);
        if (!type) continue;
        if (x + iconW > kItemLightPanelWidth && x > 0.01f) {
            x = 0.01f;
            y += iconH;
        }
        if (typeId == actor.itemTypeId) {
            const float mx = iconW * 0.01f, my = iconH * 0.01f;
            v.drawRect(x - mx, y - my, x + iconW + mx, y + iconH + my, 0, kCurrentIconMark);
        }
        if (v.imageButton(x, y, x + iconW, y + iconH, type->getIcon(), nullptr, type->name, false, false))
            clicked = typeId;
        x += iconW;
    }
    if (clicked >= 0) {
        editor.recordUndo(kUndoChanged, &actor, 0.0f);
        actor.itemTypeId = clicked;
        actor.itemCount = 1;
        editor.world->setupItemActor(&actor);
    }
}

}  // namespace

void showItemPanel(Editor& editor, Actor& item, float top) {
    if (!editor.view || !editor.world) return;
    View& v = *editor.view;
    const PanelScale s = panelScale(v);
    drawItemPanelBackground(editor, v, top);
    float y = top + 0.01f;
    showItemAmount(editor, v, s, item, y);
    y += 0.03f;
    Actor* actor = showItemOwner(editor, v, s, &item, y);
    if (!actor) return;
    y += 0.04f;
    showItemCategories(editor, v, *actor, y);
    y += 0.045f;
    showItemIcons(editor, v, s, *actor, y);
}

void showLightPanel(Editor& editor, Actor& light, float top) {
    if (!editor.world || !editor.view) return;
    World& world = *editor.world;
    View& v = *editor.view;
    const PanelScale s = panelScale(v);
    const float fontHeight = v.getFontHeight(kItemLightFont);

    // The rows' places first: the area's field starts below its label in the game's font, and
    // the background reaches past the last button.
    const float colourTop = top + 0.02f;
    const float areaTop = colourTop + 3.0f * 0.02f;
    const float sliderTop = areaTop + std::max(0.02f, fontHeight);
    const float altitudeTop = sliderTop + 0.03f;
    // The altitude row is 40 pixels high.
    const float shadowsTop = altitudeTop + (40.0f + 5.0f) / s.h;
    const float minimapTop = shadowsTop + 0.02f;
    const float bottom = std::max(top + kLightPanelHeight, minimapTop + 0.02f + kLightPanelBottomPad / s.h);

    // The background, wide enough for the altitude row (287 pixels from x 0.02, wider
    // than a fifth of a small window); clicks on it stay off the world.
    const float right = std::max(kItemLightPanelWidth, 0.02f + (kAltitudeRowWidth + 5.0f) / s.w);
    v.drawRect(0.0f, top, right, bottom, editorpalette::kBlack, editorpalette::kPanelFill);
    if (v.isMouseOver(0.0f, top, right, bottom)) editor.pointerFree = false;

    // The colour rows: 16 swatches of 17 steps each, the current one white.
    int32_t* channels[3] = {&light.lightRed, &light.lightGreen, &light.lightBlue};
    for (int32_t c = 0; c < 3; ++c) {
        const float y = colourTop + 0.02f * static_cast<float>(c);
        const int32_t current = std::clamp(*channels[c], 0, 255) * 15 / 255;
        for (int32_t i = 0; i < 16; ++i) {
            const uint32_t value = static_cast<uint32_t>(17 * i);
            const uint32_t fill = i == current ? editorpalette::kWhite : 0xFF000000u | (value << (16 - 8 * c));
            const float x1 = 0.02f + 0.01f * static_cast<float>(i);
            if (v.iconButton(x1, y, x1 + 0.01f, y + 0.02f, nullptr, fill, false, std::string())) {
                editor.recordUndo(kUndoChanged, &light, 0.0f);
                *channels[c] = 17 * i;
                world.recalculateLights();
            }
        }
    }

    // The area.
    v.drawText(0.02f, areaTop, "Area:", kItemLightFont, false, false, editorpalette::kBlack, 0);
    float area = static_cast<float>(light.lightArea);
    if (v.floatSliderField(0.02f, sliderTop, 0.18f, sliderTop + 0.02f, area, 0.0f, 25.0f, false)) {
        editor.recordUndo(kUndoChanged, &light, 0.0f);
        light.lightArea = area;
    }

    // The altitude.
    float y = altitudeTop;
    showAltitudeControl(&editor, &light, 0.02f, y);

    // Shadows.
    const bool shadows = light.lightNoShadows == 0;
    if (itemLightButton(v, 0.02f, shadowsTop, 0.18f, shadowsTop + 0.02f, shadows ? "Shadows" : "No shadows",
                        editorpalette::kButtonFill)) {
        editor.recordUndo(kUndoChanged, &light, 0.0f);
        light.lightNoShadows = shadows ? 1 : 0;
        world.recalculateLights();
    }

    // Shown only on the minimap.
    if (itemLightButton(v, 0.02f, minimapTop, 0.18f, minimapTop + 0.02f, "Minimap only",
                        light.onMinimap ? editorpalette::kWhite : editorpalette::kButtonFill,
                        "Light is only visible when rendering the minimap")) {
        editor.recordUndo(kUndoChanged, &light, 0.0f);
        light.onMinimap = light.onMinimap ? 0 : 1;
    }
}
