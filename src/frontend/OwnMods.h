#pragma once
// The player's own mods: registering a folder (a new one filled from the program's
// "data/barebones.zip", or an existing mod imported untouched), the installed file that
// makes a folder a complete mod, and packing a mod for the web server. Main thread.
#include <cstdint>
#include <string>

#include "engine/ModInfo.h"

class ModScreen;

namespace platform {
class ZipArchiveWriter;
}

// The one line of "script/installed.txt" when the game writes it.
extern const char* const kInstalledFileText;
// The largest archive the web server takes (50 MiB).
constexpr int64_t kPublishSizeLimit = int64_t(50) * 1024 * 1024;

// Writes "<folder>/script/installed.txt" when it cannot be read; only into a folder that
// exists (a missing own-mod folder is not made here).
void ensureInstalledFile(const ModInfo& mod);

// The Create New Mod page's checks, in order; "" when the name and folder pass, else the
// message for the page's status line. A name may not be one another mod's saves are kept
// under: "mainmod" (the main game), a downloaded mod's id (a positive 32-bit number) or
// another own mod's name (letter case aside), nor one whose save folder is another own
// mod's (the save folder's name replaces what no folder name may hold: "C:x" saves into the
// folder of "C_x"; singleplayer's saveFolderNameFor), nor a place the game keeps for itself
// beside the save folders ("crash_reports", "logs", "map_backup", a ".jpg" or ".png" name).
// Neither may hold platform::kLostCharacter, the stand-in for a typed letter the game's text
// cannot hold: without it the name or folder would not be the one typed.
std::string checkNewOwnMod(const std::string& name, const std::string& folder);

// "Create": runs the checks (the message goes to the status text), then registers the
// folder as a new own mod with a fresh id that no own or listed mod has: an empty or
// missing folder is made and filled from the template, a folder with content is imported
// as it is. The options are saved and "My Mods" is shown. True when a mod was registered;
// a folder that cannot be made or filled says why in the status text and registers nothing.
bool createOwnMod(ModScreen& screen);

// "<folder>/<name>_<year>.<month>.<day>.zip", month and day with two digits.
std::string publishArchivePath(const std::string& folder, const std::string& name, int year, int month, int day);

// Adds every file below `folder` to the archive (names "/"-joined under `prefix`); files
// lying directly in the mod's folder (prefix empty) are not packed, nor "Thumbs.db", nor a
// safe write's temporary file ("<name>.tallowfen-write-<six letters>.tmp",
// platform::isSafeWriteTemporaryName) a killed save left, nor anything reached through a
// link; a modder's file of any other name ("ideas.backup.tmp") is packed. Sorted by name.
// False when a file could not be added.
bool addFolderToZip(platform::ZipArchiveWriter& archive, const std::string& folder, const std::string& prefix);

// "Zip and Publish": writes the installed file and "script/reqversion.txt", packs the mod
// into its dated archive (zipPath) and notes its size (zipSize, 0 when packing failed, and
// always for a name holding "/", "\" or ".."), then shows the publish page.
void zipModForPublishing(const ModInfo& mod, ModScreen& screen);

// Test hook: the local date publishing uses (year 0 restores the clock's).
void setPublishDateForTests(int year, int month, int day);
