#pragma once
// The player's settings: volumes, text size, display, updater and mod switches, the last
// played mod and save slot, the player's own mods and the 17 key bindings. Loaded once at
// start-up from the options store (key "Software\Tallowfen", bindings in its subkey
// "keys"), written back by save(). Per-mod values (script variables, last save slots,
// likes) go to the store directly, without the record.
// Main thread, except isModLiked, which the mod-list thread also calls (the store locks).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ModInfo.h"

namespace platform {
class RegistryKey;
}

constexpr int kKeyBindingCount = 17;

// Index of each action in Options::keyBindings (the order of the key-binding page).
enum KeyBindingAction {
    kBindOpenInventory,
    kBindToggleHighlights,
    kBindHighlightItems,
    kBindWalkUp,
    kBindWalkDown,
    kBindWalkLeft,
    kBindWalkRight,
    kBindOpenMap,
    kBindPauseCombat,
    kBindQuickSave,
    kBindQuickLoad,
    kBindOpenJournal,
    kBindSwitchWeapon,
    kBindFeedback,
    kBindSplitStack,
    kBindTiltCameraUp,
    kBindTiltCameraDown,
};

class Options {
public:
    Options();
    ~Options();
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    double musicVolume = 1.0; // 0 to 1
    double soundVolume = 1.0; // 0 to 1
    double fontScale = 0.5;   // 0 to 1
    int32_t readingSpeed = 0;
    int32_t lastSaveSlot = 0;    // the slot recorded in the store; -1 none
    int32_t lastPlayedMod = 0;   // a mod the launcher opens once at its next start; -1 none
    int32_t currentSaveSlot = -1; // the slot in use
    std::vector<ModInfo> ownMods;
    bool disableUpdater = false;
    bool fastMode = false;
    bool askedUpdateAndModListQuestion = false;
    bool showModsInMainMenu = false;
    bool modsEnabled = false;
    bool fullscreenWindowed = false;
    bool vsync = false;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    std::array<int32_t, kKeyBindingCount> keyBindings{}; // virtual-key codes
    std::string editorRunMap; // map file of the editor's Test Play
    bool windowed = false;
    // How the player walks by mouse: 1 is click-to-walk (the player walks by holding the
    // mouse button on the ground, on go-to tasks); 0 otherwise. Not kept in the store.
    int32_t controlMode = 0;

    // Opens (creating when missing) both keys and reads every value; `version` becomes the
    // required version of each own mod.
    void load(float version);
    // Writes every value back, bindings last. Own mods whose name or folder holds "|" are
    // left out (and logged): they would break the list for every record after them.
    void save();
    void closeRegistry();

    bool isKeyBound(int32_t code) const;
    double getModVariable(int32_t modId, const std::string& name) const;
    void setModVariable(int32_t modId, const std::string& name, double value);
    int32_t getSaveSlot(int32_t modId) const;
    void setSaveSlot(int32_t modId, int32_t slot);
    bool isModLiked(int32_t modId) const;
    void setModLiked(int32_t modId);
    void removeOwnMod(int32_t modId);
    void setWindowed(bool value);

    // Value names and defaults of the bindings, in table order.
    static const char* const kKeyBindingNames[kKeyBindingCount];
    static const int32_t kKeyBindingDefaults[kKeyBindingCount];

private:
    platform::RegistryKey& optionsKey();

    std::unique_ptr<platform::RegistryKey> optionsKey_;
    std::unique_ptr<platform::RegistryKey> keysKey_;
};

Options& getOptions();

// Display name of a virtual-key code: "A", "F12", "SPACE"...; unnamed codes as decimals.
std::string getKeyName(int32_t code);
