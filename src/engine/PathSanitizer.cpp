/*
 * Checks an outside name in a fixed order and reports the first fault found. It also rebuilds the
 * name with "/" separators.
 */
#include "engine/PathSanitizer.h"

PathFault relativePathFault(const std::string& name, std::string* normalised) {
    // The cheap whole-name checks come before splitting. A drive is only a letter followed by ":",
    // so "1:x" passes this check.
    if (name.empty())
        return PathFault::Empty;
    if (name.size() > kMaxSafePathBytes)
        return PathFault::TooLong;
    if (name.find('\0') != std::string::npos)
        return PathFault::ZeroByte;
    if (name[0] == '/' || name[0] == '\\')
        return PathFault::FromTop;
    const char first = name[0];
    const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
    if (letter && name.size() >= 2 && name[1] == ':')
        return PathFault::Drive;

    std::string result;
    std::size_t start = 0;
    // `<=` lets a name ending in a separator yield one last empty component, which is skipped.
    // "a\\.\\b//" becomes "a/b".
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string component = name.substr(start, end - start);
        // A ".." rejects the name wherever it appears, even inside a path that would stay in the
        // folder, such as "a/../b".
        if (component == "..")
            return PathFault::ParentFolder;
        if (!component.empty() && component != ".") {
            if (!result.empty())
                result += '/';
            result += component;
        }
        start = end + 1;
    }
    // Names such as "./" or "a"-less "//." keep no component and name the folder itself.
    if (result.empty())
        return PathFault::FolderItself;
    if (normalised != nullptr)
        *normalised = result;
    return PathFault::None;
}

bool isSafeRelativePath(const std::string& name, std::string* normalised) {
    return relativePathFault(name, normalised) == PathFault::None;
}
