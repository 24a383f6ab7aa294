/*
 * Parses the tab-separated content table into rows of path, kind and generator, and stops at the
 * first malformed line. badPath accepts only non-empty relative paths without backslashes whose
 * steps are all non-empty and neither "." nor "..".
 */
#include "ContentTable.h"

#include <fstream>
#include <sstream>

namespace {

bool badPath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return true;
    std::stringstream steps(path);
    std::string step;
    // Splitting on '/' shows each step, so "gui//a.png" fails on its empty step and "gui/../a.png"
    // fails on "..".
    while (std::getline(steps, step, '/'))
        if (step.empty() || step == "." || step == "..") return true;
    return false;
}

} // namespace

bool readContentTable(const std::string& tablePath, std::vector<ContentRow>& rows, std::string* error) {
    std::ifstream in(tablePath);
    if (!in) {
        if (error) *error = "cannot open " + tablePath;
        return false;
    }
    std::vector<ContentRow> read;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        ContentRow row;
        row.line = line;
        std::stringstream fields(text);
        std::string extra;
        // A fourth getline that succeeds means a fourth field, so a line with extra text is
        // rejected, just as a line with fewer than three fields is.
        if (!std::getline(fields, row.path, '\t') || !std::getline(fields, row.kind, '\t')
            || !std::getline(fields, row.generator, '\t') || std::getline(fields, extra, '\t') || row.kind.empty()
            || row.generator.empty() || badPath(row.path)) {
            if (error) *error = tablePath + ":" + std::to_string(line) + ": not a row (path, kind, generator)";
            return false;
        }
        read.push_back(std::move(row));
    }
    // Rows build up in a local vector and move out only here, so a failed read leaves the caller's
    // vector as it was.
    rows = std::move(read);
    return true;
}
