#pragma once
// Map names from scripts, the world map and the editor become file paths only here. A name
// is checked with the game's one path check (engine/PathSanitizer.h) and joined to the
// folder it must stay in ("maps/", "tempsave/", a save slot). Stateless; any thread.
#include <string>

// The path of the map `name` inside `folder` ("maps/" or "tempsave/"; "\" in the name reads
// as "/"). An empty or absolute name, a drive letter, a NUL byte or a ".." component is
// refused: the log gets "Refused map name <name>\n" and the answer is false, `path` untouched.
bool mapNameToPath(const std::string& folder, const std::string& name, std::string& path);

// Why the editor may not write a file of `name` in `folder` ("maps", "objects", ...): empty
// when the name names a file inside it, else the words that say what is wrong and what to
// type instead. `name` is relative to the folder with its extension, as the file browser
// answers it and the extension is added ("west\fen.map"). Refused: a name that leaves the
// folder as mapNameToPath refuses it (a ".." component, a leading "/" or "\", a drive
// letter, a NUL byte, a name too long), and a name that names no file there: one whose
// file's own name (its last part without its extension) is empty (".map", "west\.map":
// "" or "west\" typed) or dots alone ("..map", "west\...map": "." or "west\.." typed). A
// file whose name starts with a dot (".fen.map") is a file like any other: the browser
// lists it. mapNameToPath itself takes more, as the names stored files (saves, scripts)
// hold must go on reading: this is the rule for the names the editor writes under.
std::string mapNameFaultWords(const std::string& folder, const std::string& name);

// The deepest a map may lie below "maps/": at most this many folders in its name
// ("a/b/c.map" lies in two). The one rule of depth for maps: a deeper map is refused where
// it is entered (with a message), and so every walk over the session's copies (a save's,
// a new game's tidy) reaches every copy there can be.
constexpr int kMostMapFolderLevels = 16;
// The folders in a map's name (its separators, "/" or "\"; empty and "." components are no
// folders).
int mapFolderLevels(const std::string& name);
// The words that say a map (its name as the game's text) is deeper than maps may lie: "Map
// too deep: maps/<name> lies more than 16 folders below maps/", its "\" shown as "/". No
// retry changes that.
std::string mapTooDeepWords(const std::string& mapName);

// The path of the session's copy of a map (in "tempsave/" or a save slot's folder): the copy
// is named by the map it was read from, `copyName` (the map file's name relative to "maps/",
// as the game's text: SinglePlayer::mapCopyName), written as its letters' UTF-8
// once (platform::textToDiskName: a name kept as its bytes from disk is those bytes). So every name that reached one map file shares one copy, and
// two files never do: "Caf\xE9.map" (the letters' UTF-8 on disk) and "Caf\xC3\xA9.map" (a
// map named "CafÃ©") have the copies "Caf\xC3\xA9.map" and "Caf\xC3\x83\xC2\xA9.map". A copy
// in a sub folder ("sub/deep.map") lies in that sub folder of `folder`. A part of the name
// (a folder or the file) whose UTF-8 would pass one entry name's 255 bytes
// (platform::kMaxEntryNameBytes) keeps the name's own bytes there, as the map's file has
// them on disk: a Latin-1 file name of 200 "\xE9" has its copy under those 200 bytes (the
// name can reach no other file, its UTF-8 being too long for one). False, `path`
// untouched, as for mapNameToPath, for a name holding a platform::kLostCharacter, or for
// one deeper than kMostMapFolderLevels (the log: "Refused map name <name>: more than 16
// folders deep").
bool mapCopyPath(const std::string& folder, const std::string& copyName, std::string& path);
// The copy name of a copy found in such a folder by its path relative to the folder, as on
// disk: the name as the game's text (platform::diskNameToText). mapCopyPath of the answer
// is the copy again.
std::string mapCopyNameOnDisk(const std::string& relativePath);
