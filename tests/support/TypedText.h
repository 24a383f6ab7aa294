#pragma once
// Typed text pushed as the window system hands it over: in text events of at most 31 bytes,
// each cut between whole UTF-8 characters, so a long name arrives whole.
#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/gl/GlWindow.h"

namespace testsupport {

inline void pushTypedText(const std::string& text) {
    constexpr std::size_t kMostBytesAnEvent = 31;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.size(), at + kMostBytesAnEvent);
        while (end < text.size() && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        platform::pushText(text.substr(at, end - at));
        at = end;
    }
}

} // namespace testsupport
