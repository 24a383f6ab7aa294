// The whole-file reader: a table of files (missing, folder, pipe, larger than the cap, at the
// cap, empty, a link to a file, a link to nothing) with what each read answers; on every
// failure the caller's bytes are as they were. A pipe answers at once, without a writer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/WholeFile.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::WholeFileRead;

TEST(WholeFile, EachKindOfFileAnswersAndFailuresLeaveTheBytes) {
    const std::string root = testsupport::makeTempFolder("tallowfen-whole-file-");
    const std::string ten = "0123456789";
    testsupport::writeFile(root + "/ten", ten);
    testsupport::writeFile(root + "/empty", "");
    fs::create_directory(root + "/folder");
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
    fs::create_symlink(root + "/ten", root + "/link");
    fs::create_symlink(root + "/nothing", root + "/dangling");

    struct Case {
        const char* name;
        uint64_t cap;
        WholeFileRead answer;
        std::string bytes; // after a read; a failure leaves "kept"
    };
    const Case cases[] = {
        {"ten", 10, WholeFileRead::Read, ten},
        {"ten", 100, WholeFileRead::Read, ten},
        {"ten", 9, WholeFileRead::TooLarge, "kept"},
        {"empty", 0, WholeFileRead::Read, ""},
        {"missing", 100, WholeFileRead::NotOpened, "kept"},
        {"folder", 100, WholeFileRead::NotAFile, "kept"},
        {"pipe", 100, WholeFileRead::NotAFile, "kept"},
        {"link", 10, WholeFileRead::Read, ten},
        {"link", 9, WholeFileRead::TooLarge, "kept"},
        {"dangling", 100, WholeFileRead::NotOpened, "kept"},
        {"", 100, WholeFileRead::NotOpened, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " cap " + std::to_string(c.cap));
        std::vector<uint8_t> bytes = {'k', 'e', 'p', 't'};
        const std::string path = *c.name ? root + "/" + c.name : std::string();
        EXPECT_EQ(platform::readWholeFile(path, c.cap, bytes), c.answer);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
    }
    // Nothing read was changed or removed.
    EXPECT_EQ(testsupport::readFile(root + "/ten"), ten);
    EXPECT_TRUE(fs::is_fifo(root + "/pipe"));
    EXPECT_TRUE(fs::is_symlink(root + "/dangling"));
    fs::remove_all(root);
}

// The callers' caps, as they were before they were named here.
TEST(WholeFile, CapsOfTheFilesReadWhole) {
    EXPECT_EQ(platform::kMaxMapFileBytes, uint64_t(1) << 30);
    EXPECT_EQ(platform::kMaxPictureFileBytes, uint64_t(512) << 20);
    EXPECT_EQ(platform::kMaxCachedModelFileBytes, uint64_t(2147483647));
}

} // namespace
