// The reader of the two script definition files: the field layout, slots by id, categories,
// kinds, and what a cut or faulty file keeps and logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "script/ScriptDefinitions.h"

namespace {

// One parameter block, written as five lines in field order. The reader turns kindNumber into the
// parameter's number: the tests below expect "0" to read as 1, "1" as 0 and "x" as 1. Name,
// default, kind and help are kept as written.
struct Param {
    std::string kindNumber;
    std::string name;
    std::string defaultValue;
    std::string kind;
    std::string help;
};

// One record's fields. The id stays text so tests can feed blanks, signs or non-digits. The
// category defaults to "misc", the parameters to none and the description to "desc", so most cases
// list only an id and a name.
struct Rec {
    Rec(std::string id, std::string recordName, std::string categoryLine = "misc", std::vector<Param> parameters = {})
        : idLine(std::move(id)), name(std::move(recordName)), category(std::move(categoryLine)),
          params(std::move(parameters)) {}
    std::string idLine;
    std::string name;
    std::string category;
    std::vector<Param> params;
    std::string description = "desc";
};

// The lines of one record, as the game's files lay them out.
std::string record(const Rec& r, bool isCondition) {
    // Conditions carry two extra lines: the reversed name after the name, and a second description
    // after the description. The line after the category starts with ";" and is skipped by the
    // reader. For a condition with two parameters, the id, name, reversed name, description,
    // second description, category and comment line make 7 lines, the parameters add 10 and
    // "endParameters" adds 1, so 18 newlines. An action drops two lines, giving 16.
    std::string out = r.idLine + "\n" + r.name + "\n";
    if (isCondition)
        out += "not " + r.name + "\n";
    out += r.description + "\n";
    if (isCondition)
        out += "second\n";
    out += r.category + "\n; ignored\n";
    for (const Param& p : r.params)
        out += p.kindNumber + "\n" + p.name + "\n" + p.defaultValue + "\n" + p.kind + "\n" + p.help + "\n";
    return out + "endParameters\n";
}

// Joins the records. With withEnd false it omits "end_of_file", which the reader reports as a file
// that ends too early.
std::string file(const std::vector<Rec>& records, bool isCondition, bool withEnd = true) {
    std::string out;
    for (const Rec& r : records)
        out += record(r, isCondition);
    return withEnd ? out + "end_of_file\n" : out;
}

// What one read produced, together with everything that read wrote to the game log.
struct Loaded {
    std::vector<ScriptDefinition> definitions;
    std::vector<NamedIdList> categories;
    std::string log;
};

// The log is flushed before the read, so the captured text holds only this read's messages, and
// again after it, so the next read starts empty. Three slots and a "stale" category are put in
// beforehand, so every test also checks that loadFile replaces both lists instead of appending to
// them.
Loaded loadText(const std::string& text, bool isCondition) {
    const std::string folder = testsupport::makeTempFolder("scriptdefs");
    const std::string path = folder + "/defs.dat";
    testsupport::writeFile(path, text);
    getGameLog().flush();
    Loaded loaded;
    // Leftovers from an earlier read must go.
    loaded.definitions.resize(3);
    loaded.categories.push_back(NamedIdList{"stale", {1}});
    ScriptDefinitions::loadFile(loaded.definitions, loaded.categories, path, isCondition);
    loaded.log = getGameLog().text();
    getGameLog().flush();
    std::filesystem::remove_all(folder);
    return loaded;
}

// Ids of the filled slots, in slot order. The check inside asserts that the reader stores each
// record at the index equal to its id, so a slot's position and its id never disagree.
std::vector<int32_t> filledIds(const std::vector<ScriptDefinition>& definitions) {
    std::vector<int32_t> ids;
    for (std::size_t i = 0; i < definitions.size(); ++i)
        if (!definitions[i].empty) {
            EXPECT_EQ(definitions[i].id, static_cast<int32_t>(i));
            ids.push_back(definitions[i].id);
        }
    return ids;
}

std::vector<std::string> categoryNames(const std::vector<NamedIdList>& categories) {
    std::vector<std::string> names;
    for (const NamedIdList& c : categories)
        names.push_back(c.name);
    return names;
}

} // namespace

// Even a file with no records yields the built-in "All" category. The three leftover slots and the
// stale category are gone.
TEST(ScriptDefinitionsReader, OnlyEndOfFileGivesNoDefinitionsAndAnEmptyAll) {
    const Loaded loaded = loadText("end_of_file\n", true);
    EXPECT_TRUE(loaded.definitions.empty());
    ASSERT_EQ(loaded.categories.size(), 1u);
    EXPECT_EQ(loaded.categories[0].name, "All");
    EXPECT_TRUE(loaded.categories[0].ids.empty());
    EXPECT_EQ(loaded.log, "");
}

TEST(ScriptDefinitionsReader, RecordFieldsAndLineCounts) {
    // The first parameter has a default and no kind, and the second has a kind and no default, so
    // an empty field is tried in both places.
    const Rec rec{"7", "spawn", "Items", {{"0", "count", "3", "", "how many"}, {"1", "item", "", "items", "which"}}};
    for (bool isCondition : {true, false}) {
        const std::string text = record(rec, isCondition);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), isCondition ? 18 : 16);
        const Loaded loaded = loadText(text + "end_of_file\n", isCondition);
        // Slots run from 0 to the highest id, so id 7 gives 8 slots, with 0 to 6 left empty.
        ASSERT_EQ(loaded.definitions.size(), 8u);
        const ScriptDefinition& d = loaded.definitions[7];
        EXPECT_EQ(d.empty, 0);
        EXPECT_EQ(d.name, "spawn");
        EXPECT_EQ(d.reversedName, isCondition ? "not spawn" : "");
        EXPECT_EQ(d.secondDescription, isCondition ? "second" : "");
        EXPECT_EQ(d.description, "desc");
        // The category line "Items" is stored lowercased.
        EXPECT_EQ(d.category, "items");
        ASSERT_EQ(d.parameters.size(), 2u);
        EXPECT_EQ(d.parameters[0].number, 1);
        EXPECT_EQ(d.parameters[0].name, "count");
        EXPECT_EQ(d.parameters[0].defaultValue, "3");
        EXPECT_EQ(d.parameters[0].kind, "");
        EXPECT_EQ(d.parameters[0].help, "how many");
        EXPECT_EQ(d.parameters[1].number, 0);
        EXPECT_EQ(d.parameters[1].kind, "items");
        EXPECT_EQ(loaded.log, "");
    }
}

// Each case checks which slots fill, the category names in order of first appearance, and the ids
// each category lists. Every case must log nothing.
TEST(ScriptDefinitionsReader, FormatFixtures) {
    struct Case {
        const char* what;
        std::vector<Rec> records;
        std::vector<int32_t> filled;
        std::vector<std::string> categories;
        std::vector<std::vector<int32_t>> categoryIds;
    };
    // The "All" list keeps file order (5, 0, 1), not id order. "Items", "ITEMS" and "items" fold
    // into one "items" category. A record whose category line reads "All" lands in a separate
    // lowercase "all", not in the built-in list. Id lines lose leading blanks and a "+", and "x"
    // reads as id 0 without a message.
    const std::vector<Case> cases = {
        {"ids out of order",
         {{"5", "e"}, {"0", "a"}, {"1", "b"}},
         {0, 1, 5},
         {"All", "misc"},
         {{5, 0, 1}, {5, 0, 1}}},
        {"categories differing in case and one reading All",
         {{"0", "a", "Items"}, {"1", "b", "ITEMS"}, {"2", "c", "All"}, {"3", "d", "items"}, {"4", "e", "World"}},
         {0, 1, 2, 3, 4},
         {"All", "items", "all", "world"},
         {{0, 1, 2, 3, 4}, {0, 1, 3}, {2}, {4}}},
        {"leading blanks and signs on id lines",
         {{"  12", "a"}, {"\t+3", "b"}, {"x", "c"}},
         {0, 3, 12},
         {"All", "misc"},
         {{12, 3, 0}, {12, 3, 0}}},
    };
    for (const Case& c : cases) {
        const Loaded loaded = loadText(file(c.records, true), true);
        EXPECT_EQ(filledIds(loaded.definitions), c.filled) << c.what;
        EXPECT_EQ(categoryNames(loaded.categories), c.categories) << c.what;
        ASSERT_EQ(loaded.categories.size(), c.categoryIds.size()) << c.what;
        for (std::size_t i = 0; i < c.categoryIds.size(); ++i)
            EXPECT_EQ(loaded.categories[i].ids, c.categoryIds[i]) << c.what << " category " << i;
        EXPECT_EQ(loaded.log, "") << c.what;
    }
}

// The name loses its leading blanks and everything from ";" on, but keeps the blank before the
// ";": "  named ; trailing" becomes "named ". A description holding only a comment becomes empty.
TEST(ScriptDefinitionsReader, CommentsBlanksKindsAndLongLines) {
    Rec rec{"2", "  named ; trailing", "cat", {{"1", "t", "", "", ""}, {"0", "n", "", "", ""}, {"x", "x", "", "", ""}}};
    rec.description = "; only a comment";
    const std::string longHelp(2500, 'h');
    rec.params[0].help = longHelp;
    // A record follows the one with the long line, so the test shows whether the reader stays
    // aligned on lines after cutting one.
    const Loaded loaded = loadText(file({rec, Rec{"3", "after"}}, false), false);
    ASSERT_EQ(filledIds(loaded.definitions), (std::vector<int32_t>{2, 3}));
    const ScriptDefinition& d = loaded.definitions[2];
    EXPECT_EQ(d.name, "named ");
    EXPECT_EQ(d.description, "");
    ASSERT_EQ(d.parameters.size(), 3u);
    EXPECT_EQ(d.parameters[0].number, 0);
    EXPECT_EQ(d.parameters[1].number, 1);
    EXPECT_EQ(d.parameters[2].number, 1);
    // A line over 1999 characters is cut; its rest does not become the next field.
    EXPECT_EQ(d.parameters[0].help, longHelp.substr(0, 1999));
    // The second parameter's name "n" lands in the right field. This shows the tail of the
    // 2500-character help line was dropped rather than read as the next line.
    EXPECT_EQ(d.parameters[1].name, "n");
    EXPECT_EQ(loaded.definitions[3].name, "after");
    EXPECT_EQ(loaded.log, "");
}

// Every faulty file must keep the two good records, with the same slots and categories as a clean
// read, and every message must name the file.
TEST(ScriptDefinitionsReader, FaultyFilesKeepTheGoodRecordsAndSayWhy) {
    const std::vector<Rec> good = {{"0", "a", "one"}, {"4", "b", "two"}};
    const std::string goodText = file(good, true, false);
    // Removing the last 20 characters of this record strips "endParameters", the help line, the
    // empty kind, the default and the newline after "p". The text then ends inside the parameter
    // block, after the id line, so the message can name id 9.
    const std::string cut = record(Rec{"9", "cut", "three", {{"0", "p", "1", "", "h"}}}, true);
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> logParts;
    };
    const std::vector<Case> cases = {
        {"cut record", goodText + cut.substr(0, cut.size() - 20), {"ends inside the record of id 9"}},
        {"cut after the id line", goodText + "9\n", {"ends inside the record of id 9"}},
        {"no end_of_file", goodText, {"ends without \"end_of_file\""}},
        {"ids -1 and 256",
         file({good[0], Rec{"-1", "neg", "bad"}, good[1], Rec{"256", "big", "bad"}}, true),
         {"the id -1 lies outside 0 to 255", "the id 256 lies outside 0 to 255"}},
        {"empty file", "", {"ends without \"end_of_file\""}},
    };
    // The same good records with the end marker, read cleanly, give the slots and categories the
    // faulty reads are held to.
    const Loaded reference = loadText(goodText + "end_of_file\n", true);
    for (const Case& c : cases) {
        const Loaded loaded = loadText(c.text, true);
        // An empty file yields no slots at all. Every other case keeps the reference's filled ids.
        EXPECT_EQ(filledIds(loaded.definitions), c.text.empty() ? std::vector<int32_t>{} : filledIds(reference.definitions))
            << c.what;
        // Categories are compared only when something was read. The records with ids -1 and 256
        // are dropped together with their category "bad", which therefore never appears.
        if (!c.text.empty()) {
            EXPECT_EQ(categoryNames(loaded.categories), categoryNames(reference.categories)) << c.what;
            EXPECT_EQ(loaded.categories[0].ids, reference.categories[0].ids) << c.what;
        }
        for (const std::string& part : c.logParts) {
            EXPECT_NE(loaded.log.find(part), std::string::npos) << c.what << ": " << loaded.log;
            EXPECT_NE(loaded.log.find("defs.dat"), std::string::npos) << c.what;
        }
    }
}

TEST(ScriptDefinitionsReader, RepeatedIdReplacesTheEarlierRecordWithAWarning) {
    const Loaded loaded =
        loadText(file({{"1", "first", "old"}, {"2", "other", "keep"}, {"1", "second", "new"}}, false), false);
    ASSERT_EQ(filledIds(loaded.definitions), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(loaded.definitions[1].name, "second");
    EXPECT_EQ(loaded.definitions[2].name, "other");
    // The category "old" vanishes with the replaced record. "new" comes after "keep" because it
    // was first seen later in the file.
    EXPECT_EQ(categoryNames(loaded.categories), (std::vector<std::string>{"All", "keep", "new"}));
    // In "All", id 1 moves behind 2: the replaced id is removed and added again where the repeat
    // occurs.
    EXPECT_EQ(loaded.categories[0].ids, (std::vector<int32_t>{2, 1}));
    EXPECT_NE(loaded.log.find("Warning"), std::string::npos);
    EXPECT_NE(loaded.log.find("the id 1 is given twice"), std::string::npos);
    EXPECT_NE(loaded.log.find("defs.dat"), std::string::npos);
}

// load() reads both files from the "data" subfolder of the exe folder. A second folder, made the
// working directory, holds a conflicting actions file, so a read relative to the working folder
// would show up as the record "wrong".
TEST(ScriptDefinitionsReader, LookupsBySlotNameAndCategory) {
    const std::string folder = testsupport::makeTempFolder("scriptdefs_load");
    std::filesystem::create_directories(folder + "/data");
    testsupport::writeFile(folder + "/data/map_script_conditions.dat",
                           file({{"0", "near", "Pos"}, {"1", "far", "pos"}, {"5", "tagged", "Tags"}}, true));
    testsupport::writeFile(folder + "/data/map_script_actions.dat", file({{"3", "Spawn", "world"}}, false));
    ModConfig& config = getModConfig();
    const std::string savedExe = config.exeFolder;
    config.exeFolder = folder + "/";
    // The working folder holds other files: they must not be read.
    const std::string other = testsupport::makeTempFolder("scriptdefs_cwd");
    std::filesystem::create_directories(other + "/data");
    testsupport::writeFile(other + "/data/map_script_actions.dat", file({{"0", "wrong"}}, false));
    const auto savedCwd = std::filesystem::current_path();
    std::filesystem::current_path(other);

    ScriptDefinitions defs;
    getGameLog().flush();
    defs.load();
    EXPECT_EQ(getGameLog().text(), "");
    // The working folder and the exe folder are restored before any ASSERT below can end the test
    // early and leave them changed.
    std::filesystem::current_path(savedCwd);
    config.exeFolder = savedExe;

    // getCondition returns null for an empty slot (2), a negative id, and an id past the last slot
    // (6). getAction(0) is null because the actions file fills slot 3 only.
    ASSERT_NE(defs.getCondition(5), nullptr);
    EXPECT_EQ(defs.getCondition(5)->name, "tagged");
    EXPECT_EQ(defs.getCondition(2), nullptr);
    EXPECT_EQ(defs.getCondition(-1), nullptr);
    EXPECT_EQ(defs.getCondition(6), nullptr);
    EXPECT_EQ(defs.getAction(0), nullptr);
    // Name lookups are case-sensitive, and each searches only its own kind.
    ASSERT_NE(defs.findActionByName("Spawn"), nullptr);
    EXPECT_EQ(defs.findActionByName("Spawn")->id, 3);
    EXPECT_EQ(defs.findActionByName("spawn"), nullptr);
    EXPECT_EQ(defs.findConditionByName("Spawn"), nullptr);
    // The bool selects actions when true. The filled condition slots are 0, 1 and 5, so index 2 is
    // id 5. Index 3 lies past the end and gives 0.
    EXPECT_EQ(defs.getNthDefinitionId(false, 2), 5);
    EXPECT_EQ(defs.getNthDefinitionId(false, 3), 0);
    EXPECT_EQ(defs.getNthDefinitionId(true, 0), 3);
    // The categories are "All", then "pos" holding both the "Pos" and "pos" records, then "tags".
    ASSERT_EQ(defs.getCategories(false).size(), 3u);
    EXPECT_EQ(defs.getCategories(false)[1].ids, (std::vector<int32_t>{0, 1}));
    // Category 1 at position 1 is id 1, "far". A position past the category's two ids gives null,
    // and so does a category index past the three categories.
    ASSERT_NE(defs.getDefinitionInCategory(false, 1, 1), nullptr);
    EXPECT_EQ(defs.getDefinitionInCategory(false, 1, 1)->name, "far");
    EXPECT_EQ(defs.getDefinitionInCategory(false, 1, 2), nullptr);
    EXPECT_EQ(defs.getDefinitionInCategory(false, 3, 0), nullptr);
    // The action list has slots 0 to 3, of which only slot 3 is filled.
    EXPECT_EQ(defs.getDefinitionList(true).size(), 4u);

    // Missing files: only "All", silently, and nothing of the earlier load stays.
    config.exeFolder = folder + "/nothing/";
    getGameLog().flush();
    defs.load();
    config.exeFolder = savedExe;
    EXPECT_EQ(getGameLog().text(), "");
    for (bool isAction : {false, true}) {
        EXPECT_TRUE(defs.getDefinitionList(isAction).empty());
        ASSERT_EQ(defs.getCategories(isAction).size(), 1u);
        EXPECT_EQ(defs.getCategories(isAction)[0].name, "All");
        EXPECT_TRUE(defs.getCategories(isAction)[0].ids.empty());
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(other);
}
