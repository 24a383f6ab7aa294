/*
 * Reads the two definition files into lists indexed by id, builds a category list for each, and
 * answers lookups by id, by name, by ordinal and by category. loadFile drives the parse. readField
 * gives one trimmed field per line. Each id line is followed by readRecordBody, and storeRecord
 * puts the record into the slot of its id, padding with empty slots and keeping the categories in
 * step. Category 0 is always "All" and lists every stored id in reading order. Later categories
 * appear in the order their names are first met. Lookups return pointers into the lists, so a
 * later load invalidates them.
 */
#include "script/ScriptDefinitions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/StepHook.h"
#include "engine/TextHelpers.h"

namespace {

// fgets keeps one byte for the terminator, so a field holds at most 1999 characters.
constexpr int kLineBufferSize = 2000;

// One field: at most 1999 characters of a line (the rest of a longer line is skipped, so it
// never turns into fields of its own), leading blanks and tabs removed, cut at the first
// ";", CR or LF. False at the end of the file.
bool readField(std::FILE* file, std::string& field) {
    char buffer[kLineBufferSize];
    if (std::fgets(buffer, kLineBufferSize, file) == nullptr)
        return false;
    const std::size_t length = std::strlen(buffer);
    // A buffer that does not end in a newline means fgets stopped early, or the file ends without
    // one. The rest of that line is consumed so the next call starts on a fresh line.
    if (length == 0 || buffer[length - 1] != '\n') {
        int c = 0;
        while ((c = std::fgetc(file)) != EOF && c != '\n') {
        }
    }
    const char* start = buffer;
    while (*start == ' ' || *start == '\t')
        ++start;
    // Example: "  Give item ; note\r\n" gives "Give item " (a blank before the cut stays).
    field.assign(start, std::strcspn(start, ";\r\n"));
    return true;
}

// The C library's reading of a leading integer (blanks, sign, digits; none gives 0),
// saturated instead of overflowing.
long long readId(const std::string& field) {
    // A number past the long long range comes back as the nearest limit, which storeRecord then
    // refuses as out of range; "12abc" reads as 12.
    return std::strtoll(field.c_str(), nullptr, 10);
}

// Reads a record after its id line. False when the file ends first.
bool readRecordBody(std::FILE* file, ScriptDefinition& record, bool isCondition) {
    std::string ignored;
    if (!readField(file, record.name))
        return false;
    if (isCondition && !readField(file, record.reversedName))
        return false;
    if (!readField(file, record.description))
        return false;
    if (isCondition && !readField(file, record.secondDescription))
        return false;
    if (!readField(file, record.category))
        return false;
    // Lower-cased here so that "Items" and "items" in the file fall into one category.
    record.category = toLowerCase(record.category);
    // The field after the category is read and dropped, but it must still be present.
    if (!readField(file, ignored))
        return false;
    std::string line;
    if (!readField(file, line))
        return false;
    // Each parameter takes five lines: a type flag, then name, default value, kind and help, in
    // that order (not the order of the struct's fields).
    while (line != "endParameters") {
        ScriptParameterDefinition parameter;
        // A flag line reading 0 marks a number, and so does anything strtoll reads as 0, such as a
        // word; any other value marks text.
        parameter.number = readId(line) == 0 ? 1 : 0;
        if (!readField(file, parameter.name) || !readField(file, parameter.defaultValue) ||
            !readField(file, parameter.kind) || !readField(file, parameter.help))
            return false;
        record.parameters.push_back(std::move(parameter));
        if (!readField(file, line))
            return false;
    }
    return true;
}

// Precondition: categories holds at least "All", since the sweep of empty lists starts after the
// first entry.
void removeFromCategories(std::vector<NamedIdList>& categories, int32_t id) {
    for (NamedIdList& category : categories)
        category.ids.erase(std::remove(category.ids.begin(), category.ids.end(), id), category.ids.end());
    // A category that only held the replaced record goes with it ("All" always stays).
    categories.erase(std::remove_if(categories.begin() + 1, categories.end(),
                                    [](const NamedIdList& category) { return category.ids.empty(); }),
                     categories.end());
}

void storeRecord(std::vector<ScriptDefinition>& definitions, std::vector<NamedIdList>& categories,
                 ScriptDefinition&& record, long long id, const std::string& path) {
    // Checked before any slot is made, so a refused id never grows the list.
    if (id < 0 || id > kScriptDefinitionMaxId) {
        getGameLog()
            .writeText("Script definitions: " + path + ": the id " + std::to_string(id) +
                       " lies outside 0 to 255; the record \"" + record.name + "\" is left out.\n");
        return;
    }
    const auto slot = static_cast<std::size_t>(id);
    record.id = static_cast<int32_t>(id);
    record.empty = 0;
    // Padding keeps each index equal to its id. A first record with id 5 creates slots 0 to 4 as
    // empty records with ids 0 to 4, then fills slot 5.
    while (definitions.size() < slot + 1) {
        ScriptDefinition emptySlot;
        emptySlot.id = static_cast<int32_t>(definitions.size());
        definitions.push_back(std::move(emptySlot));
    }
    if (!definitions[slot].empty) {
        getGameLog().writeText("Script definitions: Warning: " + path + ": the id " + std::to_string(id) +
                               " is given twice; \"" + record.name + "\" replaces \"" + definitions[slot].name +
                               "\".\n");
        // The old record's id first leaves every category. The replacement is then listed once, at
        // the end of "All" and of its own category, even when its category differs.
        removeFromCategories(categories, record.id);
    }
    categories.front().ids.push_back(record.id);
    NamedIdList* category = nullptr;
    for (NamedIdList& candidate : categories)
        if (candidate.name == record.category)
            category = &candidate;
    if (category == nullptr) {
        // A category name not seen before opens a new list at the end. push_back may move the
        // vector, which is why the pointer is taken from back() afterwards.
        categories.push_back(NamedIdList{record.category, {}});
        category = &categories.back();
    }
    category->ids.push_back(record.id);
    definitions[slot] = std::move(record);
}

const ScriptDefinition* slotOf(const std::vector<ScriptDefinition>& definitions, int32_t id) {
    if (id < 0 || static_cast<std::size_t>(id) >= definitions.size() || definitions[id].empty)
        return nullptr;
    return &definitions[id];
}

const ScriptDefinition* byName(const std::vector<ScriptDefinition>& definitions, const std::string& name) {
    for (const ScriptDefinition& definition : definitions)
        if (!definition.empty && definition.name == name)
            return &definition;
    return nullptr;
}

} // namespace

void ScriptDefinitions::loadFile(std::vector<ScriptDefinition>& definitions, std::vector<NamedIdList>& categories,
                                 const std::string& path, bool isCondition) {
    definitions.clear();
    categories.clear();
    categories.push_back(NamedIdList{"All", {}});
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return;
    std::string line;
    while (true) {
        if (!readField(file, line)) {
            getGameLog().writeText("Script definitions: " + path + " ends without \"end_of_file\".\n");
            break;
        }
        if (line == "end_of_file")
            break;
        // Any line other than end_of_file is taken as an id, so a blank line here reads as id 0
        // and starts a record.
        const long long id = readId(line);
        ScriptDefinition record;
        if (!readRecordBody(file, record, isCondition)) {
            getGameLog().writeText("Script definitions: " + path + " ends inside the record of id " +
                                   std::to_string(id) + "; that record is left out.\n");
            // Parsing stops at the first record cut short; records stored before it stay.
            break;
        }
        storeRecord(definitions, categories, std::move(record), id, path);
    }
    std::fclose(file);
}

void ScriptDefinitions::load() {
    // Counted before the files are read, so a load that finds no files still counts.
    ++loadCount;
    reportStep("ScriptDefinitions::load"); // the engine's tests check the order of its load steps
    ModConfig& config = getModConfig();
    // Conditions read reversedName and secondDescription as extra fields; actions read neither.
    loadFile(conditions_, conditionCategories_, config.getExePath("data/map_script_conditions.dat"), true);
    loadFile(actions_, actionCategories_, config.getExePath("data/map_script_actions.dat"), false);
}

const ScriptDefinition* ScriptDefinitions::getCondition(int32_t id) const { return slotOf(conditions_, id); }

const ScriptDefinition* ScriptDefinitions::getAction(int32_t id) const { return slotOf(actions_, id); }

const ScriptDefinition* ScriptDefinitions::findConditionByName(const std::string& name) const {
    return byName(conditions_, name);
}

const ScriptDefinition* ScriptDefinitions::findActionByName(const std::string& name) const {
    return byName(actions_, name);
}

const std::vector<ScriptDefinition>& ScriptDefinitions::getDefinitionList(bool isAction) const {
    return isAction ? actions_ : conditions_;
}

const std::vector<NamedIdList>& ScriptDefinitions::getCategories(bool isAction) const {
    return isAction ? actionCategories_ : conditionCategories_;
}

// Filled slots are counted in id order. With filled ids 3, 7 and 9, n = 1 gives 7, while n = 3 or
// a negative n gives 0.
int32_t ScriptDefinitions::getNthDefinitionId(bool isAction, int32_t n) const {
    int32_t seen = 0;
    for (const ScriptDefinition& definition : getDefinitionList(isAction)) {
        if (definition.empty)
            continue;
        if (seen == n)
            return definition.id;
        ++seen;
    }
    return 0;
}

const ScriptDefinition* ScriptDefinitions::getDefinitionInCategory(bool isAction, int32_t categoryIndex,
                                                                   int32_t position) const {
    const std::vector<NamedIdList>& categories = getCategories(isAction);
    if (categoryIndex < 0 || static_cast<std::size_t>(categoryIndex) >= categories.size())
        return nullptr;
    const std::vector<int32_t>& ids = categories[categoryIndex].ids;
    if (position < 0 || static_cast<std::size_t>(position) >= ids.size())
        return nullptr;
    // The id goes through slotOf, so an id whose slot is empty yields null.
    return slotOf(getDefinitionList(isAction), ids[position]);
}

ScriptDefinitions& getScriptDefinitions() {
    // Created on the first call and shared by every caller.
    static ScriptDefinitions definitions;
    return definitions;
}
