#pragma once
// The map copies inside the game's session folders ("tempsave/", a slot's working folder),
// reached only through the open folder (platform/FolderHandle.h): every folder on the way to
// a copy is opened where it lies, never through a link, so nothing is read through a link
// there and nothing is written through one into a person's folder. A link in such a folder
// is none of the game's: it stays as it is and is named as in the way (`isLink`, the one
// rule). A file with a second name elsewhere (a hard link) is no link: it is the file at
// its name, read as any, and the safe write replaces it by a rename, so the other name
// keeps its bytes. Copies lie at most kMostMapFolderLevels folders deep
// (world/MapPaths.h), as deep as a map may. Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FolderHandle.h"

namespace mapcopies {

// Why a step on the copies failed: what stands in the way (its path; empty: nothing), or
// the system's cause (0: not known).
struct CopyTrouble {
    std::string inTheWay;
    int error = 0;
};

// The one rule of what in the game's folders is none of the game's: a symbolic link (the
// game makes none). Anything else is looked at as what it is.
bool isLink(platform::FolderEntry::Kind kind);

// The message's words for what stands in the way: "The link <path> is in the way: the game
// did not make it and leaves it as it is. Move it elsewhere to save here".
std::string inTheWayWords(const std::string& path);

// Writes the copy `relative` ("ridge.map", "sub/deep.map", "player.dat") below the open
// folder `root` (whose path is `rootPath`) through the safe write, making the folders on the
// way that are missing. A link at the name of a folder on the way or at the file's own name
// is in the way; a file or anything else at a folder's name fails with "Not a directory".
bool writeCopy(const platform::FolderHandle& root, const std::string& rootPath, const std::string& relative,
               const std::vector<uint8_t>& bytes, CopyTrouble& trouble);

// Reads the copy `relative` below `root`: only a regular file reached without a link;
// false for anything else (no copy there).
bool readCopy(const platform::FolderHandle& root, const std::string& relative, uint64_t maxBytes,
              std::vector<uint8_t>& bytes);

// The map files below `root` by their paths relative to it, sorted by byte value; false at
// the first link found anywhere below it (named in `trouble`), or when a folder cannot be
// read (its cause).
bool listCopies(const platform::FolderHandle& root, const std::string& rootPath, std::vector<std::string>& names,
                CopyTrouble& trouble);
// The same for every regular file below `root` (a saved game's slot: its player file, its
// copies and anything else it holds), the folder's stamp of the game's left out.
bool listFiles(const platform::FolderHandle& root, const std::string& rootPath, std::vector<std::string>& names,
               CopyTrouble& trouble);

// The new game's tidy of the copies of maps in sub folders: the map files in every sub
// folder of `root` and below. Links are never followed nor removed; folders and every
// other file stay.
void removeCopiesInSubFolders(const platform::FolderHandle& root);

} // namespace mapcopies
