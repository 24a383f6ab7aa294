// Actions 128-191 on the single-player session, the camera and the minimap, the persistent
// mod variables and the play-time report with its two boxes and the feedback form.
#include <memory>

#include "support/SessionHelpers.h"
#include "ScriptActions128to191Fixture.h"
#include "content/Quest.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "frontend/FeedbackForm.h"
#include "frontend/GameMenu.h"
#include "gui/FerrowsGUI.h"

namespace catalogtest {
namespace {

using SessionActions128 = Actions128to191;

TEST_F(SessionActions128, FieldsWrittenDirectly) {
    Actor* target = placed(9, ActorObject, 0.0f, 0.0f);
    SinglePlayer& session = getSinglePlayer();
    action(129, target, {num(0)});
    action(144, target, {num(0)});
    action(149, target, {num(1)});
    action(165, target);
    action(187, target);
    action(188, target, {num(2.5), num(3)});
    action(189, target, {num(40.0)});
    EXPECT_EQ(session.travelAllowed, 0);
    EXPECT_EQ(session.minimapVisible, 0);
    EXPECT_EQ(session.minimapRevealOn, 1);
    EXPECT_EQ(session.returnToTitle, 1);
    EXPECT_EQ(session.cameraActorId, 9);
    EXPECT_EQ(session.cameraSpeed, 2.5f);
    EXPECT_EQ(session.cameraSpeedUnlimited, 3);
    EXPECT_EQ(session.cameraHeightOverride, 40.0f);
    action(129, target, {num(1)});
    action(144, target, {num(1)});
    EXPECT_EQ(session.travelAllowed, 1);
    EXPECT_EQ(session.minimapVisible, 1);
}

TEST_F(SessionActions128, TutorialItemByName) {
    Actor* target = placed(9, ActorObject, 0.0f, 0.0f);
    defineItem(4, "lantern");
    action(172, target, {text("lantern")});
    EXPECT_EQ(getSinglePlayer().tutorialItemType, 4);
    action(172, target, {text("lanturn")});
    EXPECT_EQ(getSinglePlayer().tutorialItemType, 4); // unknown: reported, nothing changes
    ASSERT_EQ(shownErrorBoxes().size(), 1u);
    EXPECT_EQ(shownErrorBoxes()[0], "showItemTutorial: unknown item type: lanturn");
    action(172, target, {text("")});
    EXPECT_EQ(getSinglePlayer().tutorialItemType, -1);
}

// Action 150 maps the target's world position onto the minimap texture. Each coordinate is divided
// by twice the map size and shifted by 0.5, so the map centre lands on (0.5, 0.5), and the radius
// passes through unchanged.
TEST_F(SessionActions128, MinimapRevealTimeScaleMusicAndCameraArea) {
    Actor* target = placed(9, ActorObject, 30.0f, -60.0f);
    FerrowsGUI gui(nullptr, kPlayerId);
    getSinglePlayer().gui = &gui;
    gui.minimapPicture.id = 1; // a picture to reveal on (no device: nothing is painted)
    const double mapSize = world_->getMapSize();
    action(150, target, {num(0.25)});
    // For a map size of 100, x = 30 gives 30 / 200 + 0.5 = 0.65 and y = -60 gives 0.2. The test
    // computes the same float expression, so exact equality holds.
    const float u = static_cast<float>(30.0 / (2 * mapSize) + 0.5);
    const float v = static_cast<float>(-60.0 / (2 * mapSize) + 0.5);
    ASSERT_EQ(gui.revealedCircles.size(), 1u);
    EXPECT_EQ(gui.revealedCircles[0].x, u);
    EXPECT_EQ(gui.revealedCircles[0].y, v);
    EXPECT_EQ(gui.revealedCircles[0].radius, 0.25f);

    // Action 152 takes the scale, the time left, the cancellable flag and the caption in that
    // order, and all four land on the session as given.
    action(152, target, {num(0.5), num(4.0), num(1), text("Slow")});
    const SinglePlayer& session = getSinglePlayer();
    EXPECT_EQ(session.timeScale, 0.5);
    EXPECT_EQ(session.timeScaleTimeLeft, 4.0);
    EXPECT_EQ(session.timeScaleCancellable, 1);
    EXPECT_EQ(session.timeScaleText, "Slow");

    action(190, target, {text("battle")});
    EXPECT_EQ(world_->music, "battle");

    action(186, target, {num(45.0), num(8.0), num(3.0)}); // the angle clamps to 30, outer up to inner
    EXPECT_EQ(target->cameraAreaOuter, 8.0f);
    EXPECT_FLOAT_EQ(target->cameraAreaAngle, static_cast<float>(30 * 0.017453293005625408));
    // With the inner distance at 8, an outer distance far above it is capped at 10000.
    action(186, target, {num(10.0), num(8.0), num(50000.0)});
    EXPECT_EQ(target->cameraAreaOuter, 10000.0f);
}

// Actions 162, 163 and 164 set, add to and multiply a persistent value keyed by the active mod's
// id and the name. Here that runs 4 + 2.5 = 6.5, then 6.5 × 2 = 13.
TEST_F(SessionActions128, ModVariablesSetAddAndMultiply) {
    Actor* target = placed(9, ActorObject, 0.0f, 0.0f);
    Options& options = getOptions();
    const int32_t mod = getModConfig().activeMod.id;
    action(162, target, {text("coins"), num(4.0)});
    action(163, target, {text("coins"), num(2.5)});
    EXPECT_DOUBLE_EQ(options.getModVariable(mod, "coins"), 6.5);
    action(164, target, {text("coins"), num(2.0)});
    EXPECT_DOUBLE_EQ(options.getModVariable(mod, "coins"), 13.0);
    action(163, target, {text("fresh"), num(1.0)}); // never set: from 0
    EXPECT_DOUBLE_EQ(options.getModVariable(mod, "fresh"), 1.0);
    // The same name under another mod id is a separate key, and it reads 0 because it was never
    // written.
    EXPECT_DOUBLE_EQ(options.getModVariable(mod + 1, "coins"), 0.0);
    // The store escapes the name: it cannot reach another key.
    action(162, target, {text("a=b\nmodv_0_coins"), num(99.0)});
    // The earlier 13 survives, and the unusual name reads back under its own key as 99.
    EXPECT_DOUBLE_EQ(options.getModVariable(mod, "coins"), 13.0);
    EXPECT_DOUBLE_EQ(options.getModVariable(mod, "a=b\nmodv_0_coins"), 99.0);
}

// Fixture for action 148, which asks questions through message boxes and may open the feedback
// form. The world's view is swapped for one whose boxes are recorded and answered from a queued
// list.
class PlayTimeReport : public Actions128to191 {
protected:
    // A game that has just begun: no play time, no quests started.
    void SetUp() override {
        Actions128to191::SetUp();
        testsupport::setPlayTime(0.0);
        getSinglePlayer().quests.clear();
        // Clearing the quest table as well makes the completed count read 0/0 unless a test adds
        // quests.
        questTable.clear();
    }
    // Replaces the world's view by one whose boxes give the answers in turn.
    void answerWith(std::vector<bool> answers) {
        answers_ = std::move(answers);
        ScriptedView script;
        // Each box is recorded as caption|body|kind and returns the next queued answer. Once the
        // list runs out, every further box answers no.
        script.onMessageBox = [this](const std::string& caption, const std::string& body, bool okOnly) {
            asked.push_back(caption + "|" + body + (okOnly ? "|ok" : "|question"));
            const bool answer = next_ < answers_.size() ? answers_[next_] : false;
            ++next_;
            return answer;
        };
        useScriptedViewForTests(script);
        // The original view is saved only on the first swap. A second answerWith in the same test
        // therefore does not record the scripted view as the one to restore.
        if (!boxView_) oldView_ = world_->view;
        boxView_ = std::make_unique<View>();
        world_->view = boxView_.get();
        // Only the boxes of the action count, not those of the view's own start.
        asked.clear();
        next_ = 0;
    }
    // The world's own view is put back before boxView_ is freed, so the world never points at a
    // destroyed View.
    void TearDown() override {
        if (boxView_) world_->view = oldView_;
        boxView_.reset();
        questTable.clear();
        getSinglePlayer().quests.clear();
        Actions128to191::TearDown();
    }
    // Every box shown since the last answerWith, in order.
    std::vector<std::string> asked;

private:
    std::vector<bool> answers_;
    // Index of the next answer; it keeps rising past the end of the list.
    size_t next_ = 0;
    std::unique_ptr<View> boxView_;
    // The world's view before the first swap, restored in TearDown.
    View* oldView_ = nullptr;
};

// A play time of 2 h 5 min 59.9 s is reported as 2 hours 5 minutes, so the seconds are dropped
// rather than rounded up. Of the three quests in the table, only one of the two started ones
// counts as completed, giving 1/3.
TEST_F(PlayTimeReport, BothBoxesAndTheFormsText) {
    Actor* target = placed(9, ActorObject, 0.0f, 0.0f);
    testsupport::setPlayTime(2 * 3600 + 5 * 60 + 59.9);
    for (const char* id : {"ferry", "bridge", "well"}) {
        Quest quest;
        quest.id = id;
        questTable.push_back(quest);
    }
    getSinglePlayer().quests.push_back({"bridge", "done", true, false});
    getSinglePlayer().quests.push_back({"well", "", false, true});
    // Yes to sending the time, then yes to this being the first playthrough.
    answerWith({true, true});
    action(148, target);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0],
              "Statistical disturbance|According to your save file (not counting any reloads), it took you at "
              "least 2 hours 5 minutes to get this far. In the interest of knowing how long it usually takes to "
              "play the game, is it ok to send your play time to the developers?|question");
    EXPECT_EQ(asked[1], "First time?|Is this your first playthrough of the game?|question");
    EXPECT_TRUE(noted("openFeedbackForm Playing time 2 hours 5 minutes. (Feel free to correct this.) First "
                      "playthrough. Completed 1/3 quests.|0"));
    EXPECT_EQ(getSinglePlayer().quests.size(), 2u); // no quest is started by the count
}

// Declining the first box ends the action before the second question. Accepting it and declining
// the second still opens the form, now with "Not first playthrough."
TEST_F(PlayTimeReport, NoAtTheFirstBoxOpensNothing) {
    Actor* target = placed(9, ActorObject, 0.0f, 0.0f);
    answerWith({false});
    action(148, target);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(notedStartingWith("openFeedbackForm"), 0);

    // With no play time and an empty quest table, the text reads 0 hours 0 minutes and 0/0 quests.
    answerWith({true, false});
    action(148, target);
    EXPECT_TRUE(noted("openFeedbackForm Playing time 0 hours 0 minutes. (Feel free to correct this.) Not first "
                      "playthrough. Completed 0/0 quests.|0"));
}

// returnToTitleScreen drops the player, asks the world to stop, and resets the menu to page 0
// outside the game.
TEST_F(SessionActions128, ReturnToTitleScreenEndsTheGameAndShowsTheTitlePage) {
    SinglePlayer& session = getSinglePlayer();
    placed(kPlayerId, ActorBot, 0.0f, 0.0f);
    session.playerId = kPlayerId;
    // Page 6 and inGame are set beforehand so that the reset to 0 and false can be seen.
    session.menu->page = 6;
    session.menu->inGame = true;
    returnToTitleScreen(session.menu);
    EXPECT_EQ(session.getPlayer(), nullptr);
    EXPECT_TRUE(world_->stopRequest);
    EXPECT_EQ(session.menu->page, 0);
    EXPECT_FALSE(session.menu->inGame);
}

} // namespace
} // namespace catalogtest
