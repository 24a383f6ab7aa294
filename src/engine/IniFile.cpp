#include "engine/IniFile.h"

#define SI_CONVERT_ICU
#include <SimpleIni.h>

#include <cerrno>
#include <climits>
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

} // namespace

bool IniFile::firstValue(const std::string& section, const std::string& key, bool warn, std::string& value) const {
    const std::vector<std::string> values = valuesInFileOrder(document_->ini, section, key);
    if (values.empty())
        return false;
    if (warn && values.size() > 1)
        warnRepeatedKey(fileName_, section, key);
    value = values.front();
    return true;
}

std::string IniFile::getString(const std::string& section, const std::string& key, const std::string& defaultValue) {
    std::string value;
    if (!firstValue(section, key, true, value))
        value = defaultValue;
    return replaceAll(value, "\\n", "\n");
}

double IniFile::getFloat(const std::string& section, const std::string& key, float defaultValue) {
    std::string value;
    if (!firstValue(section, key, true, value)) {
        char buffer[255];
        std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(defaultValue));
        value = buffer;
    }
    return std::strtod(value.c_str(), nullptr);
}

int32_t IniFile::getLong(const std::string& section, const std::string& key, int32_t defaultValue) {
    std::string value;
    if (!firstValue(section, key, false, value) || value.empty() || value.size() >= 64)
        return defaultValue;
    const char* text = value.c_str();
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

bool IniFile::getBool(const std::string& section, const std::string& key, bool defaultValue) {
    std::string value;
    if (!firstValue(section, key, false, value) || value.empty())
        return defaultValue;
    switch (value[0]) {
    case 't': case 'T': case 'y': case 'Y': case '1':
        return true;
    case 'f': case 'F': case 'n': case 'N': case '0':
        return false;
    case 'o': case 'O':
        if (value.size() >= 2 && (value[1] == 'n' || value[1] == 'N'))
            return true;
        if (value.size() >= 3 && (value[1] == 'f' || value[1] == 'F') && (value[2] == 'f' || value[2] == 'F'))
            return false;
        return defaultValue;
    default:
        return defaultValue;
    }
}

uint32_t IniFile::getHex(const std::string& section, const std::string& key, uint32_t defaultValue) {
    std::string value;
    if (!firstValue(section, key, true, value))
        return defaultValue;
    const unsigned long long number = std::strtoull(value.c_str(), nullptr, 16);
    const std::string lead = trim(value, " \t");
    // As a 32-bit unsigned conversion: a number too large for 32 bits gives the largest.
    if (number > UINT32_MAX && !(lead.size() > 0 && lead[0] == '-'))
        return UINT32_MAX;
    return static_cast<uint32_t>(number);
}

std::vector<int32_t> IniFile::getIntList(const std::string& section, const std::string& key,
    const std::vector<int32_t>& defaultValue) {
    std::string value;
    if (!firstValue(section, key, true, value))
        return defaultValue;
    std::vector<int32_t> result;
    for (const std::string& piece : listPieces(value))
        result.push_back(leadingInt(piece));
    return result;
}

std::vector<std::string> IniFile::getStringList(const std::string& section, const std::string& key,
    const std::vector<std::string>& defaultValue) {
    std::string value;
    if (!firstValue(section, key, true, value))
        return defaultValue;
    return listPieces(value);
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
// Writers: a small line editor. The file is split into lines (each keeping its own line
// end); the section and key are found ignoring case; the key's first line is replaced, or
// the key is added at the end of its section, or the section at the end of the file.

namespace {

struct Line {
    std::string text;   // without its line end
    std::string ending; // "\n", "\r\n" or "" for a last line without one
};

std::vector<Line> splitLines(const std::string& bytes) {
    std::vector<Line> lines;
    std::size_t position = 0;
    while (position < bytes.size()) {
        const std::size_t end = bytes.find('\n', position);
        Line line;
        if (end == std::string::npos) {
            line.text = bytes.substr(position);
            position = bytes.size();
        } else {
            line.text = bytes.substr(position, end - position);
            line.ending = "\n";
            position = end + 1;
        }
        if (!line.ending.empty() && !line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.ending = "\r\n";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The section name of a "[name]" line, or false.
bool sectionOf(const std::string& text, std::string& name) {
    const std::string line = trim(text, " \t");
    if (line.empty() || line[0] != '[')
        return false;
    const std::size_t close = line.find(']');
    if (close == std::string::npos)
        return false;
    name = trim(line.substr(1, close - 1), " \t");
    return true;
}

// The key name of a "key=value" line, or false for comments and other lines.
bool keyOf(const std::string& text, std::string& name) {
    const std::string line = trim(text, " \t");
    if (line.empty() || line[0] == ';' || line[0] == '#')
        return false;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    name = trim(line.substr(0, equals), " \t");
    return true;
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

    std::vector<Line> lines = splitLines(bytes);
    const std::string newline = (!lines.empty() && lines.front().ending == "\r\n") ? "\r\n" : "\n";
    const std::string keyLine = key + "=" + value;

    bool inSection = false;
    bool sectionFound = false;
    std::size_t insertAt = 0; // after the last non-blank line of the section
    bool done = false;
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        std::string name;
        if (sectionOf(lines[i].text, name)) {
            if (inSection)
                break; // the section ended without the key
            if (equalsIgnoreCase(name, section)) {
                inSection = true;
                sectionFound = true;
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (keyOf(lines[i].text, name) && equalsIgnoreCase(name, key)) {
            lines[i].text = keyLine;
            done = true;
        } else if (!trim(lines[i].text, " \t").empty()) {
            insertAt = i + 1;
        }
    }

    if (!done) {
        if (!sectionFound) {
            if (!lines.empty() && lines.back().ending.empty())
                lines.back().ending = newline;
            lines.push_back({"[" + section + "]", newline});
            lines.push_back({keyLine, newline});
        } else {
            if (insertAt > 0 && lines[insertAt - 1].ending.empty())
                lines[insertAt - 1].ending = newline;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{keyLine, newline});
        }
    }

    std::string result;
    result.reserve(bytes.size() + keyLine.size() + section.size() + 8);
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
