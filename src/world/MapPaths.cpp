#include "world/MapPaths.h"

#include <algorithm>

#include "engine/GameLog.h"
#include "engine/PathSanitizer.h"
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

int mapFolderLevels(const std::string& name) {
    std::string normalised;
    if (!isSafeRelativePath(name, &normalised)) return 0;
    return static_cast<int>(std::count(normalised.begin(), normalised.end(), '/'));
}

bool mapCopyPath(const std::string& folder, const std::string& copyName, std::string& path) {
    std::string onDisk;
    if (mapFolderLevels(copyName) > kMostMapFolderLevels || !platform::textToDiskName(copyName, onDisk)) {
        getGameLog().writeText("Refused map name ").writeText(copyName).writeText("\n");
        return false;
    }
    return mapNameToPath(folder, onDisk, path);
}

std::string mapCopyNameOnDisk(const std::string& relativePath) { return platform::diskNameToText(relativePath); }
