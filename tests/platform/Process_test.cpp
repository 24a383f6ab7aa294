#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/Process.h"
#include "platform/TempFiles.h"
#include "support/TempFolder.h"

namespace {

// Waits (up to a generous limit) for a file a child writes; the child renames it into
// place, so once it exists it is complete.
std::string waitForFile(const std::string& path) {
    for (int i = 0; i < 1000 && !testsupport::fileExists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return testsupport::readFile(path);
}

const char* const recordFirstArgument = "printf %s \"$1\" > \"$2.part\" && mv \"$2.part\" \"$2\"";

TEST(ProcessTest, ArgumentsReachTheProgramUnchanged) {
    const std::string folder = testsupport::makeTempFolder("process-");
    const std::string tricky = "two  blanks 'single' \"double\" ; echo injected $(touch " + folder +
                               "/pwned) `id` $HOME \\ * ?";
    const std::string out = folder + "/argument.txt";
    ASSERT_TRUE(platform::startProgram("/bin/sh", {"-c", recordFirstArgument, "sh", tricky, out}));
    EXPECT_EQ(waitForFile(out), tricky);
    EXPECT_FALSE(testsupport::fileExists(folder + "/pwned"));

    // A name without a slash is looked up on PATH.
    const std::string out2 = folder + "/second.txt";
    ASSERT_TRUE(platform::startProgram("sh", {"-c", recordFirstArgument, "sh", "", out2}));
    EXPECT_EQ(waitForFile(out2), "");
    std::filesystem::remove_all(folder);
}

// A folder's mark handed down to a started program stays while that program runs, after the
// starter let its own go; a program started without it never holds it.
TEST(ProcessTest, AHandedDownFolderMarkLastsAsLongAsTheProgram) {
    namespace fs = std::filesystem;
    const std::string folder = testsupport::makeTempFolder("hand-down-");
    const auto isOurs = [](const std::string& name) { return name.rfind("unpack", 0) == 0; };
    // The child says it runs, then waits until the test writes a line into its pipe.
    const char* const waitForGo = "printf x > \"$1.part\" && mv \"$1.part\" \"$1\" && read line < \"$2\"";
    for (const bool handDown : {false, true}) {
        SCOPED_TRACE(handDown ? "handed down" : "kept");
        const std::string marked = folder + "/unpack" + (handDown ? "1" : "2");
        auto mark = std::make_unique<platform::FolderInUse>();
        ASSERT_TRUE(mark->create(marked));
        const std::string started = folder + "/started" + (handDown ? "1" : "2");
        const std::string go = folder + "/go" + (handDown ? "1" : "2");
        ASSERT_TRUE(testsupport::makeFifo(go));
        ASSERT_TRUE(platform::startProgram("/bin/sh", {"-c", waitForGo, "sh", started, go},
                                           handDown ? mark->lockDescriptor() : -1));
        EXPECT_EQ(waitForFile(started), "x");
        // While this program holds it, the folder stays whatever the child does.
        EXPECT_EQ(platform::removeFoldersNotInUse(folder, isOurs), 0);
        mark.reset();
        EXPECT_EQ(platform::removeFoldersNotInUse(folder, isOurs), handDown ? 0 : 1);
        EXPECT_EQ(fs::is_directory(marked), handDown);
        testsupport::writeFile(go, "go\n"); // the child ends
        // Its end lets the mark go (waited for up to a generous limit).
        for (int i = 0; i < 1000 && fs::exists(marked); ++i) {
            platform::removeFoldersNotInUse(folder, isOurs);
            if (fs::exists(marked)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(fs::exists(marked));
    }
    fs::remove_all(folder);
}

TEST(ProcessTest, AMissingProgramIsReported) {
    EXPECT_FALSE(platform::startProgram("/nonexistent/program", {}));
    EXPECT_FALSE(platform::startProgram("no-such-program-tallowfen", {"x"}));
    EXPECT_FALSE(platform::startProgram("", {}));
}

TEST(ProcessTest, OnlyHttpAddressesReachTheOpener) {
    const std::string folder = testsupport::makeTempFolder("opener-");
    const std::string opener = folder + "/opener.sh";
    const std::string record = folder + "/opened.txt";
    testsupport::writeFile(opener, "#!/bin/sh\nprintf %s \"$1\" > \"" + record + ".part\" && mv \"" + record +
                                       ".part\" \"" + record + "\"\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    platform::setWebPageOpener(opener);

    for (const char* refused : {"file:///etc/passwd", "FILE:/etc/passwd", "javascript:alert(1)", "ftp://host/",
                                "mailto:a@b", "-help", "", "http://", "https://", "http://host/\nsecond",
                                "www.example.org", " http://leading.blank/"}) {
        EXPECT_FALSE(platform::openWebPage(refused)) << refused;
    }
    EXPECT_FALSE(testsupport::fileExists(record));

    const std::string address = "https://example.org/mods?id=5&name=a b;$(id)";
    ASSERT_TRUE(platform::openWebPage(address));
    EXPECT_EQ(waitForFile(record), address);
    platform::setWebPageOpener("");
    std::filesystem::remove_all(folder);
}

// The file manager gets only an existing folder named by an absolute path, as one argument.
TEST(ProcessTest, OnlyAnExistingAbsoluteFolderReachesTheFolderOpener) {
    const std::string folder = testsupport::makeTempFolder("folder-opener-");
    const std::string opener = folder + "/opener.sh";
    const std::string record = folder + "/opened.txt";
    testsupport::writeFile(opener, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + record + ".part\" && mv \"" + record +
                                       ".part\" \"" + record + "\"\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const std::string modFolder = folder + "/my mod; $(id)";
    std::filesystem::create_directories(modFolder);
    std::filesystem::create_directory_symlink(folder + "/gone", folder + "/dangling");
    platform::setWebPageOpener(opener);

    for (const std::string& refused : {std::string(), std::string("relative/mod"), std::string("-help"),
                                       folder + "/missing", opener, folder + "/dangling", modFolder + "\nsecond",
                                       std::string("https://example.org/")}) {
        EXPECT_FALSE(platform::openFolder(refused)) << refused;
    }
    EXPECT_FALSE(testsupport::fileExists(record));

    ASSERT_TRUE(platform::openFolder(modFolder));
    EXPECT_EQ(waitForFile(record), modFolder + "|");
    platform::setWebPageOpener("");
    std::filesystem::remove_all(folder);
}

} // namespace
