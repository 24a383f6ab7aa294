// The bodies-and-looks and the sound generators, run into a temporary folder, write
// exactly the files committed under mainmod/: the same bytes, and no committed file of
// theirs is missing from a fresh run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "support/TempFolder.h"

namespace contentgeneratorstest {
namespace {

namespace fs = std::filesystem;

// Every regular file below the folder, as paths relative to it.
std::set<std::string> filesBelow(const fs::path& folder) {
    std::set<std::string> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).generic_string());
    return files;
}

struct GeneratorCase {
    const char* program;
    const char* outputBelowMain; // what the generator is given, relative to mainmod/
    // The committed folders (relative to the output) whose every file the generator makes.
    std::vector<std::string> ownedFolders;
};

class ContentGeneratorsTest : public ::testing::TestWithParam<GeneratorCase> {
protected:
    void SetUp() override { root_ = testsupport::makeTempFolder("tallowfen-generators-"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string root_;
};

TEST_P(ContentGeneratorsTest, FreshRunEqualsTheCommittedFiles) {
    const GeneratorCase& generator = GetParam();
    const fs::path out = fs::path(root_) / "out";
    const std::string command = std::string("\"") + generator.program + "\" \"" + out.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const fs::path committed = fs::path(TALLOWFEN_SOURCE_DIR) / "mainmod" / generator.outputBelowMain;
    const std::set<std::string> made = filesBelow(out);
    ASSERT_FALSE(made.empty());
    for (const std::string& file : made) {
        const fs::path mine = committed / file;
        ASSERT_TRUE(fs::exists(mine)) << "not committed: " << mine;
        EXPECT_TRUE(testsupport::readFile((out / file).string()) == testsupport::readFile(mine.string()))
            << "differs from the committed file: " << mine;
    }
    for (const std::string& folder : generator.ownedFolders)
        for (const std::string& file : filesBelow(committed / folder)) {
            const std::string relative = folder.empty() ? file : folder + "/" + file;
            EXPECT_EQ(made.count(relative), 1u) << "committed but no longer made: " << relative;
        }
}

INSTANTIATE_TEST_SUITE_P(Generators, ContentGeneratorsTest,
                         ::testing::Values(GeneratorCase{MAKE_FEN_BODIES_PATH, "", {"graphics/bodies", "objects", "models/items"}},
                                           GeneratorCase{MAKE_FEN_SOUNDS_PATH, "sound", {""}}),
                         [](const ::testing::TestParamInfo<GeneratorCase>& info) {
                             return std::string(info.index == 0 ? "BodiesAndLooks" : "Sounds");
                         });

} // namespace
} // namespace contentgeneratorstest
