// Map scripts on actors: conditions with OR groups, separators and target selectors;
// queued actions with WAIT, SINGLE, target picking and the interaction wait; run limits,
// Timed scripts, start, use and fed scripts; the nesting limit. Every entry of the
// condition and action tables is a handler that records its call.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "actor/ActorMapScripts.h"
#include "combat/Brain.h"
#include "content/NamedScript.h"
#include "engine/Profiler.h"
#include "engine/ProgramStart.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptRuntime.h"

namespace {

using actortest::ActorFixture;

// ---- the definition table of these tests ----

struct Param {
    // True for a number parameter, written as "0" in the data file; false for text, written as
    // "1".
    bool number;
    std::string name;
    std::string defaultValue;
};

// One definition: the id a component refers to, its name, and its parameters in order.
struct Def {
    int32_t id;
    std::string name;
    std::vector<Param> params;
};

// Follower selectors take a name to match, a noFallback flag and a flag for falling back to the
// leader.
const std::vector<Param> kFollowerParams{{false, "name", ""}, {true, "noFallback", "0"}, {true, "leader", "0"}};
// Tag selectors take the tag, a zero-based index among the matching actors and a noFallback flag.
const std::vector<Param> kTagParams{{false, "tag", ""}, {true, "n", "0"}, {true, "noFallback", "0"}};

// The conditions used here: 1 to 3 are plain, 100 and up select targets, 113 is asked like an
// ordinary condition, 254 separates alternatives and 255 is never asked.
const std::vector<Def> kConditions{
    {1, "cond1", {{true, "value", "5"}, {false, "word", "dflt"}}},
    {2, "cond2", {}},
    {3, "cond3", {}},
    {100, "self", {}},
    {101, "caller", {}},
    {105, "actorById", {{true, "id", "0"}}},
    {108, "player", {}},
    {113, "condSpawned", {}},
    {120, "playerFollower", kFollowerParams},
    {131, "targetFollower", kFollowerParams},
    {153, "actorByName", {{false, "name", ""}, {true, "n", "0"}}},
    {175, "actorByTag", kTagParams},
    {254, "OR", {}},
    {255, "skip", {}},
};

// The actions used here: 1 to 4 are plain, 23 waits for the interaction, 50 is what the nesting
// test queues again, 100 and up pick the target and 111 asks the player for one.
const std::vector<Def> kActions{
    {1, "act1", {{true, "amount", "2"}, {false, "word", "hello"}}},
    {2, "act2", {}},
    {3, "act3", {}},
    {4, "act4", {}},
    {23, "waitForInteraction", {}},
    {50, "recurse", {}},
    {100, "self", {}},
    {101, "caller", {}},
    {105, "actorById", {{true, "id", "0"}}},
    {108, "player", {}},
    {111, "pickTarget", {{true, "n", "0"}, {false, "prompt", "Pick"}}},
    {113, "spawned", {}},
    {120, "playerFollower", kFollowerParams},
    {131, "targetFollower", kFollowerParams},
    {153, "actorByName", {{false, "name", ""}, {true, "n", "0"}}},
    {175, "actorByTag", kTagParams},
};

// Writes definitions in the text layout the loader reads: id and name, and for conditions a
// negated name and a second description line. Then come a separator, five lines per parameter and
// an end marker per definition, with end_of_file closing the file.
std::string datFile(const std::vector<Def>& defs, bool isCondition) {
    std::string out;
    for (const Def& d : defs) {
        out += std::to_string(d.id) + "\n" + d.name + "\n";
        if (isCondition) out += "not " + d.name + "\n";
        out += "description\n";
        if (isCondition) out += "second\n";
        out += "misc\n; ---\n";
        for (const Param& p : d.params)
            out += std::string(p.number ? "0" : "1") + "\n" + p.name + "\n" + p.defaultValue + "\n\nhelp\n";
        out += "endParameters\n";
    }
    return out + "end_of_file\n";
}

// ---- building scripts ----

ScriptComponent comp(int32_t id, std::vector<std::string> params = {}) {
    // Each text is stored as a parameter with 0 as its first field. An empty list gives a
    // component that takes every default.
    ScriptComponent c;
    c.definitionId = id;
    for (std::string& text : params) c.parameters.push_back(StoredScriptParameter{0, std::move(text)});
    return c;
}

// negated, waiting and single take the component by value and return a changed copy, so they nest
// as in waiting(1.0, comp(3)).
ScriptComponent negated(ScriptComponent c) {
    c.negated = 1;
    return c;
}

ScriptComponent waiting(double seconds, ScriptComponent c) {
    c.waitSeconds = seconds;
    return c;
}

ScriptComponent single(int32_t singleId, ScriptComponent c) {
    c.single = 1;
    c.singleId = singleId;
    return c;
}

// Each inner vector becomes one condition group. The name is "test", and unless given the
// activation is Use and the run limit is -1.
MapScript script(std::vector<std::vector<ScriptComponent>> groups, std::vector<ScriptComponent> actions = {},
                 std::vector<ScriptComponent> elseActions = {}, int32_t activation = kActivationUse,
                 int32_t runLimit = -1) {
    MapScript s;
    s.name = "test";
    for (auto& g : groups) s.conditionGroups.push_back(ScriptConditionGroup{std::move(g)});
    s.actions = std::move(actions);
    s.elseActions = std::move(elseActions);
    s.activationType = activation;
    s.runLimit = runLimit;
    return s;
}

// The messages the error-box handler received; SetUp clears them and the tests read them.
std::vector<std::string> boxes;
void captureBox(const std::string& message) { boxes.push_back(message); }

class MapScripts : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        oldExeFolder_ = getModConfig().exeFolder;
        // The definition files are written under the test root and exeFolder is pointed there, so
        // load reads these tables. The old folder is kept for TearDown.
        std::filesystem::create_directories(root_ + "/data");
        testsupport::writeFile(root_ + "/data/map_script_conditions.dat", datFile(kConditions, true));
        testsupport::writeFile(root_ + "/data/map_script_actions.dat", datFile(kActions, false));
        getModConfig().exeFolder = root_ + "/";
        getScriptDefinitions().load();
        // 175 is the last action written, so finding it shows the whole action file was read.
        ASSERT_NE(getScriptDefinitions().getAction(175), nullptr);
        errorhooks::setErrorBoxHandler(&captureBox);
        boxes.clear();
        namedScriptTable.clear();
        resetSession();

        // Every condition and action id records its call in the dispatch tables.
        for (int32_t id = 0; id < kScriptConditionIdCount; ++id)
            setScriptConditionHandler(id, [this](const ScriptCall& call) {
                // Each condition call is recorded as "c<id>@<target id>", along with its
                // parameters, its caller id or -1, and the current condition id. It answers
                // whatever conditionResult returns.
                calls.push_back("c" + std::to_string(call.id) + "@" + std::to_string(call.target.id));
                parameters.push_back(call.parameters);
                others.push_back(call.caller ? call.caller->id : -1);
                contexts.push_back(currentScriptConditionId);
                return conditionResult(call.id, call.target.id);
            });
        for (int32_t id = 0; id < kScriptActionIdCount; ++id)
            setScriptActionHandler(id, [this](const ScriptCall& call) {
                // Action calls are recorded as "a<id>@<target id>", with the owner as well, and
                // then passed to onAction, which tests use to change state in the middle of a
                // pass.
                calls.push_back("a" + std::to_string(call.id) + "@" + std::to_string(call.target.id));
                parameters.push_back(call.parameters);
                others.push_back(call.caller ? call.caller->id : -1);
                owners.push_back(call.owner->id);
                contexts.push_back(currentScriptActionId);
                if (onAction) onAction(call.id, call.target.id, call.owner->id);
            });
        scripthooks::setTextRunner([this](int32_t target, const std::string& text, int32_t other) {
            // A race's startup text appears in the trace as "text <script>@<target>/<other>".
            calls.push_back("text " + text + "@" + std::to_string(target) + "/" + std::to_string(other));
            return true;
        });
    }

    void TearDown() override {
        // Undoes SetUp: the handlers and hooks are removed, the session is reset, the old
        // exeFolder is restored and the definitions are loaded again from it.
        clearScriptHandlers();
        scripthooks::setTextRunner(nullptr);
        errorhooks::setErrorBoxHandler(nullptr);
        errorhooks::setDeveloperModeQuery(nullptr);
        namedScriptTable.clear();
        resetSession();
        getModConfig().exeFolder = oldExeFolder_;
        getScriptDefinitions().load();
        ActorFixture::TearDown();
    }

    // Clears each field of the target selection that the pick-target and interaction tests change.
    static void resetSession() {
        SinglePlayer& session = getSinglePlayer();
        session.resetTargetSelection();
        session.selectedTargetId = -1;
        session.targetSelectionPrompt.clear();
        session.targetSelectionRequester = 0;
        session.useTargetId = -1;
        session.targetChanged = false;
    }

    std::string trace() const {
        std::string out;
        // Joins the calls with single spaces; no calls give an empty string.
        for (const std::string& call : calls) out += (out.empty() ? "" : " ") + call;
        return out;
    }

    void clearCalls() {
        calls.clear();
        parameters.clear();
        others.clear();
        owners.clear();
        contexts.clear();
    }

    // Evaluates the script's conditions on the owner; the trace of the calls is kept.
    bool holds(Actor& owner, const MapScript& s, Actor* other = nullptr) {
        clearCalls();
        return run_map_scripts_conditions(owner, s, other);
    }

    // Makes a bot with a name and its leader's id (-1 for none); the follower selectors read
    // these.
    Actor& bot(int32_t id, const std::string& name = "", int32_t leader = -1) {
        Actor* actor = make(id, ActorBot);
        actor->setName(name);
        actor->aiBrain->leaderId = leader;
        return *actor;
    }

    std::vector<std::string> calls;
    std::vector<std::vector<ScriptParameter>> parameters;
    // The caller id of each call, or -1 when there is none.
    std::vector<int32_t> others;
    std::vector<int32_t> owners;
    // The current condition or action id seen during each call.
    std::vector<int32_t> contexts;
    // Every condition holds unless a test replaces this.
    std::function<bool(int32_t id, int32_t target)> conditionResult = [](int32_t, int32_t) { return true; };
    std::function<void(int32_t id, int32_t target, int32_t owner)> onAction;
    std::string oldExeFolder_;
};

// ---- conditions ----

TEST_F(MapScripts, GroupsAlternativesNegationAndSkippedComponents) {
    Actor& owner = *make(4, ActorObject);
    // cond1 fails, cond2 and cond3 hold.
    conditionResult = [](int32_t id, int32_t) { return id != 1; };
    struct Case {
        const char* what;
        MapScript s;
        bool held;
        const char* trace;
    };
    // Groups are alternatives, and the first holding group ends the check. Inside a group every
    // component must hold and the first failure stops it. No groups, or an empty group, hold.
    const std::vector<Case> cases{
        {"no groups", script({}), true, ""},
        {"one empty group", script({{}}), true, ""},
        {"failing group, then an empty one", script({{comp(1)}, {}}), true, "c1@4"},
        {"AND stops at the first failure", script({{comp(1), comp(2)}}), false, "c1@4"},
        {"OR: the first holding group ends it", script({{comp(1)}, {comp(2)}, {comp(3)}}), true, "c1@4 c2@4"},
        {"separator: C2 evaluated after C1 failed", script({{comp(1), comp(254), comp(2)}}), true, "c1@4 c2@4"},
        {"separator: C1 holds, C2 never asked", script({{comp(2), comp(254), comp(1)}}), true, "c2@4"},
        {"separator: the failed alternative goes on, the last decides",
         script({{comp(1), comp(3), comp(254), negated(comp(2))}}), false, "c1@4 c3@4 c2@4"},
        {"negation turns a failure into holding", script({{negated(comp(1)), comp(2)}}), true, "c1@4 c2@4"},
        {"negation turns holding into a failure", script({{negated(comp(2)), comp(3)}}), false, "c2@4"},
        {"255 is never asked", script({{comp(255), comp(2)}}), true, "c2@4"},
        {"a condition without definition holds", script({{comp(7), comp(200)}}), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(holds(owner, c.s), c.held);
        // Inside a group, 254 splits alternatives: after a failure the next part is tried, after a
        // success the rest is skipped, and the last part decides. Ids 7 and 200, which have no
        // definition, hold without a call.
        EXPECT_EQ(trace(), c.trace);
    }
    // The profiler is back at depth 1, so each evaluation closed every section it opened.
    EXPECT_EQ(getProfiler().depth(), 1);
}

TEST_F(MapScripts, TargetSelectorsInConditions) {
    Actor& owner = *make(4, ActorObject);
    Actor& other = *make(6, ActorObject);
    make(9, ActorObject)->setName("Crate");
    make(11, ActorObject)->setName("Crate");
    make(12, ActorObject)->tags = {"gate"};
    make(13, ActorObject)->tags = {"gate"};
    // The spawned actor is 12. The conditions below treat 113 as an ordinary condition, while
    // actions use it to select this actor.
    world_->spawnedActorId = 12;
    conditionResult = [](int32_t id, int32_t) { return id != 1; };

    struct Case {
        const char* what;
        MapScript s;
        Actor* other;
        bool held;
        const char* trace;
    };
    const std::vector<Case> cases{
        {"105 picks an actor, a later group keeps it", script({{comp(105, {"9"}), comp(1), comp(3)}, {comp(2)}}),
         nullptr, true, "c1@9 c2@9"},
        {"105 on a missing id leaves the target", script({{comp(105, {"77"}), comp(2)}}), nullptr, true, "c2@4"},
        {"100 goes back to the owner", script({{comp(105, {"9"}), comp(100), comp(2)}}), nullptr, true, "c2@4"},
        {"101 with an other actor", script({{comp(101), comp(2)}}), &other, true, "c2@6"},
        {"101 without one is an ordinary condition", script({{comp(101), comp(2)}}), nullptr, true,
         "c101@4 c2@4"},
        {"108 without a player leaves the target", script({{comp(108), comp(2)}}), nullptr, true, "c2@4"},
        {"113 is an ordinary condition", script({{comp(113), comp(2)}}), nullptr, true, "c113@4 c2@4"},
        {"153 the second Crate", script({{comp(153, {"Crate", "1"}), comp(2)}}), nullptr, true, "c2@11"},
        {"153 no such name keeps the target", script({{comp(153, {"Barrel", "0"}), comp(2)}}), nullptr, true,
         "c2@4"},
        {"175 the second gate", script({{comp(175, {"gate", "1", "0"}), comp(2)}}), nullptr, true, "c2@13"},
        {"175 no such tag falls back", script({{comp(175, {"door", "0", "0"}), comp(2)}}), nullptr, true, "c2@4"},
        {"175 no fallback fails the whole script", script({{comp(175, {"door", "0", "1"}), comp(2)}, {comp(3)}}),
         nullptr, false, ""},
        {"120 no followers, no fallback fails", script({{comp(120, {"", "1", "0"}), comp(2)}}), nullptr, false, ""},
        {"120 no followers, leader wanted but no player", script({{comp(120, {"", "0", "1"}), comp(2)}}), nullptr,
         false, ""},
    };
    // Selectors make no call of their own; only the conditions after them appear, on the selected
    // id. Name and tag indexes count from zero, and noFallback turns a missing match into failure
    // of the whole script, later groups included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(holds(owner, c.s, c.other), c.held);
        EXPECT_EQ(trace(), c.trace);
    }

    // 101 without an other actor fails like any failing condition.
    conditionResult = [](int32_t id, int32_t) { return id != 101; };
    EXPECT_FALSE(holds(owner, script({{comp(101), comp(2)}})));
    // Only 101 is asked; it fails and the group stops.
    EXPECT_EQ(trace(), "c101@4");

    // With a player: 108 picks it; 120 without followers but with the leader fallback too.
    make(0, ActorBot);
    conditionResult = [](int32_t, int32_t) { return true; };
    EXPECT_TRUE(holds(owner, script({{comp(108), comp(2)}})));
    EXPECT_EQ(trace(), "c2@0");
    EXPECT_TRUE(holds(owner, script({{comp(120, {"", "0", "1"}), comp(2)}})));
    EXPECT_EQ(trace(), "c2@0");
    EXPECT_EQ(getProfiler().depth(), 1);
}

TEST_F(MapScripts, FollowerSelectors) {
    Actor& owner = *make(4, ActorObject);
    make(0, ActorBot);
    // Lea and Bob follow the player 0, Ann follows Bob and Tom follows nobody.
    bot(2, "Lea", 0);
    bot(3, "Bob", 0);
    bot(5, "Ann", 3); // follows Bob
    bot(7, "Tom", -1);
    struct Case {
        const char* what;
        std::vector<ScriptComponent> group;
        bool held;
        const char* trace;
    };
    // Names match regardless of case. 131 searches the current target's followers. When there are
    // none, the leader fallback keeps the target itself (Ann, 5), unless noFallback is set too.
    const std::vector<Case> cases{
        {"player's follower by name, any case", {comp(120, {"bob", "0", "0"}), comp(2)}, true, "c2@3"},
        {"no match and no fallback fails", {comp(120, {"Zed", "1", "0"}), comp(2)}, false, ""},
        {"follower of the current target", {comp(105, {"3"}), comp(131, {"Ann", "1", "0"}), comp(2)}, true, "c2@5"},
        {"current target without followers, leader fallback",
         {comp(105, {"5"}), comp(131, {"", "0", "1"}), comp(2)}, true, "c2@5"},
        {"current target without followers, no fallback", {comp(105, {"5"}), comp(131, {"", "1", "1"}), comp(2)},
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(holds(owner, script({c.group})), c.held);
        EXPECT_EQ(trace(), c.trace);
    }

    // No match with fallback: a follower of the player drawn with randomInt(0, 2).
    seedRandom(99);
    const uint32_t drawn = randomInt(0, 2);
    seedRandom(99);
    EXPECT_TRUE(holds(owner, script({{comp(120, {"Zed", "0", "0"}), comp(2)}})));
    EXPECT_EQ(trace(), drawn == 0 ? "c2@2" : "c2@3");

    // A target of -1 leads nobody: the leaderless bots (Tom, the player) are nobody's
    // followers, so the selector finds none and the rest is dropped.
    Actor& callerless = *make(8, ActorObject);
    clearCalls();
    callerless.queueMapScriptActions(script({}, {comp(101), comp(131, {"Tom", "0", "0"}), comp(2)}), nullptr,
                                     true, true);
    EXPECT_EQ(trace(), "");
    // Dropping the rest leaves no waiting list behind.
    EXPECT_TRUE(callerless.waitingScripts.empty());
}

TEST_F(MapScripts, ParametersAreResolvedPerDefinition) {
    Actor& owner = *make(4, ActorObject);
    Actor& other = *make(6, ActorObject);
    make(9, ActorObject);
    struct Case {
        const char* what;
        std::vector<std::string> stored;
        Actor* other;
        double number;
        std::string text;
    };
    // Parameters are filled per definition 1, one number and then one text. A missing or empty
    // number takes the default 5, a missing text takes "dflt", an empty stored text stays empty
    // and extra stored values are ignored.
    const std::vector<Case> cases{
        {"nothing stored: both defaults", {}, nullptr, 5.0, "dflt"},
        {"empty number text takes the default number", {"", "word"}, nullptr, 5.0, "word"},
        {"a number text", {"3.5"}, nullptr, 3.5, "dflt"},
        {"an empty text stays empty", {"1", ""}, nullptr, 1.0, ""},
        {"more stored than defined: the rest ignored", {"2", "x", "y", "z"}, nullptr, 2.0, "x"},
        {"caller: the other actor", {"caller"}, &other, 6.0, "dflt"},
        {"caller without other: the current target", {"caller"}, nullptr, 9.0, "dflt"},
        {"target", {"target"}, &other, 9.0, "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(holds(owner, script({{comp(105, {"9"}), comp(1, c.stored)}}), c.other));
        ASSERT_EQ(parameters.size(), 1u);
        ASSERT_EQ(parameters[0].size(), 2u);
        EXPECT_EQ(parameters[0][0].number, c.number);
        // A number parameter carries no text, and a text parameter carries a number of 0.
        EXPECT_EQ(parameters[0][0].text, "");
        EXPECT_EQ(parameters[0][1].text, c.text);
        EXPECT_EQ(parameters[0][1].number, 0.0);
        EXPECT_EQ(others[0], c.other ? c.other->id : -1);
    }
    // The crash context names the condition while it runs, and nothing after it.
    EXPECT_EQ(contexts[0], 1);
    EXPECT_EQ(currentScriptConditionId, -1);

    // Actions: defaults and the caller id of the waiting script.
    clearCalls();
    // The actions get the defaults 2 and "hello". "caller" resolves to actor 6, passed when
    // queuing, which each call also gets as its caller.
    owner.queueMapScriptActions(script({}, {comp(1), comp(1, {"caller", "w"})}), &other, true, true);
    EXPECT_EQ(trace(), "a1@4 a1@4");
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0][0].number, 2.0);
    EXPECT_EQ(parameters[0][1].text, "hello");
    EXPECT_EQ(parameters[1][0].number, 6.0);
    EXPECT_EQ(parameters[1][1].text, "w");
    EXPECT_EQ(others, (std::vector<int32_t>{6, 6}));
    EXPECT_EQ(owners, (std::vector<int32_t>{4, 4}));
    // The current action id is 1 during both calls and -1 once the pass ends.
    EXPECT_EQ(contexts, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(currentScriptActionId, -1);
}

// ---- runMapScript and run limits ----

TEST_F(MapScripts, RunLimitsCountOnlyHeldRuns) {
    Actor& owner = *make(4, ActorObject);
    bool pass = false;
    conditionResult = [&](int32_t, int32_t) { return pass; };
    // A Use script with run limit 2 whose condition holds only when pass is set. Its actions are 1
    // and its else actions 3.
    owner.mapScripts.push_back(script({{comp(2)}}, {comp(1)}, {comp(3)}, kActivationUse, 2));
    // Else actions never count.
    EXPECT_FALSE(owner.runMapScript(0, nullptr));
    EXPECT_EQ(owner.mapScripts[0].runLimit, 2);
    // The else actions are queued as a waiting list with no caller, the owner as target and no
    // time elapsed.
    ASSERT_EQ(owner.waitingScripts.size(), 1u);
    EXPECT_EQ(owner.waitingScripts[0].components[0].definitionId, 3);
    EXPECT_EQ(owner.waitingScripts[0].callerId, -1);
    EXPECT_EQ(owner.waitingScripts[0].targetId, 4);
    EXPECT_EQ(owner.waitingScripts[0].elapsed, 0.0);
    pass = true;
    // A held run lowers the limit to 1 and returns false. The run that brings it to 0 returns true
    // and sets the script to Never. Each of the three runs queued a list.
    EXPECT_FALSE(owner.runMapScript(0, nullptr));
    EXPECT_EQ(owner.mapScripts[0].runLimit, 1);
    EXPECT_TRUE(owner.runMapScript(0, nullptr));
    EXPECT_EQ(owner.mapScripts[0].runLimit, 0);
    EXPECT_EQ(owner.mapScripts[0].activationType, kActivationNever);
    EXPECT_EQ(owner.waitingScripts.size(), 3u);

    // 0 and below mean no limit; a Start script is made to run once.
    for (int32_t limit : {0, -1, -5}) {
        // Limits of 0, -1 and -5 are never lowered and never disable the script, and a held run
        // returns false.
        owner.mapScripts[0].runLimit = limit;
        owner.mapScripts[0].activationType = kActivationUse;
        EXPECT_FALSE(owner.runMapScript(0, nullptr));
        EXPECT_EQ(owner.mapScripts[0].runLimit, limit);
        EXPECT_EQ(owner.mapScripts[0].activationType, kActivationUse);
    }
    owner.mapScripts[0].activationType = kActivationStart;
    owner.mapScripts[0].runLimit = 7;
    // A Start script is disabled after one held run even with limit 7, and the call returns true.
    EXPECT_TRUE(owner.runMapScript(0, nullptr));
    EXPECT_EQ(owner.mapScripts[0].activationType, kActivationNever);

    // No actions for the outcome: nothing queued. An index out of range does nothing.
    owner.waitingScripts.clear();
    // This script has no conditions, so it holds; with no actions, nothing is queued.
    owner.mapScripts.push_back(script({}, {}, {comp(3)}));
    EXPECT_FALSE(owner.runMapScript(1, nullptr));
    EXPECT_TRUE(owner.waitingScripts.empty());
    // Indexes 2 and -1 lie outside the two scripts and are ignored.
    EXPECT_FALSE(owner.runMapScript(2, nullptr));
    EXPECT_FALSE(owner.runMapScript(-1, nullptr));
}

TEST_F(MapScripts, RunNowRunsTheLeadingActionsBeforeReturning) {
    Actor& owner = *make(4, ActorObject);
    Actor& other = *make(6, ActorObject);
    // Run now executes the actions up to the first wait at once. The rest stays queued with caller
    // 6.
    owner.queueMapScriptActions(script({}, {comp(1), comp(2), waiting(1.0, comp(3))}), &other, true, true);
    EXPECT_EQ(trace(), "a1@4 a2@4");
    ASSERT_EQ(owner.waitingScripts.size(), 1u);
    EXPECT_EQ(owner.waitingScripts[0].callerId, 6);
    ASSERT_EQ(owner.waitingScripts[0].components.size(), 1u);
    // Without run now nothing runs until the next execution.
    clearCalls();
    owner.queueMapScriptActions(script({}, {comp(4)}), nullptr, false, true);
    EXPECT_EQ(trace(), "");
    // The next execution of the waiting scripts runs the queued action.
    owner.runScripts(0.0f, -1);
    EXPECT_EQ(trace(), "a4@4");
    EXPECT_EQ(getProfiler().depth(), 1);
}

// ---- waiting scripts ----

TEST_F(MapScripts, EachWaitCountsFromThePreviousAction) {
    Actor& owner = *make(4, ActorObject);
    std::vector<std::pair<int32_t, int32_t>> ranAt; // action, step
    int32_t step = 0;
    // Records the step in which each action runs; each step adds 0.5 s.
    onAction = [&](int32_t id, int32_t, int32_t) { ranAt.emplace_back(id, step); };
    owner.queueMapScriptActions(script({}, {comp(1), waiting(2.0, comp(2)), waiting(1.0, comp(3))}), nullptr,
                                false, true);
    // Queued without run now, so even A waits for step 1. Steps 2 to 5 add up B's 2 s, and steps 6
    // and 7 C's 1 s.
    for (step = 1; step <= 10; ++step) owner.runScripts(0.5f, -1);
    // A at 0.5 s, B 2 s after A, C 1 s after B.
    EXPECT_EQ(ranAt, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {2, 5}, {3, 7}}));
    EXPECT_TRUE(owner.waitingScripts.empty());
}

TEST_F(MapScripts, SingleActionsRunOncePerActor) {
    Actor& owner = *make(4, ActorObject);
    const MapScript s = script({}, {single(77, comp(1)), waiting(1.0, comp(2))});
    // The SINGLE action runs at once, and its id 77 is recorded for the owner.
    owner.queueMapScriptActions(s, nullptr, true, true);
    EXPECT_EQ(trace(), "a1@4");
    EXPECT_EQ(owner.executedSingleActions, std::vector<int32_t>{77});
    // 0.6 s leaves the first list short of its 1 s wait.
    owner.runScripts(0.6f, -1);
    // A later copy: its SINGLE action is dropped and only its own list's time restarts.
    owner.queueMapScriptActions(s, nullptr, false, true);
    // The copy, queued without run now, is given 5 s of elapsed time to show that the time gets
    // reset.
    owner.waitingScripts[1].elapsed = 5.0;
    clearCalls();
    // The first list reaches 1.1 s, runs action 2 and ends. The copy's SINGLE 77 is dropped as
    // already done.
    owner.runScripts(0.5f, -1);
    EXPECT_EQ(trace(), "a2@4");
    ASSERT_EQ(owner.waitingScripts.size(), 1u);
    EXPECT_EQ(owner.waitingScripts[0].elapsed, 0.0); // the dropped SINGLE restarted its own time
    EXPECT_EQ(owner.waitingScripts[0].components.size(), 1u);

    // Recorded also when the target names no actor (and then not run).
    owner.waitingScripts.clear();
    clearCalls();
    owner.queueMapScriptActions(script({}, {comp(105, {"4"}), comp(101), single(78, comp(3)), comp(2)}), nullptr,
                                true, true);
    EXPECT_EQ(trace(), "");
    EXPECT_TRUE(owner.waitingScripts.empty());
    EXPECT_EQ(owner.executedSingleActions, (std::vector<int32_t>{77, 78}));
}

TEST_F(MapScripts, ActionTargetSelectors) {
    Actor& owner = *make(4, ActorObject);
    Actor& caller = *make(6, ActorObject);
    make(0, ActorBot);
    make(9, ActorObject)->setName("Crate");
    make(12, ActorObject)->tags = {"gate"};
    // In actions, 113 selects the spawned actor, here 9.
    world_->spawnedActorId = 9;
    struct Case {
        const char* what;
        std::vector<ScriptComponent> actions;
        Actor* caller;
        const char* trace;
    };
    // Selectors run nothing themselves. A selector that finds no actor and may not fall back drops
    // the rest, while the actions before it have already run.
    const std::vector<Case> cases{
        {"101 the caller", {comp(101), comp(2)}, &caller, "a2@6"},
        {"101 without caller: the rest is skipped", {comp(101), comp(2), comp(3)}, nullptr, ""},
        {"105 then 100", {comp(105, {"12"}), comp(2), comp(100), comp(3)}, nullptr, "a2@12 a3@4"},
        {"108 the player", {comp(108), comp(2)}, nullptr, "a2@0"},
        {"113 the spawned actor", {comp(113), comp(2)}, nullptr, "a2@9"},
        {"153 by name", {comp(153, {"Crate", "0"}), comp(2)}, nullptr, "a2@9"},
        {"175 by tag", {comp(175, {"gate", "0", "0"}), comp(2)}, nullptr, "a2@12"},
        {"175 no fallback drops the rest", {comp(2), comp(175, {"door", "0", "1"}), comp(3)}, nullptr, "a2@4"},
        {"120 no follower drops the rest", {comp(120, {"", "1", "0"}), comp(3)}, nullptr, ""},
        {"120 leader fallback: the player", {comp(120, {"", "0", "1"}), comp(3)}, nullptr, "a3@0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearCalls();
        owner.queueMapScriptActions(script({}, c.actions), c.caller, true, true);
        EXPECT_EQ(trace(), c.trace);
        EXPECT_TRUE(owner.waitingScripts.empty());
    }
}

TEST_F(MapScripts, PlayerPicksTheTarget) {
    Actor& owner = *make(4, ActorObject);
    make(8, ActorObject);
    SinglePlayer& session = getSinglePlayer();
    // Pick target with n 3 and its own prompt, then action 2 on whatever is picked.
    const MapScript s = script({}, {comp(111, {"3", "Choose a door"}), comp(2)});
    owner.queueMapScriptActions(s, nullptr, true, true);
    EXPECT_EQ(session.getTargetSelectionState(), SinglePlayer::TargetSelectionWaiting);
    EXPECT_EQ(session.targetSelectionPrompt, "Choose a door (right click to cancel)");
    // The requester is the number given as n, and the prompt gets the cancel hint appended.
    EXPECT_EQ(session.targetSelectionRequester, 3);
    owner.runScripts(1.0f, -1);
    // While the selection waits, no action runs however much time passes.
    EXPECT_EQ(trace(), "");
    // The click: the picked actor becomes the target.
    session.targetSelectionState = SinglePlayer::TargetSelectionPicked;
    session.selectedTargetId = 8;
    owner.runScripts(0.0f, -1);
    EXPECT_EQ(trace(), "a2@8");
    // Taking the pick resets the selection to none.
    EXPECT_EQ(session.getTargetSelectionState(), SinglePlayer::TargetSelectionNone);
    EXPECT_TRUE(owner.waitingScripts.empty());

    // Right click: the rest is dropped and the selection ends.
    clearCalls();
    owner.queueMapScriptActions(s, nullptr, true, true);
    session.targetSelectionState = SinglePlayer::TargetSelectionCancelled;
    owner.runScripts(0.0f, -1);
    EXPECT_EQ(trace(), "");
    EXPECT_TRUE(owner.waitingScripts.empty());
    EXPECT_EQ(session.getTargetSelectionState(), SinglePlayer::TargetSelectionNone);

    // A picked actor that is gone leaves the target as it was.
    owner.queueMapScriptActions(s, nullptr, true, true);
    session.targetSelectionState = SinglePlayer::TargetSelectionPicked;
    // Id 30 has no actor, so action 2 runs on the owner.
    session.selectedTargetId = 30;
    owner.runScripts(0.0f, -1);
    EXPECT_EQ(trace(), "a2@4");
}

TEST_F(MapScripts, InteractionWait) {
    Actor& owner = *make(4, ActorObject);
    make(5, ActorObject);
    SinglePlayer& session = getSinglePlayer();
    const MapScript s = script({}, {comp(2), comp(23), comp(3)});
    // With an interaction target set, action 23 holds the list after action 2.
    session.setInteractionTarget(5);
    owner.queueMapScriptActions(s, nullptr, true, true);
    EXPECT_EQ(trace(), "a2@4");
    owner.runScripts(1.0f, -1);
    EXPECT_EQ(trace(), "a2@4");
    session.setInteractionTarget(-1); // reached
    owner.runScripts(0.0f, -1);
    EXPECT_EQ(trace(), "a2@4 a3@4");

    clearCalls();
    session.setInteractionTarget(5);
    owner.queueMapScriptActions(s, nullptr, true, true);
    session.clearUseTarget(); // walked away
    EXPECT_TRUE(session.targetChanged);
    owner.runScripts(0.0f, -1);
    // The changed target drops the rest: action 3 never runs and no list remains.
    EXPECT_EQ(trace(), "a2@4");
    EXPECT_TRUE(owner.waitingScripts.empty());
}

TEST_F(MapScripts, OnlyTheWaitingScriptAtTheIndexRuns) {
    Actor& owner = *make(4, ActorObject);
    owner.queueMapScriptActions(script({}, {comp(1)}), nullptr, false, true);
    owner.queueMapScriptActions(script({}, {comp(2)}), nullptr, false, true);
    owner.queueMapScriptActions(script({}, {comp(3), waiting(1.0, comp(4))}), nullptr, false, true);
    // Only the list at index 2 runs and gains time; the others keep 0 elapsed.
    owner.runScripts(0.5f, 2);
    EXPECT_EQ(trace(), "a3@4");
    ASSERT_EQ(owner.waitingScripts.size(), 3u);
    EXPECT_EQ(owner.waitingScripts[0].elapsed, 0.0);
    owner.runScripts(0.5f, 0);
    // The lists that move into index 0 are executed in the same pass.
    EXPECT_EQ(trace(), "a3@4 a1@4 a2@4");
    ASSERT_EQ(owner.waitingScripts.size(), 1u);
    EXPECT_EQ(owner.waitingScripts[0].components[0].definitionId, 4);
    // The a4 list's time restarted when a3 ran. It then gained this pass's 0.5 s, which is short
    // of its 1 s wait.
    EXPECT_EQ(owner.waitingScripts[0].elapsed, 0.5);
}

TEST_F(MapScripts, AnActionWithoutDefinitionIsDroppedAndReported) {
    Actor& owner = *make(4, ActorObject);
    // In developer mode, each undefined action brings up a box.
    errorhooks::setDeveloperModeQuery([] { return true; });
    // Traced: the first 9 is dropped with a box and 2 runs. The waiting 9 is reached after 0.5 s
    // and dropped with a second box, and 3 runs in the same pass.
    owner.queueMapScriptActions(script({}, {comp(9), comp(2), waiting(0.5, comp(9)), comp(3)}), nullptr, true,
                                true);
    EXPECT_EQ(trace(), "a2@4");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Map script action 9 has no definition; it is dropped.");
    owner.runScripts(0.5f, -1);
    EXPECT_EQ(trace(), "a2@4 a3@4");
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(owner.waitingScripts.empty());

    // For players the report is dropped, the action too.
    errorhooks::setDeveloperModeQuery(nullptr);
    getGameLog().flush();
    owner.queueMapScriptActions(script({}, {comp(9), comp(4)}), nullptr, true, true);
    EXPECT_EQ(trace(), "a2@4 a3@4 a4@4");
    EXPECT_EQ(boxes.size(), 2u);
    // No box appears and no log line is written.
    EXPECT_EQ(logText().find("has no definition"), std::string::npos);
    EXPECT_TRUE(owner.waitingScripts.empty());
}

TEST_F(MapScripts, ActionsThatChangeTheWaitingScripts) {
    Actor& owner = *make(4, ActorObject);
    // Clearing every waiting script stops the pass at once.
    onAction = [&](int32_t id, int32_t, int32_t) {
        if (id == 1) owner.waitingScripts.clear();
    };
    owner.queueMapScriptActions(script({}, {comp(2)}), nullptr, false, true);
    owner.queueMapScriptActions(script({}, {comp(1), comp(3)}), nullptr, false, true);
    owner.queueMapScriptActions(script({}, {comp(4)}), nullptr, false, true);
    // The first list runs a2. Action 1 in the second list clears everything, so neither a3 nor the
    // third list's a4 runs.
    owner.runScripts(0.0f, -1);
    EXPECT_EQ(trace(), "a2@4 a1@4");
    EXPECT_TRUE(owner.waitingScripts.empty());
    EXPECT_EQ(getProfiler().depth(), 1);

    // An action that removes its own list: the pass goes on with the list now at that
    // index and marks none of its components done.
    clearCalls();
    onAction = [&](int32_t id, int32_t, int32_t) {
        if (id == 1) owner.waitingScripts.erase(owner.waitingScripts.begin());
    };
    owner.queueMapScriptActions(script({}, {comp(1), comp(3)}), nullptr, false, true);
    owner.queueMapScriptActions(script({}, {waiting(5.0, comp(2)), comp(4)}), nullptr, false, true);
    owner.runScripts(0.0f, -1);
    // Action 2 waits 5 s, so the list that moved into the index does not run now and keeps both
    // components.
    EXPECT_EQ(trace(), "a1@4");
    ASSERT_EQ(owner.waitingScripts.size(), 1u);
    EXPECT_EQ(owner.waitingScripts[0].components.size(), 2u);

    // An action that puts a list in front of its own: its own is found again and its
    // component done once; the new one runs in a later pass.
    owner.waitingScripts.clear();
    clearCalls();
    onAction = [&](int32_t id, int32_t, int32_t) {
        if (id == 1) {
            WaitingScript front;
            front.targetId = 4;
            front.components = {comp(4)};
            owner.waitingScripts.insert(owner.waitingScripts.begin(), front);
        }
    };
    owner.queueMapScriptActions(script({}, {comp(1), comp(3)}), nullptr, false, true);
    owner.runScripts(0.0f, -1);
    // a3 runs once on its own list, now at index 1; the inserted a4 is left for a later pass.
    EXPECT_EQ(trace(), "a1@4 a3@4");
    ASSERT_EQ(owner.waitingScripts.size(), 1u);
    EXPECT_EQ(owner.waitingScripts[0].components[0].definitionId, 4);

    // An action that runs the actor's waiting scripts again does not run its own list twice.
    owner.waitingScripts.clear();
    clearCalls();
    onAction = [&](int32_t id, int32_t, int32_t) {
        if (id == 1) owner.runScripts(0.0f, -1);
    };
    owner.queueMapScriptActions(script({}, {comp(2)}), nullptr, false, true);
    owner.queueMapScriptActions(script({}, {comp(1), comp(3)}), nullptr, false, true);
    owner.runScripts(0.0f, -1);
    EXPECT_EQ(trace(), "a2@4 a1@4 a3@4");
    EXPECT_TRUE(owner.waitingScripts.empty());
}

TEST_F(MapScripts, AScriptThatRunsItselfStopsAtTheNestingLimit) {
    Actor& owner = *make(4, ActorObject);
    const MapScript s = script({}, {comp(50)});
    int32_t runs = 0;
    // Each run of action 50 queues the same script again with run now, one nesting level deeper
    // each time.
    onAction = [&](int32_t id, int32_t, int32_t) {
        if (id != 50) return;
        ++runs;
        owner.queueMapScriptActions(s, nullptr, true, true);
    };
    owner.queueMapScriptActions(s, nullptr, true, true);
    ASSERT_EQ(boxes.size(), 1u);
    // The loop is reported once, naming the owner's id.
    EXPECT_EQ(boxes[0], "ERROR: Endless script action loop! Target: 4");
    // One profiler section per level over the root: levels at depths 2 to 39 run.
    EXPECT_EQ(runs, kScriptNestingLimit - 2);
    EXPECT_TRUE(owner.waitingScripts.empty());
    EXPECT_EQ(getProfiler().depth(), 1);
    // Both the profiler and the current action id are restored once the nesting unwinds.
    EXPECT_EQ(currentScriptActionId, -1);
}

// ---- Timed scripts ----

TEST_F(MapScripts, TimedScriptsDrawTheirTimerBeforeTheConditions) {
    Actor& owner = *make(4, ActorObject);
    bool pass = false;
    conditionResult = [&](int32_t, int32_t) { return pass; };
    // A Timed script with run limit 2 and intervals between 2 and 4 s; its timer starts at 0.5.
    MapScript timed = script({{comp(2)}}, {comp(1)}, {comp(3)}, kActivationTimed, 2);
    timed.minInterval = 2.0f;
    timed.maxInterval = 4.0f;
    timed.timer = 0.5;
    owner.mapScripts.push_back(timed);
    MapScript never = timed;
    // A copy with run limit 0, which the timed runs below never touch.
    never.runLimit = 0;
    owner.mapScripts.push_back(never);

    // The draws are made in advance under the same seed and in the code's order: the first
    // interval plus an extra second, then two plain intervals.
    seedRandom(31);
    const double first = randomDouble(2.0, 4.0) + randomDouble(0.0, 1.0);
    const double second = randomDouble(2.0, 4.0);
    const double third = randomDouble(2.0, 4.0);
    seedRandom(31);

    owner.runScripts(0.25f, -1);
    // The timer counts down, 0.5 - 0.25 = 0.25, without expiring.
    EXPECT_EQ(owner.mapScripts[0].timer, 0.25);
    EXPECT_EQ(trace(), "");
    owner.runScripts(0.5f, -1); // expires: the first interval has the extra second
    EXPECT_EQ(owner.mapScripts[0].timer, first);
    EXPECT_EQ(owner.mapScripts[0].timesRun, 1);
    EXPECT_EQ(trace(), "c2@4 a3@4"); // failed: else actions, not counted
    EXPECT_EQ(owner.mapScripts[0].runLimit, 2);

    pass = true;
    clearCalls();
    owner.runScripts(static_cast<float>(first) + 0.125f, -1);
    // The 0.125 s beyond the expiry is not carried over: the timer is exactly the next drawn
    // interval.
    EXPECT_EQ(owner.mapScripts[0].timer, second);
    EXPECT_EQ(owner.mapScripts[0].timesRun, 2);
    EXPECT_EQ(trace(), "c2@4 a1@4");
    owner.runScripts(static_cast<float>(second) + 0.125f, -1);
    EXPECT_EQ(owner.mapScripts[0].timer, third);
    // The second held run uses up the limit of 2, and the script turns Never.
    EXPECT_EQ(owner.mapScripts[0].activationType, kActivationNever);
    EXPECT_EQ(trace(), "c2@4 a1@4 c2@4 a1@4");
    // Used up: no longer timed. The runLimit 0 script never moved.
    owner.runScripts(100.0f, -1);
    EXPECT_EQ(owner.mapScripts[0].timer, third);
    // The runLimit 0 copy still has its starting timer and no runs.
    EXPECT_EQ(owner.mapScripts[1].timer, 0.5);
    EXPECT_EQ(owner.mapScripts[1].timesRun, 0);
    EXPECT_EQ(trace(), "c2@4 a1@4 c2@4 a1@4");
}

// ---- start, use, fed and new scripts ----

TEST_F(MapScripts, PickRandomStartScriptWeights) {
    // Start-random scripts use their run limit as their weight.
    auto startRandom = [](int32_t weight) { return script({}, {comp(1)}, {}, kActivationStartRandom, weight); };
    const MapScript use = script({}, {comp(1)}, {}, kActivationUse, 1000);
    // Counts which index each draw picks, with -1 for none, from a fixed seed.
    auto count = [&](const std::vector<MapScript>& scripts, int32_t draws) {
        std::map<int32_t, int32_t> counts;
        seedRandom(12345);
        for (int32_t i = 0; i < draws; ++i) ++counts[pickRandomStartScript(scripts)];
        return counts;
    };
    // A lone script of weight 30 runs in about 30 percent of the starts.
    EXPECT_EQ(count({use, startRandom(30)}, 10000), (std::map<int32_t, int32_t>{{-1, 6960}, {1, 3040}}));
    // 30 and 10 share 3 to 1 and one of them always runs.
    EXPECT_EQ(count({startRandom(30), use, startRandom(10)}, 10000), (std::map<int32_t, int32_t>{{0, 7504}, {2, 2496}}));
    // The draw itself: r below the running total.
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        seedRandom(seed);
        const uint32_t r = randomInt(0, 40);
        seedRandom(seed);
        // Replays the draw, randomInt(0, 40) over the total weight, which picks index 0 when it
        // falls below 30.
        EXPECT_EQ(pickRandomStartScript({startRandom(30), startRandom(10)}), r < 30 ? 0 : 1);
    }
    // Nothing to draw: -1 without touching the random numbers.
    for (const std::vector<MapScript>& none :
         {std::vector<MapScript>{}, std::vector<MapScript>{use}, {startRandom(0), startRandom(0)},
          {startRandom(-3), startRandom(2)}}) {
        // For each list here (empty, no start-random script, only zero weights, a weight of -3
        // beside 2), nothing is drawn and the next random number is unchanged.
        seedRandom(7);
        EXPECT_EQ(pickRandomStartScript(none), -1);
        const uint32_t next = nextRandomUInt32();
        seedRandom(7);
        EXPECT_EQ(next, nextRandomUInt32());
    }
    // A lone script with weight 150 always runs.
    EXPECT_EQ(count({startRandom(150)}, 100), (std::map<int32_t, int32_t>{{0, 100}}));
}

TEST_F(MapScripts, StartScriptsRunOnce) {
    Race& race = addRace(2, "Orc");
    // The race's startup script goes to the text runner with the owner as both target and other.
    race.startupScript = "act4()";
    Actor& owner = bot(4);
    owner.setRaceId(2);
    bool pass = false;
    conditionResult = [&](int32_t, int32_t) { return pass; };
    // A Start script behind a failing condition, two start-random scripts weighted 30 and 10, and
    // a Start script with limit 5.
    owner.mapScripts = {
        script({{comp(2)}}, {comp(1)}, {comp(3)}, kActivationStart, -1),
        script({}, {comp(105, {"4"}), comp(2)}, {}, kActivationStartRandom, 30),
        script({}, {comp(100), comp(4)}, {}, kActivationStartRandom, 10),
        script({}, {comp(1)}, {}, kActivationStart, 5),
    };
    seedRandom(2024);
    const uint32_t r = randomInt(0, 40);
    seedRandom(2024);
    owner.runStartScripts();
    // The replayed draw out of 40 picks the first random script (action 2) below 30 and the second
    // (action 4) otherwise; both act on the owner.
    const std::string randomAction = r < 30 ? "a2@4" : "a4@4";
    // The random one, the race's startup script, the Start scripts; then their actions.
    EXPECT_EQ(trace(), "text act4()@4/4 c2@4 " + randomAction + " a3@4 a1@4");
    EXPECT_EQ(owner.started, 1);
    EXPECT_EQ(owner.mapScripts[0].activationType, kActivationStart); // failed: stays, never tried again
    EXPECT_EQ(owner.mapScripts[3].activationType, kActivationNever);
    // The used Start script's limit is set to 0 as well.
    EXPECT_EQ(owner.mapScripts[3].runLimit, 0);
    EXPECT_TRUE(owner.waitingScripts.empty());

    pass = true;
    clearCalls();
    // started is 1, so a second call runs nothing, even though the condition now holds.
    owner.runStartScripts();
    EXPECT_EQ(trace(), "");

    // A loaded actor that already started runs nothing; an object has no race script.
    Actor& object = *make(5, ActorObject);
    object.setRaceId(2);
    object.mapScripts = {script({}, {comp(1)}, {}, kActivationStart, -1)};
    object.runStartScripts();
    // An object runs its Start script with no race text.
    EXPECT_EQ(trace(), "a1@5");
    Actor& loaded = *make(6, ActorObject);
    loaded.started = 1;
    loaded.mapScripts = object.mapScripts;
    // A loaded actor marked as started runs nothing, and the trace still holds only the object's
    // call.
    loaded.runStartScripts();
    EXPECT_EQ(trace(), "a1@5");
}

TEST_F(MapScripts, UseScriptsRunWithTheUserAsCaller) {
    Actor& owner = *make(4, ActorObject);
    Actor& user = *make(0, ActorBot);
    owner.clock = 12.5;
    // With no scripts, there is no Use script.
    EXPECT_FALSE(owner.hasUseScript());
    owner.mapScripts = {
        script({}, {comp(101), comp(1)}, {}, kActivationUseAsUI),
        script({}, {comp(2)}, {}, kActivationStart),
        script({}, {comp(3)}, {}, kActivationUse, 1),
    };
    EXPECT_TRUE(owner.hasUseScript());
    EXPECT_TRUE(owner.hasUseAsUIScript());
    // Runs the UseAsUI and Use scripts but not the Start one, each with the user as caller; 101
    // sends action 1 to user 0.
    owner.activateUseScripts(&user);
    // The use time is taken from the owner's clock.
    EXPECT_EQ(owner.lastUseTime, 12.5);
    EXPECT_EQ(trace(), "a1@0 a3@4");
    EXPECT_EQ(others, (std::vector<int32_t>{0, 0}));
    // This use exhausts the Use script's limit of 1.
    EXPECT_EQ(owner.mapScripts[2].activationType, kActivationNever);
    EXPECT_TRUE(owner.waitingScripts.empty());

    owner.mapScripts.erase(owner.mapScripts.begin());
    EXPECT_FALSE(owner.hasUseAsUIScript());
    // A used-up script no longer counts as a Use script.
    EXPECT_FALSE(owner.hasUseScript()); // the Use script is used up
}

TEST_F(MapScripts, FeedScriptAddsANamedScriptOnce) {
    Actor& owner = *make(4, ActorObject);
    // The named script's text gives one condition group and two actions: the first is SINGLE, the
    // second comes after a 1.5 s wait.
    namedScriptTable["greet"] = NamedScript{"greet", "IF cond2() THEN SINGLE act1(3,\"hi\") AND WAIT(1.5) act2()"};
    seedRandom(8);
    feedScript(owner, "greet", kActivationTimed, 4, 2.0f, 6.0f);
    seedRandom(8);
    // Parsing draws one number for the script's id before the timer is drawn between the given
    // intervals.
    nextRandomUInt32(); // the parsed script's id
    const double timer = randomDouble(2.0, 6.0);
    ASSERT_EQ(owner.mapScripts.size(), 1u);
    const MapScript& fed = owner.mapScripts[0];
    EXPECT_EQ(fed.name, "greet");
    EXPECT_EQ(fed.activationType, kActivationTimed);
    EXPECT_EQ(fed.runLimit, 4);
    EXPECT_EQ(fed.minInterval, 2.0f);
    EXPECT_EQ(fed.maxInterval, 6.0f);
    // A fed script has staggerStart set.
    EXPECT_EQ(fed.staggerStart, 1);
    EXPECT_EQ(fed.timer, timer);
    ASSERT_EQ(fed.conditionGroups.size(), 1u);
    ASSERT_EQ(fed.actions.size(), 2u);
    EXPECT_EQ(fed.actions[0].single, 1);
    EXPECT_EQ(fed.actions[1].waitSeconds, 1.5);

    // Once per name, whatever the other arguments.
    feedScript(owner, "greet", kActivationUse, 1, 1.0f, 1.0f);
    EXPECT_EQ(owner.mapScripts.size(), 1u);

    // A name that is a script text itself.
    feedScript(owner, "act2() AND act3()", kActivationUse, -1, 1.0f, 1.0f);
    // The name is not in the table but parses, so the text itself becomes the script and its name.
    ASSERT_EQ(owner.mapScripts.size(), 2u);
    EXPECT_EQ(owner.mapScripts[1].name, "act2() AND act3()");
    EXPECT_EQ(owner.mapScripts[1].actions.size(), 2u);

    // Neither: shown to every player, nothing added.
    boxes.clear();
    feedScript(owner, "noSuchScript", kActivationUse, -1, 1.0f, 1.0f);
    ASSERT_FALSE(boxes.empty());
    // The not-found message names the script.
    EXPECT_EQ(boxes.back(), "feedScript: script not found: noSuchScript");
    EXPECT_EQ(owner.mapScripts.size(), 2u);
    boxes.clear();
    feedScript(owner, "abc", kActivationUse, -1, 1.0f, 1.0f);
    // Exactly one box appears and no script is added.
    EXPECT_EQ(boxes, std::vector<std::string>{"feedScript: script not found: abc"});
    EXPECT_EQ(owner.mapScripts.size(), 2u);
}

TEST_F(MapScripts, AddMapScriptDefaults) {
    Actor& owner = *make(4, ActorObject);
    // One script already exists, so the new one goes at index 1.
    owner.mapScripts.push_back(script({}));
    seedRandom(5);
    // The id is the first random draw with these bounds, replayed after reseeding.
    const int32_t expectedId = static_cast<int32_t>(randomInt(0x80000000u, 0x7fffffffu));
    seedRandom(5);
    // Returns the new script's index.
    EXPECT_EQ(owner.addMapScript(), 1);
    const MapScript& added = owner.mapScripts[1];
    EXPECT_EQ(added.id, expectedId);
    EXPECT_EQ(added.name, "Unnamed");
    EXPECT_EQ(added.minInterval, 1.0f);
    EXPECT_EQ(added.maxInterval, 1.0f);
    EXPECT_EQ(added.timer, 1.0);
    EXPECT_EQ(added.runLimit, -1);
    EXPECT_EQ(added.staggerStart, 1);
    EXPECT_EQ(added.activationType, kActivationUse);
    EXPECT_EQ(added.timesRun, 0);
    // A new script has no conditions, actions or else actions.
    EXPECT_TRUE(added.conditionGroups.empty() && added.actions.empty() && added.elseActions.empty());
}

} // namespace
