// The retry box of a map change whose write to "tempsave/" fails: Yes tries again, No keeps
// the old game and the session exactly as they were (a folder stands where the map file
// must go, so the write fails even for root); the box names the write's cause.
#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

#include "platform/SafeWrite.h"

#include "sound/SoundEngine.h"
#include "support/SoundsForTests.h"
#include "SessionStartFixture.h"

namespace sessionstarttest {
namespace {

class SessionStartRetryTest : public SessionStartFixture {
protected:
    void SetUp() override {
        SessionStartFixture::SetUp();
        makeMap("village.map", [](World& w) { item(w, kStone, 1.0, 1.0); });
        makeMap("field.map", nullptr);
        start("village.map");
        fs::create_directories(userTempsave() + "village.map");
    }

    // The box names the cause: a folder stands at the map's name.
    std::string retryText() const {
        return "Error|Error saving file " + userTempsave() + "village.map\nIs a directory.\nRetry?";
    }
};

TEST_F(SessionStartRetryTest, NoKeepsTheOldGameAndSessionAsTheyWere) {
    SinglePlayer& s = getSinglePlayer();
    s.menuOpen = 1;
    s.enterMapScriptsPending = 0;
    s.startedFromEditor = 0;
    s.testPlay = false;
    s.openedAreas = {{"Field", 0}};
    World* world = currentWorld;
    Actor* player = s.getPlayer();
    ASSERT_NE(player, nullptr);
    FerrowsGUI* gui = s.gui;
    testsupport::playableSoundsForTests({"hum"});
    const int32_t sound = getSoundEngine().playSound("hum", false, 1.0f, 1.0f);
    ASSERT_GE(sound, 0);
    clearRecordedSteps();
    answer = [](const std::string&, const std::string&, bool) { return false; };

    startSinglePlayerGame(&s, kHuman, "field.map", 0, true, 2, false, false, 0.0, 0.0);
    EXPECT_EQ(boxes, std::vector<std::string>{retryText()});
    EXPECT_EQ(currentWorld, world);
    EXPECT_EQ(s.playerId, kPlayerId);
    EXPECT_EQ(s.getPlayer(), player);
    EXPECT_EQ(s.gui, gui);
    EXPECT_EQ(s.mapName, "village.map");
    EXPECT_EQ(s.menuOpen, 1);
    EXPECT_EQ(s.enterMapScriptsPending, 0);
    EXPECT_EQ(s.startedFromEditor, 0);
    EXPECT_FALSE(s.testPlay);
    EXPECT_EQ(s.difficulty, 1);
    ASSERT_EQ(s.openedAreas.size(), 1u);
    EXPECT_EQ(s.openedAreas[0].visited, 0);
    // The old world's sounds play on.
    EXPECT_TRUE(getSoundEngine().isPlaying(sound));
    EXPECT_TRUE(notedStartingWith("startWorld").empty());
}

TEST_F(SessionStartRetryTest, YesTriesAgainUntilTheWriteSucceeds) {
    int asked = 0;
    answer = [&](const std::string&, const std::string&, bool) {
        if (++asked == 2) fs::remove_all(userTempsave() + "village.map"); // the player made room
        return true;
    };
    testsupport::playableSoundsForTests({"hum"});
    const int32_t sound = getSoundEngine().playSound("hum", false, 1.0f, 1.0f);
    ASSERT_GE(sound, 0);
    start("field.map");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(boxes, std::vector<std::string>(2, retryText()));
    EXPECT_TRUE(fs::is_regular_file(userTempsave() + "village.map"));
    EXPECT_EQ(getSinglePlayer().mapName, "field.map");
    // Both writes went through: the old world's sounds are freed.
    EXPECT_FALSE(getSoundEngine().isPlaying(sound));
}

TEST_F(SessionStartRetryTest, WithoutAViewNobodyCanRetry) {
    getSinglePlayer().view = nullptr;
    World* world = currentWorld;
    start("field.map");
    EXPECT_EQ(currentWorld, world);
    EXPECT_EQ(getSinglePlayer().mapName, "village.map");
    EXPECT_TRUE(boxes.empty());
}

// The box gives the system's cause of the failed write; a full disk (or a cause not known)
// keeps the box's words for it.
TEST_F(SessionStartRetryTest, TheBoxNamesTheCauseOfTheFailedWrite) {
    fs::remove_all(userTempsave() + "village.map");
    const std::pair<int, const char*> cases[] = {
        {ENOSPC, "Disk may be full, or not writeable."},
        {EDQUOT, "Disk may be full, or not writeable."},
        {0, "Disk may be full, or not writeable."},
        {EACCES, "Permission denied."},
        {EROFS, "Read-only file system."},
    };
    answer = [](const std::string&, const std::string&, bool) { return false; };
    for (const auto& [errorNumber, cause] : cases) {
        SCOPED_TRACE(errorNumber);
        boxes.clear();
        platform::setSafeWritesFailForTests(true, errorNumber);
        start("field.map");
        platform::setSafeWritesFailForTests(false);
        EXPECT_EQ(boxes, std::vector<std::string>{"Error|Error saving file " + userTempsave() + "player.dat\n" +
                                                  cause + "\nRetry?"});
        EXPECT_EQ(getSinglePlayer().mapName, "village.map");
    }
}

} // namespace
} // namespace sessionstarttest
