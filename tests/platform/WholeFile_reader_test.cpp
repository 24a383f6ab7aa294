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

// With links refused only a file of one name is read: a symbolic link (even to a plain
// file), and a file with a second name (a hard link, from either name), answer Linked. With
// links not followed only the symbolic link answers Linked: a file of two names is read
// from either.
TEST(WholeFile, RefusingLinksTakesOnlyAFileOfOneName) {
    const std::string root = testsupport::makeTempFolder("tallowfen-whole-file-links-");
    testsupport::writeFile(root + "/own", "mine");
    testsupport::writeFile(root + "/shared", "theirs");
    fs::create_hard_link(root + "/shared", root + "/second");
    fs::create_symlink(root + "/own", root + "/link");
    fs::create_symlink(root + "/nothing", root + "/dangling");
    fs::create_directory(root + "/folder");
    struct Case {
        const char* name;
        WholeFileRead refused;      // links refused
        WholeFileRead notFollowed;  // links not followed
        WholeFileRead followed;     // as every other reader reads
    };
    const Case cases[] = {
        {"own", WholeFileRead::Read, WholeFileRead::Read, WholeFileRead::Read},
        {"link", WholeFileRead::Linked, WholeFileRead::Linked, WholeFileRead::Read},
        {"dangling", WholeFileRead::Linked, WholeFileRead::Linked, WholeFileRead::NotOpened},
        {"shared", WholeFileRead::Linked, WholeFileRead::Read, WholeFileRead::Read},
        {"second", WholeFileRead::Linked, WholeFileRead::Read, WholeFileRead::Read},
        {"folder", WholeFileRead::NotAFile, WholeFileRead::NotAFile, WholeFileRead::NotAFile},
        {"missing", WholeFileRead::NotOpened, WholeFileRead::NotOpened, WholeFileRead::NotOpened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = {'k'};
        EXPECT_EQ(platform::readWholeFile(root + "/" + c.name, 100, bytes, platform::WholeFileLinks::Refused), c.refused);
        if (c.refused != WholeFileRead::Read) {
            EXPECT_EQ(bytes, std::vector<uint8_t>{'k'});
        }
        std::vector<uint8_t> notFollowed;
        EXPECT_EQ(platform::readWholeFile(root + "/" + c.name, 100, notFollowed, platform::WholeFileLinks::NotFollowed),
                  c.notFollowed);
        std::vector<uint8_t> followed;
        EXPECT_EQ(platform::readWholeFile(root + "/" + c.name, 100, followed), c.followed);
    }
    fs::remove_all(root);
}

// The callers' caps, as they were before they were named here.
TEST(WholeFile, CapsOfTheFilesReadWhole) {
    EXPECT_EQ(platform::kMaxMapFileBytes, uint64_t(1) << 30);
    EXPECT_EQ(platform::kMaxPictureFileBytes, uint64_t(512) << 20);
    EXPECT_EQ(platform::kMaxCachedModelFileBytes, uint64_t(2147483647));
}

} // namespace
