#include "combat/ProjectileHit.h"

#include "actor/Actor.h"

std::vector<ProjectileHitCall> recordedProjectileHits;

bool handleProjectileHit(World* world, Actor* projectile, Actor* hitActor, float hitX, float hitY, float normalX,
                         float normalY) {
    (void)world;
    recordedProjectileHits.push_back(ProjectileHitCall{projectile ? projectile->id : -1, hitActor ? hitActor->id : -1,
                                                       hitX, hitY, normalX, normalY});
    return true;
}
