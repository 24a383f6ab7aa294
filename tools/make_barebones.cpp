// Writes the new-mod template "data/barebones.zip" from the main content: the installed
// file, the main content's logo and the empty folders the editor saves into. A mod made
// from it starts on the main content's "home" map (the default start map, served from
// "mainmod/" while the mod has none of its own). Entries carry a fixed time, so two runs
// write the same bytes.
//
//   make_barebones <game folder>
#include <cstdio>
#include <string>

#include "frontend/OwnMods.h"
#include "platform/zip/ZipArchiveWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_barebones <game folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    const char* const folders[] = {"dialogue/", "floortexturemaps/", "heightmaps/", "maps/", "objects/", "script/"};
    platform::ZipArchiveWriter archive;
    std::string error;
    bool ok = archive.create(root + "/data/barebones.zip", &error);
    if (ok) archive.setEntryTime(1262304000); // 1 January 2010
    for (const char* folder : folders) ok = ok && archive.addFolder(folder, &error);
    ok = ok && archive.addFile(root + "/mainmod/gui/logo.png", "gui/logo.png", &error);
    ok = ok && archive.addBytes("script/installed.txt", kInstalledFileText, &error);
    ok = ok && archive.close(&error);
    if (!ok) {
        std::fprintf(stderr, "make_barebones: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
