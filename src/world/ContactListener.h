#pragma once
// Box2D's contact callbacks for the live world. Every fixture of an actor's body carries a
// pointer to the actor's 32-bit id as user data. Begin, end and pre-solve tell both actors
// whom they touch (Actor::setTouching); a newly added first contact point faster than
// 0.05 makes the lighter moving actor play its collision sound. A contact between
// fixtures of which one carries no id, or whose id names no actor of the live world, is
// ignored. Main thread only (inside b2World::Step).
#include <cstdint>
#include <functional>

class b2ContactListener;

// A new listener for the live world's b2World; the world owns it (World::contactListener).
b2ContactListener* newContactListener();

// Replaces Actor::playCollisionSound for the listener's sound decision while set (tests
// read the actor and the approach speed); an empty function restores the sound.
void setCollisionSoundHookForTests(std::function<void(int32_t actorId, float speed)> hook);
