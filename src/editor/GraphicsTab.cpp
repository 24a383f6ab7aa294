// The graphics tab of the object panel (see GraphicsTab.h): the object rows, the body-part
// tree with its Add, Del and Clone buttons, the selected part's properties by kind, and
// the origin, move and rotate handles in the view.
#include "editor/GraphicsTab.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/BodyPart.h"
#include "actor/BodyPartTreeRecord.h"
#include "editor/Editor.h"
#include "editor/EditorPalette.h"
#include "editor/EditorUndoRecord.h"
#include "editor/FileBrowser.h"
#include "editor/ImagePicker.h"
#include "editor/PhysicsTab.h"
#include "editor/TerrainPanel.h"
#include "editor/TerrainVertexTools.h"
#include "engine/ByteStream.h"
#include "engine/Polygon.h"
#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "platform/TextEncoding.h"
#include "platform/VectorMath.h"
#include "world/MapPaths.h"

namespace {

// Font index handed to every text, button, slider and edit call in this tab, so measured widths
// match what is drawn.
constexpr int kGraphicsFont = 0;
constexpr uint32_t kGraphicsTreeFill = editorpalette::kLightGrey;
constexpr uint32_t kGraphicsTreeButton = 0xFFC8FFC8u;
constexpr uint32_t kGraphicsAnchor = editorpalette::kYellow;
constexpr float kGraphicsRow = 19.0f;        // pixels between part rows
constexpr float kGraphicsControl = 16.0f;    // height of a part row's control
constexpr float kGraphicsLabelGap = 4.0f;    // pixels between a label and its field
constexpr float kGraphicsButtonPad = 8.0f;   // room around a button's label
// Pixel radius of the circle drawn round the selected part's anchor; a press in the view inside it
// starts a move of the part and a press outside it starts a rotation.
constexpr float kGraphicsHandleRadius = 48.0f;
// Degrees that a rotation drag snaps to while Control is held.
constexpr float kGraphicsRotateStep = 22.5f;
// Passed to unserializeBodyPart as its third argument when Clone reads back the part it has just
// serialized.
constexpr int32_t kGraphicsNewestRecord = 100000;
// Highest id that smallestFreePartId tries before it gives up and returns its fallback.
constexpr int32_t kGraphicsLargestCloneId = 999;
// Texture that a part made with Add or switched to sprite starts with.
const char* const kGraphicsSpriteTexture = "graphics/object/default.png";
const char* const kGraphicsPolygonTexture = "graphics/terrain/default.png";
const char* const kGraphicsDefaultModel = "teapot.obj";

// Radians to degrees (180 divided by pi), applied to the atan2 result of the rotation handle.
constexpr float kGraphicsDegrees = 57.29577951308232f;

// One frame's pixel layout over the view, the edited actor and the editor.
struct GraphicsFrame {
    Editor* editor = nullptr;
    View* view = nullptr;
    Actor* actor = nullptr;
    GraphicsTabState* state = nullptr;
    // Divisors that turn pixel coordinates into the view's 0-to-1 fractions; show clamps them to
    // at least 1 so the division never divides by zero.
    float w = 1.0f, h = 1.0f;  // screen size in pixels

    // Takes pixel coordinates and passes them on as fractions of the screen, like every helper
    // here.
    void text(float px, float py, const std::string& label, uint32_t colour = editorpalette::kBlack) const {
        view->drawText(px / w, py / h, label, kGraphicsFont, false, false, colour, 0);
    }
    float textWidth(const std::string& label) const { return view->getTextWidth(label, kGraphicsFont) * w; }
    // A button from x1 at least to x2, wider when its label needs the room.
    float buttonRight(float x1, float x2, const std::string& label) const {
        return std::max(x2, x1 + textWidth(label) + kGraphicsButtonPad);
    }
    // Callers treat a true result as a click in this frame and act on it at once.
    bool button(float x1, float x2, float py, float height, const std::string& label, uint32_t fill,
                const std::string& tooltip = std::string()) const {
        return view->textButton(x1 / w, py / h, x2 / w, (py + height) / h, label, kGraphicsFont, false, fill, true,
                                false, editorpalette::kBlack, tooltip, editorpalette::kBlack);
    }
    // A button that opens a chooser of its own loop: on the release, so the chooser sees no
    // part of the click.
    bool chooserButton(float x1, float x2, float py, float height, const std::string& label) const {
        return view->textButton(x1 / w, py / h, x2 / w, (py + height) / h, label, kGraphicsFont, true,
                                editorpalette::kButtonFill, true, false, editorpalette::kBlack, std::string(),
                                editorpalette::kBlack);
    }
    // A field that starts at x1, or past its label where the font makes the label longer.
    float afterLabel(float labelX, const std::string& label, float x1) const {
        return std::max(x1, labelX + textWidth(label) + kGraphicsLabelGap);
    }
    // A slider field of the standard control height; callers write the value back and record undo
    // only when this returns true.
    bool field(float x1, float x2, float py, float& value, float minimum, float maximum, bool power = false) const {
        return view->floatSliderField(x1 / w, py / h, x2 / w, (py + kGraphicsControl) / h, value, minimum, maximum,
                                      power);
    }
    // A check box with its label; true when it was toggled in this frame (value then holds
    // the new state).
    bool checkbox(float x1, float py, float height, bool& value, const std::string& label,
                  const std::string& tooltip) const {
        const bool now = view->checkbox(x1 / w, py / h, (x1 + 20.0f) / w, (py + height) / h, value, tooltip, label,
                                        kGraphicsFont, editorpalette::kBlack);
        // View::checkbox hands back the state after this frame's input, so a mismatch with the
        // value it was given is the toggle.
        if (now == value) return false;
        value = now;
        return true;
    }
    // Snapshots the whole actor as changed before an edit; click-style edits pass 0 and dragged
    // sliders for altitude, size and transform pass 1.
    void undo(float minSeconds) const { editor->recordUndo(kUndoChanged, actor, minSeconds); }
};

// The root part is the one with a negative id; null counts as not root.
bool isRootPart(const BodyPart* part) { return part && part->id < 0; }

// The label of a part in the tree: its texture's file name, "root" for the root.
std::string treeLabel(const BodyPart& part) {
    // Backslash is tried first and slash only when there is none, so a mixed path cuts at its last
    // backslash. For example, "graphics/object/default.png" gives "default.png", while a cut at
    // index 0 keeps the whole path.
    if (isRootPart(&part)) return "root";
    const std::string& path = part.texturePath;
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) cut = path.rfind('/');
    if (cut == std::string::npos || cut == 0) return path;
    return path.substr(cut + 1);
}

// The anchor point of a part (its origin) in the world; false without a scene node.
bool anchorPoint(const BodyPart& part, vmath::Vector3& out) {
    // A zero size would divide by zero below, so such a part has no anchor. The origin sits at
    // minus the offset over the size in the node's space: offsetX 2 with size 4 gives local x
    // -0.5.
    if (!part.node || part.size == 0.0f) return false;
    const vmath::Vector3 local{-part.offsetX / part.size, -part.offsetY / part.size, 0.0f};
    out = vmath::transformCoord(local, part.node->getWorldMatrix());
    return true;
}

// Same as anchorPoint, but rounded to the integer pixel that View::projectToPixel gives back.
bool anchorPixel(View& v, const BodyPart& part, float& px, float& py) {
    vmath::Vector3 p;
    if (!anchorPoint(part, p)) return false;
    int ix = 0, iy = 0;
    v.projectToPixel(p, ix, iy);
    px = static_cast<float>(ix);
    py = static_cast<float>(iy);
    return true;
}

// Zeroes the fourth row's first three entries, so the matrix keeps only rotation and scale and can
// carry offsets between frames.
vmath::Matrix4 withoutTranslation(vmath::Matrix4 m) {
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    return m;
}

// The mouse's fractional position is scaled to pixels before screenToWorld, which gets 0 as its
// third argument.
vmath::Vector3 groundUnderMouse(View& v) {
    return v.screenToWorld(v.getMouseX() * static_cast<float>(v.width()), v.getMouseY() * static_cast<float>(v.height()),
                           0.0f);
}

// The frame a part's (x, y) lives in, without translation: its parent's pose, then the
// actor's root node.
vmath::Matrix4 parentFrame(Actor& actor, const BodyPart& part) {
    // Identity when the part has no parent, and the root node's matrix is applied only when the
    // actor has one. The drags in dragBodyPartHandles store differences against this frame, so its
    // translation cancels and is dropped.
    vmath::Matrix4 frame = vmath::identity();
    if (const BodyPart* parent = actor.findBodyPart(part.parentId)) frame = parent->worldMatrix;
    if (LayeringSceneNode* root = actor.getRootNode()) frame = frame * root->getWorldMatrix();
    return withoutTranslation(frame);
}

// After a tree change: the whole tree's nodes rebuilt and posed.
void rebuildTree(Actor& actor) {
    // Rebuilds from the root down and then poses every part, so added nodes get world matrices
    // before anything reads them.
    actor_update_body_part(&actor, actor.getRootBodyPart());
    actor.animateBodyParts(true);
}

// The smallest part id from 1 to 999 that no non-root part uses; `fallback` when all are.
int32_t smallestFreePartId(const Actor& actor, int32_t fallback) {
    // Ids come from slotNumber, not from the part's id, and the root's is ignored. With 1, 2 and 4
    // in use the result is 3.
    std::set<int32_t> used;
    for (const BodyPart* part : actor.collectBodyParts())
        if (!isRootPart(part)) used.insert(part->slotNumber);
    for (int32_t id = 1; id <= kGraphicsLargestCloneId; ++id)
        if (!used.count(id)) return id;
    return fallback;
}

// A 4-pixel square at the anchor, and the handle circle as well when the part is selected; a part
// with no anchor draws nothing.
void drawAnchor(const GraphicsFrame& f, const BodyPart& part, bool selected) {
    float px = 0.0f, py = 0.0f;
    if (!anchorPixel(*f.view, part, px, py)) return;
    f.view->drawRect((px - 2.0f) / f.w, (py - 2.0f) / f.h, (px + 2.0f) / f.w, (py + 2.0f) / f.h, 0, kGraphicsAnchor);
    if (selected) f.view->drawCircle(px / f.w, py / f.h, kGraphicsHandleRadius / f.w, editorpalette::kSelectionCircle);
}

bool showTreeNode(const GraphicsFrame& f, BodyPart* part, float x, float& y);

// The part's Add, Del and Clone buttons right of its label ending at `right`; false when
// the tree changed.
bool treeButtons(const GraphicsFrame& f, BodyPart* part, float right, float y) {
    Actor& actor = *f.actor;
    GraphicsTabState& state = *f.state;
    // The new part is a 1-sized child of this part with a fresh id from the actor and the default
    // sprite texture. The whole tree is rebuilt before the part is selected, so its node exists
    // when the handles look for it.
    if (f.button(right + 10.0f, right + 40.0f, y, 16.0f, "Add", kGraphicsTreeButton)) {
        f.undo(0.0f);
        BodyPartRecord record;
        record.id = actor.getFreeBodyPartId();
        record.parentId = part->id;
        record.texturePath = kGraphicsSpriteTexture;
        record.size = 1.0f;
        BodyPart* added = actor_add_body_part(&actor, record);
        rebuildTree(actor);
        if (added) state.selectPart(f.view, added);
        return true;
    }
    // The root offers only Add; it cannot be deleted or cloned.
    if (isRootPart(part)) return true;
    if (f.button(right + 40.0f, right + 70.0f, y, 16.0f, "Del", kGraphicsTreeButton)) {
        f.undo(0.0f);
        // The selection and drag are cleared before removal, since selectedPart may point into
        // what is removed. Returning false stops the tree walk, whose part and child vectors may
        // no longer be valid.
        state.selectedPart = nullptr;
        state.dragMode = 0;
        actor.removeBodyPart(part->id);
        actor_update_body_part(&actor, actor.getRootBodyPart());
        return false;
    }
    if (f.button(right + 70.0f, right + 120.0f, y, 16.0f, "Clone", kGraphicsTreeButton)) {
        f.undo(0.0f);
        // Taken before the copy exists, so it serves as the fallback id when every id from 1 to
        // 999 is taken.
        const uint16_t clonedId = part->slotNumber;
        ByteStream record;
        // Clone is a round trip through a ByteStream: the part is written out and read back into
        // the actor as a new part.
        SerializeBodyPart(actor, record, *part);
        BodyPart* copy = unserializeBodyPart(actor, record, kGraphicsNewestRecord, true, -1);
        // Mouse buttons are cleared so the click that pressed Clone reaches no other control in
        // this frame.
        f.view->clearMouseButtons();
        state.selectedPart = nullptr;
        state.dragMode = 0;
        actor_update_body_part(&actor, actor.getRootBodyPart());
        // The copy first carries the source's slotNumber, which would show both rows in red as
        // duplicates, so it gets the smallest free id instead.
        if (copy) copy->slotNumber = static_cast<uint16_t>(smallestFreePartId(actor, clonedId));
        return false;
    }
    return true;
}

// Draws one row and then its subtree depth-first, moving y down 18 pixels per row; false from any
// level stops the whole walk.
bool showTreeNode(const GraphicsFrame& f, BodyPart* part, float x, float& y) {
    View& v = *f.view;
    const std::string label = treeLabel(*part);
    const float width = std::max(50.0f, f.textWidth(label) + 10.0f);
    // White marks the selected row, but a duplicate id overrides it with red. Clicking the root's
    // row selects nothing.
    uint32_t fill = part == f.state->selectedPart ? editorpalette::kWhite : kGraphicsTreeFill;
    if (hasDuplicatePartId(f.actor, part)) fill = editorpalette::kRed;
    if (f.button(x, x + width, y, 16.0f, label, fill) && !isRootPart(part)) f.state->selectPart(f.view, part);
    if (!treeButtons(f, part, x + width, y)) return false;
    if (!isRootPart(part)) drawAnchor(f, *part, part == f.state->selectedPart);

    const float rowTop = y;
    y += 18.0f;
    // Copied so that iteration does not depend on the part's own child vector while the rows below
    // run.
    const std::vector<BodyPart*> children = part->children;
    for (BodyPart* child : children) {
        // The connector runs down from the parent row's bottom (rowTop + 16) to the middle of the
        // child row (y + 8), then 7 pixels right to the child's indent of x + 15.
        v.drawLine((x + 8.0f) / f.w, (rowTop + 16.0f) / f.h, (x + 8.0f) / f.w, (y + 8.0f) / f.h, editorpalette::kBlack,
                   1.0f / f.w);
        v.drawLine((x + 8.0f) / f.w, (y + 8.0f) / f.h, (x + 15.0f) / f.w, (y + 8.0f) / f.h, editorpalette::kBlack,
                   1.0f / f.w);
        if (!showTreeNode(f, child, x + 15.0f, y)) return false;
    }
    return true;
}

// The kind buttons: each resets the fields its kind needs.
void showKindButtons(const GraphicsFrame& f, BodyPart& part, float x0, float y0) {
    Actor& actor = *f.actor;
    // Each kind button is at least 80 pixels wide and starts where the previous one ends.
    const float polygonRight = f.buttonRight(x0, x0 + 80.0f, "polygon");
    const float spriteRight = f.buttonRight(polygonRight, polygonRight + 80.0f, "sprite");
    const float modelRight = f.buttonRight(spriteRight, spriteRight + 80.0f, "model");
    if (f.button(x0, polygonRight, y0, kGraphicsControl, "polygon", editorpalette::kButtonFill,
                 "Change this part into a polygon.")) {
        f.undo(0.0f);
        part.modelPath.clear();
        part.texturePath = kGraphicsPolygonTexture;
        part.size = 1.0f;
        part.textureScaleX = part.textureScaleY = 2.5f;
        part.outline = Polygon();
        // Five vertices close the square back on its first corner, from -1 to 1 on both axes.
        for (const auto& [vx, vy] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}})
            part.outline.addVertex(vx, vy, 0.0f);
        // ownOutline and terrainStyle both set is what isPolygonPart tests, so the next frame
        // shows the terrain panel for this part.
        part.ownOutline = 1;
        part.terrainStyle = 1;
        actor_update_body_part(&actor, &part);
    }
    if (f.button(polygonRight, spriteRight, y0, kGraphicsControl, "sprite", editorpalette::kButtonFill,
                 "Change this part into a sprite.")) {
        f.undo(0.0f);
        part.modelPath.clear();
        part.texturePath = kGraphicsSpriteTexture;
        part.outline = Polygon();
        part.ownOutline = 1;
        // terrainStyle 0 and an empty model path leave the part in the sprite branch of show.
        part.terrainStyle = 0;
        part.effect3d = 0;
        actor_update_body_part(&actor, &part);
    }
    if (f.button(spriteRight, modelRight, y0, kGraphicsControl, "model", editorpalette::kButtonFill)) {
        f.undo(0.0f);
        // Only the model path is set; it alone is enough for isModelPart, which show checks before
        // the other kinds.
        part.modelPath = kGraphicsDefaultModel;
        part.outline = Polygon();
        actor_update_body_part(&actor, &part);
    }
}

// A toggle button: white while on.
bool graphicsToggle(const GraphicsFrame& f, float x1, float x2, float y, float height, const std::string& label, bool on,
            const std::string& tooltip = std::string()) {
    // The fill is the only sign of state; the caller flips the flag when this returns true.
    return f.button(x1, x2, y, height, label, on ? editorpalette::kWhite : editorpalette::kButtonFill, tooltip);
}

// The part rows every kind shares, from the kind buttons to the angles.
void showPartRows(const GraphicsFrame& f, BodyPart& part, float x0, float& y0) {
    Actor& actor = *f.actor;
    showKindButtons(f, part, x0, y0);
    y0 += kGraphicsRow;

    const float additiveRight = f.buttonRight(x0, x0 + 100.0f, "Additive blend");
    const float shadowRight = f.buttonRight(additiveRight, additiveRight + 100.0f, "Cast shadow");
    // Both toggles flip a 0/1 byte and rebuild the part, not just its transform.
    if (graphicsToggle(f, x0, additiveRight, y0, kGraphicsControl, "Additive blend", part.additive != 0)) {
        f.undo(0.0f);
        part.additive = part.additive ? 0 : 1;
        actor_update_body_part(&actor, &part);
    }
    if (graphicsToggle(f, additiveRight, shadowRight, y0, kGraphicsControl, "Cast shadow", part.castShadow != 0)) {
        f.undo(0.0f);
        part.castShadow = part.castShadow ? 0 : 1;
        actor_update_body_part(&actor, &part);
    }
    y0 += kGraphicsRow;

    f.text(x0, y0, "Altitude:");
    float altitude = part.altitude;
    // The field starts 50 pixels in, or later when the label is wider; altitude ranges from -10 to
    // 10.
    if (f.field(f.afterLabel(x0, "Altitude:", x0 + 50.0f), x0 + 260.0f, y0, altitude, -10.0f, 10.0f)) {
        f.undo(1.0f);
        part.altitude = altitude;
        actor_update_body_part(&actor, &part);
    }
    y0 += kGraphicsRow;

    f.text(x0, y0, "Part ID:", hasDuplicatePartId(&actor, &part) ? editorpalette::kRed : editorpalette::kBlack);
    {
        // The box starts with the current id as text; only the leading digits count when an edit
        // is taken (see leadingPartId), so "12a" becomes 12.
        std::string idText = std::to_string(part.slotNumber);
        const std::string shown = idText;
        const float left = f.afterLabel(x0, "Part ID:", x0 + 50.0f);
        if (f.view->textEdit(idText, nullptr, left / f.w, y0 / f.h, (left + 100.0f) / f.w,
                             (y0 + kGraphicsControl) / f.h, shown, editorpalette::kBlack, false, false, kGraphicsFont,
                             0)) {
            f.undo(0.0f);
            part.slotNumber = static_cast<uint16_t>(leadingPartId(idText));
        }
    }
    y0 += kGraphicsRow;

    // Each row names a float member of BodyPart through a member pointer, so one loop draws and
    // writes every transform field.
    struct TransformRow {
        const char* label;
        float BodyPart::*value;
        float minimum, maximum;
    };
    static const TransformRow rows[] = {
        {"X:", &BodyPart::x, -20.0f, 20.0f},
        {"Y:", &BodyPart::y, -20.0f, 20.0f},
        {"Offset X:", &BodyPart::offsetX, -20.0f, 20.0f},
        {"Offset Y:", &BodyPart::offsetY, -20.0f, 20.0f},
        {"Angle X:", &BodyPart::angleX, 0.0f, 360.0f},
        {"Angle Y:", &BodyPart::angleY, 0.0f, 360.0f},
        {"Angle Z:", &BodyPart::angleZ, 0.0f, 360.0f},
    };
    for (const TransformRow& row : rows) {
        f.text(x0, y0, row.label);
        float value = part.*row.value;
        if (f.field(f.afterLabel(x0, row.label, x0 + 50.0f), x0 + 260.0f, y0, value, row.minimum, row.maximum)) {
            f.undo(1.0f);
            part.*row.value = value;
            // Only the transform is refreshed, which is enough when position, offset or angle
            // changes and avoids a rebuild.
            actor.updateBodyPartTransform(&part);
        }
        y0 += kGraphicsRow;
    }
}

void selectImageRow(const GraphicsFrame& f, BodyPart& part, float x0, float& y0) {
    // Undo is recorded before the modal picker runs, and the part is rebuilt with whatever path
    // pickImage returns.
    if (f.chooserButton(x0, f.buttonRight(x0, x0 + 100.0f, "select image"), y0, kGraphicsControl, "select image")) {
        f.undo(0.0f);
        part.texturePath = pickImage(*f.view, "graphics", part.texturePath, false);
        actor_update_body_part(f.actor, &part);
    }
    y0 += kGraphicsRow;
}

void sizeRow(const GraphicsFrame& f, BodyPart& part, float x0, float& y0, bool rebuild) {
    f.text(x0, y0, "Size:");
    float size = part.size;
    // A power-curve slider from 0.0001 to 300. The lower bound keeps size above zero, which
    // anchorPoint needs.
    if (f.field(f.afterLabel(x0, "Size:", x0 + 50.0f), x0 + 260.0f, y0, size, 0.0001f, 300.0f, true)) {
        f.undo(1.0f);
        part.size = size;
        // Sprites pass true and rebuild the part before the transform update; models pass false
        // and only update the transform.
        if (rebuild) actor_update_body_part(f.actor, &part);
        f.actor->updateBodyPartTransform(&part);
    }
    y0 += kGraphicsRow;
}

// A check box row over one of the part's flags, which rebuilds the part.
void flagRow(const GraphicsFrame& f, BodyPart& part, uint8_t BodyPart::*flag, float x0, float& y0, float height,
             const std::string& label, const std::string& tooltip) {
    // The byte flag is read as on when nonzero and stored back as 0 or 1.
    bool value = part.*flag != 0;
    if (f.checkbox(x0 + 5.0f, y0, height, value, label, tooltip)) {
        f.undo(0.0f);
        part.*flag = value ? 1 : 0;
        actor_update_body_part(f.actor, &part);
    }
    y0 += kGraphicsRow;
}

const char* const kTwosidedTip = "Makes the sprite have two sides";

void showModelRows(const GraphicsFrame& f, BodyPart& part, float x0, float& y0) {
    selectImageRow(f, part, x0, y0);
    if (f.chooserButton(x0, f.buttonRight(x0, x0 + 100.0f, "select model"), y0, kGraphicsControl, "select model")) {
        std::string name;
        // Modal browser over the models folder; an empty name means nothing was chosen.
        showFileBrowser(*f.view, name, "models", "obj", "load", false);
        std::string checked;
        // Undo and the change happen only for a non-empty name that mapNameToPath accepts under
        // "models/"; a leading ".\" is then stripped before the name is stored.
        if (!name.empty() && mapNameToPath("models/", name, checked)) {
            if (name.rfind(".\\", 0) == 0) name.erase(0, 2);
            f.undo(0.0f);
            // The browser answers the name as it lies on disk; the part keeps the game's text,
            // which the content lookup opens the file by.
            part.modelPath = platform::diskNameToText(name) + ".obj";
            actor_update_body_part(f.actor, &part);
        }
    }
    y0 += kGraphicsRow;
    sizeRow(f, part, x0, y0, false);
    // Model rows set the size without a rebuild, then the smooth and two-sided flags, both of
    // which rebuild.
    flagRow(f, part, &BodyPart::smooth, x0, y0, 20.0f, "Smooth", std::string());
    flagRow(f, part, &BodyPart::twoSided, x0, y0, 20.0f, "Twosided", kTwosidedTip);
    y0 += kGraphicsRow;
}

void showSpriteRows(const GraphicsFrame& f, BodyPart& part, float x0, float& y0) {
    selectImageRow(f, part, x0, y0);
    sizeRow(f, part, x0, y0, true);
    f.text(x0, y0, "3d effect");
    const float sheetLeft = f.afterLabel(x0, "3d effect", x0 + 60.0f);
    const float sheetRight = f.buttonRight(sheetLeft, sheetLeft + 60.0f, "Sheet");
    const float coneRight = f.buttonRight(sheetRight, sheetRight + 60.0f, "Cone");
    // The Sheet button writes effect 0 and the Cone button writes 4 into effect3d; the two buttons
    // sit side by side after the label.
    const struct {
        float x1, x2;
        const char* label;
        uint8_t effect;
    } effects[] = {{sheetLeft, sheetRight, "Sheet", 0}, {sheetRight, coneRight, "Cone", 4}};
    for (const auto& e : effects) {
        if (!f.button(e.x1, e.x2, y0, kGraphicsControl, e.label, editorpalette::kButtonFill)) continue;
        f.undo(0.0f);
        part.effect3d = e.effect;
        actor_update_body_part(f.actor, &part);
    }
    y0 += kGraphicsRow;
    // Sprites share the Twosided flag and tooltip with models, since both kinds write
    // BodyPart::twoSided.
    flagRow(f, part, &BodyPart::faceCamera, x0, y0, kGraphicsControl, "Face Camera",
            "Makes the sprite face the camera.");
    flagRow(f, part, &BodyPart::twoSided, x0, y0, kGraphicsControl, "Twosided", kTwosidedTip);
    y0 += kGraphicsRow;
}

void showCommonRows(const GraphicsFrame& f, BodyPart& part, float x0, float& y0) {
    // Every kind ends with these rows: the z-write flag, then the two bias sliders from -10 to 10,
    // each of which rebuilds the part.
    flagRow(f, part, &BodyPart::zWrite, x0, y0, kGraphicsControl, "Z Write",
            "Whether the object prevents objects behind it from being visible. Does nothing certain types of "
            "graphics.");
    struct BiasRow {
        const char* label;
        float BodyPart::*value;
    };
    static const BiasRow rows[] = {{"Render Order Bias", &BodyPart::renderOrderBias}, {"Z Bias", &BodyPart::zBias}};
    for (const BiasRow& row : rows) {
        f.text(x0, y0, row.label);
        float value = part.*row.value;
        if (f.field(f.afterLabel(x0, row.label, x0 + 80.0f), x0 + 280.0f, y0, value, -10.0f, 10.0f)) {
            f.undo(0.0f);
            part.*row.value = value;
            actor_update_body_part(f.actor, &part);
        }
        y0 += kGraphicsRow;
    }
}

// A model path wins over everything else; a polygon needs both its outline and terrain flags; any
// other part is shown as a sprite.
bool isModelPart(const BodyPart& part) { return !part.modelPath.empty(); }
bool isPolygonPart(const BodyPart& part) {
    return part.modelPath.empty() && part.ownOutline && part.terrainStyle;
}

// The name, hidden, minimap, altitude, tall, terrain and alpha rows.
void showObjectRows(const GraphicsFrame& f, float x0, float& y0) {
    Actor& actor = *f.actor;
    View& v = *f.view;
    // The name box ends at x0 + 180, and Hidden and Mini sit right of it on the same 20-pixel row.
    v.drawText(x0 / f.w, y0 / f.h, "Name:", kGraphicsFont, false, false, editorpalette::kBlack, 0);
    {
        std::string name = actor.getDisplayName(false);
        const std::string shown = name;
        const float left = f.afterLabel(x0, "Name:", x0 + 50.0f);
        if (v.textEdit(name, nullptr, left / f.w, y0 / f.h, (x0 + 180.0f) / f.w, (y0 + 20.0f) / f.h, shown,
                       editorpalette::kBlack, false, false, kGraphicsFont, 0)) {
            f.undo(0.0f);
            actor.setName(name);
        }
    }
    const float hiddenLeft = x0 + 185.0f;
    const float hiddenRight = f.buttonRight(hiddenLeft, x0 + 255.0f, "Hidden");
    const float miniRight = f.buttonRight(hiddenRight, hiddenRight + 30.0f, "Mini");
    if (graphicsToggle(f, hiddenLeft, hiddenRight, y0, 20.0f, "Hidden", actor.isHidden())) {
        f.undo(0.0f);
        actor.setHidden(!actor.isHidden());
    }
    if (graphicsToggle(f, hiddenRight, miniRight, y0, 20.0f, "Mini", actor.onMinimap != 0, "Show object on minimap")) {
        f.undo(0.0f);
        actor.onMinimap = actor.onMinimap ? 0 : 1;
    }
    y0 += 22.0f;

    // While editorMark is set, this frame only clears it and skips the altitude control. Otherwise
    // showAltitudeControl works in fractions, and the returned y is turned back into pixels with a
    // 5-pixel gap.
    if (actor.editorMark) {
        actor.clearEditorMarkFlag();
    } else {
        float y = (y0 + 2.0f) / f.h;
        showAltitudeControl(f.editor, &actor, x0 / f.w, y);
        y0 = y * f.h + 5.0f;
    }

    bool tall = actor.tallObject != 0;
    if (f.checkbox(x0 + 5.0f, y0, 20.0f, tall, "Tall Object",
                   "Affects whether this object can be seen over by the AI.")) {
        f.undo(0.0f);
        actor.tallObject = tall ? 1 : 0;
    }
    // The box shows the inverse of fixedElevation: checked means the terrain raises the object.
    bool lifted = actor.fixedElevation == 0;
    // At least 130 pixels in, further when the "Tall Object" label is wide, so the two boxes never
    // overlap.
    const float terrainLeft = std::max(x0 + 130.0f, x0 + 30.0f + f.textWidth("Tall Object") + 2.0f * kGraphicsLabelGap);
    if (f.checkbox(terrainLeft, y0, 20.0f, lifted, "Affected by terrain",
                   "Sets whether terrain below this object affects this object's height.")) {
        f.undo(0.0f);
        actor.fixedElevation = lifted ? 0 : 1;
    }
    y0 += 30.0f;

    f.text(x0, y0, "Alpha:");
    // Alpha goes through setAlpha, not a direct write, with its range held to 0 to 1.
    float alpha = actor.alpha;
    if (f.field(f.afterLabel(x0, "Alpha:", x0 + 50.0f), x0 + 280.0f, y0, alpha, 0.0f, 1.0f)) {
        f.undo(0.0f);
        actor.setAlpha(alpha);
    }
}

// The right panel counts its drawn 300 pixels; the left one counts 310 pixels, 10 more than its
// drawn width.
bool isMouseOverPanel(View& v, bool rightPanel, float top) {
    if (rightPanel) return v.isMouseOver(1.0f - 300.0f / static_cast<float>(v.width()), top, 1.0f, 1.0f);
    return v.isMouseOver(0.0f, top, 310.0f / static_cast<float>(v.width()), 1.0f);
}

}  // namespace

// Reads leading digits only, stopping at the first non-digit; empty text gives 0. Each step keeps
// the low 16 bits, so "70000" gives 70000 minus 65536, which is 4464, and the result always fits
// the uint16_t slotNumber.
int32_t leadingPartId(const std::string& text) {
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        value = (value * 10u + static_cast<uint32_t>(c - '0')) & 0xFFFFu;
    }
    return static_cast<int32_t>(value);
}

// The root never counts as another part's duplicate; null for either argument gives false.
bool hasDuplicatePartId(const Actor* actor, const BodyPart* part) {
    if (!actor || !part) return false;
    for (const BodyPart* other : actor->collectBodyParts())
        if (other != part && !isRootPart(other) && other->slotNumber == part->slotNumber) return true;
    return false;
}

void GraphicsTabState::reset(View* view) {
    dragMode = 0;
    selectedPart = nullptr;
    if (view) view->clearMouseButtons();
}

// The polygon tool is reset so a tool picked for the previous part does not act on the new one,
// and mouse buttons are cleared so the selecting click does nothing further.
void GraphicsTabState::selectPart(View* view, BodyPart* part) {
    if (view) view->clearMouseButtons();
    selectedPart = part;
    polygonEdit.resetTool();
}

// Runs before dragBodyPartHandles in show and owns dragMode 3. A click on its button starts the
// drag in the press frame, so the handle press, which needs dragMode 0, does not also fire.
void moveBodyPartOrigin(Editor* editor, GraphicsTabState& state, Actor* actor, BodyPart* part) {
    if (!editor || !editor->view || !actor || !part || !part->node) return;
    View& v = *editor->view;
    const float w = static_cast<float>(std::max(v.width(), 1));
    const float h = static_cast<float>(std::max(v.height(), 1));
    float px = 0.0f, py = 0.0f;
    if (!anchorPixel(v, *part, px, py)) return;
    const float ax = px / w, ay = py / h, aspect = v.getAspect();
    // The square's height is scaled by the aspect ratio so it looks square on screen.
    v.drawRect(ax - 0.002f, ay - 0.002f * aspect, ax + 0.002f, ay + 0.002f * aspect, 0, editorpalette::kBlue);
    // The node's rotation and scale, used to carry the offset between part space and the ground
    // plane.
    const vmath::Matrix4 turn = withoutTranslation(part->node->getWorldMatrix());
    if (state.dragMode == 0) {
        if (v.textButton(ax - 0.04f, ay + 0.1f * aspect, ax + 0.04f, ay + 0.12f * aspect, "Move origin", kGraphicsFont,
                         false, editorpalette::kButtonFill, true, false, editorpalette::kBlack, std::string(),
                         editorpalette::kBlack)) {
            editor->recordUndo(kUndoChanged, actor, 0.0f);
            const vmath::Vector3 m0 = groundUnderMouse(v);
            // The grab is the offset in world directions minus the ground point under the mouse,
            // so the origin keeps its distance from the cursor instead of jumping to it.
            const vmath::Vector3 offset = vmath::transformCoord(vmath::Vector3{part->offsetX, part->offsetY, 0.0f}, turn);
            state.grabX = offset.x - m0.x;
            state.grabY = offset.y - m0.y;
            state.dragMode = 3;
        }
        return;
    }
    // A move (2) or rotate (1) drag owns the mouse, so this leaves it alone.
    if (state.dragMode != 3) return;
    const vmath::Vector3 m = groundUnderMouse(v);
    const vmath::Vector3 offset =
        vmath::transformCoord(vmath::Vector3{m.x + state.grabX, m.y + state.grabY, 0.0f}, vmath::inverse(turn));
    part->offsetX = offset.x;
    part->offsetY = offset.y;
    actor->updateBodyPartTransform(part);
    if (v.wasMouseReleased()) state.dragMode = 0;
}

void dragBodyPartHandles(Editor* editor, Actor* actor, GraphicsTabState& state) {
    BodyPart* part = state.selectedPart;
    if (!editor || !editor->view || !actor || !part) return;
    View& v = *editor->view;
    const float mouseX = v.getMouseX() * static_cast<float>(v.width());
    const float mouseY = v.getMouseY() * static_cast<float>(v.height());
    // Gives the angle of the mouse round the part's anchor, in degrees, and returns the squared
    // pixel distance. A part with no anchor uses its world origin instead.
    const auto mouseAngle = [&](float& angle) {
        float px = 0.0f, py = 0.0f;
        if (!anchorPixel(v, *part, px, py)) {
            const vmath::Vector3 p = vmath::transformCoord(vmath::Vector3{0.0f, 0.0f, 0.0f}, part->worldMatrix);
            int ix = 0, iy = 0;
            v.projectToPixel(p, ix, iy);
            px = static_cast<float>(ix);
            py = static_cast<float>(iy);
        }
        const float dx = px - mouseX, dy = py - mouseY;
        angle = std::atan2(dx, dy) * kGraphicsDegrees + 180.0f;
        return dx * dx + dy * dy;
    };
    // Undo is taken on every press, even one that moves nothing. The press picks rotate (1)
    // outside the handle radius and move (2) inside it.
    if (v.wasMousePressed() && state.dragMode == 0) {
        editor->recordUndo(kUndoChanged, actor, 0.0f);
        float angle = 0.0f;
        if (mouseAngle(angle) > kGraphicsHandleRadius * kGraphicsHandleRadius) {
            // Rotation stores the starting angleZ and mouse angle; each later frame adds the
            // mouse's swing since then. For example, starting at 30 degrees, grabbed at 90 and now
            // at 120, the part goes to 60.
            state.grabX = part->angleZ;
            state.grabY = angle;
            state.dragMode = 1;
        } else {
            const vmath::Vector3 m = groundUnderMouse(v);
            // The part's position is mapped into world directions through its parent frame, and
            // the grab is its distance from the mouse, as in moveBodyPartOrigin.
            const vmath::Vector3 at =
                vmath::transformCoord(vmath::Vector3{part->x, part->y, 0.0f}, parentFrame(*actor, *part));
            state.grabX = at.x - m.x;
            state.grabY = at.y - m.y;
            state.dragMode = 2;
            actor->updateBodyPartTransform(part);
        }
    }
    if (state.dragMode == 2) {
        const vmath::Vector3 m = groundUnderMouse(v);
        // Inverse of the press-time mapping: mouse plus grab, carried back into the parent frame,
        // gives the new x and y.
        const vmath::Vector3 at = vmath::transformCoord(vmath::Vector3{m.x + state.grabX, m.y + state.grabY, 0.0f},
                                                        vmath::inverse(parentFrame(*actor, *part)));
        part->x = at.x;
        part->y = at.y;
        actor->updateBodyPartTransform(part);
        if (v.wasMouseReleased()) state.dragMode = 0;
    } else if (state.dragMode == 1) {
        float angle = 0.0f;
        mouseAngle(angle);
        part->angleZ = handleAngle(angle + state.grabX - state.grabY, v.isControlDown());
        actor->updateBodyPartTransform(part);
        if (v.wasMouseReleased()) state.dragMode = 0;
    }
}

float handleAngle(float angle, bool snap) {
    // Snapping truncates toward zero: 50 becomes 45 and -10 becomes 0. Wrapping then keeps the
    // angle within 0 to 360, so 400 gives 40, while 360 itself stays 360.
    if (snap) angle = static_cast<float>(static_cast<int32_t>(angle * (1.0f / kGraphicsRotateStep))) * kGraphicsRotateStep;
    while (angle > 360.0f) angle -= 360.0f;
    while (angle < 0.0f) angle += 360.0f;
    return angle;
}

void GraphicsTabState::show(Editor& editor, Actor& actor, float top, float dt) {
    if (!editor.view) return;
    GraphicsTabState& state = *this;
    View& v = *editor.view;
    GraphicsFrame f;
    f.editor = &editor;
    f.view = &v;
    f.actor = &actor;
    f.state = &state;
    f.w = static_cast<float>(std::max(v.width(), 1));
    f.h = static_cast<float>(std::max(v.height(), 1));

    // The selection names a part of this actor's tree, or nothing.
    if (state.selectedPart) {
        const std::vector<BodyPart*> parts = actor.collectBodyParts();
        if (std::find(parts.begin(), parts.end(), state.selectedPart) == parts.end()) {
            state.selectedPart = nullptr;
            state.dragMode = 0;
        }
    }

    // The panel at the left edge; the object's extent follows its parts while it is edited.
    actor.extentFixed = 0;
    if (isMouseOverPanel(v, false, top)) editor.pointerFree = false;
    v.drawRect(0.0f, top, 300.0f / f.w, 1.0f, editorpalette::kBlack, editorpalette::kPanelFill);
    float x0 = 10.0f;
    float y0 = top * f.h + 5.0f;

    // The object's own rows, then its body-part tree.
    showObjectRows(f, x0, y0);
    // The gap above the tree is 3% of the screen height, not a fixed pixel count.
    y0 += 0.03f * f.h;
    if (BodyPart* root = actor.getRootBodyPart()) showTreeNode(f, root, x0, y0);
    y0 += 18.0f;

    // The selected part's properties, below the tree or in a panel at the right edge.
    bool rightPanel = false;
    if (BodyPart* part = state.selectedPart) {
        // Uses last frame's propertiesHeight: the properties move to a right-edge panel when under
        // 370 pixels remain below the tree or when they did not fit last time.
        if (y0 > f.h - 370.0f || y0 + state.propertiesHeight > f.h) {
            rightPanel = true;
            x0 = f.w - 290.0f;
            y0 = top * f.h;
            if (isMouseOverPanel(v, true, top)) editor.pointerFree = false;
            v.drawRect(1.0f - 300.0f / f.w, top, 1.0f, 1.0f, editorpalette::kBlack, editorpalette::kPanelFill);
        } else {
            v.drawLine(0.0f, y0 / f.h, 300.0f / f.w, y0 / f.h, editorpalette::kBlack, 1.0f / f.w);
        }
        y0 += 13.0f;
        const float propertiesTop = y0;
        showPartRows(f, *part, x0, y0);
        if (isModelPart(*part)) {
            showModelRows(f, *part, x0, y0);
        } else if (isPolygonPart(*part)) {
            // The terrain panel works in screen fractions and returns its bottom as one, so it is
            // turned back into pixels.
            y0 = showTerrainPanel(&editor, state.polygonEdit, &actor, part, x0 / f.w, y0 / f.h, dt, false) * f.h;
        } else {
            showSpriteRows(f, *part, x0, y0);
        }
        showCommonRows(f, *part, x0, y0);
        // Kept for the fit test in the next frame.
        state.propertiesHeight = y0 - propertiesTop;
    }

    // In the view: the physics shape, the part's handles; a selected part holds the mouse
    // and a right release drops it.
    drawPhysicsShapeOutline(v, &actor);
    // The handles run only when the mouse is off the panel in use and no control took the pointer
    // in this frame.
    if (state.selectedPart && !isMouseOverPanel(v, rightPanel, top) && editor.pointerFree) {
        moveBodyPartOrigin(&editor, state, &actor, state.selectedPart);
        dragBodyPartHandles(&editor, &actor, state);
    }
    // Any selection or drag keeps the pointer for this tab, so the rest of the editor ignores
    // clicks in the view.
    if (state.dragMode != 0 || state.selectedPart) editor.pointerFree = false;
    if (state.selectedPart) {
        editor.selectionReleaseAllowed = false;
        // A right release drops the selection and any drag, ending the edit of that part.
        if (v.isRightButtonReleased()) {
            state.selectedPart = nullptr;
            state.dragMode = 0;
        }
    }
    // The parts posed as edited.
    actor.animateBodyParts(true);
}
