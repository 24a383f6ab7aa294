// Actions 106 and 110: the target's own scripts by name prefix, and the nesting guard they
// share with condition 136. The scripts' actions write log lines (action 102), and a
// recording condition stands in for the scripts' conditions.
#include "ScriptActions64to127Fixture.h"
#include "script/ScriptActions64to127.h"
#include "script/ScriptActivationType.h"

namespace catalogtest {
namespace {

constexpr int32_t kLogAction = 102;
constexpr int32_t kProbeCondition = 80; // replaced for these tests by a recording handler

class ScriptsByName : public Actions64to127 {
protected:
    void SetUp() override {
        Actions64to127::SetUp();
        bot = placed(5, ActorBot, 0.0f, 0.0f);
        caller = placed(6, ActorBot, 1.0f, 0.0f);
        guardsSeen.clear();
        setScriptConditionHandler(kProbeCondition, [this](const ScriptCall&) {
            guardsSeen.push_back(scriptNestingGuard);
            return conditionsHold;
        });
        getGameLog().flush();
    }

    static ScriptComponent logAction(const std::string& line) {
        ScriptComponent component;
        component.definitionId = kLogAction;
        component.parameters = {{0, line}, {1, "1"}};
        return component;
    }
    // A script whose actions log "<name> then" and whose else actions log "<name> else";
    // with a condition, the recording one decides.
    MapScript& addScript(const std::string& name, int32_t activationType, bool withCondition) {
        MapScript script;
        script.name = name;
        script.activationType = activationType;
        script.runLimit = 100;
        if (withCondition) {
            ScriptComponent condition;
            condition.definitionId = kProbeCondition;
            condition.parameters = {{0, "flag"}, {1, "1"}};
            script.conditionGroups.push_back(ScriptConditionGroup{{condition}});
        }
        script.actions = {logAction(name + " then")};
        script.elseActions = {logAction(name + " else")};
        bot->mapScripts.push_back(script);
        return bot->mapScripts.back();
    }
    bool logged(const std::string& line) const { return logText().find(line + " 1.00\n") != std::string::npos; }

    Actor* bot = nullptr;
    Actor* caller = nullptr;
    std::vector<bool> guardsSeen;
    bool conditionsHold = false;
};

TEST_F(ScriptsByName, ActionsOfEveryMatchingScriptWithoutConditions) {
    addScript("door_open", kActivationUse, false);
    addScript("door_close", kActivationUse, true);
    addScript("window", kActivationUse, false);
    addScript("xdoor", kActivationUse, false);
    action(106, bot, {text("door"), num(1)}, caller);
    EXPECT_TRUE(logged("door_open then"));
    EXPECT_TRUE(logged("door_close then")); // conditions are not asked
    EXPECT_FALSE(logged("door_close else"));
    EXPECT_FALSE(logged("window then"));
    EXPECT_FALSE(logged("xdoor then"));
    EXPECT_TRUE(guardsSeen.empty());
    EXPECT_FALSE(scriptNestingGuard);
    EXPECT_EQ(bot->mapScripts.size(), 4u);
}

TEST_F(ScriptsByName, HandedOverActionsWaitUnlessAtOnceOrHidden) {
    addScript("door_open", kActivationUse, false);
    action(106, bot, {text("door")}, caller);
    ASSERT_EQ(bot->waitingScripts.size(), 1u);
    EXPECT_EQ(bot->waitingScripts[0].callerId, caller->id);
    EXPECT_FALSE(logged("door_open then"));
    bot->waitingScripts.clear();
    bot->setHidden(true);
    action(106, bot, {text("door")}, caller);
    EXPECT_TRUE(logged("door_open then"));
}

TEST_F(ScriptsByName, ConditionsDecideBetweenActionsAndElseActions) {
    addScript("door_rand", kActivationStartRandom, true);
    addScript("door_a", kActivationUse, true);
    addScript("door_b", kActivationUse, false);
    conditionsHold = false;
    action(110, bot, {text("door"), num(1)}, caller);
    EXPECT_TRUE(logged("door_rand else"));
    EXPECT_TRUE(logged("door_a else"));
    EXPECT_TRUE(logged("door_b then"));
    // The pick is evaluated before the guard is set; the other scripts inside it.
    EXPECT_EQ(guardsSeen, (std::vector<bool>{false, true}));
    EXPECT_FALSE(scriptNestingGuard);

    getGameLog().flush();
    conditionsHold = true;
    action(110, bot, {text("door_a"), num(1)}, caller);
    EXPECT_TRUE(logged("door_a then"));
    EXPECT_FALSE(logged("door_rand then"));
}

// The dispatcher clears the guard before every action, so only a call made while a guarded
// loop runs meets it set: action 106 does nothing then, and action 110 still runs its
// StartRandom pick but nothing else.
TEST_F(ScriptsByName, TheNestingGuardHoldsBackAllButTheRandomPick) {
    addScript("door_rand", kActivationStartRandom, false);
    addScript("door_a", kActivationUse, false);
    scriptNestingGuard = true;
    handOverScriptActionsByPrefix(*world_, bot->id, caller->id, "door", false);
    EXPECT_TRUE(bot->waitingScripts.empty());
    EXPECT_TRUE(scriptNestingGuard);

    runScriptsByNamePrefix(*world_, bot->id, caller->id, "door", false);
    ASSERT_EQ(bot->waitingScripts.size(), 1u);
    ASSERT_EQ(bot->waitingScripts[0].components.size(), 1u);
    EXPECT_EQ(bot->waitingScripts[0].components[0].parameters[0].text, "door_rand then");
    EXPECT_TRUE(scriptNestingGuard);

    // Any action with a target clears it again.
    action(65, caller);
    EXPECT_FALSE(scriptNestingGuard);
}

} // namespace
} // namespace catalogtest
