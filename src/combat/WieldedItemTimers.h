#pragma once
// Fuel: carried items with a consumeFuelRate, and wielded ones with a wieldConsumeFuelRate
// (torches, lanterns), burn down the amount of their stack by the rate per minute. An
// empty stack takes one of its fuelItem from the inventory and goes on; a stack whose
// amount no longer covers its count loses one item, which runs its outOfFuelScript, may
// turn into its turnIntoWhenFuelConsumed item and leaves the stack unwielded. At most one
// item burns out per frame. Called by the actor update every frame for the player and
// its followers. Main thread only.
class Actor;

void updateWieldedItemTimers(Actor* actor, double dt);
