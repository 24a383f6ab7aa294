// Conditions on the session and the world around the target: the current map (23), test
// play (24), the time scale (97), the difficulty (98, 99), another script's conditions
// (136), quests (200-203, 208) and the time of day (207).
#include <cstdint>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorMapScripts.h"
#include "content/MainMapLocation.h"
#include "content/Quest.h"
#include "engine/TextHelpers.h"
#include "script/ScriptConditionGroups.h"
#include "script/ScriptDispatch.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace scriptconditions {
namespace {

// 23: the session is on the map of the world-map location of that name, or else on the
// map file of that name (".map" added when missing), letter case ignored; needs the player.
bool isOnMap(const ScriptCall& call) {
    if (!call.player) return false;
    const std::string name = nextScriptParameterText(call.parameters);
    std::string mapName;
    if (const MainMapLocation* location = InfoHandler::getMainMapLocation(name))
        mapName = location->map;
    else
        mapName = endsWith(name, ".map") ? name : name + ".map";
    return equalsIgnoreCase(getSinglePlayer().getMapName(), mapName);
}

// 24: the game was started by the editor's test play.
bool isTestPlay(const ScriptCall&) { return getSinglePlayer().testPlay; }

// 97: a time scale other than 1 is running.
bool timeScaleIsRunning(const ScriptCall&) {
    const SinglePlayer& session = getSinglePlayer();
    return session.timeScaleTimeLeft > 0.0 && session.timeScale != 1.0;
}

// 98 and 99: the difficulty is at least / exactly the level.
bool difficultyIsAtLeast(const ScriptCall& call) {
    const int32_t level = nextScriptParameterInt(call.parameters);
    return getSinglePlayer().difficulty >= level;
}

bool difficultyEquals(const ScriptCall& call) {
    const int32_t level = nextScriptParameterInt(call.parameters);
    return getSinglePlayer().difficulty == level;
}

// 136: the conditions of the target's first own script of that name hold, with the same
// caller. The nesting guard stops a script from asking about itself, directly or through
// another condition 136: inside, the condition is false.
bool scriptConditionsHold(const ScriptCall& call) {
    const std::string name = nextScriptParameterText(call.parameters);
    if (scriptNestingGuard) return false;
    const MapScript* found = nullptr;
    for (const MapScript& script : call.target.mapScripts)
        if (script.name == name) {
            found = &script;
            break;
        }
    if (!found) return false;
    // A copy: the target's list may change while the conditions run.
    const MapScript script = *found;
    scriptNestingGuard = true;
    const bool result = run_map_scripts_conditions(call.target, script, call.caller);
    scriptNestingGuard = false;
    return result;
}

// 200 and 201: the quest is completed / started.
bool questIsCompleted(const ScriptCall& call) {
    const std::string quest = nextScriptParameterText(call.parameters);
    return getSinglePlayer().isQuestCompleted(quest);
}

bool hasQuest(const ScriptCall& call) {
    const std::string quest = nextScriptParameterText(call.parameters);
    return getSinglePlayer().hasQuest(quest);
}

// 202: the quest is started and its current state key is exactly the state.
bool questStateIs(const ScriptCall& call) {
    const std::string quest = nextScriptParameterText(call.parameters);
    const std::string state = nextScriptParameterText(call.parameters);
    const SinglePlayer::QuestState* current = getSinglePlayer().findOrStartQuest(quest, false);
    return current && current->state == state;
}

// The position of the first state text with that key in the quest's file order, -1 when none.
int32_t statePosition(const Quest& quest, const std::string& key) {
    for (size_t i = 0; i < quest.states.size(); ++i)
        if (quest.states[i].key == key) return static_cast<int32_t>(i);
    return -1;
}

// 203 and 208: the quest's current state comes at or after / at or before the given one in
// the definition's order; a key the definition lacks has position -1.
template <bool atLeast> bool questStateOrder(const ScriptCall& call) {
    const std::string questName = nextScriptParameterText(call.parameters);
    const std::string state = nextScriptParameterText(call.parameters);
    const SinglePlayer::QuestState* current = getSinglePlayer().findOrStartQuest(questName, false);
    if (!current) return false;
    const Quest* quest = InfoHandler::getQuest(current->name);
    if (!quest) return false;
    const int32_t currentPosition = statePosition(*quest, current->state);
    const int32_t givenPosition = statePosition(*quest, state);
    return atLeast ? currentPosition >= givenPosition : currentPosition <= givenPosition;
}

// 207: the time of day lies strictly between the hours; from above to wraps past midnight.
bool timeOfDayIsBetween(const ScriptCall& call) {
    const double from = nextScriptParameterNumber(call.parameters, 0.0);
    const double to = nextScriptParameterNumber(call.parameters, 0.0);
    const double t = call.world.getTimeOfDay();
    if (from > to) return t > from || t < to;
    return from < t && t < to;
}

} // namespace

void installSessionConditions() {
    setScriptConditionHandler(23, isOnMap);
    setScriptConditionHandler(24, isTestPlay);
    setScriptConditionHandler(97, timeScaleIsRunning);
    setScriptConditionHandler(98, difficultyIsAtLeast);
    setScriptConditionHandler(99, difficultyEquals);
    setScriptConditionHandler(136, scriptConditionsHold);
    setScriptConditionHandler(200, questIsCompleted);
    setScriptConditionHandler(201, hasQuest);
    setScriptConditionHandler(202, questStateIs);
    setScriptConditionHandler(203, questStateOrder<true>);
    setScriptConditionHandler(207, timeOfDayIsBetween);
    setScriptConditionHandler(208, questStateOrder<false>);
}

} // namespace scriptconditions
