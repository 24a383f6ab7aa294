#pragma once
// A pixel test's own game folder: a temporary folder made the working folder for the
// test, into whose "mainmod/" the test writes its pictures. When the object goes, also when
// the test stops early, the old working folder comes back, the folder is removed, and what
// a pixel test sets up around it is put back: the window size options, the log and the
// active mod.
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "support/TempFolder.h"

namespace testsupport {

class PixelTestContent {
public:
    explicit PixelTestContent(const std::string& prefix)
        : root(makeTempFolder(prefix)), oldCwd_(std::filesystem::current_path()) {
        std::filesystem::current_path(root);
    }
    ~PixelTestContent() {
        getOptions().screenWidth = 0;
        getOptions().screenHeight = 0;
        getGameLog().flush();
        getModConfig().initializeMod(ModInfo());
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
