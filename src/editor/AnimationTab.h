#pragma once
// The anim tab of the object panel: the object's keyframe animations, their list, the frame
// editor and the part handles. Main thread only.
//
// "Add Animation" adds one after the last used slot (the first an actor gets is named
// "default"). The open animation's id changes within 0..127: into a used slot the two
// swap, past the end the list grows with deleted slots. "Clone" copies it into a new slot,
// "Delete" marks it deleted with its tracks emptied. Play and Loop run it at play speed 20,
// Stop rewinds every animation of the actor. The length stays within 1..512; shortening
// drops the keyframes past the end. Timeline cells drag keyframes (Animation::moveKeyframe);
// a field edit inserts the keyframe interpolated first; "Clear frame" at frame 0 resets the
// first keyframe while others exist. In the view a part is picked by its pivot and dragged
// (within 48 pixels) or turned (outside, 22.5 degree steps with Ctrl) on its keyframe at
// the frame, the keyframe at frame 0 inserted first. Each change that takes an undo
// snapshot takes one.
//
// The open animation is held by its id (an animation's id is its slot index), never by a
// pointer: an undo replaces the actor's animation list.
#include <cstdint>
#include <string>

class Actor;
class Animation;
class Editor;

class AnimTabState {
public:
    // One frame of the tab for the actor, on the editor's view; top is the screen y
    // (fraction of the height) of the panel's top edge, below the tab bar.
    void show(Editor& editor, Actor& actor, float top);
    // Makes the animation (of the actor; null: none) the open one. The one open before is
    // stopped and rewound; the new one starts at phase 0 with speed 0, on frame 0, with no
    // part selected; the actor is posed again.
    void openAnimation(Actor* actor, Animation* animation);
    void closeAnimation(Actor* actor);
    // No open animation, no selected part, no drag; the actor is left as it is.
    void clear();
    // The open animation's id, -1 when none is open.
    int32_t getOpenAnimationId() const { return animationId; }
    // Opens the actor's first animation of that id that is not deleted; nothing when there
    // is none.
    void openAnimationById(Actor* actor, int32_t id);

    // The steps of show: the frame editor at (x, y) (screen fractions), the part handles
    // (viewFree: the mouse is not over the panel) and the drag of the selected part.
    void editAnimation(Actor* actor, float x, float y, Editor* editor);
    void drawPartHandles(Actor* actor, Animation* animation, bool viewFree, Editor* editor);
    void dragPart(Editor* editor, Actor* actor);
    // Moves the open animation to the slot of the id: a swap with a used slot, else the
    // list grows with deleted slots and the old slot is left deleted.
    void changeAnimationId(Actor* actor, int32_t id);

    int32_t animationId = -1;  // the open animation; -1 none
    std::string idText;        // the "Change ID" box
    int32_t frame = 0;
    int32_t selectedPartId = -1;  // body-part id whose keyframes are edited; -1 none
    int32_t dragMode = 0;
    float dragStartA = 0.0f;
    float dragStartB = 0.0f;
    int32_t dragFromFrame = 0;
    int32_t dragRow = 0;
};

// The id a "Change ID" text gives: a whole number (anything else 0) within 0..127.
int32_t animTabIdFromText(const std::string& text);
