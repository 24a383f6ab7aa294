#pragma once
// ASCII letter case, as file names, registry value names and the game's texts compare it:
// only 'A'..'Z' change; every other byte (UTF-8 included) stays as it is. Header only, so
// the platform layer and everything above it share the one rule. Any thread.
#include <cstddef>
#include <string_view>

namespace platform {

constexpr char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Same length and equal ignoring ASCII letter case.
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

} // namespace platform
