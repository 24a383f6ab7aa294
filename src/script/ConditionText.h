#pragma once
// Evaluating a condition text (the condition part of a script text, without "IF") on an
// actor, as skills and item types state when they are available. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

class Actor;

// Parses the text into condition groups and evaluates them through a temporary map
// script ("Unnamed", one run) on the actor with the caller; whether they hold. A text of
// three characters or fewer has no groups and holds.
bool evaluateConditionText(Actor& actor, const std::string& condition, Actor* caller);
// The same by actor id, without a caller; an unknown actor gives false.
bool evaluateConditionText(int32_t actorId, const std::string& condition);

// Test hook: while an evaluator is installed, every condition text goes to it instead of
// being evaluated. An empty function removes it; the game installs none, so a text then
// costs one empty check.
namespace scripthooks {
using ConditionTextEvaluator = std::function<bool(int32_t actorId, const std::string& condition)>;
void setConditionTextEvaluator(ConditionTextEvaluator evaluator);
} // namespace scripthooks
