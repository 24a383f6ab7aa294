// Actions 192-254 other than the blows: quests, brain orders and visit lists, graphics
// effects, pointer steering, relation groups, altitude, labels, light removal, fades,
// music, skills, portraits and the input switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptActions192to254Fixture.h"
#include "content/Quest.h"
#include "content/Skill.h"
#include "engine/ModConfig.h"
#include "support/TempFolder.h"
#include "graphics/View.h"
#include "sound/MusicController.h"

namespace catalogtest {
namespace {

// Adds to the shared fighting world a single-player session with no quests and no fade, and a
// quest table holding only "rescue", whose states are listed in the order start, found, home; the
// quest test treats that order as forward.
class Actions192to254Rest : public Actions192to254 {
protected:
    void SetUp() override {
        Actions192to254::SetUp();
        // Quests and fade values live in the session rather than the world, so they are reset
        // here; otherwise progress from an earlier test would carry over.
        getSinglePlayer().quests.clear();
        getSinglePlayer().fadeTarget = 0.0;
        getSinglePlayer().fadeDuration = 0.0;
        Quest quest;
        quest.id = "rescue";
        quest.name = "The Rescue";
        quest.states = {{"start", "Begun."}, {"found", "Found her."}, {"home", "Home again."}};
        questTable = {quest};
    }
    void TearDown() override {
        // The skill table is filled only by the skills test, but it is cleared for every test so
        // that no skill outlives it.
        questTable.clear();
        skillTable.clear();
        getSinglePlayer().quests.clear();
        Actions192to254::TearDown();
    }
    // Reads the quest from the session with false as the second argument; the quest test asserts
    // the result is non-null before it reads any field.
    const SinglePlayer::QuestState* quest(const std::string& id) { return getSinglePlayer().findOrStartQuest(id, false); }
};

TEST_F(Actions192to254Rest, QuestStatesMoveForwardOnlyWhenAskedAndCompleteOnce) {
    Actor* target = fighter(1, 0.0f, 0.0f, 1);
    // Traced: 201 moves the quest to found; 201 then refuses start, which lies behind found, and
    // refuses nowhere, which is not a state; 202 sets start anyway; 200 sets home and completes
    // the quest; a later 200 with found is ignored.
    action(201, target, {text("rescue"), text("found")});
    ASSERT_NE(quest("rescue"), nullptr);
    EXPECT_EQ(quest("rescue")->state, "found");
    action(201, target, {text("rescue"), text("start")}); // backwards: refused
    EXPECT_EQ(quest("rescue")->state, "found");
    action(201, target, {text("rescue"), text("nowhere")});
    EXPECT_EQ(quest("rescue")->state, "found");
    action(202, target, {text("rescue"), text("start")}); // any state
    EXPECT_EQ(quest("rescue")->state, "start");

    action(200, target, {text("rescue"), text("home")});
    EXPECT_TRUE(quest("rescue")->completed);
    EXPECT_EQ(quest("rescue")->state, "home");
    action(200, target, {text("rescue"), text("found")}); // completed before: left alone
    EXPECT_EQ(quest("rescue")->state, "home");
}

TEST_F(Actions192to254Rest, BrainOrdersReplaceTheTasks) {
    Actor* bot = fighter(1, 0.0f, 0.0f, 1);
    Actor* chest = placed(5, ActorObject, 3.0f, 0.0f);
    Brain& brain = *bot->getBrain();
    const struct {
        int32_t action;
        Params parameters;
        int32_t taskType, targetId;
        float param;
    } cases[] = {
        {223, {num(5), num(2.5)}, 12, 5, 2.5f},
        {224, {num(5)}, 4, 5, 0.0f},
        {227, {num(4)}, 14, -1, 4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // A go-to task is placed before each action, so the single task left afterwards, with x of
        // 0, shows the action replaced the task list rather than appending to it.
        brain.goToLocation(9.0f, 9.0f);
        action(c.action, bot, c.parameters);
        ASSERT_EQ(brain.tasks.size(), 1u);
        EXPECT_EQ(brain.tasks[0].type, c.taskType);
        EXPECT_EQ(brain.tasks[0].targetId, c.targetId);
        EXPECT_EQ(brain.tasks[0].param, c.param);
        EXPECT_EQ(brain.tasks[0].x, 0.0f);
    }
    // An actor that is not there changes nothing.
    action(224, bot, {num(77)});
    // The type-14 task from the last case (227) survives 224 naming actor 77, which does not
    // exist.
    EXPECT_EQ(brain.tasks[0].type, 14);
    // Without a brain nothing is read or done.
    action(227, chest, {num(4)});
    (void)chest;
}

TEST_F(Actions192to254Rest, VisitListsTakeTheActorsFoundAndElseChooseAnew) {
    Actor* player = makePlayer(4.0f, 0.0f);
    (void)player;
    Actor* bot = fighter(1, 0.0f, 0.0f, 1);
    placed(6, ActorObject, 2.0f, 0.0f);
    Brain& brain = *bot->getBrain();
    // Only ids of actors that exist are kept: 6, and -1 read as the player's id; 99, 98 and 97 are
    // dropped. The bot gets idle activity 4 for 30.
    action(225, bot, {num(30), num(6), num(99), num(-1), num(98), num(97)});
    EXPECT_EQ(brain.idleActivity, 4);
    EXPECT_FLOAT_EQ(brain.idleActivityTime, 30.0f);
    EXPECT_EQ(brain.visitList, (std::vector<int32_t>{6, kPlayerId})); // -1: the player's own id

    // 239 sets activity 5 and stores a time of 1e9 as 100000; of its ids only -1 finds an actor.
    action(239, bot, {num(1e9), num(-1), num(91), num(92), num(93), num(94)});
    EXPECT_EQ(brain.idleActivity, 5);
    EXPECT_FLOAT_EQ(brain.idleActivityTime, 100000.0f);
    EXPECT_EQ(brain.visitList, (std::vector<int32_t>{kPlayerId}));

    // When no id names an actor, 239 falls back to activity 6 with time 0 and does not overwrite
    // the earlier list.
    action(239, bot, {num(50), num(91), num(92), num(93), num(94), num(95)});
    EXPECT_EQ(brain.getIdleActivity(), 6);
    EXPECT_EQ(brain.idleActivityTime, 0.0f);
    EXPECT_EQ(brain.visitList, (std::vector<int32_t>{kPlayerId})); // kept
}

TEST_F(Actions192to254Rest, FormationPointerSteeringAndWandering) {
    Actor* bot = fighter(1, 0.0f, 0.0f, 1);
    Brain& brain = *bot->getBrain();
    // The angle is given in degrees: 90 is stored as pi/2, 1.5707964 as a float. The distance 2 is
    // stored unchanged.
    action(203, bot, {num(90), num(2)});
    EXPECT_FLOAT_EQ(brain.formationAngle, 1.5707964f);
    EXPECT_FLOAT_EQ(brain.formationDistance, 2.0f);
    action(205, bot, {num(1)});
    EXPECT_EQ(brain.steeredByPointer, 1);
    action(205, bot, {num(0)});
    EXPECT_EQ(brain.steeredByPointer, 0);
    brain.goToLocation(9.0f, 9.0f);
    // 208 takes no parameters; the loop checks only that no remaining task still heads for (9, 9).
    action(208, bot);
    for (const BrainTask& task : brain.tasks) EXPECT_FALSE(task.x == 9.0f && task.y == 9.0f);
}

TEST_F(Actions192to254Rest, LooksEffectGroupAltitudeLabelsLightsAndPortraits) {
    Actor* bot = fighter(1, 0.0f, 0.0f, 1);
    Actor* thing = placed(2, ActorObject, 1.0f, 0.0f);

    // Values 0 to 2 are stored without an error box; 7 is stored as well but produces exactly one
    // box.
    action(204, bot, {num(2)});
    EXPECT_EQ(bot->graphicsEffect, 2);
    EXPECT_TRUE(shownErrorBoxes().empty());
    action(204, bot, {num(7)}); // told, and still stored
    EXPECT_EQ(bot->graphicsEffect, 7);
    ASSERT_EQ(shownErrorBoxes().size(), 1u);
    EXPECT_EQ(shownErrorBoxes()[0], "setGraphicsEffect: must be between 0 and 2, was: 7");

    action(206, bot, {text("villagers")});
    EXPECT_EQ(bot->getRelationGroup(), "villagers");
    // A relation group set on a bot sticks, while the same action on an object leaves the group
    // empty.
    action(206, thing, {text("villagers")});
    EXPECT_EQ(thing->getRelationGroup(), "");

    // Altitude is held between 0 and 100: 500 becomes 100, -300 becomes 0, and 2.5 is kept.
    action(238, thing, {num(500)});
    EXPECT_EQ(thing->getAltitude(), 100.0);
    action(207, thing, {num(-300)});
    EXPECT_EQ(thing->getAltitude(), 0.0);
    action(207, thing, {num(2.5)});
    EXPECT_EQ(thing->getAltitude(), 2.5);

    // 220 sets the label text and turns it on, 219 only turns it off, and 221 clears the text.
    action(220, thing, {text("Well")});
    EXPECT_EQ(thing->labelText, "Well");
    EXPECT_EQ(thing->labelOn, 1);
    action(219, thing);
    EXPECT_EQ(thing->labelOn, 0);
    action(221, thing);
    EXPECT_EQ(thing->labelText, "");

    // Two lights share colour and radius 4 and differ only in shadow flag. A radius of 4.005 with
    // flag 0 matches just the second, so the light with shadow 1 remains.
    thing->addAttachedLight(255, 128, 0, 1, -1, 0.0, 0.0, 0.0, 4.0);
    thing->addAttachedLight(255, 128, 0, 0, -1, 0.0, 0.0, 0.0, 4.0);
    action(222, thing, {num(255), num(128), num(0), num(4.005), num(0)});
    ASSERT_EQ(thing->getLights().size(), 1u);
    EXPECT_EQ(thing->getLights()[0].shadowFlag, 1);
    action(222, thing, {num(255), num(128), num(0), num(4.5), num(1)}); // radius too far off
    EXPECT_EQ(thing->getLights().size(), 1u);

    // The name gets the backslashed portraits folder in front; an empty name clears the portrait,
    // and an object gets none.
    action(252, bot, {text("elder.png")});
    EXPECT_EQ(bot->getPortrait(), "graphics\\portraits\\elder.png");
    action(252, bot, {text("")});
    EXPECT_EQ(bot->getPortrait(), "");
    action(252, thing, {text("elder.png")});
    EXPECT_EQ(thing->getPortrait(), "");
}

// The stored portrait reaches files only through the content lookup: both separators
// find the picture, and a name that climbs out of the content folders opens nothing.
TEST_F(Actions192to254Rest, PortraitNamesOpenOnlyContentPictures) {
    // The picture sits under the content folders and secret.png sits at the root outside them; the
    // index is rebuilt after writing so that the lookup can see both.
    writePicture("graphics/portraits/sub/face.png");
    testsupport::writeFile(root_ + "/secret.png", "secret");
    getModConfig().buildFileIndex();
    Actor* bot = fighter(1, 0.0f, 0.0f, 1);
    auto opened = [&](const std::string& name) {
        action(252, bot, {text(name)});
        ModConfig& config = getModConfig();
        return config.contentFilePath(config.resolvePath(bot->getPortrait()));
    };
    EXPECT_EQ(opened("sub\\face.png"), "mainmod/graphics/portraits/sub/face.png");
    EXPECT_EQ(opened("sub/face.png"), "mainmod/graphics/portraits/sub/face.png");
    EXPECT_EQ(opened("..\\..\\..\\secret.png"), "");
    EXPECT_EQ(opened("../../../secret.png"), "");
}

TEST_F(Actions192to254Rest, FadesMusicAndTheInputSwitchReachTheSession) {
    Actor* thing = placed(2, ActorObject, 1.0f, 0.0f);
    // The parameters are duration, four colour values, hold time and text; the third colour,
    // 0x133, is out of byte range and is read back as 0x33.
    action(228, thing, {num(1.5), num(0x11), num(0x22), num(0x133), num(0x44), num(2), text("Later")});
    const SinglePlayer& fade = getSinglePlayer();
    EXPECT_EQ(fade.fadeDuration, 1.5);
    EXPECT_EQ(fade.fadeTarget, 1.0);
    // From the lowest byte up, each kept to 8 bits.
    EXPECT_EQ((std::vector<int>{fade.fadeColour[0], fade.fadeColour[1], fade.fadeColour[2], fade.fadeColour[3]}),
              (std::vector<int>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(fade.fadeHoldTime, 2.0);
    EXPECT_EQ(fade.fadeText, "Later");
    // 229 starts the fade back with 0.5 left and a target of 0, leaving the fade uncovered.
    action(229, thing, {num(0.5)});
    EXPECT_EQ(fade.fadeTimeLeft, 0.5);
    EXPECT_EQ(fade.fadeDuration, 1.5); // the fade back keeps the covering fade's length
    EXPECT_EQ(fade.fadeTarget, 0.0);

    // 237 with flag 1 sets the session's override track; 246, which takes no parameters, starts
    // the music controller fading out.
    action(237, thing, {text("battle"), num(1)});
    EXPECT_EQ(getSinglePlayer().overrideMusic, "battle");
    EXPECT_TRUE(getSinglePlayer().overrideMusicFlag);
    EXPECT_FALSE(getMusicController().fadingOut());
    action(246, thing);
    EXPECT_TRUE(getMusicController().fadingOut());

    // 253 with 0 switches view input off and with 1 switches it back on.
    action(253, thing, {num(0)});
    EXPECT_FALSE(view_->inputEnabled);
    action(253, thing, {num(1)});
    EXPECT_TRUE(view_->inputEnabled);
}

TEST_F(Actions192to254Rest, SkillsGoToABotTargetElseToThePlayer) {
    Skill dash;
    dash.name = "dash";
    // A skill item of -1 lets the tests teach the skill without any item being involved.
    dash.skillItem = -1;
    skillTable = {dash};
    auto learned = [](const Actor& actor) {
        for (const ActorSkill& skill : actor.skills)
            if (skill.name == "dash") return skill.learned != 0;
        return false;
    };
    Actor* bot = fighter(1, 0.0f, 0.0f, 1);
    Actor* thing = placed(2, ActorObject, 1.0f, 0.0f);
    action(230, thing, {text("dash")}); // no player: nothing
    action(230, bot, {text("dash")});
    EXPECT_TRUE(learned(*bot));
    Actor* player = makePlayer(5.0f, 0.0f);
    // With a player present, an object as target hands the skill to the player instead.
    action(230, thing, {text("dash")});
    EXPECT_TRUE(learned(*player));
    // 250 through an object unlearns the skill only from the player; the bot keeps it until 250
    // names the bot itself.
    action(250, thing, {text("dash")});
    EXPECT_FALSE(learned(*player));
    EXPECT_TRUE(learned(*bot));
    action(250, bot, {text("dash")});
    EXPECT_FALSE(learned(*bot));
}

} // namespace
} // namespace catalogtest
