#pragma once
// The table of the bundled content's fixed files (tools/content_files.tsv): one row per file
// the game reads by name, with its path in the game folder, its kind and the generator that
// writes it. The content generators and the developer-mode asset check read it.
#include <string>
#include <vector>

struct ContentRow {
    std::string path;      // relative to the game folder: "mainmod/gui/coin.png", "ui/mouse_0.cur"
    std::string kind;      // picture, cursor, sound, object, model, font, archive
    std::string generator; // the tool that writes the file
    int line = 0;          // line in the table, for messages
};

// Rows in file order; lines starting with "#" and empty lines are skipped. False with
// `error` for a missing table or a row without three tab-separated fields, an absolute
// path or a ".." step.
bool readContentTable(const std::string& tablePath, std::vector<ContentRow>& rows, std::string* error);
