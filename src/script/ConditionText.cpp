/*
 * Evaluates a condition text on an actor. When a test evaluator is installed, the text goes to it.
 * Otherwise the text is parsed into a temporary map script whose conditions run through the
 * map-script condition runner. The overload taking an id first looks up the actor in the current
 * world.
 */
#include "script/ConditionText.h"

#include "actor/Actor.h"
#include "actor/ActorMapScripts.h"
#include "engine/RandomGenerator.h"
#include "script/ScriptTextForm.h"
#include "world/World.h"

namespace {
// Stays empty unless a test installs an evaluator.
scripthooks::ConditionTextEvaluator conditionTextEvaluator;
} // namespace

namespace scripthooks {
void setConditionTextEvaluator(ConditionTextEvaluator evaluator) { conditionTextEvaluator = std::move(evaluator); }
} // namespace scripthooks

bool evaluateConditionText(Actor& actor, const std::string& condition, Actor* caller) {
    if (conditionTextEvaluator) return conditionTextEvaluator(actor.id, condition);
    MapScript script;
    script.conditionGroups = parseScriptComponents(condition);
    script.id = static_cast<int32_t>(nextRandomUInt32());
    script.name = "Unnamed";
    script.runLimit = 1;
    return run_map_scripts_conditions(actor, script, caller);
}

bool evaluateConditionText(int32_t actorId, const std::string& condition) {
    // The evaluator is checked before the world, so a test reaches it by id even when no world or
    // actor exists.
    if (conditionTextEvaluator) return conditionTextEvaluator(actorId, condition);
    // Without a current world, or with an id it does not know, the result is false.
    Actor* actor = currentWorld ? currentWorld->getActor(actorId) : nullptr;
    return actor ? evaluateConditionText(*actor, condition, nullptr) : false;
}
