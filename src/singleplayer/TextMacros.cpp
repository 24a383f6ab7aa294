// Text macros: the player's and the concerned actor's names, the time of day, values in
// braces and the names of bound keys, filled into every content text the player reads.
//
// The steps run in a fixed order, each replacing every occurrence of its macro exactly
// (case-sensitive): the player's names, the actor's name, the time, values in braces, key
// names. A key name written in braces is therefore read as a value, never as a key.
//
// Values in braces take their decimals only from plain digits, at most 20, and are
// written with a constant format: no format string is ever built from content text.
//
// A display name can itself pass through here (an item's visible name names its
// holder, a value may look an actor up by its display name), so a text expanded while
// another expansion runs gets the plain macros only: the actor's name and the values in
// braces are left as written there, which keeps the lookups from calling each other
// without end. Main thread only.
#include "singleplayer/SinglePlayer.h"

#include <cmath>
#include <cstdio>

#include "actor/Actor.h"
#include "engine/Options.h"
#include "engine/TextHelpers.h"
#include "world/World.h"

namespace textmacros {
namespace {

constexpr int kMaxDecimals = 20;

// How deep expandTextMacros runs inside itself (through display names and value lookups).
int nesting = 0;

struct NestingScope {
    NestingScope() { ++nesting; }
    ~NestingScope() { --nesting; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
};

// The first character of a UTF-8 text: a lead byte with all its continuation bytes, else
// (a Latin-1 byte, a broken sequence) the single byte.
std::string firstCharacter(const std::string& text) {
    if (text.empty()) return std::string();
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (length > text.size()) return text.substr(0, 1);
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return text.substr(0, 1);
    return text.substr(0, length);
}

// A value written without decimals: cut toward zero, as a decimal integer.
std::string wholeNumber(double value) {
    if (!std::isfinite(value)) return "0";
    double whole = std::trunc(value);
    if (whole == 0.0) whole = 0.0; // no "-0"
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", whole);
    return buffer;
}

std::string withDecimals(double value, int decimals) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// The decimals after the ":" of a key: plain digits only, at most kMaxDecimals; -1 when
// the text is anything else (empty included).
int decimalsOf(const std::string& text) {
    if (text.empty()) return -1;
    int decimals = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        decimals = std::min(kMaxDecimals, decimals * 10 + (c - '0'));
    }
    return decimals;
}

// Replaces every "{key}" by the value of the key on the actor.
std::string expandValues(std::string text, const Actor& actor) {
    size_t from = 0;
    for (;;) {
        const size_t open = text.find('{', from);
        if (open == std::string::npos) break;
        const size_t close = text.find('}', open + 1);
        if (close == std::string::npos) break;
        const std::string key = text.substr(open + 1, close - open - 1);
        std::string name = key;
        int decimals = -1;
        const size_t colon = key.find(':');
        if (colon != std::string::npos && colon != 0) {
            name = key.substr(0, colon);
            decimals = decimalsOf(key.substr(colon + 1));
        }
        const double value = actor.resolveScriptValue(actor.id, name, actor.id);
        text.replace(open, close - open + 1, decimals < 0 ? wholeNumber(value) : withDecimals(value, decimals));
        from = open + 1;
    }
    return text;
}

struct KeyMacro {
    const char* macro;
    KeyBindingAction binding;
};

// In the order they are replaced ("KEY_TOGGLEHIGHLIGHT" before "KEY_HIGHLIGHT").
constexpr KeyMacro kKeyMacros[] = {
    {"KEY_INVENTORY", kBindOpenInventory},
    {"KEY_TOGGLEHIGHLIGHT", kBindToggleHighlights},
    {"KEY_HIGHLIGHT", kBindHighlightItems},
    {"KEY_OPENMAP", kBindOpenMap},
    {"KEY_PAUSE", kBindPauseCombat},
    {"KEY_SWITCH", kBindSwitchWeapon},
    {"KEY_QUESTLOG", kBindOpenJournal},
    {"KEY_SPLITSTACK", kBindSplitStack},
    {"KEY_CAMERAUP", kBindTiltCameraUp},
    {"KEY_CAMERADOWN", kBindTiltCameraDown},
};

} // namespace
} // namespace textmacros

std::string expandTextMacros(const std::string& text, const Actor* speaker) {
    using namespace textmacros;
    if (text.empty()) return text;
    const bool nested = nesting > 0;
    NestingScope scope;
    std::string result = text;

    const Actor* player = getSinglePlayer().getPlayer();
    if (player) {
        // The longer macro first, so that "#player" does not eat its start.
        const std::string name = player->getDisplayName(false);
        result = replaceAll(result, "#playerFirstLetter", firstCharacter(name));
        result = replaceAll(result, "#player", name);
    }
    if (speaker && !nested) result = replaceAll(result, "#npc", speaker->getDisplayName(true));

    if (currentWorld) {
        const double hours = currentWorld->getTimeOfDay();
        const int h = static_cast<int>(hours);
        const int m = static_cast<int>((hours - h) * 60.0);
        char precise[32];
        std::snprintf(precise, sizeof precise, "%02d:%02d", h, m);
        result = replaceAll(result, "#timePrecise", precise);
        result = replaceAll(result, "#time", std::to_string(h));
    }

    const Actor* valueActor = speaker ? speaker : player;
    if (valueActor && !nested) result = expandValues(std::move(result), *valueActor);

    const Options& options = getOptions();
    for (const KeyMacro& key : kKeyMacros)
        result = replaceAll(result, key.macro, getKeyName(options.keyBindings[key.binding]));
    return result;
}
