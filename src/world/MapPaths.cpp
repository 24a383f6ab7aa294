#include "world/MapPaths.h"

#include "engine/GameLog.h"
#include "engine/PathSanitizer.h"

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
