#include "platform/Clipboard.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/TextEncoding.h"

namespace platform {

namespace {

// The clipboard needs SDL's video subsystem; it is started once for the clipboard and
// kept (SDL counts the starts, so the window's own start and stop are unaffected). When
// no video driver can start at all, or TALLOWFEN_PROCESS_CLIPBOARD is set (the test
// programs, whose parallel processes share one display and so one system clipboard), the
// text is kept here instead.
bool clipboardReady() {
    static const bool ready = std::getenv("TALLOWFEN_PROCESS_CLIPBOARD") == nullptr &&
                              SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return ready;
}

std::string& localClipboard() {
    static std::string text;
    return text;
}

} // namespace

std::string getClipboardText(bool forAPath) {
    std::string out;
    if (!clipboardReady()) {
        out = localClipboard();
    } else if (char* text = SDL_GetClipboardText()) {
        out = utf8ToLatin1(text);
        SDL_free(text);
    }
    if (!forAPath) std::erase(out, kLostCharacter);
    return out;
}

void setClipboardText(const std::string& latin1) {
    if (!clipboardReady()) {
        localClipboard() = latin1;
        return;
    }
    SDL_SetClipboardText(latin1ToUtf8(latin1).c_str());
}

void setClipboardUtf8ForTests(const std::string& utf8) {
    if (!clipboardReady()) {
        localClipboard() = utf8ToLatin1(utf8);
        return;
    }
    SDL_SetClipboardText(utf8.c_str());
}

} // namespace platform
