#pragma once
// Firing a projectile: arrows, bolts, spells and thrown things are object actors without a
// physics body that the actor update moves by ray physics (actor/RayPhysics.cpp) until
// their ray meets an actor (handleProjectileHit, ProjectileHit.h), their lifetime or range
// runs out, or they leave the world. A projectile carries its shooter (variable 13), the
// weapon and ammunition item types (variables 14 and 15) and a hit script. Main thread only.
#include <string>

class Actor;
class World;
struct ItemType;

// Creates the projectile at (x, y) with the velocity (vx, vy), shooter ignored by its ray.
// Visible projectiles get the ammunition's picture, particles, loop sound and light and
// fly ammoHeight above the shooter's level; invisible ones keep the ground height of an
// ordinary object. Bots within 10 units of the start are told of the shot, then the
// ammunition's fire script runs on the projectile. life and range of 0 or less set no
// limit. ignoredText is accepted and not used. Null, with nothing else done, when the
// world has no actor id left.
Actor* fireProjectile(World& world, Actor& shooter, const std::string& hitScript, const ItemType& weapon,
                      const ItemType& ammo, const std::string& ignoredText, bool affectedByGravity, bool visible,
                      bool faceFlightDirection, bool makePropOnHit, bool friendlyFireGuard, double x, double y,
                      double vx, double vy, double life, double range);
