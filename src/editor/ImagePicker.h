#pragma once
// The image picker: the editor's modal chooser of one PNG or JPEG image of the content
// (portraits, body-part textures, keyframe images, terrain pictures...). It gathers the
// images under the start folders, in the active mod and in "mainmod/", one entry per
// folder that holds any, and shows a column of folder buttons, a search box and a grid of
// image tiles. Content paths use "\" as the editor stores them, and are the game's text
// (platform::diskNameToText of the names on disk), the name the content lookup opens the
// file by; what the picker shows of a name from disk is the letters it holds
// (platform::pathToShownText). Main thread only.
#include <string>
#include <vector>

class View;

struct ImageFolderEntry {
    std::string name;                // the folder's last component as shown; "All" for the first entry
    std::vector<std::string> files;  // content paths: PNG files, then JPEG files, each sorted
    std::vector<std::string> shown;  // each file's content path as shown (its letters), beside files
    bool fromMod = false;            // found in the active mod's folder (else under "mainmod/")
    std::string path;                // the folder's content path as shown; empty for "All"
};

// The picker over one start folder, run on the view: the clicked image's content path, the
// empty path when the empty-choice tile (offered when emptyChoice is set) was clicked, or
// currentFile when the picker was closed with Esc or the window was closed.
std::string pickImage(View& view, const std::string& startFolder, const std::string& currentFile, bool emptyChoice);
// The same over several start folders.
std::string runImagePicker(View& view, const std::vector<std::string>& folders, const std::string& currentFile,
                           bool emptyChoice);

// Appends an entry for the folder at `folderFilePath` when it holds "*.png" or "*.jpg"
// files (any letter case): the files as prefix, "\" and the name turned from its bytes on
// disk into the game's text, and as shown, and the folder's name and path as shown (prefix
// and folderPath are content paths as they lie on disk).
void scanImageFolder(std::vector<ImageFolderEntry>& entries, const std::string& folderFilePath,
                     const std::string& prefix, const std::string& folderPath, bool fromMod);
// Every entry of the start folders and their sub-folders at any depth, the active mod's
// before the main content's (the mod's are left out while the main content is the active
// mod), with the "All" entry in front: every file in entry order, then the empty path when
// emptyChoice is set.
std::vector<ImageFolderEntry> scanImageFolders(const std::vector<std::string>& folders, bool emptyChoice);
