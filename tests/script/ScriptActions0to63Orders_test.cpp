// Actions 0-63 that order, animate and speak: travel refused in combat, animations and
// poses, brain orders, speech and dialogue nodes, party join and leave with the reserved
// id, experience with its cap and tier log line, opened areas, floating texts and
// messages, status effects, sounds, particles and lights.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ScriptActions0to63Fixture.h"
#include "content/NamedScript.h"
#include "content/ParticleType.h"
#include "script/ScriptRuntime.h"
#include "support/TempFolder.h"
#include "world/MapPaths.h"

namespace catalogtest {
namespace {

// Each test builds actors in the fixture's world, runs one catalogue action on a target through
// action(number, target, arguments), and then reads what changed in the session, the brains, the
// view or the world.
class OrdersTest : public ActionsTest {
protected:
    // A bot that can walk: a body and a race with a walking speed.
    Actor* walker(int32_t id, float x, float y) {
        // The position is set again after the physics body is rebuilt, so the body starts at x, y.
        // The actor is also refiled in the grid, so searches by place find it there.
        Actor* actor = bot(id, x, y);
        InfoHandler::getRace(1, false)->moveSpeed = 2.0f;
        actor->makeCircleShape(0.3f, 0.3f);
        ActorRecreatePhysics(actor);
        actor->setPosition(x, y);
        world_->actorGrid.updateActor(actor);
        return actor;
    }
    // Sets both the flag and a one-second timer, so the travel test below finds the player in
    // combat.
    static void setInCombat(Actor& actor) {
        actor.aiBrain->inCombat = 1;
        actor.aiBrain->inCombatTimer = 1.0f;
    }
};

// ---- travel ----

TEST_F(OrdersTest, TravelIsRefusedDuringCombatUnlessIgnored) {
    // The player stands at (3, 4), away from the target at the origin, so the refusal text's place
    // shows that the text is drawn over the player.
    Actor* player = makePlayer(3.0f, 4.0f);
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    setInCombat(*player);
    // The third argument is 0 and the player is in combat, so the travel is refused: nextMap stays
    // empty and a floating text appears instead.
    action(9, target, {text("dungeon"), num(2.0), num(0.0), num(1.0)});
    EXPECT_TRUE(getSinglePlayer().nextMap.empty());
    ASSERT_EQ(floatingTexts().size(), 1u);
    const FloatingText& refused = floatingTexts()[0];
    EXPECT_EQ(refused.text, "Cannot travel during combat.");
    EXPECT_EQ(refused.colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(refused.x, 3.0f);
    EXPECT_FLOAT_EQ(refused.y, 4.0f);
    EXPECT_FLOAT_EQ(refused.riseSpeed, 0.5f);
    EXPECT_FLOAT_EQ(refused.duration, 4.0f);

    // With 0, showing the world map is refused in the same way and adds a second floating text.
    action(36, target, {num(0.0)});
    EXPECT_FALSE(getSinglePlayer().worldMapOpen);
    EXPECT_EQ(floatingTexts().size(), 2u);

    // The same travel with the third argument at 1 goes ahead despite the combat. ".map" is added
    // to the name, and the session records entry item type 2, map music and a fresh map.
    action(9, target, {text("dungeon"), num(2.0), num(1.0), num(1.0)});
    const SinglePlayer& session = getSinglePlayer();
    EXPECT_EQ(session.nextMap, "dungeon.map");
    EXPECT_EQ(session.nextMapEntryItemType, 2);
    EXPECT_TRUE(session.loadMapMusic);
    EXPECT_TRUE(session.nextMapFresh);
    // With 1 the world map opens even though the player is still in combat.
    action(36, target, {num(1.0)});
    EXPECT_TRUE(session.worldMapOpen);
}

TEST_F(OrdersTest, TravelWithoutAPlayerGoesAndAClimbingMapNameIsPassedOnForTheMapCheckToRefuse) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // There is no player, so there is no combat to check. The name is passed on with only ".map"
    // added, and nothing strips its "..".
    action(9, target, {text("../../saves/evil"), num(0.0), num(0.0), num(0.0)});
    EXPECT_EQ(getSinglePlayer().nextMap, "../../saves/evil.map");
    EXPECT_FALSE(getSinglePlayer().nextMapFresh);
    std::string path = "untouched";
    // mapNameToPath refuses a name that climbs out of "maps/". The sentinel "untouched" shows that
    // the out parameter is not written on refusal.
    EXPECT_FALSE(mapNameToPath("maps/", getSinglePlayer().nextMap, path));
    EXPECT_EQ(path, "untouched");
}

TEST_F(OrdersTest, ShowWorldMapOpensTheAreasOfTheCurrentMap) {
    makePlayer();
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // Only the first entry's sixth field names the current map. "HARBOUR" still matches "Harbour",
    // so the match ignores case, and "woods" stays closed.
    mainMapLocationTable = {MainMapLocation{"Harbour", "", 0, 0, 1, "Harbour", "", nullptr},
                            MainMapLocation{"Woods", "", 0, 0, 1, "woods", "", nullptr}};
    getSinglePlayer().mapName = "HARBOUR";
    action(36, target, {num(0.0)});
    ASSERT_EQ(getSinglePlayer().openedAreas.size(), 1u);
    EXPECT_EQ(getSinglePlayer().openedAreas[0].name, "Harbour");
}

// ---- placement ----

TEST_F(OrdersTest, MoveToActorAndCopyFacing) {
    Actor* player = makePlayer(7.0f, 8.0f);
    player->angle = 2.0f;
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // A sentinel focus: if it stays -50, the camera did not move.
    getSinglePlayer().focusX = -50.0;
    // The target lands at the player's (7, 8) plus 0.0001 along x.
    action(5, target, {num(-1.0)}); // -1: the player
    EXPECT_FLOAT_EQ(target->x, 7.0001f);
    EXPECT_FLOAT_EQ(target->y, 8.0f);
    EXPECT_EQ(getSinglePlayer().focusX, -50.0); // not the player: the camera stays
    // Action 41 copies the named actor's angle onto the target; here that is the player's 2.0.
    action(41, target, {num(0.0)});
    EXPECT_FLOAT_EQ(target->angle, 2.0f);
    // No actor: nothing.
    action(5, target, {num(77.0)});
    action(41, target, {num(77.0)});
    EXPECT_FLOAT_EQ(target->x, 7.0001f);
    EXPECT_FLOAT_EQ(target->angle, 2.0f);
    // The player moved: its movement follows at once.
    placed(2, ActorObject, 1.0f, 1.0f);
    // Moving the player itself to actor 2 at (1, 1) gives 1.0001 along x, and the camera focus
    // follows the new place.
    action(5, player, {num(2.0)});
    EXPECT_FLOAT_EQ(player->x, 1.0001f);
    // The camera follows at once.
    EXPECT_EQ(getSinglePlayer().focusX, player->x);
    EXPECT_EQ(getSinglePlayer().focusY, player->y);
}

// ---- animations ----

TEST_F(OrdersTest, PlayStopHoldAndAdvanceAnimations) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // Animation 0 is already playing, so the test can show that starting another animation stops
    // it.
    for (int32_t i = 0; i < 3; ++i) target->addAnimation(i);
    target->playAnimation(0, 20.0f, 0.0f, true, false, false, -1, false);

    // Playing animation 1 turns animation 0's playing flag off and loops the new one. The hold
    // value of 2 leaves hold off, since only 1 holds.
    action(6, target, {num(1.0), num(1.0), num(2.0), num(0.0)});
    const Animation& played = target->animations[1];
    EXPECT_EQ(played.playing, 1);
    EXPECT_FLOAT_EQ(played.speed, 20.0f);
    EXPECT_EQ(played.loop, 1);
    EXPECT_EQ(played.hold, 0); // only 1 holds
    EXPECT_EQ(played.followUp, 0);
    EXPECT_EQ(target->animations[0].playing, 0);

    // Action 7 stops the animation of the given index.
    action(7, target, {num(1.0)});
    EXPECT_EQ(target->animations[1].playing, 0);

    // A pose: an animation not playing starts at speed 0; a playing one keeps its speed.
    action(10, target, {num(2.0), num(0.25)});
    EXPECT_EQ(target->animations[2].playing, 1);
    EXPECT_FLOAT_EQ(target->animations[2].speed, 0.0f);
    EXPECT_FLOAT_EQ(target->animations[2].phase, 0.25f);
    EXPECT_FLOAT_EQ(target->animations[2].power, 1.0f);
    target->animations[2].speed = 20.0f;
    action(10, target, {num(2.0), num(-4.0)}); // clamped to 0
    EXPECT_FLOAT_EQ(target->animations[2].speed, 20.0f);
    EXPECT_FLOAT_EQ(target->animations[2].phase, 0.0f);

    // Action 13 changes no animation at once; it queues one push: animation 1, 2.0 remaining, rate
    // 100.
    action(13, target, {num(2.0), num(1.0), num(500.0)});
    ASSERT_EQ(target->animationPushes.size(), 1u);
    EXPECT_EQ(target->animationPushes[0].animationIndex, 1);
    EXPECT_DOUBLE_EQ(target->animationPushes[0].remaining, 2.0);
    EXPECT_DOUBLE_EQ(target->animationPushes[0].rate, 100.0);
}

TEST_F(OrdersTest, StoppingARaceDialogueAnimationStopsTheRandomOnes) {
    // Race 1 lists animation 4 as a dialogue animation. Stopping 3 on the talker, or 4 on an
    // object without that race, leaves the session flag alone.
    namedRace(1, "Talker").dialogueAnimationsList = {4};
    Actor* talker = bot(1, 0.0f, 0.0f);
    talker->raceId = 1;
    Actor* object = placed(2, ActorObject, 1.0f, 0.0f);
    action(7, talker, {num(3.0)});
    action(7, object, {num(4.0)});
    EXPECT_FALSE(getSinglePlayer().dialogueAnimationsOff);
    action(7, talker, {num(4.0)});
    EXPECT_TRUE(getSinglePlayer().dialogueAnimationsOff);
}

// ---- brain orders ----

TEST_F(OrdersTest, FollowRandomActorNeedsOneExistingActor) {
    Actor* follower = walker(1, 0.0f, 0.0f);
    Brain& brain = *follower->aiBrain;
    // An idle task gives a marker: a refused order leaves it standing, and an accepted one
    // replaces it.
    brain.idleFor(5.0f);
    // None of the ids 70-73 exists, and there is no player for -1, so nothing can be followed.
    action(14, follower, {num(70.0), num(71.0), num(72.0), num(73.0), num(-1.0)}); // -1 is no player here
    ASSERT_EQ(brain.tasks.size(), 1u);
    EXPECT_EQ(brain.tasks[0].type, TaskIdle);
    // Now 72 is the only existing id, so the random choice can land only there, and the follow
    // task replaces the idle one.
    placed(72, ActorObject, 3.0f, 0.0f);
    action(14, follower, {num(70.0), num(71.0), num(72.0), num(73.0), num(74.0)});
    ASSERT_EQ(brain.tasks.size(), 1u);
    EXPECT_EQ(brain.tasks[0].type, TaskFollowActor);
    EXPECT_EQ(brain.tasks[0].targetId, 72);
}

TEST_F(OrdersTest, ComeTalkToPlayerKeepsOrResetsTheCooldown) {
    makePlayer(5.0f, 0.0f);
    Actor* talker = bot(1, 0.0f, 0.0f);
    Brain& brain = *talker->aiBrain;
    brain.setTalkCooldown(3.0f);
    // With no argument the cooldown is kept, and while it runs no task is added.
    action(15, talker); // the flag defaults to keeping it: no task while it runs
    EXPECT_FLOAT_EQ(brain.talkCooldown, 3.0f);
    EXPECT_TRUE(brain.tasks.empty());
    // An argument of 0 resets the cooldown to 0, and the talk task toward the player follows.
    action(15, talker, {num(0.0)});
    EXPECT_FLOAT_EQ(brain.talkCooldown, 0.0f);
    ASSERT_EQ(brain.tasks.size(), 1u);
    EXPECT_EQ(brain.tasks[0].type, TaskTalkToPlayer);
    EXPECT_EQ(brain.tasks[0].targetId, kPlayerId);
}

TEST_F(OrdersTest, LookOrdersClearTheTasks) {
    Actor* player = makePlayer(5.0f, 0.0f);
    Actor* looker = bot(1, 0.0f, 0.0f);
    Brain& brain = *looker->aiBrain;
    brain.idleFor(5.0f);
    // Action 20 replaces the idle task with a look at the player. Its param falls in [2, 4).
    action(20, looker);
    ASSERT_EQ(brain.tasks.size(), 1u);
    EXPECT_EQ(brain.tasks[0].type, TaskLookAtActor);
    EXPECT_EQ(brain.tasks[0].targetId, player->id);
    EXPECT_GE(brain.tasks[0].param, 2.0f);
    EXPECT_LT(brain.tasks[0].param, 4.0f);
    bot(2, 1.0f, 0.0f);
    // Action 21 looks at the actor of the given id, again replacing the task list.
    action(21, looker, {num(2.0)});
    ASSERT_EQ(brain.tasks.size(), 1u);
    EXPECT_EQ(brain.tasks[0].targetId, 2);
    action(21, looker, {num(99.0)}); // no actor: a look without a target
    ASSERT_EQ(brain.tasks.size(), 1u);
    EXPECT_EQ(brain.tasks[0].type, TaskLookAtActor);
    EXPECT_EQ(brain.tasks[0].targetId, -1);
}

TEST_F(OrdersTest, PlayerInteractWithTarget) {
    Actor* player = makePlayer();
    // The idle task and targetChanged act as markers for what action 22 clears.
    player->aiBrain->idleFor(3.0f);
    getSinglePlayer().targetChanged = true;
    Actor* chest = placed(1, ActorObject, 2.0f, 0.0f);
    // Action 22 empties the player's tasks, records the target's id as the use target and resets
    // targetChanged.
    action(22, chest);
    EXPECT_TRUE(player->aiBrain->tasks.empty());
    EXPECT_EQ(getSinglePlayer().useTargetId, 1);
    EXPECT_FALSE(getSinglePlayer().targetChanged);
}

TEST_F(OrdersTest, AttackActorTurnsHostileAndThePlayerStrikesBackDuringAConversation) {
    Actor* player = makePlayer(3.0f, 0.0f);
    player->side = 1;
    Actor* angry = bot(1, 0.0f, 0.0f, 2);
    Actor* other = bot(2, -3.0f, 0.0f, 3);
    angry->aiBrain->idleFor(5.0f);
    // Attacking actor 2 sets the relation to its side 3 at -1 and gives one melee task. The
    // attacked actor is given no task.
    action(27, angry, {num(2.0)});
    EXPECT_DOUBLE_EQ(angry->getRelationToSide(3), -1.0);
    ASSERT_EQ(angry->aiBrain->tasks.size(), 1u);
    EXPECT_EQ(angry->aiBrain->tasks[0].type, TaskAttackMelee);
    EXPECT_EQ(angry->aiBrain->tasks[0].targetId, 2);
    EXPECT_TRUE(other->aiBrain->tasks.empty());

    // Outside a conversation, naming the player gives the player no task. In a conversation with
    // the attacker, the player strikes back at id 1.
    action(27, angry, {num(-1.0)}); // the player, no conversation
    EXPECT_TRUE(player->aiBrain->tasks.empty());
    getSinglePlayer().setConversationPartner(*angry);
    action(27, angry, {num(-1.0)});
    ASSERT_EQ(player->aiBrain->tasks.size(), 1u);
    EXPECT_EQ(player->aiBrain->tasks[0].type, TaskAttackMelee);
    EXPECT_EQ(player->aiBrain->tasks[0].targetId, 1);
    // No such actor: nothing.
    action(27, angry, {num(55.0)});
    // The melee task against the player from the -1 calls is still first, so id 55 replaced
    // nothing.
    EXPECT_EQ(angry->aiBrain->tasks[0].targetId, kPlayerId);
}

TEST_F(OrdersTest, MakePeaceEndsTheAttacksOnBothSides) {
    Actor* a = bot(1, 0.0f, 0.0f, 1);
    Actor* b = bot(2, 2.0f, 0.0f, 2);
    Actor* c = bot(3, 4.0f, 0.0f, 3);
    // Each of a and b attacks the other, and c attacks a as well. Only the a-b pair should be
    // stopped.
    a->setRelationToSide(2, false, -1.0);
    a->aiBrain->addTask(TaskAttackMelee, b, 0.0f, 0.0f, 0.0f, false);
    b->aiBrain->addTask(TaskAttackMelee, a, 0.0f, 0.0f, 0.0f, false);
    c->aiBrain->addTask(TaskAttackMelee, a, 0.0f, 0.0f, 0.0f, false);
    // Peace with actor 2 sets the relation to its side at 1 and empties both a's and b's tasks.
    // c's attack on a stays.
    action(28, a, {num(2.0)});
    EXPECT_DOUBLE_EQ(a->getRelationToSide(2), 1.0);
    EXPECT_TRUE(a->aiBrain->tasks.empty());
    EXPECT_TRUE(b->aiBrain->tasks.empty());
    EXPECT_EQ(c->aiBrain->tasks.size(), 1u);
    // The other actor needs a brain.
    Actor* crate = placed(4, ActorObject, 1.0f, 1.0f);
    crate->side = 4;
    // Actor 4 has no brain, so no peace is made and the relation to side 4 stays at 0.
    action(28, a, {num(4.0)});
    EXPECT_DOUBLE_EQ(a->getRelationToSide(4), 0.0);
}

TEST_F(OrdersTest, SetLeaderAndChat) {
    Actor* leader = bot(2, 3.0f, 0.0f);
    Actor* follower = bot(1, 0.0f, 0.0f);
    // A second argument of 0 sets actor 2 as leader; 1 clears the leader to -1.
    action(33, follower, {num(2.0), num(0.0)});
    EXPECT_EQ(follower->aiBrain->leaderId, 2);
    action(33, follower, {num(2.0), num(1.0)});
    EXPECT_EQ(follower->aiBrain->leaderId, -1);
    (void)leader;
    // Action 39 sets idle activity 2 for the given time.
    action(39, follower, {num(7.5)});
    EXPECT_EQ(follower->aiBrain->idleActivity, 2);
    EXPECT_FLOAT_EQ(follower->aiBrain->idleActivityTime, 7.5f);
}

// ---- the party ----

TEST_F(OrdersTest, JoiningThePartyReservesTheIdAndAnnounces) {
    Actor* player = makePlayer();
    Actor* friendBot = bot(5, 1.0f, 0.0f);
    friendBot->name = "Ada";
    // The key indexes the world's reserved ids, which a join fills with the actor's id.
    friendBot->key = 1234;
    friendBot->aiBrain->idleFor(5.0f);
    // A first argument of 0 joins: the player becomes leader, the tasks go, key 1234 reserves id
    // 5, and a category 1 message is shown.
    action(29, friendBot, {num(0.0), num(1.0)});
    EXPECT_EQ(friendBot->aiBrain->leaderId, player->id);
    EXPECT_TRUE(friendBot->aiBrain->tasks.empty());
    EXPECT_EQ(world_->getReservedActorId(1234), 5);
    ASSERT_EQ(view_->textMessages.size(), 1u);
    EXPECT_EQ(view_->textMessages[0].text, "Ada has joined the party.");
    EXPECT_EQ(view_->textMessages[0].colour, 0xFF00DEFFu); // category 1

    // Already following the player: only the tasks go.
    view_->clearTextLines();
    friendBot->aiBrain->idleFor(5.0f);
    // The reserved id is set to -7 so that a second join can be seen not to rewrite it.
    world_->setReservedActorId(1234, -7);
    action(29, friendBot, {num(0.0), num(1.0)});
    EXPECT_TRUE(friendBot->aiBrain->tasks.empty());
    EXPECT_EQ(world_->getReservedActorId(1234), -7);
    EXPECT_TRUE(view_->textMessages.empty());

    // A first argument of 1 leaves the party and clears the leader.
    action(29, friendBot, {num(1.0), num(1.0)});
    EXPECT_EQ(friendBot->aiBrain->leaderId, -1);
}

// ---- experience ----

TEST_F(OrdersTest, ExperienceIsCappedAndNothingBelowOne) {
    // Level 0 of two, far from the next: every point counts, none raises the level. The
    // levels beyond the table are the final level of a loaded mod.
    levelTable.assign(2, Level{});
    // The next level lies 2147483647 away, so no amount here raises the level.
    levelTable[0].xpRequirement = 0;
    levelTable[1].xpRequirement = 2147483647;
    finalLevel = Level{};
    finalLevel.xpRequirement = 2147483647;
    finalLevel.isFinal = true;
    Actor* player = makePlayer();
    player->setVariable(VarIntelligence, 0.0);
    player->setVariable(VarExperienceLevel, 0.0);
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    struct Case {
        double amount;
        float given; // the variable is single precision
    };
    // Zero and negative amounts give nothing. 300000000 and 1e300 both stop at 214748364, and
    // 214748364 itself passes whole.
    const Case cases[] = {{0.0, 0.0f}, {-5.0, 0.0f}, {300000000.0, 214748364.0f}, {214748364.0, 214748364.0f},
                          {1e300, 214748364.0f}, {10.0, 10.0f}};
    for (const Case& c : cases) {
        // Reset before each case, so each case is measured alone rather than added up.
        player->setVariable(VarExperiencePoints, 0.0);
        action(31, target, {num(c.amount)});
        EXPECT_FLOAT_EQ(static_cast<float>(player->getVariable(VarExperiencePoints)), c.given) << c.amount;
    }
}

TEST_F(OrdersTest, ExperienceShareByTierWithTheLevelMultiplier) {
    Actor* player = makePlayer(2.0f, 3.0f);
    // Level 1 spans 1100 - 100 = 1000. The shares come out 0.1, 0.2, 0.3 and 0.8, for example tier
    // 4: 1000 x 0.8 x 1.5 = 1200.
    levelTable.resize(3);
    levelTable[0].xpRequirement = 0;
    levelTable[1].xpRequirement = 100;
    levelTable[1].xpMultiplier = 1.5f;
    levelTable[2].xpRequirement = 1100;
    // The level variable is read whole, so 1.9 is level 1.
    player->setVariable(VarExperienceLevel, 1.9); // level 1
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    struct Case {
        int32_t tier;
        double gained; // span 1000 x share, then x 1.5
    };
    const Case cases[] = {{1, 150.0}, {2, 300.0}, {3, 450.0}, {4, 1200.0}};
    double total = 0.0;
    for (const Case& c : cases) {
        action(34, target, {num(c.tier)});
        total += c.gained;
        EXPECT_DOUBLE_EQ(player->getVariable(VarExperiencePoints), total) << "tier " << c.tier;
    }
    ASSERT_EQ(floatingTexts().size(), 4u);
    EXPECT_EQ(floatingTexts()[0].text, "150 xp");
    EXPECT_EQ(floatingTexts()[0].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(floatingTexts()[0].x, 2.0f); // the target shows no body: over the player

    // Flushed first, so logText holds only the line of the next call.
    getGameLog().flush();
    // Tier 5 is not a valid tier: it logs its parameter and gives nothing.
    action(34, target, {num(5.0)});
    EXPECT_EQ(logText(), "giveXP2 incorrect parameter:5\n");
    EXPECT_DOUBLE_EQ(player->getVariable(VarExperiencePoints), total);
    // Past the table both levels are the final one: no span, nothing given.
    player->setVariable(VarExperienceLevel, 1e12);
    action(34, target, {num(4.0)});
    EXPECT_DOUBLE_EQ(player->getVariable(VarExperiencePoints), total);
    EXPECT_EQ(floatingTexts().size(), 4u);
}

// ---- opened areas ----

TEST_F(OrdersTest, OpenAreaShowsOnlyANewAreaAndOnlyWithTheFlag) {
    makePlayer();
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    mainMapLocationTable = {MainMapLocation{"Harbour", "", 0, 0, 1, "harbour", "", nullptr},
                            MainMapLocation{"Woods", "", 0, 0, 1, "woods", "", nullptr}};
    // An unknown area logs an error and opens nothing.
    action(35, target, {text("Nowhere"), num(1.0)});
    EXPECT_EQ(logText(), "ERROR: script openArea: incorrect parameter:Nowhere\n");
    EXPECT_TRUE(getSinglePlayer().openedAreas.empty());

    // Without the in-game GUI the area still opens.
    action(35, target, {text("Harbour"), num(1.0)});
    ASSERT_EQ(getSinglePlayer().openedAreas.size(), 1u);
    // Even without a GUI the opening plays its sound; releaseAll below silences it so the next
    // check starts quiet.
    EXPECT_TRUE(getSoundEngine().isDefinitionPlaying("openArea"));
    getSoundEngine().releaseAll();
    // The notice (a GUI without a view shows nothing and returns at once) and its sound
    // come only with a new area and the flag.
    FerrowsGUI gui(nullptr, kPlayerId);
    getSinglePlayer().gui = &gui;
    action(35, target, {text("Harbour"), num(1.0)}); // already open: nothing shown
    action(35, target, {text("Woods"), num(0.0)});   // new, not shown
    EXPECT_FALSE(getSoundEngine().isDefinitionPlaying("openArea"));
    ASSERT_EQ(getSinglePlayer().openedAreas.size(), 2u);
    // Removing Woods makes it new again. With the flag at 1 it reopens, and this time its sound
    // plays.
    getSinglePlayer().openedAreas.pop_back();
    action(35, target, {text("Woods"), num(1.0)});
    EXPECT_EQ(getSinglePlayer().openedAreas.size(), 2u);
    EXPECT_TRUE(getSoundEngine().isDefinitionPlaying("openArea"));
    // Cleared before the local GUI goes out of scope, so the session holds no pointer to it.
    getSinglePlayer().gui = nullptr;
}

// ---- texts ----

TEST_F(OrdersTest, FloatingTextReadsItsColourLikeStrtol) {
    Actor* target = placed(1, ActorObject, 1.0f, 2.0f);
    struct Case {
        const char* colour;
        uint32_t want;
    };
    // Read as strtol with base 0 does: "010" is octal 8 and "  12abc" stops at the first
    // non-digit. Values are held to the signed 32-bit range, so "-1" becomes 0xFFFFFFFF and
    // "-99999999999" becomes 0x80000000.
    const Case cases[] = {
        {"0x00ff00ff", 0x00FF00FFu}, {"255", 255u},           {"010", 8u},
        {"-1", 0xFFFFFFFFu},         {"0xffff0000", 0x7FFFFFFFu}, // beyond the signed range: saturates
        {"green", 0u},               {"", 0u},                {"  12abc", 12u},
        {"-99999999999", 0x80000000u},
    };
    for (const Case& c : cases) {
        // Both lists are emptied each round, so each case leaves exactly one text.
        view_->floatingTexts[0].clear();
        view_->floatingTexts[1].clear();
        // The arguments are text, colour, duration 3, rise speed 1.5, height offset 80, and 0 for
        // the world rather than the mouse.
        action(32, target, {text("Hi"), text(c.colour), num(3.0), num(1.5), num(80.0), num(0.0)});
        ASSERT_EQ(floatingTexts().size(), 1u) << c.colour;
        EXPECT_EQ(floatingTexts()[0].colour, c.want) << c.colour;
    }
    const FloatingText& shown = floatingTexts()[0];
    EXPECT_EQ(shown.text, "Hi");
    EXPECT_FLOAT_EQ(shown.x, 1.0f);
    EXPECT_FLOAT_EQ(shown.y, 52.0f); // the height offset clamped to 50
    EXPECT_FLOAT_EQ(shown.riseSpeed, 1.5f);
    EXPECT_FLOAT_EQ(shown.duration, 3.0f);
    // A last argument of 1 puts the text in the second list, the one at the mouse.
    action(32, target, {text("Here"), text("1"), num(3.0), num(1.5), num(0.0), num(1.0)});
    EXPECT_EQ(view_->floatingTexts[1].size(), 1u); // at the mouse
}

TEST_F(OrdersTest, ShowMessageUsesCategoryThree) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // Action 37 shows a message in category 3's colour.
    action(37, target, {text("The gate opens.")});
    ASSERT_EQ(view_->textMessages.size(), 1u);
    EXPECT_EQ(view_->textMessages[0].text, "The gate opens.");
    EXPECT_EQ(view_->textMessages[0].colour, 0xFF00FFBAu);
    FerrowsGUI headless(nullptr, kPlayerId);
    headless.renderTextMessages(0.5f); // a GUI without a view: nothing to age
    EXPECT_FLOAT_EQ(view_->textMessages[0].age, 0.0f);
    // A GUI with a view ages the message by each frame's time: 0.5 + 0.25 = 0.75.
    FerrowsGUI gui(view_, kPlayerId);
    gui.renderTextMessages(0.5f);
    gui.renderTextMessages(0.25f);
    EXPECT_FLOAT_EQ(view_->textMessages[0].age, 0.75f);
}

// ---- speech and dialogue ----

TEST_F(OrdersTest, SayQueuesAndSayNowReplaces) {
    Actor* speaker = bot(1, 0.0f, 0.0f);
    // Action 16 queues lines one after another. Action 17 replaces the whole queue with one line
    // that has duration 0 and is not removable.
    action(16, speaker, {text("Hello")});
    action(16, speaker, {text("there")});
    ASSERT_EQ(speaker->getSpeechLineCount(), 2);
    action(17, speaker, {text("Run!")});
    ASSERT_EQ(speaker->getSpeechLineCount(), 1);
    EXPECT_EQ(speaker->speechLines[0].text, "Run!");
    EXPECT_FLOAT_EQ(speaker->speechLines[0].duration, 0.0f);
    EXPECT_EQ(speaker->speechLines[0].removable, 0);
}

TEST_F(OrdersTest, DialogueStartChosenAndNoConversationFlags) {
    Actor* speaker = bot(1, 0.0f, 0.0f);
    // Nodes of ids 0, 4 and 2 are all flagged. Action 18 with 4 keeps the flag only on the node at
    // index 1, so it picks by id, not by position.
    for (int32_t id : {0, 4, 2}) {
        DialogueNode node;
        node.id = id;
        node.editorFlag = 1;
        speaker->dialogue.push_back(node);
    }
    action(18, speaker, {num(4.0)});
    EXPECT_EQ(speaker->dialogue[0].editorFlag, 0);
    EXPECT_EQ(speaker->dialogue[1].editorFlag, 1);
    EXPECT_EQ(speaker->dialogue[2].editorFlag, 0);
    // Action 45 sets or clears the second flag of the node with that id.
    action(45, speaker, {num(2.0), num(1.0)});
    EXPECT_EQ(speaker->getDialogueNode(2)->secondFlag, 1);
    action(45, speaker, {num(2.0), num(0.0)});
    EXPECT_EQ(speaker->getDialogueNode(2)->secondFlag, 0);
    action(45, speaker, {num(9.0), num(1.0)}); // no node: nothing
    // Action 19 sets talkDisabled from its argument. Action 40 then opens a conversation with the
    // speaker.
    action(19, speaker, {num(1.0)});
    EXPECT_EQ(speaker->talkDisabled, 1);
    action(19, speaker, {num(0.0)});
    EXPECT_EQ(speaker->talkDisabled, 0);
    action(40, speaker);
    EXPECT_TRUE(getSinglePlayer().isInConversation());
    EXPECT_EQ(getSinglePlayer().conversationPartnerId, 1);
}

TEST_F(OrdersTest, TagsAndNames) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // Adding "door" twice keeps one copy, and removal takes it out while keeping "red".
    action(25, target, {text("door")});
    action(25, target, {text("door")});
    action(25, target, {text("red")});
    EXPECT_EQ(target->tags, (std::vector<std::string>{"door", "red"}));
    action(26, target, {text("door")});
    EXPECT_EQ(target->tags, std::vector<std::string>{"red"});
    action(30, target, {text("Old door")});
    EXPECT_EQ(target->name, "Old door");
}

// ---- status effects ----

TEST_F(OrdersTest, StatusEffectsReplaceReuseAndLengthen) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // The arguments are name, text, picture, time, further text and a replace flag.
    action(42, target, {text("poison"), text("Poisoned"), text("skull.png"), num(10.0), text("ouch"), num(0.0)});
    action(42, target, {text("poison"), text("Still"), text("skull.png"), num(5.0), text(""), num(0.0)});
    std::vector<SinglePlayer::StatusEffect>& effects = getSinglePlayer().statusEffects;
    ASSERT_EQ(effects.size(), 2u); // without replace a second one is added
    EXPECT_EQ(effects[0].picture, "skull.png");
    EXPECT_EQ(effects[0].furtherText, "ouch");
    // With replace at 1, the first entry of that name is overwritten, so the count stays 2.
    action(42, target, {text("poison"), text("Again"), text("x.png"), num(1.0), text(""), num(1.0)});
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].text, "Again");
    // Every "poison" entry is lengthened: 1 + 2.5 = 3.5 and 5 + 2.5 = 7.5.
    action(44, target, {text("poison"), num(2.5)});
    EXPECT_FLOAT_EQ(effects[0].timeLeft, 3.5f);
    EXPECT_FLOAT_EQ(effects[1].timeLeft, 7.5f);
    // Ending marks every entry of that name finished but keeps it in the list.
    action(43, target, {text("poison")});
    EXPECT_TRUE(effects[0].finished && effects[1].finished);
    // A new effect takes the first finished slot, so the list does not grow.
    action(42, target, {text("haste"), text("Fast"), text("boots.png"), num(4.0), text(""), num(0.0)});
    ASSERT_EQ(effects.size(), 2u); // a finished entry is reused
    EXPECT_EQ(effects[0].name, "haste");
    EXPECT_FALSE(effects[0].finished);
}

TEST_F(OrdersTest, AStatusEffectIconThatClimbsOpensNoFile) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // The count is taken first, so the test can show that the action loads no texture for the
    // climbing name.
    const size_t texturesBefore = view_->textures.size();
    action(42, target, {text("x"), text("x"), text("../../../secret.png"), num(1.0), text(""), num(0.0)});
    EXPECT_EQ(view_->textures.size(), texturesBefore);
    ASSERT_EQ(getSinglePlayer().statusEffects.size(), 1u);
    // The name is only kept; whoever draws it resolves it as content, where ".." is missing.
    EXPECT_EQ(getModConfig().contentFilePath("graphics/items/" + getSinglePlayer().statusEffects[0].picture), "");
}

// ---- sounds, particles and lights ----

TEST_F(OrdersTest, SoundsLoopStopAndPlayAtTheTarget) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // Action 58 starts a looping sound and records it on the target; action 59 removes it from the
    // record.
    action(58, target, {text("hum")});
    ASSERT_EQ(target->loopSounds.size(), 1u);
    EXPECT_EQ(target->loopSounds[0].name, "hum");
    EXPECT_TRUE(getSoundEngine().isDefinitionPlaying("hum"));
    action(59, target, {text("hum")});
    EXPECT_TRUE(target->loopSounds.empty());
    testsupport::updateSoundsForTests(); // the stop takes effect
    EXPECT_FALSE(getSoundEngine().isDefinitionPlaying("hum"));
    // Action 60 plays once and adds nothing to the loop list.
    action(60, target, {text("creak")});
    EXPECT_TRUE(getSoundEngine().isDefinitionPlaying("creak"));
    EXPECT_TRUE(target->loopSounds.empty());
}

TEST_F(OrdersTest, ParticlesBoundToTheTargetAndStopped) {
    // The file index is rebuilt before the particle types load, so the load finds the new "smoke"
    // entry.
    testsupport::writeFile(root_ + "/mainmod/script/particles.ini", "[smoke]\nid=3\n");
    getModConfig().buildFileIndex();
    InfoHandler::loadParticleTypes();
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // The effect is bound to actor 1 with lifetime 2.5, bodyPart -1 and small velocities of
    // 0.0004.
    action(61, target, {text("smoke"), num(2.5)});
    ASSERT_EQ(world_->particleEffects.size(), 1u);
    ASSERT_NE(world_->particleEffects[0], nullptr);
    const ParticleEffect& effect = *world_->particleEffects[0];
    EXPECT_EQ(effect.actorId, 1);
    EXPECT_DOUBLE_EQ(effect.lifetime, 2.5);
    EXPECT_EQ(effect.bodyPart, -1);
    EXPECT_DOUBLE_EQ(effect.velocityX, 0.0004);
    EXPECT_DOUBLE_EQ(effect.velocityZ, 0.0004);
    world_->setPaused(true); // ended effects go at once
    action(62, target, {text("smoke")});
    // An ended effect is either removed from the list or its slot is left null.
    EXPECT_TRUE(world_->particleEffects.empty() || !world_->particleEffects[0]);
    // An empty particles file is written back and reloaded, so later tests find no "smoke" type.
    testsupport::writeFile(root_ + "/mainmod/script/particles.ini", "");
    getModConfig().buildFileIndex();
    InfoHandler::loadParticleTypes();
}

TEST_F(OrdersTest, AddLightClampsTheColourAndFindsTheSlotsPart) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // The colour values 300 and -300 are held to 255 and -255, and the radius 400 to 255. The
    // shadow flag is 1, slot 9 is asked for, and the offsets come after.
    action(63, target, {num(300.0), num(-300.0), num(10.0), num(400.0), num(1.0), num(9.0), num(0.5), num(1.5),
                        num(-2.0)});
    ASSERT_EQ(target->attachedLights.size(), 1u);
    const DynamicLight& light = target->attachedLights[0];
    EXPECT_EQ(light.red, 255);
    EXPECT_EQ(light.green, -255);
    EXPECT_EQ(light.blue, 10);
    EXPECT_FLOAT_EQ(light.targetRadius, 255.0f);
    EXPECT_EQ(light.shadowFlag, 1);
    EXPECT_EQ(light.bodyPartId, -1); // no part holds slot 9: the actor itself
    EXPECT_FLOAT_EQ(light.offsetX, 0.5f);
    EXPECT_FLOAT_EQ(light.offsetY, 1.5f);
    EXPECT_FLOAT_EQ(light.heightOffset, -2.0f);
}

} // namespace
} // namespace catalogtest

namespace catalogtest {
namespace {

// The main content's named scripts run through the catalogue without an error box, and
// their messages (action 37) reach the screen.
TEST_F(OrdersTest, TheMainContentsNamedScriptsRunWithoutAnErrorBox) {
    std::filesystem::create_directories(root_ + "/mainmod/script");
    // The named scripts of the source tree's main content are copied into the test root, then
    // indexed and loaded.
    std::filesystem::copy_file(std::string(TALLOWFEN_SOURCE_DIR) + "/mainmod/script/scripts.ini",
                               root_ + "/mainmod/script/scripts.ini");
    getModConfig().buildFileIndex();
    InfoHandler::loadNamedScripts();
    Actor* marra = bot(1, 0.0f, 0.0f);
    // Each named script is run on a bot of id 1 that serves as the speaker.
    runScriptText(*marra, "marraGreets", nullptr);
    runScriptText(*marra, "ringAbbeyBell", nullptr);
    EXPECT_TRUE(shownErrorBoxes().empty());
    std::vector<std::string> shown;
    for (const View::TextMessage& message : view_->textMessages) shown.push_back(message.text);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "A bell tolls somewhere beneath the water."), shown.end());
    // The table is cleared so later tests do not inherit these scripts.
    namedScriptTable.clear();
}

} // namespace
} // namespace catalogtest
