#pragma once
// The database of script condition and action definitions: names, descriptions,
// categories and parameter lists, read from "data/map_script_conditions.dat" and
// "data/map_script_actions.dat" of the program's folder (never through a mod) at every
// content load. Each record sits in the slot of its id (0 to 255). Main thread only;
// pointers into the lists are good until the next load.
#include <cstdint>
#include <string>
#include <vector>

#include "content/ItemType.h" // NamedIdList

struct ScriptParameterDefinition {
    uint8_t number = 0; // set: evaluated as a number; clear: a text
    std::string name;
    std::string help;
    std::string defaultValue;
    std::string kind; // picks the editor's input and value list
};

struct ScriptDefinition {
    uint8_t empty = 1; // no record filled this slot
    int32_t id = 0;
    std::string name;
    std::string reversedName; // conditions only: shown when negated
    std::string description;
    std::string secondDescription; // conditions only
    std::string category;          // lower-cased
    std::vector<ScriptParameterDefinition> parameters;
};

// Ids a definition record may have; others are refused when read.
constexpr int32_t kScriptDefinitionMaxId = 255;

class ScriptDefinitions {
public:
    // The condition file, then the action file, from the program's folder.
    void load();
    // Reads one file into the lists (both emptied first; the categories start with "All").
    // A missing file leaves them so, silently; faults of a present file are logged.
    static void loadFile(std::vector<ScriptDefinition>& definitions, std::vector<NamedIdList>& categories,
                         const std::string& path, bool isCondition);

    // Null for a negative id, an id past the list or an empty slot.
    const ScriptDefinition* getCondition(int32_t id) const;
    const ScriptDefinition* getAction(int32_t id) const;
    // The first filled slot, in id order, whose name equals exactly.
    const ScriptDefinition* findConditionByName(const std::string& name) const;
    const ScriptDefinition* findActionByName(const std::string& name) const;

    const std::vector<ScriptDefinition>& getDefinitionList(bool isAction) const;
    const std::vector<NamedIdList>& getCategories(bool isAction) const;
    // The id of the n-th filled slot (from 0); 0 when there are n or fewer.
    int32_t getNthDefinitionId(bool isAction, int32_t n) const;
    // The definition of the position-th id of a category; null when out of range.
    const ScriptDefinition* getDefinitionInCategory(bool isAction, int32_t categoryIndex, int32_t position) const;

    int loadCount = 0; // loads so far

private:
    std::vector<ScriptDefinition> conditions_;
    std::vector<ScriptDefinition> actions_;
    std::vector<NamedIdList> actionCategories_{NamedIdList{"All", {}}};
    std::vector<NamedIdList> conditionCategories_{NamedIdList{"All", {}}};
};

ScriptDefinitions& getScriptDefinitions();
