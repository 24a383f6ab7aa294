#pragma once
// Builds ZIP archives for tests, keeping every entry name exactly as given (also hostile
// ones such as "../evil.txt"), with folders and symbolic links.
#include <string>
#include <vector>

namespace testsupport {

class ZipWriter {
public:
    void addFile(const std::string& name, const std::string& bytes);
    void addFolder(const std::string& name);
    // An entry stored with a symbolic-link file mode pointing at `target`.
    void addLink(const std::string& name, const std::string& target);
    // Later saves store entries as they are instead of deflating them (an archive of very
    // many entries is then written quickly, also under the sanitizers).
    void storeUncompressed() { stored_ = true; }
    // Writes the archive (replacing the file); false on failure.
    bool save(const std::string& path) const;

private:
    enum class Kind { File, Folder, Link };
    struct Entry {
        Kind kind;
        std::string name;
        std::string bytes;
    };
    std::vector<Entry> entries_;
    bool stored_ = false;
};

} // namespace testsupport
