// The script editor window driven frame by frame: the activation row and its clamps, the
// flat condition form, the scroll bar, the dialogue restrictions, "Export text", pasting,
// closing, and that every change is one undo step that gives the script back.
#include <gtest/gtest.h>

#include <set>

#include "ScriptEditorFixture.h"
#include "actor/MapScriptRecord.h"
#include "engine/Options.h"
#include "graphics/ScrollBar.h"
#include "platform/Clipboard.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptTextForm.h"

namespace scripteditortest {
namespace {

using ScriptEditorWindow = ScriptEditorFixture;

// The help texts stand at their type's number, since help[type] is read with the number the script
// holds; the first press after Start must show help[1] and the tenth help[0].
TEST_F(ScriptEditorWindow, ActivationCyclesThroughAllTenTypesWithTheirHelp) {
    const char* const help[10] = {
        "Activate when map is started.",
        "Activate on timer.",
        "Activate when used by player or bots.",
        "Never activated, but can be force-activated through other scripts.",
        "(Bots only) Activated when the bot dies.",
        "Random chance to be activated when map is started.",
        "Activated when player clicks the object with the mouse.",
        "(Bots only) Activated when the bot is damaged (excluding poison).",
        "(Bots only) Activated when the bot is hit, even when not damaged (excluding poison).",
        "Activated each time the player enters the map.",
    };
    script().activationType = kActivationStart;
    script().runLimit = 3;
    openWindow();
    EXPECT_TRUE(frameShows(help[0]));
    // i runs from 1 to 10, so the tenth press gives 10 % 10 = 0: the type wraps from EnterMap back
    // to Start rather than going on to an eleventh type.
    for (int32_t i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        press("Activation");
        const int32_t type = i % 10;
        EXPECT_EQ(script().activationType, type);
        EXPECT_TRUE(frameShows(help[type]));
        EXPECT_TRUE(frameShows("Activation type: " + getScriptActivationTypeName(type)));
    }
    // Each press is one undo step, so ten presses record exactly ten.
    EXPECT_EQ(undoSteps(), 10u);
    // EnterMap went back to Start; the last step undone gives EnterMap again.
    ASSERT_TRUE(editor->undoLast());
    EXPECT_EQ(owner()->mapScripts[0].activationType, kActivationEnterMap);
}

// The activation row of each of the ten types, reached by clicks on its button, at the
// smallest, the normal and the largest text size: the label "Activation type: <name>" shows
// whole, no button over it (the layout check), and the button stays in one place for every
// type, so clicks at one spot cycle the types.
TEST_F(ScriptEditorWindow, TheActivationLabelShowsWholeForEveryTypeAtEveryTextSize) {
    // Starting at type 0 lets the inner loop assert that the type equals its counter, since each
    // press moves the type on by one; after ten presses the type is back at 0 for the next text
    // size.
    script().activationType = kActivationStart;
    openWindow();
    for (const double textSize : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE("text size " + std::to_string(textSize));
        // The fonts are reloaded after the option changes and a frame is drawn, so that the
        // regions and the label checked below are measured at the new size.
        getOptions().fontScale = textSize;
        view->loadFonts();
        frame();
        std::vector<View::ClickRegion> buttons;
        for (int32_t type = 0; type < 10; ++type) {
            SCOPED_TRACE("Activation type: " + getScriptActivationTypeName(type));
            ASSERT_EQ(script().activationType, type);
            EXPECT_TRUE(frameShows("Activation type: " + getScriptActivationTypeName(type)));
            EXPECT_EQ(layoutFaults(), "");
            const std::vector<View::ClickRegion> found = regions("Activation");
            // Exactly one "Activation" widget is required, so that found[0] is the button itself
            // and no other widget with that label.
            ASSERT_EQ(found.size(), 1u);
            buttons.push_back(found[0]);
            // The region is recorded before the press, so buttons[k] is where the button stood
            // while the type was k.
            press("Activation");
        }
        // Only the horizontal extents are compared: a button that moved sideways between types
        // would make clicks at one spot miss.
        for (const View::ClickRegion& button : buttons)
            EXPECT_TRUE(button.x1 == buttons[0].x1 && button.x2 == buttons[0].x2) << button.x1 << " - " << button.x2;
    }
}

// The cases cover the count fields of the types that have one; a count outside the field's range
// is rewritten when the window opens, which is why each case gives the text shown as well as the
// count stored.
TEST_F(ScriptEditorWindow, RepeatAndProbabilityFieldsFollowTheirClamps) {
    struct Case {
        const char* name;
        int32_t type;
        int32_t count;
        const char* shown;  // the field's text once the window is open
        const char* typed;
        int32_t stored;
    };
    // For example, StartRandom with 2000 opens as "1000"; typing "abc" stores 0, and Use with 0
    // opens as "-1".
    const Case cases[] = {
        {"Use: 0 shows -1, 500 stores 127", kActivationUse, 0, "-1", "500", 127},
        {"Use: -5 stores -1", kActivationUse, 3, "3", "-5", -1},
        {"Use: 0 typed is unlimited", kActivationUse, 3, "3", "0", -1},
        {"Timed: 127 is kept", kActivationTimed, 4, "4", "127", 127},
        {"EnterMap: text counts as 0", kActivationEnterMap, 4, "4", "x", -1},
        {"UseAsUI: the leading number", kActivationUseAsUI, 4, "4", "12ab", 12},
        {"StartRandom: 2000 shows 1000, text is 0", kActivationStartRandom, 2000, "1000", "abc", 0},
        {"StartRandom: -3 shows 0, 1500 stores 1000", kActivationStartRandom, -3, "0", "1500", 1000},
        {"StartRandom: 250 is kept", kActivationStartRandom, 9, "9", "250", 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no undo history, so the count of one step checks only that case's
        // edit.
        editor->clearUndoHistory();
        script().activationType = c.type;
        script().runLimit = c.count;
        openWindow();
        // The stored count already equals the shown text after the open, so the window changes the
        // script on opening (0 to -1, 2000 to 1000, -3 to 0) without recording an undo step.
        EXPECT_EQ(std::to_string(script().runLimit), c.shown);
        // typeInto finds the box by its exact text, so the shown text must match the field as
        // drawn.
        typeInto(c.shown, c.typed);
        EXPECT_EQ(script().runLimit, c.stored);
        EXPECT_EQ(undoSteps(), 1u);
        window.close();
        ASSERT_TRUE(editor->undoLast());
        // Undoing gives back the count the window showed, not the one the case set, because the
        // rewrite on opening happened before the recorded step.
        EXPECT_EQ(std::to_string(script().runLimit), c.shown);
    }
    // Start, Never, Death, Damaged and Hit have no count field.
    for (int32_t type : {kActivationStart, kActivationNever, kActivationDeath, kActivationDamaged, kActivationHit}) {
        SCOPED_TRACE(type);
        script().activationType = type;
        script().runLimit = 77;
        openWindow();
        int x = 0, y = 0;
        EXPECT_FALSE(boxCentre("77", 0, x, y));
        EXPECT_EQ(script().runLimit, 77);
    }
}

TEST_F(ScriptEditorWindow, TimedTimesFollowTheirClamps) {
    struct Case {
        const char* name;
        bool maximum;  // the box typed into
        const char* typed;
        float minAfter, maxAfter;
    };
    // Each case starts from 1 to 3. A maximum of 0 first pulls the minimum down to 0; the maximum
    // is then raised to 0.1 while the minimum stays at 0.
    const Case cases[] = {
        {"a minimum above the maximum raises it", false, "5", 5.0f, 5.0f},
        {"a maximum below the minimum lowers it, then rises to 0.1", true, "0", 0.0f, 0.1f},
        {"a minimum below 0.1 becomes 0.1", false, "0", 0.1f, 3.0f},
        {"a maximum between them is kept", true, "2.5", 1.0f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->clearUndoHistory();
        script().activationType = kActivationTimed;
        script().minInterval = 1.0f;
        script().maxInterval = 3.0f;
        openWindow();
        // The times are drawn with two decimals, so the boxes are found by "1.00" and "3.00".
        typeInto(c.maximum ? "3.00" : "1.00", c.typed);
        EXPECT_FLOAT_EQ(script().minInterval, c.minAfter);
        EXPECT_FLOAT_EQ(script().maxInterval, c.maxAfter);
        EXPECT_EQ(undoSteps(), 1u);
        window.close();
        ASSERT_TRUE(editor->undoLast());
        // One undo restores both times, even where a single edit changed both of them.
        EXPECT_FLOAT_EQ(script().minInterval, 1.0f);
        EXPECT_FLOAT_EQ(script().maxInterval, 3.0f);
    }
}

TEST_F(ScriptEditorWindow, TheTimedTimerIsDrawnAnewEveryFrame) {
    script().activationType = kActivationTimed;
    script().minInterval = 1.0f;
    script().maxInterval = 3.0f;
    openWindow();
    // The distinct timer values seen; with the generator seeded in SetUp, the draws repeat from
    // run to run.
    std::set<double> timers;
    for (int i = 0; i < 4; ++i) {
        frame();
        EXPECT_GE(script().timer, 1.0);
        EXPECT_LT(script().timer, 3.0);
        timers.insert(script().timer);
    }
    // More than one value across four frames shows that the timer is drawn again each frame and
    // not only once.
    EXPECT_GT(timers.size(), 1u);

    // The stagger check box adds up to a second, one undo step.
    press("Stagger start");
    // The check box stores 1, and the timer range widens from [1, 3) to [1, 4), one second more at
    // most.
    EXPECT_EQ(script().staggerStart, 1);
    EXPECT_EQ(undoSteps(), 1u);
    for (int i = 0; i < 4; ++i) {
        frame();
        EXPECT_GE(script().timer, 1.0);
        EXPECT_LT(script().timer, 4.0);
    }

    // Equal times give exactly that time.
    press("Stagger start");
    script().minInterval = script().maxInterval = 2.0f;
    frame();
    // An exact comparison: min 2 and max 2 must give 2.0 itself, not merely a value close to it.
    EXPECT_EQ(script().timer, 2.0);
}

TEST_F(ScriptEditorWindow, NameEditsAreOneUndoStepEach) {
    script().name = "Gate";
    openWindow();
    // All the keystrokes typed into the box and the Enter that commits them make up a single edit.
    typeInto("Gate", "North gate");
    EXPECT_EQ(script().name, "North gate");
    EXPECT_EQ(undoSteps(), 1u);
    window.close();
    ASSERT_TRUE(editor->undoLast());
    EXPECT_EQ(script().name, "Gate");
}

// Opening the window turns the groups into one list, with an OR element wherever one non-empty
// group follows another.
TEST_F(ScriptEditorWindow, ConditionGroupsOpenAsOneListWithAnOrBetween) {
    const ScriptDefinition& near = condition("playerIsNear");
    const ScriptDefinition& item = condition("Playerhasitem");
    const ScriptDefinition& idle = condition("isIdle");
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> groups;
        std::vector<int32_t> flat;
    };
    // With an empty middle group, {near}, {}, {idle} becomes near, OR, idle: one OR in the list,
    // not two.
    const Case cases[] = {
        {"two groups", {{near.id}, {item.id, idle.id}}, {near.id, kScriptOrConditionId, item.id, idle.id}},
        {"an empty group goes without an OR",
         {{near.id}, {}, {idle.id}},
         {near.id, kScriptOrConditionId, idle.id}},
        {"three groups", {{near.id}, {item.id}, {idle.id}},
         {near.id, kScriptOrConditionId, item.id, kScriptOrConditionId, idle.id}},
        {"one group stays", {{near.id, idle.id}}, {near.id, idle.id}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script().conditionGroups.clear();
        for (const std::vector<int32_t>& ids : c.groups) {
            ScriptConditionGroup group;
            // The ids come from definitions found above, so getCondition is dereferenced without a
            // check.
            for (int32_t id : ids) group.components.push_back(element(*getScriptDefinitions().getCondition(id)));
            script().conditionGroups.push_back(group);
        }
        openWindow();
        // After the open there is always a single group, whatever number of groups the case began
        // with.
        ASSERT_EQ(script().conditionGroups.size(), 1u);
        std::vector<int32_t> flat;
        for (const ScriptComponent& e : script().conditionGroups[0].components) flat.push_back(e.definitionId);
        EXPECT_EQ(flat, c.flat);
        // The form changes without an undo step.
        EXPECT_EQ(undoSteps(), 0u);
    }

    // With the actions alone shown, the groups are left as they are.
    script().conditionGroups = {ScriptConditionGroup{{element(near)}}, ScriptConditionGroup{{element(idle)}}};
    // With actionsOnly set, the conditions are not shown, so the two groups are kept as separate
    // groups.
    openWindow(false, true);
    EXPECT_EQ(script().conditionGroups.size(), 2u);
}

TEST_F(ScriptEditorWindow, TheScrollBarExistsFromElevenRowsOn) {
    const ScriptDefinition& near = condition("playerIsNear");
    const ScriptDefinition& push = action("pushTarget");
    // Four conditions and six actions make ten rows, one short of the count that needs a bar.
    script().conditionGroups = {ScriptConditionGroup{std::vector<ScriptComponent>(4, element(near))}};
    script().actions = std::vector<ScriptComponent>(6, element(push));
    openWindow();
    EXPECT_EQ(window.scrollBar(), nullptr);
    EXPECT_TRUE(view->scrollBars.empty());

    // The first "Cln" adds a row, bringing the count to 11.
    press("Cln", 0);  // 11 rows
    ASSERT_NE(window.scrollBar(), nullptr);
    ASSERT_EQ(view->scrollBars.size(), 1u);
    EXPECT_EQ(view->scrollBars[0], window.scrollBar());
    EXPECT_EQ(view->scrollBars[0]->layer, 2);
    // Ten rows fit on a page, so eleven rows leave one row to scroll.
    EXPECT_EQ(window.scrollBar()->pageSize, 10);

    // Scrolled by two, the first two rows take no room.
    view->scrollBars[0]->setPosition(2);
    frame();
    ASSERT_FALSE(regions("Neg").empty());
    // At the top, five "Neg" buttons show, one per condition row after the clone; scrolled by two,
    // the first two rows leave, and 5 - 2 = 3 remain.
    EXPECT_EQ(regions("Neg").size(), 3u);
    view->scrollBars[0]->setPosition(0);
    frame();
    EXPECT_EQ(regions("Neg").size(), 5u);

    // Back at ten rows, the bar is removed both from the window and from the view's list.
    press("Del", 0);  // 10 rows
    EXPECT_EQ(window.scrollBar(), nullptr);
    EXPECT_TRUE(view->scrollBars.empty());

    // Closing gives the bar back to the view.
    press("Cln", 0);
    ASSERT_EQ(view->scrollBars.size(), 1u);
    window.close();
    EXPECT_TRUE(view->scrollBars.empty());
}

TEST_F(ScriptEditorWindow, TheDialogueRestrictionsHideTheirRows) {
    script().conditionGroups = {ScriptConditionGroup{{element(condition("playerIsNear"))}}};
    script().actions = {element(action("pushTarget"))};
    script().elseActions = {element(action("setHidden"))};
    struct Case {
        const char* name;
        bool conditionsOnly, actionsOnly;
        bool activation, conditions;
        size_t actionLists;
    };
    // A map script shows the "then" and else lists; conditions only shows no action list; actions
    // only shows a single list and no activation row.
    const Case cases[] = {
        {"map script", false, false, true, true, 2},
        {"conditions only", true, false, false, true, 0},
        {"actions only", false, true, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWindow(c.conditionsOnly, c.actionsOnly);
        EXPECT_EQ(shows("Activation"), c.activation);
        EXPECT_EQ(shows("Add Condition"), c.conditions);
        EXPECT_EQ(frameShows("Conditions:"), c.conditions);
        EXPECT_EQ(regions("Add Action").size(), c.actionLists);
        EXPECT_EQ(frameShows("Else actions: (run if the condition is not true, does not count towards repetitions)"),
                  c.actionLists == 2);
    }
    // The else actions need a condition.
    script().conditionGroups.clear();
    openWindow();
    EXPECT_EQ(regions("Add Action").size(), 1u);
}

TEST_F(ScriptEditorWindow, ExportTextPutsATextOnTheClipboardThatParsesBackToTheScript) {
    const ScriptDefinition& near = condition("playerIsNear");
    const ScriptDefinition& idle = condition("isIdle");
    ScriptComponent notIdle = element(idle);
    notIdle.negated = 1;
    // The elements carry a negation, the single flag, a wait and non-default parameters, so the
    // text must keep all of them.
    ScriptComponent hurt = element(action("hurtBotsAround"), {"4", "12", "1"});
    hurt.single = 1;
    ScriptComponent push = element(action("pushTarget"), {"-2", "3.5", "0"});
    push.waitSeconds = 2.5;
    script().conditionGroups = {ScriptConditionGroup{{element(near, {"6"}), notIdle}},
                                ScriptConditionGroup{{element(idle)}}};
    script().actions = {hurt, push};
    script().elseActions = {element(action("setHidden"), {"1"})};
    openWindow();
    // The clipboard is emptied first, so text left over from earlier cannot pass the check that
    // the export produced something.
    platform::setClipboardText("");
    press("Export text");
    const std::string text = platform::getClipboardText();
    ASSERT_FALSE(text.empty());

    // The text read back and shown in the window is the script shown.
    owner()->mapScripts.push_back(parseScriptText(text));
    MapScript& shown = owner()->mapScripts[0];
    MapScript& parsed = owner()->mapScripts[1];
    // Opening the window on the parsed script flattens its groups the same way the shown script's
    // groups were flattened when it was opened.
    window.open(editor.get(), editor.get(), 0.3f, 0.05f, &parsed, owner(), false, false);
    frame();
    // The header fields are copied across, so the comparison checks only the condition and action
    // elements that the text carried.
    parsed.name = shown.name;
    parsed.activationType = shown.activationType;
    parsed.runLimit = shown.runLimit;
    parsed.minInterval = shown.minInterval;
    parsed.maxInterval = shown.maxInterval;
    EXPECT_EQ(describeScript(parsed), describeScript(shown));
}

TEST_F(ScriptEditorWindow, PasteAppendsTheCopiedScriptsElements) {
    const ScriptDefinition& near = condition("playerIsNear");
    const ScriptDefinition& idle = condition("isIdle");
    script().conditionGroups.clear();
    script().actions = {element(action("setHidden"))};
    openWindow();
    // The clipboard was reset in SetUp, and the paste buttons show only while it holds a script.
    EXPECT_FALSE(shows("Paste conditions"));
    EXPECT_FALSE(shows("Paste actions"));

    MapScript copied;
    copied.conditionGroups = {ScriptConditionGroup{{element(near, {"3"})}}, ScriptConditionGroup{{element(idle)}}};
    copied.actions = {element(action("pushTarget"), {"1", "2", "0"}, 1234)};
    copied.elseActions = {element(action("killBot"))};
    SerializeMapScript(scriptClipboard, copied);
    frame();
    ASSERT_TRUE(shows("Paste conditions"));

    // The copied groups follow each other with no OR between them.
    const std::string before = describeScript(script());
    // The pasted groups go into an empty condition list and become one group of two elements.
    press("Paste conditions");
    ASSERT_EQ(script().conditionGroups.size(), 1u);
    ASSERT_EQ(script().conditionGroups[0].components.size(), 2u);
    EXPECT_EQ(script().conditionGroups[0].components[0].definitionId, near.id);
    EXPECT_EQ(script().conditionGroups[0].components[0].parameters[0].text, "3");
    EXPECT_EQ(script().conditionGroups[0].components[1].definitionId, idle.id);
    // The read position is back at 0 after the paste, so the pastes below read the copied script
    // from its start.
    EXPECT_EQ(scriptClipboard.readPosition(), 0);
    EXPECT_EQ(undoSteps(), 1u);

    // Actions: the copied actions only, never its else actions; the else list now shows.
    press("Paste actions", 0);
    ASSERT_EQ(script().actions.size(), 2u);
    EXPECT_EQ(script().actions[1].definitionId, action("pushTarget").id);
    EXPECT_EQ(script().actions[1].parameters[1].text, "2");
    EXPECT_TRUE(script().elseActions.empty());
    // The else list has a paste button now that conditions exist; it receives the copied "then"
    // actions (pushTarget), not killBot.
    press("Paste actions", 1);
    ASSERT_EQ(script().elseActions.size(), 1u);
    EXPECT_EQ(script().elseActions[0].definitionId, action("pushTarget").id);
    // Three pastes are three steps, and the three undos below bring back the script as it was
    // before the first paste.
    EXPECT_EQ(undoSteps(), 3u);

    window.close();
    ASSERT_TRUE(editor->undoLast());
    ASSERT_TRUE(editor->undoLast());
    ASSERT_TRUE(editor->undoLast());
    EXPECT_EQ(describeScript(owner()->mapScripts[0]), before);
}

TEST_F(ScriptEditorWindow, TheWindowItsChoiceListAndTheCommandPickerPassTheLayoutCheck) {
    script().activationType = kActivationTimed;
    script().conditionGroups = {ScriptConditionGroup{{element(condition("playerIsNear")), element(condition("isIdle"))}}};
    script().actions = {element(action("hurtBotsAround"), {"4", "12", "1"}), element(action("moveToActor"), {"0"}),
                        element(action("setVariable"), {"xyz", "1"})};
    // Values whose underscores and tails hang below the font's line, in two rows (the
    // rounding makes rows of different heights).
    for (int i = 0; i < 2; ++i) script().actions.push_back(element(action("setVariable"), {"fen_a", "g_y"}));
    script().elseActions = {element(action("setHidden"))};
    // The window itself has to pass the layout check first, before anything is opened on top of
    // it.
    openWindow();
    EXPECT_EQ(layoutFaults(), "");
    // The actor variables' list, longer than the screen, beside the window's edge.
    typeInto("xyz", "m", 0, false);
    ASSERT_TRUE(window.parameterChoiceOpen());
    EXPECT_EQ(layoutFaults(), "");
    // Every action in "All": more columns than the screen holds.
    press("Add Action");
    EXPECT_EQ(layoutFaults(), "");
}

TEST_F(ScriptEditorWindow, EscARightClickOrTheActorGoingCloseTheWindow) {
    // Eleven conditions are one row more than a page, so every case opens with a scroll bar to
    // hand back.
    script().conditionGroups = {ScriptConditionGroup{std::vector<ScriptComponent>(11, element(condition("isIdle")))}};
    struct Case {
        const char* name;
        int how;
    };
    // The actor's removal comes last, because every open calls owner(), which needs the actor.
    for (const Case& c : {Case{"Esc", 0}, Case{"right click", 1}, Case{"the actor removed", 2}}) {
        SCOPED_TRACE(c.name);
        openWindow();
        ASSERT_TRUE(window.isOpen());
        ASSERT_EQ(view->scrollBars.size(), 1u);
        if (c.how == 0) pressKey(pickertest::kEscapeKey);
        if (c.how == 1) platform::pushMouseButton(3, true, restX, restY);
        if (c.how == 2) world->removeActor(owner());
        frame();
        EXPECT_FALSE(window.isOpen());
        EXPECT_TRUE(view->scrollBars.empty());
        if (c.how == 1) {
            // The right button is released in its own frame, so the next case does not begin with
            // the button still held down.
            platform::pushMouseButton(3, false, restX, restY);
            frame();
        }
    }
}

} // namespace
} // namespace scripteditortest
