// The staging folder an archive is unpacked into: what a commit that could not finish leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/zip/StagingFolder.h"
#include "support/TempFolder.h"

namespace stagingfoldertest {
namespace {

namespace fs = std::filesystem;

// A merge into an existing folder that fails half-way (a staged file meets a folder of its
// name) moves some entries in and keeps the rest staged; discarding the staging folder then
// removes it with everything still in it, and the target keeps what it held.
TEST(StagingFolder, AMergeThatFailsLeavesNoStagingFolderBehind) {
    const std::string root = testsupport::makeTempFolder("staging-");
    const std::string target = root + "/mod";
    testsupport::writeFile(target + "/clash/inside.txt", "the installed folder's");
    {
        platform::StagingFolder staging;
        ASSERT_TRUE(staging.begin(target));
        const auto bytes = [](const std::string& text) {
            return [text](platform::FileWriter& out) { return out.write(text); };
        };
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(staging.writeFile("file" + std::to_string(i) + ".txt", bytes("new")));
        ASSERT_TRUE(staging.writeFile("clash", bytes("a file where a folder is")));
        ASSERT_TRUE(staging.writeFile("deep/er/leaf.txt", bytes("leaf")));
        EXPECT_FALSE(staging.commit());
        staging.discard();
    }
    for (const auto& entry : fs::directory_iterator(target))
        EXPECT_EQ(entry.path().filename().string().rfind(".unpack-", 0), std::string::npos) << entry.path();
    EXPECT_EQ(testsupport::readFile(target + "/clash/inside.txt"), "the installed folder's");
    fs::remove_all(root);
}

// Discarding removes the staging folder it made, never what took its name: a folder put at the
// staging folder's name after it moved away (an empty one, which a removal by name would take)
// stays.
TEST(StagingFolder, ADiscardRemovesOnlyItsOwnFolder) {
    const std::string root = testsupport::makeTempFolder("staging-");
    platform::StagingFolder staging;
    ASSERT_TRUE(staging.begin(root + "/mod"));
    std::string stagingName;
    for (const auto& entry : fs::directory_iterator(root)) stagingName = entry.path().filename().string();
    ASSERT_EQ(stagingName.rfind(".mod.unpack-", 0), 0u) << stagingName;
    fs::rename(root + "/" + stagingName, root + "/moved");
    fs::create_directory(root + "/" + stagingName);
    staging.discard();
    EXPECT_TRUE(fs::is_directory(root + "/" + stagingName));
    fs::remove_all(root);
}

} // namespace
} // namespace stagingfoldertest
