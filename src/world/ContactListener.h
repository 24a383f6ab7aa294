#pragma once
// Box2D's contact callbacks for the world. For now the callbacks do nothing; the contact
// rules (touch lists, collision sounds, one-way filtering) come with the world frame.
// Main thread only (inside b2World::Step).
#include <box2d/b2_world_callbacks.h>

class ContactListener : public b2ContactListener {
public:
    void BeginContact(b2Contact* contact) override { (void)contact; }
    void EndContact(b2Contact* contact) override { (void)contact; }
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override { (void)contact, (void)oldManifold; }
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override { (void)contact, (void)impulse; }
};
