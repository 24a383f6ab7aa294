#include "platform/TextEncoding.h"

namespace platform {
namespace {

// Well-formed UTF-8: no stray continuation byte, no cut or overlong sequence, nothing above
// U+10FFFF and no surrogate.
bool isUtf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = s[i];
        size_t length = 0;
        unsigned cp = 0, least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            length = 2, cp = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, cp = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, cp = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (n - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

} // namespace

std::string utf8ToLatin1(const std::string& utf8) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = s[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
            const unsigned cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            // Above U+00FF, or an overlong form of an ASCII character: lost.
            out += cp >= 0x80 && cp < 0x100 ? static_cast<char>(cp) : kLostCharacter;
            i += 2;
        } else {
            // A longer character, or a broken one: one stand-in for it and its continuation bytes.
            out += kLostCharacter;
            ++i;
            while (i < n && (s[i] & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

std::string latin1ToUtf8(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string pathToShownText(const std::string& path) {
    return isUtf8(path) ? utf8ToLatin1(path) : path;
}

bool typedTextToPath(const std::string& typed, std::string& path) {
    if (typed.find(kLostCharacter) != std::string::npos) return false;
    path = latin1ToUtf8(typed);
    return true;
}

// The second name is tried even when its bytes are a UTF-8 name of other letters: an older
// version's Latin-1 file of the typed name must stay found (see the header).
std::vector<std::string> diskNamesOfText(const std::string& name) {
    std::string utf8;
    if (!typedTextToPath(name, utf8) || utf8 == name) return {name};
    return {utf8, name};
}

std::string diskNameToText(const std::string& name) {
    const std::string letters = pathToShownText(name);
    return letters.find(kLostCharacter) == std::string::npos ? letters : name;
}

bool textToDiskName(const std::string& text, std::string& name) {
    // Only a letter beyond the game's text makes its UTF-8 a stand-in: a typed name holds none.
    const bool keptFromDisk = text.find(kLostCharacter) == std::string::npos && isUtf8(text) &&
                              utf8ToLatin1(text).find(kLostCharacter) != std::string::npos;
    if (keptFromDisk) {
        name = text;
        return true;
    }
    return typedTextToPath(text, name);
}

} // namespace platform
