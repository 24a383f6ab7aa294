// Named numbers of an actor: fixed ids 0..57 in an array, every other id in a map. Names
// become ids through the name table or their hash; records store the ids, so the hash is
// part of every stored actor.
#include <cstdlib>
#include <unordered_map>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "engine/TextHelpers.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace {

// Lower-case name to id: the named fixed variables, then every hashed name asked for.
// Lives from program start to exit and only grows.
std::unordered_map<std::string, int32_t>& variableNameTable() {
    // Both "deflectarrows" and "dodgearrows" resolve to 28. Ids such as 0, 6, 13..22 and 29 have
    // no name here, so they are reached only by number or by a name whose hash lands on them.
    static std::unordered_map<std::string, int32_t> table = {
        {"health", 1},
        {"food", 2},
        {"constitution", 3},
        {"armor", 4},
        {"block", 5},
        {"dexterity", 7},
        {"strength", 8},
        {"intelligence", 9},
        {"experiencelevelinternal", 10},
        {"agility", 11},
        {"experiencepointsinternal", 12},
        {"criticalchance", 23},
        {"fooduse", 24},
        {"minimapreveal", 25},
        {"money", 26},
        {"seeobjects", 27},
        {"deflectarrows", 28},
        {"dodgearrows", 28},
        {"regeneratehealth", 30},
        {"mana", 31},
        {"regeneratemana", 32},
        {"maxmana", 33},
        {"manaregenspeed", 34},
        {"manaregenspeedcombat", 35},
        {"deflectprojectiles", 36},
        {"poisonresistance", 37},
        {"poisonimmunitytime", 38},
        {"preventmanaregenerationtime", 39},
        {"blockedattackcount", 40},
        {"blockedattacktime", 41},
        {"constitutiontemp", 42},
        {"dexteritytemp", 43},
        {"strengthtemp", 44},
        {"intelligencetemp", 45},
        {"agilitytemp", 46},
        {"this", 47},
        {"skillpoints", 48},
        {"talentpoints", 49},
        {"sunangle", 50},
        {"groundfriction", 51},
        {"immunetodamage", 52},
        {"immunetoprojectiles", 53},
        {"immunetopoison", 54},
        {"immunetostun", 55},
        {"projectileinaccuracy", 56},
        {"seedistanceadd", 57},
    };
    return table;
}

// Holds for 0 up to kFixedVariableCount - 1; a single comparison covers both ends of the range,
// since -1 becomes 4294967295.
bool isFixedVariable(int32_t variableId) {
    // Unsigned test: negative ids belong to the map.
    return static_cast<uint32_t>(variableId) < static_cast<uint32_t>(kFixedVariableCount);
}

} // namespace

int32_t getVariableIdentifier(const std::string& name) {
    actorprofile::Section section(actorprofile::kGetVariableIdentifier1);
    // Names are lowered before lookup, so "Health" and "HEALTH" both give 1. A name missing from
    // the table is hashed once and then added, so the table grows by one entry for each distinct
    // unknown name.
    const std::string lower = toLowerCase(name);
    auto& table = variableNameTable();
    auto it = table.find(lower);
    if (it != table.end()) return it->second;
    // Kept as it always was, because stored actors carry these ids: one- and
    // two-character names can hash into the fixed ids 0..57 ("5" is 53,
    // immunetoprojectiles), and bytes of 128 and above count negative.
    uint32_t hash = 0;
    // Each byte is sign-extended before it is added, and the unsigned multiply wraps modulo 2^32.
    // For "ab": 97 * 37 + 98 = 3687, which is past the fixed range and so lives in the map.
    for (char c : lower) hash = hash * 37u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    // A hash of 2^31 or more becomes a negative id, which isFixedVariable also sends to the map.
    const int32_t variableId = static_cast<int32_t>(hash);
    table.emplace(lower, variableId);
    return variableId;
}

double Actor::getVariable(int32_t variableId) const {
    // The sun angle is read live from the world and scaled by 57.2958, never from the array; with
    // no world it reads 0.
    if (variableId == VarSunAngle) {
        const float sun = world ? world->getSunAngle() : 0.0f;
        return static_cast<double>(sun * 57.2958f);
    }
    // Fixed ids read the array. Any other id that was never set reads 0 and is not added to the
    // map.
    if (isFixedVariable(variableId)) return variables[variableId];
    auto it = variableMap.find(variableId);
    return it == variableMap.end() ? 0.0 : static_cast<double>(it->second);
}

void Actor::setVariable(int32_t variableId, double value) {
    // Values are kept as float, so a double such as 0.1 reads back from getVariable slightly
    // changed.
    const float stored = static_cast<float>(value);
    if (isFixedVariable(variableId))
        variables[variableId] = stored;
    else
        variableMap[variableId] = stored;
}

// Fixed ids always count as present, even when never set, so resolveScriptValue reads them from
// the actor and not from the global flags.
bool Actor::hasVariable(int32_t variableId) const {
    return isFixedVariable(variableId) || variableMap.count(variableId) != 0;
}

std::unordered_map<int32_t, float> Actor::getAllVariables() {
    // The array is copied into the member map first, so the returned map holds fixed and other ids
    // together. The member map keeps these copies, which getVariable ignores because it checks
    // fixed ids first.
    for (int32_t i = 0; i < kFixedVariableCount; ++i) variableMap[i] = variables[i];
    return variableMap;
}

void Actor::setAllVariables(const std::unordered_map<int32_t, float>& values) {
    // Fixed ids missing from the given map become 0, and the fixed entries also stay in the member
    // map.
    variableMap = values;
    for (int32_t i = 0; i < kFixedVariableCount; ++i) {
        auto it = values.find(i);
        variables[i] = it == values.end() ? 0.0f : it->second;
    }
    // The this slot always ends as the actor's own id, whatever the stored map held.
    variables[VarThis] = static_cast<float>(id);
}

double Actor::resolveScriptValue(int32_t targetId, const std::string& text, int32_t callerId) const {
    // Literal numbers come first: "3.5" gives 3.5 and "0.0" gives 0. An empty text also returns
    // here, which keeps rest[0] below in range. Past this line the number is 0.
    const double number = std::atof(text.c_str());
    if (number != 0.0 || text.empty() || text.find_first_not_of("0.") == std::string::npos) return number;

    const Actor* reference = world ? world->getActor(targetId) : nullptr;
    const Actor* spawned = world ? world->getSpawnedActor() : nullptr;
    std::string rest = text;
    double sign = 1.0;
    if (rest[0] == '-') {
        rest.erase(0, 1);
        sign = -1.0;
    }

    // The player is id 0. A bare name or name.this yields the id itself. "spawned" with no spawned
    // actor falls through and is read as a variable named spawned.
    if (rest == "player" || rest == "player.this") return 0.0;
    if (rest == "this" || rest == "this.this") return sign * id;
    if (rest == "target" || rest == "target.this") return sign * targetId;
    if (rest == "caller" || rest == "caller.this") return sign * callerId;
    if ((rest == "spawned" || rest == "spawned.this") && spawned) return sign * spawned->id;

    std::string variableName = rest;
    const size_t dot = rest.find('.');
    // A leading dot is not taken as a prefix, so ".health" reads health on the target. Example:
    // "-target.health" gives sign -1, prefix target and variable health (id 1), so the result is
    // minus the target's health.
    if (dot != std::string::npos && dot != 0) {
        const std::string prefix = rest.substr(0, dot);
        variableName = rest.substr(dot + 1);
        int32_t referenceId = std::atoi(prefix.c_str());
        // atoi gives 0 for words, so only the literal prefix "0" picks actor 0 by number. "3.mana"
        // reads the mana of actor 3.
        if (referenceId == 0 && prefix != "0") {
            if (prefix == "player") {
                referenceId = 0;
            } else if (prefix == "this") {
                referenceId = id;
            } else if (prefix == "caller") {
                referenceId = callerId;
            } else if (prefix == "target") {
                referenceId = targetId;
            } else if (prefix == "spawned") {
                referenceId = spawned ? spawned->id : -1;
            } else {
                // By display name; the last actor of that name wins.
                referenceId = -1;
                if (world) {
                    // Slot 0 is not searched by name.
                    for (size_t i = 1; i < world->actors.size(); ++i) {
                        const Actor* candidate = world->actors[i];
                        if (candidate && candidate->getDisplayName(true) == prefix)
                            referenceId = static_cast<int32_t>(i);
                    }
                }
            }
        }
        // Only a found actor replaces the reference; an unknown name or id keeps the target actor.
        if (world) {
            if (const Actor* named = world->getActor(referenceId)) reference = named;
        }
    }

    // With no reference this returns the 0 left from the number check.
    if (!reference) return number;
    // Looking up the name also adds it to the name table if it is new.
    const int32_t variableId = getVariableIdentifier(variableName);
    if (reference->hasVariable(variableId)) return sign * reference->getVariable(variableId);
    // A name the actor lacks falls back to the global flag of the same text, in its original case,
    // with the sign applied.
    return sign * getSinglePlayer().getGlobalFlag(variableName);
}
