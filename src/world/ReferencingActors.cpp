/*
 * Lists the actors whose scripts name a given actor id in an actor-selector parameter.
 * findReferencingActors walks the world's actor table by slot and hands each other actor's
 * dialogue-node script actions and map scripts to scanComponents. scanComponents compares each
 * selector's id with the asked one and appends the owner's slot on a match, so one owner can
 * appear several times.
 */
#include "world/ReferencingActors.h"

#include <algorithm>
#include <string>

#include "actor/Actor.h"
#include "engine/Profiler.h"
#include "script/ActorSelectorText.h"
#include "script/ScriptDefinitions.h"
#include "world/World.h"

namespace {

constexpr int32_t kFindReferencingActorsSection = 204;

// Appends the owner once for every actor-selector parameter naming the id.
void scanComponents(const std::vector<ScriptComponent>& components, bool conditions, int32_t actorId,
                    int32_t ownerId, std::vector<int32_t>& found) {
    for (const ScriptComponent& component : components)
        forEachActorSelector(component, conditions, [&](const StoredScriptParameter& parameter) {
            // One push per matching parameter: a script that names the actor twice lists its owner
            // twice.
            if (actorSelectorId(parameter.text) == actorId) found.push_back(ownerId);
        });
}

void scanMapScript(const MapScript& script, int32_t actorId, int32_t ownerId, std::vector<int32_t>& found) {
    for (const ScriptConditionGroup& group : script.conditionGroups)
        scanComponents(group.components, true, actorId, ownerId, found);
    scanComponents(script.actions, false, actorId, ownerId, found);
    scanComponents(script.elseActions, false, actorId, ownerId, found);
}

} // namespace

std::vector<int32_t> findReferencingActors(const World* world, int32_t actorId) {
    std::vector<int32_t> found;
    if (!world) return found;
    getProfiler().beginSection(kFindReferencingActorsSection);
    for (size_t slot = 0; slot < world->actors.size(); ++slot) {
        const Actor* actor = world->actors[slot];
        // Empty slots and the asked actor's own slot are skipped, so an actor naming itself never
        // counts.
        if (!actor || static_cast<int64_t>(slot) == actorId) continue;
        const int32_t ownerId = static_cast<int32_t>(slot);
        for (const DialogueNode& node : actor->dialogue)
            for (const MapScript& script : node.scripts) scanComponents(script.actions, false, actorId, ownerId, found);
        for (const MapScript& script : actor->mapScripts) scanMapScript(script, actorId, ownerId, found);
    }
    // The early return for a null world comes before beginSection, so every section begun here is
    // also ended here.
    getProfiler().endSection();
    return found;
}
