// Actions 128-191 on one actor: items removed, counted, retyped and handed over, skills,
// health to a share of the maximum and random variables through the health loss, named
// scripts fed, removed, retyped and run on the actors around, brains' orders, physics
// settings and copies.
#include <algorithm>
#include <map>

#include <box2d/box2d.h>

#include "ScriptActions128to191Fixture.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "content/NamedScript.h"
#include "content/Race.h"
#include "content/Side.h"
#include "content/Skill.h"
#include "graphics/View.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptRuntime.h"

namespace catalogtest {
namespace {

// Adds to the shared fixture bots with known health, the view's floating texts and a recorder for
// texts run on actors; TearDown empties every table and global hook these tests fill, so a later
// test sees no leftover named scripts, skills, sides or a runner still writing into ranTexts_.
class ActorActions128 : public Actions128to191 {
protected:
    void SetUp() override {
        Actions128to191::SetUp();
        theView = view_; // the health loss shows its numbers in the game's view
    }
    void TearDown() override {
        theView = nullptr;
        scripthooks::setTextRunner(nullptr);
        namedScriptTable.clear();
        skillTable.clear();
        sideTable.clear();
        Actions128to191::TearDown();
    }
    // Race 1 is added only when absent, so many bots share one race; health 100 of a maximum of
    // 100 gives each health action a known starting point.
    Actor* bot(int32_t id, float x, float y, uint8_t side = 0) {
        if (!InfoHandler::getRace(1, false)) addRace(1, "Walker");
        Actor* actor = placed(id, ActorBot, x, y);
        actor->raceId = 1;
        actor->side = side;
        actor->setVariable(VarMaxHealthOverride, 100.0);
        actor->setVariable(VarHealth, 100.0);
        return actor;
    }
    const std::vector<FloatingText>& floating() const { return view_->floatingTexts[0]; }
    // Records every text run on an actor: "<actor>:<text>:<other>".
    std::vector<std::string> recordTexts() {
        // The vector is shared between the fixture and the runner's copy of the pointer, so the
        // fixture can still read it; each call replaces both the vector and the runner, which
        // drops earlier records.
        auto runs = std::make_shared<std::vector<std::string>>();
        ranTexts_ = runs;
        scripthooks::setTextRunner([runs](int32_t target, const std::string& text, int32_t other) {
            runs->push_back(std::to_string(target) + ":" + text + ":" + std::to_string(other));
            return true;
        });
        return {};
    }
    // Returns a copy, or an empty list when recordTexts was never called.
    std::vector<std::string> ranTexts() const { return ranTexts_ ? *ranTexts_ : std::vector<std::string>(); }
    std::shared_ptr<std::vector<std::string>> ranTexts_;
};

TEST_F(ActorActions128, RemovingAndSettingItemCounts) {
    Actor* target = placed(9, ActorObject, 0.0f, 0.0f);
    defineItem(3, "apple");
    struct Case {
        int32_t action, held, count, expected;
    };
    // Action 130 removes: 6 from 5 removes nothing, 5 leaves 0, 2 leaves 3, and 0 or -3 change
    // nothing; action 132 sets the count: 2 or 8 replace 5, 4 is set even with no slot held, and 0
    // leaves 5.
    const Case cases[] = {
        {130, 5, 6, 5}, {130, 5, 5, 0}, {130, 5, 2, 3}, {130, 5, 0, 5}, {130, 5, -3, 5},
        {132, 5, 5, 5}, {132, 5, 2, 2}, {132, 5, 8, 8}, {132, 0, 4, 4}, {132, 5, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.action) + " " + std::to_string(c.held) + " " + std::to_string(c.count));
        // The inventory is emptied per case so slots do not pile up; a held count of 0 means no
        // slot at all.
        target->inventory.clear();
        if (c.held > 0) addSlot(*target, 3, c.held);
        action(c.action, target, {text("apple"), num(c.count)});
        EXPECT_EQ(target->countItems(3), c.expected);
    }
    // Known names raise no error box; an unknown name raises one box per action, naming that
    // action.
    EXPECT_TRUE(shownErrorBoxes().empty());
    action(130, target, {text("pear"), num(1)});
    action(132, target, {text("pear"), num(1)});
    EXPECT_EQ(shownErrorBoxes(), (std::vector<std::string>{"ERROR: Script: removeBotItem: no such item: pear",
                                                              "ERROR: Script: setObjectItemCount: no such item: pear"}));
}

TEST_F(ActorActions128, ReplacingItemTypesAndHandingOver) {
    Actor* player = makePlayer(5.0f, 0.0f);
    Actor* target = placed(9, ActorObject, 0.0f, 0.0f);
    defineItem(3, "apple");
    defineItem(4, "pear");
    addSlot(*target, 3, 2);
    addSlot(*target, 3, 0);
    addSlot(*target, 4, 1);
    // Action 154 retypes the apple slots to pear: slot 0 (2 apples) becomes pear, slot 2 was
    // already pear.
    action(154, target, {text("apple"), text("pear")});
    EXPECT_EQ(target->inventory[0].itemTypeId, 4);
    EXPECT_EQ(target->inventory[1].itemTypeId, 3); // an empty slot keeps its type
    // An unknown new type leaves the slots as they are and shows one box, which unlike the others
    // ends in a newline.
    action(154, target, {text("apple"), text("plum")});
    ASSERT_EQ(shownErrorBoxes().size(), 1u);
    EXPECT_EQ(shownErrorBoxes()[0], "ERROR: Script: Give Item: no such item as plum\n");

    target->inventory[2].noDrop = 1;
    // Action 183 hands the target's items to the player: the 2 pears of slot 0 arrive and that
    // slot drops to 0.
    action(183, target);
    EXPECT_EQ(player->countItems(4), 2);
    EXPECT_EQ(target->inventory[0].count, 0);
    EXPECT_EQ(target->inventory[2].count, 1); // a no-drop slot stays
}

TEST_F(ActorActions128, HealthToAShareOfTheMaximum) {
    Actor* target = bot(9, 0.0f, 0.0f);
    // Action 185 takes a percentage of the maximum of 100; at 100 health is already there.
    action(185, target, {num(100.0)});
    EXPECT_EQ(target->getVariable(VarHealth), 100.0);
    EXPECT_TRUE(floating().empty()); // nothing at all

    // 50 percent gives 50, and the floating text shows the 50 lost.
    action(185, target, {num(50.0)});
    EXPECT_EQ(target->getVariable(VarHealth), 50.0);
    ASSERT_EQ(floating().size(), 1u);
    EXPECT_EQ(floating()[0].text, "50");

    action(185, target, {num(80.0)}); // up again: a healing
    EXPECT_EQ(target->getVariable(VarHealth), 80.0);
    EXPECT_EQ(floating().back().colour, 0xff00ff50u);
}

TEST_F(ActorActions128, RandomValuesIntoVariables) {
    Actor* target = bot(9, 0.0f, 0.0f);
    target->setVariable(VarMaxHealthOverride, 200.0);
    target->setVariable(VarHealth, 40.0);
    // A range of 150 to 150 yields exactly 150, below the maximum of 200, so nothing caps it.
    action(191, target, {text("health"), num(150.0), num(150.0)});
    EXPECT_EQ(target->getVariable(VarHealth), 150.0); // through the healing, not the setter
    ASSERT_FALSE(floating().empty());
    EXPECT_EQ(floating().back().colour, 0xff00ff50u);

    // The same seed before the expected draw and before the action makes the test expect the
    // action's first draw to equal randomDouble(2.0, 4.0).
    seedRandom(77);
    const double expected = randomDouble(2.0, 4.0);
    seedRandom(77);
    action(191, target, {text("luck"), num(2.0), num(4.0)});
    // A variable with no fixed id is looked up by its name.
    EXPECT_FLOAT_EQ(static_cast<float>(target->getVariable(getVariableIdentifier("luck"))), static_cast<float>(expected));
}

TEST_F(ActorActions128, FeedingRemovingAndRetypingNamedScripts) {
    Actor* target = placed(9, ActorObject, 0.0f, 0.0f);
    namedScriptTable["greet"] = NamedScript{"greet", "IF cond2() THEN act1()"};
    // A misspelt activation type adds no script and raises one error box.
    action(140, target, {text("greet"), text("Nevr"), num(2), num(1.0), num(2.0)});
    EXPECT_TRUE(target->mapScripts.empty());
    ASSERT_EQ(shownErrorBoxes().size(), 1u);
    EXPECT_EQ(shownErrorBoxes()[0], "feedScript: script activation type not found: Nevr");

    // A minimum of 0.0 and a maximum of -5.0 both end at 0.1.
    action(140, target, {text("greet"), text("Never"), num(2), num(0.0), num(-5.0)});
    ASSERT_EQ(target->mapScripts.size(), 1u);
    EXPECT_EQ(target->mapScripts[0].activationType, kActivationNever);
    EXPECT_EQ(target->mapScripts[0].runLimit, 2);
    EXPECT_EQ(target->mapScripts[0].minInterval, 0.1f); // raised, then the maximum to it
    EXPECT_EQ(target->mapScripts[0].maxInterval, 0.1f);

    MapScript script;
    // Four more scripts, door_open twice, all on use: with greet that makes five.
    for (const char* name : {"door_open", "door_shut", "door_open", "gate"}) {
        script.name = name;
        script.activationType = kActivationUse;
        target->mapScripts.push_back(script);
    }
    // Action 170 matches by prefix, so "door_" retypes both door_open copies and door_shut;
    // "Timed" is accepted, while "timed" on the next line is not.
    action(170, target, {text("door_"), text("Timed")});
    action(170, target, {text("gate"), text("timed")}); // misspelt: reported, nothing changes
    EXPECT_EQ(shownErrorBoxes().back(), "changeScriptActivationType: script activation type not found: timed");
    std::map<std::string, int32_t> types;
    for (const MapScript& s : target->mapScripts) types[s.name] = s.activationType;
    EXPECT_EQ(types["door_shut"], kActivationTimed);
    EXPECT_EQ(types["door_open"], kActivationTimed);
    EXPECT_EQ(types["gate"], kActivationUse);

    action(147, target, {text("door")}); // no script has the whole name
    EXPECT_EQ(target->mapScripts.size(), 5u);
    // Action 147 removes by the whole name, here both door_open copies: 5 become 3.
    action(147, target, {text("door_open")});
    EXPECT_EQ(target->mapScripts.size(), 3u);
}

TEST_F(ActorActions128, TextsRunOnTheActorsAroundAndOnTheTarget) {
    Actor* target = bot(9, 0.0f, 0.0f);
    bot(11, 1.0f, 0.0f);
    placed(12, ActorObject, 0.0f, 1.0f);
    placed(13, ActorItem, -1.0f, 0.0f);
    bot(14, 30.0f, 0.0f); // beyond the radius
    Actor* caller = placed(15, ActorObject, 50.0f, 50.0f);
    recordTexts();
    // Action 177 gets a radius of 5, the text and three flags; flags 1,0,1 reach bot 11 and item
    // 13, with the target's id 9 as the other actor, and neither the target nor bot 14 at 30 runs
    // it.
    action(177, target, {num(5.0), text("IF x THEN y"), num(1), num(0), num(1)});
    EXPECT_EQ(ranTexts(), (std::vector<std::string>{"11:IF x THEN y:9", "13:IF x THEN y:9"}));
    recordTexts();
    // Flags 0,1,0 reach only the object 12.
    action(177, target, {num(5.0), text("t"), num(0), num(1), num(0)});
    EXPECT_EQ(ranTexts(), (std::vector<std::string>{"12:t:9"}));
    recordTexts();
    // Action 182 runs the text on the target with the caller's id 15 as the other actor.
    action(182, target, {text("named")}, caller);
    EXPECT_EQ(ranTexts(), (std::vector<std::string>{"9:named:15"}));
}

TEST_F(ActorActions128, BrainOrders) {
    Actor* target = bot(9, 0.0f, 0.0f, 1);
    Brain* brain = target->getBrain();
    ASSERT_NE(brain, nullptr);
    Actor* friendBot = bot(10, 2.0f, 0.0f, 1);
    Actor* enemy = bot(11, 4.0f, 0.0f, 2);
    bot(12, 3.0f, 0.0f, 2)->setVariable(VarHealth, 0.0); // nearer, but dead
    // A relation of -0.5 to side 2 makes both side-2 bots enemies, and the bot on side 1 stays a
    // friend.
    target->setRelationToSide(2, false, -0.5);
    (void)friendBot;
    // Action 141 with radius 10 orders one melee attack on the nearest living enemy: bot 12 is
    // nearer at 3 but has no health, so bot 11 at 4 is chosen.
    action(141, target, {num(10.0)});
    ASSERT_EQ(brain->tasks.size(), 1u);
    EXPECT_EQ(brain->tasks[0].type, TaskAttackMelee);
    EXPECT_EQ(brain->tasks[0].targetId, enemy->id);

    action(169, target, {num(0)});
    EXPECT_EQ(brain->scanWhileBusy, 0);

    // Action 145 with 0 makes the target the session's use target.
    action(145, target, {num(0)});
    EXPECT_EQ(getSinglePlayer().useTargetId, 9);

    // Action 171 makes the target the player.
    action(171, target);
    EXPECT_EQ(getSinglePlayer().playerId, 9);

    Actor* object = placed(20, ActorObject, 0.0f, 0.0f);
    action(171, object); // no brain: nothing, and nothing read
    action(141, object, {num(10.0)});
    // The object, which has no brain, left playerId at 9 and added no task.
    EXPECT_EQ(getSinglePlayer().playerId, 9);
}

TEST_F(ActorActions128, SideWithItsRelations) {
    Side first;
    first.name = "villagers";
    first.relations = {0.0f, 0.2f, -0.3f};
    Side second;
    second.id = 1;
    second.name = "bandits";
    second.relations = {-0.5f, 0.25f, 0.0f};
    sideTable = {first, second};
    Actor* target = bot(9, 0.0f, 0.0f);
    // Action 146 finds the side by name, sets its index and copies that side's relations: -0.5 to
    // side 0, 0.25 to side 1.
    action(146, target, {text("bandits")});
    EXPECT_EQ(target->side, 1);
    EXPECT_EQ(target->getRelationToSide(0), -0.5);
    EXPECT_EQ(target->getRelationToSide(1), 0.25);
    // An unknown name falls back to side 0 with the first side's relations; -0.3 is stored as a
    // float, hence the float comparison.
    action(146, target, {text("nobody")});
    EXPECT_EQ(target->side, 0);
    EXPECT_FLOAT_EQ(static_cast<float>(target->getRelationToSide(2)), -0.3f);
}

TEST_F(ActorActions128, HarmlessActorsAndInvulnerability) {
    Actor* player = makePlayer(9.0f, 9.0f);
    Actor* target = bot(9, 0.0f, 0.0f);
    bot(10, 1.0f, 0.0f);
    // Action 174 with flag 1 adds an id once: the repeat adds no second 10, an unknown 44 is
    // skipped and -1 stands for the player.
    action(174, target, {num(10), num(1)});
    action(174, target, {num(10), num(1)});
    action(174, target, {num(44), num(1)}); // no such actor: nothing added
    action(174, target, {num(-1), num(1)}); // the player's id
    EXPECT_EQ(target->harmlessActors, (std::vector<int32_t>{10, player->id}));
    target->harmlessActors.push_back(44);
    action(174, target, {num(44), num(0)}); // removed whether or not it exists
    action(174, target, {num(10), num(0)});
    EXPECT_EQ(target->harmlessActors, (std::vector<int32_t>{player->id}));

    // Action 128 makes a bot invulnerable, while the object stays at 0.
    action(128, target, {num(1)});
    EXPECT_EQ(target->invulnerable, 1);
    Actor* object = placed(20, ActorObject, 0.0f, 0.0f);
    action(128, object, {num(1)});
    EXPECT_EQ(object->invulnerable, 0);
}

TEST_F(ActorActions128, PhysicsSettingsFollowedByTheRebuild) {
    Actor* target = bodied(9, 0.0f, 0.0f);
    // Action 179 sets the shape, draggability, density and damping and rebuilds the body, so the
    // new body already carries a linear damping of 0.25.
    action(179, target, {num(1), num(2.0), num(0.5), num(0), num(3.0), num(0.25), num(0.7)});
    EXPECT_EQ(target->shapeKind, ShapeRectangle);
    EXPECT_EQ(target->draggable, 0);
    EXPECT_EQ(target->damping, 0.25f);
    EXPECT_EQ(target->density, 3.0f);
    ASSERT_NE(target->body, nullptr);
    EXPECT_EQ(target->body->GetLinearDamping(), 0.25f);

    // Action 159 with 0 fixes the body's rotation; 1 frees it.
    action(159, target, {num(0)});
    EXPECT_TRUE(target->body->IsFixedRotation());
    action(159, target, {num(1)});
    EXPECT_FALSE(target->body->IsFixedRotation());

    // Action 160 switches the movement axis on and stores 90 degrees in radians.
    action(160, target, {num(1), num(90.0)});
    EXPECT_EQ(target->movementAxisOn, 1);
    EXPECT_FLOAT_EQ(target->movementAxisAngle, static_cast<float>(90 * 0.017453293005625408));

    // Action 157 changes the damping of the existing body.
    action(157, target, {num(4.0)});
    EXPECT_EQ(target->body->GetLinearDamping(), 4.0f);

    // Action 134 takes the actor out of physics.
    action(134, target);
    EXPECT_EQ(target->body, nullptr);
}

TEST_F(ActorActions128, CopiesOfTheTarget) {
    Actor* target = bodied(9, 1.0f, 2.0f);
    Actor* partner = bodied(10, 4.0f, 2.0f);
    Actor* place = placed(11, ActorObject, 7.0f, 8.0f);
    target->name = "statue";
    WaitingScript waiting;
    target->waitingScripts.push_back(waiting);
    // Action 142 joins the target to actor 10, leaving the partner one no-collision record.
    action(142, target, {num(10)});
    // Action 166 copies the target to actor 11's place; the target is passed as the running
    // script's owner.
    action(166, target, {num(11)}, nullptr, target);
    Actor* copy = nullptr;
    // The copy is the other actor carrying the target's name.
    for (Actor* actor : world_->actors)
        if (actor && actor != target && actor->name == "statue") copy = actor;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->x, place->x);
    EXPECT_EQ(copy->y, place->y);
    EXPECT_TRUE(copy->waitingScripts.empty()); // the running script's owner is the target
    EXPECT_TRUE(copy->joints.empty());
    EXPECT_EQ(records(*partner, JointNoCollision).size(), 1u); // the original's joint only
    EXPECT_EQ(target->waitingScripts.size(), 1u);
}

TEST_F(ActorActions128, NoCopyWhenTheWorldIsFull) {
    Actor* target = placed(9, ActorObject, 1.0f, 2.0f);
    target->name = "statue";
    // The highest id taken and no id given back: the world refuses the new actor and
    // nothing is copied.
    ASSERT_NE(make(World::kMaxActorId, ActorObject), nullptr);
    // With no ids to give back, the world has none left to hand out.
    world_->freeActorIds.clear();
    size_t before = 0;
    for (Actor* actor : world_->actors) before += actor ? 1 : 0;
    // Action 166 with -1 then adds no actor.
    action(166, target, {num(-1)});
    size_t after = 0;
    for (Actor* actor : world_->actors) after += actor ? 1 : 0;
    EXPECT_EQ(after, before);
}

// The death of a bot leaves a timed script that runs action 134 once the race's
// moveAfterDeathTime has passed: the corpse then drops out of physics.
TEST_F(ActorActions128, ACorpseLeavesPhysicsAfterItsRacesTime) {
    Actor* victim = bot(9, 0.0f, 0.0f);
    // The race's wait after death is 2 seconds.
    raceTable[1].moveAfterDeathTime = 2.0f;
    victim->makeCircleShape(0.5f, 0.5f);
    ActorRecreatePhysics(victim);
    ASSERT_NE(victim->body, nullptr);
    HealthChange change;
    change.amount = 500.0;
    // 500 damage against 100 health brings health to 0 and kills the bot.
    ActorReduceHealth(*victim, nullptr, change);
    ASSERT_EQ(victim->getVariable(VarHealth), 0.0);
    const int32_t id = victim->id;

    // 1.5 seconds is less than the 2 seconds, so the timed script must not run yet.
    victim->runScripts(1.5f, -1);
    victim = world_->getActor(id);
    ASSERT_NE(victim, nullptr);
    EXPECT_NE(victim->shapeKind, ShapeNone); // still moving after 1.5 s
    // Four more steps of 0.5 seconds bring the total to 3.5 seconds, past the 2; the actor is
    // looked up again by id at each step.
    for (int step = 0; step < 4; ++step) world_->getActor(id)->runScripts(0.5f, -1);
    victim = world_->getActor(id);
    ASSERT_NE(victim, nullptr);
    EXPECT_EQ(victim->shapeKind, ShapeNone);
    EXPECT_EQ(victim->body, nullptr);
}

} // namespace
} // namespace catalogtest
