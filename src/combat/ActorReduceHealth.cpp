#include "combat/ActorReduceHealth.h"

#include "engine/Profiler.h"
#include "engine/StandInCalls.h"

std::vector<HealthLossCall> recordedHealthLosses;

bool ActorReduceHealth(int32_t actorId, int32_t sourceActorId, float damage, float hitX, float hitY, int32_t a,
                       int32_t b, const std::string& kind, bool flag, const std::string& secondText, bool secondFlag,
                       int32_t c) {
    Profiler& profiler = getProfiler();
    profiler.beginSection(277); // ActorReduceHealth
    if (profiler.depth() >= kHealthLossNestingLimit) {
        profiler.endSection();
        return false;
    }
    noteStandInCall("ActorReduceHealth " + std::to_string(actorId) + " " + kind);
    recordedHealthLosses.push_back(
        HealthLossCall{actorId, sourceActorId, damage, hitX, hitY, a, b, kind, flag, secondText, secondFlag, c});
    profiler.endSection();
    return true;
}
