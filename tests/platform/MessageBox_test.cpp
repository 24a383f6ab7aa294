/*
 * Checks that when no dialog can be shown, showMessageBox returns the given default answer at
 * once, writes "caption: text" to stderr and passes caption and text to any sink set with
 * setMessageBoxSink. The text goes out as given, so a "%s" in it stays literal rather than being
 * formatted. Setting the sink to null detaches it, while the stderr line still appears.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/MessageBox.h"

namespace {

TEST(MessageBoxTest, HeadlessAnswersTheDefaultAtOnceAndReportsTheText) {
    ASSERT_TRUE(platform::dialogsDisabled());  // the test main sets TALLOWFEN_NO_DIALOGS
    std::vector<std::pair<std::string, std::string>> seen;
    platform::setMessageBoxSink([&](const std::string& caption, const std::string& text) {
        seen.emplace_back(caption, text);
    });

    ::testing::internal::CaptureStderr();
    const int answer = platform::showMessageBox("Error", "Something %s went wrong", {"Yes", "No"}, 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, 1);
    EXPECT_NE(err.find("Error: Something %s went wrong\n"), std::string::npos);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "Error");
    EXPECT_EQ(seen[0].second, "Something %s went wrong");

    ::testing::internal::CaptureStderr();
    // Called with only caption and text, it answers 0.
    EXPECT_EQ(platform::showMessageBox("Note", "plain"), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Note: plain"), std::string::npos);
    EXPECT_EQ(seen.size(), 2u);

    // Detached: stderr still gets the text, the old sink nothing more.
    platform::setMessageBoxSink(nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(platform::showMessageBox("Caption", "text", {}, 0), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Caption: text"), std::string::npos);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(MessageBoxTest, NoDisplayMeansHeadlessEvenWithDialogsAllowed) {
    // Saved so they can be put back at the end, together with TALLOWFEN_NO_DIALOGS set to "1",
    // which the other tests rely on.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    const std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    unsetenv("TALLOWFEN_NO_DIALOGS");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // With the variable unset, dialogs count as allowed, but with neither display variable set the
    // call below still answers its default, 1, without waiting.
    EXPECT_FALSE(platform::dialogsDisabled());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(platform::showMessageBox("Error", "no display here", {"OK", "Cancel"}, 1), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error: no display here"), std::string::npos);
    setenv("TALLOWFEN_NO_DIALOGS", "1", 1);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}

} // namespace

