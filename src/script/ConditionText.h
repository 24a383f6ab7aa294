#pragma once
// Evaluating a condition text (the "IF" part of a script text) on an actor, as skills and
// item types state when they are available. Actors are named by id. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

// Evaluates the condition text on the actor through a temporary map script; whether it
// holds. The evaluation through the script runner is not here yet: the call goes to the
// stand-in evaluator a test installed (none installed: true, nothing is evaluated).
bool evaluateConditionText(int32_t actorId, const std::string& condition);

namespace scriptstandin {
using ConditionTextEvaluator = std::function<bool(int32_t actorId, const std::string& condition)>;
// An empty function removes the evaluator.
void setConditionTextEvaluator(ConditionTextEvaluator evaluator);
} // namespace scriptstandin
