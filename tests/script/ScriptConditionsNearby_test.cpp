// Distances and counts around the target over the actor grid's layers: the player near
// (0), living bots of a race (4), an actor near or far (6, 7), bots around (8), tagged
// actors (11), a bot of a name (16) and a hostile bot near (199).
#include "ScriptConditionsFixture.h"

namespace catalogtest {
namespace {

class ScriptConditionsNearbyTest : public ScriptConditionsFixture {};

// The other actor and the player both stand 5 from the target. Condition 0 holds when the number
// exceeds the player's distance and compares squares, so -6 gives 36 against 25 and passes.
// Condition 6 holds strictly within the radius and condition 7 strictly beyond it. Id -1 names the
// player, and a missing id 99 is false either way.
TEST_F(ScriptConditionsNearbyTest, DistancesAreStrictAndMissingActorsAreFalse) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    Actor* other = placed(4, ActorObject, 3.0f, 4.0f); // 5 away
    EXPECT_FALSE(condition(0, target, {num(100)})); // no player
    makePlayer(-3.0f, -4.0f);                        // 5 away
    const struct {
        int32_t id;
        Params parameters;
        bool expected;
    } cases[] = {
        {0, {num(5)}, false},  {0, {num(5.001)}, true},   {0, {num(-6)}, true}, // d squared
        {6, {num(4), num(5)}, false}, {6, {num(4), num(5.001)}, true},
        {6, {num(-1), num(5.001)}, true}, // -1: the player
        {6, {num(99), num(1000)}, false}, {7, {num(4), num(5)}, false},
        {7, {num(4), num(4.999)}, true}, {7, {num(-1), num(4.999)}, true},
        {7, {num(99), num(0)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.parameters.back().number));
        EXPECT_EQ(condition(c.id, target, c.parameters), c.expected);
    }
    (void)other;
}

// Bot 4 is a living heron at 2, 5 is a living heron at 90, 6 is a dead heron, 7 is hidden, 8 is an
// eel, and 9 is not a bot. A radius of 0 counts the whole table, which gives bots 4 and 5, while
// radius 10 gives only bot 4. Each case fails once the count found exceeds the number, and a
// negative number holds only when none are found.
TEST_F(ScriptConditionsNearbyTest, LivingBotsOfARaceCountOverTheTableOrTheRadius) {
    addNamedRace(1, "heron");
    addNamedRace(2, "eel");
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    bot(4, 2.0f, 0.0f, 1);
    bot(5, 90.0f, 0.0f, 1);             // far away
    bot(6, 1.0f, 0.0f, 1, 0.0);         // dead
    bot(7, 1.0f, 1.0f, 1)->setHidden(true);
    bot(8, 1.0f, 2.0f, 2);              // another race
    placed(9, ActorObject, 1.0f, 0.0f)->raceId = 1; // not a bot
    const struct {
        const char* what;
        Params parameters;
        bool expected;
    } cases[] = {
        {"the whole table holds two", {text("heron"), num(2), num(0)}, true},
        {"... more than one", {text("heron"), num(1), num(0)}, false},
        {"within 10 one", {text("heron"), num(1), num(10)}, true},
        {"... more than none", {text("heron"), num(0), num(10)}, false},
        {"a negative count with none in range", {text("eel"), num(-1), num(0.5)}, true},
        {"a negative count with one", {text("eel"), num(-1), num(10)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(condition(4, target, c.parameters), c.expected);
    }
    EXPECT_TRUE(shownErrorBoxes().empty());
}

// The first number is the radius and the second the count. Bots 4 and 5 lie 2 away and count
// whether alive or dead. The target and the hidden bot do not count, or radius 3 would find 3. The
// count is compared unsigned, so -1 and -2147483648 become huge and fail against the 2 found.
TEST_F(ScriptConditionsNearbyTest, BotsAroundLeaveTheTargetAndHiddenBotsOutAndCompareUnsigned) {
    Actor* target = bot(3, 0.0f, 0.0f);
    bot(4, 2.0f, 0.0f);
    bot(5, 0.0f, 2.0f, 0, 0.0); // dead bots count
    bot(6, 1.0f, 1.0f)->setHidden(true);
    placed(7, ActorObject, 1.0f, 0.0f);
    const struct {
        Params parameters;
        bool expected;
    } cases[] = {
        {{num(3), num(2)}, true},  {{num(3), num(3)}, false}, {{num(1), num(1)}, false},
        {{num(1), num(0)}, true},  {{num(0), num(0)}, true},  {{num(3), num(-1)}, false},
        {{num(3), num(-2147483648.0)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.parameters[0].number) + " " + std::to_string(c.parameters[1].number));
        EXPECT_EQ(condition(8, target, c.parameters), c.expected);
    }
}

// The parameters are the tag, the radius and the count. Within 5, the target, the bot, the terrain
// and the item carry "reed", 4 in all, so a count of 4 passes and 5 fails. Radius 100 adds the
// actor at 50. A tag that no actor carries is false even with a count of 0.
TEST_F(ScriptConditionsNearbyTest, TaggedActorsCountOverObjectsBotsTerrainAndItems) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    target->addTag("reed"); // the target is not left out
    bot(4, 1.0f, 0.0f)->addTag("reed");
    placed(5, ActorTerrain, 0.0f, 1.0f)->addTag("reed");
    placed(6, ActorItem, 1.0f, 1.0f)->addTag("reed");
    placed(7, ActorObject, 2.0f, 0.0f)->addTag("Reed"); // tags are exact
    Actor* hidden = placed(8, ActorObject, 0.0f, 2.0f);
    hidden->addTag("reed");
    hidden->setHidden(true);
    placed(9, ActorObject, 50.0f, 0.0f)->addTag("reed");
    const struct {
        Params parameters;
        bool expected;
    } cases[] = {
        {{text("reed"), num(5), num(4)}, true},      {{text("reed"), num(5), num(5)}, false},
        {{text("reed"), num(100), num(5)}, true},    {{text("Reed"), num(5), num(1)}, true},
        {{text("reed"), num(0), num(0)}, true},      {{text("rush"), num(100), num(0)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters[0].text + " " + std::to_string(c.parameters[1].number) + " " +
                     std::to_string(c.parameters[2].number));
        EXPECT_EQ(condition(11, target, c.parameters), c.expected);
    }
}

// The name comparison is case-sensitive. Bot 5 has no name of its own and answers to its race's
// name, but only within 9, since it stands 8 away. Radius 1 leaves out the named bot at 2.
TEST_F(ScriptConditionsNearbyTest, ABotOfANameMatchesItsNameOrItsRaceExactly) {
    addRace(1, "Heron");
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    bot(4, 2.0f, 0.0f)->setName("Marra");
    bot(5, 0.0f, 8.0f, 1); // no name of its own: its race's
    const struct {
        Params parameters;
        bool expected;
    } cases[] = {
        {{text("Marra"), num(3)}, true}, {{text("marra"), num(3)}, false}, {{text("Heron"), num(3)}, false},
        {{text("Heron"), num(9)}, true}, {{text("Marra"), num(1)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters[0].text + " " + std::to_string(c.parameters[1].number));
        EXPECT_EQ(condition(16, target, c.parameters), c.expected);
    }
}

// The parameters are the radius, an id to ignore and a flag. A living bot that is hostile in
// either direction counts when it is strictly closer than r, or when it touches the target and
// lies within 2 r, so at r 5 the bot at 8 passes and the one at 11 fails. A flag of 1 skips bots
// of a non-hostile race, even when the target is hostile toward them.
TEST_F(ScriptConditionsNearbyTest, AHostileBotNearIsLivingHostileEitherWayAndCloseOrTouching) {
    addRace(0, "Folk");
    addRace(1, "Heron").nonHostile = true; // never hostile itself; the target may be toward it
    const struct {
        const char* what;
        float x;
        int32_t race;
        double health;
        int attitude; // 1: the bot toward the target, 2: the target toward the bot, 0: none
        bool touching;
        Params parameters;
        bool expected;
    } cases[] = {
        {"hostile toward the target", 3.0f, 0, 10.0, 1, false, {num(5), num(-1), num(0)}, true},
        {"the target hostile toward it", 3.0f, 0, 10.0, 2, false, {num(5), num(-1), num(0)}, true},
        {"friendly", 3.0f, 0, 10.0, 0, false, {num(5), num(-1), num(0)}, false},
        {"dead", 3.0f, 0, 0.0, 1, false, {num(5), num(-1), num(0)}, false},
        {"the ignored bot", 3.0f, 0, 10.0, 1, false, {num(5), num(4), num(0)}, false},
        {"at r exactly", 5.0f, 0, 10.0, 1, false, {num(5), num(-1), num(0)}, false},
        {"beyond r but touching", 8.0f, 0, 10.0, 1, true, {num(5), num(-1), num(0)}, true},
        {"beyond 2 r and touching", 11.0f, 0, 10.0, 1, true, {num(5), num(-1), num(0)}, false},
        {"a peaceful race, skipped", 3.0f, 1, 10.0, 2, false, {num(5), num(-1), num(1)}, false},
        {"a peaceful race, not skipped", 3.0f, 1, 10.0, 2, false, {num(5), num(-1), num(0)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its two bots afresh and destroys them at the end, so no relation, touch
        // or health carries into the next case.
        Actor* target = bot(3, 0.0f, 0.0f);
        target->side = 1;
        Actor* other = bot(4, c.x, 0.0f, c.race, c.health);
        other->side = 2;
        if (c.attitude == 1) other->setRelationToSide(1, false, -0.5);
        if (c.attitude == 2) target->setRelationToSide(2, false, -0.5);
        // The other bot is marked as touching id 3, which is the target.
        if (c.touching) other->setTouching(3, true);
        EXPECT_EQ(condition(199, target, c.parameters), c.expected);
        world_->destroyActor(other);
        world_->destroyActor(target);
    }
}

} // namespace
} // namespace catalogtest
