#include "platform/TextEncoding.h"

namespace platform {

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
            if (cp >= 0x80 && cp < 0x100) out += static_cast<char>(cp);
            i += 2;
        } else {
            // A longer character, or a broken one: skip it with its continuation bytes.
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

} // namespace platform
