#pragma once
// The system clipboard as plain text. The game's text is Latin-1 and the window system's
// UTF-8: both calls convert (platform/TextEncoding). A character outside Latin-1 is dropped
// on the way in, except for text that becomes a path, which gets the stand-in
// (kLostCharacter) for it, so the name is refused with its cause. Without a window system,
// or with TALLOWFEN_PROCESS_CLIPBOARD set (the test programs), the text stays inside the
// process.
// Main thread only.
#include <string>

namespace platform {

// The clipboard's text in Latin-1; "" when it holds none or cannot be read. Only with
// `forAPath` (a box whose text becomes a path) does it keep kLostCharacter.
std::string getClipboardText(bool forAPath = false);
// Replaces the clipboard's content by the Latin-1 text.
void setClipboardText(const std::string& latin1);
// Test hook: puts UTF-8 on the clipboard as another program would.
void setClipboardUtf8ForTests(const std::string& utf8);

} // namespace platform
