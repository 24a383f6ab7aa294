/*
 * Byte-level string helpers for splitting, trimming, replacing, prefix and case tests, number
 * formatting, UTF-8 widening with a Latin-1 fallback, reading config lines and taking file names.
 * Each function works on its arguments alone and keeps no state.
 */
#include "engine/TextHelpers.h"

#include <cctype>
#include <cstring>

#include "platform/AsciiText.h"

void splitString(std::vector<std::string>& pieces, const std::string& text, const std::string& delimiter) {
    if (text.empty() || delimiter.empty())
        return;
    std::size_t position = 0;
    for (;;) {
        const std::size_t found = text.find(delimiter, position);
        if (found == std::string::npos) {
            pieces.push_back(text.substr(position));
            return;
        }
        pieces.push_back(text.substr(position, found - position));
        position = found + delimiter.size();
        // Stops once the delimiter ended the text, so "a,,b," split on "," gives "a", "", "b":
        // inner empty pieces stay, a trailing one is never added.
        if (position >= text.size())
            return;
    }
}

std::string trim(const std::string& text, const std::string& characters) {
    // An empty text, or one made only of trim characters, gives an empty string.
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement,
    int maxCount) {
    std::string result = text;
    if (pattern.empty())
        return result;
    int count = 0;
    std::size_t position = result.find(pattern);
    // A negative maxCount replaces nothing, since count < maxCount is false from the start.
    while (position != std::string::npos && (maxCount == 0 || count < maxCount)) {
        result.replace(position, pattern.size(), replacement);
        ++count;
        // Searching past the inserted text keeps a replacement that contains the pattern from
        // being rescanned: "aa" with "a" to "aa" gives "aaaa" after two replacements and ends.
        position = result.find(pattern, position + replacement.size());
    }
    return result;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    // compare clips its range to the text, so a shorter text compares unequal, and position 0 is
    // always in range.
    return text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size();
}

bool endsWith(const std::string& text, const std::string& suffix) {
    // This guard keeps text.size() - suffix.size() from wrapping around.
    if (text.size() < suffix.size())
        return false;
    return text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

namespace {
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    return platform::equalsIgnoringAsciiCase(a, b);
}

std::string toLowerCase(const std::string& text) {
    std::string result = text;
    for (char& c : result)
        c = platform::lowerAscii(c);
    return result;
}

std::string forwardSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Signs and exponents fail, while "." and "1.2.3" pass.
bool isNumber(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.'))
            return false;
    return true;
}

bool containsLetter(const std::string& text) {
    for (char c : text)
        if (isAsciiLetter(c))
            return true;
    return false;
}

std::string intToString(int32_t value) {
    char buffer[16];
    // Sixteen bytes fit any 32-bit value: "-2147483648" is eleven characters plus the terminator.
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    return buffer;
}

std::string floatToString(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    return buffer;
}

std::string doubleToString(double value) {
    // With "%.2f" the largest double prints over 300 integer digits, so 350 bytes fit any finite
    // value.
    char buffer[350];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::wstring toWideString(const std::string& text) {
    std::wstring result;
    result.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        int length = 0;
        uint32_t code = 0;
        // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF, and stray continuation bytes 0x80 to 0xBF, leave
        // length 0 and take the Latin-1 path below.
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        }
        // A sequence cut short by the end of the text is invalid.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= size;
        // Each continuation byte must be 10xxxxxx and adds six bits: E2 82 AC gives 0x2, then
        // 0x82, then 0x20AC.
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = bytes[i + static_cast<std::size_t>(k)];
            if ((next & 0xC0u) != 0x80u)
                valid = false;
            else
                code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (valid && ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))
                         || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid) {
            // Not UTF-8: the byte is taken as Latin-1, unsigned.
            result.push_back(static_cast<wchar_t>(lead));
            // Only the lead byte is consumed, so the bytes after it are retried as lead bytes of
            // their own.
            ++i;
            continue;
        }
        result.push_back(static_cast<wchar_t>(code));
        i += static_cast<std::size_t>(length);
    }
    return result;
}

wchar_t* toWideCharArray(const std::string& text) {
    const std::wstring wide = toWideString(text);
    auto* array = new wchar_t[wide.size() + 1];
    // size + 1 characters bring the terminator from c_str along.
    std::memcpy(array, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    return array;
}

char* readTrimmedLine(char* buffer, int size, std::FILE* file) {
    if (buffer == nullptr || size <= 0 || file == nullptr)
        return nullptr;
    if (std::fgets(buffer, size, file) == nullptr)
        return nullptr;
    std::size_t lead = 0;
    // Only blanks and tabs are skipped.
    while (buffer[lead] == ' ' || buffer[lead] == '\t')
        ++lead;
    if (lead > 0)
        std::memmove(buffer, buffer + lead, std::strlen(buffer + lead) + 1);
    // strcspn gives the index of the first ";", CR or LF, or the length when there is none, so "
    // key=1 ; note\n" becomes "key=1 " with its trailing blank kept.
    buffer[std::strcspn(buffer, ";\r\n")] = '\0';
    return buffer;
}

std::string getFileName(const std::string& path) {
    // A slash is looked for only when there is no backslash at all, so "a\b/c" gives "b/c".
    std::size_t separator = path.rfind('\\');
    if (separator == std::string::npos)
        separator = path.rfind('/');
    // "/name" stays whole, while a trailing separator as in "dir/" gives an empty name.
    if (separator == std::string::npos || separator == 0)
        return path;
    return path.substr(separator + 1);
}
