#pragma once
// A health loss with its source and hit data. The damage rules are not here yet; the
// nesting guard is: at a profiler depth of 490 or more (its own section counted) the loss
// is refused. Actors are named by id (-1 for none). Main thread only.
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kHealthLossNestingLimit = 490;

// True when the loss was applied, false when it was refused.
bool ActorReduceHealth(int32_t actorId, int32_t sourceActorId, float damage, float hitX, float hitY, int32_t a,
                       int32_t b, const std::string& kind, bool flag, const std::string& secondText, bool secondFlag,
                       int32_t c);

// The arguments of every applied loss so far, in order (for the tests; they clear it).
struct HealthLossCall {
    int32_t actorId = -1;
    int32_t sourceActorId = -1;
    float damage = 0.0f;
    float hitX = 0.0f, hitY = 0.0f;
    int32_t a = 0, b = 0;
    std::string kind;
    bool flag = false;
    std::string secondText;
    bool secondFlag = false;
    int32_t c = 0;
};
extern std::vector<HealthLossCall> recordedHealthLosses;
