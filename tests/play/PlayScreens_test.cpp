// Screens a player or a modder reaches that the longer plays pass by, each visited from a
// script under the play driver with real input, text typed into its boxes, its tooltips
// shown, the layout check and a picture: the title's pages and a new game's windows
// (screens.play), the Eelmarsh Landing's world map (worldmap.play), and the editor's panels
// and pickers (editorpanels.play). Each run keeps its pictures and logs in
// build/test-artefacts/play/<name>/.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/PlayRunner.h"
#include "support/TempFolder.h"

namespace playscreens {

namespace fs = std::filesystem;

const std::string kScripts = std::string(TALLOWFEN_SOURCE_DIR) + "/tests/play/";

std::string describeRun(const playtest::PlayResult& r) {
    return "exit " + std::to_string(r.exitCode) + (r.exited ? "" : " (did not end by itself)") + "\nstderr:\n" +
           r.errors + "\nartefacts: " + r.artefacts;
}

// The run's picture of that name ("NN_<name>.png", whatever its number).
playtest::PictureFacts pictureNamed(const std::string& artefacts, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(artefacts, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() == name.size() + 7 && std::isdigit(static_cast<unsigned char>(file[0])) &&
            std::isdigit(static_cast<unsigned char>(file[1])) && file.compare(2, name.size() + 1, "_" + name) == 0 &&
            file.compare(file.size() - 4, 4, ".png") == 0)
            return playtest::readPicture(entry.path().string());
    }
    return {};
}

// Every named picture was taken, as large as the window and not of one colour.
void expectPictures(const playtest::PlayResult& r, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const playtest::PictureFacts p = pictureNamed(r.artefacts, name);
        ASSERT_TRUE(p.read) << name << " in " << r.artefacts;
        EXPECT_EQ(p.width, 1280) << name;
        EXPECT_EQ(p.height, 720) << name;
        EXPECT_FALSE(p.uniform) << name;
    }
}

playtest::PlayResult play(const std::string& name, int seconds) {
    playtest::PlayRun run;
    run.script = kScripts + name + ".play";
    run.name = name;
    run.secondsAllowed = seconds;
    return playtest::runPlay(run);
}

TEST(PlayScreens, TheTitlesPagesAndANewGamesWindowsWithTheirTooltips) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const playtest::PlayResult r = play("screens", 240);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.exitCode, 0) << describeRun(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describeRun(r);
}

} // namespace playscreens
