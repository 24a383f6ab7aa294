#pragma once
// Rules that every definition loader of the content database shares: which files a family
// reads, id windows, sections merged under one name, repeated ids with the next free id,
// "baseClass" reports, developer-only data reports and the own-mod rule.
// Families keep their own templates and key lists; only the common steps live here.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/IniFile.h"

namespace InfoHandler {

// Opens a definition file given by its resolved path (ModConfig::resolvePath), finding a
// file whose name differs only in letter case as well. A missing file is an empty document.
IniFile openResolvedFile(const std::string& resolvedPath);

// Resolves and opens one content path ("script/items.ini"); a missing file is empty.
IniFile openDefinitionFile(const std::string& contentPath);

// The two content paths of a family: "script/<fileName>" then "script_add/<fileName>".
// Families read both in this order, each resolved separately, so a mod's "script/" file
// replaces the main content's and its "script_add/" file adds to it. (Hard-coded sounds
// and sides read "script/" only; "script_add/levels.ini" only amends levels.)
std::vector<std::string> definitionFilePaths(const std::string& fileName);

// Hands a data error of a definition file to reportError as developer-only: it reaches the
// modder only under the error report's rule and never stops the load.
void reportDataError(const std::string& message);

// The window report: "Info Handler: ERROR: <word> with ID <id>. Should be <start>-<end>.\n"
// (word as "Race", "Item", "Particle", "Side").
std::string idWindowMessage(const std::string& word, int32_t id, int32_t start, int32_t end);

// True when start <= id <= end (both ends included); otherwise reports the window message
// (developer-only) and gives false, and the caller skips the section.
bool checkIdWindow(const std::string& word, int32_t id, int32_t start, int32_t end);

// True when the section's key "id" has more than one value: two sections of that name were
// merged by the ini layer. Families report it with their own text and load the merged
// section once (each key taking its first value).
bool isMergedSection(const IniFile& ini, const std::string& section);

// The "id" of every section of the file, read with `defaultId` for a missing or broken
// value; used to keep the next free id clear of ids the same file still defines.
std::vector<int32_t> sectionIds(IniFile& ini, const std::vector<std::string>& sections, int32_t defaultId);

// The next free id: counting up from the window start, the first number that `isHeld`
// refuses (not held by a defined entry) and that is not in `fileIds`.
int32_t nextFreeId(int32_t windowStart, const std::function<bool(int32_t)>& isHeld,
    const std::vector<int32_t>& fileIds);

// "ERROR: Two <plural> with ID: <id>. <name> was ignored. Next free ID: <next>."
// (plural as "races", "items", "particles"); no line break.
std::string duplicateIdMessage(const std::string& plural, int32_t id, const std::string& name, int32_t next);

// The "baseClass" report: "Info Handler: ERROR: <word>: "<section>" baseClass: "<base>" not
// declared. <tail>\n", the tail being the family's sentence ("BaseClass race should be
// declared before the race referencing them.").
std::string baseClassNotDeclaredMessage(const std::string& word, const std::string& section,
    const std::string& base, const std::string& tail);

// The own-mod rule as the content database applies it: the active mod is the player's own
// mod, or it is the main content and developer mode is on. (The error report's own test is
// wider: in developer mode it shows developer-only reports for every mod.)
bool ownModRuleApplies();

// A real number of a definition: finite and inside [minimum, maximum] (by default the
// whole single-precision range). Any other written value (text that reads as infinity or
// NaN, 1e300, a number out of the range) gets the report "Info Handler: ERROR: <word>:
// \"<section>\" <key>: <value as written> is not a number in <minimum>..<maximum>; <fallback>
// is used.\n" and the fallback is kept. A missing key gives the fallback silently.
float checkedReal(const IniSection& fields, const std::string& word, const std::string& section, const char* key,
    float fallback, float minimum = -3.402823466e38f, float maximum = 3.402823466e38f);

// Reads a section's keys into a record's fields; a missing key keeps the given fallback
// (the template's or the base entry's value). Shared by the id-keyed families. The section
// is found once, when the reader is made. Every real is checked (checkedReal), the ones
// that size, scale or move things against their own ranges.
struct SectionFields {
    SectionFields(const IniFile& ini, const std::string& section, const std::string& word = "Definition");
    IniSection view;
    std::string section;
    std::string word; // the family in reports ("Race", "Item")
    void text(const char* key, std::string& field, const std::string& fallback) const;
    void real(const char* key, float& field, float fallback) const;
    void real(const char* key, float& field, float fallback, float minimum, float maximum) const;
    void integer(const char* key, int32_t& field, int32_t fallback) const;
    void flag(const char* key, bool& field, bool fallback) const;
    void texts(const char* key, std::vector<std::string>& field, const std::vector<std::string>& fallback) const;
    void ints(const char* key, std::vector<int32_t>& field, const std::vector<int32_t>& fallback) const;
};

} // namespace InfoHandler
