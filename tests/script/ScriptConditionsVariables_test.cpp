// Numbers: chance (79), global flags (80-82) offered for documenting, the target's
// variables (90-92), the mod's persistent variables from the options store (133-135) and
// the player's variables (204-206). Equal means within 0.01; the other two are strict.
#include "ScriptConditionsFixture.h"
#include "content/GlobalFlag.h"
#include "engine/Options.h"

namespace catalogtest {
namespace {

class ScriptConditionsVariablesTest : public ScriptConditionsFixture {};

// The three comparisons of a value of 10 against v.
struct Comparison {
    int32_t offset; // 0 equals, 1 v exceeds it, 2 it exceeds v
    double v;
    bool expected;
};
const Comparison kAgainstTen[] = {
    {0, 10.009, true}, {0, 9.991, true}, {0, 10.011, false}, {0, 9.989, false}, {1, 10.5, true}, {1, 10.0, false},
    {2, 9.99, true},   {2, 10.0, false}, {2, -1e300, true},
};

TEST_F(ScriptConditionsVariablesTest, VariablesOfTheTargetAndOfThePlayerByName) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    target->setVariable(getVariableIdentifier("eelsCaught"), 10.0);
    target->setVariable(VarHealth, 10.0);
    for (const Comparison& c : kAgainstTen) {
        SCOPED_TRACE(std::to_string(90 + c.offset) + " " + std::to_string(c.v));
        EXPECT_EQ(condition(90 + c.offset, target, {text("eelsCaught"), num(c.v)}), c.expected);
        EXPECT_EQ(condition(90 + c.offset, target, {text("Health"), num(c.v)}), c.expected);
    }
    // The player's variables need a player and are the player's, not the target's.
    EXPECT_FALSE(condition(204, target, {text("eelsCaught"), num(10.0)}));
    Actor* player = makePlayer();
    EXPECT_FALSE(condition(204, target, {text("eelsCaught"), num(10.0)}));
    player->setVariable(getVariableIdentifier("eelsCaught"), 10.0);
    for (const Comparison& c : kAgainstTen) {
        SCOPED_TRACE(std::to_string(204 + c.offset) + " " + std::to_string(c.v));
        EXPECT_EQ(condition(204 + c.offset, target, {text("eelsCaught"), num(c.v)}), c.expected);
    }
}

TEST_F(ScriptConditionsVariablesTest, GlobalFlagsAreOfferedForDocumentingThenCompared) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    getSinglePlayer().setGlobalFlag("ferryPaid", 10.0);
    for (const Comparison& c : kAgainstTen) {
        SCOPED_TRACE(std::to_string(80 + c.offset) + " " + std::to_string(c.v));
        EXPECT_EQ(condition(80 + c.offset, target, {text("ferryPaid"), num(c.v)}), c.expected);
    }
    // A flag never set reads 0.
    EXPECT_TRUE(condition(80, target, {text("sluiceShut"), num(0.0)}));
    EXPECT_FALSE(condition(82, target, {text("sluiceShut")}));
    EXPECT_TRUE(condition(81, target, {text("sluiceShut"), num(0.5)}));
    // Only a modder is asked about undocumented names; each name is then known.
    EXPECT_EQ(globalFlagNames.count("sluiceShut"), 0u);
    getModConfig().activeMod.isOwnMod = true;
    for (const int32_t id : {80, 81, 82}) {
        SCOPED_TRACE(id);
        globalFlagNames.clear();
        condition(id, target, {text("sluiceShut"), num(0.0)});
        EXPECT_EQ(globalFlagNames.count("sluiceShut"), 1u);
    }
    globalFlagNames.clear();
}

TEST_F(ScriptConditionsVariablesTest, ModVariablesAreTheActiveModsFromTheOptionsStore) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    const int32_t mod = getModConfig().activeMod.id;
    getOptions().setModVariable(mod, "gold", 10.0);
    getOptions().setModVariable(mod + 1, "silver", 10.0); // another mod's
    getOptions().setModVariable(mod, "a=b\nc", 10.0);     // the store escapes names
    for (const Comparison& c : kAgainstTen) {
        SCOPED_TRACE(std::to_string(133 + c.offset) + " " + std::to_string(c.v));
        EXPECT_EQ(condition(133 + c.offset, target, {text("gold"), num(c.v)}), c.expected);
        EXPECT_EQ(condition(133 + c.offset, target, {text("a=b\nc"), num(c.v)}), c.expected);
    }
    EXPECT_TRUE(condition(133, target, {text("silver"), num(0.0)}));
    EXPECT_TRUE(condition(134, target, {text("copper"), num(0.001)}));
}

TEST_F(ScriptConditionsVariablesTest, ChanceDrawsFromZeroToAHundred) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    int32_t held = 0;
    for (int i = 0; i < 200; ++i) {
        EXPECT_FALSE(condition(79, target, {num(0.0)}));
        EXPECT_TRUE(condition(79, target, {num(100.0)}));
        held += condition(79, target, {num(25.0)}) ? 1 : 0;
    }
    EXPECT_GT(held, 30);
    EXPECT_LT(held, 70);
}

} // namespace
} // namespace catalogtest
