#pragma once
// The timers of an actor's wielded items (an expired item is replaced from a refill item
// the actor carries). For now a stand-in that notes each call ("updateWieldedItemTimers
// <actor id>"). Main thread only.
class Actor;

void updateWieldedItemTimers(Actor* actor, float dt);
