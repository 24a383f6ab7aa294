#include "engine/IniFile.h"

#define SI_CONVERT_ICU
#include <SimpleIni.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/GameLog.h"
#include "engine/TextHelpers.h"
#include "platform/SafeWrite.h"

struct IniFile::Document {
    // 8-bit text, several values per key, no multi-line values.
    CSimpleIniA ini{false, true, false};
};

IniFile::IniFile() : document_(std::make_unique<Document>()) {}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

IniFile IniFile::open(const std::string& path) {
    IniFile file;
    file.fileName_ = path;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return file;
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return file;
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad() || file.document_->ini.LoadData(bytes.data(), bytes.size()) < 0)
        file.document_->ini.Reset();
    return file;
}

void IniFile::close() {
    document_ = std::make_unique<Document>();
    fileName_.clear();
}

namespace {

std::vector<std::string> valuesInFileOrder(const CSimpleIniA& ini, const std::string& section, const std::string& key) {
    CSimpleIniA::TNamesDepend entries;
    std::vector<std::string> values;
    if (!ini.GetAllValues(section.c_str(), key.c_str(), entries))
        return values;
    entries.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto& entry : entries)
        values.emplace_back(entry.pItem != nullptr ? entry.pItem : "");
    return values;
}

void warnRepeatedKey(const std::string& fileName, const std::string& section, const std::string& key) {
    std::string text = "Info Handler: Warning: ";
    text += fileName;
    text += "\nSection: ";
    text += section;
    text += " contains multiple settings for: ";
    text += key;
    text += "\n";
    reportError(text, true);
}

int32_t clampLong(long long value) {
    if (value < INT32_MIN)
        return INT32_MIN;
    if (value > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// The C library's text-to-integer conversion with 32-bit results: the leading number,
// 0 when none leads.
int32_t leadingInt(const std::string& text) {
    return clampLong(std::strtoll(text.c_str(), nullptr, 10));
}

std::vector<std::string> listPieces(const std::string& value) {
    std::vector<std::string> pieces;
    splitString(pieces, value, ",");
    for (std::string& piece : pieces)
        piece = trim(piece, " \r\n");
    return pieces;
}

// A float default as the text "%f" of it would read back: rounded to six decimals. The
// product of a float and 10^6 is exact in a double, its rounding to the nearest integer
// (ties to even, as the C library formats) is the printed number of millionths, and the
// division by 10^6 rounds as the text-to-number conversion does. Numbers too large for that
// (and non-finite ones) still go through the text.
double defaultAsRead(float defaultValue) {
    const double millionths = static_cast<double>(defaultValue) * 1e6;
    if (std::isfinite(millionths) && std::fabs(millionths) < 9007199254740992.0)
        return std::nearbyint(millionths) / 1e6;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(defaultValue));
    return std::strtod(buffer, nullptr);
}

} // namespace

IniSection IniFile::section(const std::string& name) const {
    return IniSection(document_->ini.GetSection(name.c_str()), fileName_, name);
}

const char* IniSection::firstValue(const char* key, bool warn) const {
    if (keys_ == nullptr || key == nullptr)
        return nullptr;
    const auto& keys = *static_cast<const CSimpleIniA::TKeyVal*>(keys_);
    const CSimpleIniA::Entry wanted(key);
    const CSimpleIniA::Entry::KeyOrder less;
    auto entry = keys.find(wanted);
    if (entry == keys.end())
        return nullptr;
    // Values of a repeated key sit together; the first in the file has the lowest order.
    auto first = entry;
    size_t count = 1;
    for (++entry; entry != keys.end() && !less(wanted, entry->first); ++entry) {
        ++count;
        if (entry->first.nOrder < first->first.nOrder)
            first = entry;
    }
    if (warn && count > 1)
        warnRepeatedKey(*fileName_, name_, key);
    return first->second != nullptr ? first->second : "";
}

std::string IniSection::getString(const char* key, const std::string& defaultValue) const {
    const char* value = firstValue(key, true);
    const std::string text = value != nullptr ? std::string(value) : defaultValue;
    if (text.find("\\n") == std::string::npos)
        return text;
    return replaceAll(text, "\\n", "\n");
}

double IniSection::getFloat(const char* key, float defaultValue) const {
    const char* value = firstValue(key, true);
    if (value == nullptr)
        return defaultAsRead(defaultValue);
    return std::strtod(value, nullptr);
}

int32_t IniSection::getLong(const char* key, int32_t defaultValue) const {
    const char* value = firstValue(key, false);
    if (value == nullptr)
        return defaultValue;
    const size_t length = std::strlen(value);
    if (length == 0 || length >= 64)
        return defaultValue;
    const char* text = value;
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
        base = 16;
        if (*text == '\0')
            return defaultValue;
    }
    char* end = nullptr;
    const long long number = std::strtoll(text, &end, base);
    if (end == text || *end != '\0')
        return defaultValue;
    return clampLong(number);
}

bool IniSection::getBool(const char* key, bool defaultValue) const {
    const char* value = firstValue(key, false);
    if (value == nullptr || value[0] == '\0')
        return defaultValue;
    switch (value[0]) {
    case 't': case 'T': case 'y': case 'Y': case '1':
        return true;
    case 'f': case 'F': case 'n': case 'N': case '0':
        return false;
    case 'o': case 'O':
        if (value[1] == 'n' || value[1] == 'N')
            return true;
        if ((value[1] == 'f' || value[1] == 'F') && (value[2] == 'f' || value[2] == 'F'))
            return false;
        return defaultValue;
    default:
        return defaultValue;
    }
}

uint32_t IniSection::getHex(const char* key, uint32_t defaultValue) const {
    const char* text = firstValue(key, true);
    if (text == nullptr)
        return defaultValue;
    const std::string value(text);
    const unsigned long long number = std::strtoull(value.c_str(), nullptr, 16);
    const std::string lead = trim(value, " \t");
    // As a 32-bit unsigned conversion: a number too large for 32 bits gives the largest.
    if (number > UINT32_MAX && !(lead.size() > 0 && lead[0] == '-'))
        return UINT32_MAX;
    return static_cast<uint32_t>(number);
}

std::vector<int32_t> IniSection::getIntList(const char* key, const std::vector<int32_t>& defaultValue) const {
    const char* value = firstValue(key, true);
    if (value == nullptr)
        return defaultValue;
    std::vector<int32_t> result;
    for (const std::string& piece : listPieces(value))
        result.push_back(leadingInt(piece));
    return result;
}

std::vector<std::string> IniSection::getStringList(const char* key,
    const std::vector<std::string>& defaultValue) const {
    const char* value = firstValue(key, true);
    if (value == nullptr)
        return defaultValue;
    return listPieces(value);
}

std::string IniFile::getString(const std::string& section, const std::string& key, const std::string& defaultValue) {
    return this->section(section).getString(key.c_str(), defaultValue);
}

double IniFile::getFloat(const std::string& section, const std::string& key, float defaultValue) {
    return this->section(section).getFloat(key.c_str(), defaultValue);
}

int32_t IniFile::getLong(const std::string& section, const std::string& key, int32_t defaultValue) {
    return this->section(section).getLong(key.c_str(), defaultValue);
}

bool IniFile::getBool(const std::string& section, const std::string& key, bool defaultValue) {
    return this->section(section).getBool(key.c_str(), defaultValue);
}

uint32_t IniFile::getHex(const std::string& section, const std::string& key, uint32_t defaultValue) {
    return this->section(section).getHex(key.c_str(), defaultValue);
}

std::vector<int32_t> IniFile::getIntList(const std::string& section, const std::string& key,
    const std::vector<int32_t>& defaultValue) {
    return this->section(section).getIntList(key.c_str(), defaultValue);
}

std::vector<std::string> IniFile::getStringList(const std::string& section, const std::string& key,
    const std::vector<std::string>& defaultValue) {
    return this->section(section).getStringList(key.c_str(), defaultValue);
}

std::vector<std::string> IniFile::getSections() const {
    CSimpleIniA::TNamesDepend sections;
    document_->ini.GetAllSections(sections);
    sections.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> names;
    for (const auto& entry : sections)
        names.emplace_back(entry.pItem);
    return names;
}

std::vector<std::string> IniFile::getKeys(const std::string& section) const {
    CSimpleIniA::TNamesDepend keys;
    std::vector<std::string> names;
    if (!document_->ini.GetAllKeys(section.c_str(), keys))
        return names;
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto& entry : keys)
        names.emplace_back(entry.pItem);
    return names;
}

std::vector<std::string> IniFile::getAllValues(const std::string& section, const std::string& key) const {
    return valuesInFileOrder(document_->ini, section, key);
}

// ---------------------------------------------------------------------------------------
// Writers: a small line editor that sees the file as the reader does. A leading UTF-8 byte
// order mark is skipped (and written back); CR, LF and CRLF all end a line, each line keeps
// its own end and new lines take the file's first line end ("\n" when it has none). Blocks
// of the same section count as one section, as the reader merges them: the key's first line
// in the file is replaced, or the key is added after the last non-blank line of the
// section's first block, or the section is added at the end of the file.

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

struct Line {
    std::string text;   // without its line end
    std::string ending; // "\n", "\r\n", "\r" or "" for a last line without one
};

std::vector<Line> splitLines(const std::string& bytes, std::size_t position) {
    std::vector<Line> lines;
    while (position < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", position);
        Line line;
        if (end == std::string::npos) {
            line.text = bytes.substr(position);
            position = bytes.size();
        } else {
            line.text = bytes.substr(position, end - position);
            if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
                line.ending = "\r\n";
            else
                line.ending.assign(1, bytes[end]);
            position = end + line.ending.size();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// What the reader makes of each line: a section header (a "[" line whose name may follow
// on a later line, as the reader skips line ends after the "["), a key line, or neither.
enum class LineKind { Other, Section, Key };

struct LineMeaning {
    LineKind kind = LineKind::Other;
    std::string name;
};

// The key name of a "key=value" line, or false for comments, section lines and other lines.
bool keyOf(const std::string& text, std::string& name) {
    const std::string line = trim(text, " \t");
    if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[')
        return false;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    name = trim(line.substr(0, equals), " \t");
    return true;
}

// `dangling` receives the index of a "[" line followed only by blanks up to the end of the
// file (the reader would join a section written after it to its name), else lines.size().
std::vector<LineMeaning> readMeanings(const std::vector<Line>& lines, std::size_t& dangling) {
    std::vector<LineMeaning> meanings(lines.size());
    dangling = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = trim(lines[i].text, " \t");
        if (!line.empty() && line[0] == '[') {
            // The name starts at the first character after "[" that is no blank or line end
            // and runs to "]" on its line. Without "]" the reader files the keys that follow
            // under a section whose name holds a line end, which no written name can match.
            std::string rest = trim(line.substr(1), " \t");
            std::size_t last = i;
            while (rest.empty() && last + 1 < lines.size())
                rest = trim(lines[++last].text, " \t");
            const std::size_t close = rest.find(']');
            if (rest.empty()) dangling = i;
            meanings[i].kind = LineKind::Section;
            meanings[i].name = close != std::string::npos ? trim(rest.substr(0, close), " \t") : std::string("\n");
            i = last;
            continue;
        }
        std::string name;
        if (keyOf(lines[i].text, name)) {
            meanings[i].kind = LineKind::Key;
            meanings[i].name = name;
        }
    }
    return meanings;
}

bool isValidName(const std::string& name) {
    return !name.empty() && name.find_first_of("[]=;\r\n") == std::string::npos;
}

bool writeIniValue(const std::string& path, const std::string& section, const std::string& key,
    const std::string& value) {
    if (!isValidName(section) || !isValidName(key) || value.find_first_of("\r\n") != std::string::npos)
        return false;

    std::string bytes;
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        if (!std::filesystem::is_regular_file(path, error))
            return false;
        std::ifstream stream(path, std::ios::binary);
        if (!stream)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        if (stream.bad())
            return false;
    } else if (error) {
        return false;
    }
    // The reader stops at a NUL byte: such a file is no ini text, and is left alone.
    if (bytes.find('\0') != std::string::npos || value.find('\0') != std::string::npos)
        return false;

    const bool byteOrderMark = bytes.compare(0, 3, kByteOrderMark) == 0;
    std::vector<Line> lines = splitLines(bytes, byteOrderMark ? 3 : 0);
    std::string newline = "\n";
    for (const Line& line : lines)
        if (!line.ending.empty()) {
            newline = line.ending;
            break;
        }
    const std::string keyLine = key + "=" + value;

    bool inSection = false;      // the current block belongs to the section
    bool inFirstBlock = false;   // ... and is its first block
    bool sectionFound = false;
    std::size_t insertAt = 0;    // after the last non-blank line of the first block
    bool done = false;
    std::size_t dangling = lines.size();
    const std::vector<LineMeaning> meanings = readMeanings(lines, dangling);
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        const std::string& name = meanings[i].name;
        if (meanings[i].kind == LineKind::Section) {
            inSection = equalsIgnoreCase(name, section);
            inFirstBlock = inSection && !sectionFound;
            if (inFirstBlock) {
                sectionFound = true;
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (meanings[i].kind == LineKind::Key && equalsIgnoreCase(name, key)) {
            lines[i].text = keyLine;
            done = true;
        } else if (inFirstBlock && !trim(lines[i].text, " \t").empty()) {
            insertAt = i + 1;
        }
    }

    if (!done) {
        if (!sectionFound) {
            // At the end of the file, or before a last "[" that has no name.
            if (dangling > 0 && lines[dangling - 1].ending.empty())
                lines[dangling - 1].ending = newline;
            const Line added[] = {{"[" + section + "]", newline}, {keyLine, newline}};
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(dangling), std::begin(added), std::end(added));
        } else {
            if (insertAt > 0 && lines[insertAt - 1].ending.empty())
                lines[insertAt - 1].ending = newline;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{keyLine, newline});
        }
    }

    std::string result;
    result.reserve(bytes.size() + keyLine.size() + section.size() + 8);
    if (byteOrderMark)
        result += kByteOrderMark;
    for (const Line& line : lines) {
        result += line.text;
        result += line.ending;
    }
    return platform::safeWriteFile(path, result);
}

} // namespace

bool writeIniInt(const std::string& path, const std::string& section, const std::string& key, int32_t value) {
    char buffer[255];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    return writeIniValue(path, section, key, buffer);
}

bool writeIniFloat(const std::string& path, const std::string& section, const std::string& key, float value) {
    char buffer[255];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return writeIniValue(path, section, key, buffer);
}

bool writeIniBool(const std::string& path, const std::string& section, bool value) {
    return writeIniValue(path, section, "removeIfOutsideCamera", value ? "true" : "false");
}

bool writeIniString(const std::string& path, const std::string& section, const std::string& key,
    const std::string& value) {
    return writeIniValue(path, section, key, value);
}
