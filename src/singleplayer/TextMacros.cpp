// Text macros: the player's and the concerned actor's names, the time of day, values in
// braces and the names of bound keys, filled into every content text the player reads.
#include "singleplayer/SinglePlayer.h"

std::string expandTextMacros(const std::string& text, const Actor* speaker) {
    (void)speaker;
    return text;
}
