// Putting a new folder in the place of an installed one: at every outcome the place holds one
// whole tree, and the old one lies where the caller deletes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/FolderExchange.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class FolderExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        top = testsupport::makeTempFolder("folder-exchange-");
        useCase("first");
    }
    // A fresh place with the new folder made, for one case of a table.
    void useCase(const std::string& name) {
        root = top + "/" + name;
        fs::create_directories(root + "/new/script");
        testsupport::writeFile(root + "/new/script/installed.txt", "new");
        testsupport::writeFile(root + "/new/version.txt", "2");
    }
    void TearDown() override {
        platform::setFolderExchangeRefusedForTests(false);
        platform::setFolderMoveFailsForTests(false);
        fs::remove_all(top);
    }
    void makeOld() {
        fs::create_directories(root + "/mod/maps");
        testsupport::writeFile(root + "/mod/maps/home.map", "old map");
        testsupport::writeFile(root + "/mod/version.txt", "1");
    }
    std::string top, root;
};

TEST_F(FolderExchangeTest, TheNewTreeTakesThePlaceAndTheOldOneLiesAtTheIncomingName) {
    struct Case {
        const char* name;
        bool old;
        bool refused;
    };
    for (const Case& c : {Case{"exchange", true, false}, Case{"aside and in", true, true}, Case{"no old folder", false, false},
                          Case{"no old folder, refusing", false, true}}) {
        SCOPED_TRACE(c.name);
        useCase(c.name);
        if (c.old) makeOld();
        platform::setFolderExchangeRefusedForTests(c.refused);
        std::string error;
        ASSERT_TRUE(platform::exchangeFolders(root + "/new", root + "/mod", &error)) << error;
        EXPECT_EQ(testsupport::readFile(root + "/mod/version.txt"), "2");
        EXPECT_EQ(testsupport::readFile(root + "/mod/script/installed.txt"), "new");
        EXPECT_FALSE(fs::exists(root + "/mod/maps"));
        EXPECT_FALSE(fs::exists(root + "/mod.aside"));
        if (c.old) EXPECT_EQ(testsupport::readFile(root + "/new/maps/home.map"), "old map");
        else EXPECT_FALSE(fs::exists(root + "/new"));
        platform::setFolderExchangeRefusedForTests(false);
    }
}

TEST_F(FolderExchangeTest, AFailedMoveLeavesTheOldTreeInPlace) {
    makeOld();
    const auto before = testsupport::snapshotFolder(root + "/mod");
    platform::setFolderExchangeRefusedForTests(true);
    platform::setFolderMoveFailsForTests(true);
    EXPECT_FALSE(platform::exchangeFolders(root + "/new", root + "/mod"));
    EXPECT_EQ(testsupport::snapshotFolder(root + "/mod"), before);
    EXPECT_FALSE(fs::exists(root + "/mod.aside"));
    EXPECT_TRUE(fs::exists(root + "/new/script/installed.txt"));
}

TEST_F(FolderExchangeTest, ALinkOrFileAtTheTargetIsNeverReplaced) {
    fs::create_directories(root + "/elsewhere");
    fs::create_directory_symlink(root + "/elsewhere", root + "/mod");
    EXPECT_FALSE(platform::exchangeFolders(root + "/new", root + "/mod"));
    EXPECT_TRUE(fs::is_symlink(root + "/mod"));
    EXPECT_TRUE(fs::is_empty(root + "/elsewhere"));
    EXPECT_FALSE(platform::exchangeFolders(root + "/missing", root + "/other"));
    EXPECT_FALSE(fs::exists(root + "/other"));
}

} // namespace
