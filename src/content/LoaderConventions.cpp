/*
 * Implements the steps shared by the definition loaders. These are opening files by resolved or
 * content path, sending data errors to reportError as developer-only, building the standard report
 * texts and finding the next free id above a window start. The file also reads section keys
 * through SectionFields, whose real-number reads all go through checkedReal's finiteness and range
 * check. sectionIds gives a sorted list that nextFreeId searches by bisection.
 */
#include "content/LoaderConventions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/ModConfig.h"
#include "engine/ProgramStart.h"
#include "engine/TextHelpers.h"

namespace InfoHandler {

IniFile openResolvedFile(const std::string& resolvedPath) {
    // contentFilePath gives an empty string when no file matches, and that case yields a default
    // IniFile instead of an open attempt.
    const std::string file = getModConfig().contentFilePath(resolvedPath);
    if (file.empty()) return IniFile();
    return IniFile::open(file);
}

IniFile openDefinitionFile(const std::string& contentPath) {
    return openResolvedFile(getModConfig().resolvePath(contentPath));
}

std::vector<std::string> definitionFilePaths(const std::string& fileName) {
    // For example, "items.ini" gives "script/items.ini" and then "script_add/items.ini".
    return {"script/" + fileName, "script_add/" + fileName};
}

void reportDataError(const std::string& message) {
    // The second argument marks the report as developer-only.
    reportError(message, true);
}

std::string idWindowMessage(const std::string& word, int32_t id, int32_t start, int32_t end) {
    return "Info Handler: ERROR: " + word + " with ID " + intToString(id) + ". Should be " + intToString(start) +
        "-" + intToString(end) + ".\n";
}

bool checkIdWindow(const std::string& word, int32_t id, int32_t start, int32_t end) {
    // For example, with the window 1 to 100, the id 100 passes and 101 is reported.
    if (id >= start && id <= end) return true;
    reportDataError(idWindowMessage(word, id, start, end));
    return false;
}

bool isMergedSection(const IniFile& ini, const std::string& section) {
    // getAllValues gives one entry per value of the key, so two entries mean two sections shared
    // the name.
    return ini.getAllValues(section, "id").size() > 1;
}

std::vector<int32_t> sectionIds(IniFile& ini, const std::vector<std::string>& sections, int32_t defaultId) {
    std::vector<int32_t> ids;
    ids.reserve(sections.size());
    // A section without a usable id adds defaultId, so several such sections repeat it; the sort
    // is what nextFreeId's binary_search needs.
    for (const std::string& section : sections) ids.push_back(ini.getLong(section, "id", defaultId));
    std::sort(ids.begin(), ids.end());
    return ids;
}

int32_t nextFreeId(int32_t windowStart, const std::function<bool(int32_t)>& isHeld,
    const std::vector<int32_t>& fileIds) {
    // fileIds is sorted (sectionIds gives it so); a copy keeps callers free to pass any list.
    std::vector<int32_t> sorted = fileIds;
    // A copy that is already ascending is used as it stands; only an unsorted one is sorted.
    if (!std::is_sorted(sorted.begin(), sorted.end())) std::sort(sorted.begin(), sorted.end());
    // A 64-bit counter lets the loop pass INT32_MAX and stop instead of overflowing. For example,
    // with a start of 10, isHeld true for 10 and fileIds {11}, the result is 12. When every
    // candidate is taken, the result is INT32_MAX.
    int64_t id = windowStart;
    while (id <= INT32_MAX) {
        const int32_t candidate = static_cast<int32_t>(id);
        if (!isHeld(candidate) && !std::binary_search(sorted.begin(), sorted.end(), candidate)) return candidate;
        ++id;
    }
    return INT32_MAX;
}

std::string duplicateIdMessage(const std::string& plural, int32_t id, const std::string& name, int32_t next) {
    return "ERROR: Two " + plural + " with ID: " + intToString(id) + ". " + name + " was ignored. Next free ID: " +
        intToString(next) + ".";
}

std::string baseClassNotDeclaredMessage(const std::string& word, const std::string& section,
    const std::string& base, const std::string& tail) {
    return "Info Handler: ERROR: " + word + ": \"" + section + "\" baseClass: \"" + base + "\" not declared. " +
        tail + "\n";
}

bool ownModRuleApplies() {
    const ModInfo& mod = getModConfig().activeMod;
    return mod.isOwnMod || (mod.isMainMod && isDevVersion());
}

namespace {

std::string loaderRealText(float value) {
    char text[32];
    // %g prints at most six significant digits, so the default bounds appear as 3.40282e+38.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

} // namespace

float checkedReal(const IniSection& fields, const std::string& word, const std::string& section, const char* key,
    float fallback, float minimum, float maximum) {
    const double value = fields.getFloat(key, fallback);
    // The value is compared as a double, so a written 1e300 fails here before any narrowing to
    // float, and NaN or infinity fails isfinite.
    if (std::isfinite(value) && value >= static_cast<double>(minimum) && value <= static_cast<double>(maximum))
        return static_cast<float>(value);
    // Reaching this point means the value failed the check; an empty written text counts as a
    // missing key.
    const std::string written = fields.getString(key, "");
    if (written.empty()) return fallback; // a missing key: the fallback as it stands
    reportDataError("Info Handler: ERROR: " + word + ": \"" + section + "\" " + key + ": " +
        written + " is not a number in " + loaderRealText(minimum) + ".." + loaderRealText(maximum) +
        "; " + loaderRealText(fallback) + " is used.\n");
    // The fallback is returned without a range check of its own.
    return fallback;
}

// The section view is taken once here; section and word are used only in report texts.
SectionFields::SectionFields(const IniFile& ini, const std::string& section, const std::string& word)
    : view(ini.section(section)), section(section), word(word) {}

void SectionFields::text(const char* key, std::string& field, const std::string& fallback) const {
    field = view.getString(key, fallback);
}

void SectionFields::real(const char* key, float& field, float fallback) const {
    // Without bounds, the check covers the whole single-precision range.
    field = checkedReal(view, word, section, key, fallback);
}

void SectionFields::real(const char* key, float& field, float fallback, float minimum, float maximum) const {
    field = checkedReal(view, word, section, key, fallback, minimum, maximum);
}

void SectionFields::integer(const char* key, int32_t& field, int32_t fallback) const {
    // Integers and flags get no range check, only the view's own reading with the fallback.
    field = view.getLong(key, fallback);
}

void SectionFields::flag(const char* key, bool& field, bool fallback) const {
    field = view.getBool(key, fallback);
}

void SectionFields::texts(const char* key, std::vector<std::string>& field,
                          const std::vector<std::string>& fallback) const {
    field = view.getStringList(key, fallback);
}

void SectionFields::ints(const char* key, std::vector<int32_t>& field, const std::vector<int32_t>& fallback) const {
    field = view.getIntList(key, fallback);
}

} // namespace InfoHandler
