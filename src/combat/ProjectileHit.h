#pragma once
// A projectile's hit on an actor, called by the ray physics for the actor its ray meets
// (after the deflection roll): friendly fire passes, a dodge ("Missed!") or an immunity
// ("No effect!") lets it fly on; a bot takes the ammunition's damage times the weapon's
// multiplier, then the ammunition's and the projectile's hit scripts run on it. Then the
// bots near the hit are told, an arrow that hits terrain may stay stuck for 20 to 360 s,
// the impact object appears and the projectile goes. Main thread only.
class Actor;
class World;

// (hitX, hitY) is the hit point, (vectorX, vectorY) the ray hit's second vector, which is
// the push given to a bot that dies of the hit.
void handleProjectileHit(World& world, Actor& projectile, Actor& hitActor, double hitX, double hitY, double vectorX,
                         double vectorY);
