#pragma once
// The set-up the terrain pixel tests share: skipped without a display, a temporary content
// root made the working folder with the main content active, a world of size 10 and a
// small window. The test's pictures are written (under picturePath(...)) before the content
// is made active.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"

namespace terraintest {

class PixelWorldFixture : public ::testing::Test {
protected:
    // Returns false when the test is skipped (no display).
    template <typename WritePictures>
    bool setUpPixelWorld(const std::string& folderPrefix, WritePictures&& writePictures) {
        if (!std::getenv("DISPLAY")) {
            skipped_ = true;
            return false;
        }
        root_ = testsupport::makeTempFolder(folderPrefix);
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        writePictures();
        testsupport::activateMainModForTests();
        getModConfig().worldSize = 10.0;
        testsupport::useSmallWindowForTests(160, 120);
        return true;
    }
    void TearDown() override {
        if (skipped_) return;
        getModConfig().worldSize = 120.0;
        getModConfig().initializeMod(ModInfo());
        std::filesystem::current_path(oldCwd_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // The path of a file of the main content ("graphics/..."), its folders made.
    std::string picturePath(const std::string& relative) const {
        const std::string path = root_ + "/mainmod/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return path;
    }

    std::string root_;
    std::filesystem::path oldCwd_;
    bool skipped_ = false;
};

} // namespace terraintest
