// Actions 128-191 on skills, idle pauses, evading, camera shakes and path nodes: the skill
// actor is the target when it is a bot and the player otherwise; combat skills are queued
// for the next attack, others used at once.
#include "ScriptActions128to191Fixture.h"
#include "combat/Brain.h"
#include "content/Race.h"
#include "content/Skill.h"
#include "singleplayer/SinglePlayer.h"

namespace catalogtest {
namespace {

// Skills go into the shared skillTable, which TearDown empties so that no skill reaches later
// tests.
class SkillActions128 : public Actions128to191 {
protected:
    void TearDown() override {
        skillTable.clear();
        Actions128to191::TearDown();
    }
    // Makes a bot of race 1 with 100 health, adding race 1 as Walker only if it does not exist
    // yet.
    Actor* bot(int32_t id, float x, float y) {
        if (!InfoHandler::getRace(1, false)) addRace(1, "Walker");
        Actor* actor = placed(id, ActorBot, x, y);
        actor->raceId = 1;
        actor->setVariable(VarHealth, 100.0);
        return actor;
    }
    void defineSkill(const std::string& name, bool noncombat) {
        Skill skill;
        skill.name = name;
        skill.noncombat = noncombat;
        skillTable.push_back(skill);
    }
};

// Action 135 queues a combat skill on the skill actor's brain. That actor is the target itself
// when it is a bot and the player otherwise, and an unknown name shows one error box.
TEST_F(SkillActions128, CombatSkillsQueuedOnTheSkillActor) {
    defineSkill("Cleave", false);
    Actor* player = makePlayer(5.0f, 5.0f);
    Actor* target = bot(9, 0.0f, 0.0f);
    Actor* object = placed(12, ActorObject, 1.0f, 1.0f);
    action(135, target, {text("Cleave")});
    EXPECT_EQ(target->getBrain()->peekQueuedSkill(), "Cleave");
    action(135, object, {text("Cleave")}); // an object's skill actor is the player
    EXPECT_EQ(player->getBrain()->peekQueuedSkill(), "Cleave");
    action(135, target, {text("Cleve")});
    ASSERT_EQ(shownErrorBoxes().size(), 1u);
    EXPECT_EQ(shownErrorBoxes()[0], "activateSkill: Skill not found: Cleve");

    // With playerId -1 an object has no skill actor, so even an unknown name shows no box.
    getSinglePlayer().playerId = -1; // no player: an object has no skill actor
    shownErrorBoxes().clear();
    action(135, object, {text("Cleve")});
    EXPECT_TRUE(shownErrorBoxes().empty());
}

// Action 133 keeps the longer of the old and new pause. Action 168 leaves the brain with one evade
// task holding the actor id, 6 and 2, and the melee task is gone. Action 143 caps the shake radius
// at 10000, and a negative time ends as 0.
TEST_F(SkillActions128, IdlePausesEvadingShakesAndPathNodes) {
    Actor* target = bot(9, 0.0f, 0.0f);
    Actor* other = bot(10, 3.0f, 0.0f);
    InfoHandler::getRace(1, false)->moveSpeed = 1.0f; // a walker with a body can evade
    target->makeCircleShape(0.5f, 0.5f);
    ActorRecreatePhysics(target);
    Brain* brain = target->getBrain();
    ASSERT_NE(brain, nullptr);
    action(133, target, {num(4.5)});
    EXPECT_EQ(brain->pause, 4.5f);
    action(133, target, {num(2.0)}); // only ever lengthened
    EXPECT_EQ(brain->pause, 4.5f);

    brain->addTask(TaskAttackMelee, other, 0.0f, 0.0f, 0.0f, false);
    action(168, target, {num(10), num(6.0), num(2.0)});
    ASSERT_EQ(brain->tasks.size(), 1u);
    EXPECT_EQ(brain->tasks[0].type, TaskEvadeActor);
    EXPECT_EQ(brain->tasks[0].targetId, 10);
    EXPECT_EQ(brain->tasks[0].x, 6.0f);
    EXPECT_EQ(brain->tasks[0].param, 2.0f);

    action(143, target, {num(20000.0), num(3.0), num(-1.0)});
    EXPECT_EQ(target->shakeRadius, 10000.0f);
    EXPECT_EQ(target->shakeStrength, 3.0f);
    EXPECT_EQ(target->shakeTimeLeft, 0.0f);
}

// Action 176 does nothing without a player. Otherwise it wields each stack whose item has a wield
// slot and whose count is above 0, so the apple with no slot and the sword stack of 0 stay
// unwielded.
TEST_F(SkillActions128, WieldingEveryWieldableStack) {
    defineItem(3, "apple");
    defineItem(4, "sword").wieldSlot = {1};
    defineItem(5, "shield").wieldSlot = {2};
    Actor* target = placed(9, ActorBot, 0.0f, 0.0f);
    const int32_t apple = addSlot(*target, 3, 1);
    const int32_t emptySword = addSlot(*target, 4, 0);
    const int32_t sword = addSlot(*target, 4, 1);
    const int32_t shield = addSlot(*target, 5, 1);
    action(176, target); // no player: nothing
    EXPECT_FALSE(target->inventory[static_cast<size_t>(sword)].wielded);
    makePlayer(5.0f, 5.0f);
    action(176, target);
    EXPECT_FALSE(target->inventory[static_cast<size_t>(apple)].wielded);
    EXPECT_FALSE(target->inventory[static_cast<size_t>(emptySword)].wielded);
    EXPECT_TRUE(target->inventory[static_cast<size_t>(sword)].wielded);
    EXPECT_TRUE(target->inventory[static_cast<size_t>(shield)].wielded);
}

// Action 178 adds exactly one path node at the target's position plus the offset: (3 + 1.5, 4 - 2)
// = (4.5, 2).
TEST_F(SkillActions128, PathNodeBesideTheTargetAndDroppingEverything) {
    Actor* target = placed(9, ActorObject, 3.0f, 4.0f);
    world_->pathFinder.newPaths({{0.0, 0.0}}, 1);
    const int32_t before = world_->pathFinder.used;
    action(178, target, {num(1.5), num(-2.0)});
    ASSERT_EQ(world_->pathFinder.used, before + 1);
    const PathNode& node = world_->pathFinder.nodes[static_cast<size_t>(before)];
    EXPECT_EQ(node.x, 4.5f);
    EXPECT_EQ(node.y, 2.0f);

    defineItem(3, "apple");
    Actor* bag = placed(10, ActorBot, 0.0f, 0.0f);
    addSlot(*bag, 3, 2);
    // Action 184 drops the whole stack of 2, leaving none of item 3 on the bot.
    action(184, bag);
    EXPECT_EQ(bag->countItems(3), 0);
}

} // namespace
} // namespace catalogtest
