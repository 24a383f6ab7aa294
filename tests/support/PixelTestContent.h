#pragma once
// A pixel test's own game folder: a temporary folder made the working folder for the
// test, into whose "mainmod/" the test writes its pictures; the old working folder comes
// back and the folder is removed when the object goes, also when the test stops early.
#include <filesystem>
#include <string>
#include <system_error>

#include "support/TempFolder.h"

namespace testsupport {

class PixelTestContent {
public:
    explicit PixelTestContent(const std::string& prefix)
        : root(makeTempFolder(prefix)), oldCwd_(std::filesystem::current_path()) {
        std::filesystem::current_path(root);
    }
    ~PixelTestContent() {
        std::error_code ec;
        std::filesystem::current_path(oldCwd_, ec);
        std::filesystem::remove_all(root, ec);
    }
    PixelTestContent(const PixelTestContent&) = delete;
    PixelTestContent& operator=(const PixelTestContent&) = delete;

    // Writes the bytes to "mainmod/<relative>", making its folders.
    void write(const std::string& relative, const std::string& bytes) const {
        const std::string path = root + "/mainmod/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, bytes);
    }

    const std::string root;

private:
    std::filesystem::path oldCwd_;
};

} // namespace testsupport
