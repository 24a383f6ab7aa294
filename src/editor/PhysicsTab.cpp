// The physics tab of the object panel (see PhysicsTab.h): the shape and body settings, the
// attaches, the joints with their properties and anchor handles, and the shape's size handles.
#include "editor/PhysicsTab.h"

#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorJoint.h"
#include "editor/Editor.h"
#include "editor/EditorPalette.h"
#include "editor/EditorUndoRecord.h"
#include "editor/ModalPickers.h"
#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/TextHelpers.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/VectorMath.h"
#include "world/World.h"

namespace {

constexpr float kPhysicsPi = 3.14159265358979f;
constexpr float kPhysicsTwoPi = 2.0f * kPhysicsPi;
constexpr int kPhysicsFont = 0;
constexpr int kPhysicsDeleteKey = 0x2E;
constexpr uint32_t kGaugeFill = editorpalette::kLightGrey;
constexpr uint32_t kShapeBlue = editorpalette::kBlue;
constexpr uint32_t kAttachCyan = editorpalette::kCyan;
constexpr uint32_t kLowerLimitGreen = 0xFF00FF00;
constexpr uint32_t kDialGreen = 0xFF008000;
// A joint record keeps the other actor's id in 16 bits.
constexpr int32_t kLargestJointPartner = 65535;

// A function-local static shared by every call. It stays empty, and runPicker uses the world
// object picker, until setPhysicsTabPickerForTests stores one.
PhysicsTabPicker& testPicker() {
    static PhysicsTabPicker picker;
    return picker;
}

// Line colours per joint kind. Weld and any other kind fall to the default yellow; a selected
// joint is drawn white instead.
uint32_t jointColour(int32_t kind) {
    switch (kind) {
    case JointDistance: return 0xFF00FFFF;
    case JointRevolute: return 0xFFFF00FF;
    case JointNoCollision: return 0xFF00FF00;
    default: return 0xFFFFFF00;
    }
}

// Every owning record of the world in enumeration order.
std::vector<EnumeratedJoint> enumerateJoints(const World& world) {
    // Each joint is stored twice, on its owner and as a mirror on its partner. Only owners
    // (builtByPartner zero) are listed, so each joint gets one number: its position in this list,
    // walked in world.actors order. Adding or removing a joint can shift later numbers.
    std::vector<EnumeratedJoint> list;
    for (const Actor* actor : world.actors) {
        if (!actor) continue;
        // A null slot in world.actors is skipped and adds nothing to the numbering.
        for (size_t i = 0; i < actor->joints.size(); ++i)
            if (!actor->joints[i]->builtByPartner) list.push_back({actor->id, static_cast<int32_t>(i)});
    }
    return list;
}

// Maps an enumerated entry back to its record. It is null when the owner is gone, the index is
// negative or past the list, or the slot now holds a mirror.
ActorJoint* recordOf(World& world, const EnumeratedJoint& joint) {
    Actor* owner = world.getActor(joint.ownerId);
    if (!owner || joint.index < 0 || static_cast<size_t>(joint.index) >= owner->joints.size()) return nullptr;
    ActorJoint* record = owner->joints[static_cast<size_t>(joint.index)];
    return record->builtByPartner ? nullptr : record;
}

// Actor-local point to world space through the actor's world matrix, so rotation and position both
// apply; z is 0 in local space.
vmath::Vector3 localToWorld(Actor& actor, float localX, float localY) {
    return vmath::transformCoord(vmath::Vector3{localX, localY, 0.0f}, actor.getWorldMatrix());
}

// The inverse of localToWorld, used to store a dragged world point as a local anchor.
vmath::Vector3 worldToLocal(Actor& actor, vmath::Vector3 p) {
    return vmath::transformCoord(p, vmath::inverse(actor.getWorldMatrix()));
}

// The frame's layout helpers: pixels and screen fractions.
struct TabLayout {
    // Bundles the view with its pixel size so px and py turn pixel offsets into screen fractions.
    // For example, px(10) on a 1000-wide view is 0.01.
    View& v;
    float w;
    float h;
    float px(float pixels) const { return pixels / w; }
    float py(float pixels) const { return pixels / h; }
    // onRelease selects whether the button fires on release instead of press. The add-joint
    // buttons pass true so the picker they open never sees the press.
    bool button(float x1, float y1, float x2, float y2, const std::string& label, uint32_t fill,
                bool onRelease = false) const {
        return v.textButton(x1, y1, x2, y2, label, kPhysicsFont, onRelease, fill, true, false, editorpalette::kBlack,
                            std::string(), editorpalette::kBlack);
    }
    void text(float x, float y, const std::string& label) const {
        v.drawText(x, y, label, kPhysicsFont, false, false, editorpalette::kBlack, 0);
    }
};

// The 0.006-wide square handle around a screen point: true when it was pressed this frame.
bool jointHandle(Editor* editor, const TabLayout& l, float x, float y, uint32_t colour) {
    const float halfX = 0.003f;
    // The half height is scaled by the aspect ratio so the handle looks square on screen.
    const float halfY = 0.003f * l.v.getAspect();
    l.v.drawRect(x - halfX, y - halfY, x + halfX, y + halfY, colour, colour);
    if (!l.v.isMouseOver(x - halfX, y - halfY, x + halfX, y + halfY)) return false;
    // Hovering alone marks the pointer as taken. Only a press this frame reports true.
    editor->pointerFree = false;
    return l.v.wasMousePressed();
}

// The record at the index of the owner's joint list; null past its end.
ActorJoint* jointAt(Actor& owner, int32_t index) {
    // A negative index converts to a huge size_t and also yields null, so callers need only the
    // null check.
    return static_cast<size_t>(index) < owner.joints.size() ? owner.joints[static_cast<size_t>(index)] : nullptr;
}

// A distance joint's length and its "Resume force" slider.
void showDistanceJointProperties(Editor* editor, const TabLayout& l, Actor& owner, ActorJoint& joint, float x0,
                                 float& y0) {
    // The shown length is measured between the two anchors in world space, not read from
    // lengthOrAngle. It is 0 when the partner actor no longer exists.
    Actor* other = editor->world->getActor(joint.partnerId);
    float length = 0.0f;
    if (other) {
        const vmath::Vector3 a = localToWorld(owner, joint.anchorAX, joint.anchorAY);
        const vmath::Vector3 b = localToWorld(*other, joint.anchorBX, joint.anchorBY);
        length = std::hypot(a.x - b.x, a.y - b.y);
    }
    l.text(x0, y0, "Length: " + floatToString(length));
    y0 += 0.02f;
    l.text(x0, y0, "Resume force:");
    y0 += 0.02f;
    // The slider edits a copy. The record changes only when the slider reports a change, after the
    // undo snapshot is taken.
    float force = joint.frequency;
    if (l.v.floatSliderField(x0, y0, x0 + 0.2f, y0 + 0.02f, force, 0.0f, 100.0f, false)) {
        editor->recordUndo(kUndoChanged, &owner, 1.0f);
        joint.frequency = force;
        // A resume force and a motor speed are kept exclusive: setting one zeroes the other here
        // and in showRotateForce.
        joint.motorSpeed = 0.0f;
        ActorRecreatePhysics(&owner);
    }
    y0 += 0.03f;
}

// A rotate joint's "Enable limits" or "Disable limits" and, while limited, the gauge whose
// drag opens the limits symmetrically; false when the joint is gone.
bool showJointLimits(Editor* editor, const TabLayout& l, Actor& owner, int32_t index, float& x0, float& y0) {
    View& v = l.v;
    ActorJoint* joint = jointAt(owner, index);
    if (!joint) return false;
    // Equal lower and upper angles mean the joint is unlimited. Enabling starts at ±0.5 radians;
    // disabling sets both to 0.
    if (joint->lowerAngle == joint->upperAngle) {
        if (l.button(x0, y0, x0 + 0.1f, y0 + 0.02f, "Enable limits", editorpalette::kButtonFill)) {
            editor->recordUndo(kUndoChanged, &owner, 0.0f);
            joint->lowerAngle = -0.5f;
            joint->upperAngle = 0.5f;
            ActorRecreatePhysics(&owner);
        }
        y0 += 0.03f;
        return true;
    }
    if (l.button(x0, y0, x0 + 0.1f, y0 + 0.02f, "Disable limits", editorpalette::kButtonFill)) {
        editor->recordUndo(kUndoChanged, &owner, 0.0f);
        joint->lowerAngle = joint->upperAngle = 0.0f;
        ActorRecreatePhysics(&owner);
    }
    // The record is fetched again after each physics rebuild. Any reference taken before the
    // rebuild is not used past it.
    joint = jointAt(owner, index);
    if (!joint) return false;
    const float gx1 = x0 + 0.11f, gx2 = x0 + 0.15f;
    // The gauge is 0.04 wide with its height scaled by the aspect ratio. gx1 + 0.02 below is
    // therefore its centre x, cx.
    const float gy1 = y0, gy2 = y0 + 0.04f * v.getAspect();
    v.drawRect(gx1, gy1, gx2, gy2, 0, kGaugeFill);
    const float cx = (gx1 + gx2) * 0.5f, cy = (gy1 + gy2) * 0.5f;
    if (v.isMouseDown() && v.isMouseOver(gx1, gy1, gx2, gy2)) {
        editor->recordUndo(kUndoChanged, &owner, 1.0f);
        const float mx = v.getMouseX(), my = v.getMouseY();
        // The angle from the centre to the mouse plus pi/2, clamped to 0.05..pi and applied as ±t.
        // For example, the mouse at cx with my < cy gives atan2(positive, 0) = pi/2, so t = pi and
        // the limits open fully. The mouse at cy to the left of cx gives atan2(0, positive) = 0,
        // so t = pi/2.
        float t = std::atan2(cy - my, gx1 + 0.02f - mx) + kPhysicsPi / 2.0f;
        if (t > kPhysicsPi) t = kPhysicsPi;
        if (t < 0.05f) t = 0.05f;
        joint->lowerAngle = -t;
        joint->upperAngle = t;
        ActorRecreatePhysics(&owner);
        joint = jointAt(owner, index);
        if (!joint) return false;
    }
    const float halfHeight = (gy2 - gy1) * 0.5f;
    // Angle 0 points along +y from the centre. The lower limit is drawn green and the upper black,
    // mirrored about that axis.
    v.drawLine(cx, cy, cx + 0.02f * std::sin(joint->lowerAngle), cy + halfHeight * std::cos(joint->lowerAngle),
               kLowerLimitGreen, 0.001f);
    v.drawLine(cx, cy, cx + 0.02f * std::sin(joint->upperAngle), cy + halfHeight * std::cos(joint->upperAngle),
               editorpalette::kBlack, 0.001f);
    y0 += (gy2 - gy1) + 0.01f;
    x0 = 0.01f;
    return true;
}

// The target angle of a sprung rotate joint: its field in degrees and its dial (Ctrl: steps
// of pi/8); false when the joint is gone.
bool showSpringAngle(Editor* editor, const TabLayout& l, Actor& owner, int32_t index, float x0, float y0) {
    View& v = l.v;
    ActorJoint* joint = jointAt(owner, index);
    if (!joint) return false;
    // springAngle is stored in radians; the field shows degrees (0 to 360) and converts back on
    // change.
    float degrees = joint->springAngle * 57.295776f;
    if (v.floatSliderField(x0, y0 + l.py(25.0f), x0 + l.px(200.0f), y0 + l.py(45.0f), degrees, 0.0f, 360.0f,
                           false)) {
        editor->recordUndo(kUndoChanged, &owner, 1.0f);
        joint->springAngle = degrees / 180.0f * kPhysicsPi;
        ActorRecreatePhysics(&owner);
        joint = jointAt(owner, index);
        if (!joint) return false;
    }
    const float dx1 = x0 + l.px(210.0f), dx2 = x0 + l.px(274.0f);
    const float dy1 = y0, dy2 = y0 + l.py(64.0f);
    v.drawRect(dx1, dy1, dx2, dy2, 0, kGaugeFill);
    const float cx = (dx1 + dx2) * 0.5f, cy = (dy1 + dy2) * 0.5f;
    if (v.isMouseDown() && v.isMouseOver(dx1, dy1, dx2, dy2)) {
        editor->recordUndo(kUndoChanged, &owner, 1.0f);
        // The dial's angle comes from the mouse's offset from the dial centre, with the sign
        // flipped.
        float a = -std::atan2(cy - v.getMouseY(), cx - v.getMouseX());
        // Ctrl truncates toward zero to a multiple of pi/8. For example, a = 1.0 gives trunc(2.55)
        // = 2, so the angle becomes pi/4, about 0.785. The loops then wrap the result into 0..2
        // pi.
        if (v.isControlDown()) a = std::trunc(a * 8.0f / kPhysicsPi) * (kPhysicsPi / 8.0f);
        while (a < 0.0f) a += kPhysicsTwoPi;
        while (a > kPhysicsTwoPi) a -= kPhysicsTwoPi;
        joint->springAngle = a;
        ActorRecreatePhysics(&owner);
        joint = jointAt(owner, index);
        if (!joint) return false;
    }
    // The needle is drawn a quarter turn back from the stored angle, 32 pixels long.
    const float dial = joint->springAngle - kPhysicsPi / 2.0f;
    v.drawLine(cx, cy, cx + l.px(32.0f) * std::sin(dial), cy + l.py(32.0f) * std::cos(dial), kDialGreen, 0.001f);
    return true;
}

// A rotate joint's "Resume force" slider and, while it is on, its target angle; false when
// the joint is gone.
bool showResumeForce(Editor* editor, const TabLayout& l, Actor& owner, int32_t index, float& x0, float& y0) {
    ActorJoint* joint = jointAt(owner, index);
    if (!joint) return false;
    l.text(x0, y0, "Resume force:");
    y0 += 0.02f;
    float force = joint->frequency;
    if (l.v.floatSliderField(x0, y0, x0 + l.px(200.0f), y0 + l.py(20.0f), force, 0.0f, 100.0f, false)) {
        editor->recordUndo(kUndoChanged, &owner, 1.0f);
        joint->frequency = force;
        joint->motorSpeed = 0.0f;
        ActorRecreatePhysics(&owner);
        joint = jointAt(owner, index);
        if (!joint) return false;
    }
    // A zero resume force means no spring, so no target angle is shown and only the standard 0.03
    // advance follows.
    if (joint->frequency <= 0.0f) {
        y0 += 0.03f;
        return true;
    }
    if (!showSpringAngle(editor, l, owner, index, x0, y0)) return false;
    // The dial is 64 pixels tall. Afterwards x0 returns to the left margin (0.01) for the next
    // row.
    y0 += l.py(64.0f) + 0.01f;
    x0 = 0.01f;
    return true;
}

// A rotate joint's motor: 17 squares from -8 to 8, the current one white.
void showRotateForce(Editor* editor, const TabLayout& l, Actor& owner, int32_t index, float x0, float& y0) {
    ActorJoint* joint = jointAt(owner, index);
    if (!joint) return;
    l.text(x0, y0, "Rotate force:");
    y0 += 0.02f;
    // Squares 1/68 wide, so the 17 cover 0.25 of the screen. Index i stands for the motor speed i
    // - 8.
    for (int i = 0; i <= 16; ++i) {
        // The square counts as current only when motorSpeed is exactly a whole value from -8 to 8.
        // A spring joint's speed of 0 marks the middle one.
        const bool current = static_cast<float>(i) == joint->motorSpeed + 8.0f;
        // The green level grows with distance from the middle: i = 0 and i = 16 give 248, and i =
        // 8 gives 0 (black).
        const uint32_t green = static_cast<uint32_t>(std::abs(i - 8) * 31);
        const uint32_t fill = current ? editorpalette::kWhite : (0xFF000000u | (green << 8));
        if (l.v.iconButton(x0 + static_cast<float>(i) / 68.0f, y0, x0 + static_cast<float>(i + 1) / 68.0f,
                           y0 + 0.02f, nullptr, fill, false, "Rotate force " + std::to_string(i - 8))) {
            editor->recordUndo(kUndoChanged, &owner, 0.0f);
            joint->motorSpeed = static_cast<float>(i - 8);
            // Choosing a motor speed zeroes the resume force, so the spring and its target angle
            // disappear.
            joint->frequency = 0.0f;
            ActorRecreatePhysics(&owner);
            joint = jointAt(owner, index);
            if (!joint) return;
        }
    }
    y0 += 0.03f;
}

// The properties of the selected joint at (x0, y0); y0 moves below them.
void showJointProperties(Editor* editor, const TabLayout& l, Actor& owner, int32_t index, float& x0, float& y0) {
    // Distance joints show their length and resume force. Rotate joints show limits, then resume
    // force, then motor, and stop at the first step that finds the record gone. Other kinds show
    // nothing.
    ActorJoint* joint = jointAt(owner, index);
    if (!joint) return;
    if (joint->kind == JointDistance) {
        showDistanceJointProperties(editor, l, owner, *joint, x0, y0);
        return;
    }
    if (joint->kind != JointRevolute) return;
    if (!showJointLimits(editor, l, owner, index, x0, y0)) return;
    if (!showResumeForce(editor, l, owner, index, x0, y0)) return;
    showRotateForce(editor, l, owner, index, x0, y0);
}

// The rotate joint laid out again around `anchor`: anchors and a reference angle brought
// into 0..2 pi by whole turns (an angle between -pi/2 and 0 stays).
void layOutRevolute(ActorJoint& joint, b2Body* ownerBody, b2Body* otherBody, b2Vec2 anchor) {
    // b2RevoluteJointDef::Initialize converts the world anchor into each body's local frame and
    // takes the bodies' angle difference as the reference angle.
    b2RevoluteJointDef def;
    def.Initialize(ownerBody, otherBody, anchor);
    joint.anchorAX = def.localAnchorA.x;
    joint.anchorAY = def.localAnchorA.y;
    joint.anchorBX = def.localAnchorB.x;
    joint.anchorBY = def.localAnchorB.y;
    float angle = def.referenceAngle;
    // For negative angles the code adds whole turns by trunc(angle * 2 / pi). For example, -1
    // gives trunc(-0.64) = 0 and stays, while -2 gives trunc(-1.27) = -1 and becomes about 4.28.
    if (angle < 0.0f) angle -= kPhysicsTwoPi * std::trunc(angle * 2.0f / kPhysicsPi);
    if (angle > kPhysicsTwoPi) angle -= kPhysicsTwoPi * std::trunc(angle / kPhysicsTwoPi);
    joint.lengthOrAngle = angle;
}

// A weld is always laid out at the midpoint of the two actors' positions, whatever point is
// dragged.
void layOutWeld(ActorJoint& joint, Actor& owner, Actor& other) {
    b2WeldJointDef def;
    def.Initialize(owner.body, other.body, b2Vec2(0.5f * (owner.x + other.x), 0.5f * (owner.y + other.y)));
    joint.anchorAX = def.localAnchorA.x;
    joint.anchorAY = def.localAnchorA.y;
    joint.anchorBX = def.localAnchorB.x;
    joint.anchorBY = def.localAnchorB.y;
    joint.lengthOrAngle = def.referenceAngle;
}

// A frame of a dragged anchor handle of the joint.
void dragJointAnchor(Editor* editor, const TabLayout& l, PhysicsTabState& state, Actor& shown, Actor& owner,
                     int32_t index) {
    View& v = l.v;
    // Releasing the mouse ends the drag (dragHandle back to 0) without a last update.
    if (v.wasMouseReleased()) {
        state.dragHandle = 0;
        return;
    }
    // The anchor is updated only on frames where the mouse moved and the index still names a
    // record.
    if (!v.hasMouseMoved() || static_cast<size_t>(index) >= owner.joints.size()) return;
    ActorJoint& joint = *owner.joints[static_cast<size_t>(index)];
    Actor* other = editor->world->getActor(joint.partnerId);
    if (!other) return;
    // The mouse is projected at the shown actor's elevation. Ctrl then snaps both coordinates to
    // the editor's grid step.
    vmath::Vector3 p = v.screenToWorld(static_cast<float>(v.mouseX), static_cast<float>(v.mouseY), shown.getElevation());
    if (v.isControlDown()) {
        p.x = static_cast<float>(snapToStep(p.x, editor->gridStep));
        p.y = static_cast<float>(snapToStep(p.y, editor->gridStep));
    }
    // Handle 4 is the owner's end (anchor A) and handle 5 the partner's end (anchor B). drawJoint
    // sets these values.
    const bool ownerEnd = state.dragHandle == 4;
    const auto setDraggedAnchor = [&] {
        Actor& dragged = ownerEnd ? owner : *other;
        const vmath::Vector3 local = worldToLocal(dragged, p);
        (ownerEnd ? joint.anchorAX : joint.anchorBX) = local.x;
        (ownerEnd ? joint.anchorAY : joint.anchorBY) = local.y;
    };
    switch (joint.kind) {
    case JointDistance: {
        // A distance joint's length becomes the world distance from the dragged point to the
        // other, unmoved anchor, so dragging one end changes the rest length.
        const vmath::Vector3 fixed = ownerEnd ? localToWorld(*other, joint.anchorBX, joint.anchorBY)
                                              : localToWorld(owner, joint.anchorAX, joint.anchorAY);
        joint.lengthOrAngle = std::hypot(p.x - fixed.x, p.y - fixed.y);
        setDraggedAnchor();
        break;
    }
    case JointNoCollision: setDraggedAnchor(); break;
    case JointWeld:
        // Weld and rotate joints need both physics bodies to be laid out again. Without them the
        // record stays but physics is still rebuilt below.
        if (owner.body && other->body) layOutWeld(joint, owner, *other);
        break;
    case JointRevolute:
        // Both ends of a rotate joint move to the mouse point together.
        if (owner.body && other->body) layOutRevolute(joint, owner.body, other->body, b2Vec2(p.x, p.y));
        break;
    default: break;
    }
    // Each updating frame of the drag rebuilds the owner's physics from the edited record.
    ActorRecreatePhysics(&owner);
}

// One joint in the world: its line, its handles and, while selected, the anchor drag.
void drawJoint(Editor* editor, const TabLayout& l, PhysicsTabState& state, Actor& shown, int32_t number,
               const EnumeratedJoint& entry, bool anySelected) {
    View& v = l.v;
    World& world = *editor->world;
    Actor* owner = world.getActor(entry.ownerId);
    ActorJoint* joint = recordOf(world, entry);
    if (!owner || !joint) return;
    Actor* other = world.getActor(joint->partnerId);
    if (!other) return;
    vmath::Vector3 a, b;
    // No-collision joints have no anchors, so their line joins the two actor centres at the shown
    // actor's elevation.
    if (joint->kind == JointNoCollision) {
        a = vmath::Vector3{owner->x, owner->y, shown.getElevation()};
        b = vmath::Vector3{other->x, other->y, shown.getElevation()};
    } else {
        a = localToWorld(*owner, joint->anchorAX, joint->anchorAY);
        // A rotate joint's B end is drawn at its A anchor, so both handles sit on the same point.
        b = joint->kind == JointRevolute ? a : localToWorld(*other, joint->anchorBX, joint->anchorBY);
    }
    const float ax = v.worldToScreenX(a), ay = v.worldToScreenY(a);
    const float bx = v.worldToScreenX(b), by = v.worldToScreenY(b);
    const bool selected = number == state.selectedJoint;
    const uint32_t colour = selected ? editorpalette::kWhite : jointColour(joint->kind);
    v.drawLine(ax, ay, bx, by, colour, 0.003f);
    // A click on the line selects the joint only when no joint was selected as the frame began.
    // The handles below select regardless.
    if (!anySelected && v.isLineClicked(ax, ay, bx, by)) state.selectedJoint = number;
    // Pressing a handle selects the joint, starts the anchor drag for that end and takes an undo
    // snapshot of the owner before anything moves.
    if (jointHandle(editor, l, ax, ay, colour)) {
        state.selectedJoint = number;
        state.dragHandle = 4;
        editor->recordUndo(kUndoChanged, owner, 0.0f);
    }
    if (jointHandle(editor, l, bx, by, colour)) {
        state.selectedJoint = number;
        state.dragHandle = 5;
        editor->recordUndo(kUndoChanged, owner, 0.0f);
    }
    // The drag continues each frame until the mouse is released, as long as this joint stays
    // selected.
    if (state.selectedJoint == number && (state.dragHandle == 4 || state.dragHandle == 5))
        dragJointAnchor(editor, l, state, shown, *owner, entry.index);
}

// A picker set for tests answers instead of the world object picker. Otherwise terrain and objects
// are pickable, items and lights are not, and bodyOnly restricts the choice to actors with a
// physics body.
int32_t runPicker(Editor* editor, int32_t currentId, bool bodyOnly) {
    if (testPicker()) return testPicker()(editor, currentId, true, true, bodyOnly);
    return pickWorldActor(editor, currentId, true, true, false, false, bodyOnly);
}

}  // namespace

// Drops the attach and joint selections. dragHandle is left as it is.
void PhysicsTabState::reset() {
    selectedAttach = -1;
    selectedJoint = -1;
}

void setPhysicsTabPickerForTests(PhysicsTabPicker picker) {
    testPicker() = std::move(picker);
}

bool findEnumeratedJoint(const World& world, int32_t number, EnumeratedJoint& found) {
    if (number < 0) return false;
    // The numbering is rebuilt on each call, so the number refers to the world's joints as they
    // are now.
    const std::vector<EnumeratedJoint> list = enumerateJoints(world);
    if (static_cast<size_t>(number) >= list.size()) return false;
    found = list[static_cast<size_t>(number)];
    return true;
}

// The actor with the higher id owns the joint and the other gets the mirror. It returns false,
// adding nothing, for a missing or negative pick, the shown actor itself, a body-less pick for a
// kind that needs bodies, or an id above 65535.
bool addJointToPicked(Editor* editor, PhysicsTabState& state, Actor* shown, PhysicsTabJoint kind, int32_t pickedId) {
    if (!editor || !editor->world || !shown || pickedId < 0) return false;
    World& world = *editor->world;
    Actor* picked = world.getActor(pickedId);
    if (!picked || picked == shown) return false;
    // No-collision joints are the only kind allowed on actors without physics bodies.
    if (kind != PhysicsTabJoint::NoCollision && !picked->body) return false;
    Actor* higher = shown->id > picked->id ? shown : picked;
    Actor* lower = higher == shown ? picked : shown;
    // The higher id is the larger of the two, so checking it alone covers both records' partner
    // ids.
    if (higher->id > kLargestJointPartner) {
        // The mirror could not name its partner: it would join whatever actor the cut id is.
        getGameLog()
            .writeText("No joint between actors ")
            .writeInt(shown->id)
            .writeText(" and ")
            .writeInt(picked->id)
            .writeText(": a joint record holds ids up to 65535\n");
        return false;
    }

    ActorJoint joint;
    switch (kind) {
    case PhysicsTabJoint::Distance: {
        if (!higher->body || !lower->body) return false;
        b2DistanceJointDef def;
        // The distance joint's anchors are the two actors' positions, and its rest length is the
        // distance between them as computed by Box2D.
        def.Initialize(higher->body, lower->body, b2Vec2(higher->x, higher->y), b2Vec2(lower->x, lower->y));
        joint.kind = JointDistance;
        joint.anchorAX = def.localAnchorA.x;
        joint.anchorAY = def.localAnchorA.y;
        joint.anchorBX = def.localAnchorB.x;
        joint.anchorBY = def.localAnchorB.y;
        joint.lengthOrAngle = def.length;
        // New distance joints start with a resume force of 10.
        joint.frequency = 10.0f;
        break;
    }
    case PhysicsTabJoint::Rotate: {
        // The higher actor's physics is rebuilt before the body check, and the rotate joint is
        // then anchored at the actors' midpoint.
        ActorRecreatePhysics(higher);
        if (!higher->body || !lower->body) return false;
        joint.kind = JointRevolute;
        b2RevoluteJointDef def;
        def.Initialize(higher->body, lower->body, b2Vec2(0.5f * (higher->x + lower->x), 0.5f * (higher->y + lower->y)));
        joint.anchorAX = def.localAnchorA.x;
        joint.anchorAY = def.localAnchorA.y;
        joint.anchorBX = def.localAnchorB.x;
        joint.anchorBY = def.localAnchorB.y;
        joint.lengthOrAngle = def.referenceAngle;
        break;
    }
    case PhysicsTabJoint::NoCollision: joint.kind = JointNoCollision; break;
    case PhysicsTabJoint::Attach:
        if (!higher->body || !lower->body) return false;
        joint.kind = JointWeld;
        layOutWeld(joint, *higher, *lower);
        break;
    }

    // The owner record names the lower actor and the mirror names the higher one. builtByPartner
    // marks the mirror, which enumerateJoints skips.
    joint.partnerId = static_cast<uint16_t>(lower->id);
    joint.builtByPartner = 0;
    higher->addJointRecord(joint);
    // The new record is the last in the owner's list, and its index is kept to find its number
    // afterwards.
    const int32_t ownerIndex = static_cast<int32_t>(higher->joints.size()) - 1;
    ActorJoint mirror = joint;
    mirror.partnerId = static_cast<uint16_t>(higher->id);
    mirror.builtByPartner = 1;
    lower->addJointRecord(mirror);
    // Only the no-collision and attach kinds rebuild the owner's physics here.
    if (kind == PhysicsTabJoint::NoCollision || kind == PhysicsTabJoint::Attach) ActorRecreatePhysics(higher);

    // The new joint's own number (a rebuild drops only broken records, never this one).
    const std::vector<EnumeratedJoint> list = enumerateJoints(world);
    // -1 remains when the new record cannot be found in the fresh numbering.
    state.selectedJoint = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].ownerId == higher->id && list[i].index == ownerIndex) state.selectedJoint = static_cast<int32_t>(i);
    return true;
}

void drawPhysicsShapeOutline(View& v, Actor* actor) {
    if (!actor) return;
    // shapeWidth and shapeHeight are used as half extents for rectangles, and shapeWidth as the
    // radius for circles.
    const float hw = actor->shapeWidth, hh = actor->shapeHeight;
    const auto screen = [&](vmath::Vector3 p, float& sx, float& sy) {
        sx = v.worldToScreenX(p);
        sy = v.worldToScreenY(p);
    };
    if (actor->shapeKind == ShapeRectangle) {
        // The first corner is repeated at the end so four segments close the outline. Corners pass
        // through the world matrix and so follow the actor's rotation.
        const float corners[5][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}, {-hw, -hh}};
        for (int i = 0; i < 4; ++i) {
            float x1, y1, x2, y2;
            screen(localToWorld(*actor, corners[i][0], corners[i][1]), x1, y1);
            screen(localToWorld(*actor, corners[i + 1][0], corners[i + 1][1]), x2, y2);
            v.drawLine(x1, y1, x2, y2, kShapeBlue, 0.0f);
        }
    } else if (actor->shapeKind == ShapeCircle) {
        // 16 steps of pi/8 make a full turn. The circle is drawn around the actor's position at
        // its elevation, without its rotation.
        const float step = 0.3926991f;
        const float elevation = actor->getElevation();
        for (int i = 0; i < 16; ++i) {
            const float t1 = step * static_cast<float>(i), t2 = step * static_cast<float>(i + 1);
            float x1, y1, x2, y2;
            screen(vmath::Vector3{actor->x + hw * std::cos(t1), actor->y + hw * std::sin(t1), elevation}, x1, y1);
            screen(vmath::Vector3{actor->x + hw * std::cos(t2), actor->y + hw * std::sin(t2), elevation}, x2, y2);
            v.drawLine(x1, y1, x2, y2, kShapeBlue, 0.0f);
        }
    }
}

void dragShapeHandles(Editor* editor, Actor* actor, PhysicsTabState& state) {
    if (!editor || !actor || !editor->view) return;
    View& v = *editor->view;
    struct Handle {
        float localX, localY;
        int32_t kind;
    };
    std::vector<Handle> handles;
    // Rectangle handles sit on the local +y and +x axes at the half extents (kinds 2 and 3). A
    // circle's single handle sits on +y at the radius (kind 1). Other shapes get none.
    if (actor->shapeKind == ShapeRectangle) {
        handles.push_back({0.0f, actor->shapeHeight, 2});
        handles.push_back({actor->shapeWidth, 0.0f, 3});
    } else if (actor->shapeKind == ShapeCircle) {
        handles.push_back({0.0f, actor->shapeWidth, 1});
    }
    const float halfX = 0.0015f, halfY = 0.0015f * v.getAspect();
    for (const Handle& handle : handles) {
        const vmath::Vector3 p = localToWorld(*actor, handle.localX, handle.localY);
        const float sx = v.worldToScreenX(p), sy = v.worldToScreenY(p);
        v.drawRect(sx - halfX, sy - halfY, sx + halfX, sy + halfY, kShapeBlue, kShapeBlue);
        if (!v.isMouseOver(sx - halfX, sy - halfY, sx + halfX, sy + halfY)) continue;
        editor->pointerFree = false;
        // Pressing a handle takes an undo snapshot before its drag starts.
        if (v.wasMousePressed()) {
            editor->recordUndo(kUndoChanged, actor, 0.0f);
            state.dragHandle = handle.kind;
        }
    }
    // Only kinds 1 to 3 are shape drags. The joint anchor values 4 and 5 are left to
    // dragJointAnchor.
    if (state.dragHandle < 1 || state.dragHandle > 3) return;
    const vmath::Vector3 m =
        v.screenToWorld(static_cast<float>(v.mouseX), static_cast<float>(v.mouseY), actor->getElevation());
    // The new size is the distance from the actor's centre to the mouse. For example, a mouse 3
    // units away makes the dragged half extent or radius 3.
    float d = std::hypot(m.x - actor->x, m.y - actor->y);
    // Ctrl snaps the size to half the grid step.
    if (v.isKeyDown(keys::kControl)) d = static_cast<float>(snapToStep(d, editor->gridStep * 0.5));
    // Kind 2 sets the half height and kind 3 the half width. A circle sets both sizes to the
    // radius.
    if (state.dragHandle == 2) actor->setShapeSize(actor->shapeWidth, d);
    else if (state.dragHandle == 3) actor->setShapeSize(d, actor->shapeHeight);
    else actor->setShapeSize(d, d);
    // The size is applied on the release frame too, then the drag ends.
    if (v.wasMouseReleased()) state.dragHandle = 0;
}

namespace {

// The panel; a selected joint or attach holds the mouse and the right button, whose release
// drops the selection.
void holdPanelMouse(Editor& editor, View& v, PhysicsTabState& state, float top) {
    // The panel covers the left 0.3 of the screen from the tab bar down.
    v.drawRect(0.0f, top, 0.3f, 1.0f, editorpalette::kBlack, editorpalette::kPanelFill);
    if (v.isMouseOver(0.0f, top, 0.3f, 1.0f)) editor.pointerFree = false;
    // While a joint or attach is selected, the whole screen's pointer is taken and the editor is
    // not allowed to release its selection. Only a right-button release clears the panel's
    // selections.
    if (state.selectedJoint < 0 && state.selectedAttach < 0) return;
    editor.pointerFree = false;
    editor.selectionReleaseAllowed = false;
    if (v.isRightButtonReleased()) state.selectedAttach = state.selectedJoint = -1;
}

// The shape buttons: none, rectangle, circle (the half-width for both sizes).
void showShapeButtons(Editor& editor, const TabLayout& l, Actor& actor, float x0, float y0) {
    l.text(x0, y0, "Physics shape:");
    if (l.button(x0 + 0.1f, y0, x0 + 0.14f, y0 + 0.02f, "none", editorpalette::kButtonFill)) {
        editor.recordUndo(kUndoChanged, &actor, 0.0f);
        actor.disablePhysics();
    }
    if (l.button(x0 + 0.14f, y0, x0 + 0.23f, y0 + 0.02f, "rectangle", editorpalette::kButtonFill)) {
        editor.recordUndo(kUndoChanged, &actor, 0.0f);
        // Choosing a rectangle keeps the current sizes, then rebuilds physics.
        actor.makeRectangleShape(actor.shapeWidth, actor.shapeHeight);
        ActorRecreatePhysics(&actor);
    }
    if (l.button(x0 + 0.23f, y0, x0 + 0.28f, y0 + 0.02f, "circle", editorpalette::kButtonFill)) {
        editor.recordUndo(kUndoChanged, &actor, 0.0f);
        // A circle takes the current half width as its radius for both sizes.
        actor.makeCircleShape(actor.shapeWidth, actor.shapeWidth);
        ActorRecreatePhysics(&actor);
    }
}

// Draggable, then the density (0: static), damping and bounciness fields, a dragged value
// one undo step a second.
void showBodySettings(Editor& editor, const TabLayout& l, Actor& actor, float x0, float& y0) {
    View& v = l.v;
    // The row offsets start below the shape buttons; showShapeButtons receives y0 by value and
    // does not advance it.
    y0 += 0.022f;
    if (l.button(x0, y0, x0 + 0.1f, y0 + 0.02f, "Draggable",
                 actor.draggable ? editorpalette::kWhite : editorpalette::kButtonFill)) {
        editor.recordUndo(kUndoChanged, &actor, 0.0f);
        actor.draggable = actor.draggable ? 0 : 1;
    }
    y0 += 0.022f;
    l.text(x0, y0, "Density:");
    // The field shows the effective density, which may differ from any stored value, and writes
    // through setDensity.
    float density = actor.getEffectiveDensity();
    if (v.floatSliderField(x0 + 0.07f, y0, x0 + 0.27f, y0 + 0.02f, density, 0.0f, 500.0f, false)) {
        editor.recordUndo(kUndoChanged, &actor, 1.0f);
        actor.setDensity(density);
    }
    y0 += 0.03f;
    l.text(x0, y0, "Damping:");
    float damping = actor.damping;
    if (v.floatSliderField(x0 + 0.07f, y0, x0 + 0.27f, y0 + 0.02f, damping, 0.0f, 10.0f, false)) {
        editor.recordUndo(kUndoChanged, &actor, 1.0f);
        actor.setDamping(damping);
    }
    y0 += 0.03f;
    l.text(x0, y0, "Bounciness:");
    // Bounciness is stored as a double and edited as a float slider from 0 to 1.
    float bounce = static_cast<float>(actor.getBounciness());
    if (v.floatSliderField(x0 + 0.07f, y0, x0 + 0.27f, y0 + 0.02f, bounce, 0.0f, 1.0f, false)) {
        editor.recordUndo(kUndoChanged, &actor, 1.0f);
        actor.setBounciness(static_cast<double>(bounce));
    }
}

// What the actor collides with: four toggles, each rebuilding the body.
void showCollisionToggles(Editor& editor, const TabLayout& l, Actor& actor, float x0, float& y0) {
    y0 += 0.03f;
    l.text(x0, y0, "Collides With:");
    y0 += 0.02f;
    struct Toggle {
        const char* label;
        uint8_t Actor::*flag;
    };
    // Member pointers let one loop draw and flip each collision flag. Index i places the button at
    // x0 + 0.05 * i.
    const Toggle toggles[] = {{"Bots", &Actor::collideBots},
                              {"Walls", &Actor::collideTerrain},
                              {"Objects", &Actor::collideObjects},
                              {"Player", &Actor::collidePlayer}};
    for (int i = 0; i < 4; ++i) {
        uint8_t& flag = actor.*toggles[i].flag;
        const float left = x0 + 0.05f * static_cast<float>(i);
        if (l.button(left, y0, left + 0.05f, y0 + 0.02f, toggles[i].label,
                     flag ? editorpalette::kWhite : editorpalette::kButtonFill)) {
            editor.recordUndo(kUndoChanged, &actor, 0.0f);
            actor.*toggles[i].flag = flag ? 0 : 1;
            ActorRecreatePhysics(&actor);
        }
    }
}

// The lines to the held actors (a click selects one while no joint is selected) and "Delete
// selected attach"; false when the delete ended the tab's frame.
bool showAttaches(Editor& editor, const TabLayout& l, PhysicsTabState& state, Actor& actor, float x0, float& y0) {
    View& v = l.v;
    World& world = *editor.world;
    y0 += 0.02f;
    const bool jointSelected = state.selectedJoint >= 0;
    for (size_t i = 0; i < actor.attachments.size(); ++i) {
        Actor* held = world.getActor(actor.attachments[i].actorId);
        if (!held) continue;
        const float elevation = actor.getElevation();
        const vmath::Vector3 from{actor.x, actor.y, elevation};
        const vmath::Vector3 to{held->x, held->y, elevation};
        const float x1 = v.worldToScreenX(from), y1 = v.worldToScreenY(from);
        const float x2 = v.worldToScreenX(to), y2 = v.worldToScreenY(to);
        const bool selected = static_cast<int32_t>(i) == state.selectedAttach;
        v.drawLine(x1, y1, x2, y2, selected ? editorpalette::kWhite : kAttachCyan, 0.003f);
        if (!jointSelected && v.isLineClicked(x1, y1, x2, y2)) state.selectedAttach = static_cast<int32_t>(i);
    }
    // The delete button appears only while the selected index still names an attachment.
    if (state.selectedAttach < 0 || static_cast<size_t>(state.selectedAttach) >= actor.attachments.size()) return true;
    if (l.button(x0, y0, x0 + 0.2f, y0 + 0.02f, "Delete selected attach", editorpalette::kButtonFill)) {
        // When the held actor exists, both actors go into one undo step and the held actor
        // detaches itself. Otherwise only this actor's list entry is erased.
        const int32_t heldId = actor.attachments[static_cast<size_t>(state.selectedAttach)].actorId;
        Actor* held = world.getActor(heldId);
        // The held actor's holder link changes as well as this actor's list.
        if (held) editor.recordUndo(kUndoChanged, std::vector<int32_t>{actor.id, heldId}, 0.0f);
        else editor.recordUndo(kUndoChanged, &actor, 0.0f);
        if (held) held->detachFromHolder();
        else actor.attachments.erase(actor.attachments.begin() + state.selectedAttach);
        state.selectedAttach = -1;
        // false tells show to end the frame, since the attachment list and selection just changed.
        return false;
    }
    y0 += l.py(20.0f);
    return true;
}

// Every joint of the world, the selected one's properties and its delete (button, or the
// Delete key while no text box has the keyboard). The shown actor as it is afterwards; null
// when the frame of the tab ends here.
Actor* showJoints(Editor& editor, const TabLayout& l, PhysicsTabState& state, int32_t shownId, float& x0, float& y0) {
    View& v = l.v;
    World& world = *editor.world;
    // The actor is looked up by id rather than kept as a reference, because the joint edits below
    // rebuild physics.
    Actor* actor = world.getActor(shownId);
    y0 += 0.02f;
    const bool jointSelected = state.selectedJoint >= 0;
    // A snapshot of the numbering taken before any edit this frame. A selected number then matches
    // the entry drawn with it.
    const std::vector<EnumeratedJoint> joints = enumerateJoints(world);
    for (size_t n = 0; n < joints.size(); ++n) {
        const int32_t number = static_cast<int32_t>(n);
        // The selected joint's properties and delete button are laid out as the loop reaches it,
        // ahead of drawing its line.
        if (number == state.selectedJoint) {
            Actor* owner = world.getActor(joints[n].ownerId);
            if (owner && recordOf(world, joints[n])) {
                showJointProperties(&editor, l, *owner, joints[n].index, x0, y0);
                // The Delete key removes the joint the same way as the button.
                if (l.button(x0, y0, x0 + 0.2f, y0 + 0.02f, "Delete selected joint", editorpalette::kButtonFill) ||
                    v.isCommandKeyPressed(kPhysicsDeleteKey)) {
                    editor.recordUndo(kUndoChanged, owner, 0.0f);
                    owner->removeJoint(joints[n].index);
                    state.selectedJoint = -1;
                    state.dragHandle = 0;
                    // A delete shifts the numbering of the snapshot, so the rest of the tab's
                    // frame is skipped.
                    return nullptr;
                }
                y0 += l.py(20.0f);
            }
        }
        drawJoint(&editor, l, state, *actor, number, joints[n], jointSelected);
        // A rebuild may have removed the shown actor's broken records, never the actor.
        actor = world.getActor(shownId);
        if (!actor) return nullptr;
    }
    return actor;
}

// The four add buttons, two rows of two so that each label fits. Each opens the world object
// picker on its release, so the picker sees no part of the click. Each click is one undo
// step, taken once the picker answered (the world stands still while it runs): of both
// actors when another actor was picked, since a joint changes both, and kept when
// addJointToPicked refuses the pair; of the shown actor alone for Esc, a click on nothing or
// the actor itself. The shown actor as it is afterwards; null when it is gone.
Actor* showAddJointButtons(Editor& editor, const TabLayout& l, PhysicsTabState& state, Actor* actor, float x0,
                           float y0) {
    World& world = *editor.world;
    // The id is kept so the actor can be found again after the modal picker returns.
    const int32_t shownId = actor->id;
    l.text(x0, y0, "Add joints:");
    y0 += l.py(15.0f);
    struct AddButton {
        const char* label;
        float left, top;  // pixels from (x0, y0)
        PhysicsTabJoint kind;
    };
    // Positions in pixels: the second column starts 130 to the right of the first, the second row
    // 17 below, and each button is 128 by 15.
    const AddButton buttons[] = {{"Distance Joint", 0.0f, 0.0f, PhysicsTabJoint::Distance},
                                 {"Rotate Joint", 130.0f, 0.0f, PhysicsTabJoint::Rotate},
                                 {"No Collision", 0.0f, 17.0f, PhysicsTabJoint::NoCollision},
                                 {"Attach", 130.0f, 17.0f, PhysicsTabJoint::Attach}};
    for (const AddButton& b : buttons) {
        const float bx = x0 + l.px(b.left), by = y0 + l.py(b.top);
        if (!l.button(bx, by, bx + l.px(128.0f), by + l.py(15.0f), b.label, editorpalette::kButtonFill, true))
            continue;
        editor.pointerFree = false;
        // Distance and rotate joints need a body on the picked actor, so the picker only offers
        // such actors for them.
        const bool bodyOnly = b.kind == PhysicsTabJoint::Distance || b.kind == PhysicsTabJoint::Rotate;
        const int32_t picked = runPicker(&editor, shownId, bodyOnly);
        actor = world.getActor(shownId);
        if (!actor) return nullptr;
        Actor* other = world.getActor(picked);
        // Esc with nothing clicked, a click on nothing, or a click on the shown actor records a
        // single-actor step and stops the loop over the buttons.
        if (!other || other == actor) {
            editor.recordUndo(kUndoChanged, actor, 0.0f);
            break;
        }
        // The two-actor snapshot is taken before addJointToPicked, so it is kept even when that
        // call refuses the pair.
        editor.recordUndo(kUndoChanged, std::vector<int32_t>{shownId, picked}, 0.0f);
        addJointToPicked(&editor, state, actor, b.kind, picked);
        return world.getActor(shownId);
    }
    return actor;
}

}  // namespace

void PhysicsTabState::show(Editor& editor, Actor& shown, float top) {
    if (!editor.world || !editor.view) return;
    View& v = *editor.view;
    // The tab's layout uses the view's current pixel size for px and py.
    const TabLayout l{v, static_cast<float>(v.width()), static_cast<float>(v.height())};
    const int32_t shownId = shown.id;
    // The panel and its pointer capture come first, so the controls below draw over the panel.
    holdPanelMouse(editor, v, *this, top);
    float x0 = l.px(10.0f);
    float y0 = top + l.py(7.0f);
    // Rows run in order: shape buttons, body settings, collision toggles, attaches, joints and add
    // buttons. Each takes y0 from the one before.
    showShapeButtons(editor, l, shown, x0, y0);
    showBodySettings(editor, l, shown, x0, y0);
    showCollisionToggles(editor, l, shown, x0, y0);
    // The frame ends early after an attach delete, a joint delete or a missing actor, and from
    // then on only the refreshed actor pointer is used.
    if (!showAttaches(editor, l, *this, shown, x0, y0)) return;
    Actor* actor = showJoints(editor, l, *this, shownId, x0, y0);
    if (!actor) return;
    // The add-joint buttons are offered only while the shown actor has a physics body.
    if (actor->body) actor = showAddJointButtons(editor, l, *this, actor, x0, y0);
    if (!actor) return;
    // The outline and size handles are drawn last, over the joint lines.
    drawPhysicsShapeOutline(v, actor);
    dragShapeHandles(&editor, actor, *this);
}
