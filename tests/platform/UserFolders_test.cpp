/*
 * Tests that the user-folder lookups follow HOME, XDG_DOCUMENTS_DIR, XDG_DATA_HOME,
 * XDG_CONFIG_HOME and TMPDIR, that the program path and working folder can be read and changed,
 * and that nested folders can be created. The first test runs a table of environments, with
 * ScopedVariable guards that set each case's variables and put the old ones back at the end of the
 * iteration. The working-folder test saves the current folder first and restores it before the
 * temporary folder is removed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/UserFolders.h"
#include "support/TempFolder.h"

namespace {

// Sets or clears the variables for one test and puts the old values back afterwards.
class ScopedVariable {
public:
    // The old value is copied before it is changed, so the destructor can restore it; a nullptr
    // value unsets the variable. Only the name pointer is kept, so the name must outlive the
    // guard; string literals do here.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // A variable that was unset before the guard is unset again rather than left empty.
    ~ScopedVariable() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    // An empty optional means the variable was absent, which differs from one set to the empty
    // string.
    std::optional<std::string> old_;
};

// A nullptr input leaves that variable unset; std::nullopt as an expectation means the lookup
// returns no folder.
struct FolderCase {
    const char* home;
    const char* documents;
    const char* data;
    const char* config;
    const char* tmpdir;
    std::optional<std::string> expectedDocuments;
    std::optional<std::string> expectedData;
    std::optional<std::string> expectedConfig;
    std::string expectedTemp;
};

TEST(UserFoldersTest, FollowTheEnvironment) {
    // For example, "/home/ann/" with a trailing slash still gives "/home/ann/Documents" with no
    // double slash. With HOME and every XDG variable unset, the three folders are std::nullopt,
    // but the temp folder still falls back to "/tmp".
    const FolderCase cases[] = {
        {"/home/ann", nullptr, nullptr, nullptr, nullptr,
         "/home/ann/Documents", "/home/ann/.local/share", "/home/ann/.config", "/tmp"},
        {"/home/ann/", nullptr, nullptr, nullptr, nullptr,
         "/home/ann/Documents", "/home/ann/.local/share", "/home/ann/.config", "/tmp"},
        {"/home/ann", "/data/docs", "/data/share", "/data/conf", "/var/tmp",
         "/data/docs", "/data/share", "/data/conf", "/var/tmp"},
        {nullptr, "/data/docs", "/data/share", "/data/conf", nullptr,
         "/data/docs", "/data/share", "/data/conf", "/tmp"},
        {nullptr, nullptr, nullptr, nullptr, nullptr,
         std::nullopt, std::nullopt, std::nullopt, "/tmp"},
        // Empty or relative values are ignored.
        {"/home/ann", "", "relative/share", "", "", "/home/ann/Documents", "/home/ann/.local/share",
         "/home/ann/.config", "/tmp"},
        {"", nullptr, nullptr, nullptr, "relative", std::nullopt, std::nullopt, std::nullopt, "/tmp"},
    };
    for (const auto& c : cases) {
        // The trace names only HOME and XDG_DOCUMENTS_DIR. The other three variables can be read
        // from the case's position in the table.
        SCOPED_TRACE(std::string("HOME=") + (c.home ? c.home : "(unset)") +
                     " XDG_DOCUMENTS_DIR=" + (c.documents ? c.documents : "(unset)"));
        ScopedVariable home("HOME", c.home);
        ScopedVariable documents("XDG_DOCUMENTS_DIR", c.documents);
        ScopedVariable data("XDG_DATA_HOME", c.data);
        ScopedVariable config("XDG_CONFIG_HOME", c.config);
        ScopedVariable tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(platform::documentsFolder(), c.expectedDocuments);
        EXPECT_EQ(platform::localAppDataFolder(), c.expectedData);
        EXPECT_EQ(platform::configFolder(), c.expectedConfig);
        // tempFolder returns a plain string. Every row of the table expects a value, "/tmp" when
        // TMPDIR is unset, empty or relative.
        EXPECT_EQ(platform::tempFolder(), c.expectedTemp);
    }
}

TEST(UserFoldersTest, ProgramPathAndWorkingFolder) {
    const std::string program = platform::programPath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front(), '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(program));

    const std::string before = platform::workingFolder();
    const std::string folder = testsupport::makeTempFolder("workdir-");
    ASSERT_TRUE(platform::setWorkingFolder(folder));
    // Both sides are made canonical, so the check does not depend on how the path is spelled or on
    // links along it.
    EXPECT_EQ(std::filesystem::canonical(platform::workingFolder()), std::filesystem::canonical(folder));
    EXPECT_FALSE(platform::setWorkingFolder(folder + "/missing"));
    EXPECT_FALSE(platform::setWorkingFolder(""));
    EXPECT_EQ(std::filesystem::canonical(platform::workingFolder()), std::filesystem::canonical(folder));
    ASSERT_TRUE(platform::setWorkingFolder(before));
    std::filesystem::remove_all(folder);
}

TEST(UserFoldersTest, CreateFolders) {
    const std::string folder = testsupport::makeTempFolder("folders-");
    EXPECT_TRUE(platform::createFolders(folder + "/a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/a/b/c"));
    // An existing folder counts as success, not as an error.
    EXPECT_TRUE(platform::createFolders(folder + "/a/b/c"));  // already there
    testsupport::writeFile(folder + "/file", "x");
    // A path naming a regular file fails, and so does any path below that file.
    EXPECT_FALSE(platform::createFolders(folder + "/file"));
    EXPECT_FALSE(platform::createFolders(folder + "/file/below"));
    EXPECT_FALSE(platform::createFolders(""));
    std::filesystem::remove_all(folder);
}

} // namespace
