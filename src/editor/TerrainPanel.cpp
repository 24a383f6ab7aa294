/*
 * Draws the terrain editor's side panel for a terrain actor, or for one of its body parts when a
 * part is given, and applies each change the panel makes. TerrainPanelFrame bundles the view, the
 * persistent TerrainPanelState, the actor, the part and the screen size; each row helper takes the
 * frame and a row y in pixels and returns the next row's y, and showTerrainPanel chains them from
 * top to bottom. TerrainPanelState carries the tool mode, the selected vertex, the edge paint
 * image and the copied style from frame to frame. Edits record an undo snapshot of the actor
 * before changing it, then rebuild the part or the terrain graphics. Outline edits work on a copy
 * from terrainedit::editedOutline that is written back with terrainedit::applyOutline.
 */
#include "editor/TerrainPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "actor/Actor.h"
#include "actor/BodyPart.h"
#include "editor/Editor.h"
#include "editor/EditorPalette.h"
#include "editor/ImagePicker.h"
#include "editor/TerrainVertexTools.h"
#include "engine/MathHelpers.h"
#include "engine/Polygon.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"

namespace {

constexpr int kTerrainPanelFont = 0;
constexpr float kTerrainPanelWidth = 300.0f;  // pixels
constexpr float kTerrainRowStep = 20.0f;
constexpr float kTerrainControlHeight = 16.0f;
constexpr float kTerrainLabelGap = 4.0f;  // pixels between a label and its field
// At a 60 Hz frame (dt about 0.0167 s) a held button moves the height by about 0.027 a frame.
constexpr float kHeightButtonSpeed = 1.6f;  // units a second while "lower" or "higher" is held

// The panel's frame: pixel layout over the view, the edited actor and part.
struct TerrainPanelFrame {
    // Filled once by showTerrainPanel and then only read by the helpers; every pointer is non-null
    // except part.
    Editor* editor = nullptr;
    View* view = nullptr;
    TerrainPanelState* state = nullptr;
    Actor* actor = nullptr;
    BodyPart* part = nullptr;  // null: the terrain actor itself
    // Kept at 1 or more so that the pixel-to-fraction divisions in every helper never divide by
    // zero.
    float w = 1.0f, h = 1.0f;  // screen size in pixels
    float left = 0.0f;         // pixels
    float x = 0.0f;            // the rows' left edge in pixels

    // All helpers place controls in pixels and divide by w and h, because the view takes positions
    // as fractions of the screen.
    void label(float px, float py, const std::string& text) const {
        view->drawText(px / w, py / h, text, kTerrainPanelFont, false, false, editorpalette::kBlack, 0);
    }
    bool button(float x1, float x2, float py, const std::string& text, bool on = false,
                const std::string& tooltip = std::string()) const {
        // on draws the button white, which the flag toggles use to show that a flag is set.
        return view->textButton(x1 / w, py / h, x2 / w, (py + kTerrainControlHeight) / h, text, kTerrainPanelFont, true,
                                on ? editorpalette::kWhite : editorpalette::kButtonFill, true, false,
                                editorpalette::kBlack, tooltip, editorpalette::kBlack);
    }
    // A labelled row's field starts at x1, or past its label where the font makes it longer.
    float afterLabel(float labelX, const std::string& text, float x1) const {
        // getTextWidth returns a fraction of the width, so it is scaled by w; for example labelX
        // 10, width 0.05 on 800 pixels gives 10 + 40 + 4 = 54, and with x1 = 60 the field starts
        // at 60.
        return std::max(x1, labelX + view->getTextWidth(text, kTerrainPanelFont) * w + kTerrainLabelGap);
    }
    bool field(float x1, float x2, float py, float& value, float minimum, float maximum) const {
        // Returns true on a frame where the value changed; the callers then snapshot for undo and
        // store the new value.
        return view->floatSliderField(x1 / w, py / h, x2 / w, (py + kTerrainControlHeight) / h, value, minimum, maximum,
                                      false);
    }
    // minSeconds is passed through to recordUndo: slider rows pass 1 and one-shot buttons pass 0.
    void undo(float minSeconds) const { editor->recordUndo(kUndoChanged, actor, minSeconds); }
    // The part whose texture settings are edited: the body part, or the terrain's root.
    BodyPart* stylePart() const { return part ? part : actor->getRootBodyPart(); }
    // After a change of the texture settings.
    void rebuild() const {
        // A body part is rebuilt on its own; for the terrain itself the whole terrain mesh is
        // rebuilt.
        if (part) actor_update_body_part(actor, part);
        else actor->rebuildTerrainGraphics();
    }
};

std::string terrainTextureFile(const std::string& name) {
    // A name that already holds "graphics" is kept as a path; "rock.png" becomes
    // "graphics/terrain/rock.png".
    return name.find("graphics") != std::string::npos ? name : "graphics/terrain/" + name;
}

// A 64 x 64 picture button with the image (graphics/default.png when it is missing).
bool terrainThumbnail(const TerrainPanelFrame& f, float px, float py, const std::string& image) {
    // The looked-up texture is released once the button is drawn, so each call pairs one lookup
    // with one release.
    LoadedTexture* texture = f.view->lookForTexture(image, false, "graphics/default.png");
    const bool clicked = f.view->imageButton(px / f.w, py / f.h, (px + 64.0f) / f.w, (py + 64.0f) / f.h, texture,
                                             nullptr, std::string(), false, true);
    if (texture) texture->release();
    return clicked;
}

// Alpha, bounce and the three angles (terrain actors only); returns the next row's y.
float showTerrainActorRows(const TerrainPanelFrame& f, float row) {
    Actor& actor = *f.actor;
    BodyPart* root = actor.getRootBodyPart();
    f.label(f.x, row, "Alpha:");
    float alpha = actor.alpha;
    // Alpha and bounce are both kept to 0..1 by the field; their undo takes minSeconds 0.
    if (f.field(f.afterLabel(f.x, "Alpha:", f.x + 50.0f), f.x + 280.0f, row, alpha, 0.0f, 1.0f)) {
        f.undo(0.0f);
        actor.setAlpha(alpha);
    }
    row += kTerrainRowStep;
    f.label(f.x, row, "Bounce:");
    // The bounciness is read through a cast to float, the type the slider edits.
    float bounce = static_cast<float>(actor.getBounciness());
    if (f.field(f.afterLabel(f.x, "Bounce:", f.x + 50.0f), f.x + 280.0f, row, bounce, 0.0f, 1.0f)) {
        f.undo(0.0f);
        actor.setBounciness(bounce);
    }
    row += kTerrainRowStep;
    // The X and Y angles live on the root body part and are skipped when there is none; Angle Z
    // below is the actor's own rotation and is always shown.
    if (root) {
        for (int axis = 0; axis < 2; ++axis) {
            const char* label = axis == 0 ? "Angle X:" : "Angle Y:";
            f.label(f.x, row, label);
            float angle = axis == 0 ? root->angleX : root->angleY;
            if (f.field(f.afterLabel(f.x, label, f.x + 50.0f), f.x + 260.0f, row, angle, 0.0f, 360.0f)) {
                f.undo(1.0f);
                (axis == 0 ? root->angleX : root->angleY) = angle;
                // A tilt changes the terrain mesh, so it is rebuilt after each change.
                actor.rebuildTerrainGraphics();
            }
            row += kTerrainRowStep;
        }
    }
    f.label(f.x, row, "Angle Z:");
    float turn = actor.getAngleDegrees();
    if (f.field(f.afterLabel(f.x, "Angle Z:", f.x + 50.0f), f.x + 260.0f, row, turn, 0.0f, 360.0f)) {
        f.undo(1.0f);
        actor.setAngleDegrees(turn);
    }
    return row + kTerrainRowStep;
}

float showTerrainTextureRows(const TerrainPanelFrame& f, float row) {
    // For a part the part's own settings are edited, otherwise the root's; with neither the rows
    // are skipped and row comes back unchanged.
    BodyPart* style = f.stylePart();
    if (!style) return row;
    struct TextureRow {
        const char* label;
        // A pointer to the BodyPart member the row edits, so one loop serves all four rows.
        float BodyPart::*value;
        float minimum, maximum;
        // When true, the stored value is shown clamped to 0..1; the stored value changes only when
        // the field is edited.
        bool shownClamped;
    };
    static const TextureRow rows[] = {
        {"Texture scale X:", &BodyPart::textureScaleX, 0.2f, 20.0f, false},
        {"Texture scale Y:", &BodyPart::textureScaleY, 0.2f, 20.0f, false},
        {"Texture offset X:", &BodyPart::textureOffsetX, 0.0f, 1.0f, true},
        {"Texture offset Y:", &BodyPart::textureOffsetY, 0.0f, 1.0f, true},
    };
    // The fields end 5 pixels further left when a part is edited than when the terrain is.
    const float right = f.left + (f.part ? 285.0f : 290.0f);
    for (const TextureRow& r : rows) {
        f.label(f.x, row, r.label);
        float value = style->*r.value;
        if (r.shownClamped) value = std::clamp(value, 0.0f, 1.0f);
        if (f.field(f.afterLabel(f.x, r.label, f.left + 120.0f), right, row, value, r.minimum, r.maximum)) {
            f.undo(1.0f);
            style->*r.value = value;
            f.rebuild();
        }
        row += kTerrainRowStep;
    }
    return row;
}

void copyTerrainStyle(const TerrainPanelFrame& f) {
    TerrainPanelState& state = *f.state;
    const Polygon outline = f.part ? f.part->outline : f.actor->getPhysicsOutline();
    // Only the first vertex with a non-empty edge image is taken; when none has one, the
    // previously copied edge image stays.
    for (const PolygonVertex& p : outline.vertices) {
        if (!p.edgeTexture.empty()) {
            state.copiedEdgeTexture = p.edgeTexture;
            break;
        }
    }
    // With no style part the image and scales copied earlier stay as they were.
    if (const BodyPart* style = f.stylePart()) {
        state.copiedTexture = style->texturePath;
        state.copiedScaleX = style->textureScaleX;
        state.copiedScaleY = style->textureScaleY;
    }
}

// Writes the copied edge image onto every vertex, not only onto those that had one, and the copied
// texture and scales onto the style part.
void pasteTerrainStyle(const TerrainPanelFrame& f) {
    const TerrainPanelState& state = *f.state;
    BodyPart* style = f.stylePart();
    if (!style) return;
    f.undo(0.0f);
    Polygon outline = terrainedit::editedOutline(f.actor, f.part);
    for (PolygonVertex& p : outline.vertices) p.edgeTexture = state.copiedEdgeTexture;
    style->texturePath = state.copiedTexture;
    style->textureScaleX = state.copiedScaleX;
    style->textureScaleY = state.copiedScaleY;
    // A part's outline is stored on the part; the terrain's goes through setOutline, and then its
    // graphics are rebuilt.
    if (f.part) {
        f.part->outline = outline;
        actor_update_body_part(f.actor, f.part);
    } else {
        f.actor->setOutline(outline);
        f.actor->rebuildTerrainGraphics();
    }
}

// The texture and edge pictures, the height tool's icon and the style buttons.
float showTerrainImageRows(const TerrainPanelFrame& f, float row) {
    TerrainPanelState& state = *f.state;
    f.label(f.x, row, "texture");
    f.label(f.x + 80.0f, row, "edge");
    // A part stores a bare name that terrainTextureFile turns into a path; the terrain's name
    // comes from its root's first child.
    const std::string texture = f.part ? terrainTextureFile(f.part->texturePath) : getTerrainTextureName(f.actor);
    if (terrainThumbnail(f, f.x, row + 16.0f, texture)) {
        const std::string chosen = pickImage(*f.view, "graphics\\terrain", std::string(), false);
        // An empty choice, such as a cancelled picker, leaves the texture as it was and records no
        // undo.
        if (!chosen.empty()) {
            f.undo(0.0f);
            if (f.part) {
                f.part->texturePath = chosen;
                actor_update_body_part(f.actor, f.part);
            } else {
                // For the terrain the texture is set through the actor with index -1 and the
                // terrain graphics are rebuilt.
                f.actor->setBodyPartTexture(chosen, -1);
                f.actor->rebuildTerrainGraphics();
            }
        }
    }
    if (terrainThumbnail(f, f.x + 80.0f, row + 16.0f, state.edgePaintTexture)) {
        // The empty choice, or none, paints edges without an image.
        state.edgePaintTexture =
            runImagePicker(*f.view, {"graphics\\edges", "graphics\\terrain"}, std::string(), true);
        // Picking an edge image, even the empty one, also switches the tool to edge painting.
        state.toolMode = kTerrainToolEdgePaint;
    }
    LoadedTexture* icon = f.view->lookForTexture("ui/raiseicon.png", true, "graphics/default.png");
    if (f.view->imageButton((f.x + 150.0f) / f.w, row / f.h, (f.x + 182.0f) / f.w, (row + 32.0f) / f.h, icon, nullptr,
                            "Vertex height tool", false, true))
        state.toolMode = kTerrainToolHeight;
    if (icon) icon->release();
    if (f.button(f.x + 150.0f, f.x + 220.0f, row + 32.0f, "Copy style")) copyTerrainStyle(f);
    // "Paste style" is offered only once some edge image has been copied.
    if (!state.copiedEdgeTexture.empty() && f.button(f.x + 150.0f, f.x + 220.0f, row + 48.0f, "Paste style"))
        pasteTerrainStyle(f);
    // 85 pixels: the 16-pixel label line, the 64-pixel thumbnails and 5 pixels of space.
    return row + 85.0f;
}

// Moves a height by a signed amount; the callers snapshot for undo before calling it.
void changeTerrainHeight(const TerrainPanelFrame& f, float amount) {
    if (f.part) {
        const float changed = f.part->height + amount;
        // Only the direction of motion is clamped: lowering stops at 0.1 and raising at 20; for
        // example 0.15 lowered by 0.1 gives 0.05, which becomes 0.1.
        f.part->height = amount < 0.0f ? std::max(changed, 0.1f) : std::min(changed, 20.0f);
        actor_update_body_part(f.actor, f.part);
        return;
    }
    // For the terrain the root and its first child move together, unclamped, and the body part
    // nodes are rebuilt.
    BodyPart* root = f.actor->getRootBodyPart();
    if (!root) return;
    root->height += amount;
    if (!root->children.empty()) root->children.front()->height += amount;
    f.actor->rebuildBodyPartNodes();
}

float showTerrainHeightRows(const TerrainPanelFrame& f, float row, float dt) {
    View& v = *f.view;
    BodyPart* style = f.stylePart();
    if (!style) return row;
    f.label(f.x, row, "Height:");
    // "lower" and "higher" act while the button is held over them.
    const float sides[2][2] = {{60.0f, 130.0f}, {130.0f, 200.0f}};
    for (int i = 0; i < 2; ++i) {
        const float x1 = f.x + sides[i][0], x2 = f.x + sides[i][1];
        f.button(x1, x2, row, i == 0 ? "lower" : "higher");
        // Acts only while the pointer is over the button and the mouse button is down, so the
        // height changes smoothly with dt.
        if (!v.isMouseOver(x1 / f.w, row / f.h, x2 / f.w, (row + kTerrainControlHeight) / f.h) || !v.isMouseDown())
            continue;
        // The undo snapshot is taken only on the frame of the press, so one hold of the button is
        // one undo step.
        if (v.wasMousePressed()) f.undo(0.0f);
        changeTerrainHeight(f, (i == 0 ? -kHeightButtonSpeed : kHeightButtonSpeed) * dt);
    }
    row += kTerrainRowStep;
    float height = style->height;
    // Unlike the buttons, the field accepts heights down to 0.01.
    if (f.field(f.x, f.left + 285.0f, row, height, 0.01f, 20.0f)) {
        f.undo(0.0f);
        if (f.part) {
            f.part->height = height;
            actor_update_body_part(f.actor, f.part);
        } else {
            style->height = height;
            // As with the buttons, the terrain's first child takes the root's height.
            if (!style->children.empty()) style->children.front()->height = height;
            f.actor->rebuildBodyPartNodes();
        }
    }
    row += kTerrainRowStep;
    f.label(f.x, row, "3d effect");
    // The clicked index, 0 to 2, is stored as the 3d effect value.
    const char* effects[3] = {"Sheet", "Bump", "Wall"};
    for (int i = 0; i < 3; ++i) {
        if (!f.button(f.x + 60.0f + 60.0f * static_cast<float>(i), f.x + 120.0f + 60.0f * static_cast<float>(i), row,
                      effects[i]))
            continue;
        f.undo(0.0f);
        if (f.part) {
            f.part->effect3d = static_cast<uint8_t>(i);
            actor_update_body_part(f.actor, f.part);
        } else {
            // For the terrain the effect is set through the actor.
            f.actor->setTerrain3dEffect(static_cast<uint8_t>(i));
        }
    }
    return row + kTerrainRowStep;
}

// Mirrors the outline across the y axis (flipX) or the x axis, keeping its winding and
// every edge image with its edge.
void flipTerrainOutline(const TerrainPanelFrame& f, bool flipX) {
    f.undo(0.0f);
    Polygon outline = terrainedit::editedOutline(f.actor, f.part);
    for (PolygonVertex& p : outline.vertices) {
        if (flipX) p.x = -p.x;
        else p.y = -p.y;
    }
    outline.reverse();
    terrainedit::applyOutline(f.actor, f.part, outline);
}

float showTerrainFlags(const TerrainPanelFrame& f, float row) {
    Actor& actor = *f.actor;
    // Records the undo snapshot before the caller flips the flag, so the snapshot holds the old
    // value; returns whether the button was clicked.
    const auto toggle = [&](float x1, float x2, float py, const char* text, uint8_t flag, const char* tooltip) {
        if (!f.button(f.x + x1, f.x + x2, py, text, flag != 0, tooltip)) return false;
        f.undo(0.0f);
        return true;
    };
    if (toggle(0.0f, 100.0f, row, "Tall Object", actor.tallObject,
               "Affects whether this object can be seen over by the AI, whether projectiles can pass this wall, and "
               "whether the wall casts shadows."))
        actor.tallObject = actor.tallObject ? 0 : 1;
    if (toggle(100.0f, 200.0f, row, "Hidden", actor.hidden, "")) actor.setHidden(!actor.isHidden());
    if (toggle(200.0f, 250.0f, row, "Mini", actor.onMinimap, "Show object on minimap"))
        actor.onMinimap = actor.onMinimap ? 0 : 1;
    row += kTerrainRowStep;
    if (toggle(0.0f, 100.0f, row, "Physics", actor.terrainPhysics, "")) {
        actor.terrainPhysics = actor.terrainPhysics ? 0 : 1;
        // The physics body is recreated so that the changed flag takes effect.
        ActorRecreatePhysics(&actor);
    }
    if (toggle(100.0f, 200.0f, row, "Roof", actor.roof, "")) actor.roof = actor.roof ? 0 : 1;
    row += kTerrainRowStep;
    if (toggle(0.0f, 100.0f, row, "Bridge", actor.bridge,
               "Makes objects and bots stay on top of the object. Does not affect physics. Affects footstep sounds for "
               "the player."))
        actor.bridge = actor.bridge ? 0 : 1;
    if (toggle(100.0f, 200.0f, row, "Subdivision", actor.subdivision,
               "Subdivides the terrain, so that lights can affect its center. Should be used for floors.")) {
        actor.subdivision = actor.subdivision ? 0 : 1;
        // Subdivision changes the mesh, so the root body part is rebuilt.
        actor_update_body_part(&actor, actor.getRootBodyPart());
    }
    row += kTerrainRowStep;
    // Sunlight filtering is shown only for roofs, and the row below moves up when the row is
    // hidden.
    if (actor.roof) {
        f.label(f.x, row, "Sunlight filtering:");
        float filtering = actor.sunlightFiltering;
        if (f.field(f.afterLabel(f.x, "Sunlight filtering:", f.x + 100.0f), f.left + 250.0f, row, filtering, 0.0f, 3.0f)) {
            f.undo(1.0f);
            actor.sunlightFiltering = filtering;
        }
        row += kTerrainRowStep;
    }
    if (BodyPart* root = actor.getRootBodyPart()) {
        for (int i = 0; i < 2; ++i) {
            const char* label = i == 0 ? "Render Order Bias" : "Z Bias";
            f.label(f.x, row, label);
            float bias = i == 0 ? root->renderOrderBias : root->zBias;
            // Both biases are edited on the root body part in -10..10, and each change rebuilds
            // the terrain graphics.
            if (f.field(f.afterLabel(f.x, label, f.x + 80.0f), f.x + 280.0f, row, bias, -10.0f, 10.0f)) {
                f.undo(0.0f);
                (i == 0 ? root->renderOrderBias : root->zBias) = bias;
                actor.rebuildTerrainGraphics();
            }
            row += kTerrainRowStep;
        }
    }
    return row;
}

// Every point onto a circle about the origin at the mean distance, evenly spaced, the last
// repeating the first; heights and edge images stay.
void makeTerrainCircle(const TerrainPanelFrame& f) {
    Polygon outline = terrainedit::editedOutline(f.actor, f.part);
    const size_t n = outline.vertices.size();
    // Fewer than two points cannot make a circle; nothing changes and no undo is recorded.
    if (n < 2) return;
    f.undo(0.0f);
    double sum = 0.0;
    // The mean radius includes the repeated last point, which counts the first point twice.
    for (const PolygonVertex& p : outline.vertices)
        sum += std::hypot(static_cast<double>(p.x), static_cast<double>(p.y));
    const double r = sum / static_cast<double>(n);
    // n - 1 steps cover the full turn; with n = 5 the step is 90 degrees, giving points at 0, 90,
    // 180, 270 and 360 degrees.
    const double step = 2.0 * getPi() / static_cast<double>(n - 1);
    for (size_t i = 0; i < n; ++i) {
        outline.vertices[i].x = static_cast<float>(r * std::cos(static_cast<double>(i) * step));
        outline.vertices[i].y = static_cast<float>(r * std::sin(static_cast<double>(i) * step));
    }
    // The last point is set equal to the first so rounding in cos and sin cannot leave a gap.
    outline.vertices.back().x = outline.vertices.front().x;
    outline.vertices.back().y = outline.vertices.front().y;
    terrainedit::applyOutline(f.actor, f.part, outline);
}

// The part's outline shaped like the actor's box or circle body, the part put back at the
// actor's origin.
void matchPartWithPhysics(const TerrainPanelFrame& f) {
    BodyPart& part = *f.part;
    const Actor& actor = *f.actor;
    f.undo(0.0f);
    Polygon outline = part.outline;
    // shapeWidth and shapeHeight act as half-extents: the corners span -w..w and -h..h.
    const float w = actor.shapeWidth, h = actor.shapeHeight;
    if (actor.shapeKind == ShapeRectangle) {
        const PolygonVertex first = outline.vertices.empty() ? PolygonVertex{} : outline.vertices.front();
        // A box always has five points, the fifth closing on the first; new points copy the first
        // point's height and edge image.
        outline.vertices.resize(5, first);
        const float corners[5][2] = {{w, -h}, {w, h}, {-w, h}, {-w, -h}, {w, -h}};
        for (size_t i = 0; i < 5; ++i) {
            outline.vertices[i].x = corners[i][0];
            outline.vertices[i].y = corners[i][1];
        }
    } else if (outline.vertices.size() >= 2) {
        const size_t n = outline.vertices.size();
        // For a circle the point count stays, and shapeWidth is used as the radius.
        const double step = 2.0 * getPi() / static_cast<double>(n - 1);
        for (size_t i = 0; i < n; ++i) {
            outline.vertices[i].x = static_cast<float>(w * std::cos(static_cast<double>(i) * step));
            outline.vertices[i].y = static_cast<float>(w * std::sin(static_cast<double>(i) * step));
        }
        outline.vertices.back().x = outline.vertices.front().x;
        outline.vertices.back().y = outline.vertices.front().y;
    }
    // The cached radius is zeroed because the outline's extent has changed.
    outline.cachedRadius = 0.0f;
    // The part's position, angles and offsets are zeroed so the outline sits on the actor's
    // origin.
    part.x = part.y = part.angleX = part.angleY = part.angleZ = part.offsetX = part.offsetY = 0.0f;
    part.outline = outline;
    actor_update_body_part(f.actor, f.actor->getRootBodyPart());
}

// The terrain's origin moves to the mean of its distinct points; every point keeps its
// place in the world.
void recenterTerrain(const TerrainPanelFrame& f) {
    Actor& actor = *f.actor;
    // The last vertex repeats the first, so the mean below is over the first n - 1 points.
    Polygon outline = actor.getTerrainVertices();
    const size_t n = outline.vertices.size();
    if (n < 2) return;
    f.undo(0.0f);
    double cx = 0.0, cy = 0.0;
    for (size_t i = 0; i + 1 < n; ++i) {
        cx += outline.vertices[i].x;
        cy += outline.vertices[i].y;
    }
    // For example the square (0,0), (2,0), (2,2), (0,2), (0,0) has the mean (1,1), and every point
    // moves by (-1,-1).
    const float mx = static_cast<float>(cx / static_cast<double>(n - 1));
    const float my = static_cast<float>(cy / static_cast<double>(n - 1));
    for (PolygonVertex& p : outline.vertices) {
        p.x -= mx;
        p.y -= my;
    }
    actor.setOutline(outline);
    actor_update_body_part(&actor, actor.getRootBodyPart());
    // The world matrix is read before setPosition, so the old local mean becomes the new world
    // position and the shape stays where it was.
    const vmath::Vector3 centre = vmath::transformCoord(vmath::Vector3{mx, my, 0.0f}, actor.getWorldMatrix());
    actor.setPosition(centre.x, centre.y);
}

float showTerrainFineTuning(const TerrainPanelFrame& f, float row) {
    // The section is shown only while the selected vertex is inside the edited outline.
    Polygon outline = terrainedit::editedOutline(f.actor, f.part);
    const int32_t index = f.state->selectedVertex;
    if (index < 0 || index >= static_cast<int32_t>(outline.vertices.size())) return row;
    const size_t i = static_cast<size_t>(index);
    const size_t last = outline.vertices.size() - 1;
    f.label(f.x, row, "Vertex fine tuning");
    row += kTerrainRowStep;
    const char* labels[3] = {"x:", "y:", "z:"};
    for (int axis = 0; axis < 3; ++axis) {
        f.label(f.x, row, labels[axis]);
        PolygonVertex& p = outline.vertices[i];
        // A reference into the copy, so storing a value edits the outline that is then applied.
        float& stored = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
        float value = stored;
        // z has no refusal check and can take any value in -40..40.
        if (f.field(f.x + 30.0f, f.left + 250.0f, row, value, -40.0f, 40.0f)) {
            // Onto a point of the outline (the point itself included) is refused.
            const bool refused = axis == 0 ? outline.hasVertexAt(value, p.y)
                                 : axis == 1 ? outline.hasVertexAt(p.x, value)
                                             : false;
            if (!refused) {
                f.undo(1.0f);
                stored = value;
                // The first and the last point are one point.
                if (i == 0) outline.vertices[last] = PolygonVertex{p.x, p.y, p.z, outline.vertices[last].edgeTexture};
                if (i == last) outline.vertices[0] = PolygonVertex{p.x, p.y, p.z, outline.vertices[0].edgeTexture};
                terrainedit::applyOutline(f.actor, f.part, outline);
            }
        }
        // These rows step 16 pixels, not kTerrainRowStep.
        row += 16.0f;
    }
    return row;
}

}  // namespace

void TerrainPanelState::resetTool() {
    // Back to the vertex tool with no drag in progress.
    toolMode = kTerrainToolVertex;
    dragState = kTerrainDragNone;
}

std::string getTerrainTextureName(const Actor* actor) {
    const BodyPart* root = actor ? actor->getRootBodyPart() : nullptr;
    // An empty name when there is no actor, no root or no child under the root.
    if (!root || root->children.empty()) return std::string();
    return root->children.front()->texturePath;
}

float showTerrainPanel(Editor* editor, TerrainPanelState& state, Actor* actor, BodyPart* part, float x, float y,
                       float dt, bool drawBackground) {
    // Without an editor, a view or an actor nothing is drawn and y comes back unchanged.
    if (!editor || !editor->view || !actor) return y;
    View& v = *editor->view;
    TerrainPanelFrame f;
    f.editor = editor;
    f.view = &v;
    f.state = &state;
    f.actor = actor;
    f.part = part;
    f.w = static_cast<float>(std::max(v.width(), 1));
    f.h = static_cast<float>(std::max(v.height(), 1));
    f.left = x * f.w;
    // Rows are inset 10 pixels only when the background is drawn.
    f.x = drawBackground ? f.left + 10.0f : f.left;
    // y comes in as a fraction of the height and is turned into pixels here; the return value is
    // converted back.
    const float top = y * f.h;
    // The background, and the mouse kept off the world while it is over the column.
    if (drawBackground)
        v.drawRect(f.left / f.w, y, (f.left + kTerrainPanelWidth) / f.w, 1.0f, editorpalette::kBlack,
                   editorpalette::kPanelFill);
    const bool overPanel = v.isMouseOver(f.x / f.w, 0.0f, (f.x + kTerrainPanelWidth) / f.w, 1.0f);
    // Clearing pointerFree keeps clicks on the panel from reaching the world.
    if (overPanel) editor->pointerFree = false;
    // A right press leaves the edge painting or the height tool for the vertex tool.
    if (state.toolMode != kTerrainToolVertex) {
        // While edge painting or the height tool is active, the editor's selection release is
        // disabled.
        editor->selectionReleaseAllowed = false;
        if (v.isRightButtonPressed()) {
            state.toolMode = kTerrainToolVertex;
            v.setCursor(0);
            // The buttons are cleared so the right press does nothing else this frame.
            v.clearMouseButtons();
        }
    }
    // The outline with its handles over the view.
    drawTerrainOutline(actor, part, state, editor);
    // The rows: altitude and the terrain's own rows, texture, images, heights, flips, flags,
    // the outline's shape and the fine tuning.
    float row = top + 7.0f;
    // Altitude and the actor rows belong to the terrain itself and are not shown for a part.
    if (!part) {
        float below = row / f.h;
        // showAltitudeControl takes and updates y as a fraction, so it is converted to pixels
        // again afterwards.
        showAltitudeControl(editor, actor, f.x / f.w, below);
        row = below * f.h + 7.0f;
        row = showTerrainActorRows(f, row);
    }
    row = showTerrainTextureRows(f, row);
    row = showTerrainImageRows(f, row);
    row = showTerrainHeightRows(f, row, dt);
    f.label(f.x, row, "flip");
    if (f.button(f.x + 60.0f, f.x + 120.0f, row, "X")) flipTerrainOutline(f, true);
    if (f.button(f.x + 120.0f, f.x + 180.0f, row, "Y")) flipTerrainOutline(f, false);
    row += kTerrainRowStep;
    // The flags are only shown for the terrain, not for a part.
    if (!part) row = showTerrainFlags(f, row);
    if (f.button(f.x, f.x + 100.0f, row, "Make Circle")) makeTerrainCircle(f);
    if (part) {
        // "Match with physics" is offered only for a part on a box or circle body, and the button
        // widens when its label is long.
        if ((actor->shapeKind == ShapeRectangle || actor->shapeKind == ShapeCircle) &&
            f.button(f.x + 100.0f, f.afterLabel(f.x + 104.0f, "Match with physics", f.x + 220.0f), row,
                     "Match with physics", false, "Copy graphics from physics model."))
            matchPartWithPhysics(f);
    } else if (f.button(f.x + 100.0f, f.x + 200.0f, row, "Recenter")) {
        recenterTerrain(f);
    }
    row += kTerrainRowStep;
    row = showTerrainFineTuning(f, row);
    // The tool in the view while the mouse is not over the panel.
    if (!overPanel) runTerrainVertexTools(editor, actor, state, part);
    return row / f.h;
}
