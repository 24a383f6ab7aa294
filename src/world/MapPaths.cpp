#include "world/MapPaths.h"

#include <algorithm>
#include <string>

#include "engine/GameLog.h"
#include "engine/PathSanitizer.h"
#include "platform/SafeWrite.h"
#include "platform/TextEncoding.h"

bool mapNameToPath(const std::string& folder, const std::string& name, std::string& path) {
    std::string normalised;
    if (folder.empty() || !isSafeRelativePath(name, &normalised) || normalised.empty()) {
        std::string shown = name;
        for (char& c : shown)
            if (c == '\0') c = '?';
        getGameLog().writeText("Refused map name ").writeText(shown).writeText("\n");
        return false;
    }
    path = folder;
    if (path.back() != '/') path += '/';
    path += normalised;
    return true;
}

namespace {

// The words for a file's own name (the last part of `name`, without its extension) that is
// empty or dots alone; empty for any other.
std::string filesOwnNameFaultWords(const std::string& name) {
    const std::size_t cut = name.find_last_of("/\\");
    const std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
    const bool dotsAlone = file.find_first_not_of('.') == std::string::npos;
    const std::string own = dotsAlone ? file : file.substr(0, file.find_last_of('.'));
    if (own.empty() && cut == std::string::npos) return "the name is empty. Type a name, as fen or west\\fen.";
    if (own.empty())
        return "the name ends with \"" + name.substr(cut, 1) +
               "\" and so names a folder, not a file. Type the file's name after it, as west\\fen.";
    if (own.find_first_not_of('.') == std::string::npos)
        return "a name of dots alone (\"" + own +
               "\") names no file: \".\" is the folder itself and \"..\" the one above. Type a name with a letter or "
               "a digit in it, as fen.";
    return std::string();
}

} // namespace

std::string mapNameFaultWords(const std::string& folder, const std::string& name) {
    const std::string typeInside = " Type a name inside " + folder + "/, as fen or west\\fen.";
    const std::string outside = ", so it names a place outside " + folder + "/." + typeInside;
    switch (relativePathFault(name)) {
    case PathFault::TooLong:
        return "the name is too long. A name with its folders can have at most " + std::to_string(kMaxSafePathBytes) +
               " bytes with its extension (this one has " + std::to_string(name.size()) + ").";
    case PathFault::ZeroByte:
        return "the name holds a zero byte, which no file name can hold. Type the name without it.";
    case PathFault::FromTop: return "the name starts with \"" + name.substr(0, 1) + "\"" + outside;
    case PathFault::Drive: return "the name starts with the drive \"" + name.substr(0, 2) + "\"" + outside;
    case PathFault::ParentFolder: return "the name goes up out of " + folder + "/ with \"..\"." + typeInside;
    case PathFault::None:
    case PathFault::Empty:
    case PathFault::FolderItself: break;  // said by the file's own name: empty or dots alone
    }
    return filesOwnNameFaultWords(name);
}

int mapFolderLevels(const std::string& name) {
    std::string normalised;
    if (!isSafeRelativePath(name, &normalised)) return 0;
    return static_cast<int>(std::count(normalised.begin(), normalised.end(), '/'));
}

std::string mapTooDeepWords(const std::string& mapName) {
    std::string shown = mapName;
    std::replace(shown.begin(), shown.end(), '\\', '/');  // the editor's names may hold "\"
    return "Map too deep: maps/" + shown + " lies more than " + std::to_string(kMostMapFolderLevels) +
           " folders below maps/";
}

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The copy's name on disk from the letters' UTF-8 `utf8` of the name `text`: each part (a
// folder or the file) as its UTF-8 where that fits one entry name, else as the name's own
// bytes, the one spelling a map of that name can have on disk. The separators, ASCII, stand
// at the same places in both.
std::string partsThatFit(const std::string& text, const std::string& utf8) {
    std::string name;
    std::size_t t = 0, u = 0;
    while (t <= text.size() && u <= utf8.size()) {
        std::size_t tEnd = t, uEnd = u;
        while (tEnd < text.size() && !isSeparator(text[tEnd])) ++tEnd;
        while (uEnd < utf8.size() && !isSeparator(utf8[uEnd])) ++uEnd;
        name += uEnd - u <= platform::kMaxEntryNameBytes ? utf8.substr(u, uEnd - u) : text.substr(t, tEnd - t);
        if (tEnd >= text.size() || uEnd >= utf8.size()) break;
        name += utf8[uEnd];
        t = tEnd + 1;
        u = uEnd + 1;
    }
    return name;
}

} // namespace

bool mapCopyPath(const std::string& folder, const std::string& copyName, std::string& path) {
    std::string onDisk;
    if (mapFolderLevels(copyName) > kMostMapFolderLevels) {
        getGameLog().writeText("Refused map name ").writeText(copyName).writeText(": more than ")
            .writeText(std::to_string(kMostMapFolderLevels)).writeText(" folders deep\n");
        return false;
    }
    if (!platform::textToDiskName(copyName, onDisk)) {
        getGameLog().writeText("Refused map name ").writeText(copyName).writeText("\n");
        return false;
    }
    return mapNameToPath(folder, partsThatFit(copyName, onDisk), path);
}

std::string mapCopyNameOnDisk(const std::string& relativePath) { return platform::diskNameToText(relativePath); }
