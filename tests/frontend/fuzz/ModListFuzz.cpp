// The mod-list parser's fuzz target; see ModListFuzz.h.
#include "frontend/fuzz/ModListFuzz.h"

#include <tinyxml.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "frontend/ModListLoad.h"
#include "platform/UserFolders.h"

using fuzzfields::ByteMutator;
using fuzzfields::Random;

namespace modlistfuzz {
namespace {

// A folder of its own that holds no mod: the merge looks for installed markers there.
const std::string& fuzzBase() {
    // The lambda runs once per process, as a function-local static, so the folder and its images
    // subfolder are created on first use and every later call returns the same path; fuzzModList
    // builds the expected picture paths from it.
    static const std::string base = [] {
        const std::string folder = platform::tempFolder() + "/tallowfen-mod-list-fuzz/Tallowfen";
        platform::createFolders(folder + "/images");
        return folder;
    }();
    return base;
}

// Child element names that mutation cases 0 and 1 overwrite with a hostile number; kTextFields is
// used by case 4 for long or empty texts.
const char* const kNumberFields[] = {"id", "date", "featured", "imgDate", "downloads", "likes", "filesize"};
const char* const kTextFields[] = {"name", "desc", "modder", "file", "img", "url", "type", "button", "news"};

// Picks one fixed text uniformly: random.below gets the element count (array size over element
// size). The values lie at and past the 32-bit signed limits, or carry signs, blanks, trailing
// letters or nothing at all.
std::string hostileNumber(Random& random) {
    static const char* const values[] = {"-1", "0", "1", "2", "2147483647", "2147483648", "-2147483648",
        "-2147483649", "4294967296", "99999999999999999999999", "+5", " \t7x", "", "007", "-", "+", "1e9",
        "0x10", " 12 ", "\xef\xbc\x91"};
    return values[random.below(sizeof values / sizeof values[0])];
}

// Spellings of the news flag in other letter cases and with blanks, so the loader's check for that
// flag is tried against near matches.
std::string hostileNews(Random& random) {
    static const char* const values[] = {"true", "True", "TRUE", "1", "", " true", "true ", "false"};
    return values[random.below(sizeof values / sizeof values[0])];
}

// Only the document's top-level elements are collected, in document order, so the mutator never
// picks a nested element as the record to change.
std::vector<TiXmlElement*> records(TiXmlDocument& document) {
    std::vector<TiXmlElement*> out;
    for (TiXmlElement* e = document.FirstChildElement(); e; e = e->NextSiblingElement()) out.push_back(e);
    return out;
}

// Sets (or adds) the child element `name` of the record to `text`.
void setChild(TiXmlElement* record, const char* name, const std::string& text) {
    // The first child with that name is reused; if there is none, InsertEndChild appends a copy
    // and returns the node now in the tree, which ToElement turns back into an element.
    TiXmlElement* child = record->FirstChildElement(name);
    if (!child) child = record->InsertEndChild(TiXmlElement(name))->ToElement();
    if (!child) return;
    // Clearing drops every existing child, so the element ends up holding just the new text node.
    child->Clear();
    child->InsertEndChild(TiXmlText(text.c_str()));
}

std::string print(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    // Stream printing writes the document without line breaks or indentation, so the output
    // differs from the input only by the mutation.
    printer.SetStreamPrinting();
    document.Accept(&printer);
    return printer.CStr();
}

// Wraps inner in depth levels of "<n>"; for example, depth 2 gives "<n><n>inner</n></n>".
std::string nested(const std::string& inner, int depth) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += "<n>";
    out += inner;
    for (int i = 0; i < depth; ++i) out += "</n>";
    return out;
}

} // namespace
} // namespace modlistfuzz

// Each call builds fresh lists holding only the main mod, merges the input as text, then aborts on
// the first broken rule so that libFuzzer reports the input as a crash.
int fuzzModList(const uint8_t* data, size_t size) {
    using namespace modlistfuzz;
    std::mutex mutex;
    ModList mods;
    ModList news;
    auto main = std::make_unique<ModInfo>();
    main->isMainMod = true;
    main->name = "Tallowfen";
    mods.push_back(std::move(main));
    ModListLoad loader(mutex);
    loader.setLists(&mods, &news);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool parsed = loader.mergeList(text, fuzzBase());

    // The main entry must still be first, marked main, with id 0 and its name unchanged after any
    // merge.
    if (!mods[0]->isMainMod || mods[0]->id != 0 || mods[0]->name != "Tallowfen") std::abort();
    // A failed parse must leave both lists exactly as they were built: one main entry and no news.
    if (!parsed && (mods.size() != 1 || !news.empty())) std::abort();
    for (const ModList* list : {&mods, &news}) {
        std::set<int32_t> ids;
        for (const auto& entry : *list) {
            if (entry->isMainMod) continue;
            // The id set is rebuilt for each list, so the same id may appear once in mods and once
            // in news; within one list, a duplicate makes insert's second member false.
            if (entry->id <= 0 || !ids.insert(entry->id).second) std::abort();
            // For example, a record with id 7 must point at fuzzBase() + "/images/7.jpg".
            if (entry->picturePath != fuzzBase() + "/images/" + std::to_string(entry->id) + ".jpg") std::abort();
        }
    }
    return 0;
}

size_t mutateModList(uint8_t* data, size_t size, size_t maxSize, unsigned seed, ByteMutator bytes) {
    using namespace modlistfuzz;
    Random random(seed);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // One call in eight, and any input that does not parse or has no top-level element, goes to
    // libFuzzer's byte mutator instead.
    if (random.oneIn(8)) return bytes(data, size, maxSize);
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    std::vector<TiXmlElement*> list = document.Error() ? std::vector<TiXmlElement*>() : records(document);
    if (list.empty()) return bytes(data, size, maxSize);
    TiXmlElement* record = list[random.below(uint32_t(list.size()))];
    std::string out;
    // below(8) yields 0 to 7: cases 0 and 1 share number fields, giving them two chances in eight,
    // and 7 falls to default.
    switch (random.below(8)) {
    case 0:
    case 1: // a number field
        setChild(record, kNumberFields[random.below(sizeof kNumberFields / sizeof kNumberFields[0])],
                 hostileNumber(random));
        out = print(document);
        break;
    case 2: // news spelled some way
        setChild(record, "news", hostileNews(random));
        out = print(document);
        break;
    case 3: // the record again (same id), or gone
        // InsertEndChild appends a copy of the record, which repeats its id; RemoveChild deletes
        // the record, and record is not touched after that.
        if (random.oneIn(2)) document.InsertEndChild(*record);
        else document.RemoveChild(record);
        out = print(document);
        break;
    case 4: // a long or empty text
        setChild(record, kTextFields[random.below(sizeof kTextFields / sizeof kTextFields[0])],
                 random.oneIn(3) ? std::string() : std::string(1 + random.below(3000), char('a' + random.below(26))));
        out = print(document);
        break;
    case 5: { // a declaration, a comment or a stray text around the records
        // Several extras hold mod markup inside a comment, CDATA or a processing instruction,
        // which must not merge as records.
        static const char* const extras[] = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<!-- <mod><id>9</id></mod> -->",
            "<!DOCTYPE mods>", "<![CDATA[<mod><id>8</id></mod>]]>", "stray text", "<?pi <mod>?>"};
        const std::string extra = extras[random.below(sizeof extras / sizeof extras[0])];
        out = random.oneIn(2) ? extra + print(document) : print(document) + extra;
        break;
    }
    case 6: { // nesting at and past the deepest list
        static const int depths[] = {1, 30, 31, 32, 33, 200};
        const int depth = depths[random.below(sizeof depths / sizeof depths[0])];
        // Either the whole printed list is wrapped in nesting, or a nested id element is appended
        // after the records.
        out = random.oneIn(2) ? nested(print(document), depth) : print(document) + nested("<id>4</id>", depth);
        break;
    }
    default:
        out = fuzzfields::mutateBytes(print(document), bytes, 64);
        break;
    }
    return fuzzfields::putBack(out, data, maxSize);
}

#ifdef TALLOWFEN_FUZZ_TARGET
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzModList(data, size);
}
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return mutateModList(data, size, maxSize, seed, LLVMFuzzerMutate);
}
#endif
