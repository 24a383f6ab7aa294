#include "platform/RegistryStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/SafeWrite.h"
#include "platform/UserFolders.h"

namespace platform {

namespace {

std::mutex storeMutex;

struct Value {
    std::string name;
    bool isNumber = false;
    int32_t number = 0;
    std::string text;
};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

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
        if (i + 2 >= in.size()) return false;
        const int hi = hexDigit(in[i + 1]);
        const int lo = hexDigit(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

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
    if (path.empty()) return values;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (readable) *readable = errno == ENOENT;
        return values;
    }
    std::string content;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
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
            for (auto& old : values) {
                if (sameName(old.name, value.name)) {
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

Value* findValue(std::vector<Value>& values, const std::string& name) {
    for (auto& value : values)
        if (sameName(value.name, name)) return &value;
    return nullptr;
}

bool store(const std::string& path, const Value& wanted) {
    std::lock_guard<std::mutex> lock(storeMutex);
    bool readable = false;
    auto values = loadValues(path, &readable);
    if (!readable) return false;
    if (Value* old = findValue(values, wanted.name)) {
        if (old->isNumber == wanted.isNumber &&
            (wanted.isNumber ? old->number == wanted.number : old->text == wanted.text))
            return true;
        // The registry keeps the spelling a value was created with.
        old->isNumber = wanted.isNumber;
        old->number = wanted.number;
        old->text = wanted.text;
    } else {
        values.push_back(wanted);
    }
    return saveValues(path, values);
}

} // namespace

std::string registryFileName(const std::string& keyPath) {
    std::string name;
    name.reserve(keyPath.size() + 4);
    for (char c : keyPath) {
        const bool separator = c == '\\' || c == '/';
        name += (separator || isControl(static_cast<unsigned char>(c))) ? '_' : c;
    }
    return name + ".reg";
}

RegistryKey::RegistryKey(const std::string& keyPath) {
    if (auto config = configFolder()) filePath_ = *config + "/Tallowfen/" + registryFileName(keyPath);
}

std::optional<int32_t> RegistryKey::readNumber(const std::string& name) const {
    std::lock_guard<std::mutex> lock(storeMutex);
    auto values = loadValues(filePath_);
    const Value* value = findValue(values, name);
    if (!value || !value->isNumber) return std::nullopt;
    return value->number;
}

std::optional<std::string> RegistryKey::readText(const std::string& name) const {
    std::lock_guard<std::mutex> lock(storeMutex);
    auto values = loadValues(filePath_);
    const Value* value = findValue(values, name);
    if (!value || value->isNumber) return std::nullopt;
    return value->text;
}

bool RegistryKey::writeNumber(const std::string& name, int32_t number) {
    Value value;
    value.name = name;
    value.isNumber = true;
    value.number = number;
    return store(filePath_, value);
}

bool RegistryKey::writeText(const std::string& name, const std::string& text) {
    Value value;
    value.name = name;
    value.text = text;
    return store(filePath_, value);
}

bool RegistryKey::deleteValue(const std::string& name) {
    std::lock_guard<std::mutex> lock(storeMutex);
    bool readable = false;
    auto values = loadValues(filePath_, &readable);
    if (!readable) return false;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (sameName(it->name, name)) {
            values.erase(it);
            return saveValues(filePath_, values);
        }
    }
    return true;
}

std::vector<std::string> RegistryKey::valueNames() const {
    std::lock_guard<std::mutex> lock(storeMutex);
    std::vector<std::string> names;
    for (auto& value : loadValues(filePath_)) names.push_back(std::move(value.name));
    return names;
}

} // namespace platform
