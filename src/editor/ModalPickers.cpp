// The distance tool and the item type picker (the world object picker is in
// WorldActorPicker.cpp). Layout in pixels of the screen, converted to fractions; the hint
// texts are black on a translucent white box at the top left corner.
#include "editor/ModalPickers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/ItemType.h"
#include "editor/EditorModalLoop.h"
#include "editor/EditorPalette.h"
#include "engine/TextHelpers.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"

namespace {

constexpr int kPickerFont = 0;
// The item already chosen gets a yellow-outlined cell behind its icon.
constexpr uint32_t kPickerCurrentFill = 0xFF5A5A00u;
constexpr uint32_t kPickerCurrentOutline = editorpalette::kYellow;
// The camera's distance is kept from 5 to 6000 world units.
constexpr float kDistanceMinZoom = 5.0f;
constexpr float kDistanceMaxZoom = 6000.0f;
// Category buttons start at (50, 50) pixels and are 30 high, each as wide as its name plus 5.
constexpr float kCategoryLeft = 50.0f, kCategoryTop = 50.0f, kCategoryHeight = 30.0f;  // px
constexpr float kCategoryPad = 5.0f;   // px added to the name's width
// Both the category buttons and the item cells wrap before passing 650 pixels; cells are 54-pixel
// squares, starting 40 pixels below the last category row's top.
constexpr float kPickerRowEnd = 650.0f;  // px: a button or cell passing it starts a new row
constexpr float kCellGap = 40.0f;      // px from the last button row's top to the cells
constexpr float kCellSize = 54.0f;     // px

// At least 1, so the divisions from pixels to fractions never divide by zero.
float pickerScreenW(const View& v) { return static_cast<float>(std::max(1, v.width())); }
float pickerScreenH(const View& v) { return static_cast<float>(std::max(1, v.height())); }

// The camera straight above (x, y) at the distance.
void lookDownOn(View& v, float x, float y, float distance) {
    // The eye sits at z = -distance over the point on the z = 0 plane.
    v.setCamera(vmath::Vector3{x, y, -distance}, vmath::Vector3{x, y, 0.0f}, 0.0f, 0.0f);
    v.applyCameraTransforms();
}

} // namespace

float pickDistance(View& v, float currentDistance, float x, float y) {
    EditorModalLoop loop(v);
    // Returned unchanged when the mouse is never pressed in the picker.
    float distance = currentDistance;
    const float dx = v.cameraEye.x - v.cameraTarget.x, dy = v.cameraEye.y - v.cameraTarget.y,
                dz = v.cameraEye.z - v.cameraTarget.z;
    // The starting zoom is the camera's present eye-to-target distance, but the target moves to
    // (x, y).
    float zoom = std::sqrt(dx * dx + dy * dy + dz * dz);
    float targetX = x, targetY = y;
    lookDownOn(v, targetX, targetY, zoom);
    bool panning = false;
    int panX = 0, panY = 0;
    bool done = false;

    while (!done) {
        if (!loop.beginPass()) done = true;
        const float W = pickerScreenW(v), H = pickerScreenH(v);
        if (v.isKeyPressed(keys::kEscape)) {
            v.clearKey(keys::kEscape);
            done = true;
        }

        // Each wheel step changes the zoom by a tenth of itself: at 100, one step gives 90 one way
        // and 110 the other, and the zoom is then kept within 5..6000.
        if (v.inputEnabled) zoom -= v.wheel * zoom * 0.1f;
        zoom = std::clamp(zoom, kDistanceMinZoom, kDistanceMaxZoom);
        lookDownOn(v, targetX, targetY, zoom);

        // The right or middle button starts a pan from the pointer's pixel; releasing either one
        // ends it.
        if (v.isRightButtonPressed() || v.isMiddleButtonPressed()) {
            panning = true;
            panX = v.mouseX;
            panY = v.mouseY;
        }
        if (v.isMiddleButtonReleased() || v.isRightButtonReleased()) panning = false;
        if (panning) {
            // The target moves by the world distance between the last and the current pointer, so
            // the ground under the pointer follows it; the anchor is reset only after a move.
            const vmath::Vector3 from = v.screenToWorld(static_cast<float>(panX), static_cast<float>(panY), 0.0f);
            const vmath::Vector3 to = v.screenToWorld(static_cast<float>(v.mouseX), static_cast<float>(v.mouseY), 0.0f);
            const float moveX = from.x - to.x, moveY = from.y - to.y;
            if (moveX != 0.0f || moveY != 0.0f) {
                targetX += moveX;
                targetY += moveY;
                lookDownOn(v, targetX, targetY, zoom);
                panX = v.mouseX;
                panY = v.mouseY;
            }
        }

        const float centreX = v.getCenterWorldX(), centreY = v.getCenterWorldY();
        // While the mouse is down, the distance is measured on the ground from the screen centre's
        // world point to the pointer's, so points 3 and 4 units apart give 5; a pass that saw Esc
        // keeps the last distance.
        if (v.isMouseDown() && !done) {
            const vmath::Vector3 at = v.screenToWorld(static_cast<float>(v.mouseX), static_cast<float>(v.mouseY), 0.0f);
            distance = std::hypot(at.x - centreX, at.y - centreY);
        }

        // The hints after the measuring, so the frame shows this pass's distance.
        drawModalHint(v, 0.0f, "Press Esc to return");
        drawModalHint(v, 20.0f / H, "DISTANCE: " + floatToString(distance));

        int cx = 0, cy = 0, ex = 0, ey = 0;
        // The circle's radius is found in pixels by projecting the centre and a point that
        // distance along x, then turned into a fraction of the width.
        v.worldToPixel(vmath::Vector3{centreX, centreY, 0.0f}, cx, cy);
        v.worldToPixel(vmath::Vector3{centreX + distance, centreY, 0.0f}, ex, ey);
        const float radius = static_cast<float>(ex - cx) / W;
        v.drawCircle(static_cast<float>(cx) / W, static_cast<float>(cy) / H, radius, editorpalette::kWhite);
        v.drawLine(static_cast<float>(cx) / W, static_cast<float>(cy) / H, static_cast<float>(cx) / W + radius,
                   static_cast<float>(cy) / H, editorpalette::kWhite,
                   0.0f);  // a hairline: a width is a fraction of the screen

        loop.endPass(EditorModalLoop::Frame{editorpalette::kWorldClear, true, true});
    }
    loop.finish(true);
    return distance;
}

int32_t itemPickerStartCategory(int32_t currentId) {
    int32_t category = 0;
    // A negative id starts on the first category.
    if (currentId < 0) return category;
    // Every category is checked and the last one holding the id wins: an id in categories 1 and 3
    // starts on 3, and an id in none starts on 0.
    for (size_t i = 0; i < itemCategories.size(); ++i) {
        const std::vector<int32_t>& ids = itemCategories[i].ids;
        if (std::find(ids.begin(), ids.end(), currentId) != ids.end()) category = static_cast<int32_t>(i);
    }
    return category;
}

int32_t pickItemType(View& v, int32_t currentId) {
    EditorModalLoop loop(v);
    int32_t category = itemPickerStartCategory(currentId);
    bool done = false;

    while (!done) {
        if (!loop.beginPass()) done = true;
        const float W = pickerScreenW(v), H = pickerScreenH(v);
        // Esc accepts whatever is chosen, which is the starting id until an icon is clicked.
        drawModalHint(v, 0.0f, "Press Esc to accept.");
        if (v.isKeyPressed(keys::kEscape)) {
            v.clearKey(keys::kEscape);
            done = true;
        }

        float x = kCategoryLeft, rowTop = kCategoryTop;
        for (size_t i = 0; i < itemCategories.size(); ++i) {
            const std::string& name = itemCategories[i].name;
            // Widths are in pixels here: the text's fraction times the width, plus 5. A new row
            // starts when a button would pass 650 pixels, unless it is first in its row.
            const float width = v.getTextWidth(name, kPickerFont) * W + kCategoryPad;
            if (x + width > kPickerRowEnd && x > kCategoryLeft) {
                x = kCategoryLeft;
                rowTop += kCategoryHeight;
            }
            if (v.textButton(x / W, rowTop / H, (x + width) / W, (rowTop + kCategoryHeight) / H, name, kPickerFont,
                             false, editorpalette::kButtonFill, true, false, editorpalette::kBlack, std::string(),
                             editorpalette::kBlack))
                category = static_cast<int32_t>(i);
            x += width;
        }

        // A category outside the table's range draws no cells.
        if (category >= 0 && static_cast<size_t>(category) < itemCategories.size()) {
            // A copy: a click below may not change the list, but the loop never holds into it.
            const std::vector<int32_t> ids = itemCategories[static_cast<size_t>(category)].ids;
            float cx = kCategoryLeft, cy = rowTop + kCellGap;
            int32_t clicked = -1;
            for (int32_t id : ids) {
                ItemType* type = itemTypes.find(id);
                if (!type) continue;
                if (cx + kCellSize > kPickerRowEnd && cx > kCategoryLeft) {
                    cx = kCategoryLeft;
                    cy += kCellSize;
                }
                const float x1 = cx / W, y1 = cy / H, x2 = (cx + kCellSize) / W, y2 = (cy + kCellSize) / H;
                if (id == currentId) v.drawRect(x1, y1, x2, y2, kPickerCurrentOutline, kPickerCurrentFill);
                // The icon is inset 2 pixels at its left and top and 4 at its right and bottom,
                // making it 48 pixels square in a 54-pixel cell.
                if (v.imageButton((cx + 2.0f) / W, (cy + 2.0f) / H, (cx + kCellSize - 4.0f) / W,
                                  (cy + kCellSize - 4.0f) / H, type->getIcon(), nullptr, std::string(), false, false))
                    clicked = id;
                // The tooltip covers the whole cell, including the gaps around the icon.
                if (v.isMouseOver(x1, y1, x2, y2))
                    v.setTooltip(type->sectionName + " (" + type->visibleName + ")");
                cx += kCellSize;
            }
            // The click is applied after the loop, so the highlight moves on the next frame and
            // the picker stays open for more clicks.
            if (clicked >= 0) currentId = clicked;
        }

        loop.endPass(EditorModalLoop::Frame{editorpalette::kBlack, true, false});
    }
    loop.finish(true);
    return currentId;
}
