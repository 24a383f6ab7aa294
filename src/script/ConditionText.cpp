#include "script/ConditionText.h"

#include "engine/StandInCalls.h"

namespace {
scriptstandin::ConditionTextEvaluator conditionTextEvaluator;
} // namespace

namespace scriptstandin {
void setConditionTextEvaluator(ConditionTextEvaluator evaluator) { conditionTextEvaluator = std::move(evaluator); }
} // namespace scriptstandin

bool evaluateConditionText(int32_t actorId, const std::string& condition) {
    noteStandInCall("evaluateConditionText " + condition);
    return conditionTextEvaluator ? conditionTextEvaluator(actorId, condition) : true;
}
