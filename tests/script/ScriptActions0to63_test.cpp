// Actions 0-63, the shared rules and the world-changing groups: how many parameters each
// id reads, guards that read nothing, harm around the target with sparing, removal
// refusals, impulses and timed forces, and the creation of objects, items and bots
// (markers, free points, sides, refused ids, the "no such" messages).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ScriptActions0to63Fixture.h"
#include "combat/ScriptItems.h"
#include "actor/ObjectFile.h"
#include "actor/ActorTemplates.h"
#include "content/ObjectCache.h"
#include "engine/Profiler.h"

namespace catalogtest {
namespace {

// ---- common rules ----

TEST_F(ActionsTest, EveryIdReadsExactlyItsParametersAndTheUnlistedOnesReadNone) {
    // Guards all met: a bot target with a brain, a player, a caller.
    Actor* player = makePlayer(20.0f, 20.0f);
    // The target is a bot at the origin and the caller is a bot at (30, 30), so the caller falls
    // outside any radius that zeros can produce.
    Actor* target = bot(1, 0.0f, 0.0f);
    Actor* caller = bot(2, 30.0f, 30.0f);
    ASSERT_NE(target->getBrain(), nullptr);
    ASSERT_NE(player->getBrain(), nullptr);
    // Pairs each action id with the number of script parameters that id is expected to consume, as
    // read back from the parameter cursor.
    struct Case {
        int32_t id;
        int32_t reads;
    };
    // The table covers ids 0 through 63 in order. An id listed with 0 reads no parameter even when
    // every guard is met.
    const Case cases[] = {
        {0, 3},  {1, 0},  {2, 3},  {3, 4},  {4, 3},  {5, 1},  {6, 4},  {7, 1},  {8, 3},  {9, 4},  {10, 2},
        {11, 5}, {12, 4}, {13, 3}, {14, 5}, {15, 1}, {16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 0}, {21, 1},
        {22, 0}, {23, 0}, {24, 3}, {25, 1}, {26, 1}, {27, 1}, {28, 1}, {29, 2}, {30, 1}, {31, 1}, {32, 6},
        {33, 2}, {34, 1}, {35, 2}, {36, 1}, {37, 1}, {38, 3}, {39, 1}, {40, 0}, {41, 1}, {42, 6}, {43, 1},
        {44, 2}, {45, 2}, {46, 0}, {47, 0}, {48, 0}, {49, 0}, {50, 0}, {51, 0}, {52, 0}, {53, 0}, {54, 0},
        {55, 0}, {56, 0}, {57, 0}, {58, 1}, {59, 1}, {60, 1}, {61, 2}, {62, 1}, {63, 9},
    };
    // Zeros everywhere: no name resolves, no amount hurts, every actor id is the player.
    const Params many(12, num(0.0));
    // The same twelve zero parameters serve every id. A reads count of up to 9 (id 63) therefore
    // never runs past the end of the list.
    for (const Case& c : cases) {
        scriptNestingGuard = true; // every action with a target clears it
        action(c.id, target, many, caller);
        // The cursor after the call is compared with the table. An action that read one parameter
        // too many or too few would fail here under its own id.
        EXPECT_EQ(getScriptParameterCursor(), c.reads) << "action " << c.id;
        EXPECT_FALSE(scriptNestingGuard) << "action " << c.id;
    }
}

// Each guard that fails must leave the parameter cursor at 0 and the world untouched. An action
// that reads its parameters before it checks its guard would fail this test.
TEST_F(ActionsTest, AFailedGuardReadsNothingAndChangesNothing) {
    Actor* object = placed(1, ActorObject, 0.0f, 0.0f);
    Actor* brainlessBot = bot(2, 1.0f, 0.0f);
    // The brain is deleted and the pointer set to null, so this bot fails any guard that needs a
    // brain while still being of bot type.
    delete brainlessBot->aiBrain;
    brainlessBot->aiBrain = nullptr;
    Actor* other = bot(3, 2.0f, 0.0f);
    // The parameters are 3.0 rather than zeros. An action that ran despite a failed guard would
    // then leave a visible change, such as experience points or a use target.
    const Params many(12, num(3.0));
    // Without a player.
    for (int32_t id : {22, 29, 31, 34, 35, 36}) {
        // No player exists yet, because makePlayer is only called further down. Every id in this
        // list therefore hits its player guard.
        action(id, other, many);
        EXPECT_EQ(getScriptParameterCursor(), 0) << "action " << id;
    }
    // Together these three checks show that none of the player-guarded ids changed experience, the
    // player's use target, or the world map flag.
    EXPECT_EQ(other->getVariable(VarExperiencePoints), 0.0);
    EXPECT_EQ(getSinglePlayer().useTargetId, -1);
    EXPECT_FALSE(getSinglePlayer().worldMapOpen);
    // Targets without a brain, and (39, 40) targets that are not bots.
    makePlayer(10.0f, 10.0f);
    // From here on a player exists, so only the brain guard, or for 39 the bot-type guard, can
    // stop these ids.
    for (Actor* target : {object, brainlessBot}) {
        for (int32_t id : {14, 15, 20, 21, 27, 28, 29, 33, 39}) {
            action(id, target, many);
            EXPECT_EQ(getScriptParameterCursor(), 0) << "action " << id;
        }
    }
    // Id 40 is tried on the object alone. Its guard is checked through the conversation state,
    // which must stay unset.
    action(40, object);
    EXPECT_FALSE(getSinglePlayer().isInConversation());
}

// All 64 ids are called with a null target and a caller. The parameters mix numbers and text so
// that any id, whatever it expects, would find something to read.
TEST_F(ActionsTest, ANullTargetDoesNothingForEveryId) {
    Actor* caller = bot(1, 0.0f, 0.0f);
    for (int32_t id = 0; id < 64; ++id) {
        action(id, nullptr, {num(5.0), text("x"), num(1.0)}, caller);
        EXPECT_EQ(getScriptParameterCursor(), 0) << "action " << id;
    }
    // The caller still has its starting health of 100. Actions that harm around a point did not
    // fall back to the caller when the target was missing.
    EXPECT_EQ(caller->getVariable(VarHealth), 100.0);
}

// ---- 0: harm around the target ----

TEST_F(ActionsTest, HurtBotsAroundSparesOnlyFriendsOfACaller) {
    // Each case lists which of the five actors lose health. Actor ids stand for target 1, caller
    // 2, friend 3, foe 4 and the far bot 5.
    struct Case {
        const char* what;
        bool spare;
        bool withCaller;
        bool botTarget;
        std::vector<int32_t> hurt; // of target 1, caller 2, friend 3, foe 4, far 5
    };
    // In the last case the target is an object, so id 1 can never appear in the hurt list. The
    // loop below only counts bots.
    const Case cases[] = {
        {"flag off: the caller too", false, true, true, {1, 2, 3, 4}},
        {"flag on: caller left out, friend spared", true, true, true, {1, 4}},
        // Without a caller there is no side to be friends with: nobody is spared.
        {"flag on without a caller", true, false, true, {1, 2, 3, 4}},
        {"flag on, an object target: the caller left out, none spared", true, true, false, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshWorld();
        // The last argument of bot gives each actor its own number, so setRelationToSide below can
        // refer to the caller as 2 and the friend as 3.
        Actor* target = c.botTarget ? bot(1, 0.0f, 0.0f, 1) : placed(1, ActorObject, 0.0f, 0.0f);
        Actor* caller = bot(2, 1.0f, 0.0f, 2);
        Actor* friendly = bot(3, 0.0f, 2.0f, 3);
        // The foe stands 3 units from the target, inside the radius of 5. The far bot stands 30
        // units away, outside it, so it never appears in any hurt list.
        bot(4, -3.0f, 0.0f, 4);
        bot(5, 30.0f, 0.0f, 5);
        // Friend and caller are given relation 1.0 toward each other's side. This makes the friend
        // someone the caller's side would spare.
        friendly->setRelationToSide(2, false, 1.0);
        caller->setRelationToSide(3, false, 1.0);
        // The parameters are radius 5, harm 10 and the spare flag. Whether a caller is passed
        // decides whether there is a side to spare at all.
        action(0, target, {num(5.0), num(10.0), num(c.spare ? 1.0 : 0.0)}, c.withCaller ? caller : nullptr);
        std::vector<int32_t> hurt;
        // Only bots whose health dropped below 100 are counted. Objects carry no health to
        // compare.
        for (int32_t id = 1; id <= 5; ++id) {
            const Actor* actor = world_->getActor(id);
            if (actor->type == ActorBot && actor->getVariable(VarHealth) < 100.0) hurt.push_back(id);
        }
        EXPECT_EQ(hurt, c.hurt);
    }
}

// A radius of 1000 is clamped to 100. The bot at distance 99 is hurt and the one at 101 is not,
// which pins the clamp between those two values.
TEST_F(ActionsTest, HurtBotsAroundClampsTheRadiusTo100) {
    Actor* target = bot(1, 0.0f, 0.0f);
    Actor* near = bot(2, 99.0f, 0.0f);
    Actor* far = bot(3, 101.0f, 0.0f);
    action(0, target, {num(1000.0), num(5.0), num(0.0)});
    EXPECT_LT(near->getVariable(VarHealth), 100.0);
    EXPECT_EQ(far->getVariable(VarHealth), 100.0);
}

// ---- 1: removal ----

TEST_F(ActionsTest, DestroyTargetRefusesThePlayerAndTheConversationPartner) {
    Actor* player = makePlayer();
    Actor* partner = bot(1, 1.0f, 0.0f);
    Actor* crate = placed(2, ActorObject, 2.0f, 0.0f);
    getSinglePlayer().setConversationPartner(*partner);

    // The player is refused with its own log line. The log is flushed before the partner is tried,
    // so the next comparison sees only the second message.
    action(1, player);
    EXPECT_EQ(logText(), "Destroy target: Cannot destroy player\n");
    getGameLog().flush();
    action(1, partner);
    EXPECT_EQ(logText(), "Destroy target: Cannot destroy while talking. Use wait timer to destroy target after "
                         "conversation ends.\n");
    // Neither refusal sets removeRequested. The crate, which is neither the player nor the
    // partner, then gets removeRequested set to 1.
    EXPECT_EQ(player->removeRequested, 0);
    EXPECT_EQ(partner->removeRequested, 0);
    action(1, crate);
    EXPECT_EQ(crate->removeRequested, 1);
}

// ---- impulses and timed forces ----

double pushX(const Actor& actor) {
    double x = actor.velocityX;
    for (const QueuedImpulse& impulse : actor.queuedImpulses) x += impulse.impulseX;
    return x;
}
// The same sum as pushX, for the y axis.
double pushY(const Actor& actor) {
    double y = actor.velocityY;
    for (const QueuedImpulse& impulse : actor.queuedImpulses) y += impulse.impulseY;
    return y;
}

// Each case gives the pushed vector, whether it is relative to the facing, the facing angle and
// the expected result after the clamp and the turn.
TEST_F(ActionsTest, PushTargetClampsThenTurnsByTheFacing) {
    struct Case {
        double x, y;
        bool relative;
        float facing;
        double wantX, wantY;
    };
    // First case: not relative, so the facing of 1.0 is ignored. Second: 500 and -500 are clamped
    // to 100 and -100. Third: (10, 0) turned a quarter gives (0, 10). Fourth: (0, 10) turned by pi
    // gives (0, -10).
    const Case cases[] = {
        {3.0, 4.0, false, 1.0f, 3.0, 4.0},
        {500.0, -500.0, false, 0.0f, 100.0, -100.0},
        {10.0, 0.0, true, 1.5707963705062866f, 0.0, 10.0},
        {0.0, 10.0, true, 3.14159274f, 0.0, -10.0},
    };
    // Each case uses a fresh object under a new id, so pushes from earlier cases do not add up in
    // pushX and pushY.
    int32_t id = 1;
    for (const Case& c : cases) {
        Actor* target = placed(id++, ActorObject, 0.0f, 0.0f);
        target->angle = c.facing;
        action(2, target, {num(c.x), num(c.y), num(c.relative ? 1.0 : 0.0)});
        EXPECT_NEAR(pushX(*target), c.wantX, 1e-5);
        EXPECT_NEAR(pushY(*target), c.wantY, 1e-5);
    }
}

TEST_F(ActionsTest, PushAroundMovesBotsAndObjectsInTheRadiusButNotTheTarget) {
    // The radius is 3. The near bot and near object stand 2 away and the item 1 away, while the
    // far bot stands 10 away.
    Actor* target = bot(1, 0.0f, 0.0f);
    Actor* nearBot = bot(2, 2.0f, 0.0f);
    Actor* nearObject = placed(3, ActorObject, 0.0f, -2.0f);
    Actor* item = placed(4, ActorItem, 1.0f, 0.0f);
    Actor* farBot = bot(5, 10.0f, 0.0f);
    Actor* onTheSpot = placed(6, ActorObject, 0.0f, 0.0f);
    // The parameters are radius 3, x 200 and y -5. The x value is clamped to 100, which is what
    // each moved actor must show.
    action(8, target, {num(3.0), num(200.0), num(-5.0)});
    for (const Actor* moved : {nearBot, nearObject, onTheSpot}) {
        EXPECT_DOUBLE_EQ(pushX(*moved), 100.0);
        EXPECT_DOUBLE_EQ(pushY(*moved), -5.0);
    }
    // The target itself and the item stay still even though both are within the radius, and the
    // far bot is outside it.
    for (const Actor* still : {target, item, farBot}) EXPECT_DOUBLE_EQ(pushX(*still), 0.0);
    // A radius of 0 still finds what stands exactly on the target's point.
    action(8, target, {num(0.0), num(1.0), num(0.0)});
    // The second push adds 1 to the 100 already on the object standing on the target's point. The
    // near bot, 2 units away, is outside radius 0 and keeps 100.
    EXPECT_DOUBLE_EQ(pushX(*onTheSpot), 101.0);
    EXPECT_DOUBLE_EQ(pushX(*nearBot), 100.0);
}

TEST_F(ActionsTest, TimedForceReplacesOrAddsAndIgnoresNoTime) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    target->addTimedForce(1.0f, 1.0f, 5.0f, false);
    // The parameters are duration 2, force (3, 4) and fade flag 1. A fading force is appended, so
    // the force added beforehand stays in place.
    action(12, target, {num(2.0), num(3.0), num(4.0), num(1.0)}); // fading: the old one stays
    ASSERT_EQ(target->timedForces.size(), 2u);
    EXPECT_EQ(target->timedForces[1].fade, 1);
    // A non-fading force clears every existing force before it is added. The huge components are
    // clamped to plus and minus 100000.
    action(12, target, {num(2.0), num(1e9), num(-1e9), num(0.0)}); // replaces, clamped
    ASSERT_EQ(target->timedForces.size(), 1u);
    EXPECT_FLOAT_EQ(target->timedForces[0].forceX, 100000.0f);
    EXPECT_FLOAT_EQ(target->timedForces[0].forceY, -100000.0f);
    EXPECT_EQ(target->timedForces[0].fade, 0);
    // A duration of 0 clears the list just as a replacing force does, but nothing is appended
    // afterwards.
    action(12, target, {num(0.0), num(1.0), num(1.0), num(0.0)}); // no time: cleared, nothing added
    EXPECT_TRUE(target->timedForces.empty());
    // Durations that are not finite add nothing; a force that is no number pushes with 0.
    for (double duration : {double(NAN), double(INFINITY), 1e300})
        action(12, target, {num(duration), num(1.0), num(1.0), num(1.0)});
    EXPECT_TRUE(target->timedForces.empty());
    // An x force of NaN is stored as 0, while the duration of 1 still lets the force be added.
    action(12, target, {num(1.0), num(NAN), num(1.0), num(1.0)});
    ASSERT_EQ(target->timedForces.size(), 1u);
    EXPECT_FLOAT_EQ(target->timedForces[0].forceX, 0.0f);
}

TEST_F(ActionsTest, BlastPushesAwayWeakerWithDistanceAndLeavesWeakForces) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // The offset (3, 4) gives a squared distance of 25. Strength 1000 divided by 25 is 40, along
    // the unit direction (0.6, 0.8), which gives the expected (24, 32).
    Actor* near = placed(2, ActorObject, 3.0f, 4.0f);   // d2 25: force 40
    // The squared distance 900 gives 1000 / 900, which is about 1.1. That is below the cutoff of
    // 10, so no force is added.
    Actor* far = placed(3, ActorObject, 30.0f, 0.0f);   // d2 900: force below 10
    Actor* close = placed(4, ActorObject, 0.5f, 0.0f);  // within 1 unit: random direction
    // The hidden object stands inside the blast, so only its hidden flag can explain why it gets
    // no force.
    Actor* hidden = placed(5, ActorObject, 1.0f, 1.0f);
    hidden->hidden = 1;
    // The parameters are strength 1000, duration 2 and a spare flag of 1. The flag leaves the
    // target itself out.
    action(38, target, {num(1000.0), num(2.0), num(1.0)});
    ASSERT_EQ(near->timedForces.size(), 1u);
    EXPECT_NEAR(near->timedForces[0].forceX, 24.0f, 1e-4);
    EXPECT_NEAR(near->timedForces[0].forceY, 32.0f, 1e-4);
    EXPECT_FLOAT_EQ(near->timedForces[0].totalSeconds, 2.0f);
    EXPECT_EQ(near->timedForces[0].fade, 1);
    EXPECT_TRUE(far->timedForces.empty());
    EXPECT_TRUE(hidden->timedForces.empty());
    EXPECT_TRUE(target->timedForces.empty()); // spared
    // The squared distance 0.25 is raised to 1, so the force is the full 1000 in a random
    // direction. The test only bounds each component by 500.
    ASSERT_EQ(close->timedForces.size(), 1u); // force 1000 (d2 raised to 1), half of it each way at most
    EXPECT_LE(std::fabs(close->timedForces[0].forceX), 500.0f);
    EXPECT_LE(std::fabs(close->timedForces[0].forceY), 500.0f);

    // Without the flag the target itself is pushed; a negative strength moves nothing.
    action(38, target, {num(-2000.0), num(2.0), num(0.0)});
    EXPECT_TRUE(target->timedForces.empty());
    // Strength 50 pushes the target, which stands on the blast point itself, so it gains one
    // force.
    action(38, target, {num(50.0), num(2.0), num(0.0)});
    EXPECT_EQ(target->timedForces.size(), 1u);
    // An infinite duration adds no force, so the target keeps the single force from the previous
    // blast.
    action(38, target, {num(50.0), num(INFINITY), num(0.0)});
    EXPECT_EQ(target->timedForces.size(), 1u);
}

// ---- 3: objects ----

class SpawnObjectTest : public ActionsTest {
protected:
    // Writes one object actor to post.ob2 under the content's objects folder. The actor is then
    // removed and released, so it does not count as live.
    void SetUp() override {
        ActionsTest::SetUp();
        Actor* member = make(50, ActorObject);
        std::filesystem::create_directories(root_ + "/mainmod/objects");
        ASSERT_TRUE(saveObjectFile(root_ + "/mainmod/objects/post.ob2", {member}));
        world_->removeActor(member);
        world_release_scheduled_actors();
        // The file index is rebuilt and the preloaded object files are cleared. Spawn actions then
        // find post.ob2 on disk instead of in any cache.
        getModConfig().buildFileIndex();
        clearPreloadedObjFiles();
    }
    // The actors made since the snapshot (ids may be reused, so the actors are compared).
    std::vector<Actor*> snapshot() const {
        // Records every live actor pointer so that made() can tell which actors are new.
        std::vector<Actor*> live;
        for (Actor* actor : world_->actors)
            if (actor) live.push_back(actor);
        return live;
    }
    // Returns the live actors that were not in the snapshot, leaving out any whose removal has
    // been requested.
    std::vector<Actor*> made(const std::vector<Actor*>& before) const {
        std::vector<Actor*> found;
        for (Actor* actor : world_->actors)
            if (actor && !actor->removeRequested && std::find(before.begin(), before.end(), actor) == before.end())
                found.push_back(actor);
        return found;
    }
};

TEST_F(SpawnObjectTest, ThePointComesFromTheTargetItsFacingOrAMarker) {
    Actor* target = placed(1, ActorObject, 5.0f, 5.0f);
    target->angle = 0.0f;
    namedItem(30, "marker");
    Actor* marker = placed(2, ActorItem, -7.0f, 3.0f);
    marker->itemTypeId = 30;
    struct Case {
        int32_t marker;
        float wantX, wantY;
    };
    // Below 0: one unit along the facing turned by a quarter (facing 0 gives +y).
    const Case cases[] = {{0, 5.0f, 5.0f}, {-1, 5.0f, 6.0f}, {30, -7.0f, 3.0f}};
    // Each call uses angle mode 2 with angle 0, so only the marker parameter changes where the
    // object is placed.
    for (const Case& c : cases) {
        const std::vector<Actor*> before = snapshot();
        // The parameters are the object file name, the marker type, the angle mode and the angle.
        action(3, target, {text("post"), num(c.marker), num(2.0), num(0.0)});
        const std::vector<Actor*> objects = made(before);
        ASSERT_EQ(objects.size(), 1u) << "marker " << c.marker;
        EXPECT_NEAR(objects[0]->x, c.wantX, 1e-4);
        EXPECT_NEAR(objects[0]->y, c.wantY, 1e-4);
    }
}

TEST_F(SpawnObjectTest, AMissingOrHiddenMarkerLogsAndUsesTheTarget) {
    Actor* target = placed(1, ActorObject, 5.0f, 5.0f);
    namedItem(30, "marker");
    // Every marker of the type hidden: the draw counts only visible ones, so none is found.
    for (int32_t id : {2, 3}) {
        Actor* marker = placed(id, ActorItem, -7.0f, 3.0f);
        marker->itemTypeId = 30;
        marker->hidden = 1;
    }
    for (int32_t markerType : {30, 31}) {
        getGameLog().flush();
        const std::vector<Actor*> before = snapshot();
        action(3, target, {text("post"), num(markerType), num(2.0), num(0.0)});
        EXPECT_TRUE(contains(logText(), "Spawn Object: Cannot find marker " + std::to_string(markerType) + "\n"));
        const std::vector<Actor*> objects = made(before);
        ASSERT_EQ(objects.size(), 1u);
        // With no usable marker, the object is still made, at the target's x of 5.
        EXPECT_NEAR(objects[0]->x, 5.0f, 1e-4);
    }
}

TEST_F(SpawnObjectTest, AVisibleMarkerAmongHiddenOnesIsAlwaysFound) {
    Actor* target = placed(1, ActorObject, 5.0f, 5.0f);
    // Markers 2 to 5 are hidden and only marker 6, at y 6, is visible.
    for (int32_t id = 2; id <= 6; ++id) {
        Actor* marker = placed(id, ActorItem, 10.0f, static_cast<float>(id));
        marker->itemTypeId = 30;
        marker->hidden = id != 6 ? 1 : 0;
    }
    // Ten different seeds must all land on y 6. A draw that counted hidden markers would sooner or
    // later choose a hidden one.
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        seedRandom(seed);
        const std::vector<Actor*> before = snapshot();
        action(3, target, {text("post"), num(30.0), num(2.0), num(0.0)});
        const std::vector<Actor*> objects = made(before);
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_NEAR(objects[0]->y, 6.0f, 1e-4) << "seed " << seed;
    }
}

TEST_F(SpawnObjectTest, TheAngleModes) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    target->angle = 1.0f;
    // One degree in radians, used to build the expected angles.
    const double deg = 0.017453293005625408;
    struct Case {
        int32_t mode;
        double want; // NAN: random in [0, 2 pi)
    };
    // Mode 0 adds the 90 degree parameter to the target's facing of 1.0, and mode 2 uses 90
    // degrees alone. Mode 7 gives 0. Mode 1 is random, so only the range is checked.
    const Case cases[] = {{0, 90.0 * deg + 1.0}, {2, 90.0 * deg}, {7, 0.0}, {1, NAN}};
    for (const Case& c : cases) {
        const std::vector<Actor*> before = snapshot();
        action(3, target, {text("post"), num(0.0), num(c.mode), num(90.0)});
        const std::vector<Actor*> objects = made(before);
        ASSERT_EQ(objects.size(), 1u);
        if (std::isnan(c.want)) {
            EXPECT_GE(objects[0]->getAngle(), 0.0);
            EXPECT_LT(objects[0]->getAngle(), 6.2831854820251465);
        } else {
            EXPECT_NEAR(objects[0]->getAngle(), c.want, 1e-5) << "mode " << c.mode;
        }
    }
}

TEST_F(SpawnObjectTest, AClimbingNameOpensNothingOutsideTheContentFolders) {
    // A valid object file beside the content folder, and one above the test's folder.
    Actor* member = make(51, ActorObject);
    // Both files lie in root_ itself, outside the content's objects folder, so only a name that
    // climbs out of that folder could reach them.
    ASSERT_TRUE(saveObjectFile(root_ + "/evil.ob2", {member}));
    ASSERT_TRUE(saveObjectFile(root_ + "/evil.obj", {member}));
    world_->removeActor(member);
    world_release_scheduled_actors();
    getModConfig().buildFileIndex();
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // The names climb with forward slashes, with backslashes, with each extension, and through an
    // objects/ prefix. None of them may produce an object.
    for (const char* name : {"../../evil", "../../evil.ob2", "../../evil.obj", "..\\..\\evil", "objects/../../evil"}) {
        const std::vector<Actor*> before = snapshot();
        action(3, target, {text(name), num(0.0), num(2.0), num(0.0)});
        EXPECT_TRUE(made(before).empty()) << name;
    }
    // The same action reaches a file inside the content.
    const std::vector<Actor*> before = snapshot();
    // The same parameters with a plain name still make exactly one object, so the refusals above
    // come from the names alone.
    action(3, target, {text("post"), num(0.0), num(2.0), num(0.0)});
    EXPECT_EQ(made(before).size(), 1u);
}

// A script names the object file in the game's text, as typed in the script editor: the
// file named with its letters' UTF-8 (as the editor's Export writes it) is made, and still
// the one an older version named with its Latin-1 bytes.
TEST_F(SpawnObjectTest, AnObjectNamedInTheGamesTextIsTheFileOfItsLettersOrItsOlderName) {
    Actor* member = make(51, ActorObject);
    // The first file is saved under its UTF-8 name and the second under its single-byte name, so
    // each spelling exists on disk exactly once.
    ASSERT_TRUE(saveObjectFile(root_ + "/mainmod/objects/Caf\xC3\xA9.ob2", {member}));
    ASSERT_TRUE(saveObjectFile(root_ + "/mainmod/objects/Old\xE9.ob2", {member}));
    world_->removeActor(member);
    world_release_scheduled_actors();
    getModConfig().buildFileIndex();
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // All three names are passed in the game's single-byte text. The third adds the .ob2 extension
    // and must find the same file as the first.
    for (const char* name : {"Caf\xE9", "Old\xE9", "Caf\xE9.ob2"}) {
        const std::vector<Actor*> before = snapshot();
        action(3, target, {text(name), num(0.0), num(2.0), num(0.0)});
        EXPECT_EQ(made(before).size(), 1u) << name;
    }
}

TEST_F(SpawnObjectTest, AFullActorTableMakesNothing) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // Taking kMaxActorId fills the highest id. A spawn that still succeeded would grow the actor
    // table beyond kMaxActorId + 1.
    make(World::kMaxActorId, ActorObject);
    action(3, target, {text("post"), num(0.0), num(2.0), num(0.0)});
    EXPECT_EQ(world_->actors.size(), static_cast<size_t>(World::kMaxActorId) + 1);
}

// ---- 4 and 24: items on the ground ----

TEST_F(ActionsTest, CreateItemAtTheTargetOrAMarker) {
    Actor* target = placed(1, ActorObject, 5.0f, 5.0f);
    namedItem(40, "coin");
    namedItem(30, "marker");
    Actor* marker = placed(2, ActorItem, -7.0f, 3.0f);
    marker->itemTypeId = 30;
    struct Case {
        int32_t marker;
        float wantX, wantY;
    };
    // Marker 0 and the negative marker -3 both use the target's point. Marker type 30 places the
    // item 0.0001 to the right of the marker's x.
    const Case cases[] = {{0, 5.0f, 5.0f}, {-3, 5.0f, 5.0f}, {30, -7.0f + 0.0001f, 3.0f}};
    for (const Case& c : cases) {
        const size_t before = world_->actors.size();
        // The parameters are item name, count and marker type. The new item is expected as the
        // last entry in the actor table.
        action(4, target, {text("coin"), num(3.0), num(c.marker)});
        ASSERT_EQ(world_->actors.size(), before + 1) << "marker " << c.marker;
        const Actor* item = world_->actors.back();
        EXPECT_EQ(item->itemTypeId, 40);
        EXPECT_EQ(item->itemCount, 3);
        EXPECT_FLOAT_EQ(item->x, c.wantX);
        EXPECT_FLOAT_EQ(item->y, c.wantY);
    }
}

TEST_F(ActionsTest, CreateItemWithoutAVisibleMarkerLogsAndCreatesNothing) {
    Actor* target = placed(1, ActorObject, 5.0f, 5.0f);
    namedItem(40, "coin");
    Actor* marker = placed(2, ActorItem, -7.0f, 3.0f);
    marker->itemTypeId = 30;
    marker->hidden = 1;
    // The only marker of type 30 is hidden, and no actor has type 31. Both log the "Drop Item"
    // line and add no item.
    for (int32_t markerType : {30, 31}) {
        getGameLog().flush();
        const size_t before = actorsOfType(ActorItem).size();
        action(4, target, {text("coin"), num(1.0), num(markerType)});
        EXPECT_EQ(logText(), "Drop Item: Cannot find marker " + std::to_string(markerType) + "\n");
        EXPECT_EQ(actorsOfType(ActorItem).size(), before);
    }
    EXPECT_TRUE(shownErrorBoxes().empty()); // the marker is looked for before the item type
}

TEST_F(ActionsTest, UnknownItemsAndRacesAreAlwaysShownWithTheirExactMessages) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    const size_t before = world_->actors.size();
    // Id 4 reads name, count and marker. Id 24 reads name, count and radius. Id 11 reads race,
    // name, side, angle mode and angle.
    action(4, target, {text("Nothing"), num(1.0), num(0.0)});
    action(24, target, {text("Nowhere"), num(1.0), num(2.0)});
    action(11, target, {text("Nobody"), text("Bob"), text(""), num(0.0), num(0.0)});
    const std::vector<std::string> want = {"ERROR: Script: createItem: no such item: Nothing",
                                           "ERROR: Script: spawnItem: no such item: Nowhere",
                                           "ERROR: Script: createBot: no such race: Nobody"};
    // The three error boxes appear in the order the calls were made, and no actor is added for any
    // of them.
    EXPECT_EQ(shownErrorBoxes(), want);
    EXPECT_EQ(world_->actors.size(), before);
}

TEST_F(ActionsTest, SpawnItemTakesTheFirstPointAFreeLineReaches) {
    Actor* target = placed(1, ActorObject, 5.0f, 5.0f);
    namedItem(40, "coin");
    // Radius 0: the first try is the target's own point.
    action(24, target, {text("coin"), num(2.0), num(0.0)});
    std::vector<Actor*> items = actorsOfType(ActorItem);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FLOAT_EQ(items[0]->x, 5.0f);
    EXPECT_FLOAT_EQ(items[0]->y, 5.0f);
    EXPECT_EQ(items[0]->itemCount, 2);
    // A radius: within it on each axis.
    action(24, target, {text("coin"), num(1.0), num(3.0)});
    items = actorsOfType(ActorItem);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_LE(std::fabs(items[1]->x - 5.0f), 3.0f);
    EXPECT_LE(std::fabs(items[1]->y - 5.0f), 3.0f);
}

TEST_F(ActionsTest, ARandomItemIsResolvedBeforeItLandsAndAnEmptyDrawMakesNothing) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    // randomLoot draws one item from the "food" category. Apple is the only candidate, and its
    // random count of "4" fixes the count.
    ItemType& random = namedItem(60, "randomLoot");
    random.randomItemFromCategory = {"food"};
    random.randomItemFromCategoryCounts = {1};
    ItemType& apple = namedItem(61, "apple"); // the only food: four apples each time
    apple.randomItemCategory = "food";
    apple.randomCount = "4";
    itemCategories = {{"Food", {61}}};
    // Recent random draws are cleared before and after, so draws made elsewhere do not change what
    // this test gets.
    clearRecentRandomItems();
    action(4, target, {text("randomLoot"), num(1.0), num(0.0)});
    std::vector<Actor*> items = actorsOfType(ActorItem);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->itemTypeId, 61);
    EXPECT_EQ(items[0]->itemCount, 4);
    // With the category table empty the draw finds nothing, so id 24 adds no item.
    itemCategories.clear(); // no food left to hand out: the draw gives nothing
    action(24, target, {text("randomLoot"), num(1.0), num(0.0)});
    EXPECT_EQ(actorsOfType(ActorItem).size(), 1u);
    clearRecentRandomItems();
}

TEST_F(ActionsTest, ItemsAndBotsStopWhenTheWorldRefusesAnId) {
    Actor* target = placed(1, ActorObject, 0.0f, 0.0f);
    namedItem(40, "coin");
    namedRace(1, "Orc");
    // Every name resolves here, so refusing the id is the only reason nothing is made.
    make(World::kMaxActorId, ActorObject);
    getGameLog().flush();
    action(4, target, {text("coin"), num(1.0), num(0.0)});
    action(24, target, {text("coin"), num(1.0), num(0.0)});
    action(11, target, {text("Orc"), text("Bob"), text(""), num(0.0), num(0.0)});
    EXPECT_EQ(world_->actors.size(), static_cast<size_t>(World::kMaxActorId) + 1);
    // Bot creation logs that it ran out of ids. No error box is shown, because no name was
    // unknown.
    EXPECT_TRUE(contains(logText(), "createBot: no actor id left"));
    EXPECT_TRUE(shownErrorBoxes().empty());
}

// ---- 11: bots ----

TEST_F(ActionsTest, CreateBotTakesNameSideRelationsFacingAndRunsItsStartScripts) {
    Actor* target = placed(1, ActorObject, 4.0f, -2.0f);
    target->angle = 0.5f;
    namedRace(1, "Orc");
    // Side 2 is named Raiders, with relations -1, 0.5 and 1 toward sides 0, 1 and 2. A new bot on
    // that side is expected to copy them.
    sideTable.resize(3);
    sideTable[2].name = "Raiders";
    sideTable[2].id = 2;
    sideTable[2].relations = {-1.0f, 0.5f, 1.0f};
    const double deg = 0.017453293005625408;
    struct Case {
        int32_t mode;
        double want;
    };
    // Mode 0 adds 30 degrees to the target's facing of 0.5, while mode 2 uses 30 degrees alone.
    const Case cases[] = {{0, 0.5 + 30.0 * deg}, {2, 30.0 * deg}};
    for (const Case& c : cases) {
        const size_t before = world_->actors.size();
        // The new bot is expected at the target's point (4, -2) and on side 2. A started value of
        // 1 shows that its start scripts ran.
        action(11, target, {text("Orc"), text("Grub"), text("Raiders"), num(c.mode), num(30.0)});
        ASSERT_EQ(world_->actors.size(), before + 1);
        Actor* made = world_->actors.back();
        EXPECT_EQ(made->type, ActorBot);
        EXPECT_EQ(made->raceId, 1);
        EXPECT_EQ(made->name, "Grub");
        EXPECT_FLOAT_EQ(made->x, 4.0f);
        EXPECT_FLOAT_EQ(made->y, -2.0f);
        EXPECT_EQ(made->side, 2);
        EXPECT_DOUBLE_EQ(made->getRelationToSide(0), -1.0);
        EXPECT_DOUBLE_EQ(made->getRelationToSide(1), 0.5);
        EXPECT_NEAR(made->getAngle(), c.want, 1e-6);
        EXPECT_EQ(made->started, 1);
    }
    // An unknown side is side 0.
    action(11, target, {text("Orc"), text("Lone"), text("Nobody"), num(5.0), num(0.0)});
    EXPECT_EQ(world_->actors.back()->side, 0);
    // The test also checks the name the profiler gives to section 187.
    EXPECT_EQ(getProfilerSectionName(187), std::string("createbot"));
}

} // namespace
} // namespace catalogtest
