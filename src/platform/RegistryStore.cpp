/*
 * Keeps typed named values in one text file per key and caches each file, once parsed, in a map
 * keyed by its path, with a name index that ignores ASCII case. Every public call takes storeMutex
 * and fetches the cached file through parsedFile, which loads and indexes it on first use. Changes
 * are made on copies of the values and index. Only when something differs is the whole list
 * serialised through saveValues and safeWriteFile, and only after that write succeeds does
 * replaceValues move the new list into the cache. reloadRegistryFiles empties the cache so that
 * the next call reads the files again.
 */
#include "platform/RegistryStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/AsciiText.h"
#include "platform/SafeWrite.h"
#include "platform/UserFolders.h"

namespace platform {

namespace {

// Each operation holds this one mutex for its whole run, so a load, a comparison and the write
// that follows cannot interleave with another thread's.
std::mutex storeMutex;

// Only one of number and text is meaningful, chosen by isNumber; the other stays at its default.
struct Value {
    std::string name;
    bool isNumber = false;
    int32_t number = 0;
    std::string text;
};

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Each escaped byte becomes '%' plus two uppercase hex digits, so '%' itself becomes "%25". Names
// also escape '=' because the first raw '=' on a line ends the name; text may keep a raw '='
// because everything after that first one is the value.
std::string escape(const std::string& in, bool escapeEquals) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(in.size());
    for (char ch : in) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '%' || isControl(c) || (escapeEquals && c == '=')) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// False for a broken escape or a raw control byte (the line is damaged).
bool unescape(const std::string& in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (isControl(static_cast<unsigned char>(c))) return false;
        if (c != '%') {
            out += c;
            continue;
        }
        // A '%' needs two more characters after it: in "a%4" (size 3, i = 1) the check sees 3 >= 3
        // and rejects the line.
        if (i + 2 >= in.size()) return false;
        const int hi = hexDigit(in[i + 1]);
        const int lo = hexDigit(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Accepts an optional '-' followed by one to ten digits, with no '+' and no spaces. Ten digits
// always fit in int64, so magnitude cannot overflow, and the range check then refuses "2147483648"
// but takes "-2147483648". Both "" and "-" fail.
bool parseNumber(const std::string& text, int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i >= text.size() || text.size() - i > 10) return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + (text[i] - '0');
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT32_MIN || signedValue > INT32_MAX) return false;
    value = static_cast<int32_t>(signedValue);
    return true;
}

bool parseLine(const std::string& line, Value& value) {
    if (line.size() < 3 || (line[0] != 'n' && line[0] != 's') || line[1] != ' ') return false;
    // The search starts after the "n " or "s " prefix, so the first '=' in the line splits name
    // from value.
    const auto equals = line.find('=', 2);
    if (equals == std::string::npos) return false;
    if (!unescape(line.substr(2, equals - 2), value.name)) return false;
    const std::string raw = line.substr(equals + 1);
    value.isNumber = line[0] == 'n';
    if (value.isNumber) return parseNumber(raw, value.number);
    return unescape(raw, value.text);
}

// `readable` is false when the file exists but cannot be read: a change must then not
// rewrite it from nothing.
std::vector<Value> loadValues(const std::string& path, bool* readable = nullptr) {
    std::vector<Value> values;
    if (readable) *readable = true;
    // An empty path counts as a readable, empty file.
    if (path.empty()) return values;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // Only a missing file counts as readable (and empty); any other open failure marks the
        // file unreadable.
        if (readable) *readable = errno == ENOENT;
        return values;
    }
    std::string content;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
    // A read error drops everything read so far, so part of a file is never taken for the whole.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        if (readable) *readable = false;
        return values;
    }

    std::size_t start = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        Value value;
        if (parseLine(content.substr(start, end - start), value)) {
            bool replaced = false;
            // For a repeated name the later line wins: it overwrites the earlier entry in place,
            // spelling included, and so keeps the first entry's position.
            for (auto& old : values) {
                if (equalsIgnoringAsciiCase(old.name, value.name)) {
                    old = value;
                    replaced = true;
                    break;
                }
            }
            if (!replaced) values.push_back(std::move(value));
        }
        start = end + 1;
    }
    return values;
}

bool saveValues(const std::string& path, const std::vector<Value>& values) {
    if (path.empty()) return false;
    const auto slash = path.find_last_of('/');
    // Parent folders are created first. slash > 0 skips the root of a path like "/x.reg".
    if (slash != std::string::npos && slash > 0 && !createFolders(path.substr(0, slash))) return false;
    std::string content;
    for (const auto& value : values) {
        content += value.isNumber ? "n " : "s ";
        content += escape(value.name, true);
        content += '=';
        content += value.isNumber ? std::to_string(value.number) : escape(value.text, false);
        content += '\n';
    }
    return safeWriteFile(path, content);
}

// Names hash and compare ignoring ASCII case, as the store compares them.
struct NameHash {
    std::size_t operator()(const std::string& name) const {
        // This is 64-bit FNV-1a over lowercased bytes. It must agree with NameEqual, so "Volume"
        // and "VOLUME" hash alike.
        std::size_t hash = 14695981039346656037ULL;
        for (char c : name) hash = (hash ^ static_cast<unsigned char>(lowerAscii(c))) * 1099511628211ULL;
        return hash;
    }
};
struct NameEqual {
    bool operator()(const std::string& a, const std::string& b) const { return equalsIgnoringAsciiCase(a, b); }
};

// A key file as parsed, with its names indexed. The process is the files'
// only writer, so a file is read once and afterwards kept here; every change is written
// through safeWriteFile and taken into the copy only when the write succeeded.
struct ParsedFile {
    std::vector<Value> values;
    std::unordered_map<std::string, std::size_t, NameHash, NameEqual> index;

    // The index stores positions into values, so it has to be rebuilt after any insert or erase.
    // emplace keeps the first of any case-equal duplicates.
    void reindex() {
        index.clear();
        for (std::size_t i = 0; i < values.size(); ++i) index.emplace(values[i].name, i);
    }
    const Value* find(const std::string& name) const {
        const auto found = index.find(name);
        return found == index.end() ? nullptr : &values[found->second];
    }
};

std::unordered_map<std::string, ParsedFile>& parsedFiles() {
    // The cache is keyed by the exact path string and lives until reloadRegistryFiles clears it.
    static std::unordered_map<std::string, ParsedFile> files;
    return files;
}

// The parsed file (read on first use); null when the file exists but cannot be read (then
// nothing is kept, and the next operation tries again). Call with storeMutex held.
ParsedFile* parsedFile(const std::string& path) {
    auto& files = parsedFiles();
    const auto found = files.find(path);
    if (found != files.end()) return &found->second;
    // The first use of the file in this run: the temporary files of a run killed while it
    // wrote the file go (a write of another running game holds its own and keeps it).
    removeSafeWriteLeftoversOf(path);
    bool readable = false;
    ParsedFile file;
    file.values = loadValues(path, &readable);
    // An unreadable file is not cached. Reads then see nothing and writes return false until a
    // later call succeeds.
    if (!readable) return nullptr;
    file.reindex();
    return &files.emplace(path, std::move(file)).first->second;
}

// Writes `values` as the file's content; the parsed copy follows only a written file.
bool replaceValues(const std::string& path, ParsedFile& file, std::vector<Value> values) {
    if (!saveValues(path, values)) return false;
    file.values = std::move(values);
    file.reindex();
    return true;
}

// The wanted values over the file's, written once when any of them changed.
bool store(const std::string& path, const std::vector<Value>& wanted) {
    std::lock_guard<std::mutex> lock(storeMutex);
    ParsedFile* file = parsedFile(path);
    if (!file) return false;
    // Copies are used so that a failed write leaves the cached values and index untouched.
    std::vector<Value> values = file->values;
    auto index = file->index;
    bool changed = false;
    for (const Value& value : wanted) {
        // Because each new name is indexed as soon as it is added, a name repeated within wanted
        // updates that same entry, and the last occurrence wins.
        const auto found = index.find(value.name);
        if (found == index.end()) {
            index.emplace(value.name, values.size());
            values.push_back(value);
            changed = true;
            continue;
        }
        Value& old = values[found->second];
        // A value of the same type and content is skipped: writing 5 over a stored number 5 leaves
        // changed false.
        if (old.isNumber == value.isNumber && (value.isNumber ? old.number == value.number : old.text == value.text))
            continue;
        // The registry keeps the spelling a value was created with.
        old.isNumber = value.isNumber;
        // Both fields are overwritten, so switching from text to number leaves no stale text
        // behind.
        old.number = value.number;
        old.text = value.text;
        changed = true;
    }
    // When nothing changed this returns true without touching the file.
    return !changed || replaceValues(path, *file, std::move(values));
}

} // namespace

std::string registryFileName(const std::string& keyPath) {
    std::string name;
    name.reserve(keyPath.size() + 4);
    for (char c : keyPath) {
        const bool separator = c == '\\' || c == '/';
        // Separators and control bytes become '_'; every other character passes through unchanged.
        name += (separator || isControl(static_cast<unsigned char>(c))) ? '_' : c;
    }
    return name + ".reg";
}

RegistryKey::RegistryKey(const std::string& keyPath) {
    // Without a config folder filePath_ stays empty: reads find nothing and writes fail in
    // saveValues.
    if (auto config = configFolder()) filePath_ = *config + "/Tallowfen/" + registryFileName(keyPath);
}

std::optional<int32_t> RegistryKey::readNumber(const std::string& name) const {
    std::lock_guard<std::mutex> lock(storeMutex);
    const ParsedFile* file = parsedFile(filePath_);
    const Value* value = file ? file->find(name) : nullptr;
    // A value stored as text reads here as missing.
    if (!value || !value->isNumber) return std::nullopt;
    return value->number;
}

std::optional<std::string> RegistryKey::readText(const std::string& name) const {
    std::lock_guard<std::mutex> lock(storeMutex);
    const ParsedFile* file = parsedFile(filePath_);
    const Value* value = file ? file->find(name) : nullptr;
    if (!value || value->isNumber) return std::nullopt;
    return value->text;
}

bool RegistryKey::writeNumber(const std::string& name, int32_t number) {
    // Setting number makes this a number value; the text is left empty.
    return writeValues({RegistryValue{name, number, {}}});
}

bool RegistryKey::writeText(const std::string& name, const std::string& text) {
    return writeValues({RegistryValue{name, std::nullopt, text}});
}

bool RegistryKey::writeValues(const std::vector<RegistryValue>& values) {
    std::vector<Value> wanted;
    wanted.reserve(values.size());
    for (const RegistryValue& v : values) {
        Value value;
        value.name = v.name;
        value.isNumber = v.number.has_value();
        value.number = v.number.value_or(0);
        // Text is cleared for numbers so that the comparison in store sees only the field that
        // matters.
        value.text = v.number ? std::string() : v.text;
        wanted.push_back(std::move(value));
    }
    return store(filePath_, wanted);
}

bool RegistryKey::deleteValue(const std::string& name) {
    std::lock_guard<std::mutex> lock(storeMutex);
    ParsedFile* file = parsedFile(filePath_);
    if (!file) return false;
    const auto found = file->index.find(name);
    // Deleting a missing name succeeds without writing anything.
    if (found == file->index.end()) return true;
    std::vector<Value> values = file->values;
    // The erase shifts every later position, which is why replaceValues rebuilds the index.
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(found->second));
    return replaceValues(filePath_, *file, std::move(values));
}

std::vector<std::string> RegistryKey::valueNames() const {
    std::lock_guard<std::mutex> lock(storeMutex);
    std::vector<std::string> names;
    if (const ParsedFile* file = parsedFile(filePath_))
        for (const Value& value : file->values) names.push_back(value.name);
    return names;
}

void reloadRegistryFiles() {
    std::lock_guard<std::mutex> lock(storeMutex);
    // Clearing the cache discards unwritten nothing: every change has already been written to its
    // file, so the next call simply rereads from disk.
    parsedFiles().clear();
}

} // namespace platform
