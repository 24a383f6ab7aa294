#include "world/ContactListener.h"

#include <box2d/box2d.h>

#include <cmath>

#include "actor/Actor.h"
#include "world/World.h"

namespace {

std::function<void(int32_t, float)> soundHook;

// The actor whose id the fixture carries, in the live world; null without an id or an
// actor under it.
Actor* actorOf(b2Fixture* fixture) {
    if (!fixture || !currentWorld) return nullptr;
    const uintptr_t pointer = fixture->GetUserData().pointer;
    if (!pointer) return nullptr;
    return currentWorld->getActor(*reinterpret_cast<const int32_t*>(pointer));
}

// Both actors of the contact, or false when either is missing.
bool actorsOf(b2Contact* contact, Actor*& a, Actor*& b) {
    a = actorOf(contact->GetFixtureA());
    b = actorOf(contact->GetFixtureB());
    return a && b;
}

void markTouching(Actor* a, Actor* b, bool touching) {
    a->setTouching(b->id, touching);
    b->setTouching(a->id, touching);
}

// Velocity of the body at a world point: linear plus angular crossed with the offset
// from the centre of mass.
b2Vec2 velocityAt(const b2Body* body, const b2Vec2& point) {
    return body->GetLinearVelocity() + b2Cross(body->GetAngularVelocity(), point - body->GetWorldCenter());
}

} // namespace

class ContactListener : public b2ContactListener {
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
};

b2ContactListener* newContactListener() { return new ContactListener(); }

void setCollisionSoundHookForTests(std::function<void(int32_t actorId, float speed)> hook) {
    soundHook = std::move(hook);
}

void ContactListener::BeginContact(b2Contact* contact) {
    Actor *a, *b;
    if (actorsOf(contact, a, b)) markTouching(a, b, true);
}

void ContactListener::EndContact(b2Contact* contact) {
    Actor *a, *b;
    if (actorsOf(contact, a, b)) markTouching(a, b, false);
}

void ContactListener::PreSolve(b2Contact* contact, const b2Manifold* oldManifold) {
    Actor *a, *b;
    if (!actorsOf(contact, a, b)) return;
    markTouching(a, b, true);

    b2WorldManifold worldManifold;
    contact->GetWorldManifold(&worldManifold);
    b2PointState oldStates[b2_maxManifoldPoints];
    b2PointState newStates[b2_maxManifoldPoints];
    b2GetPointStates(oldStates, newStates, oldManifold, contact->GetManifold());
    if (contact->GetManifold()->pointCount < 1 || newStates[0] != b2_addState) return;

    const b2Body* bodyA = contact->GetFixtureA()->GetBody();
    const b2Body* bodyB = contact->GetFixtureB()->GetBody();
    const b2Vec2& point = worldManifold.points[0];
    const b2Vec2 relative = velocityAt(bodyB, point) - velocityAt(bodyA, point);
    const float approachSpeed = b2Dot(relative, worldManifold.normal);
    if (std::fabs(approachSpeed) <= 0.05f) return;

    // The lighter, moving body makes the sound.
    const float massA = bodyA->GetMass();
    const float massB = bodyB->GetMass();
    Actor* sounding = (massA == 0.0f || (massA > massB && massB != 0.0f)) ? b : a;
    if (soundHook) soundHook(sounding->id, approachSpeed);
    else sounding->playCollisionSound(approachSpeed);
}
