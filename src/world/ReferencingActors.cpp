#include "world/ReferencingActors.h"

#include <algorithm>
#include <string>

#include "actor/Actor.h"
#include "engine/Profiler.h"
#include "script/ScriptDefinitions.h"
#include "world/World.h"

namespace {

constexpr int32_t kFindReferencingActorsSection = 204;

bool componentsName(const std::vector<ScriptComponent>& components, bool conditions, const std::string& idText) {
    const ScriptDefinitions& definitions = getScriptDefinitions();
    for (const ScriptComponent& component : components) {
        const ScriptDefinition* definition = conditions ? definitions.getCondition(component.definitionId)
                                                        : definitions.getAction(component.definitionId);
        if (!definition) continue;
        const size_t count = std::min(component.parameters.size(), definition->parameters.size());
        for (size_t i = 0; i < count; ++i)
            if (definition->parameters[i].kind == "actorSelector" && component.parameters[i].text == idText)
                return true;
    }
    return false;
}

bool scriptNames(const MapScript& script, const std::string& idText) {
    for (const ScriptConditionGroup& group : script.conditionGroups)
        if (componentsName(group.components, true, idText)) return true;
    return componentsName(script.actions, false, idText) || componentsName(script.elseActions, false, idText);
}

} // namespace

std::vector<Actor*> findReferencingActors(const World* world, int32_t actorId) {
    std::vector<Actor*> found;
    if (!world) return found;
    getProfiler().beginSection(kFindReferencingActorsSection);
    const std::string idText = std::to_string(actorId);
    for (Actor* actor : world->actors) {
        if (!actor) continue;
        for (const MapScript& script : actor->mapScripts) {
            if (scriptNames(script, idText)) {
                found.push_back(actor);
                break;
            }
        }
    }
    getProfiler().endSection();
    return found;
}
