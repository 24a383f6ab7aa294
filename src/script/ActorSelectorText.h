#pragma once
// Actor-selector parameters of stored map-script components: which parameters are actor
// selectors (their definition says so), and the actor a selector's stored text names (its
// leading number as the C library reads it, 0 when there is none, truncated toward zero
// and saturated to 32 bits). Used wherever stored script parameters are searched or
// renumbered (referencing actors, object files). Main thread (the definitions are read).
#include <algorithm>
#include <cstdint>
#include <string>

#include "actor/ActorRecords.h"
#include "script/ScriptDefinitions.h"

int32_t actorSelectorId(const std::string& text);

// Calls visit(parameter) for each parameter of `component` that its definition (a
// condition's when `condition`, else an action's) declares an actor selector; a component
// without a definition has none. `Component` is ScriptComponent, const or not.
template <class Component, class Visit>
void forEachActorSelector(Component& component, bool condition, Visit&& visit) {
    const ScriptDefinitions& definitions = getScriptDefinitions();
    const ScriptDefinition* definition =
        condition ? definitions.getCondition(component.definitionId) : definitions.getAction(component.definitionId);
    if (!definition) return;
    const size_t count = std::min(component.parameters.size(), definition->parameters.size());
    for (size_t i = 0; i < count; ++i)
        if (definition->parameters[i].kind == "actorSelector") visit(component.parameters[i]);
}
