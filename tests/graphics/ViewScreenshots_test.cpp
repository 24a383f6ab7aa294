// Screenshots on a windowless view: the last presented frame, the name from the clock, the
// JPEG's channel order and the failures that give a null capture or an empty name.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/GameLog.h"
#include "engine/Options.h"
#include "graphics/TextureDecoder.h"
#include "graphics/View.h"
#include "platform/UserFolders.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::tm fixedTime() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    return t;
}

class ViewScreenshots : public ::testing::Test {
protected:
    void SetUp() override {
        // The view takes the scripted display's size unless the options ask for another.
        getOptions().screenWidth = 0;
        getOptions().screenHeight = 0;
        useScriptedViewForTests(ScriptedView{});
        view = std::make_unique<View>();
        ASSERT_TRUE(view->ready);
        theView = view.get();
        setScreenShotClockForTests(fixedTime);
        documents = *platform::documentsFolder();
        getGameLog().flush();
    }
    void TearDown() override {
        setScreenShotClockForTests(nullptr);
        theView = nullptr;
        view.reset();
        useScriptedViewForTests(std::nullopt);
    }
    // Presents a frame of one colour (ARGB) on the recording device.
    void presentColour(uint32_t argb) {
        view->device->clear({}, platform::ClearTarget, argb, 1.0f, 0);
        view->device->present();
    }

    std::unique_ptr<View> view;
    std::string documents;
};

TEST_F(ViewScreenshots, NamesFollowTheLocalTime) {
    EXPECT_EQ(screenShotPath("/docs", "_noUI", fixedTime()), "/docs/Tallowfen/screen2026.03.05_07.08.09_noUI.jpg");
    std::tm late = fixedTime();
    late.tm_mon = 11;
    late.tm_mday = 31;
    late.tm_hour = 23;
    late.tm_min = 59;
    late.tm_sec = 0;
    EXPECT_EQ(screenShotPath("/d", "", late), "/d/Tallowfen/screen2026.12.31_23.59.00.jpg");
}

TEST_F(ViewScreenshots, TheLastFrameIsSavedAsJpegWithRedGreenBlueFromBytesTwoOneZero) {
    presentColour(0xff2060c0u);  // red 0x20, green 0x60, blue 0xc0
    std::unique_ptr<ScreenCapture> shot(take_screen_shot());
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->width, 1280);
    ASSERT_EQ(shot->height, 720);
    // The surface's bytes: blue, green, red, alpha.
    EXPECT_EQ(shot->pixels[0], 0xc0);
    EXPECT_EQ(shot->pixels[1], 0x60);
    EXPECT_EQ(shot->pixels[2], 0x20);

    fs::remove_all(documents + "/Tallowfen");  // made again when missing
    const std::string name = save_screen_shot(shot.get(), "_noUI", 100);
    EXPECT_EQ(name, documents + "/Tallowfen/screen2026.03.05_07.08.09_noUI.jpg");
    const std::string bytes = testsupport::readFile(name);
    DecodedPicture picture;
    ASSERT_EQ(decodeJpegTexture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture),
              DecodeStatus::Complete);
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);
    // The decoder gives blue, green, red: the colours come back where they were.
    const size_t middle = (static_cast<size_t>(360) * 1280 + 640) * 4;
    EXPECT_NEAR(picture.bgra[middle], 0xc0, 2);
    EXPECT_NEAR(picture.bgra[middle + 1], 0x60, 2);
    EXPECT_NEAR(picture.bgra[middle + 2], 0x20, 2);

    // A second shot in the same second writes the same file.
    presentColour(0xff000000u);
    std::unique_ptr<ScreenCapture> again(take_screen_shot());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(save_screen_shot(again.get(), "_noUI", 75), name);
    EXPECT_NE(testsupport::readFile(name), bytes);
}

TEST_F(ViewScreenshots, FailuresGiveNullOrAnEmptyNameWithALogLine) {
    // No view, no capture.
    theView = nullptr;
    EXPECT_EQ(take_screen_shot(), nullptr);
    EXPECT_NE(getGameLog().text().find("Graphics: could not capture the screen"), std::string::npos);
    EXPECT_EQ(save_screen_shot(nullptr, "", 100), "");
    EXPECT_NE(getGameLog().text().find("Graphics: no screenshot to save"), std::string::npos);
    theView = view.get();

    presentColour(0xff102030u);
    std::unique_ptr<ScreenCapture> shot(take_screen_shot());
    ASSERT_NE(shot, nullptr);
    // "Tallowfen" is a file where the folder should be: nothing can be written there.
    fs::remove_all(documents + "/Tallowfen");
    fs::create_directories(documents);
    testsupport::writeFile(documents + "/Tallowfen", "not a folder");
    getGameLog().flush();
    EXPECT_EQ(save_screen_shot(shot.get(), "", 100), "");
    EXPECT_NE(getGameLog().text().find("Graphics: could not make the folder for the screenshot"), std::string::npos)
        << getGameLog().text();
    EXPECT_EQ(testsupport::readFile(documents + "/Tallowfen"), "not a folder");

    // A capture whose pixels do not match its size is refused.
    fs::remove(documents + "/Tallowfen");
    shot->pixels.resize(16);
    EXPECT_EQ(save_screen_shot(shot.get(), "", 100), "");
    EXPECT_FALSE(fs::exists(documents + "/Tallowfen"));
}

} // namespace
