// The ini fuzz target; see EngineReaderFuzz.h.
#include "engine/fuzz/EngineReaderFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/GameLog.h"
#include "engine/IniFile.h"
#include "engine/TextHelpers.h"

using fuzzfields::ByteMutator;
using fuzzfields::Random;

namespace {

// --- ini ---

const char* const kSections[] = {"Setting", "setting", "Other", "Sound", "A b"};
// These arrays are indexed by the first input byte in fuzzIniFile, so they must keep five, five
// and seven items to match its modulo steps.
const char* const kKeys[] = {"worldSize", "WORLDSIZE", "name", "x", "key two"};
const char* const kValues[] = {"1", "", "hello world", "a=b", "[x]", ";c", "0.5"};

// The file every input is written to; removed at exit (kept in a plain array, which outlives
// the exit handlers).
char scratchName[] = "/tmp/tallowfen-ini-fuzz-XXXXXX";

// Creates the scratch file once, through a function-local static initialiser. mkstemp replaces the
// XXXXXX in scratchName in place, and the exit handler removes whichever name it chose.
std::string scratchPath() {
    static const bool made = [] {
        const int fd = mkstemp(scratchName);
        if (fd >= 0) close(fd);
        std::atexit([] { std::remove(scratchName); });
        return true;
    }();
    (void)made;
    return scratchName;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Says what disagreed, and on which file, then stops (the fuzzer keeps the input).
[[noreturn]] void disagree(const char* what, const std::string& text, const std::string& section,
                           const std::string& key, const std::string& value) {
    // Printable ASCII passes through except the backslash, which is hex-escaped along with every
    // other byte so the printed text reads back unambiguously.
    std::string shown;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127 && c != '\\') shown += char(c);
        else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    std::fprintf(stderr, "ini writer and reader disagree (%s) writing [%s] %s=%s into \"%s\"\n", what,
                 section.c_str(), key.c_str(), value.c_str(), shown.c_str());
    std::abort();
}

// Sections are matched ignoring letter case, so a file that already has setting knows Setting.
bool knowsSection(const IniFile& file, const std::string& section) {
    for (const std::string& name : file.getSections())
        if (equalsIgnoreCase(name, section)) return true;
    return false;
}

// Splits after every line end and keeps the end on its line. A CR followed by LF is one end, a
// lone CR or LF is another, and a last line without an end is kept. So "a\r\nb\rc" gives "a\r\n",
// "b\r" and "c", and joining them restores the text.
std::vector<std::string> splitKeepingEnds(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') end += 2;
        else end += 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

} // namespace

int fuzzIniFile(const uint8_t* data, size_t size) {
    // Empty input has no pick byte, so it is ignored.
    if (size == 0) return 0;
    // The first byte picks what to write and the rest is the file. With 137 first, 137 % 5 = 2
    // picks Other; 137 / 5 = 27 and 27 % 5 = 2 pick name; 137 / 25 = 5 picks ;c.
    const uint8_t pick = data[0];
    const std::string section = kSections[pick % 5];
    const std::string key = kKeys[(pick / 5) % 5];
    const std::string value = kValues[(pick / 25) % 7];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path = scratchPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
    }
    IniFile before = IniFile::open(path);
    // Every value is read through each getter so all the reading code runs on the fuzzed text; the
    // results are thrown away.
    for (const std::string& name : before.getSections())
        for (const std::string& k : before.getKeys(name)) {
            before.getString(name, k, "");
            before.getFloat(name, k, 0.0f);
            before.getLong(name, k, 0);
            before.getHex(name, k, 0);
            before.getIntList(name, k, {});
        }
    // Taken before the write, for the section-count check below.
    const size_t sectionsBefore = before.getSections().size();
    const bool known = knowsSection(before, section);
    // A write that reports success must read back as the first value of that key, and must add a
    // section only if the reader did not know it. A refused write must leave the file's bytes as
    // they were.
    if (writeIniString(path, section, key, value)) {
        IniFile after = IniFile::open(path);
        const std::vector<std::string> values = after.getAllValues(section, key);
        if (values.empty() || values.front() != value) disagree("value", text, section, key, value);
        if (after.getSections().size() != sectionsBefore + (known ? 0 : 1))
            disagree("sections", text, section, key, value);
    } else if (readAll(path) != text) {
        disagree("refused write changed the file", text, section, key, value);
    }
    getGameLog().flush();
    return 0;
}

size_t mutateIni(uint8_t* data, size_t size, size_t maxSize, unsigned seed, ByteMutator bytes) {
    Random random(seed);
    if (size == 0) return bytes(data, size, maxSize);
    // The pick byte is kept apart so line edits never touch it; only case 0 and the default byte
    // mutation change it.
    char pick = char(data[0]);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> lines = splitKeepingEnds(text);
    static const char* const endings[] = {"\n", "\r", "\r\n"};
    // One line ending and one insertion point are chosen per call. The insertion point ranges up
    // to the line count, so an insert may also append.
    const std::string ending = endings[random.below(3)];
    const size_t at = random.below(uint32_t(lines.size() + 1));
    switch (random.below(9)) {
    case 0:
        pick = char(random.below(256));
        break;
    case 1: { // a section header in one of its spellings
        const std::string name = kSections[random.below(5)];
        static const char* const forms[] = {"[%s]", " [ %s ] ", "[%s", "[\n%s]", "[\r\n  %s]x", "[%s]y=1", "[]"};
        std::string form = forms[random.below(7)];
        const size_t hole = form.find("%s");
        // The placeholder is replaced by the section name; "[]" has none and goes in as it is.
        if (hole != std::string::npos) form.replace(hole, 2, name);
        lines.insert(lines.begin() + ptrdiff_t(at), form + ending);
        break;
    }
    case 2: { // a key line
        std::string line = std::string(random.oneIn(3) ? "  " : "") + kKeys[random.below(5)] +
                           (random.oneIn(2) ? " = " : "=") + kValues[random.below(7)];
        if (random.oneIn(5)) line = ";" + line;
        if (random.oneIn(8)) line = "#" + line;
        lines.insert(lines.begin() + ptrdiff_t(at), line + ending);
        break;
    }
    case 3: // a blank line or one of blanks
        lines.insert(lines.begin() + ptrdiff_t(at), std::string(random.below(3), random.oneIn(2) ? ' ' : '\t') + ending);
        break;
    case 4: // every line end in one style, or one changed
        for (std::string& line : lines) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            // Each line is stripped to bare text and given the chosen ending, or a random one for
            // one line in six.
            line += random.oneIn(6) ? std::string(endings[random.below(3)]) : ending;
        }
        if (!lines.empty() && random.oneIn(2)) {
            std::string& last = lines.back();
            while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
        }
        break;
    case 5: // a byte order mark
        // When the text starts with the mark it is not empty, so front exists. A new mark goes in
        // as its own piece, joined straight before the first line.
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) lines.front().erase(0, 3);
        else lines.insert(lines.begin(), "\xEF\xBB\xBF");
        break;
    case 6: // drop or double a line
        if (!lines.empty()) {
            const size_t i = random.below(uint32_t(lines.size()));
            if (random.oneIn(2)) lines.erase(lines.begin() + ptrdiff_t(i));
            else lines.insert(lines.begin() + ptrdiff_t(i), lines[i]);
        }
        break;
    case 7: // one line's bytes
        if (!lines.empty()) {
            std::string& line = lines[random.below(uint32_t(lines.size()))];
            line = fuzzfields::mutateBytes(line, bytes, 8);
        }
        break;
    default: {
        // Byte-level mutation over the pick byte and the text together, returned directly.
        std::string out = fuzzfields::mutateBytes(std::string(1, pick) + text, bytes, 32);
        return fuzzfields::putBack(out, data, maxSize);
    }
    }
    // Rejoins the pick byte and the lines; because splitKeepingEnds keeps the ends, unchanged
    // lines give back the text itself.
    std::string out(1, pick);
    for (const std::string& line : lines) out += line;
    return fuzzfields::putBack(out, data, maxSize);
}

#ifdef TALLOWFEN_FUZZ_TARGET
// libFuzzer's own byte mutator, passed in as the fallback for changes that ignore the file's
// structure.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzIniFile(data, size); }
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return mutateIni(data, size, maxSize, seed, LLVMFuzzerMutate);
}
#endif
