// The target's own state: identity and flags, following and the player's party, poison,
// health and mana in percent, the brain's attack and idle state, skills, hostility
// toward the player, speed, facing and animations.
#include <cmath>

#include "ScriptConditionsFixture.h"
#include "combat/Brain.h"

namespace catalogtest {
namespace {

class ScriptConditionsActorTest : public ScriptConditionsFixture {};

TEST_F(ScriptConditionsActorTest, IdentityFlagsAndExistence) {
    Actor* object = placed(3, ActorObject, 0.0f, 0.0f);
    Actor* speaker = bot(4, 2.0f, 0.0f);
    speaker->speechLines.push_back(SpeechLine{"Hello.", 0.0f, 0});
    Actor* hidden = placed(5, ActorObject, 3.0f, 0.0f);
    hidden->setHidden(true);
    hidden->addTag("reed");
    // The actor in slot 6 is a bot, used by condition 109 as the dead one.
    bot(6, 4.0f, 0.0f, 0, 0.0); // dead
    // Before a player exists, 15 is false even though a caller is given.
    EXPECT_FALSE(condition(15, object, {}, object)); // no player yet
    Actor* player = makePlayer(9.0f, 9.0f);
    // Conditions 3 and 15 test the player: 3 checks the target, 15 checks the caller. Condition 19
    // only asks whether an actor fills the slot, hidden or not; -1 is not read as the player.
    // Condition 109 needs a living bot in the given slot.
    const struct {
        const char* what;
        int32_t id;
        Actor* target;
        Params parameters;
        Actor* caller;
        bool expected;
    } cases[] = {
        {"3 the player", 3, player, {}, nullptr, true},
        {"3 another", 3, object, {}, player, false},
        {"9 hidden", 9, hidden, {}, nullptr, true},
        {"9 shown", 9, object, {}, nullptr, false},
        {"13 tagged (hidden does not matter)", 13, hidden, {text("reed")}, nullptr, true},
        {"13 exact", 13, hidden, {text("Reed")}, nullptr, false},
        {"15 the player called", 15, object, {}, player, true},
        {"15 another called", 15, object, {}, speaker, false},
        {"15 nobody called", 15, object, {}, nullptr, false},
        {"19 a hidden actor exists", 19, object, {num(5)}, nullptr, true},
        {"19 no stand-in for the player", 19, object, {num(-1)}, nullptr, false},
        {"19 an empty slot", 19, object, {num(7)}, nullptr, false},
        {"28 speaking", 28, speaker, {}, nullptr, true},
        {"28 silent", 28, object, {}, nullptr, false},
        {"109 a living bot", 109, object, {num(4)}, nullptr, true},
        {"109 a dead bot", 109, object, {num(6)}, nullptr, false},
        {"109 not a bot", 109, object, {num(3)}, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(condition(c.id, c.target, c.parameters, c.caller), c.expected);
    }
    // In editor mode there is no player: the target is not the player then.
    world_->editorFlag = 1;
    EXPECT_FALSE(condition(3, player));
    EXPECT_FALSE(condition(15, object, {}, player));
    world_->editorFlag = 0;
}

TEST_F(ScriptConditionsActorTest, FollowingAndThePlayersPartyWithPoison) {
    addRace(0, "Folk");
    Actor* player = makePlayer();
    Actor* marra = bot(3, 1.0f, 0.0f);
    marra->setName("Marra");
    Actor* heron = bot(4, 2.0f, 0.0f);
    Actor* stranger = bot(5, 3.0f, 0.0f);
    stranger->setName("Tom");
    marra->getBrain()->setLeader(kPlayerId);
    heron->getBrain()->setLeader(kPlayerId); // shows its race's name
    // The stranger follows Marra, not the player, so it is outside the player's party.
    stranger->getBrain()->setLeader(3);
    Actor* object = placed(6, ActorObject, 0.0f, 5.0f);
    const struct {
        const char* what;
        int32_t id;
        Actor* target;
        Params parameters;
        bool expected;
    } cases[] = {
        {"20 follows the player", 20, marra, {num(0)}, true},
        {"20 follows another", 20, stranger, {num(3)}, true},
        {"20 not that one", 20, stranger, {num(0)}, false},
        {"20 a leader that is gone", 20, marra, {num(99)}, false},
        {"20 not a bot", 20, object, {num(0)}, false},
        {"21 a follower's name, case ignored", 21, object, {text("marra")}, true},
        {"21 by race", 21, object, {text("FOLK")}, true},
        {"21 not the player's follower", 21, object, {text("Tom")}, false},
        {"83 nobody poisoned", 83, object, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(condition(c.id, c.target, c.parameters), c.expected);
    }
    // Only a non-party bot is poisoned, so 83 and 84 stay false while 85, which tests the target
    // itself, is true.
    stranger->addPoison(5.0f, -1, 1.0);
    EXPECT_FALSE(condition(83, object)); // not a follower of the player
    EXPECT_FALSE(condition(84, object));
    EXPECT_TRUE(condition(85, stranger));
    // A poisoned follower is enough for 83; 84 looks only at the player.
    heron->addPoison(5.0f, -1, 1.0);
    EXPECT_TRUE(condition(83, object));
    EXPECT_FALSE(condition(84, object));
    heron->clearPoison();
    // With only the player poisoned, both 83 and 84 hold. 85 on the unpoisoned object is false.
    player->addPoison(5.0f, -1, 1.0);
    EXPECT_TRUE(condition(83, object));
    EXPECT_TRUE(condition(84, object));
    EXPECT_FALSE(condition(85, object));
}

TEST_F(ScriptConditionsActorTest, HealthAndManaPercentages) {
    addRace(0, "Folk").defaultMana = 50.0f;
    Actor* target = bot(3, 0.0f, 0.0f);
    target->setVariable(VarMaxHealthOverride, 200.0);
    target->setVariable(VarHealth, 101.0); // 50.5 %, rounded up to 51
    target->setVariable(VarMana, 20.0);    // 40 %
    Actor* object = placed(4, ActorObject, 0.0f, 0.0f);
    object->raceId = -1;
    const struct {
        int32_t id;
        Actor* target;
        double p;
        bool expected;
    } cases[] = {
        {93, target, 51.0, false}, {93, target, 51.01, true}, {93, target, 50.9, false},
        {93, object, -100.0, true}, // not a bot
        {110, target, 40.0, false}, {110, target, 40.01, true},
        {110, object, -5.0, true}, // no race: no mana pool
        {110, object, 0.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.p));
        EXPECT_EQ(condition(c.id, c.target, {num(c.p)}), c.expected);
    }
}

TEST_F(ScriptConditionsActorTest, BrainStateSkillsAndHostilityTowardThePlayer) {
    Actor* target = bot(3, 0.0f, 0.0f);
    Actor* enemy = bot(4, 3.0f, 0.0f);
    Actor* object = placed(5, ActorObject, 0.0f, 0.0f);
    ActorSkill bash;
    bash.name = "Bash";
    target->skills.push_back(bash);
    object->skills.push_back(bash);
    EXPECT_FALSE(condition(25, target)); // no player
    Actor* player = makePlayer(9.0f, 0.0f);
    player->side = 1;
    EXPECT_TRUE(condition(209, target));
    EXPECT_FALSE(condition(94, target));
    // A melee attack on a living enemy makes 94 true and ends the idle state tested by 209.
    target->getBrain()->addTask(TaskAttackMelee, enemy, 0.0f, 0.0f, 0.0f, false);
    EXPECT_TRUE(condition(94, target));
    EXPECT_FALSE(condition(209, target));
    enemy->setVariable(VarHealth, 0.0); // a dead target is no live attack
    EXPECT_FALSE(condition(94, target));
    target->getBrain()->clearTasks();
    // A look-around task still counts as idle for 209.
    target->getBrain()->addTask(TaskLookAround, nullptr, 0.0f, 0.0f, 2.0f, false);
    EXPECT_TRUE(condition(209, target));
    EXPECT_FALSE(condition(209, object));
    EXPECT_FALSE(condition(94, object));

    // Skill names match case-sensitively.
    EXPECT_TRUE(condition(22, target, {text("Bash")}));
    EXPECT_FALSE(condition(22, target, {text("bash")}));
    EXPECT_FALSE(condition(22, object, {text("Bash")})); // not a bot

    EXPECT_FALSE(condition(25, target));
    // Before this relation is set, 25 is false; a relation of just -0.1 toward the player's side
    // is enough to make it hostile.
    target->setRelationToSide(1, false, -0.1);
    EXPECT_TRUE(condition(25, target));
    object->setRelationToSide(1, false, -1.0);
    EXPECT_FALSE(condition(25, object)); // not a bot
}

TEST_F(ScriptConditionsActorTest, SpeedFacingAndAnimations) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    // The speed is 5 for a velocity of (3, 4). Condition 26 is true only above 5, so 5.001 passes
    // and 5.0 does not.
    target->setVelocity(3.0, 4.0);
    EXPECT_FALSE(condition(26, target, {num(5.0)}));
    EXPECT_TRUE(condition(26, target, {num(5.001)}));

    const float quarter = static_cast<float>(M_PI / 2.0);
    const struct {
        const char* what;
        float angle;
        double direction, width;
        // The cases show an angle of -π/2 facing direction 90, with half the width allowed each
        // side: 99.9 is inside 10 and 100.5 is outside. A negative width acts like its size, and
        // 450 wraps to 90. An angle of -π matches 175 across ±180.
        bool expected;
    } facing[] = {
        {"straight on", -quarter, 90.0, 20.0, true},
        {"just inside half the width", -quarter, 99.9, 20.0, true},
        {"just outside", -quarter, 100.5, 20.0, false},
        {"a negative width", -quarter, 80.5, -20.0, true},
        {"a direction past a full turn", -quarter, 450.0, 2.0, true},
        {"across the half turn", static_cast<float>(-M_PI), 175.0, 20.0, true},
        {"a width of 0 needs the exact direction", 0.0f, 1.0, 0.0, false},
    };
    for (const auto& c : facing) {
        SCOPED_TRACE(c.what);
        target->angle = c.angle;
        EXPECT_EQ(condition(132, target, {num(c.direction), num(c.width)}), c.expected);
    }

    // Condition 2 needs the given animation to be playing with non-zero power. Index 0 is not
    // playing, index 2 has power 0, and index 7 is past the three animations.
    target->animations.resize(3);
    target->animations[1].playing = 1;
    target->animations[2].playing = 1;
    target->animations[2].power = 0.0f;
    EXPECT_TRUE(condition(2, target, {num(1)}));
    EXPECT_FALSE(condition(2, target, {num(0)}));
    EXPECT_FALSE(condition(2, target, {num(2)}));
    EXPECT_FALSE(condition(2, target, {num(7)}));
}

} // namespace
} // namespace catalogtest
