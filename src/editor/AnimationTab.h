#pragma once
// The anim tab of the object panel: the object's keyframe animations, their list, the frame
// editor and the part handles. For now the open-animation state with its final calls; the
// tab itself draws and changes nothing yet. Main thread only.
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
    // One frame of the tab for the actor; top is the screen y (fraction of the height) of
    // the panel's top edge, below the tab bar.
    void show(Actor* actor, float top, Editor* editor);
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
