/*
 * Keeps the two handler tables and runs one handler per dispatch call. Installers fill entries
 * through the set functions. Each dispatcher checks the target, looks up the player and resets the
 * parameter cursor; only then does it check the id and the table entry, so even an unknown id
 * resets the cursor. The handler gets a ScriptCall built on the stack, which lives only for that
 * call.
 */
#include "script/ScriptDispatch.h"

#include <array>

#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

bool scriptNestingGuard = false;

namespace {

// Filled by the condition and action catalogues; an empty entry is an id nothing handles.
std::array<ScriptConditionHandler, kScriptConditionIdCount>& conditionHandlers() {
    // A function-local static is built on first use, so installers may run before or after other
    // globals are initialized.
    static std::array<ScriptConditionHandler, kScriptConditionIdCount> table;
    return table;
}

std::array<ScriptActionHandler, kScriptActionIdCount>& actionHandlers() {
    static std::array<ScriptActionHandler, kScriptActionIdCount> table;
    return table;
}

} // namespace

void setScriptConditionHandler(int32_t id, ScriptConditionHandler handler) {
    if (id < 0 || id >= kScriptConditionIdCount) return;
    conditionHandlers()[static_cast<std::size_t>(id)] = std::move(handler);
}

void setScriptActionHandler(int32_t id, ScriptActionHandler handler) {
    if (id < 0 || id >= kScriptActionIdCount) return;
    actionHandlers()[static_cast<std::size_t>(id)] = std::move(handler);
}

void clearScriptHandlers() {
    for (ScriptConditionHandler& handler : conditionHandlers()) handler = nullptr;
    for (ScriptActionHandler& handler : actionHandlers()) handler = nullptr;
}

Actor* getScriptPlayer() {
    // No player while the world is being edited, so handlers that need the player see null.
    if (!currentWorld || currentWorld->editorFlag) return nullptr;
    return currentWorld->getActor(getSinglePlayer().playerId);
}

bool dispatchScriptCondition(World& world, Actor* caller, Actor* target, int32_t conditionId,
                             const std::vector<ScriptParameter>& parameters) {
    if (!target) return false;
    Actor* player = getScriptPlayer();
    resetScriptParameterCursor();
    if (conditionId < 0 || conditionId >= kScriptConditionIdCount) return false;
    // A copy: a handler may replace its own entry while it runs.
    const ScriptConditionHandler handler = conditionHandlers()[static_cast<std::size_t>(conditionId)];
    if (!handler) return false;
    return handler(ScriptCall{world, *target, caller, nullptr, player, conditionId, parameters});
}

void dispatchScriptAction(World& world, Actor* target, int32_t actionId, const std::vector<ScriptParameter>& parameters,
                          Actor* caller, Actor* owner) {
    if (!target) return;
    // Example: an action given neither an owner nor a caller runs with its target as owner.
    if (!owner) owner = caller ? caller : target;
    Actor* player = getScriptPlayer();
    // Cleared before the id check, so even an unknown action id clears the guard.
    scriptNestingGuard = false;
    resetScriptParameterCursor();
    if (actionId < 0 || actionId >= kScriptActionIdCount) return;
    const ScriptActionHandler handler = actionHandlers()[static_cast<std::size_t>(actionId)];
    if (!handler) return;
    handler(ScriptCall{world, *target, caller, owner, player, actionId, parameters});
}
