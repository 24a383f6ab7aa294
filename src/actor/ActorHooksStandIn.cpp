// The elevation, scene-node and physics operations that the actor's other files call,
// with the least behaviour until their own files take them over (ActorElevation.cpp,
// ActorSceneNodes.cpp, ActorPhysics.cpp). Each definition here is removed when its real
// one is written; nothing else in the actor code changes then.
#include "actor/Actor.h"

// Elevation: for now only the rule of terrain and fixed-elevation actors, for everyone.
float Actor::getElevation() {
    return static_cast<float>(-altitude);
}

void Actor::resetElevationCache() {
    elevationSampleX = elevationSampleY = -1000000000.0f;
    displayElevation = -99999.0f;
    fallSpeed = 0.0f;
}

// Scene nodes: the part's record side (flags, outline copy, pose) without making nodes.
void actor_update_body_part(Actor* actor, BodyPart* part) {
    if (!actor || !part || !actor->nodesEnabled) return;
    actor->changed = 1;
    actor->poseChanged = 1;
    actor->extentFixed = 0;
    if (!part->ownOutline) {
        part->outline = actor->graphicsOutline;
        part->outlineRadius = actor->graphicsOutline.cachedRadius;
    }
    part->posedX = part->x;
    part->posedY = part->y;
    part->posedAngleX = part->angleX;
    part->posedAngleY = part->angleY;
    part->posedAngleZ = part->angleZ;
    for (BodyPart* child : part->children) actor_update_body_part(actor, child);
}

void Actor::rebuildBodyPartNodes() {
    actor_update_body_part(this, rootBodyPart);
}

// Placement of the root node: nothing until the scene side exists.
void Actor::updateTransform(bool force) {
    (void)force;
}

// Physics body: none is built until the physics side exists.
void ActorRecreatePhysics(Actor* actor) {
    (void)actor;
}
