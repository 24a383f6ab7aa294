/*
 * Runs an actor's map scripts: their conditions pick the actions or the else-actions, which are
 * queued as a waiting script, and runScripts works through the waiting scripts over later calls,
 * each component after its own wait. Conditions and actions share target selectors that move the
 * target away from the owner, and parameters are resolved against that target and the caller. Each
 * waiting entry gets a serial from the world's WaitingScriptRuns, so an entry already running is
 * skipped and one moved by an action is found again.
 */
#include "actor/ActorMapScripts.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "combat/Brain.h"
#include "content/NamedScript.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/ProgramStart.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptTextForm.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace {

constexpr int32_t kSectionRunMapScriptsActions = 150;
constexpr int32_t kSectionRunMapScriptsConditions = 151;
// Actor id of the player, taken by the player selector and as the leader of the player-follower
// selector.
constexpr int32_t kPlayerActorId = 0;

// Null when there is no current world or no actor with that id; callers use it to test whether a
// target still exists.
Actor* actorOf(int32_t id) {
    return currentWorld ? currentWorld->getActor(id) : nullptr;
}

// A parameter past the end reads as 0 here and as empty text below, so selectors never index
// beyond a short list.
double numberAt(const std::vector<ScriptParameter>& parameters, std::size_t index) {
    return index < parameters.size() ? parameters[index].number : 0.0;
}

std::string textAt(const std::vector<ScriptParameter>& parameters, std::size_t index) {
    return index < parameters.size() ? parameters[index].text : std::string();
}

// The leading number of a default text, 0 when it has none.
double defaultNumber(const std::string& text) {
    return std::atof(text.c_str());
}

// The selectors that search and may find nothing; a -1 they leave ends the script.
bool isSearchingSelector(int32_t id) {
    return id == mapscriptid::kPlayerFollower || id == mapscriptid::kTargetFollower ||
           id == mapscriptid::kActorByName || id == mapscriptid::kActorByTag;
}

// The n-th actor from id 1 upward whose display name equals the text; unchanged if none.
int32_t selectActorByName(int32_t currentTarget, const std::string& name, int32_t n) {
    // Starts at index 1, so the player at id 0 is never chosen; the name must match exactly, n = 1
    // returns the second match, and a negative n matches nothing.
    if (!currentWorld) return currentTarget;
    const std::vector<Actor*>& actors = currentWorld->actors;
    for (std::size_t id = 1; id < actors.size(); ++id) {
        const Actor* actor = actors[id];
        if (!actor || actor->getDisplayName(true) != name) continue;
        if (n == 0) return static_cast<int32_t>(id);
        --n;
    }
    return currentTarget;
}

// The new target of a selector that every kind of component shares. `isAction` adds 113
// and lets 101 take the caller id also when it is -1.
int32_t applyTargetSelector(Actor& owner, int32_t id, int32_t target, int32_t callerId,
                            const std::vector<ScriptParameter>& parameters) {
    // Selectors that find no actor keep the old target, except the caller, which is returned even
    // when it is -1, and the searching selectors, which may return -1.
    switch (id) {
    case mapscriptid::kOwner:
        return owner.id;
    case mapscriptid::kCaller:
        return callerId;
    case mapscriptid::kActorById: {
        // The first parameter is the id; an id with no actor leaves the target unchanged.
        const int32_t chosen = clampToInt(numberAt(parameters, 0));
        return actorOf(chosen) ? chosen : target;
    }
    case mapscriptid::kPlayer:
        return actorOf(kPlayerActorId) ? kPlayerActorId : target;
    case mapscriptid::kSpawnedActor: {
        const Actor* spawned = currentWorld ? currentWorld->getSpawnedActor() : nullptr;
        return spawned ? spawned->id : target;
    }
    case mapscriptid::kPlayerFollower:
    case mapscriptid::kTargetFollower:
        return selectFollowerTarget(owner, target, id, parameters);
    case mapscriptid::kActorByName:
        return selectActorByName(target, textAt(parameters, 0), clampToInt(numberAt(parameters, 1)));
    case mapscriptid::kActorByTag:
        // Parameter 0 is the tag, 1 the match index and 2 the no-fallback flag.
        return selectActorByTag(target, textAt(parameters, 0), numberAt(parameters, 2) != 0.0,
                                clampToInt(numberAt(parameters, 1)));
    default:
        return target;
    }
}

// Which ids move the target inside conditions; any other id, the spawned-actor selector included,
// is handled as a condition.
bool isConditionSelector(int32_t id, bool haveOther) {
    switch (id) {
    case mapscriptid::kOwner:
    case mapscriptid::kActorById:
    case mapscriptid::kPlayer:
    case mapscriptid::kPlayerFollower:
    case mapscriptid::kTargetFollower:
    case mapscriptid::kActorByName:
    case mapscriptid::kActorByTag:
        return true;
    case mapscriptid::kCaller:
        return haveOther; // without an other actor it is evaluated like any condition
    default:
        return false;
    }
}

// In actions the spawned-actor and caller selectors always select, as do all condition selectors.
bool isActionSelector(int32_t id) {
    return id == mapscriptid::kSpawnedActor || id == mapscriptid::kCaller || isConditionSelector(id, true);
}

} // namespace

// Hands out a serial on first use and keeps it in the entry; 0 means none yet, so the counter
// skips 0 when it wraps.
uint32_t WaitingScriptRuns::serialOf(WaitingScript& script) {
    if (script.serial == 0) {
        if (++lastSerial_ == 0) ++lastSerial_;
        script.serial = lastSerial_;
    }
    return script.serial;
}

// runScripts asks this before running an entry, so a nested run started by one of its actions
// skips that entry.
bool WaitingScriptRuns::isExecuting(uint32_t serial) const {
    return std::find(executing_.begin(), executing_.end(), serial) != executing_.end();
}

int32_t WaitingScriptRuns::find(const std::vector<WaitingScript>& scripts, uint32_t serial) {
    for (std::size_t i = 0; i < scripts.size(); ++i)
        if (scripts[i].serial == serial) return static_cast<int32_t>(i);
    return -1;
}

// Gives one value per parameter of the definition, ignoring stored values past that count; a
// missing stored value or an empty number text takes the default. With 3 defined and 1 stored,
// parameters 1 and 2 are defaults.
std::vector<ScriptParameter> resolveScriptParameters(const Actor& owner, const ScriptDefinition& definition,
                                                     const ScriptComponent& component, int32_t targetId,
                                                     int32_t callerId) {
    const std::size_t count = definition.parameters.size();
    std::vector<ScriptParameter> resolved(count);
    const std::size_t stored = std::min(count, component.parameters.size());
    for (std::size_t k = 0; k < count; ++k) {
        const ScriptParameterDefinition& parameter = definition.parameters[k];
        ScriptParameter& out = resolved[k];
        if (k >= stored) {
            if (parameter.number)
                out.number = defaultNumber(parameter.defaultValue);
            else
                out.text = parameter.defaultValue;
            continue;
        }
        const std::string& text = component.parameters[k].text;
        if (!parameter.number)
            out.text = text;
        else if (text.empty())
            out.number = defaultNumber(parameter.defaultValue);
        else
            out.number = owner.resolveScriptValue(targetId, text, callerId);
    }
    return resolved;
}

// Parameter 0 is a name, 1 forbids a random follower, and 2 lets the leader itself be chosen when
// nobody follows.
int32_t selectFollowerTarget(Actor& owner, int32_t currentTarget, int32_t selectorId,
                             const std::vector<ScriptParameter>& parameters) {
    (void)owner;
    const int32_t leaderId = selectorId == mapscriptid::kPlayerFollower ? kPlayerActorId : currentTarget;
    std::vector<Actor*> followers;
    // A target of -1 leads nobody: the bots without a leader are no one's followers.
    if (currentWorld && leaderId >= 0)
        for (Actor* actor : currentWorld->actors)
            if (actor && actor->type == ActorBot && actor->aiBrain && actor->aiBrain->leaderId == leaderId)
                followers.push_back(actor);
    const bool noFallback = numberAt(parameters, 1) != 0.0;
    if (followers.empty()) {
        if (noFallback) return -1;
        if (numberAt(parameters, 2) != 0.0 && actorOf(leaderId)) return leaderId;
        return -1;
    }
    const std::string name = textAt(parameters, 0);
    // The name is compared without regard to case; a follower matching it wins over the random
    // draw.
    for (const Actor* follower : followers)
        if (equalsIgnoreCase(follower->getDisplayName(true), name)) return follower->id;
    if (noFallback) return -1;
    const uint32_t drawn = randomInt(0, static_cast<uint32_t>(followers.size()));
    return followers[drawn]->id;
}

// Unlike the name search this starts at index 0, so the player can be chosen; with no n-th match
// the no-fallback flag decides between -1 and the old target.
int32_t selectActorByTag(int32_t currentTarget, const std::string& tag, bool noFallback, int32_t n) {
    if (currentWorld) {
        const std::vector<Actor*>& actors = currentWorld->actors;
        for (std::size_t id = 0; id < actors.size(); ++id) {
            const Actor* actor = actors[id];
            if (!actor || !actor->hasTag(tag)) continue;
            if (n == 0) return static_cast<int32_t>(id);
            --n;
        }
    }
    return noFallback ? -1 : currentTarget;
}

// The first group that holds makes the script hold, and with no groups it holds. Inside a group
// every component must hold, unless kAlternative markers split it into parts of which one is
// enough. The target carries over between groups.
bool run_map_scripts_conditions(Actor& owner, const MapScript& script, Actor* other) {
    if (script.conditionGroups.empty()) return true;
    actorprofile::Section section(kSectionRunMapScriptsConditions);
    const ScriptDefinitions& definitions = getScriptDefinitions();
    const int32_t otherId = other ? other->id : -1;
    int32_t target = owner.id;
    for (const ScriptConditionGroup& group : script.conditionGroups) {
        const bool hasAlternatives =
            std::any_of(group.components.begin(), group.components.end(),
                        [](const ScriptComponent& c) { return c.definitionId == mapscriptid::kAlternative; });
        bool holding = true;
        for (const ScriptComponent& component : group.components) {
            const int32_t id = component.definitionId;
            const ScriptDefinition* definition = definitions.getCondition(id);
            if (!definition) continue;
            const std::vector<ScriptParameter> parameters =
                resolveScriptParameters(owner, *definition, component, target, other ? otherId : target);
            if (id == mapscriptid::kAlternative) {
                // The part before the marker held, so the whole script holds; otherwise the next
                // part starts afresh.
                if (holding) return true;
                holding = true;
                continue;
            }
            if (isConditionSelector(id, other != nullptr)) {
                target = applyTargetSelector(owner, id, target, otherId, parameters);
                // A searching selector that finds nobody fails the whole script, not only this
                // group.
                if (isSearchingSelector(id) && target == -1) return false;
                continue;
            }
            if (id == mapscriptid::kSkippedCondition) continue;
            currentScriptConditionId = id;
            // A target that has vanished is passed as -1; the global condition id is set only
            // around this call.
            bool result = runScriptCondition(actorOf(target) ? target : -1, id, parameters, otherId);
            currentScriptConditionId = -1;
            if (component.negated) result = !result;
            if (!result) {
                holding = false;
                // With markers the loop goes on after a failure to reach the next marker, so later
                // selectors in the failed part still move the target.
                if (!hasAlternatives) break;
            }
        }
        if (holding) return true;
    }
    return false;
}

// Weighs the start-random scripts by their run limits and draws one. A lone script weighing below
// 100 is set against 100, so a weight of 30 runs it about 30 times in 100; otherwise a sum below 1
// picks none.
int32_t pickRandomStartScript(const std::vector<MapScript>& scripts) {
    int64_t sum = 0;
    int32_t count = 0;
    for (const MapScript& script : scripts)
        if (script.activationType == kActivationStartRandom) {
            sum += script.runLimit;
            ++count;
        }
    if (count == 1 && sum < 100)
        sum = 100;
    else if (sum < 1)
        return -1;
    sum = std::min<int64_t>(sum, std::numeric_limits<uint32_t>::max());
    const int64_t drawn = randomInt(0, static_cast<uint32_t>(sum));
    int64_t running = 0;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const MapScript& script = scripts[i];
        if (script.activationType != kActivationStartRandom) continue;
        if (script.runLimit + running > drawn) return static_cast<int32_t>(i);
        running += script.runLimit;
    }
    return -1;
}

// Runs at most one start-random script, with the actor itself as the other actor.
void Actor::runRandomStartScript() {
    const int32_t index = pickRandomStartScript(mapScripts);
    if (index >= 0) runMapScript(index, this);
}

// The started flag makes this run once per actor: one random start script, the race's startup
// script for a bot, each start script, then a zero-second run so queued actions without a wait run
// at once.
void Actor::runStartScripts() {
    if (started) return;
    started = 1;
    runRandomStartScript();
    if (type == ActorBot) {
        const Race* race = InfoHandler::getRace(raceId, true);
        if (race && !race->startupScript.empty()) runScriptText(id, race->startupScript, 0, id);
    }
    for (std::size_t i = 0; i < mapScripts.size(); ++i)
        if (mapScripts[i].activationType == kActivationStart) runMapScript(static_cast<int32_t>(i), this);
    runScripts(0.0f, -1);
}

// Both branches are only queued here. True only when this run used up the last of a positive run
// limit, which retires the script; a negative limit never counts down, and failed conditions leave
// the limit as it is.
bool Actor::runMapScript(int32_t index, Actor* other) {
    if (index < 0 || static_cast<std::size_t>(index) >= mapScripts.size()) return false;
    // A copy: what the conditions run may change the script list.
    const MapScript script = mapScripts[static_cast<std::size_t>(index)];
    const bool held = run_map_scripts_conditions(*this, script, other);
    queueMapScriptActions(script, other, false, held);
    if (!held || static_cast<std::size_t>(index) >= mapScripts.size()) return false;
    MapScript& live = mapScripts[static_cast<std::size_t>(index)];
    // A start script that held is left with one run, so it is retired at once.
    if (live.activationType == kActivationStart) live.runLimit = 1;
    if (live.runLimit > 0) {
        --live.runLimit;
        if (live.runLimit == 0) {
            live.activationType = kActivationNever;
            return true;
        }
    }
    return false;
}

void Actor::queueMapScriptActions(const MapScript& script, Actor* other, bool runNow, bool held) {
    const std::vector<ScriptComponent>& components = held ? script.actions : script.elseActions;
    if (components.empty()) return;
    WaitingScript waiting;
    waiting.elapsed = 0.0;
    waiting.callerId = other ? other->id : -1;
    waiting.targetId = id;
    waiting.components = components;
    waitingScripts.push_back(std::move(waiting));
    if (runNow) runScripts(0.0f, static_cast<int32_t>(waitingScripts.size()) - 1);
}

// Timed scripts are handled first, then the waiting scripts, or only the one at onlyWaitingIndex
// when that is not -1.
void Actor::runScripts(float seconds, int32_t onlyWaitingIndex) {
    for (std::size_t i = 0; i < mapScripts.size(); ++i) {
        MapScript& script = mapScripts[i];
        if (script.activationType != kActivationTimed || script.runLimit == 0) continue;
        script.timer -= seconds;
        // A timed script fires at most once per call, however many intervals the seconds span.
        if (script.timer >= 0.0) continue;
        double interval = randomDouble(script.minInterval, script.maxInterval);
        // Only the first interval gets up to one extra second, staggering scripts that share an
        // interval.
        if (script.timesRun == 0) interval += randomDouble(0.0, 1.0);
        script.timer = interval;
        ++script.timesRun;
        runMapScript(static_cast<int32_t>(i), this);
    }

    if (waitingScripts.empty()) return;
    // The world's runs; an actor outside every world keeps its own for this run only.
    World* owner = world ? world : currentWorld;
    WaitingScriptRuns unowned;
    WaitingScriptRuns& runs = owner ? owner->waitingScriptRuns : unowned;
    actorprofile::Section section(kSectionRunMapScriptsActions);
    const ScriptDefinitions& definitions = getScriptDefinitions();
    SinglePlayer& session = getSinglePlayer();
    std::size_t index = 0;
    while (index < waitingScripts.size()) {
        if (onlyWaitingIndex != -1 && static_cast<int32_t>(index) != onlyWaitingIndex) {
            ++index;
            continue;
        }
        const uint32_t serial = runs.serialOf(waitingScripts[index]);
        if (runs.isExecuting(serial)) { // an action of this very list asked to run it
            ++index;
            continue;
        }
        // The serial is marked while this entry runs, so an action that calls runScripts again
        // skips it.
        const WaitingScriptRuns::Executing mark(runs, serial);
        // Elapsed counts from when the previous component finished, since it is reset to 0 after
        // each one.
        waitingScripts[index].elapsed += seconds;
        bool lost = false; // an action removed this list: go on with the one now at the index
        while (!waitingScripts[index].components.empty()) {
            WaitingScript* waiting = &waitingScripts[index];
            const ScriptComponent& component = waiting->components.front();
            const int32_t actionId = component.definitionId;
            // A single component whose id has already run on this actor is dropped without
            // waiting.
            if (component.single &&
                std::find(executedSingleActions.begin(), executedSingleActions.end(), component.singleId) !=
                    executedSingleActions.end()) {
                waiting->components.erase(waiting->components.begin());
                waiting->elapsed = 0.0;
                continue;
            }
            if (component.waitSeconds > waiting->elapsed) break;
            const ScriptDefinition* definition = definitions.getAction(actionId);
            if (!definition) {
                // Left in place it would hold up the list for good.
                reportError("Map script action " + std::to_string(actionId) + " has no definition; it is dropped.",
                            true);
                waiting->components.erase(waiting->components.begin());
                continue;
            }
            const std::vector<ScriptParameter> parameters =
                resolveScriptParameters(*this, *definition, component, waiting->targetId, waiting->callerId);
            if (isActionSelector(actionId)) {
                waiting->targetId = applyTargetSelector(*this, actionId, waiting->targetId, waiting->callerId, parameters);
                if (isSearchingSelector(actionId) && waiting->targetId == -1) {
                    // Clearing the components ends the script; the empty entry is erased after the
                    // loop.
                    waiting->components.clear();
                    break;
                }
            } else if (actionId == mapscriptid::kPlayerPicksTarget) {
                // Picking spans several calls: the first starts the selection, later calls wait
                // while it is waiting, a cancel ends the script, and otherwise the picked actor,
                // if any, becomes the target.
                const int32_t state = session.getTargetSelectionState();
                if (state == SinglePlayer::TargetSelectionNone) {
                    session.beginTargetSelection(clampToInt(numberAt(parameters, 0)), textAt(parameters, 1));
                    break;
                }
                if (state == SinglePlayer::TargetSelectionWaiting) break;
                session.resetTargetSelection();
                if (state == SinglePlayer::TargetSelectionCancelled) {
                    waiting->components.clear();
                    break;
                }
                if (const Actor* picked = session.getSelectedTarget()) waiting->targetId = picked->id;
            } else if (actionId == mapscriptid::kWaitForInteraction) {
                // Holds while there is an interaction target; once it is gone, a changed target
                // ends the script, and otherwise the script goes on.
                if (session.getInteractionTarget()) break;
                if (session.targetChanged) {
                    waiting->components.clear();
                    break;
                }
            } else {
                const bool single = component.single != 0;
                const int32_t singleId = component.singleId;
                const int32_t targetId = waiting->targetId;
                // The action runs only on a target that still exists, with a vanished caller
                // passed as -1 and the owner's id last.
                if (actorOf(targetId)) {
                    const int32_t callerId = actorOf(waiting->callerId) ? waiting->callerId : -1;
                    currentScriptActionId = actionId;
                    runScriptAction(targetId, actionId, parameters, callerId, id);
                    currentScriptActionId = -1;
                    // With no entries left every index is stale, so the run stops.
                    if (waitingScripts.empty()) return;
                    // The action may have changed the lists: find this one again.
                    const int32_t found = WaitingScriptRuns::find(waitingScripts, serial);
                    if (found < 0) {
                        lost = true;
                    } else {
                        index = static_cast<std::size_t>(found);
                        waiting = &waitingScripts[index];
                    }
                }
                // The single id is recorded even when the target was missing and the action did
                // not run.
                if (single) executedSingleActions.push_back(singleId);
                if (lost) break;
                if (waiting->components.empty()) break;
            }
            waiting->components.erase(waiting->components.begin());
            waiting->elapsed = 0.0;
        }
        if (lost) continue;
        if (waitingScripts[index].components.empty())
            waitingScripts.erase(waitingScripts.begin() + static_cast<std::ptrdiff_t>(index));
        else
            ++index;
    }
}

void Actor::activateUseScripts(Actor* user) {
    // Records the use time, runs each use and use-as-UI script with the user as caller, then the
    // queued actions.
    lastUseTime = clock;
    for (std::size_t i = 0; i < mapScripts.size(); ++i) {
        const int32_t activation = mapScripts[i].activationType;
        if (activation == kActivationUse || activation == kActivationUseAsUI)
            runMapScript(static_cast<int32_t>(i), user);
    }
    runScripts(0.0f, -1);
}

bool Actor::hasUseScript() const {
    return std::any_of(mapScripts.begin(), mapScripts.end(), [](const MapScript& script) {
        return script.activationType == kActivationUse || script.activationType == kActivationUseAsUI;
    });
}

bool Actor::hasUseAsUIScript() const {
    return std::any_of(mapScripts.begin(), mapScripts.end(),
                       [](const MapScript& script) { return script.activationType == kActivationUseAsUI; });
}

int32_t Actor::addMapScript() {
    MapScript script;
    script.id = static_cast<int32_t>(randomInt(static_cast<uint32_t>(std::numeric_limits<int32_t>::min()),
                                               static_cast<uint32_t>(std::numeric_limits<int32_t>::max())));
    script.name = "Unnamed";
    script.minInterval = 1.0f;
    script.maxInterval = 1.0f;
    script.timer = 1.0;
    // A limit of -1 never counts down, and the script starts as a use script.
    script.runLimit = -1;
    script.staggerStart = 1;
    script.activationType = kActivationUse;
    mapScripts.push_back(std::move(script));
    return static_cast<int32_t>(mapScripts.size()) - 1;
}

void feedScript(Actor& actor, const std::string& name, int32_t activationType, int32_t runLimit, float minInterval,
                float maxInterval) {
    // A script of the same name already on the actor makes this do nothing, so feeding twice adds
    // one copy.
    for (const MapScript& script : actor.mapScripts)
        if (script.name == name) return;
    const std::string text = InfoHandler::getScriptText(name);
    MapScript script;
    if (!text.empty()) {
        script = parseScriptText(text);
    } else {
        // With no stored text of that name the name itself is parsed as script text; a parse with
        // no conditions or actions is reported and nothing is added.
        script = parseScriptText(name);
        if (script.conditionGroups.empty() && script.actions.empty() && script.elseActions.empty()) {
            reportError("feedScript: script not found: " + name, false);
            return;
        }
    }
    script.name = name;
    script.minInterval = minInterval;
    script.maxInterval = maxInterval;
    script.runLimit = runLimit;
    script.activationType = activationType;
    script.staggerStart = 1;
    // The first timed run comes after a random time between the two interval bounds.
    script.timer = randomDouble(minInterval, maxInterval);
    actor.mapScripts.push_back(std::move(script));
}
