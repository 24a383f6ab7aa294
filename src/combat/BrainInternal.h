#pragma once
// Shared pieces of the Brain's files: profiler section numbers, variable ids and small
// geometry helpers. Only src/combat/Brain*.cpp include it.
#include <cmath>
#include <cstdint>

#include "actor/Actor.h"

namespace brainsection {
constexpr int32_t kGetNewActions = 108;
constexpr int32_t kLookForEnemies = 109;
constexpr int32_t kMove = 110;
constexpr int32_t kActions = 111;
constexpr int32_t kFollower = 112;
constexpr int32_t kIsClearLine = 113;
constexpr int32_t kMoveRays = 114;
constexpr int32_t kActionCombat = 266;
constexpr int32_t kActionFollowActor = 267;
constexpr int32_t kActionIdle = 268;
constexpr int32_t kActionLookAt = 269;
constexpr int32_t kActionLookAround = 270;
constexpr int32_t kActionUseActor = 271;
constexpr int32_t kActionGoto = 272;
constexpr int32_t kActionChat = 273;
constexpr int32_t kBirdAi = 238;
constexpr int32_t kBrain = 276;
constexpr int32_t kAmmo = 365;
} // namespace brainsection

// Actor variables the brain reads and writes by number.
namespace brainvar {
constexpr int32_t kHealth = VarHealth;
constexpr int32_t kAgility = VarAgility;
constexpr int32_t kAttackCooldown = 16;
constexpr int32_t kRegenerateHealth = 30;
constexpr int32_t kMana = VarMana;
constexpr int32_t kRegenerateMana = 32;
constexpr int32_t kManaRegenSpeed = 34;
constexpr int32_t kManaRegenSpeedCombat = 35;
constexpr int32_t kPoisonImmunityTime = 38;
constexpr int32_t kPreventManaRegenerationTime = 39;
constexpr int32_t kGroundFriction = VarGroundFriction;
constexpr int32_t kSeeDistanceAdd = 57;
} // namespace brainvar

namespace braingeo {
// Pi as the angle rules of the idle choice and the race movements use it (float precision).
constexpr float kPi = 3.14159265f;

inline float distanceSquared(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return dx * dx + dy * dy;
}
} // namespace braingeo

// Key codes of the debug overlay.
constexpr int kBrainKeyShift = 0x10;
constexpr int kBrainKeyF4 = 0x73;
constexpr int kBrainKeyF5 = 0x74;
