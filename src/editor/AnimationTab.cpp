// The anim tab of the object panel (see AnimationTab.h): the animation list, the frame
// editor with its timeline and keyframe fields, and the part handles and drags in the view.
#include "editor/AnimationTab.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "actor/Animation.h"
#include "actor/BodyPart.h"
#include "editor/Editor.h"
#include "editor/EditorPalette.h"
#include "editor/EditorUndoRecord.h"
#include "editor/ImagePicker.h"
#include "engine/MathHelpers.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "platform/VectorMath.h"

namespace {

constexpr int kAnimFont = 0;
constexpr uint32_t kAnimCell = 0xFFFFE632u;
constexpr uint32_t kAnimHandleOutline = 0x80000000u;
constexpr float kAnimStepDown = 22.0f;
// Pixel radius of the circle drawn round the selected part's pivot; a press inside it moves the
// part, a press outside it rotates the part.
constexpr float kAnimHandleRadius = 48.0f;
// Marks that a drag's start values are not taken yet; the first mouse move after a press replaces
// it.
constexpr float kAnimDragUnset = -9999999.0f;
constexpr float kAnimPlaySpeed = 20.0f;
// Ids typed into the Change ID box are clamped to 0..kAnimLargestId.
constexpr int32_t kAnimLargestId = 127;
// Upper bound kept by the length buttons.
constexpr int32_t kAnimLongest = 512;
// Multiplies the radians from atan2 into degrees for the rotation drag.
constexpr float kAnimDegrees = 57.29577951308232f;
constexpr float kAnimButtonPad = 8.0f;

// The actor's animation of the id, null when the id names no slot.
Animation* animTabSlot(Actor* actor, int32_t id) {
    // Deleted slots are still returned; only a null actor or an id that is negative or too large
    // gives null.
    if (!actor || id < 0 || static_cast<size_t>(id) >= actor->animations.size()) return nullptr;
    return &actor->animations[static_cast<size_t>(id)];
}

// One frame's pixel layout over the view.
struct AnimFrame {
    Editor* editor = nullptr;
    View* view = nullptr;
    Actor* actor = nullptr;
    // View calls take fractions of the view size, so every pixel value is divided by w or h;
    // animFrame keeps both at least 1.
    float w = 1.0f, h = 1.0f;

    void text(float px, float py, const std::string& label) const {
        view->drawText(px / w, py / h, label, kAnimFont, false, false, editorpalette::kBlack, 0);
    }
    float textWidth(const std::string& label) const { return view->getTextWidth(label, kAnimFont) * w; }
    // From x1 at least to x2, wider when the label needs the room.
    float right(float x1, float x2, const std::string& label) const {
        // Example: x1 10, x2 110 and a label 120 pixels wide give max(110, 10 + 120 + 8) = 138.
        return std::max(x2, x1 + textWidth(label) + kAnimButtonPad);
    }
    float afterLabel(float labelX, const std::string& label, float x1) const {
        // The field starts at x1, or 4 pixels past the end of the label when the label reaches
        // further.
        return std::max(x1, labelX + textWidth(label) + 4.0f);
    }
    bool button(float x1, float x2, float py, float height, const std::string& label,
                uint32_t fill = editorpalette::kButtonFill) const {
        return view->textButton(x1 / w, py / h, x2 / w, (py + height) / h, label, kAnimFont, false, fill, true, false,
                                editorpalette::kBlack, std::string(), editorpalette::kBlack);
    }
    // A button that opens a chooser of its own loop: on the release, so the chooser sees no
    // part of the click.
    bool chooserButton(float x1, float x2, float py, float height, const std::string& label) const {
        return view->textButton(x1 / w, py / h, x2 / w, (py + height) / h, label, kAnimFont, true,
                                editorpalette::kButtonFill, true, false, editorpalette::kBlack, std::string(),
                                editorpalette::kBlack);
    }
    // Takes a snapshot of the whole actor before a change; callers then fetch the animation again
    // through animTabSlot instead of keeping an earlier pointer.
    void undo() const { editor->recordUndo(kUndoChanged, actor, 0.0f); }
};

// The layout of this frame over the editor's view, for the actor.
AnimFrame animFrame(Editor& editor, Actor& actor) {
    AnimFrame f;
    f.editor = &editor;
    f.view = editor.view;
    f.actor = &actor;
    f.w = static_cast<float>(std::max(editor.view->width(), 1));
    f.h = static_cast<float>(std::max(editor.view->height(), 1));
    return f;
}

// The pivot of a part in pixels; false without a scene node.
bool animPivot(View& v, const BodyPart& part, float& px, float& py) {
    // Zero size is refused because the pivot divides the part's offset by it; the pivot is minus
    // offset/size in the node's space, carried through its world matrix and projected to pixels.
    if (!part.node || part.size == 0.0f) return false;
    const vmath::Vector3 p = vmath::transformCoord(
        vmath::Vector3{-part.offsetX / part.size, -part.offsetY / part.size, 0.0f}, part.node->getWorldMatrix());
    int ix = 0, iy = 0;
    v.projectToPixel(p, ix, iy);
    px = static_cast<float>(ix);
    py = static_cast<float>(iy);
    return true;
}

// The whole number a text reads as (0 for anything else), within 0..127.
int32_t animIdFromText(const std::string& text) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative || (!text.empty() && text[0] == '+')) i = 1;
    if (i >= text.size()) return 0;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        // The running value stops at 1000000, so a long string of digits cannot overflow before
        // the clamp.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), 1000000);
    }
    if (negative) value = -value;
    // Examples: "42" gives 42, "+7" gives 7, "-5" and "12a" give 0, "300" gives 127, and "" or a
    // lone sign gives 0.
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kAnimLargestId));
}

// The tracks' keyframes at the frame removed.
void dropKeyframesAt(Animation& animation, int32_t frame) {
    // Only keyframes at exactly that frame are removed, in every track; the shortening loop calls
    // this once for each frame taken off.
    for (AnimationTrack& track : animation.tracks) {
        auto& keys = track.keyframes;
        keys.erase(std::remove_if(keys.begin(), keys.end(), [frame](const Keyframe& k) { return k.frame == frame; }),
                   keys.end());
    }
}

}  // namespace

int32_t animTabIdFromText(const std::string& text) { return animIdFromText(text); }

void AnimTabState::show(Editor& editor, Actor& shown, float top) {
    if (!editor.view) return;
    View& v = *editor.view;
    Actor* actor = &shown;
    const AnimFrame f = animFrame(editor, shown);
    // An id past the end of the actor's list is forgotten through clear(), which leaves the actor
    // alone.
    if (animationId >= 0 && !animTabSlot(actor, animationId)) clear();

    // The panel; while an animation is open it holds the mouse, and a right click drops the
    // part, then closes the animation.
    const bool overPanel = v.isMouseOver(0.0f, top, 310.0f / f.w, 1.0f);
    if (overPanel) editor.pointerFree = false;
    v.drawRect(0.0f, top, 300.0f / f.w, 1.0f, editorpalette::kBlack, editorpalette::kPanelFill);
    // While an animation is open, the tab keeps the pointer and the selection release for itself
    // whether or not the mouse is over the panel. A right click first deselects the part, and only
    // a second one closes the animation.
    if (animationId >= 0) {
        editor.pointerFree = false;
        editor.selectionReleaseAllowed = false;
        if (v.isRightButtonPressed()) {
            if (selectedPartId >= 0) {
                selectedPartId = -1;
                dragMode = 0;
            } else {
                closeAnimation(actor);
            }
        }
    }

    // "Add Animation": the first an actor gets is named "default".
    const float topPx = top * f.h;
    // The current animation is closed before addAnimation, so its play state is reset first; the
    // name "default" is given only when countAnimations reports the new animation as the only one.
    if (f.button(10.0f, f.right(10.0f, 110.0f, "Add Animation"), topPx + 6.0f, 16.0f, "Add Animation")) {
        f.undo();
        closeAnimation(actor);
        const int32_t index = actor->addAnimation(-1);
        if (actor->countAnimations() == 1) actor->animations[static_cast<size_t>(index)].name = "default";
        openAnimation(actor, animTabSlot(actor, index));
    }

    // The animations, three to a row; a click opens one.
    float rowTop = topPx + 25.0f;
    int32_t column = 0;
    float lastRowTop = rowTop;
    // Deleted slots are skipped without taking a column, so the buttons pack by living animations
    // while each label shows the stored index. Columns step 90 pixels with 80-pixel buttons, and
    // the fourth living animation starts a new row 16 pixels down.
    for (size_t i = 0; i < actor->animations.size(); ++i) {
        if (actor->animations[i].deleted) continue;
        if (column == 3) {
            column = 0;
            rowTop += 16.0f;
        }
        lastRowTop = rowTop;
        const float x = 10.0f + 90.0f * static_cast<float>(column++);
        const Animation& a = actor->animations[i];
        // A long name is shortened to its button.
        const std::string label =
            v.fitText(std::to_string(a.index) + " " + a.name, kAnimFont, 80.0f / f.w);
        if (f.button(x, x + 80.0f, rowTop, 16.0f, label,
                     static_cast<int32_t>(i) == animationId ? editorpalette::kWhite : editorpalette::kButtonFill))
            openAnimation(actor, &actor->animations[i]);
    }
    // lastRowTop keeps the top of the last row used, so the line sits 19 pixels under it, or under
    // the empty first row when nothing is listed.
    const float lineY = lastRowTop + 19.0f;
    v.drawLine(0.0f, lineY / f.h, 300.0f / f.w, lineY / f.h, editorpalette::kBlack, 1.0f / f.w);

    // The open animation's frame editor, then its part handles and the part's drag.
    if (animationId < 0) return;
    // editAnimation can delete, move or close the animation, so the slot is looked up again before
    // the handles use it.
    editAnimation(actor, 10.0f / f.w, (lineY + 3.0f) / f.h, &editor);
    Animation* animation = animTabSlot(actor, animationId);
    if (!animation) return;
    // Handles accept a press only while the mouse is off the panel, and the part drag runs only
    // then as well.
    drawPartHandles(actor, animation, !overPanel, &editor);
    if (selectedPartId >= 0 && !overPanel) dragPart(&editor, actor);
}

namespace {

// The open animation stands still on the tab's frame until Play or Loop runs it.
void holdOnFrame(const AnimTabState& tab, Actor& actor, Animation& animation) {
    // This runs on every pass. An animation not marked playing is marked playing at speed 0 and
    // posed at tab.frame, so the pose follows the chosen frame without running.
    if (animation.playing) return;
    animation.playing = 1;
    animation.speed = 0.0f;
    actor.setAnimationPhase(tab.animationId, static_cast<float>(tab.frame));
}

// The "Change ID" box (no undo snapshot: the ids only name the slots); false when the
// animation is no longer there.
bool showChangeIdBox(AnimTabState& tab, const AnimFrame& f, float x0, float y0) {
    const Animation* animation = animTabSlot(f.actor, tab.animationId);
    if (!animation) return false;
    f.text(x0, y0, "Change ID");
    // idText is refilled from the slot's index on each pass, so the box starts from the stored id
    // rather than from earlier typing.
    tab.idText = std::to_string(animation->index);
    const std::string shown = tab.idText;
    const float left = f.afterLabel(x0, "Change ID", x0 + 70.0f);
    if (f.view->textEdit(tab.idText, nullptr, left / f.w, y0 / f.h, (left + 50.0f) / f.w, (y0 + 16.0f) / f.h, shown,
                         editorpalette::kBlack, false, false, kAnimFont, 0)) {
        // The typed text is parsed and clamped as animIdFromText does; an unchanged id does
        // nothing, while any other id swaps or moves the slot.
        const int32_t id = animIdFromText(tab.idText);
        if (id != tab.animationId) tab.changeAnimationId(f.actor, id);
    }
    return animTabSlot(f.actor, tab.animationId) != nullptr;
}

// "Clone" opens a copy in a new slot; "Delete" marks the animation deleted with its tracks
// emptied and closes it (false then).
bool showCloneAndDelete(AnimTabState& tab, const AnimFrame& f, float x0, float y0) {
    Actor* actor = f.actor;
    // Clone sits at least 180 pixels right of x0, pushed further when the Change ID label and box
    // need the room.
    const float cloneLeft = std::max(x0 + 180.0f, f.afterLabel(x0, "Change ID", x0 + 70.0f) + 60.0f);
    const float cloneRight = f.right(cloneLeft, cloneLeft + 40.0f, "Clone");
    const float deleteRight = f.right(cloneRight, cloneRight + 50.0f, "Delete");
    if (f.button(cloneLeft, cloneRight, y0, 16.0f, "Clone")) {
        // The animation is copied by value before closeAnimation resets the source's play fields
        // and before addAnimation changes the list.
        const Animation copy = *animTabSlot(actor, tab.animationId);
        tab.closeAnimation(actor);
        const int32_t index = actor->addAnimation(-1);
        Animation& slot = actor->animations[static_cast<size_t>(index)];
        slot = copy;
        // The copy carried the source's index; the new slot's position replaces it, so index and
        // position agree.
        slot.index = index;
        tab.openAnimation(actor, &slot);
    }
    if (!f.button(cloneRight, deleteRight, y0, 16.0f, "Delete")) return true;
    f.undo();
    if (Animation* animation = animTabSlot(actor, tab.animationId)) {
        // The slot stays in the list, marked deleted and with empty tracks, so the positions and
        // ids of the other animations do not shift.
        animation->deleted = 1;
        for (AnimationTrack& track : animation->tracks) track.keyframes.clear();
    }
    tab.animationId = -1;
    tab.selectedPartId = -1;
    tab.dragMode = 0;
    actor->poseFlag = 1;
    return false;
}

// The name, the interpolation and the speed (0..5) rows.
void showNameAndPace(const AnimTabState& tab, const AnimFrame& f, float x0, float& y0) {
    Actor* actor = f.actor;
    View& v = *f.view;
    Animation* animation = animTabSlot(actor, tab.animationId);
    f.text(x0, y0, "Name");
    // The name is edited on a local copy and written back only when textEdit reports a change.
    std::string name = animation->name;
    const std::string shownName = name;
    const float nameLeft = f.afterLabel(x0, "Name", x0 + 70.0f);
    if (v.textEdit(name, nullptr, nameLeft / f.w, y0 / f.h, (x0 + 220.0f) / f.w, (y0 + 16.0f) / f.h, shownName,
                   editorpalette::kBlack, false, false, kAnimFont, 0))
        animation->name = name;
    y0 += kAnimStepDown;

    const bool linear = animation->linear != 0;
    const bool now =
        v.checkbox(x0 / f.w, y0 / f.h, (x0 + 24.0f) / f.w, (y0 + 24.0f) / f.h, linear,
                   "Change how smooth the animation is.", "Linear interpolation", kAnimFont, editorpalette::kBlack);
    // An undo step is recorded only when the checkbox actually flips.
    if (now != linear) {
        f.undo();
        animation = animTabSlot(actor, tab.animationId);
        animation->linear = now ? 1 : 0;
    }
    y0 += 28.0f;

    f.text(x0, y0, "Speed");
    float speed = animation->framesPerSecond;
    // The speed slider edits framesPerSecond and holds it to 0..5.
    if (v.floatSliderField(f.afterLabel(x0, "Speed", x0 + 70.0f) / f.w, y0 / f.h, (x0 + 220.0f) / f.w,
                           (y0 + 16.0f) / f.h, speed, 0.0f, 5.0f, true)) {
        f.undo();
        animation = animTabSlot(actor, tab.animationId);
        animation->framesPerSecond = speed;
    }
    y0 += kAnimStepDown;
}

// Play and Loop while the animation stands, Stop while it runs; then the length buttons
// (1..512; shortening drops the keyframes past the end, one undo step a frame taken off).
void showPlayAndLength(AnimTabState& tab, const AnimFrame& f, float x0, float& y0) {
    Actor* actor = f.actor;
    Animation* animation = animTabSlot(actor, tab.animationId);
    // Speed 0 means the animation stands, so the phase is pinned to tab.frame on each pass. Play
    // and Loop differ only in the fourth playAnimation argument, which is true for Loop; Stop
    // calls resetAnimations.
    if (animation->speed == 0.0f) {
        actor->setAnimationPhase(tab.animationId, static_cast<float>(tab.frame));
        if (f.button(x0, x0 + 50.0f, y0, 16.0f, "Play"))
            actor->playAnimation(tab.animationId, kAnimPlaySpeed, 0.0f, false, false, false, -1, false);
        else if (f.button(x0 + 50.0f, x0 + 100.0f, y0, 16.0f, "Loop"))
            actor->playAnimation(tab.animationId, kAnimPlaySpeed, 0.0f, true, false, false, -1, false);
    } else if (f.button(x0, x0 + 100.0f, y0, 16.0f, "Stop")) {
        actor->resetAnimations();
    }

    const struct {
        const char* label;
        float left;
        int32_t change;
    } lengthButtons[] = {{"- -", 120.0f, -10}, {"-", 150.0f, -1}, {"+", 180.0f, 1}, {"++", 210.0f, 10}};
    for (const auto& b : lengthButtons) {
        if (!f.button(x0 + b.left, x0 + b.left + 30.0f, y0, 16.0f, b.label)) continue;
        if (b.change < 0) {
            // Frames are removed one at a time, each with its own undo step. Length 12 with "- -"
            // goes 11, 10, ... 2, dropping the keyframes at each new end frame. From length 3 the
            // loop stops at 1, and the remaining steps still record snapshots without changing
            // anything.
            for (int32_t step = 0; step < -b.change; ++step) {
                f.undo();
                animation = animTabSlot(actor, tab.animationId);
                animation->length = std::max(animation->length - 1, 1);
                dropKeyframesAt(*animation, animation->length);
            }
        } else {
            f.undo();
            animation = animTabSlot(actor, tab.animationId);
            // Growing adds no keyframes; for example, 505 plus 10 stops at 512.
            animation->length = std::min(animation->length + b.change, kAnimLongest);
        }
    }
    animation = animTabSlot(actor, tab.animationId);
    // The chosen frame is pulled back inside the new length, so shortening 12 frames to 2 moves
    // frame 9 to frame 1.
    tab.frame = std::clamp(tab.frame, 0, std::max(animation->length - 1, 0));
    y0 += kAnimStepDown;
}

// The timeline: one cell a frame, wrapping at 260 pixels. A click chooses the frame; a
// keyframe's cell dragged onto another moves the keyframe (Animation::moveKeyframe).
void showTimeline(AnimTabState& tab, const AnimFrame& f, float x0, float& y0) {
    Actor* actor = f.actor;
    View& v = *f.view;
    Animation* animation = animTabSlot(actor, tab.animationId);
    const int32_t length = std::max(animation->length, 1);
    // Cells are 260/length pixels wide but never under 8, so at most 32 frames share a row. Length
    // 10 gives ten 26-pixel cells on one row; length 64 gives two rows of 32 cells, each 8 pixels
    // wide.
    const float cell = std::max(260.0f / static_cast<float>(length), 8.0f);
    float cx = x0, cy = y0;
    // While the animation runs, the cell under the current phase is highlighted as well as the
    // chosen frame.
    const int32_t playingFrame = animation->speed != 0.0f ? static_cast<int32_t>(animation->phase) : -1;
    const bool pressed = v.wasMousePressed(), released = v.wasMouseReleased();
    for (int32_t i = 0; i < length; ++i) {
        // The 0.01 slack keeps a cell ending exactly at 260, such as the tenth of ten 26-pixel
        // cells, on the current row.
        if (cx + cell > x0 + 260.0f + 0.01f) {
            cx = x0;
            cy += 18.0f;
        }
        const bool over = v.isMouseOver(cx / f.w, cy / f.h, (cx + cell) / f.w, (cy + 18.0f) / f.h);
        const bool keyed = Animation::hasKeyframe(animation, tab.selectedPartId, i);
        uint32_t fill = kAnimCell;
        if (i == tab.frame || i == playingFrame) fill = editorpalette::kWhite;
        // Keyed cells take one fill on the chosen frame and another elsewhere; which pair is used
        // depends on whether a part is selected.
        if (keyed) {
            if (tab.selectedPartId >= 0) fill = i == tab.frame ? 0xFFFF8080u : 0xFFFF0000u;
            else fill = i == tab.frame ? 0xFFFF9E9Eu : 0xFFFF3232u;
        }
        // dragMode 3 is the keyframe drag: the hovered cell and the source cell are both marked.
        if (tab.dragMode == 3) {
            if (over) fill = editorpalette::kBlack;
            else if (i == tab.dragFromFrame) fill = 0xFF00FF00u;
        }
        const bool clicked =
            v.iconButton(cx / f.w, cy / f.h, (cx + cell) / f.w, (cy + 18.0f) / f.h, nullptr, fill, false,
                         std::string());
        // A press on a keyed cell while nothing is being dragged starts the move and remembers the
        // source frame and the part row, which is -1 when no part is selected.
        if (over && pressed && tab.dragMode == 0 && keyed) {
            tab.dragMode = 3;
            tab.dragFromFrame = i;
            tab.dragRow = tab.selectedPartId;
        } else if (over && released && tab.dragMode == 3) {
            if (i != tab.dragFromFrame) {
                f.undo();
                animation = animTabSlot(actor, tab.animationId);
                v.clearMouseButtons();
                Animation::moveKeyframe(animation, tab.dragRow, tab.dragFromFrame, i);
            }
            tab.dragMode = 0;
        }
        // A click chooses the frame and poses the actor on it at once.
        if (clicked) {
            tab.frame = i;
            actor->setAnimationPhase(tab.animationId, static_cast<float>(tab.frame));
        }
        cx += cell;
    }
    y0 = cy + kAnimStepDown;
}

// The selected part's texture file name above its keyframe fields.
void showPartName(const AnimFrame& f, const BodyPart& part, float x0, float& y0) {
    const std::string& path = part.texturePath;
    // Shows the name after the last slash or backslash: "graphics\object\arm.png" shows "arm.png",
    // and a path with neither shows whole.
    size_t cut = path.find_last_of("\\/");
    f.text(x0, y0, cut == std::string::npos ? path : path.substr(cut + 1));
    y0 += kAnimStepDown;
}

// The keyframe's fields at the frame, each with its reset button; an edit inserts the
// keyframe, interpolated, first.
void showKeyframeFields(const AnimTabState& tab, const AnimFrame& f, float x0, float& y0) {
    Actor* actor = f.actor;
    View& v = *f.view;
    Animation* animation = animTabSlot(actor, tab.animationId);
    const auto keyAt = [&]() -> const Keyframe* {
        // A part id past the tracks has no keyframe, so the fields show 0 instead of reading out
        // of range.
        if (tab.selectedPartId >= static_cast<int32_t>(animation->tracks.size())) return nullptr;
        for (const Keyframe& k : animation->tracks[static_cast<size_t>(tab.selectedPartId)].keyframes)
            if (k.frame == tab.frame) return &k;
        return nullptr;
    };
    // Every edit goes through getOrAddKeyframe, so changing a field on an unkeyed frame creates
    // that keyframe; if none comes back, the value is dropped but poseFlag is still set.
    const auto edit = [&](float Keyframe::*value, float to) {
        if (Keyframe* k = Animation::getOrAddKeyframe(animation, actor, tab.selectedPartId, tab.frame))
            k->*value = to;
        actor->poseFlag = 1;
    };
    struct FieldRow {
        const char* label;
        float Keyframe::*value;
        float minimum, maximum;
        float reset;
    };
    // Pointers to members let one loop draw all nine fields. Each row holds its slider bounds and
    // the value its reset button writes: 1 for alpha and 0 for the rest.
    static const FieldRow rows[] = {
        {"Scale X", &Keyframe::scaleX, -2.0f, 2.0f, 0.0f}, {"Scale Y", &Keyframe::scaleY, -2.0f, 2.0f, 0.0f},
        {"X", &Keyframe::x, -50.0f, 50.0f, 0.0f},           {"Y", &Keyframe::y, -50.0f, 50.0f, 0.0f},
        {"Z", &Keyframe::z, -5.0f, 5.0f, 0.0f},             {"Angle X", &Keyframe::angleX, -180.0f, 180.0f, 0.0f},
        {"Angle Y", &Keyframe::angleY, -180.0f, 180.0f, 0.0f}, {"Angle Z", &Keyframe::angleZ, -180.0f, 180.0f, 0.0f},
        {"Alpha", &Keyframe::alpha, 0.0f, 1.0f, 1.0f},
    };
    for (const FieldRow& row : rows) {
        f.text(x0, y0, row.label);
        const Keyframe* key = keyAt();
        // Without a keyframe, every field, alpha included, shows 0.
        float value = key ? key->*row.value : 0.0f;
        const float left = f.afterLabel(x0, row.label, x0 + 50.0f);
        const bool isAlpha = row.value == &Keyframe::alpha;
        // Alpha uses a plain slider and counts as changed only when its value differs from the
        // key's, or when there is no key yet; the other fields rely on what floatSliderField
        // reports.
        const bool changed =
            isAlpha ? (v.slider(value, left / f.w, y0 / f.h, (x0 + 250.0f) / f.w, (y0 + 16.0f) / f.h, false,
                                row.minimum, row.maximum, false) &&
                       (!key || value != key->*row.value))
                    : v.floatSliderField(left / f.w, y0 / f.h, (x0 + 250.0f) / f.w, (y0 + 16.0f) / f.h, value,
                                         row.minimum, row.maximum, false);
        if (changed) edit(row.value, value);
        // The reset button is labelled with its reset value, "1" for alpha and "0" otherwise.
        const std::string resetLabel = row.reset == 0.0f ? "0" : "1";
        if (f.button(x0 + 250.0f, x0 + 270.0f, y0, 16.0f, resetLabel)) edit(row.value, row.reset);
        y0 += 18.0f;
    }
}

// The keyframe's texture given back and its image path set.
void setKeyframeImage(Keyframe& k, const std::string& path) {
    if (k.texture) {
        k.texture->release();
        k.texture = nullptr;
    }
    k.texturePath = path;
}

// "select image" (the image picker) and "clear image" of the keyframe at the frame.
void showKeyframeImages(const AnimTabState& tab, const AnimFrame& f, float x0, float& y0) {
    Actor* actor = f.actor;
    // Leaves 8 pixels more room than the last field row's 18-pixel step.
    y0 += 26.0f - 18.0f;
    if (f.chooserButton(x0, f.right(x0, x0 + 100.0f, "select image"), y0, 16.0f, "select image")) {
        f.undo();
        Animation* animation = animTabSlot(actor, tab.animationId);
        if (Keyframe* k = Animation::getOrAddKeyframe(animation, actor, tab.selectedPartId, tab.frame)) {
            // pickImage runs its own loop and returns the chosen path; the keyframe is fetched
            // again afterwards rather than reusing the pointer held across that loop.
            const std::string chosen = pickImage(*f.view, "graphics\\object", k->texturePath, false);
            k = Animation::getOrAddKeyframe(animation, actor, tab.selectedPartId, tab.frame);
            if (k) setKeyframeImage(*k, chosen);
        }
        actor->poseFlag = 1;
    }
    if (f.button(x0 + 100.0f, std::max(x0 + 200.0f, f.right(x0 + 100.0f, x0 + 200.0f, "clear image")), y0, 16.0f,
                 "clear image")) {
        f.undo();
        Animation* animation = animTabSlot(actor, tab.animationId);
        // Clearing sets an empty path on the keyframe, creating the keyframe first if the frame
        // had none.
        if (Keyframe* k = Animation::getOrAddKeyframe(animation, actor, tab.selectedPartId, tab.frame))
            setKeyframeImage(*k, std::string());
        actor->poseFlag = 1;
    }
    y0 += kAnimStepDown;
}

// "Clear frame": the keyframe at the frame goes; at frame 0, while others follow, the first
// keyframe is reset instead.
void showClearFrameButton(const AnimTabState& tab, const AnimFrame& f, float x0, float y0) {
    Actor* actor = f.actor;
    Animation* animation = animTabSlot(actor, tab.animationId);
    // The button is drawn only where the selected part has a keyframe at the chosen frame.
    if (!Animation::hasKeyframe(animation, tab.selectedPartId, tab.frame) ||
        !f.button(x0, f.right(x0, x0 + 100.0f, "Clear frame"), y0, 16.0f, "Clear frame"))
        return;
    f.undo();
    animation = animTabSlot(actor, tab.animationId);
    auto& keys = animation->tracks[static_cast<size_t>(tab.selectedPartId)].keyframes;
    // Example: with keys at 0, 5 and 10 and frame 0 chosen, keys.front() gives back its texture
    // and becomes a default Keyframe that keeps its frame, while 5 and 10 stay. With only one
    // keyframe, or at any other frame, the matching keyframes are erased.
    if (tab.frame == 0 && keys.size() > 1) {
        Keyframe& first = keys.front();
        if (first.texture) {
            first.texture->release();
            first.texture = nullptr;
        }
        const int32_t at = first.frame;
        first = Keyframe();
        first.frame = at;
    } else {
        const int32_t frame = tab.frame;
        keys.erase(std::remove_if(keys.begin(), keys.end(), [frame](const Keyframe& k) { return k.frame == frame; }),
                   keys.end());
    }
    actor->poseFlag = 1;
}

}  // namespace

void AnimTabState::editAnimation(Actor* actor, float x, float y, Editor* editor) {
    if (!editor || !editor->view || !actor) return;
    const AnimFrame f = animFrame(*editor, *actor);
    const float x0 = x * f.w;
    float y0 = y * f.h;
    Animation* animation = animTabSlot(actor, animationId);
    if (!animation) return;
    // The order matters: the pose is held first, Change ID or Clone/Delete can leave nothing open
    // and end the pass, and then the rows stack by advancing y0.
    holdOnFrame(*this, *actor, *animation);
    if (!showChangeIdBox(*this, f, x0, y0) || !showCloneAndDelete(*this, f, x0, y0)) return;
    y0 += kAnimStepDown;
    showNameAndPace(*this, f, x0, y0);
    showPlayAndLength(*this, f, x0, y0);
    showTimeline(*this, f, x0, y0);
    // The part rows need both a live slot and a selected part; a part the actor no longer finds is
    // deselected.
    if (!animTabSlot(actor, animationId) || selectedPartId < 0) return;

    const BodyPart* part = actor->findBodyPart(selectedPartId);
    if (!part) {
        selectedPartId = -1;
        return;
    }
    showPartName(f, *part, x0, y0);
    showKeyframeFields(*this, f, x0, y0);
    showKeyframeImages(*this, f, x0, y0);
    showClearFrameButton(*this, f, x0, y0);
}

void AnimTabState::changeAnimationId(Actor* actor, int32_t id) {
    const int32_t old = animationId;
    // Nothing happens without an open animation, for a negative id, or for the same id.
    if (!animTabSlot(actor, old) || id < 0 || id == old) return;
    std::vector<Animation>& list = actor->animations;
    // Inside the list, the two slots swap and take their new positions as index: old 2 and id 0
    // put the open animation at 0 and whatever was at 0 at 2.
    if (static_cast<size_t>(id) < list.size()) {
        std::swap(list[static_cast<size_t>(old)], list[static_cast<size_t>(id)]);
        list[static_cast<size_t>(id)].index = id;
        list[static_cast<size_t>(old)].index = old;
        animationId = id;
        actor->poseFlag = 1;
        return;
    }
    // Past the end, the list is padded with deleted slots whose index is their position. With 3
    // slots, old 1 and id 5, slots 3, 4 and 5 are added, slot 5 receives the copy, and slot 1 is
    // left deleted with empty tracks.
    while (list.size() <= static_cast<size_t>(id)) {
        Animation freeSlot;
        freeSlot.deleted = 1;
        freeSlot.index = static_cast<int32_t>(list.size());
        list.push_back(std::move(freeSlot));
    }
    list[static_cast<size_t>(id)] = list[static_cast<size_t>(old)];
    list[static_cast<size_t>(id)].index = id;
    Animation& left = list[static_cast<size_t>(old)];
    left.deleted = 1;
    for (AnimationTrack& track : left.tracks) track.keyframes.clear();
    // animationId is cleared first, so openAnimation does not treat the emptied old slot as the
    // previous animation to stop.
    animationId = -1;
    openAnimation(actor, &list[static_cast<size_t>(id)]);
}

void AnimTabState::drawPartHandles(Actor* actor, Animation* animation, bool viewFree, Editor* editor) {
    View& v = *editor->view;
    const float w = static_cast<float>(std::max(v.width(), 1));
    const float h = static_cast<float>(std::max(v.height(), 1));
    const float aspect = v.getAspect();
    const std::vector<BodyPart*> parts = actor->collectBodyParts();
    int32_t nearest = -1;
    float nearestDistance = 0.0f;
    const float mx = v.getMouseX() * w, my = v.getMouseY() * h;
    for (const BodyPart* part : parts) {
        // Parts with a negative id or without a pivot get no handle.
        if (part->id < 0) continue;
        float px = 0.0f, py = 0.0f;
        if (!animPivot(v, *part, px, py)) continue;
        const float x = px / w, y = py / h;
        // With a part selected, only its handle is drawn: a square, the handle circle marking the
        // move zone, and a radius line along the node's Z rotation.
        if (selectedPartId >= 0) {
            if (part->id != selectedPartId) continue;
            v.drawRect(x - 0.008f, y - 0.008f * aspect, x + 0.008f, y + 0.008f * aspect, kAnimHandleOutline,
                       editorpalette::kWhite);
            v.drawCircle(x, y, kAnimHandleRadius / w, editorpalette::kSelectionCircle);
            const float a = getMatrixRotationZ(part->node->getWorldMatrix());
            v.drawLine(x, y, (px + kAnimHandleRadius * std::sin(a)) / w, (py + kAnimHandleRadius * std::cos(a)) / h,
                       editorpalette::kSelectionCircle, 1.0f / w);
            continue;
        }
        // Without a selection, each part gets a small square whose fill shows whether it has a
        // keyframe at the chosen frame, and the part nearest the mouse by squared pixel distance
        // is remembered.
        const bool keyed = Animation::hasKeyframe(animation, part->id, frame);
        v.drawRect(x - 0.004f, y - 0.004f * aspect, x + 0.004f, y + 0.004f * aspect, kAnimHandleOutline,
                   keyed ? 0xFFFF0000u : 0xFFFFFF00u);
        const float d = (px - mx) * (px - mx) + (py - my) * (py - my);
        if (nearest < 0 || d < nearestDistance) {
            nearest = part->id;
            nearestDistance = d;
        }
    }
    // A press while the view is free selects that nearest part, however far away it is.
    if (selectedPartId < 0 && viewFree && v.wasMousePressed() && nearest >= 0) selectedPartId = nearest;
}

void AnimTabState::dragPart(Editor* editor, Actor* actor) {
    View& v = *editor->view;
    Animation* animation = animTabSlot(actor, animationId);
    BodyPart* part = actor->findBodyPart(selectedPartId);
    if (!animation || !part) return;
    const float w = static_cast<float>(std::max(v.width(), 1));
    const float h = static_cast<float>(std::max(v.height(), 1));
    const float mx = v.getMouseX() * w, my = v.getMouseY() * h;
    float px = 0.0f, py = 0.0f;
    const bool hasPivot = animPivot(v, *part, px, py);

    // A press while idle records one undo step for the whole drag and picks the mode: a press
    // within kAnimHandleRadius of the pivot moves the part (2), and one elsewhere, or with no
    // pivot, rotates it (1).
    if (v.wasMousePressed() && dragMode == 0) {
        editor->recordUndo(kUndoChanged, actor, 0.0f);
        animation = animTabSlot(actor, animationId);
        const float dx = px - mx, dy = py - my;
        dragMode = hasPivot && dx * dx + dy * dy <= kAnimHandleRadius * kAnimHandleRadius ? 2 : 1;
        // Start values are taken on the first move, not on the press, so a click without movement
        // changes no keyframe.
        dragStartA = kAnimDragUnset;
        dragStartB = 0.0f;
    }
    if ((dragMode == 1 || dragMode == 2) && v.hasMouseMoved()) {
        if (dragMode == 2) {
            vmath::Matrix4 frameMatrix = vmath::identity();
            // Key positions are expressed through the parent's world matrix times the root node's;
            // without a parent, only the root's matrix applies.
            if (const BodyPart* parent = actor->findBodyPart(part->parentId)) frameMatrix = parent->worldMatrix;
            if (LayeringSceneNode* root = actor->getRootNode()) frameMatrix = frameMatrix * root->getWorldMatrix();
            const vmath::Vector3 m = v.screenToWorld(mx, my, 0.0f);
            if (dragStartA == kAnimDragUnset) {
                Animation::getOrAddKeyframe(animation, actor, selectedPartId, 0);
                const Keyframe* k = Animation::getOrAddKeyframe(animation, actor, selectedPartId, frame);
                const vmath::Vector3 at =
                    vmath::transformCoord(vmath::Vector3{k ? k->x : 0.0f, k ? k->y : 0.0f, 0.0f}, frameMatrix);
                // The offset between the keyframe's world position and the mouse keeps the part
                // from jumping to the cursor; later moves add it back before converting to local
                // space.
                dragStartA = at.x - m.x;
                dragStartB = at.y - m.y;
            }
            const vmath::Vector3 local = vmath::transformCoord(
                vmath::Vector3{m.x + dragStartA, m.y + dragStartB, 0.0f}, vmath::inverse(frameMatrix));
            if (Keyframe* k = Animation::getOrAddKeyframe(animation, actor, selectedPartId, frame)) {
                k->x = local.x;
                k->y = local.y;
            }
        } else {
            // The mouse angle around the pivot, converted to degrees and shifted by 180.
            const float mouseAngle = std::atan2(px - mx, py - my) * kAnimDegrees + 180.0f;
            if (dragStartA == kAnimDragUnset) {
                Animation::getOrAddKeyframe(animation, actor, selectedPartId, 0);
                const Keyframe* k = Animation::getOrAddKeyframe(animation, actor, selectedPartId, frame);
                dragStartA = k ? k->angleZ : 0.0f;
                dragStartB = mouseAngle;
            }
            // The part turns by how far the mouse angle has moved since the start: a key of 30, a
            // start mouse angle of 90 and a mouse angle now of 120 give 60.
            float angle = mouseAngle + dragStartA - dragStartB;
            // Control snaps to a multiple of 22.5 by truncating toward zero, so 50 gives 45 and
            // -50 gives -45. The result is then wrapped into -180..180, so 200 becomes -160.
            if (v.isControlDown()) angle = static_cast<float>(static_cast<int32_t>(angle / 22.5f)) * 22.5f;
            while (angle > 180.0f) angle -= 360.0f;
            while (angle < -180.0f) angle += 360.0f;
            if (Keyframe* k = Animation::getOrAddKeyframe(animation, actor, selectedPartId, frame)) k->angleZ = angle;
        }
        // The pose is rebuilt at the chosen frame at once, so the handle follows the drag.
        actor->poseFlag = 1;
        actor->setAnimationPhase(animationId, static_cast<float>(frame));
        actor->updateBodyPartTransform(part);
    }
    // A release ends a part drag but leaves a timeline drag (3) for showTimeline to finish.
    if (v.wasMouseReleased()) dragMode = dragMode == 3 ? 3 : 0;
}

void AnimTabState::openAnimation(Actor* actor, Animation* animation) {
    // The previously open animation is stopped and rewound before the switch.
    if (Animation* previous = animTabSlot(actor, animationId)) {
        previous->playing = 1;
        previous->stopRequested = 1;
        previous->speed = 0.0f;
        previous->phase = 0.0f;
    }
    animationId = -1;
    if (actor && animation) {
        // The slot is found by address; an animation not in this actor's list, or null, leaves the
        // tab closed.
        for (size_t i = 0; i < actor->animations.size(); ++i) {
            if (&actor->animations[i] != animation) continue;
            animation->speed = 0.0f;
            animation->phase = 0.0f;
            animationId = static_cast<int32_t>(i);
        }
    }
    // Opening always starts at frame 0 with no part selected and no drag.
    frame = 0;
    selectedPartId = -1;
    dragMode = 0;
    if (actor) actor->poseFlag = 1;
}

void AnimTabState::closeAnimation(Actor* actor) {
    openAnimation(actor, nullptr);
}

// Resets only the tab and leaves the actor's animations untouched; show uses it when the open id
// no longer names a slot.
void AnimTabState::clear() {
    animationId = -1;
    selectedPartId = -1;
    dragMode = 0;
}

void AnimTabState::openAnimationById(Actor* actor, int32_t id) {
    if (!actor) return;
    for (Animation& animation : actor->animations) {
        // Matches the stored index, not the position, and skips deleted slots; when nothing
        // matches, the tab stays as it was.
        if (animation.index != id || animation.deleted) continue;
        openAnimation(actor, &animation);
        return;
    }
}
