#pragma once
// The one check for names from outside (archive entries, map names) that become paths
// below a folder of ours. Stateless.
#include <cstddef>
#include <string>

// Longest path, in bytes, that a checked name may make.
constexpr std::size_t kMaxSafePathBytes = 2048;

// What keeps a name from being a relative path that stays inside the folder it is joined
// to, the first found in this order.
enum class PathFault {
    None,
    Empty,         // no name at all
    TooLong,       // longer than kMaxSafePathBytes
    ZeroByte,      // holds a NUL byte
    FromTop,       // starts with "/" or "\": the top of a disk
    Drive,         // starts with a drive letter and ":"
    ParentFolder,  // a ".." component under either separator
    FolderItself,  // only separators and "." components: the folder itself
};

// The fault of `name` as a relative path (PathFault::None for one that stays inside the
// folder it is joined to). For a name without a fault `normalised` (when given) receives it
// with "/" separators and without empty or "." components or a trailing separator.
PathFault relativePathFault(const std::string& name, std::string* normalised = nullptr);

// True when `name` is a relative path that stays inside the folder it is joined to: not
// empty, no NUL byte, no leading "/" or "\", no drive letter, no ".." component under
// either separator, at most kMaxSafePathBytes long, and not naming the folder itself
// (relativePathFault finds none). `normalised` (when given) receives it as there.
bool isSafeRelativePath(const std::string& name, std::string* normalised = nullptr);
