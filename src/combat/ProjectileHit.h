#pragma once
// A projectile's hit on an actor (same-side skip, dodge, immunity, damage, the item's hit
// scripts). For now a stand-in that records each call for the tests. Main thread only.
#include <cstdint>
#include <vector>

class Actor;
class World;

// Applies the hit; true when it was dealt.
bool handleProjectileHit(World* world, Actor* projectile, Actor* hitActor, float hitX, float hitY, float normalX,
                         float normalY);

struct ProjectileHitCall {
    int32_t projectileId = -1;
    int32_t hitActorId = -1;
    float hitX = 0.0f, hitY = 0.0f, normalX = 0.0f, normalY = 0.0f;
};
// Every call so far, in order (tests clear it).
extern std::vector<ProjectileHitCall> recordedProjectileHits;
