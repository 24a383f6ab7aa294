// Writes the bundled content's GUI pictures, icons, world map and mouse cursors: every row
// of the content table whose generator is make_gui_pictures, under the given folder (the
// folder that holds mainmod/ and ui/). Deterministic: the same bytes come out every run.
//
//   build/make_gui_pictures <folder> tools/content_files.tsv
#include <cstdio>
#include <string>
#include <vector>

#include "ContentTable.h"
#include "GuiPictures.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_gui_pictures <folder holding mainmod/ and ui/> <content table>\n");
        return 2;
    }
    std::vector<ContentRow> rows;
    std::string error;
    if (!readContentTable(argv[2], rows, &error) || !writeGuiPictures(argv[1], rows, &error)) {
        std::fprintf(stderr, "make_gui_pictures: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
