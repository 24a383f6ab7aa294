#pragma once
// A folder tree captured byte for byte, links not followed: for every entry below the
// folder its relative path and what it is ("file:" and the bytes, "folder", "link:" and
// the link's text, "pipe" for a named pipe, never opened). Two snapshots compare equal when nothing below changed.
#include <map>
#include <string>

namespace testsupport {

using FolderSnapshot = std::map<std::string, std::string>;

FolderSnapshot snapshotFolder(const std::string& folder);

// A link named `link` pointing at `target` (made with the link's text as given).
void makeLink(const std::string& target, const std::string& link);

} // namespace testsupport
