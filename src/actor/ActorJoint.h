#pragma once
// Building the Box2D joints of an actor's joint records (ActorJoint, ActorRecords.h). A
// record lives in its actor's `joints` list; the Box2D joints made from it carry the
// record's address as user data, so they can be found again among the body's joint edges.
// The record operations that are Actor members (addJoint, removeJoint, ...) are in
// ActorJoint.cpp as well. Main thread only.
#include <cstdint>

class Actor;

// Builds the Box2D joint of record `index`. True when the record is to be kept (built,
// waiting for a hidden or body-less actor, or built from the partner's side); false for a
// broken record (its partner is gone or is the actor itself), which is logged.
bool actorCreateJoint(Actor* actor, int32_t index);
// Rebuilds record `index`: an actor without a body rebuilds its whole physics; otherwise
// the record's Box2D joints are destroyed and made again.
void actorUpdateJoint(Actor* actor, int32_t index);
