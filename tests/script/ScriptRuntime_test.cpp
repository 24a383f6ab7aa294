// The script runtime: the nesting guard with its messages and timing, the parameter
// cursor, the dispatchers' shared head (recording handlers in the tables), the script
// actor lookup, and condition texts and script texts run on a small content fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "actor/ActorFixture.h"
#include "actor/ActorMapScripts.h"
#include "content/NamedScript.h"
#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "script/ConditionText.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptRuntime.h"
#include "script/ScriptTextForm.h"

namespace {

// Messages the code under test would show as error boxes. SetUp routes them here through
// setErrorBoxHandler, so tests can compare exact texts.
std::vector<std::string> boxes;
void captureBox(const std::string& message) { boxes.push_back(message); }

// Each call returns 5 more than the one before, so a run measured by two consecutive reads adds
// exactly 5 to its total. The timing checks count in steps of 5.
uint32_t fakeTicks = 0;
uint32_t nextTick() { return fakeTicks += 5; }

// Conditions: 1 isOpen(number, default 1), 2 hasKey(text), 254 OR.
// Actions: 1 open(number, default 7), 2 say(text).
const char* kConditionsDat = "1\nisOpen\nnotOpen\nd\nd2\nmisc\n; ---\n0\nvalue\n1\n\nhelp\nendParameters\n"
                             "2\nhasKey\nnoKey\nd\nd2\nmisc\n; ---\n1\nkey\n\n\nhelp\nendParameters\n"
                             "254\nOR\nOR\nd\nd2\nmisc\n; ---\nendParameters\n"
                             "end_of_file\n";
// Action records omit the reversed name and the second description that condition records carry.
// The default "7" of open's parameter is what a call to open() with no argument receives in the
// script-text test.
const char* kActionsDat = "1\nopen\nd\nmisc\n; ---\n0\nhow\n7\n\nhelp\nendParameters\n"
                          "2\nsay\nd\nmisc\n; ---\n1\nline\n\n\nhelp\nendParameters\n"
                          "end_of_file\n";

} // namespace

// Outside the anonymous namespace: GoogleTest's test classes derive from it.
class ScriptRuntimeTest : public actortest::ActorFixture {
protected:
    // The definitions are written under root_/data, and the exe folder is pointed at root_, so
    // load() reads exactly these three conditions and two actions. A playerId of -1 means there is
    // no player, and the nesting guard starts cleared.
    void SetUp() override {
        ActorFixture::SetUp();
        oldExeFolder_ = getModConfig().exeFolder;
        std::filesystem::create_directories(root_ + "/data");
        testsupport::writeFile(root_ + "/data/map_script_conditions.dat", kConditionsDat);
        testsupport::writeFile(root_ + "/data/map_script_actions.dat", kActionsDat);
        getModConfig().exeFolder = root_ + "/";
        getScriptDefinitions().load();
        errorhooks::setErrorBoxHandler(&captureBox);
        boxes.clear();
        namedScriptTable.clear();
        getSinglePlayer().playerId = -1;
        setDebugMode(false);
        scriptNestingGuard = false;
    }

    // Handlers a test registered are dropped. Profiler sections a test opened are closed down to
    // depth 1. Definitions are reloaded from the restored exe folder, so later suites see the
    // usual ones.
    void TearDown() override {
        clearScriptHandlers();
        while (getProfiler().depth() > 1) getProfiler().endSection();
        getProfiler().setTickSource(nullptr);
        errorhooks::setErrorBoxHandler(nullptr);
        namedScriptTable.clear();
        getSinglePlayer().playerId = -1;
        setDebugMode(false);
        scriptNestingGuard = false;
        getModConfig().exeFolder = oldExeFolder_;
        getScriptDefinitions().load();
        ActorFixture::TearDown();
    }

    // The runtime refuses runs by profiler depth, so opening sections of any id reaches a deep
    // nesting level without running nested scripts.
    static void openSections(int depth) {
        while (getProfiler().depth() < depth) getProfiler().beginSection(212);
    }

    // Records "c<id>@<target>/<caller>" or "a<id>@<target>/<caller>/<owner>/<player>".
    void recordCondition(int32_t id, bool result = true) {
        // Besides recording the call, the handler reads one text parameter. That read moves the
        // cursor, so a later handler that sees cursor 0 shows the dispatcher reset it.
        setScriptConditionHandler(id, [this, result](const ScriptCall& call) {
            calls.push_back("c" + std::to_string(call.id) + "@" + std::to_string(call.target.id) + "/" +
                            idOf(call.caller) + "/" + idOf(call.player));
            cursorsAtEntry.push_back(getScriptParameterCursor());
            texts.push_back(nextScriptParameterText(call.parameters));
            return result;
        });
    }

    void recordAction(int32_t id) {
        // Works like the condition recorder, and also records the owner the dispatcher settled on.
        setScriptActionHandler(id, [this](const ScriptCall& call) {
            calls.push_back("a" + std::to_string(call.id) + "@" + std::to_string(call.target.id) + "/" +
                            idOf(call.caller) + "/" + idOf(call.owner) + "/" + idOf(call.player));
            cursorsAtEntry.push_back(getScriptParameterCursor());
            texts.push_back(nextScriptParameterText(call.parameters));
        });
    }

    // "-" stands for a null actor in the recorded strings.
    static std::string idOf(const Actor* actor) { return actor ? std::to_string(actor->id) : "-"; }

    // The three lists grow in step, one entry per handler call.
    std::vector<std::string> calls;
    std::vector<int32_t> cursorsAtEntry;
    std::vector<std::string> texts;
    std::string oldExeFolder_;
};

namespace {

// A parameter holds both a text and a number. number() leaves the text empty and text() leaves the
// number 0, and that 0 is what a number read of a text parameter returns.
ScriptParameter number(double value) { return ScriptParameter{"", value}; }
ScriptParameter text(const std::string& value) { return ScriptParameter{value, 0.0}; }

} // namespace

// ---- nesting guard, messages, timing ----

TEST_F(ScriptRuntimeTest, RefusesAtDepthFortyAndRunsOneLevelLess) {
    // Depth 39 runs; depth 40 (the limit) and depth 45 are refused. A refused condition returns
    // false, and each refusal shows one box naming the target. The action is run with owner 3,
    // hence "a21@3/-/3/-".
    make(3, ActorObject);
    recordCondition(17);
    recordAction(21);
    for (int depth : {39, 40, 45}) {
        SCOPED_TRACE(depth);
        calls.clear();
        boxes.clear();
        openSections(depth);
        const bool refused = depth >= kScriptNestingLimit;
        EXPECT_EQ(runScriptCondition(3, 17, {}, -1), !refused);
        runScriptAction(3, 21, {}, -1, 3);
        if (refused) {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(boxes, (std::vector<std::string>{"ERROR: Endless script condition loop! Target: 3",
                                                       "ERROR: Endless script action loop! Target: 3"}));
        } else {
            EXPECT_EQ(calls, (std::vector<std::string>{"c17@3/-/-", "a21@3/-/3/-"}));
            EXPECT_TRUE(boxes.empty());
        }
        // Each run opens and closes its own section, so the depth is unchanged afterwards whether
        // the run was refused or not.
        EXPECT_EQ(getProfiler().depth(), depth);
        while (getProfiler().depth() > 1) getProfiler().endSection();
    }
}

TEST_F(ScriptRuntimeTest, TimesRefusedRunsButNotActionsWithoutTarget) {
    make(3, ActorObject);
    recordAction(21);
    getProfiler().setTickSource(&nextTick);
    // With debug mode on, a condition run logs "Run condition: <id>" before its work and " done."
    // after it.
    setDebugMode(true);
    getGameLog().flush();

    const int32_t conditionBefore = getProfiler().conditionTime(17);
    runScriptCondition(3, 17, {}, -1);
    EXPECT_EQ(getProfiler().conditionTime(17), conditionBefore + 5);
    EXPECT_EQ(getGameLog().text(), "Run condition: 17 done.\n");

    // Refused: logged, reported and still timed.
    openSections(kScriptNestingLimit);
    getGameLog().flush();
    // A refused run still returns false and is still timed, bringing the total to the earlier
    // value plus 10.
    EXPECT_FALSE(runScriptCondition(3, 17, {}, -1));
    EXPECT_EQ(getProfiler().conditionTime(17), conditionBefore + 10);
    const std::string log = getGameLog().text();
    // rfind at position 0 checks that the log starts with this text.
    EXPECT_EQ(log.rfind("Run condition: 17", 0), 0u) << log;
    EXPECT_NE(log.find("ERROR: Endless script condition loop! Target: 3"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 7), " done.\n");

    const int32_t actionBefore = getProfiler().actionTime(21);
    runScriptAction(3, 21, {}, -1, 3);
    EXPECT_EQ(getProfiler().actionTime(21), actionBefore + 5);

    // No target: not logged, not reported, not timed, also at the limit.
    getGameLog().flush();
    boxes.clear();
    // Both action overloads with no target return before logging, timing or reporting, even though
    // the profiler is still at the limit depth opened above.
    runScriptAction(-1, 21, {}, -1, -1);
    runScriptAction(nullptr, *world_, 21, {}, nullptr, nullptr);
    EXPECT_EQ(getProfiler().actionTime(21), actionBefore + 5);
    EXPECT_TRUE(getGameLog().text().empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(calls.empty());
}

// A missing target makes the condition false before any handler runs.
TEST_F(ScriptRuntimeTest, AConditionWithoutTargetIsFalseWithoutDispatch) {
    recordCondition(17);
    getProfiler().setTickSource(&nextTick);
    const int32_t before = getProfiler().conditionTime(17);
    EXPECT_FALSE(runScriptCondition(-1, 17, {text("x")}, -1));
    EXPECT_FALSE(runScriptCondition(nullptr, *world_, 17, {text("x")}, nullptr));
    EXPECT_FALSE(dispatchScriptCondition(*world_, nullptr, nullptr, 17, {text("x")}));
    EXPECT_TRUE(calls.empty());
    // The three calls add 10, which is two ticks of 5, so not every one of these entry points is
    // timed.
    EXPECT_EQ(getProfiler().conditionTime(17), before + 10);
    // Without any world either.
    currentWorld = nullptr;
    // With no world at all, the condition is false and not dispatched.
    EXPECT_FALSE(runScriptCondition(3, 17, {}, -1));
    currentWorld = world_;
    EXPECT_TRUE(calls.empty());
}

// ---- parameter cursor ----

TEST_F(ScriptRuntimeTest, CursorReadsTruncateSaturateAndTestMagnitude) {
    // Int reads truncate toward zero: 2.9 gives 2 and -2.9 gives -2. Values past the int32 range
    // saturate, so 3e10 gives the maximum and -3e10 the minimum. Both exact limits pass unchanged.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct IntCase {
        double value;
        int32_t expected;
    };
    for (const IntCase& c : std::vector<IntCase>{{2.9, 2},
                                                 {-2.9, -2},
                                                 {3e10, std::numeric_limits<int32_t>::max()},
                                                 {-3e10, std::numeric_limits<int32_t>::min()},
                                                 {2147483647.0, 2147483647},
                                                 {-2147483648.0, std::numeric_limits<int32_t>::min()}}) {
        resetScriptParameterCursor();
        EXPECT_EQ(nextScriptParameterInt({number(c.value)}), c.expected) << c.value;
    }
    struct BoolCase {
        double value;
        bool expected;
    };
    // A number reads true when its magnitude is at least 0.0001: 0.00005 and -0.00009 are false,
    // and ±0.0001 are true. NaN also reads true.
    for (const BoolCase& c : std::vector<BoolCase>{{0.0, false},
                                                   {0.00005, false},
                                                   {-0.00009, false},
                                                   {0.0001, true},
                                                   {-0.0001, true},
                                                   {1.0, true},
                                                   {nan, true}}) {
        resetScriptParameterCursor();
        // The default passed is the opposite of the expected answer, so a result equal to the
        // default would show the default had been used instead of the entry.
        EXPECT_EQ(nextScriptParameterBool({number(c.value)}, !c.expected), c.expected) << c.value;
    }

    // Entries in order, then the defaults past the end; the cursor moves with every read.
    const std::vector<ScriptParameter> list{number(4.5), text("orc")};
    // Reads take the entries in order, whatever type is asked for. Past the end, each read returns
    // its default (0 for int, "" for text, the given value for number and bool) and still advances
    // the cursor, so seven reads leave it at 7.
    resetScriptParameterCursor();
    EXPECT_EQ(nextScriptParameterNumber(list, 9.0), 4.5);
    EXPECT_EQ(nextScriptParameterText(list), "orc");
    EXPECT_EQ(nextScriptParameterInt(list), 0);
    EXPECT_EQ(nextScriptParameterNumber(list, 9.0), 9.0);
    EXPECT_EQ(nextScriptParameterText(list), "");
    EXPECT_TRUE(nextScriptParameterBool(list, true));
    EXPECT_FALSE(nextScriptParameterBool(list, false));
    EXPECT_EQ(getScriptParameterCursor(), 7);

    const std::vector<ScriptParameter> empty;
    // On an empty list every read gives its default, and the four reads still move the cursor to
    // 4.
    resetScriptParameterCursor();
    EXPECT_EQ(nextScriptParameterInt(empty), 0);
    EXPECT_EQ(nextScriptParameterNumber(empty, -2.5), -2.5);
    EXPECT_EQ(nextScriptParameterText(empty), "");
    EXPECT_TRUE(nextScriptParameterBool(empty, true));
    EXPECT_EQ(getScriptParameterCursor(), 4);
    // A text parameter read as a number is its stored 0.
    resetScriptParameterCursor();
    // "12" is not parsed: the stored number 0 wins over the default 3.0.
    EXPECT_EQ(nextScriptParameterNumber({text("12")}, 3.0), 0.0);
}

// ---- the dispatchers' head ----

TEST_F(ScriptRuntimeTest, DispatcherHeadFillsTheCallAndResetsTheCursor) {
    Actor* target = make(3, ActorObject);
    Actor* caller = make(5, ActorObject);
    // Actor 0 is a bot, so it becomes the player once playerId is set to 0.
    make(0, ActorBot);
    recordCondition(7);
    recordAction(9);
    const std::vector<ScriptParameter> parameters{text("first"), number(2)};

    // Owner fallback: the owner, else the caller, else the target. No player outside a game.
    dispatchScriptAction(*world_, target, 9, parameters, caller, make(6, ActorObject));
    dispatchScriptAction(*world_, target, 9, parameters, caller, nullptr);
    dispatchScriptAction(*world_, target, 9, parameters, nullptr, nullptr);
    // The player is looked up afresh at every call; none in editor mode.
    getSinglePlayer().playerId = 0;
    dispatchScriptAction(*world_, target, 9, parameters, nullptr, nullptr);
    // The condition dispatcher takes the caller before the target, so "c7@3/5/0" means target 3,
    // caller 5 and player 0.
    EXPECT_TRUE(dispatchScriptCondition(*world_, caller, target, 7, parameters));
    // In editor mode the player lookup yields none even with playerId 0, which shows as "-" in the
    // last two records.
    world_->editorFlag = 1;
    dispatchScriptAction(*world_, target, 9, parameters, nullptr, nullptr);
    EXPECT_TRUE(dispatchScriptCondition(*world_, nullptr, target, 7, parameters));
    world_->editorFlag = 0;
    // A null action target ends the call.
    dispatchScriptAction(*world_, nullptr, 9, parameters, caller, caller);
    // Target -1 resolves to no actor here, so, like the null target above, this dispatches
    // nothing.
    runScriptAction(-1, 9, parameters, 5, 5);

    EXPECT_EQ(calls, (std::vector<std::string>{"a9@3/5/6/-", "a9@3/5/5/-", "a9@3/-/3/-", "a9@3/-/3/0", "c7@3/5/0",
                                               "a9@3/-/3/-", "c7@3/-/-"}));
    // Every handler starts at cursor 0, also after the previous one read on.
    EXPECT_EQ(cursorsAtEntry, std::vector<int32_t>(7, 0));
    // Every handler reads "first", because each one starts from cursor 0.
    EXPECT_EQ(texts, std::vector<std::string>(7, "first"));
}

// Actions clear the nesting guard even without a handler and with an out-of-range id, but not when
// the target is null. Conditions leave the guard set in every case here.
TEST_F(ScriptRuntimeTest, ActionsClearTheGuardAndEmptyEntriesReadNothing) {
    Actor* target = make(3, ActorObject);
    const std::vector<ScriptParameter> parameters{number(1), number(2)};

    struct Case {
        const char* what;
        bool isAction;
        int32_t id;
        Actor* target;
        bool guardAfter;
    };
    const std::vector<Case> cases{
        {"action without handler", true, 40, target, false},
        {"action out of range", true, 255, target, false},
        {"action without target", true, 40, nullptr, true},
        {"condition without handler", false, 40, target, true},
        {"condition out of range", false, 256, target, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scriptNestingGuard = true;
        resetScriptParameterCursor();
        // The leftover read puts the cursor at 1. With a target, the dispatcher resets it to 0.
        // With a null target it returns before resetting, so the cursor stays at 1.
        nextScriptParameterInt(parameters); // a read left over from an earlier call
        if (c.isAction) {
            dispatchScriptAction(*world_, c.target, c.id, parameters, nullptr, nullptr);
        } else {
            EXPECT_FALSE(dispatchScriptCondition(*world_, nullptr, c.target, c.id, parameters));
        }
        EXPECT_EQ(scriptNestingGuard, c.guardAfter);
        EXPECT_EQ(getScriptParameterCursor(), c.target ? 0 : 1);
    }
    // The tables end at 255 (conditions) and 254 (actions): handlers beyond are not kept.
    setScriptActionHandler(255, [this](const ScriptCall&) { calls.push_back("255"); });
    setScriptConditionHandler(256, [this](const ScriptCall&) {
        calls.push_back("256");
        return true;
    });
    // Both out-of-range handlers were ignored when set, so these runs find no handler: the action
    // does nothing and the conditions are false. Id -1 is rejected as well.
    runScriptAction(3, 255, {}, -1, -1);
    EXPECT_FALSE(runScriptCondition(3, 256, {}, -1));
    EXPECT_FALSE(runScriptCondition(3, -1, {}, -1));
    EXPECT_TRUE(calls.empty());
}

// Id -1 resolves to the actor whose id is playerId, but only outside editor mode. Other negative
// ids, unused ids and huge ids give null. Ordinary ids resolve in both modes.
TEST_F(ScriptRuntimeTest, ScriptActorMinusOneIsThePlayer) {
    make(0, ActorBot);
    Actor* other = make(3, ActorObject);
    EXPECT_EQ(getScriptActor(-1), nullptr); // outside a game
    getSinglePlayer().playerId = 0;
    EXPECT_EQ(getScriptActor(-1), world_->getActor(0));
    EXPECT_EQ(getScriptActor(3), other);
    EXPECT_EQ(getScriptActor(4), nullptr);
    EXPECT_EQ(getScriptActor(-2), nullptr);
    EXPECT_EQ(getScriptActor(100000), nullptr);
    world_->editorFlag = 1;
    EXPECT_EQ(getScriptActor(-1), nullptr);
    EXPECT_EQ(getScriptActor(3), other);
    world_->editorFlag = 0;
}

// ---- condition texts and script texts ----

TEST_F(ScriptRuntimeTest, ConditionTextsRunThroughATemporaryScript) {
    Actor* actor = make(3, ActorObject);
    Actor* caller = make(5, ActorObject);
    bool keyHolds = true;
    recordCondition(1);
    setScriptConditionHandler(2, [&](const ScriptCall& call) {
        calls.push_back("hasKey " + nextScriptParameterText(call.parameters) + "@" + std::to_string(call.target.id) +
                        "/" + idOf(call.caller));
        return keyHolds;
    });

    // AND asks both elements, isOpen then hasKey, each with target 3 and caller 5.
    EXPECT_TRUE(evaluateConditionText(*actor, "isOpen(1) AND hasKey(\"gold\")", caller));
    EXPECT_EQ(calls, (std::vector<std::string>{"c1@3/5/-", "hasKey gold@3/5"}));
    keyHolds = false;
    calls.clear();
    // The id overload passes no caller, which shows as "-".
    EXPECT_FALSE(evaluateConditionText(3, "isOpen(1) AND hasKey(\"gold\")"));
    EXPECT_EQ(calls, (std::vector<std::string>{"c1@3/-/-", "hasKey gold@3/-"}));
    // Alternatives: the second group holds.
    calls.clear();
    // With keyHolds false, hasKey("iron") is false and NOT hasKey("gold") is true, so the second
    // OR group makes the text true. Both elements are still asked.
    EXPECT_TRUE(evaluateConditionText(*actor, "hasKey(\"iron\") OR NOT hasKey(\"gold\")", nullptr));
    EXPECT_EQ(calls, (std::vector<std::string>{"hasKey iron@3/-", "hasKey gold@3/-"}));

    // Three characters or fewer: no groups, true, nothing asked; an unknown actor is false.
    calls.clear();
    // A text of three characters or fewer, including "", is true without any handler being asked.
    // Actor 44 does not exist, so its text is false and nothing is evaluated.
    EXPECT_TRUE(evaluateConditionText(*actor, "abc", nullptr));
    EXPECT_TRUE(evaluateConditionText(3, ""));
    EXPECT_FALSE(evaluateConditionText(44, "isOpen(1)"));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(boxes.empty());

    // An unknown name is reported and only its element is left out.
    EXPECT_TRUE(evaluateConditionText(*actor, "isShut(1) AND isOpen(2)", nullptr));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR: Invalid script component isShut\nisShut(1) AND isOpen(2)");
    EXPECT_EQ(calls, (std::vector<std::string>{"c1@3/-/-"}));
}

TEST_F(ScriptRuntimeTest, ScriptTextsRunTheirActionsOrElseActions) {
    Actor* actor = make(3, ActorObject);
    Actor* caller = make(5, ActorObject);
    bool open = true;
    setScriptConditionHandler(1, [&](const ScriptCall& call) {
        calls.push_back("isOpen " + std::to_string(nextScriptParameterInt(call.parameters)));
        return open;
    });
    setScriptActionHandler(1, [&](const ScriptCall& call) {
        calls.push_back("open " + std::to_string(nextScriptParameterInt(call.parameters)) + "@" +
                        std::to_string(call.target.id) + "/" + idOf(call.caller));
    });
    setScriptActionHandler(2, [&](const ScriptCall& call) {
        calls.push_back("say " + nextScriptParameterText(call.parameters) + "@" + std::to_string(call.target.id) +
                        "/" + idOf(call.caller));
    });
    // runScriptText first looks a text up by name in namedScriptTable, and only then treats it as
    // script source.
    namedScriptTable["greeting"] = NamedScript{"greeting", "IF isOpen(2) THEN say(\"hi\") ELSE open()"};

    // A named script runs its text; the result is whether its conditions held.
    EXPECT_TRUE(runScriptText(*actor, "greeting", caller));
    EXPECT_EQ(calls, (std::vector<std::string>{"isOpen 2", "say hi@3/5"}));
    open = false;
    calls.clear();
    // The conditions fail, so the ELSE part runs open() with no argument. The handler therefore
    // reads the definition's default 7, and the caller 5 comes from the last argument.
    EXPECT_FALSE(runScriptText(3, "greeting", 0, 5));
    EXPECT_EQ(calls, (std::vector<std::string>{"isOpen 2", "open 7@3/5"}));

    // Without conditions the actions always run; the part behind a wait is left waiting.
    calls.clear();
    // Without IF, the actions run and the result is true. WAIT(1.00) splits the text: what follows
    // is stored on the actor as a waiting script with one component waiting 1.0 seconds.
    EXPECT_TRUE(runScriptText(*actor, "say(\"a\") AND WAIT(1.00) say(\"b\")", nullptr));
    EXPECT_EQ(calls, (std::vector<std::string>{"say a@3/-"}));
    ASSERT_EQ(actor->waitingScripts.size(), 1u);
    ASSERT_EQ(actor->waitingScripts[0].components.size(), 1u);
    EXPECT_EQ(actor->waitingScripts[0].components[0].waitSeconds, 1.0);
    // 1.5 seconds exceed the wait, so say("b") runs and the waiting list empties.
    actor->runScripts(1.5f, -1);
    EXPECT_EQ(calls, (std::vector<std::string>{"say a@3/-", "say b@3/-"}));
    EXPECT_TRUE(actor->waitingScripts.empty());

    // Three characters or fewer that name no script: nothing runs. A name of three
    // characters runs its script. An unknown actor runs nothing.
    calls.clear();
    // "abc" is too short to run as text and names no script yet, so nothing runs.
    EXPECT_FALSE(runScriptText(*actor, "abc", nullptr));
    EXPECT_FALSE(runScriptText(*actor, "", nullptr));
    EXPECT_FALSE(runScriptText(44, "say(\"x\")", 0, 3));
    EXPECT_TRUE(calls.empty());
    // Once a script is registered under the three-character name "abc", the same call runs it.
    namedScriptTable["abc"] = NamedScript{"abc", "say(\"short\")"};
    EXPECT_TRUE(runScriptText(*actor, "abc", nullptr));
    EXPECT_EQ(calls, (std::vector<std::string>{"say short@3/-"}));
    EXPECT_TRUE(boxes.empty());
    // The profiler is back at depth 1: every run closed the sections it opened.
    EXPECT_EQ(getProfiler().depth(), 1);
}

// Loads the definitions kept in the source tree and runs every script= value from the main
// content's scripts.ini. Each value must parse into at least one condition group, and none may
// raise an error box.
TEST_F(ScriptRuntimeTest, TheDemoContentsNamedScriptsRunWithoutAnErrorBox) {
    // The shipped definitions and every script text of the main content's scripts.ini.
    getModConfig().exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
    getScriptDefinitions().load();
    ASSERT_NE(getScriptDefinitions().findActionByName("ShowMessage"), nullptr);
    const std::string ini = testsupport::readFile(std::string(TALLOWFEN_SOURCE_DIR) + "/mainmod/script/scripts.ini");
    Actor* actor = make(3, ActorObject);
    int32_t texts = 0;
    std::size_t at = 0;
    while ((at = ini.find("\nscript=", at)) != std::string::npos) {
        // Skips the 8 characters of "\nscript=", so that at points to the start of the value.
        at += 8;
        // On a last line without a newline, find returns npos. The length then exceeds what is
        // left, and substr takes everything up to the end.
        const std::string script = ini.substr(at, ini.find('\n', at) - at);
        EXPECT_FALSE(parseScriptText(script).conditionGroups.empty()) << script;
        runScriptText(*actor, script, nullptr);
        ++texts;
    }
    EXPECT_GT(texts, 0);
    // boxes.front() is evaluated only when the expectation fails, that is, only when boxes is
    // non-empty.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}
