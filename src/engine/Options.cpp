/*
 * Keeps the player's settings in the options store. load() opens the record's two keys and reads
 * every value into the fields, with a default for each missing value. save() writes the fields
 * back as one batch per key: the main values and own mods first, then the bindings. The per-mod
 * values skip the record and open a fresh key on every call. getKeyName turns a binding's code
 * into the text shown for it.
 */
#include "engine/Options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/GameLog.h"
#include "engine/TextHelpers.h"
#include "platform/RegistryStore.h"
#include "platform/TextEncoding.h"
#include "platform/gl/Desktop.h"

namespace {

const char* const kOptionsKeyPath = "Software\\Tallowfen";
const char* const kKeysKeyPath = "Software\\Tallowfen\\keys";

// A missing value takes `fallback`.
int32_t readNumber(const platform::RegistryKey& key, const char* name, int32_t fallback) {
    return key.readNumber(name).value_or(fallback);
}

// Stored as a percentage; above 100 counts as 100.
double readPercentage(const platform::RegistryKey& key, const char* name, int32_t fallback) {
    // A stored 150 gives 1.0 and 50 gives 0.5. Only the top is clamped, so a negative stored
    // number stays negative.
    int32_t value = readNumber(key, name, fallback);
    if (value > 100) value = 100;
    return value * 0.01;
}

bool readSwitch(const platform::RegistryKey& key, const char* name, int32_t fallback) {
    // Only exactly 1 counts as on; a stored 2 reads as off.
    return readNumber(key, name, fallback) == 1;
}

int32_t toPercentage(double value) {
    // Rounds to the nearest integer, so a loaded 0.5 is saved as 50 again. This round trip keeps
    // values loaded by readPercentage unchanged.
    return static_cast<int32_t>(std::lround(value * 100.0));
}

// Own mods: name|folder|id|name|folder|id... Only whole triples make records.
std::vector<ModInfo> parseOwnMods(const std::string& text, float version) {
    // Splits on every "|". "a||b" gives "a", "", "b", and a trailing bar gives an empty last part.
    // Empty text gives no parts at all.
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    if (!text.empty()) {
        while (true) {
            const auto bar = text.find('|', start);
            if (bar == std::string::npos) {
                parts.push_back(text.substr(start));
                break;
            }
            parts.push_back(text.substr(start, bar - start));
            start = bar + 1;
        }
    }
    std::vector<ModInfo> mods;
    // `i + 2 < size` takes only complete triples. Five parts make one record, and the last two
    // parts are dropped.
    for (std::size_t i = 0; i + 2 < parts.size(); i += 3) {
        ModInfo mod;
        mod.isOwnMod = true;
        mod.isInstalled = true;
        mod.name = parts[i];
        mod.folder = parts[i + 1];
        mod.description = platform::pathToShownText(parts[i + 1]);  // the folder's letters
        // An id that is not a number parses as 0.
        mod.id = static_cast<int32_t>(std::strtol(parts[i + 2].c_str(), nullptr, 10));
        mod.version = version;
        mods.push_back(std::move(mod));
    }
    return mods;
}

} // namespace

const char* const Options::kKeyBindingNames[kKeyBindingCount] = {
    "keybindOpenInventory", "keybindToggleHighlights", "keybindHighlightItems", "keybindWalkUp",
    "keybindWalkDown", "keybindWalkLeft", "keybindWalkRight", "keybindOpenMap", "keybindPauseCombat",
    "keybindQuickSave", "keybindQuickLoad", "keybindOpenJournal", "keybindSwitchWeapon", "keybindFeedback",
    "keybindSplitStack", "keybindTiltCameraUp", "keybindTiltCameraDown",
};

const int32_t Options::kKeyBindingDefaults[kKeyBindingCount] = {
    9, 20, 17, 87, 83, 65, 68, 77, 32, 123, 119, 81, 69, 70, 16, 33, 34,
};

Options::Options() = default;
Options::~Options() = default;

Options& getOptions() {
    static Options options;
    return options;
}

// Opened on first use, so save() also works before load() or after closeRegistry().
platform::RegistryKey& Options::optionsKey() {
    if (!optionsKey_) optionsKey_ = std::make_unique<platform::RegistryKey>(kOptionsKeyPath);
    return *optionsKey_;
}

namespace {

// The per-mod values go to the store at once, from any thread (the mod-list thread reads
// likes) and also before load() or after closeRegistry(); a key of their own each time
// keeps them off the record's handles.
platform::RegistryKey perModKey() {
    return platform::RegistryKey(kOptionsKeyPath);
}

} // namespace

void Options::load(float version) {
    // Replaces any earlier handles, so every load starts from freshly opened keys.
    optionsKey_ = std::make_unique<platform::RegistryKey>(kOptionsKeyPath);
    keysKey_ = std::make_unique<platform::RegistryKey>(kKeysKeyPath);
    const platform::RegistryKey& key = *optionsKey_;

    musicVolume = readPercentage(key, "musicVolume", 100);
    soundVolume = readPercentage(key, "soundVolume", 100);
    fontScale = readPercentage(key, "fontScale", 50);
    readingSpeed = readNumber(key, "readingSpeed", 115);
    windowed = readSwitch(key, "windowed", 0);
    fullscreenWindowed = readSwitch(key, "fullscreenWindowed", 0);
    vsync = readSwitch(key, "vsync", 1);
    disableUpdater = readSwitch(key, "disableUpdater", 0);
    showModsInMainMenu = readSwitch(key, "showModsInMainMenu", 0);
    modsEnabled = readSwitch(key, "modsEnabled", 1);
    askedUpdateAndModListQuestion = readSwitch(key, "askedUpdateAndModListQuestion", 0);
    fastMode = readSwitch(key, "fastMode", 1);
    // The desktop size is only the default, used when no size is stored.
    const platform::DesktopSize desktop = platform::desktopSize();
    screenWidth = readNumber(key, "screenwidth", desktop.width);
    screenHeight = readNumber(key, "screenheight", desktop.height);
    lastPlayedMod = readNumber(key, "lastPlayedMod", -1);
    lastSaveSlot = readNumber(key, "lastSaveSlot", -1);
    // The slot in use starts as the recorded one.
    currentSaveSlot = lastSaveSlot;

    // Cleared first, so a store without "ownmods" leaves the list empty rather than stale.
    ownMods.clear();
    if (const auto text = key.readText("ownmods")) ownMods = parseOwnMods(*text, version);
    // With no "editor_run" value this is "editor_run.map".
    editorRunMap = "editor_run" + key.readText("editor_run").value_or("") + ".map";

    // Each binding falls back to the default at the same index of kKeyBindingDefaults.
    for (int i = 0; i < kKeyBindingCount; ++i)
        keyBindings[i] = readNumber(*keysKey_, kKeyBindingNames[i], kKeyBindingDefaults[i]);
}

void Options::save() {
    GameLog& log = getGameLog();
    log.writeText("saving options ");
    // Each key's file is written once, with every value changed since.
    std::vector<platform::RegistryValue> values = {
        {"musicVolume", toPercentage(musicVolume), {}},
        {"fontScale", toPercentage(fontScale), {}},
        {"soundVolume", toPercentage(soundVolume), {}},
        {"readingSpeed", readingSpeed, {}},
        {"windowed", windowed ? 1 : 0, {}},
        {"fullscreenWindowed", fullscreenWindowed ? 1 : 0, {}},
        {"vsync", vsync ? 1 : 0, {}},
        {"disableUpdater", disableUpdater ? 1 : 0, {}},
        {"showModsInMainMenu", showModsInMainMenu ? 1 : 0, {}},
        {"screenwidth", screenWidth, {}},
        {"screenheight", screenHeight, {}},
        {"lastPlayedMod", lastPlayedMod, {}},
        {"lastSaveSlot", lastSaveSlot, {}},
        {"modsEnabled", modsEnabled ? 1 : 0, {}},
        {"askedUpdateAndModListQuestion", askedUpdateAndModListQuestion ? 1 : 0, {}},
        {"fastMode", fastMode ? 1 : 0, {}},
    };

    std::string text;
    // Joins the triples with "|" in the order parseOwnMods reads them. An empty list writes empty
    // text, which loads back as no mods.
    for (const ModInfo& mod : ownMods) {
        if (mod.name.find('|') != std::string::npos || mod.folder.find('|') != std::string::npos) {
            log.writeText("own mod left out of the options, its name or folder holds \"|\": ");
            log.writeText(mod.name).writeText(" (").writeText(mod.folder).writeText(")\n");
            continue;
        }
        if (!text.empty()) text += '|';
        text += mod.name + "|" + mod.folder + "|" + intToString(mod.id);
    }
    values.push_back({"ownmods", std::nullopt, text});
    optionsKey().writeValues(values);

    // Created here when load() never ran or closeRegistry() dropped it.
    if (!keysKey_) keysKey_ = std::make_unique<platform::RegistryKey>(kKeysKeyPath);
    std::vector<platform::RegistryValue> bindings;
    for (int i = 0; i < kKeyBindingCount; ++i) bindings.push_back({kKeyBindingNames[i], keyBindings[i], {}});
    keysKey_->writeValues(bindings);
    log.writeText("done\n");
}

// Drops both handles. A later save() or optionsKey() opens them again.
void Options::closeRegistry() {
    optionsKey_.reset();
    keysKey_.reset();
}

bool Options::isKeyBound(int32_t code) const {
    // True when any binding uses the code, so two actions sharing a key both report it.
    for (int32_t binding : keyBindings)
        if (binding == code) return true;
    return false;
}

double Options::getModVariable(int32_t modId, const std::string& name) const {
    // The value name is "modv_<id>_<name>". A missing value, or text that is no number, reads as
    // 0.0.
    const auto text = perModKey().readText("modv_" + intToString(modId) + "_" + name);
    return text ? std::strtod(text->c_str(), nullptr) : 0.0;
}

void Options::setModVariable(int32_t modId, const std::string& name, double value) {
    // Narrowed to float before formatting, so getModVariable reads back the float's value, not the
    // full double.
    perModKey().writeText("modv_" + intToString(modId) + "_" + name, floatToString(static_cast<float>(value)));
}

int32_t Options::getSaveSlot(int32_t modId) const {
    const auto text = perModKey().readText("saveslot_" + intToString(modId));
    // The value name is "saveslot_<id>". It is written as a float's text, so it is parsed with
    // strtod and then truncated. Missing means -1 (no slot).
    return text ? static_cast<int32_t>(std::strtod(text->c_str(), nullptr)) : -1;
}

void Options::setSaveSlot(int32_t modId, int32_t slot) {
    perModKey().writeText("saveslot_" + intToString(modId), floatToString(static_cast<float>(slot)));
}

bool Options::isModLiked(int32_t modId) const {
    // The value name is "liked<id>", with no underscore. Any nonzero number counts as liked.
    return perModKey().readNumber("liked" + intToString(modId)).value_or(0) != 0;
}

void Options::setModLiked(int32_t modId) {
    // Only ever writes 1; nothing here clears a like.
    perModKey().writeNumber("liked" + intToString(modId), 1);
}

void Options::removeOwnMod(int32_t modId) {
    // Removes only the first record with that id and returns at once.
    for (auto it = ownMods.begin(); it != ownMods.end(); ++it) {
        if (it->id == modId) {
            ownMods.erase(it);
            return;
        }
    }
}

void Options::setWindowed(bool value) {
    windowed = value;
}

// Named codes are checked first; the ranges below cover the rest.
std::string getKeyName(int32_t code) {
    switch (code) {
    case 1: return "Left mouse button";
    case 2: return "Right mouse button";
    case 3: return "Control-break processing";
    case 4: return "Middle mouse button";
    case 8: return "BACKSPACE";
    case 9: return "TAB";
    case 12: return "CLEAR";
    case 13: return "ENTER";
    case 16: return "SHIFT";
    case 17: return "CTRL";
    case 18: return "ALT";
    case 19: return "PAUSE";
    case 20: return "CAPS LOCK";
    case 27: return "ESC";
    case 32: return "SPACE";
    case 33: return "PAGE UP";
    case 34: return "PAGE DOWN";
    case 35: return "END";
    case 36: return "HOME";
    case 37: return "LEFT ARROW";
    case 38: return "UP ARROW";
    case 39: return "RIGHT ARROW";
    case 40: return "DOWN ARROW";
    case 41: return "SELECT";
    case 42: return "PRINT";
    case 43: return "EXECUTE";
    case 44: return "PRINT SCREEN";
    case 45: return "INS";
    case 46: return "DEL";
    case 47: return "HELP";
    case 108: return "Separator";
    case 109: return "Subtract";
    case 110: return "Decimal";
    case 111: return "Divide";
    case 144: return "NUM LOCK";
    case 145: return "SCROLL LOCK";
    case 160: return "Left SHIFT";
    case 161: return "Right SHIFT";
    case 162: return "Left CONTROL";
    case 163: return "Right CONTROL";
    case 164: return "Left MENU";
    case 165: return "Right MENU";
    case 250: return "Play";
    case 251: return "Zoom";
    default: break;
    }
    // Digits and letters are their own character: 48 gives "0" and 65 gives "A".
    if (code >= 48 && code <= 57) return std::string(1, static_cast<char>(code));
    if (code >= 65 && code <= 90) return std::string(1, static_cast<char>(code));
    // 99 gives "Numeric keypad 3".
    if (code >= 96 && code <= 105) return "Numeric keypad " + std::to_string(code - 96);
    // 112 gives "F1" and 123 gives "F12".
    if (code >= 112 && code <= 135) return "F" + std::to_string(code - 111);
    // Any other code is shown as its decimal number.
    return std::to_string(code);
}
