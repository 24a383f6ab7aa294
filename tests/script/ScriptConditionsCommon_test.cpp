// The rules every condition shares: ids without a test read nothing and are false, guards
// come before the reads, every handled id reads exactly the parameters its shipped
// definition lists, clamps follow the reads, and undefined names are reported exactly.
#include "ScriptConditionsFixture.h"

namespace catalogtest {
namespace {

class ScriptConditionsCommonTest : public ScriptConditionsFixture {};

TEST_F(ScriptConditionsCommonTest, UnlistedAndRunnerHandledIdsReadNothingAndAreFalse) {
    makePlayer();
    Actor* target = bot(3, 1.0f, 0.0f);
    const Params parameters{num(1), text("x"), num(2)};
    for (const int32_t id : {18, 29, 86, 100, 101, 105, 108, 120, 131, 137, 153, 175, 210, 254, 255, 256, 300, -1}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(condition(id, target, parameters, target));
        EXPECT_EQ(getScriptParameterCursor(), 0);
    }
}

TEST_F(ScriptConditionsCommonTest, EveryHandledIdReadsTheParametersItsDefinitionLists) {
    makePlayer();
    Actor* target = bot(3, 1.0f, 0.0f);
    int32_t handled = 0;
    for (const ScriptDefinition& definition : getScriptDefinitions().getDefinitionList(false)) {
        if (definition.empty) continue;
        SCOPED_TRACE(definition.name);
        const int32_t id = definition.id;
        Params parameters(definition.parameters.size() + 2, num(0));
        const int32_t reads = readsOf(id, target, parameters, target);
        const bool runnerHandles = id == 100 || id == 101 || id == 105 || id == 108 || id == 120 || id == 131 ||
                                   id == 153 || id == 175 || id == 254 || id == 255;
        EXPECT_EQ(reads, runnerHandles ? 0 : static_cast<int32_t>(definition.parameters.size()));
        handled += runnerHandles ? 0 : 1;
    }
    EXPECT_EQ(handled, 63); // every id of the catalogue has its definition
}

TEST_F(ScriptConditionsCommonTest, GuardsComeBeforeTheReads) {
    Actor* object = placed(3, ActorObject, 0.0f, 0.0f);
    object->addTag("t");
    const Params parameters{text("x"), num(1), num(1)};
    // Without a player the conditions that need one are false and read nothing.
    for (const int32_t id : {1, 12, 14, 21, 23, 25, 95, 204, 205, 206}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(condition(id, object, parameters, object));
        EXPECT_EQ(getScriptParameterCursor(), 0);
    }
    makePlayer(50.0f, 50.0f);
    // Conditions that need a bot target: false on an object, nothing read.
    for (const int32_t id : {22, 199}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(condition(id, object, parameters));
        EXPECT_EQ(getScriptParameterCursor(), 0);
    }
    // 93 is true at once for anything but a bot.
    EXPECT_TRUE(condition(93, object, {num(0)}));
    EXPECT_EQ(getScriptParameterCursor(), 0);
    // A condition without a guard reads all before it tests: 0 without a player reads d.
    getSinglePlayer().playerId = -1;
    EXPECT_EQ(readsOf(0, object, {num(5)}), 1);
}

TEST_F(ScriptConditionsCommonTest, RangesAreClampedAfterTheReads) {
    Actor* target = bot(3, -60.0f, 0.0f);
    bot(4, 39.0f, 0.0f);  // 99 away
    bot(5, 41.0f, 0.0f);  // 101 away
    addNamedRace(0, "folk");
    target->addTag("t");
    placed(6, ActorObject, 39.5f, 0.0f)->addTag("t"); // 99.5 away
    const struct {
        const char* what;
        int32_t id;
        Params parameters;
        bool expected;
    } cases[] = {
        {"8: a radius of 500 counts to 100", 8, {num(500), num(1)}, true},
        {"8: ... and no farther", 8, {num(500), num(2)}, false},
        {"8: a negative radius is 0", 8, {num(-5), num(1)}, false},
        {"11: a count below 1 is 1", 11, {text("t"), num(0.5), num(-3)}, true},
        {"11: a radius of 500 reaches the object at 99.5", 11, {text("t"), num(500), num(2)}, true},
        {"16: a radius of 500 counts to 100", 16, {text("folk"), num(500)}, true},
        {"4: a negative radius is the whole table", 4, {text("folk"), num(2), num(-1)}, false},
        {"4: ... which holds three living bots", 4, {text("folk"), num(3), num(-1)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(condition(c.id, target, c.parameters), c.expected);
    }
    // 199's radius is clamped too: 2 r finds the bot at 101, r squared does not reach it.
    bot(7, -60.0f, 150.0f)->setRelationToSide(target->getSide(), false, -1.0);
    EXPECT_FALSE(condition(199, target, {num(500), num(-1), num(0)}));
}

TEST_F(ScriptConditionsCommonTest, UndefinedNamesAreReportedExactlyEveryTimeAndTheTestGoesOn) {
    Actor* player = makePlayer();
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    const struct {
        int32_t id;
        Params parameters;
        const char* message;
        bool expected; // with the item id -1 the counts are 0; an unknown race is false
    } cases[] = {
        {1, {text("nope"), num(0)}, "ERROR: Script: Playerhasitem: no such item: nope", true},
        {4, {text("ghosts"), num(5), num(0)}, "ERROR: Script: botCountIsLessOrEqual: no such race: ghosts", false},
        {5, {text("nope"), num(1), num(10)}, "ERROR: Script: itemCountIsLess: no such item: nope", true},
        {14, {text("nope")}, "ERROR: Script: playerIsWieldingItem: no such item: nope", false},
        {17, {text("nope"), num(0)}, "ERROR: Script: objectHasItem: no such item: nope", true},
    };
    ASSERT_FALSE(getModConfig().activeMod.isOwnMod); // shown to every player, not only modders
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        shownErrorBoxes().clear();
        getGameLog().flush();
        EXPECT_EQ(condition(c.id, target, c.parameters, player), c.expected);
        EXPECT_EQ(condition(c.id, target, c.parameters, player), c.expected);
        EXPECT_EQ(shownErrorBoxes(), (std::vector<std::string>{c.message, c.message}));
        EXPECT_NE(logText().find(c.message), std::string::npos);
    }
}

} // namespace
} // namespace catalogtest
