#pragma once
// The one check for names from outside (archive entries, map names) that become paths
// below a folder of ours. Stateless.
#include <cstddef>
#include <string>

// Longest path, in bytes, that a checked name may make.
constexpr std::size_t kMaxSafePathBytes = 2048;

// True when `name` is a relative path that stays inside the folder it is joined to: not
// empty, no NUL byte, no leading "/" or "\", no drive letter, no ".." component under
// either separator, at most kMaxSafePathBytes long, and not naming the folder itself.
// `normalised` (when given) receives it with "/" separators and without empty or "."
// components or a trailing separator.
bool isSafeRelativePath(const std::string& name, std::string* normalised = nullptr);
