#pragma once
// The editor's modal chooser of a file inside one folder of the active mod (maps, object
// files, dialogues, heightmaps, models): the folder's sub-folders at any depth, then "."
// for the folder itself, on the left; the chosen entry's files without their extension on
// the right, in columns; in save mode an edit box for a new name. Main thread only.
#include <string>
#include <vector>

class View;

// Runs the browser on the view until the map maker accepts a name or cancels. `folder` is
// relative to the active mod ("maps", "objects", ...), `extension` has no dot ("map"),
// `buttonText` labels the accept button. The answer is the name relative to the folder,
// without the extension, with "\" between the entry and the file (".\name" for a file of
// the folder itself), or as typed; empty after Cancel, Esc or closing the window. The
// answer is a name, never a path: the caller makes a path of it through mapNameToPath.
// It is the name as the file system holds it (UTF-8): the entries are listed and shown as
// the letters they hold, and typed text is converted (platform::typedTextToPath). A name
// the browser cannot answer (a typed letter the game's text could not hold; in save mode a
// name the editor may not save under with the extension, nameRefusedToSave: empty, naming
// a folder, dots alone, leaving the folder, too long) is refused with its message and the
// browser stays, with the name in the box as typed. In save mode the name box starts
// empty. In load mode, where the box holds only what was clicked, accepting a folder
// without a file does nothing.
void showFileBrowser(View& view, std::string& answer, const std::string& folder, const std::string& extension,
                     const std::string& buttonText, bool saveMode);

// The browser's entries for a folder of the active mod: its sub-folders at any depth as
// relative paths joined with "\", sorted, then ".".
std::vector<std::string> fileBrowserFolders(const std::string& folder);
// The names of the entry's files with the extension, sorted, each without its last four
// characters (the dot and the three-letter extension).
std::vector<std::string> fileBrowserFiles(const std::string& folder, const std::string& entry,
                                          const std::string& extension);

// Empty when the editor may save a file of `name` in the active mod's `folder` ("maps"):
// `name` is the name with its extension ("west\bog.map") as the browser answers it.
// Otherwise the message ("Error saving file: " and why) that says what is wrong with it and
// what to type instead: a name that names no file inside the folder or leaves it
// (mapNameFaultWords, world/MapPaths.h), then a name too long (nameTooLongToSave). The
// browser refuses such a name in save mode; Save refuses an open map's name with it.
std::string nameRefusedToSave(const std::string& folder, const std::string& name);

// Empty when a file named in the browser can be written: `name` is the name with its
// extension ("west\bog.map") as the browser answers it (UTF-8, so the limits count the bytes
// written), each folder part no longer than a folder name may be and the
// file's own name no longer than a safe write takes (platform/SafeWrite.h). Otherwise the
// message that says which is too long, so a save is refused with its cause before it is tried.
std::string nameTooLongToSave(const std::string& name);
