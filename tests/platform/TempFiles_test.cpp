// Our files in the temporary folder beside another running game's sweep for the left-overs
// of killed runs: a file one program still uses is never taken by the other's sweep.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/TempFiles.h"
#include "support/TempFolder.h"

namespace tempfilestest {
namespace {

// The update package's file as the download makes it (made, written, read back from its
// name, removed by its owner), 20,000 times, while a second thread sweeps the folder for
// left-overs of the same prefix from its own open files, as a second game starting would.
// Not one file may be refused or taken. (The files are not closed: `close` syncs, and the
// lock outlives it; 20,000 syncs would take half a minute. In memory where it can, for the
// same reason.)
TEST(TempFilesSweep, ASweepBesideRunningPackageFilesTakesNone) {
    const std::string folder = testsupport::makeMemoryFolder("tempfiles-sweep-");
    const std::string prefix = "Tallowfen-package-";
    constexpr int kFiles = 20000;
    std::atomic<bool> making{true};
    std::thread sweeper([&] {
        while (making.load()) platform::removeLeftoverTempFiles(folder, prefix);
    });
    int refused = 0;
    int taken = 0;
    for (int i = 0; i < kFiles; ++i) {
        platform::UniqueTempFile file;
        if (!file.create(folder, prefix)) {
            ++refused;
            continue;
        }
        const std::string bytes = "package " + std::to_string(i);
        if (!file.write(bytes.data(), bytes.size()) || testsupport::readFile(file.path()) != bytes) ++taken;
        std::error_code ec;
        std::filesystem::remove(file.path(), ec);
    }
    making = false;
    sweeper.join();
    EXPECT_EQ(refused, 0) << "of " << kFiles << " files";
    EXPECT_EQ(taken, 0) << "of " << kFiles << " files";
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tempfilestest
