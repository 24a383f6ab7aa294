// The text form of scripts over the shipped definition files: exact texts, round trips,
// generated scripts, reports of unknown names, SINGLE ids; the shipped files themselves;
// activation type names.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/TextHelpers.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptTextForm.h"

namespace {

std::vector<std::string>& shownErrors() {
    static std::vector<std::string> errors;
    return errors;
}

void captureError(const std::string& message) { shownErrors().push_back(message); }

// Loads the definition files of the source tree's "data/" folder, as the program does.
std::string loadShippedDefinitions() {
    // Points the executable folder at the source tree only for the load and then restores the
    // saved value, so code that runs later still sees the configured folder.
    ModConfig& config = getModConfig();
    const std::string saved = config.exeFolder;
    config.exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
    // Flushes the log first so that the returned text holds only what this load wrote; an empty
    // result means the load logged nothing.
    getGameLog().flush();
    getScriptDefinitions().load();
    config.exeFolder = saved;
    const std::string log = getGameLog().text();
    getGameLog().flush();
    return log;
}

} // namespace

// Outside the anonymous namespace: GoogleTest's test classes derive from it.
class ScriptTextForm : public ::testing::Test {
protected:
    // Each test starts from freshly loaded shipped definitions, and the assertion stops the test
    // if loading logged anything. The hook is installed after loading, and the captured list is
    // cleared because the static list keeps its contents from earlier tests.
    void SetUp() override {
        ASSERT_EQ(loadShippedDefinitions(), "");
        errorhooks::setErrorBoxHandler(&captureError);
        shownErrors().clear();
    }
    // Removes the hook installed in SetUp so that tests outside this fixture are not routed into
    // the captured list.
    void TearDown() override { errorhooks::setErrorBoxHandler(nullptr); }
};

namespace {

// A missing name fails the current test through EXPECT_NE but returns -1 instead of dereferencing
// null, so the test goes on and reports the mismatch.
int32_t conditionId(const std::string& name) {
    const ScriptDefinition* d = getScriptDefinitions().findConditionByName(name);
    EXPECT_NE(d, nullptr) << name;
    return d ? d->id : -1;
}

// Works the same way as conditionId, but looks the name up among the actions.
int32_t actionId(const std::string& name) {
    const ScriptDefinition* d = getScriptDefinitions().findActionByName(name);
    EXPECT_NE(d, nullptr) << name;
    return d ? d->id : -1;
}

// Each parameter text is stored with flag 1 when isNumber accepts it and flag 0 otherwise. The
// vector is taken by value so that its texts can be moved in.
ScriptComponent component(int32_t id, std::vector<std::string> texts = {}) {
    ScriptComponent c;
    c.definitionId = id;
    for (std::string& text : texts) {
        const uint8_t flag = isNumber(text) ? 1 : 0;
        c.parameters.push_back(StoredScriptParameter{flag, std::move(text)});
    }
    return c;
}

// Wraps component with a lookup by condition name and stores negation as 0 or 1.
ScriptComponent cond(const std::string& name, std::vector<std::string> texts = {}, bool negated = false) {
    ScriptComponent c = component(conditionId(name), std::move(texts));
    c.negated = negated ? 1 : 0;
    return c;
}

// Wait and SINGLE are set only on actions; with the default arguments the action prints with no
// WAIT and no SINGLE.
ScriptComponent act(const std::string& name, std::vector<std::string> texts = {}, double wait = 0.0,
                    bool single = false) {
    ScriptComponent c = component(actionId(name), std::move(texts));
    c.waitSeconds = wait;
    c.single = single ? 1 : 0;
    return c;
}

// Each inner vector becomes one condition group. The expected texts in ExactTexts show that groups
// are joined by OR and the components inside a group by AND.
MapScript script(std::vector<std::vector<ScriptComponent>> groups, std::vector<ScriptComponent> actions = {},
                 std::vector<ScriptComponent> elseActions = {}) {
    MapScript s;
    for (auto& g : groups)
        s.conditionGroups.push_back(ScriptConditionGroup{std::move(g)});
    s.actions = std::move(actions);
    s.elseActions = std::move(elseActions);
    return s;
}

// Everything the text form carries, as one comparable text.
std::string describe(const std::vector<ScriptComponent>& list) {
    std::string out;
    for (const ScriptComponent& c : list) {
        // Puts in every field the text form carries, including singleId and each parameter's flag,
        // so equal strings mean a round trip kept all of them.
        out += "[" + std::to_string(c.definitionId) + " w" + std::to_string(c.waitSeconds) + " n" +
               std::to_string(c.negated) + " s" + std::to_string(c.single) + " id" + std::to_string(c.singleId);
        for (const StoredScriptParameter& p : c.parameters)
            out += " " + std::to_string(p.flag) + ":'" + p.text + "'";
        out += "]";
    }
    return out;
}

std::string describe(const MapScript& s) {
    // Each group goes inside braces, so an empty group still shows as "{}" and a lost or added
    // group changes the result.
    std::string out = "groups:";
    for (const ScriptConditionGroup& g : s.conditionGroups)
        out += " {" + describe(g.components) + "}";
    return out + " actions: " + describe(s.actions) + " else: " + describe(s.elseActions);
}

// The script as its printed text parses back: SINGLE actions get the text's ids in order.
MapScript withSingleIds(MapScript s, const std::string& text) {
    // Ids start at the key of the printed text and rise by one for each SINGLE action, first
    // through the actions and then through the else actions. For example, SINGLE actions at
    // positions 0 and 2 and one SINGLE else action get key, key+1 and key+2.
    int32_t key = scriptSingleKey(text);
    for (auto* list : {&s.actions, &s.elseActions})
        for (ScriptComponent& c : *list)
            if (c.single)
                c.singleId = key++;
    return s;
}

// Checks three things: the parse equals the original with the ids the parser gives, printing the
// parse reproduces the same text, and nothing reached the error hook. Only the first captured
// error is shown in the message.
void expectRoundTrip(const MapScript& original, const std::string& what) {
    const std::string text = scriptToText(original);
    const MapScript parsed = parseScriptText(text);
    EXPECT_EQ(describe(parsed), describe(withSingleIds(original, text))) << what << "\n" << text;
    EXPECT_EQ(scriptToText(parsed), text) << what;
    EXPECT_TRUE(shownErrors().empty()) << what << ": " << (shownErrors().empty() ? "" : shownErrors()[0]);
}

} // namespace

// Pins the key for a few inputs, one of them holding a non-ASCII byte. Any change to the key
// function, and with it to every SINGLE id derived from a script text, fails here.
TEST(ScriptSingleKey, IsPinned) {
    EXPECT_EQ(scriptSingleKey(""), 0);
    EXPECT_EQ(scriptSingleKey("x"), 120);
    EXPECT_EQ(scriptSingleKey(std::string("x\xE9")), 4417);
    EXPECT_EQ(scriptSingleKey("Zj6FFAb"), 98);
}

TEST_F(ScriptTextForm, ExactTexts) {
    struct Case {
        const char* what;
        MapScript script;
        std::string text;
    };
    // A wait set on a condition; the expected text shows that it is not printed for conditions.
    ScriptComponent waitingCondition = cond("isHidden");
    waitingCondition.waitSeconds = 3.0;
    // The hide action given two parameters; its expected text "hide()" shows that parameters past
    // the definition's count are dropped.
    ScriptComponent tooMany = act("hide", {"1", "2"});
    // The expected texts fix the layout: NOT goes before negated conditions, and SINGLE and a
    // two-decimal WAIT go before actions. An empty group prints as nothing between its separators,
    // which leaves two blanks, as in "IF  OR". When every group is empty there is no IF part at
    // all. The components with ids 47 and 300 have no definition and print nothing. An OR
    // component inside a group prints as a group break.
    const std::vector<Case> cases = {
        {"full script",
         script({{cond("hasTag", {"a"}), cond("isHidden", {}, true)}, {cond("randomChance", {"50"})}},
                {act("say", {"hi"}, 0, true), act("ShowMessage", {"x"}, 2.0)}, {act("hide")}),
         "IF hasTag(\"a\") AND NOT isHidden() OR randomChance(50) THEN SINGLE say(\"hi\") AND WAIT(2.00) "
         "ShowMessage(\"x\") ELSE hide()"},
        {"conditions only", script({{cond("isHidden")}}), "IF isHidden() THEN"},
        {"conditions and else actions", script({{cond("isHidden")}}, {}, {act("show")}),
         "IF isHidden() THEN ELSE show()"},
        {"empty first group", script({{}, {cond("isHidden")}}, {act("hide")}), "IF  OR isHidden() THEN hide()"},
        {"empty middle group", script({{cond("isHidden")}, {}, {cond("isSpeaking")}}, {act("hide")}),
         "IF isHidden() OR  OR isSpeaking() THEN hide()"},
        {"empty last group", script({{cond("isHidden")}, {}}, {act("hide")}), "IF isHidden() OR  THEN hide()"},
        {"only empty groups", script({{}, {}}, {act("hide")}), "hide()"},
        {"actions only", script({}, {act("hide"), act("show")}), "hide() AND show()"},
        {"parameter texts", script({}, {act("screenText", {"12.5", "-3", "1e5", "", "orc", "7"})}),
         "screenText(12.5,\"-3\",\"1e5\",\"\",\"orc\",7)"},
        {"no wait on a condition", script({{waitingCondition}}, {act("hide", {}, 0.5)}),
         "IF isHidden() THEN WAIT(0.50) hide()"},
        {"component without definition left out", script({}, {component(47), act("hide"), component(300)}),
         "hide()"},
        {"parameters past the definition's count", script({}, {tooMany}), "hide()"},
        {"OR inside a group", script({{cond("isHidden"), cond("OR"), cond("isSpeaking")}}),
         "IF isHidden() OR isSpeaking() THEN"},
    };
    // Compares printing only; reading the text back is covered by the round-trip tests.
    for (const Case& c : cases)
        EXPECT_EQ(scriptToText(c.script), c.text) << c.what;
}

TEST_F(ScriptTextForm, RoundTripTable) {
    struct Case {
        const char* what;
        MapScript script;
    };
    // The cases use waits with at most two decimals, the precision WAIT prints with, so they come
    // back exactly. Parameters with blanks, commas, empty texts, leading zeros and minus signs
    // check that quoting keeps every text whole.
    const std::vector<Case> cases = {
        {"conditions only", script({{cond("hasTag", {"a"}), cond("isHidden", {}, true)}})},
        {"conditions with else actions", script({{cond("isHidden")}}, {}, {act("show"), act("hide")})},
        {"empty first group", script({{}, {cond("isHidden")}}, {act("hide")})},
        {"empty middle group", script({{cond("isHidden")}, {}, {cond("isSpeaking")}}, {act("hide")})},
        {"empty last group", script({{cond("isHidden")}, {}}, {act("hide")})},
        {"SINGLE with WAIT",
         script({}, {act("say", {"a"}, 2.5, true), act("hide", {}, 0.25), act("show", {}, 10.0, true)},
                {act("say", {"b"}, 1.75, true)})},
        {"quoted, empty and negative parameters",
         script({{cond("variableEquals", {"money", "-3"})}},
                {act("screenText", {"two words", "", "-1", "1e5", "0x10", "", "a,b", "3.25", "007", "."})})},
        {"fewer parameters than the definition", script({}, {act("addLight", {"1", "2"})})},
        {"actions only", script({}, {act("hide"), act("ShowMessage", {"It was ok, said Bob."})})},
    };
    for (const Case& c : cases)
        expectRoundTrip(c.script, c.what);
}

// The form has no escape: a parameter text holding a double quote is printed as it
// stands and reads back cut at that quote.
TEST_F(ScriptTextForm, AParameterHoldingADoubleQuoteDoesNotComeBack) {
    // No escape exists, so the inner quotes end the parameter early when the text is read back.
    const MapScript original = script({}, {act("ShowMessage", {"say \"hi\" now"})});
    const std::string text = scriptToText(original);
    EXPECT_EQ(text, "ShowMessage(\"say \"hi\" now\")");
    const MapScript parsed = parseScriptText(text);
    // The assertions guard the indexing below, so a parse that drops the action fails instead of
    // reading past the end.
    ASSERT_EQ(parsed.actions.size(), 1u);
    ASSERT_FALSE(parsed.actions[0].parameters.empty());
    EXPECT_EQ(parsed.actions[0].parameters[0].text, "say ");
}

TEST_F(ScriptTextForm, GeneratedScriptsComeBackEqual) {
    const ScriptDefinitions& defs = getScriptDefinitions();
    std::vector<int32_t> conditions;
    std::vector<int32_t> actions;
    // OR is left out because an OR component prints as a group break and would come back as two
    // groups. Entries flagged empty are skipped on both lists.
    for (const ScriptDefinition& d : defs.getDefinitionList(false))
        if (!d.empty && d.name != "OR")
            conditions.push_back(d.id);
    for (const ScriptDefinition& d : defs.getDefinitionList(true))
        if (!d.empty)
            actions.push_back(d.id);
    // Mixes texts that look numeric with plain texts, an empty text, and texts holding a blank and
    // an apostrophe.
    const std::vector<std::string> texts = {"12", "0.5", "", "-3", "1e5", "orc", "two words", "x_y", "3.", "Bob's"};
    // Listing 0.0 twice makes actions without a wait more common; every value has at most two
    // decimals, so it survives WAIT's printing.
    const std::vector<double> waits = {0.0, 0.0, 0.5, 1.25, 2.0, 10.75};
    // A fixed seed gives the same 300 scripts on every run, so a failure reproduces with the index
    // shown in its message.
    std::mt19937 random(20240611u);
    // The modulo needs a nonzero n, so the condition and action lists must not be empty.
    auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    auto makeComponent = [&](int32_t id, bool isCondition) {
        const ScriptDefinition* d = isCondition ? defs.getCondition(id) : defs.getAction(id);
        std::vector<std::string> values;
        // Uses between zero and all of the definition's parameters, never more, because extra ones
        // are dropped when printing and would not come back.
        const std::size_t count = d->parameters.empty() ? 0 : pick(d->parameters.size() + 1);
        for (std::size_t i = 0; i < count; ++i)
            values.push_back(texts[pick(texts.size())]);
        ScriptComponent c = component(id, values);
        if (isCondition) {
            // About one condition in three is negated, and about one action in four is SINGLE with
            // a wait picked from the list.
            c.negated = pick(3) == 0;
        } else {
            c.single = pick(4) == 0;
            c.waitSeconds = waits[pick(waits.size())];
        }
        return c;
    };
    for (int n = 0; n < 300; ++n) {
        MapScript s;
        const std::size_t groupCount = pick(4);
        // Tracks whether any group got a condition. Groups that are all empty print no IF part and
        // parse back as no groups, so they are cleared to match.
        bool anyCondition = false;
        for (std::size_t g = 0; g < groupCount; ++g) {
            ScriptConditionGroup group;
            const std::size_t size = pick(4);
            for (std::size_t i = 0; i < size; ++i)
                group.components.push_back(makeComponent(conditions[pick(conditions.size())], true));
            anyCondition = anyCondition || size > 0;
            s.conditionGroups.push_back(std::move(group));
        }
        if (!anyCondition)
            s.conditionGroups.clear(); // prints as a script without conditions
        // Fills both the actions and the else actions with zero to three items each.
        for (auto* list : {&s.actions, &s.elseActions}) {
            const std::size_t size = pick(4);
            for (std::size_t i = 0; i < size; ++i)
                list->push_back(makeComponent(actions[pick(actions.size())], false));
        }
        expectRoundTrip(s, ("generated script " + std::to_string(n)).c_str());
    }
}

TEST_F(ScriptTextForm, EveryShippedComponentButOrRoundTrips) {
    const ScriptDefinitions& defs = getScriptDefinitions();
    // Numeric parameters get 1, 2, … by position and text parameters get "text 0", "text 1", …, so
    // every value suits its parameter's kind.
    auto valuesFor = [](const ScriptDefinition& d) {
        std::vector<std::string> values;
        for (std::size_t i = 0; i < d.parameters.size(); ++i)
            values.push_back(d.parameters[i].number ? std::to_string(i + 1) : "text " + std::to_string(i));
        return values;
    };
    MapScript s;
    // Conditions are spread over three groups in turn, and every second one is negated.
    s.conditionGroups.resize(3);
    int conditionCount = 0;
    for (const ScriptDefinition& d : defs.getDefinitionList(false)) {
        if (d.empty || d.name == "OR")
            continue;
        ScriptComponent c = component(d.id, valuesFor(d));
        c.negated = conditionCount % 2;
        s.conditionGroups[conditionCount % 3].components.push_back(c);
        ++conditionCount;
    }
    int actionCount = 0;
    for (const ScriptDefinition& d : defs.getDefinitionList(true)) {
        if (d.empty)
            continue;
        ScriptComponent c = component(d.id, valuesFor(d));
        // Every fifth action is SINGLE and every seventh waits 1.5 seconds. Those whose count
        // leaves remainder 3 when divided by 4 go to the else actions.
        c.single = actionCount % 5 == 0;
        c.waitSeconds = actionCount % 7 == 0 ? 1.5 : 0.0;
        (actionCount % 4 == 3 ? s.elseActions : s.actions).push_back(c);
        ++actionCount;
    }
    // Lower bounds make a load that yields few definitions fail, instead of passing with a small
    // script.
    EXPECT_GT(conditionCount, 60);
    EXPECT_GT(actionCount, 200);
    expectRoundTrip(s, "every shipped component");
}

TEST_F(ScriptTextForm, UnknownNamesAreReportedAndOnlyTheirElementIsDropped) {
    // Unknown names appear in the condition part, among the actions both before and after a WAIT,
    // and as a bare NOT in the else part.
    const MapScript s =
        parseScriptText("IF isHidden() AND bogus(1) OR isSpeaking() THEN hide() AND nothing(\"a\") AND WAIT(1.00) "
                        "missing(2) AND show() ELSE NOT() AND hide()");
    // Only the known components remain, and the condition groups still split at the OR.
    EXPECT_EQ(describe(s), describe(script({{cond("isHidden")}, {cond("isSpeaking")}},
                                           {act("hide"), act("show")}, {act("hide")})));
    // Each report gives the name and then, on a new line, the text of the part where it stood: the
    // conditions, the actions or the else actions. The third name keeps the blank that followed
    // WAIT(1.00).
    const std::vector<std::string> expected = {
        "ERROR: Invalid script component bogus\n isHidden() AND bogus(1) OR isSpeaking() ",
        "ERROR: Invalid script component nothing\nhide() AND nothing(\"a\") AND WAIT(1.00) missing(2) AND show()",
        "ERROR: Invalid script component  missing\nhide() AND nothing(\"a\") AND WAIT(1.00) missing(2) AND show()",
        "ERROR: Invalid script component NOT\nNOT() AND hide()",
    };
    EXPECT_EQ(shownErrors(), expected);
    // The report also goes to the game log; the flush clears what this test wrote there.
    EXPECT_NE(getGameLog().text().find(expected[0]), std::string::npos);
    getGameLog().flush();
}

TEST_F(ScriptTextForm, SingleIdsRunFromTheKeyInTextOrder) {
    // Two SINGLE actions surround a plain one, and the else part holds one more SINGLE action.
    const std::string text = "SINGLE hide() AND show() AND SINGLE say(\"a\") ELSE SINGLE hide()";
    const MapScript s = parseScriptText(text);
    const int32_t key = scriptSingleKey(text);
    ASSERT_EQ(s.actions.size(), 3u);
    ASSERT_EQ(s.elseActions.size(), 1u);
    EXPECT_EQ(s.actions[0].singleId, key);
    // A plain action takes no id and does not advance the count, so the third action gets key+1.
    EXPECT_EQ(s.actions[1].single, 0);
    EXPECT_EQ(s.actions[2].singleId, key + 1);
    EXPECT_EQ(s.elseActions[0].singleId, key + 2);
    // The same text gives the same ids.
    EXPECT_EQ(describe(parseScriptText(text)), describe(s));
}

TEST_F(ScriptTextForm, HandWrittenTexts) {
    struct Case {
        const char* what;
        std::string text;
        MapScript expected;
        std::size_t errors;
    };
    // The cases show that texts of three characters or fewer parse to nothing and that names may
    // lack parentheses. THEN alone marks the condition part, and without THEN the IF text is read
    // as actions, giving one error. Text after a second THEN is dropped, and blanks, line breaks
    // and commas inside quotes are accepted.
    const std::vector<Case> cases = {
        {"three characters or fewer", "abc", script({}), 0},
        {"element without parentheses", "hide AND  show ", script({}, {act("hide"), act("show")}), 0},
        {"condition part without IF", "isHidden() THEN hide()", script({{cond("isHidden")}}, {act("hide")}), 0},
        {"conditions without THEN are actions", "IF isHidden()", script({}), 1},
        {"text after a second THEN is ignored", "IF isHidden() THEN hide() THEN show()",
         script({{cond("isHidden")}}, {act("hide")}), 0},
        {"blanks and line breaks", "IF\r\n isHidden( 1 , \"a, b\" ,2 ) THEN\n hide()\r\n",
         script({{cond("isHidden", {"1", "a, b", "2"})}}, {act("hide")}), 0},
        {"leading ELSE", "ELSE show()", script({}, {}, {act("show")}), 0},
    };
    for (const Case& c : cases) {
        // The list is cleared for each case, so every error count belongs to its own case.
        shownErrors().clear();
        EXPECT_EQ(describe(parseScriptText(c.text)), describe(c.expected)) << c.what;
        EXPECT_EQ(shownErrors().size(), c.errors) << c.what;
    }
    // Condition texts as items carry them: no "IF".
    shownErrors().clear();
    // parseScriptComponents reads a condition text without IF and returns its groups; a
    // three-character text gives none.
    EXPECT_TRUE(parseScriptComponents("abc").empty());
    const auto groups = parseScriptComponents("NOT hasTag(\"x\") AND isHidden() OR isSpeaking()");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(describe(groups[0].components), describe({cond("hasTag", {"x"}, true), cond("isHidden")}));
    EXPECT_EQ(describe(groups[1].components), describe({cond("isSpeaking")}));
    EXPECT_TRUE(shownErrors().empty());
    getGameLog().flush();
}

// A plain test without the fixture, so it loads the definitions itself and captures no errors.
TEST(ScriptDefinitionsShipped, LoadCleanlyAndFollowTheNamingRules) {
    ASSERT_EQ(loadShippedDefinitions(), "");
    const ScriptDefinitions& defs = getScriptDefinitions();
    // Every catalogue id and every id the runners handle themselves.
    const std::vector<int32_t> conditionIds = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,  12,  13,  14,  15,  16,  17,  19,  20,  21,  22,
        23, 24, 25, 26, 27, 28, 79, 80, 81, 82, 83, 84,  85,  90,  91,  92,  93,  94,  95,  96,  97,  98,
        99, 109, 110, 132, 133, 134, 135, 136, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209,
        100, 101, 105, 108, 120, 131, 153, 175, 254, 255};
    std::vector<int32_t> actionIds;
    // Every action id from 0 to 254 must exist except those in the listed gaps.
    for (int32_t id = 0; id <= 254; ++id) {
        const bool none = (id >= 46 && id <= 57) || id == 89 || id == 121 || (id >= 192 && id <= 199) ||
                          (id >= 209 && id <= 218);
        if (!none)
            actionIds.push_back(id);
    }
    for (int32_t id : conditionIds)
        EXPECT_NE(defs.getCondition(id), nullptr) << "condition " << id;
    for (int32_t id : actionIds)
        EXPECT_NE(defs.getAction(id), nullptr) << "action " << id;
    // Condition 254 must be OR, the name the text form treats as a group break.
    ASSERT_NE(defs.getCondition(254), nullptr);
    EXPECT_EQ(defs.getCondition(254)->name, "OR");

    // Names quoted by the game's messages.
    const std::map<int32_t, std::string> quotedConditions = {
        {1, "Playerhasitem"}, {4, "botCountIsLessOrEqual"}, {5, "itemCountIsLess"},
        {14, "playerIsWieldingItem"}, {17, "objectHasItem"}};
    const std::map<int32_t, std::string> quotedActions = {
        {4, "createItem"},        {11, "createBot"},        {24, "spawnItem"},
        {34, "giveXP2"},          {35, "openArea"},         {76, "wieldItem"},
        {77, "unWieldItem"},      {86, "setFootStepImage"}, {103, "givePlayerItem"},
        {104, "removePlayerItem"}, {109, "giveBotItem"},    {114, "usePlayerItem"},
        {115, "useBotItem"},      {117, "changeBotRace"},   {118, "removeItemFromGround"},
        {130, "removeBotItem"},   {132, "setObjectItemCount"}, {135, "activateSkill"},
        {140, "feedScript"},      {170, "changeScriptActivationType"}, {172, "showItemTutorial"},
        {204, "setGraphicsEffect"}, {236, "SelectAmmo"}};
    for (const auto& [id, name] : quotedConditions)
        EXPECT_EQ(defs.getCondition(id)->name, name);
    for (const auto& [id, name] : quotedActions)
        EXPECT_EQ(defs.getAction(id)->name, name);

    // These are the allowed parameter kinds; an empty kind is among them.
    const std::set<std::string> kinds = {"",          "sides",       "items",       "races",
                                         "questName", "particles",   "scriptActivationType",
                                         "sound",     "objectfile",  "actorvariable",
                                         "questState", "globalflag", "actorSelector",
                                         "distance",  "Bool"};
    for (bool isAction : {false, true}) {
        std::set<std::string> names;
        for (const ScriptDefinition& d : defs.getDefinitionList(isAction)) {
            if (d.empty)
                continue;
            const std::string& name = d.name;
            EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
            EXPECT_FALSE(name.empty());
            // A name must hold no blanks, parentheses, commas, quotes or keywords, so that it
            // cannot be read as part of the text form's syntax. Actions also exclude SINGLE and
            // WAIT, and conditions may not begin with NOT.
            EXPECT_EQ(name.find_first_of(" \t(),\""), std::string::npos) << name;
            for (const char* run : {"AND", "THEN", "ELSE", "IF"})
                EXPECT_EQ(name.find(run), std::string::npos) << name;
            if (isAction) {
                EXPECT_EQ(name.find("SINGLE"), std::string::npos) << name;
                EXPECT_EQ(name.find("WAIT"), std::string::npos) << name;
            } else {
                EXPECT_NE(name.compare(0, 3, "NOT"), 0) << name;
            }
            EXPECT_FALSE(d.description.empty()) << name;
            EXPECT_FALSE(d.category.empty()) << name;
            for (const ScriptParameterDefinition& p : d.parameters) {
                EXPECT_TRUE(kinds.count(p.kind)) << name << " " << p.kind;
                EXPECT_FALSE(p.name.empty()) << name;
                EXPECT_FALSE(p.help.empty()) << name << " " << p.name;
                // These kinds must be numeric, and numeric defaults must be "0" or "1", while text
                // defaults stay empty.
                if (p.kind == "Bool" || p.kind == "actorSelector" || p.kind == "distance") {
                    EXPECT_EQ(p.number, 1) << name << " " << p.name;
                }
                if (p.number) {
                    EXPECT_TRUE(p.defaultValue == "0" || p.defaultValue == "1") << name << " " << p.name;
                } else {
                    EXPECT_EQ(p.defaultValue, "") << name << " " << p.name;
                }
            }
        }
    }
    // Defaults the game gives as 1.
    for (int32_t id : {15, 94, 95, 109, 145})
        EXPECT_EQ(defs.getAction(id)->parameters.back().defaultValue, "1") << id;
}

TEST(ScriptActivationTypes, NamesBothWays) {
    const std::vector<std::pair<std::string, int32_t>> names = {
        {"Start", 0}, {"Timed", 1},   {"Use", 2},     {"Never", 3}, {"Death", 4},  {"StartRandom", 5},
        {"UseAsUI", 6}, {"Damaged", 7}, {"Hit", 8},   {"EnterMap", 9}};
    for (const auto& [name, type] : names) {
        EXPECT_EQ(getScriptActivationType(name), type);
        EXPECT_EQ(getScriptActivationTypeName(type), name);
    }
    // Matching is exact and case-sensitive, and any other text maps to 3, the same value as
    // "Never".
    for (const char* other : {"hit", "", "Never ", "start"})
        EXPECT_EQ(getScriptActivationType(other), 3) << other;
    // Types out of range have no name.
    EXPECT_EQ(getScriptActivationTypeName(10), "");
    EXPECT_EQ(getScriptActivationTypeName(-1), "");
    // The choice list follows its own order, not the order of the type values, and leaves out
    // EnterMap.
    EXPECT_EQ(getScriptActivationTypeChoices(),
              (std::vector<std::string>{"Use", "Start", "StartRandom", "Timed", "Never", "UseAsUI", "Death",
                                        "Damaged", "Hit"}));
}
