/*
 * Checks how actors turn variable names into numeric identifiers and how they store, read and
 * resolve variables. The name hash is compared against a table of expected values and against a
 * base-37 rolling value computed in the test. The actor tests build actors through the fixture's
 * make helper. They cover the fixed array of slots 0 to 57 and the overflow map for other
 * identifiers, whole-set copies in and out, and the text resolver scripts use to read numbers,
 * actor references, dotted actor.variable paths and global flags.
 */
#include <cmath>

#include "ActorFixture.h"

namespace {

using actortest::ActorFixture;

class ActorVariables : public ActorFixture {};

// Names in the table return their index in any letter case. A single digit returns its character
// code. Other text is lower-cased and folded as h = h * 37 + byte, so "ab" gives 97 * 37 + 98 =
// 3589 + 98 = 3687.
TEST(VariableIdentifier, NamesTableAndHash) {
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"health", 1},
        {"HeAlTh", 1},
        {"deflectarrows", 28},
        {"DodgeArrows", 28},
        {"seedistanceadd", 57},
        {"this", 47},
        {"", 0},
        {"0", 48},             // one digit: its character code, skillpoints
        {"5", 53},             // immunetoprojectiles
        {"ab", 97 * 37 + 98},  // 3687
        {"AB", 3687},          // lower-cased first
        {"abc", 3687 * 37 + 99},
        {"\xe9", -23},         // bytes of 128 and above count negative
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(getVariableIdentifier(name), expected) << name;
        // The repeat checks that a lookup leaves no state behind that would change a later result
        // for the same name.
        EXPECT_EQ(getVariableIdentifier(name), expected) << name << " (second call)";
    }
    // 32-bit wrap-around: "abcdefgh" overflows and keeps the low 32 bits.
    uint32_t hash = 0;
    // The expected hash is rebuilt in unsigned arithmetic so the overflow wraps in a defined way,
    // then cast to int32 like the real result.
    for (char c : std::string("abcdefgh")) hash = hash * 37u + static_cast<uint32_t>(c);
    EXPECT_EQ(getVariableIdentifier("abcdefgh"), static_cast<int32_t>(hash));
}

// A read of VarSunAngle ignores the stored slot and returns the world's sun angle in degrees
// (times 57.2958), so 0.5 reads back as about 28.65.
TEST_F(ActorVariables, ArrayMapAndTheSunAngle) {
    Actor* actor = make(3, ActorBot);
    world_->sunAngle = 0.5f;
    actor->setVariable(VarSunAngle, 10.0);
    EXPECT_EQ(actor->getVariable(VarSunAngle), static_cast<double>(0.5f * 57.2958f));
    EXPECT_EQ(actor->variables[VarSunAngle], 10.0f); // written, never read back

    actor->setVariable(100, 1.1);
    // Values are stored as float, so 1.1 comes back as the float rounding of 1.1, not the exact
    // double.
    EXPECT_EQ(actor->getVariable(100), static_cast<double>(1.1f));
    EXPECT_TRUE(actor->hasVariable(100));
    EXPECT_FALSE(actor->hasVariable(101));
    // Identifiers 0 to 57 are array slots and always count as present, whatever they hold; 58 and
    // up are present only once written to the map.
    EXPECT_TRUE(actor->hasVariable(57));
    EXPECT_TRUE(actor->hasVariable(0));
    EXPECT_FALSE(actor->hasVariable(58));

    // An identifier that is in neither the array nor the map reads as 0 and is not present until
    // it is set.
    EXPECT_EQ(actor->getVariable(-1), 0.0);
    EXPECT_FALSE(actor->hasVariable(-1));
    actor->setVariable(-1, 4.0);
    EXPECT_EQ(actor->variableMap.at(-1), 4.0f);
    EXPECT_EQ(actor->getVariable(-1), 4.0);

    actor->setVariable(VarHealth, 30.0);
    auto all = actor->getAllVariables();
    // The array's 58 slots plus the two map entries, 100 and -1.
    EXPECT_EQ(all.size(), 58u + 2u);
    EXPECT_EQ(all.at(VarHealth), 30.0f);
    EXPECT_EQ(all.at(VarThis), 3.0f);
    EXPECT_EQ(actor->variableMap.at(VarHealth), 30.0f); // written into the actor's own map too

    actor->variableMap[VarFood] = 2.0f;
    actor->variables[VarFood] = 2.0f;
    // Only the map copy of food is dropped; the array slot keeps its 2.
    actor->eraseFoodFromVariableMap();
    EXPECT_EQ(actor->variableMap.count(VarFood), 0u);
    EXPECT_EQ(actor->variables[VarFood], 2.0f);
}

// Array slots absent from the incoming map reset to 0 (food 7 becomes 0). Map entries absent from
// it vanish (300). The incoming map becomes the new map. VarThis in the array is forced back to
// the id, 6, although the map carried 999.
TEST_F(ActorVariables, SetAllVariablesKeepsThisEqualToTheId) {
    Actor* actor = make(6, ActorBot);
    actor->setVariable(VarFood, 7.0);
    actor->setVariable(300, 1.0);
    const std::unordered_map<int32_t, float> carried = {{VarHealth, 50.0f}, {VarThis, 999.0f}, {200, 3.0f}};
    actor->setAllVariables(carried);
    EXPECT_EQ(actor->variables[VarHealth], 50.0f);
    EXPECT_EQ(actor->variables[VarFood], 0.0f);
    EXPECT_EQ(actor->variables[VarThis], 6.0f);
    EXPECT_EQ(actor->getVariable(200), 3.0);
    EXPECT_FALSE(actor->hasVariable(300));
    EXPECT_EQ(actor->variableMap.at(VarThis), 999.0f); // the map keeps what it brought
}

// The arguments are the target id, the text and the caller id. A leading minus negates the result.
// Bare keywords give ids: player 0, this 1, target 2, caller 9, spawned 5. "prefix.name" reads the
// named variable from the actor that the prefix picks. Names without a prefix read from the
// target, and names that are not variables fall back to the global flags.
TEST_F(ActorVariables, ResolveScriptValue) {
    addRace(1, "Heron");
    Actor* player = make(0, ActorBot);
    player->setVariable(VarHealth, 100.0);
    Actor* self = make(1, ActorObject);
    self->setVariable(VarHealth, 1.0);
    Actor* target = make(2, ActorObject);
    target->setVariable(VarHealth, 20.0);
    target->setVariable(VarMoney, 5.0);
    Actor* firstHeron = make(3, ActorBot);
    firstHeron->raceId = 1; // derived name from the race
    firstHeron->setVariable(VarHealth, 30.0);
    Actor* lastHeron = make(4, ActorObject);
    lastHeron->name = "Heron";
    lastHeron->setVariable(VarHealth, 40.0);
    Actor* spawned = make(5, ActorItem);
    spawned->setVariable(VarHealth, 50.0);
    getSinglePlayer().setGlobalFlag("questDone", 3.0);
    world_->sunAngle = 1.0f;

    const std::vector<std::pair<std::string, double>> cases = {
        {"12.5", 12.5},
        {"00.0", 0.0},
        {"", 0.0},
        {"-7", -7.0},
        {"player", 0.0},
        {"-player", 0.0},
        {"this", 1.0},
        {"-this", -1.0},
        {"this.this", 1.0},
        {"target", 2.0},
        {"target.this", 2.0},
        {"caller", 9.0},
        {"-caller", -9.0},
        {"spawned", 5.0},
        {"-spawned", -5.0},
        {"health", 20.0},        // no prefix: the target
        {"target.health", 20.0},
        {"-target.money", -5.0},
        {"this.health", 1.0},
        {"player.health", 100.0},
        {"0.health", 100.0},     // a number as prefix works only for 0
        {"spawned.health", 50.0},
        {"Heron.health", 40.0},  // display names; the last match wins
        {"Nobody.health", 20.0}, // no such name: the target
        {"questDone", 3.0},      // no such variable: the global flag
        {"-target.questDone", -3.0},
        {"sunangle", static_cast<double>(1.0f * 57.2958f)},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(self->resolveScriptValue(2, text, 9), expected) << text;

    // Without a target actor and without a reference the value is the number, 0.
    EXPECT_EQ(self->resolveScriptValue(77, "health", 9), 0.0);
    EXPECT_EQ(self->resolveScriptValue(77, "this.health", 9), 1.0);

    // With no spawned actor "spawned" falls through to a variable name.
    world_->spawnedActorId = -1;
    // "spawned" is now read as a variable name, finds nothing and gives 0. As a prefix it picks no
    // actor, so the read falls back to the target's health of 20.
    EXPECT_EQ(self->resolveScriptValue(2, "spawned", 9), 0.0);
    EXPECT_EQ(self->resolveScriptValue(2, "spawned.health", 9), 20.0);
}

} // namespace
