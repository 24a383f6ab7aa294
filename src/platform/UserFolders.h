#pragma once
// Where the game's files live on this machine: the program's own path and the user's
// folders (XDG). Every path is UTF-8 bytes. A variable that is empty or not an absolute
// path counts as unset (as the XDG base-directory rules ask).
#include <optional>
#include <string>

namespace platform {

// Full path of the running executable ("/proc/self/exe"); empty when unknown.
std::string programPath();
// Makes `folder` the working folder; false when it cannot.
bool setWorkingFolder(const std::string& folder);
std::string workingFolder();

// $XDG_DOCUMENTS_DIR, else $HOME/Documents; nothing when neither variable is set.
std::optional<std::string> documentsFolder();
// $XDG_DATA_HOME, else $HOME/.local/share; nothing when neither is set.
std::optional<std::string> localAppDataFolder();
// $XDG_CONFIG_HOME, else $HOME/.config; nothing when neither is set.
std::optional<std::string> configFolder();
// The path as a person reads it: one in $HOME (an absolute path) as "~/<the rest>", $HOME
// itself as "~"; any other as it is.
std::string pathFromHome(const std::string& path);
// $TMPDIR, else "/tmp".
std::string tempFolder();

// Creates a folder and its parents; true when it exists afterwards.
bool createFolders(const std::string& path);

} // namespace platform
