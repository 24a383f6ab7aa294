// The feedback form through its own loop on the scripted view, sending to the loopback web
// server: the request's fields and screenshot, the server's answers as the form reads them,
// a stalled upload ended by closing the window, a preset text, the sounds it pauses, and
// the view's own boxes giving the form its turn.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ModalDialogFixture.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "frontend/FeedbackForm.h"
#include "graphics/KeyCodes.h"
#include "graphics/LoadedTexture.h"
#include "platform/net/Http.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "support/SoundsForTests.h"

namespace feedbacktest {
namespace {

namespace fs = std::filesystem;
using dialogtest::ModalDialogFixture;

const std::string kFeedbackPath = "/tallowfen_data/feedback/";

// The quality libjpeg wrote a file with, from its first quantisation table's first entry
// (16 at quality 50; 8 at 75).
int firstLuminanceStep(const std::string& jpeg) {
    for (std::size_t i = 0; i + 5 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == 0xDB)
            return static_cast<unsigned char>(jpeg[i + 5]);
    return -1;
}

class FeedbackFormTest : public ModalDialogFixture {
protected:
    void SetUp() override {
        ModalDialogFixture::SetUp();
        if (HasFatalFailure()) return;
        resetFeedbackFormForTests();
        view->modalBoxPass = runFeedbackForm;
        getOptions().keyBindings[kBindFeedback] = 'F';
        // A frame on screen for the screenshot.
        view->drawEmptyFrame();
    }
    void TearDown() override {
        platform::setHttpDeadlineForTests(0);
        resetFeedbackFormForTests();
        ModalDialogFixture::TearDown();
    }

    void route(const testsupport::WebRoute& answer) { server.setRoutes({{kFeedbackPath, answer}}); }
    std::vector<testsupport::WebRequest> feedbackRequests() const {
        std::vector<testsupport::WebRequest> found;
        for (const testsupport::WebRequest& r : server.requests())
            if (r.path == kFeedbackPath) found.push_back(r);
        return found;
    }
    // Types the feedback (the box has the focus from the first pass) and the address.
    void fillIn(const std::string& feedback, const std::string& email) {
        idle();
        if (!feedback.empty()) type(feedback);
        if (!email.empty()) {
            click("Email box");
            type(email);
        }
    }
    // After "Send": frames until the upload's answer was handled.
    void sendAndWait() {
        click("Send");
        waitForText("Sending...");
        waitUntil("the sending to end (\"Sending...\" gone)", [this] { return !drew("Sending..."); });
    }
    // The error box the frame before drew is answered with OK (Esc).
    void answerErrorBox() {
        waitForText("Error!");
        key(keys::kEscape);
    }
};

TEST_F(FeedbackFormTest, TheRequestCarriesTheFieldsInOrderAndTheScreenshotOnlyWhenTicked) {
    getSinglePlayer().setDifficulty(1);
    getModConfig().activeMod.id = 0;
    for (const bool screenshot : {true, false}) {
        SCOPED_TRACE(screenshot ? "with screenshot" : "without screenshot");
        server.setRoutes({});
        route({200, "VALID\nThanks!\n"});
        const std::size_t before = feedbackRequests().size();
        boxes.clear();
        openFeedbackForm("", screenshot);
        fillIn("Lovely fen", "wren@tallowfen.example");
        sendAndWait();
        runFeedbackForm(view.get());
        steps.clear();
        EXPECT_FALSE(feedbackFormStateForTests().open);
        EXPECT_EQ(boxes, std::vector<std::string>{"Feedback: Thanks!"});
        // Sent: the texts are emptied.
        EXPECT_EQ(feedbackFormStateForTests().text, "");
        EXPECT_EQ(feedbackFormStateForTests().email, "");

        const std::vector<testsupport::WebRequest> sent = feedbackRequests();
        ASSERT_EQ(sent.size(), before + 1);
        const testsupport::WebRequest& r = sent.back();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.header("user-agent"), "Tallowfen");
        EXPECT_EQ(r.header("name"), "");
        std::vector<std::pair<std::string, std::string>> fields;
        for (const testsupport::WebPart& p : r.parts)
            if (p.fileName.empty()) fields.emplace_back(p.name, p.data);
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"feedback", "Lovely fen"},
            {"email", "wren@tallowfen.example"},
            {"mod", "0"},
            {"version", versionToString(getModConfig().programVersion)},
            {"difficulty", "1"},
            {"fps", std::to_string(static_cast<int>(view->fps))},
            {"sendToModder", "true"}};
        EXPECT_EQ(fields, expected);
        const testsupport::WebPart* file = nullptr;
        for (const testsupport::WebPart& p : r.parts)
            if (!p.fileName.empty()) file = &p;
        ASSERT_EQ(file != nullptr, screenshot);
        if (!file) continue;
        EXPECT_EQ(r.parts.back().name, "screenshot.jpg");
        EXPECT_EQ(file->contentType, "image/jpeg");
        // The file stays in the screenshots folder; the part is that file.
        const std::string saved = *platform::documentsFolder() + "/Tallowfen/" + file->fileName;
        ASSERT_TRUE(testsupport::fileExists(saved)) << saved;
        EXPECT_EQ(testsupport::readFile(saved), file->data);
        EXPECT_EQ(firstLuminanceStep(file->data), 8);  // quality 75
    }
    getSinglePlayer().setDifficulty(0);
}

// The screenshot's name is predictable (the local time): a link placed there is replaced by
// the screenshot, and what it pointed at is neither overwritten nor uploaded.
TEST_F(FeedbackFormTest, TheScreenshotReplacesALinkAtItsNameInsteadOfWritingThroughIt) {
    setScreenShotClockForTests([] {
        std::tm t{};
        t.tm_year = 2026 - 1900;
        t.tm_mon = 4;
        t.tm_mday = 6;
        t.tm_hour = 7;
        t.tm_min = 8;
        t.tm_sec = 9;
        return t;
    });
    const std::string documents = *platform::documentsFolder();
    const std::string shot = documents + "/Tallowfen/screen2026.05.06_07.08.09.jpg";
    fs::create_directories(documents + "/Tallowfen");
    const std::string precious = root_ + "/precious.txt";
    testsupport::writeFile(precious, "the player's own file");
    fs::create_symlink(precious, shot);
    route({200, "VALID\n"});
    openFeedbackForm("", true);
    fillIn("Look at this", "");
    sendAndWait();
    runFeedbackForm(view.get());
    steps.clear();
    setScreenShotClockForTests(nullptr);

    EXPECT_EQ(testsupport::readFile(precious), "the player's own file");
    EXPECT_FALSE(fs::is_symlink(shot));
    ASSERT_TRUE(fs::is_regular_file(shot));
    const std::string jpeg = testsupport::readFile(shot);
    ASSERT_GT(jpeg.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
    const std::vector<testsupport::WebRequest> sent = feedbackRequests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_FALSE(sent[0].parts.empty());
    EXPECT_EQ(sent[0].parts.back().name, "screenshot.jpg");
    EXPECT_EQ(sent[0].parts.back().data, jpeg);
}

TEST_F(FeedbackFormTest, TheServersAnswerDecidesWhatThePlayerSees) {
    struct Case {
        const char* name;
        testsupport::WebRoute answer;
        bool accepted;
        std::string shown;  // the box's text, or the error box's
    };
    const Case cases[] = {
        {"accepted with a message", {200, "VALID\nThank you\n"}, true, "Thank you"},
        {"accepted without a message", {200, "VALID"}, true, kFeedbackSentText},
        {"blanks and line ends around", {200, " \r\n VALID \r\n"}, true, kFeedbackSentText},
        {"CRLF lines", {200, "VALID\r\nThank you\r\n"}, true, "Thank you"},
        {"lower case", {200, "valid\nSomething went wrong\n"}, false, "Something went wrong"},
        {"a longer word", {200, "VALIDATED\nNot quite\n"}, false, "Not quite"},
        {"an error line with its message", {200, "ERROR\nYour text was too long\n"}, false, "Your text was too long"},
        {"an error line alone", {200, "ERROR\n"}, false, kFeedbackFailureText},
        {"a server error", {500, "VALID\nThanks\n"}, false, kFeedbackFailureText},
        {"a cut answer", {200, "VALID\nThanks\n", "cut"}, false, kFeedbackFailureText},
    };
    // The log's cause of each refusal.
    const std::map<std::string, std::string> causes = {
        {"lower case", "the server did not accept it"},
        {"a server error", "the server answered with status 500"},
        {"a cut answer", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        route(c.answer);
        boxes.clear();
        clearLog();
        openFeedbackForm("", false);
        fillIn("It rains in the fen", "");
        sendAndWait();
        if (!c.accepted) {
            answerErrorBox();
            // The form stays open with its texts.
            check([&] {
                EXPECT_TRUE(feedbackFormStateForTests().open);
                EXPECT_EQ(feedbackFormStateForTests().text, "It rains in the fen");
                EXPECT_TRUE(shows("Send"));
            });
            click("Cancel");
        }
        runFeedbackForm(view.get());
        steps.clear();
        EXPECT_FALSE(feedbackFormStateForTests().open);
        if (c.accepted) {
            EXPECT_EQ(boxes, std::vector<std::string>{"Feedback: " + c.shown});
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_NE(logText().find(c.shown + "\n"), std::string::npos) << logText();
            const auto cause = causes.find(c.name);
            if (cause != causes.end()) {
                EXPECT_NE(logText().find("Feedback form: not sent: " + cause->second), std::string::npos) << logText();
            }
        }
        resetFeedbackFormForTests();
    }
}

// The feedback goes to the game's server and nowhere else: an answer that redirects it to
// another host (which would take it) is a failure, and the other host hears nothing.
TEST_F(FeedbackFormTest, AFeedbackTheServerRedirectsIsNotSentOn) {
    testsupport::TestWebServer elsewhere;
    std::string why;
    ASSERT_TRUE(elsewhere.start(why)) << why;
    elsewhere.setRoutes({{kFeedbackPath, {200, "VALID\nThanks\n"}}});
    for (const int status : {307, 308}) {
        SCOPED_TRACE(status);
        route({status, "", "", {{"Location", elsewhere.base() + std::string(kFeedbackPath).substr(1)}}});
        boxes.clear();
        openFeedbackForm("", false);
        fillIn("It rains in the fen", "");
        sendAndWait();
        answerErrorBox();
        click("Cancel");
        runFeedbackForm(view.get());
        steps.clear();
        EXPECT_TRUE(boxes.empty());
        EXPECT_NE(logText().find("Feedback form: not sent: the server answered with status " + std::to_string(status)),
                  std::string::npos)
            << logText();
        resetFeedbackFormForTests();
    }
    EXPECT_EQ(feedbackRequests().size(), 2u);
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(FeedbackFormTest, ClosingTheWindowCancelsAStalledUpload) {
    route({200, "VALID\n", "slow", {}, 120});
    openFeedbackForm("", false);
    fillIn("Stuck", "");
    click("Send");
    waitUntil("the form's request at the server", [this] { return feedbackRequests().size() == 1; });
    steps.push_back([](View&) { return false; });  // the window is closed
    runFeedbackForm(view.get());
    steps.clear();
    EXPECT_FALSE(feedbackFormStateForTests().open);
    EXPECT_FALSE(feedbackFormStateForTests().running);
    // The form did not wait for the server's hold to end.
    EXPECT_EQ(server.slowAnswerEnd(), "");
    server.releaseSlowAnswers();
}

// A server that trickles its answer (one byte every 50 ms, for ever to the client) neither
// holds "Sending..." nor keeps the player from the form.
TEST_F(FeedbackFormTest, EscLeavesSendingAndKeepsTheForm) {
    route({200, "VALID\n", "trickle", {}, 120});
    openFeedbackForm("", false);
    fillIn("Stuck in the bog", "wren@tallowfen.example");
    click("Send");
    waitUntil("\"Sending...\" drawn and the form's request at the server",
              [this] { return drew("Sending...") && feedbackRequests().size() == 1; });
    key(keys::kEscape);
    check([&] {
        EXPECT_FALSE(drew("Sending..."));
        EXPECT_TRUE(shows("Send"));
        EXPECT_TRUE(feedbackFormStateForTests().open);
        EXPECT_EQ(feedbackFormStateForTests().text, "Stuck in the bog");
        EXPECT_EQ(feedbackFormStateForTests().email, "wren@tallowfen.example");
    });
    click("Cancel");
    runFeedbackForm(view.get());
    steps.clear();
    EXPECT_FALSE(feedbackFormStateForTests().open);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(feedbackRequests().size(), 1u);
}

// The upload's deadline ends a trickle: the failure text, and the form keeps its texts. (The
// trickled "VALID" lines would count as accepted if the server were let finish.)
TEST_F(FeedbackFormTest, AnUploadPastItsDeadlineFailsWithTheFailureText) {
    platform::setHttpDeadlineForTests(300);
    route({200, "VALID\n", "trickle", {}, 20});
    openFeedbackForm("", false);
    fillIn("It trickles", "");
    sendAndWait();
    answerErrorBox();
    check([&] {
        EXPECT_TRUE(feedbackFormStateForTests().open);
        EXPECT_EQ(feedbackFormStateForTests().text, "It trickles");
    });
    click("Cancel");
    runFeedbackForm(view.get());
    steps.clear();
    platform::setHttpDeadlineForTests(0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(logText().find(std::string(kFeedbackFailureText) + "\n"), std::string::npos) << logText();
}

TEST_F(FeedbackFormTest, APresetTextIsShownAndSentOnlyWithSend) {
    route({200, "VALID\n"});
    const std::string preset = "Playing time 2 hours 5 minutes.";
    openFeedbackForm(preset, false);
    idle(3);
    check([&] {
        EXPECT_TRUE(drewContaining(preset));
        EXPECT_TRUE(feedbackRequests().empty());
        EXPECT_EQ(layoutFaultsOfLastFrame(), "");
    });
    sendAndWait();
    runFeedbackForm(view.get());
    steps.clear();
    const std::vector<testsupport::WebRequest> sent = feedbackRequests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_FALSE(sent[0].parts.empty());
    EXPECT_EQ(sent[0].parts[0].data, preset);
    for (const testsupport::WebPart& p : sent[0].parts) EXPECT_EQ(p.fileName, "");  // no screenshot by default
}

// The feedback box takes several lines: Enter breaks the line (it neither sends nor commits),
// Up moves the caret onto the line above at its column, and the word typed there is sent in
// its place.
TEST_F(FeedbackFormTest, LinesTypedWithEnterAndAWordPutOnTheLineAboveAreSentAsTyped) {
    route({200, "VALID\nThanks!\n"});
    openFeedbackForm("", false);
    idle();
    type("Lights over the marsh:");
    key(keys::kEnter);
    type("a lamp shines low");
    key(keys::kEnter);
    type("a lamp");
    key(0x26);  // Up
    type(" that");
    sendAndWait();
    runFeedbackForm(view.get());
    steps.clear();
    const std::vector<testsupport::WebRequest> sent = feedbackRequests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_FALSE(sent[0].parts.empty());
    EXPECT_EQ(sent[0].parts[0].name, "feedback");
    EXPECT_EQ(sent[0].parts[0].data, "Lights over the marsh:\na lamp that shines low\na lamp");
}

// A text taller than the box: its last lines are shown with the caret, and the form passes
// the layout check.
TEST_F(FeedbackFormTest, AFeedbackTallerThanItsBoxShowsItsLastLinesAndPassesTheLayoutCheck) {
    std::string preset;
    for (int i = 1; i <= 14; ++i) preset += (i > 1 ? "\n" : "") + std::string("Report line ") + std::to_string(i) + ".";
    openFeedbackForm(preset, false);
    idle(3);
    check([&] {
        EXPECT_TRUE(drewContaining("Report line 14."));
        EXPECT_FALSE(drewContaining("Report line 1."));
        EXPECT_EQ(layoutFaultsOfLastFrame(), "");
    });
    click("Cancel");
    runFeedbackForm(view.get());
    steps.clear();
    EXPECT_FALSE(feedbackFormStateForTests().open);
    EXPECT_TRUE(feedbackRequests().empty());
}

TEST_F(FeedbackFormTest, FeedbackUnderTwoCharactersOrWithoutAServerIsNotSent) {
    struct Case {
        const char* name;
        std::string text;
        bool online;
        std::string error;
    };
    const Case cases[] = {
        {"one character", "x", true, kFeedbackEmptyText},
        {"nothing", "", true, kFeedbackEmptyText},
        // Says that the services are off, not that the connection is down.
        {"online services off", "A real text", false,
         "The feedback was not sent: online services are off (no web server is set in data/webserver.txt or "
         "TALLOWFEN_WEB_SERVER). Please send email. (support@tallowfen.example)"},
    };
    route({200, "VALID\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        if (!c.online) unsetenv("TALLOWFEN_WEB_SERVER");
        openFeedbackForm("", true);
        fillIn(c.text, "");
        click("Send");
        answerErrorBox();
        click("Cancel");
        runFeedbackForm(view.get());
        steps.clear();
        setenv("TALLOWFEN_WEB_SERVER", server.base().c_str(), 1);
        EXPECT_NE(logText().find(c.error + "\n"), std::string::npos) << logText();
        if (!c.online) {
            EXPECT_NE(logText().find("Feedback form: not sent: online services are off\n"), std::string::npos);
        }
        EXPECT_TRUE(feedbackRequests().empty());
        resetFeedbackFormForTests();
    }
}

// Closing resumes only what opening paused; the feedback key opens no second form, not even
// from a box the form shows.
TEST_F(FeedbackFormTest, ClosingResumesOnlyWhatOpeningPausedAndTheKeyOpensNoSecondForm) {
    testsupport::playableSoundsForTests({"fenAmbient", "fenChime"});
    SoundEngine& sound = getSoundEngine();
    const int32_t ambient = sound.playSound("fenAmbient", true, 1.0f, 1.0f);
    const int32_t chime = sound.playSound("fenChime", true, 1.0f, 1.0f);
    ASSERT_GE(ambient, 0);
    ASSERT_GE(chime, 0);
    testsupport::updateSoundsForTests();
    const auto paused = [&](int32_t id) {
        for (const auto& s : sound.category(1))
            if (s->id == id) return s->paused;
        return false;
    };
    // Their category was paused before the form opened.
    sound.pauseCategory(1);
    ASSERT_TRUE(paused(ambient));

    // Opened twice: one form, with the second text.
    openFeedbackForm("", false);
    openFeedbackForm("Second text", false);
    idle();
    check([&] { EXPECT_TRUE(drewContaining("Second text")); });
    // Nothing answers the address: the error box, and the feedback key pressed inside it.
    click("Send");
    waitForText("Error!");
    steps.push_back([](View&) {
        platform::pushKeyEvent('F', true);
        platform::pushKeyEvent('F', false);
        return true;
    });
    idle();
    key(keys::kEscape);
    click("Cancel");
    const uint64_t passesBefore = view->guiPassCount();
    runFeedbackForm(view.get());
    steps.clear();
    EXPECT_GT(view->guiPassCount(), passesBefore);
    EXPECT_FALSE(feedbackFormStateForTests().open);
    EXPECT_TRUE(paused(ambient));
    EXPECT_TRUE(paused(chime));
    // No second form is pending.
    const uint64_t passes = view->guiPassCount();
    runFeedbackForm(view.get());
    EXPECT_EQ(view->guiPassCount(), passes);

    // Not paused before: resumed on closing.
    sound.resumeCategory(1);
    openFeedbackForm("", false);
    EXPECT_TRUE(paused(ambient));
    idle();
    click("Cancel");
    runFeedbackForm(view.get());
    steps.clear();
    EXPECT_FALSE(paused(ambient));
    EXPECT_FALSE(paused(chime));
    sound.stopAll();
}

// The view's start-up holds the form's two pictures; a missing one draws the default picture.
TEST_F(FeedbackFormTest, TheViewHoldsTheTwoFeedbackPicturesWithTheDefaultInPlaceOfAMissingOne) {
    for (int i = 0; i < 2; ++i) {
        LoadedTexture* picture = view->feedbackPictures[static_cast<size_t>(i)];
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->requestedPath, "ui/feedback" + std::to_string(i) + ".png");
        EXPECT_EQ(picture->fallbackPath, "graphics/default.png");
        view->drawImage(0.5f, 0.5f, picture, true, 1.0f, 0.0f);
        frame();
        EXPECT_NE(picture->loadedPath.find("graphics/default.png"), std::string::npos) << picture->loadedPath;
    }
}

} // namespace
} // namespace feedbacktest
