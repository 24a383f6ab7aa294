#pragma once
// The physics tab of the object panel: an object's shape (none, rectangle, circle) and its
// size handles, draggable, density, damping, bounciness, what it collides with, the actors
// it holds, and the joints between actors (distance, rotate, no collision, attach), drawn
// and picked in the view with their anchor handles. Main thread only.
//
// Joints are the actors' joint records (ActorJoint): each joint is kept twice, the owning
// record (builtByPartner 0) by the actor of the higher id and the mirror by the other. The
// tab numbers the owning records world-wide: the actor table by index, each actor's list in
// order. The selection is such a number, never a pointer, so a record that went away (an
// undo, a removal elsewhere) simply selects nothing.
#include <cstdint>
#include <functional>

class Actor;
class Editor;
class View;
class World;

class PhysicsTabState {
public:
    // One frame of the tab for the actor, on the editor's view and world, from the screen y
    // `top` (fraction of the height).
    void show(Editor& editor, Actor& actor, float top);
    // No selected joint and no selected attach.
    void reset();

    int32_t selectedAttach = -1;  // index into the shown actor's attachment list; -1 none
    int32_t selectedJoint = -1;   // number in the world-wide joint enumeration; -1 none
    // The handle being dragged: 0 none, 1 circle radius, 2 rectangle half-height,
    // 3 rectangle half-width, 4 joint anchor on the owning actor, 5 on the other actor.
    int32_t dragHandle = 0;
};

// The actor's rectangle or circle shape in blue at its elevation, drawn on the view (other
// shapes, or no actor: nothing).
void drawPhysicsShapeOutline(View& view, Actor* actor);
// The size handles of the actor's shape and their drag.
void dragShapeHandles(Editor* editor, Actor* actor, PhysicsTabState& state);

// A joint by its number: the owning actor's id and the index in its joint list.
struct EnumeratedJoint {
    int32_t ownerId = -1;
    int32_t index = -1;
};
// The owning record of that number; false (and `found` untouched) when there is none.
bool findEnumeratedJoint(const World& world, int32_t number, EnumeratedJoint& found);

// The joint kinds the tab adds, by their buttons.
enum class PhysicsTabJoint : int32_t { Distance, Rotate, NoCollision, Attach };

// What the add buttons do once the picker answered: the joint between the shown actor and
// the picked one, owned by the higher id. False (nothing added) for no actor, the shown
// actor itself, an actor without a body where one is needed, or an id the records cannot
// hold. On success `state.selectedJoint` names the new joint.
bool addJointToPicked(Editor* editor, PhysicsTabState& state, Actor* shown, PhysicsTabJoint kind, int32_t pickedId);

// The world object picker the add buttons open (the editor, the preselected id, terrain,
// objects, bodies only); tests put an answer in its place. Null: the real picker.
using PhysicsTabPicker = std::function<int32_t(Editor*, int32_t currentId, bool terrain, bool objects, bool bodyOnly)>;
void setPhysicsTabPickerForTests(PhysicsTabPicker picker);
