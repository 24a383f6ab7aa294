#pragma once
// The profiler sections of the actor code, and a guard that closes a section on every
// way out of the operation that opened it.
#include <cstdint>

#include "engine/Profiler.h"

namespace actorprofile {

constexpr int32_t kServerAnimateWorldBodypartsA = 6;
constexpr int32_t kServerAnimateWorldBodypartsB = 7;
constexpr int32_t kNewActor = 95;
constexpr int32_t kActorAddBodyPart = 98;
constexpr int32_t kActorAddBodyPart1 = 106;
constexpr int32_t kActorAddBodyPart2 = 107;
constexpr int32_t kServerAnimateWorldBodypartsTexture = 171;
constexpr int32_t kGetTexture = 180;
constexpr int32_t kServerAnimateWorldBodypartsMatrixstuff = 201;
constexpr int32_t kDeleteActor = 284;
constexpr int32_t kServerAnimateBodyParts = 293;
constexpr int32_t kServerAnimateBodyParts1 = 294;
constexpr int32_t kGetVariableIdentifier1 = 298;

using Section = ProfilerScope;

} // namespace actorprofile
