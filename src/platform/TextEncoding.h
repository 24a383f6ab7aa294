#pragma once
// The game's text is 8-bit Latin-1; the file system and the window system speak UTF-8.
#include <string>

namespace platform {

// Typed text to the game's text: characters above U+00FF and broken sequences are dropped.
std::string utf8ToLatin1(const std::string& utf8);
// The game's text back to UTF-8, for text that becomes a path at the file-system call.
std::string latin1ToUtf8(const std::string& latin1);

} // namespace platform
