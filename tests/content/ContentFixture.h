#pragma once
// A content root for the content database's tests: a temporary working folder holding
// "mainmod/" and a mod folder "mymod/", the working folder switched to it for the test,
// the reports of reportError collected and the log emptied. Shared by the family tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"

namespace contenttest {

inline std::vector<std::string>& reports() {
    static std::vector<std::string> collected;
    return collected;
}

class ContentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::makeTempFolder("tallowfen-content-");
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        std::filesystem::create_directories(root_ + "/mainmod/script");
        std::filesystem::create_directories(root_ + "/mymod/script");
        modFolder_ = root_ + "/mymod";
        reports().clear();
        captureReports();
        errorhooks::setDeveloperModeQuery(nullptr);
        getGameLog().flush(); // no log file in tests: this only empties the text
        activateMod(false);
    }

    void TearDown() override {
        errorhooks::setErrorBoxHandler(nullptr);
        errorhooks::setDeveloperModeQuery(nullptr);
        getModConfig().initializeMod(ModInfo());
        std::filesystem::current_path(oldCwd_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Collects what reportError shows (again, after a view has put its own box in place).
    static void captureReports() {
        errorhooks::setErrorBoxHandler([](const std::string& message) { reports().push_back(message); });
    }

    // Writes a file of the main content or of the mod ("script/sides.ini").
    void writeMain(const std::string& relative, const std::string& text) { write(root_ + "/mainmod/" + relative, text); }
    void writeMod(const std::string& relative, const std::string& text) { write(modFolder_ + "/" + relative, text); }

    // Makes the mod folder the active mod (own or downloaded) and indexes the files.
    void activateMod(bool ownMod) {
        ModInfo mod;
        mod.isOwnMod = ownMod;
        mod.isInstalled = true;
        mod.name = "mymod";
        mod.folder = modFolder_;
        mod.id = ownMod ? 0 : 4711;
        getModConfig().initializeMod(mod);
        getModConfig().buildFileIndex();
    }
    // Makes the main content the active mod.
    void activateMainContent() {
        testsupport::activateMainModForTests();
    }
    void reindex() { getModConfig().buildFileIndex(); }

    std::string logText() const { return getGameLog().text(); }

    std::string root_;
    std::string modFolder_;

private:
    static void write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testsupport::writeFile(path, text);
    }
    std::filesystem::path oldCwd_;
};

} // namespace contenttest
