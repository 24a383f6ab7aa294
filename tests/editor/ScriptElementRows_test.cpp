// The script editor's element rows (labels, typed values, Neg, Sin, Del, Cln, dragging, the
// "set" pickers, elements without a definition), its command picker and its parameter
// choice list, driven frame by frame; each change is one undo step that gives the script
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScriptEditorFixture.h"
#include "content/GlobalFlag.h"
#include "content/ObjectCache.h"
#include "engine/GameLog.h"
#include "engine/TextHelpers.h"
#include "script/ScriptParameterChoices.h"

namespace scripteditortest {
namespace {

using ScriptElementRow = ScriptEditorFixture;

// The pixel of a text of the last drawn frame (its anchor, a little inside); false when not shown.
bool textPixel(const View& view, const std::string& text, int& x, int& y) {
    for (const guilayout::FrameItem& item : view.lastFrameDrawList())
        if (item.command.kind == GuiDrawKind::Text && item.command.text == text) {
            x = static_cast<int>(item.command.points[0].x * pickertest::kScreenW) + 4;
            y = static_cast<int>(item.command.points[0].y * pickertest::kScreenH) + 2;
            return true;
        }
    return false;
}

TEST_F(ScriptElementRow, LabelsNameWhatTheValueMeans) {
    Actor* gareth = world->createActorInSlot(7, ActorBot);
    gareth->setName("Gareth");
    struct RestoreFlags {
        std::vector<GlobalFlag> saved = globalFlagTable;
        ~RestoreFlags() { globalFlagTable = saved; }
    } restoreFlags;
    globalFlagTable.push_back(GlobalFlag{"curfew", ""});
    struct Case {
        const char* action;
        size_t parameter;
        const char* value;
        const char* label;
    };
    const Case cases[] = {
        {"moveToActor", 0, "0", "actor(player)"},
        {"moveToActor", 0, "12", "actor(NOT FOUND!)"},
        {"moveToActor", 0, "7", "actor(Gareth)"},
        {"moveToActor", 0, "-1", "actor"},
        {"hurtBotsAround", 1, "abc", "amount(ACTOR_VARIABLE)"},
        {"hurtBotsAround", 1, "curfew", "amount(GLOBAL)"},
        {"hurtBotsAround", 1, "0", "amount"},
        {"hurtBotsAround", 1, "0x", "amount"},
        {"hurtBotsAround", 1, "5", "amount"},
        // A text parameter is never a variable or a flag.
        {"setVariable", 0, "curfew", "variable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.value);
        std::vector<std::string> values(action(c.action).parameters.size());
        for (size_t i = 0; i < values.size(); ++i) values[i] = action(c.action).parameters[i].defaultValue;
        values[c.parameter] = c.value;
        script().actions = {element(action(c.action), values)};
        openWindow();
        EXPECT_TRUE(frameShows(c.label));
        EXPECT_EQ(script().actions[0].parameters[c.parameter].text, c.value);
    }
}

TEST_F(ScriptElementRow, TypedValuesAreKeptOrReformatted) {
    struct Case {
        const char* action;
        const char* typed;
        const char* stored;
    };
    // hurtBotsAround's amount is a number; setVariable's variable is a text.
    const Case cases[] = {
        {"hurtBotsAround", "-5", "-5"},     {"hurtBotsAround", "abc", "abc"}, {"hurtBotsAround", "0", "0"},
        {"hurtBotsAround", "2.50", "2.50"}, {"hurtBotsAround", " 3", "3"},    {"hurtBotsAround", "+2.5", "2.50"},
        {"hurtBotsAround", "4.00", "4"},    {"hurtBotsAround", "-x1", "-x1"}, {"setVariable", "-5", "-5"},
        {"setVariable", " 3.00", " 3.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " \"" + c.typed + "\"");
        editor->clearUndoHistory();
        script().actions = {element(action(c.action))};
        script().actions[0].parameters[std::string(c.action) == "setVariable" ? 0 : 1].text = "77";
        openWindow();
        typeInto("77", c.typed);
        const size_t p = std::string(c.action) == "setVariable" ? 0 : 1;
        EXPECT_EQ(script().actions[0].parameters[p].text, c.stored);
        EXPECT_EQ(undoSteps(), 1u);
        window.close();
        ASSERT_TRUE(editor->undoLast());
        EXPECT_EQ(script().actions[0].parameters[p].text, "77");
    }
}

// What reportError showed while a test of the refusals ran.
std::vector<std::string>& refusalsShown() {
    static std::vector<std::string> shown;
    return shown;
}

// A value typed with letters the game's text cannot hold is refused with a message on the
// screen, whether Enter or a click elsewhere ends the typing; the value stays as it was and
// takes no undo step. Letters the game's text holds ("Fenn\xC3\xA9") are kept.
TEST_F(ScriptElementRow, AValueWithALetterTheGameCannotKeepIsRefusedWithAMessage) {
    refusalsShown().clear();
    errorhooks::setErrorBoxHandler([](const std::string& message) { refusalsShown().push_back(message); });
    struct Case {
        const char* typed;  // UTF-8, as the window system hands it over
        bool byEnter;
        const char* stored;
    };
    const Case cases[] = {
        {"\xD0\x91\xD0\xBE\xD0\xBB\xD0\xBE\xD1\x82\xD0\xBE", true, "fen_a"},   // "Болото"
        {"\xD0\x91\xD0\xBE\xD0\xBB\xD0\xBE\xD1\x82\xD0\xBE", false, "fen_a"},
        {"fen_\xD0\x91", true, "fen_a"},
        {"Fenn\xC3\xA9", true, "Fenn\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.byEnter ? " and Enter" : " and a click elsewhere"));
        refusalsShown().clear();
        editor->clearUndoHistory();
        script().actions = {element(action("travelToMap"), {"fen_a"})};
        openWindow();
        typeInto("fen_a", c.typed, 0, c.byEnter);
        if (!c.byEnter) {
            clickAt(restX, restY);
            frame();
            frame();
        }
        EXPECT_EQ(script().actions[0].parameters[0].text, c.stored);
        const bool refused = std::string(c.stored) == "fen_a";
        EXPECT_EQ(undoSteps(), refused ? 0u : 1u);
        if (refused) {
            ASSERT_EQ(refusalsShown().size(), 1u);
            EXPECT_EQ(refusalsShown()[0], kLostLetterValueRefusal);
        } else {
            EXPECT_TRUE(refusalsShown().empty());
        }
        window.close();
    }
    errorhooks::setErrorBoxHandler(nullptr);
}

TEST_F(ScriptElementRow, WaitsAndMissingParametersAndBoolValuesAreMended) {
    // A Bool value other than 0 or 1 falls back to its default at once, with no undo step;
    // missing parameters are appended with the definition's flag and an empty text.
    ScriptComponent hurt = element(action("hurtBotsAround"), {"3", "4", "7"});
    ScriptComponent talk = element(action("comeTalkToPlayer"), {"x"});
    ScriptComponent push;
    push.definitionId = action("pushTarget").id;
    script().actions = {hurt, talk, push};
    openWindow();
    EXPECT_EQ(script().actions[0].parameters[2].text, "0");
    EXPECT_EQ(script().actions[1].parameters[0].text, "1");
    ASSERT_EQ(script().actions[2].parameters.size(), 3u);
    EXPECT_EQ(script().actions[2].parameters[0].flag, 1);
    EXPECT_EQ(script().actions[2].parameters[2].text, "0");  // Bool: the default
    EXPECT_EQ(undoSteps(), 0u);

    // A wait below 0 becomes 0.
    typeInto("0.0", "2.25", 0);
    EXPECT_DOUBLE_EQ(script().actions[0].waitSeconds, 2.25);
    typeInto("0.0", "-3", 0);
    EXPECT_DOUBLE_EQ(script().actions[1].waitSeconds, 0.0);
    EXPECT_EQ(undoSteps(), 2u);
}

TEST_F(ScriptElementRow, NegSinDelAndClnChangeOneElementEach) {
    const ScriptDefinition& idle = condition("isIdle");
    script().conditionGroups = {ScriptConditionGroup{{element(idle)}}};
    script().actions = {element(action("pushTarget"), {"1", "0", "0"}), element(action("pushTarget"), {"2", "0", "0"}),
                        element(action("pushTarget"), {"3", "0", "0"})};
    openWindow();
    const std::string original = describeScript(script());
    EXPECT_TRUE(frameShows(idle.name));

    press("Neg");
    EXPECT_EQ(script().conditionGroups[0].components[0].negated, 1);
    EXPECT_TRUE(frameShows(idle.reversedName));
    press("Sin", 1);
    EXPECT_EQ(script().actions[1].single, 1);
    press("Sin", 1);
    EXPECT_EQ(script().actions[1].single, 0);

    // "Cln" on the first of three actions appends the copy as the fourth.
    const int32_t firstId = script().actions[0].singleId;
    press("Cln", 1);
    ASSERT_EQ(script().actions.size(), 4u);
    EXPECT_EQ(script().actions[3].parameters[0].text, "1");
    EXPECT_EQ(script().actions[3].definitionId, script().actions[0].definitionId);
    EXPECT_NE(script().actions[3].singleId, firstId);

    press("Del", 2);  // the second action
    ASSERT_EQ(script().actions.size(), 3u);
    EXPECT_EQ(script().actions[1].parameters[0].text, "3");
    EXPECT_EQ(undoSteps(), 5u);

    window.close();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(editor->undoLast());
    EXPECT_EQ(describeScript(owner()->mapScripts[0]), original);
}

TEST_F(ScriptElementRow, DraggingMovesAnElementWithinItsOwnList) {
    script().conditionGroups = {ScriptConditionGroup{{element(condition("isIdle"))}}};
    const ScriptDefinition& a = action("pushTarget");
    const ScriptDefinition& b = action("setHidden");
    const ScriptDefinition& c = action("killBot");
    const ScriptDefinition& d = action("moveToActor");
    const ScriptDefinition& e = action("lookAtActor");
    script().actions = {element(a), element(b), element(c)};
    script().elseActions = {element(d), element(e)};
    openWindow();
    int ax = 0, ay = 0, cx = 0, cy = 0, ex = 0, ey = 0;
    ASSERT_TRUE(textPixel(*view, a.name, ax, ay));
    ASSERT_TRUE(textPixel(*view, c.name, cx, cy));
    ASSERT_TRUE(textPixel(*view, e.name, ex, ey));

    platform::pushMouseMove(cx, cy);
    platform::pushMouseButton(1, true, cx, cy);
    frame();
    EXPECT_EQ(window.dragIndex(), 2);
    platform::pushMouseMove(ax, ay);
    frame();
    // Over the else actions nothing moves there.
    platform::pushMouseMove(ex, ey);
    frame();
    platform::pushMouseButton(1, false, ex, ey);
    frame();
    EXPECT_EQ(window.dragIndex(), -1);
    std::vector<int32_t> actions, elseActions;
    for (const ScriptComponent& x : script().actions) actions.push_back(x.definitionId);
    for (const ScriptComponent& x : script().elseActions) elseActions.push_back(x.definitionId);
    EXPECT_EQ(actions, (std::vector<int32_t>{c.id, a.id, b.id}));
    EXPECT_EQ(elseActions, (std::vector<int32_t>{d.id, e.id}));
    EXPECT_EQ(undoSteps(), 1u);

    window.close();
    ASSERT_TRUE(editor->undoLast());
    EXPECT_EQ(owner()->mapScripts[0].actions[0].definitionId, a.id);
}

TEST_F(ScriptElementRow, AnElementWithoutDefinitionShowsItsIdAndOnlyDel) {
    int32_t unknown = -1;
    for (int32_t id = 0; id < 255 && unknown < 0; ++id)
        if (!getScriptDefinitions().getAction(id)) unknown = id;
    ASSERT_GE(unknown, 0);
    ScriptComponent stranger;
    stranger.definitionId = unknown;
    stranger.singleId = 4242;
    stranger.waitSeconds = 1.5;
    stranger.parameters = {StoredScriptParameter{1, "x"}};
    script().actions = {stranger};
    openWindow();
    frame();
    EXPECT_TRUE(frameShows(std::to_string(unknown)));
    EXPECT_EQ(regions("Del").size(), 1u);
    EXPECT_FALSE(shows("Cln"));
    EXPECT_FALSE(shows("Sin"));
    ASSERT_EQ(script().actions.size(), 1u);
    EXPECT_EQ(script().actions[0].singleId, 4242);
    EXPECT_EQ(script().actions[0].parameters.size(), 1u);
    EXPECT_EQ(script().actions[0].parameters[0].text, "x");
    press("Del");
    EXPECT_TRUE(script().actions.empty());
    EXPECT_EQ(undoSteps(), 1u);
}

// ---- the "set" buttons ----

class ScriptSetButton : public ScriptEditorFixture {
protected:
    // Opens the window on one action with the value and clicks its "set" button; the
    // picker's passes run the script.
    void set(const std::string& actionName, size_t parameter, const std::string& value,
             std::function<bool(View&, int)> script) {
        std::vector<std::string> values(action(actionName).parameters.size());
        values[parameter] = value;
        this->script().actions = {element(action(actionName), values)};
        openWindow();
        editor->clearUndoHistory();
        onPass = std::move(script);
        press("set");
        onPass = nullptr;
    }
    std::string value(size_t parameter) const { return script().actions[0].parameters[parameter].text; }
};

TEST_F(ScriptSetButton, EachPickerFillsTheValueAndACancelChangesNothing) {
    // The world object picker: any kind of actor, the one nearest to the click.
    const vmath::Vector3 at = view->screenToWorld(300.0f, 300.0f, 0.0f);
    Actor* bot = world->createActorInSlot(7, ActorBot);
    bot->x = at.x;
    bot->y = at.y;
    set("moveToActor", 0, "0", [this](View&, int pass) {
        if (pass == 2) clickAt(305, 302);
        if (pass == 3) pressKey(pickertest::kEscapeKey);
        return true;
    });
    EXPECT_EQ(value(0), "7");
    EXPECT_EQ(undoSteps(), 1u);
    set("moveToActor", 0, "7", [](View&, int pass) {
        if (pass == 2) pressKey(pickertest::kEscapeKey);
        return true;
    });
    EXPECT_EQ(value(0), "7");
    EXPECT_EQ(undoSteps(), 0u);

    // The race picker: the clicked race's name.
    write("mainmod/script/races.ini", "[Template]\nid=0\n[Wolf]\nid=1\ndefaultHealth=100\n[Rat]\nid=2\n");
    getModConfig().buildFileIndex();
    load_races();
    set("changeBotRace", 0, "Rat", [this](View& v, int pass) {
        int x = 0, y = 0;
        if (pass == 3 && textPixel(v, "Wolf", x, y)) clickAt(x, y + 6);
        if (pass == 4) pressKey(pickertest::kEscapeKey);
        return true;
    });
    EXPECT_EQ(value(0), "Wolf");
    EXPECT_EQ(undoSteps(), 1u);
    set("changeBotRace", 0, "Rat", [](View&, int pass) {
        if (pass == 2) pressKey(pickertest::kEscapeKey);
        return true;
    });
    EXPECT_EQ(value(0), "Rat");
    EXPECT_EQ(undoSteps(), 0u);

    // The item type picker: the picked type's section name, as scripts look it up.
    ItemType bread;
    bread.id = 4;
    bread.sectionName = "Food|Bread";
    bread.name = "Bread";
    bread.picture = "Bread.png";
    itemTypes.store(bread);
    ItemType eel = bread;
    eel.id = 3;
    eel.sectionName = "Food|Eel";
    eel.name = "Eel";
    eel.picture = "Eel.png";
    itemTypes.store(eel);
    itemCategories = {{"Food", {3, 4}}};
    set("createItem", 0, "Food|Eel", [this](View&, int pass) {
        if (pass == 3) click("graphics/items/Bread.png");
        if (pass == 4) pressKey(pickertest::kEscapeKey);
        return true;
    });
    EXPECT_EQ(value(0), "Food|Bread");
    EXPECT_EQ(undoSteps(), 1u);
    set("createItem", 0, "Food|Eel", [](View&, int pass) {
        if (pass == 2) pressKey(pickertest::kEscapeKey);
        return true;
    });
    EXPECT_EQ(value(0), "Food|Eel");
    EXPECT_EQ(undoSteps(), 0u);

    // The distance tool: the length measured, with two decimals (".00" dropped).
    std::string measured;
    set("hurtBotsAround", 0, "4", [&measured](View& v, int pass) {
        if (pass == 2) {
            platform::pushMouseMove(760, 360);
            platform::pushMouseButton(1, true, 760, 360);
        }
        if (pass == 3) {
            for (const guilayout::FrameItem& item : v.lastFrameDrawList())
                if (startsWith(item.command.text, "DISTANCE: ")) measured = item.command.text.substr(10);
            platform::pushMouseButton(1, false, 760, 360);
            pressKey(pickertest::kEscapeKey);
        }
        return true;
    });
    ASSERT_FALSE(measured.empty());
    EXPECT_NE(measured, "4.00");
    if (endsWith(measured, ".00")) measured.resize(measured.size() - 3);
    EXPECT_EQ(value(0), measured);
    EXPECT_EQ(undoSteps(), 1u);
    // Left without measuring it keeps the distance.
    set("hurtBotsAround", 0, "4", [](View&, int pass) {
        if (pass == 2) pressKey(pickertest::kEscapeKey);
        return true;
    });
    EXPECT_EQ(value(0), "4");
    EXPECT_EQ(undoSteps(), 0u);
}

// The race "set" button takes the whole click: the press alone opens nothing, and the
// picker opens on the release. The picker's rows reach down past the button, so the release
// lands where a row is drawn in the picker's first frame; a button that opened the picker
// on its press would hand that release to the picker (or, with the release dropped, show
// the picker while the button is still held). The race the modder clicks in the picker is
// the one taken.
TEST_F(ScriptSetButton, TheRacePickerOpensOnTheReleaseAndTakesOnlyTheRaceClickedInIt) {
    std::string races = "[Template]\nid=0\n";
    for (int id = 1; id <= 30; ++id) {
        const std::string name = "Fen Race " + std::string(id < 10 ? "0" : "") + std::to_string(id);
        races += "[" + name + "]\nid=" + std::to_string(id) + "\ndefaultHealth=100\n";
    }
    write("mainmod/script/races.ini", races);
    getModConfig().buildFileIndex();
    load_races();
    script().actions = {element(action("changeBotRace"), {"Fen Race 01"})};
    openWindow();
    editor->clearUndoHistory();
    const View::ClickRegion* button = region("set");
    ASSERT_NE(button, nullptr);
    const int x = (button->x1 + button->x2) / 2, y = (button->y1 + button->y2) / 2;

    int frameNumber = 0;      // the fixture's frame being run, from 1
    int openedInFrame = 0;    // the frame whose pass opened the picker
    std::string underRelease; // the race row drawn where the release landed
    std::string chosen;       // the race clicked in the picker
    std::string faults;
    onPass = [&](View& v, int pass) {
        if (pass == 2) openedInFrame = frameNumber;
        if (pass == 3) {
            // The picker's first frame: the row under the click's point, and another row
            // well away from it, clicked at a hand's pace.
            for (const View::ClickRegion& r : v.lastFrameClickRegions())
                if (r.label.rfind("Fen Race ", 0) == 0 && r.x1 <= x && x < r.x2 && r.y1 <= y && y < r.y2)
                    underRelease = r.label;
            faults = layoutFaults();
            const View::ClickRegion* other = region("Fen Race 02");
            if (other && underRelease != "Fen Race 02") {
                chosen = other->label;
                clickAt(x, (other->y1 + other->y2) / 2);
            }
        }
        if (pass == 8) pressKey(pickertest::kEscapeKey);
        return true;
    };
    clickAt(x, y);
    frameNumber = 1;
    frame();  // the press
    EXPECT_EQ(openedInFrame, 0) << "the race picker opened on the press";
    frameNumber = 2;
    frame();  // the release
    onPass = nullptr;
    movePointer(restX, restY);
    frame();
    EXPECT_EQ(openedInFrame, 2) << "the race picker did not open on the release";
    ASSERT_FALSE(underRelease.empty()) << "no race row was drawn where the release landed";
    EXPECT_EQ(faults, "");
    EXPECT_EQ(chosen, "Fen Race 02");
    EXPECT_EQ(value(0), chosen) << "the race under the release was " << underRelease;
    EXPECT_EQ(undoSteps(), 1u);
}

// ---- the command picker ----

using ScriptCommandPicker = ScriptEditorFixture;

TEST_F(ScriptCommandPicker, CategoriesComeWithAllFirstAndTheSearchFiltersNameAndDescription) {
    openWindow();
    press("Add Action");
    ASSERT_TRUE(window.commandPickerOpen());
    const std::vector<NamedIdList>& categories = getScriptDefinitions().getCategories(true);
    ASSERT_GT(categories.size(), 2u);
    EXPECT_EQ(categories[0].name, "All");
    const std::vector<View::ClickRegion> all = regions("All");
    ASSERT_EQ(all.size(), 1u);
    const View::ClickRegion* second = region(categories[1].name);
    ASSERT_NE(second, nullptr);
    EXPECT_LT(all[0].y1, second->y1);

    typeInto("", "DaM", 0, false);
    std::vector<std::string> expected;
    for (int32_t id : categories[0].ids) {
        const ScriptDefinition* d = getScriptDefinitions().getAction(id);
        if (toLowerCase(d->name).find("dam") != std::string::npos ||
            toLowerCase(d->description).find("dam") != std::string::npos)
            expected.push_back(d->name);
    }
    ASSERT_GT(expected.size(), 1u);
    ASSERT_LT(expected.size(), categories[0].ids.size());
    for (const std::string& name : expected) EXPECT_TRUE(shows(name)) << name;
    EXPECT_FALSE(shows("pushTarget"));

    // The first listed is selected; Up from it selects the last; Down from the last selects
    // none, and so the first in the next frame.
    EXPECT_EQ(window.pickerSelection(), getScriptDefinitions().findActionByName(expected.front())->id);
    pressKey(kUpKey);
    frame();
    EXPECT_EQ(window.pickerSelection(), getScriptDefinitions().findActionByName(expected.back())->id);
    pressKey(kDownKey);
    frame();
    EXPECT_EQ(window.pickerSelection(), -1);
    frame();
    EXPECT_EQ(window.pickerSelection(), getScriptDefinitions().findActionByName(expected.front())->id);

    // A category click starts its selection anew: its first definition passing the search.
    pressKey(kUpKey);
    frame();
    press(categories[1].name);
    EXPECT_EQ(window.pickerCategory(), 1);
    int32_t first = -1;
    for (int32_t id : categories[1].ids) {
        const ScriptDefinition* d = getScriptDefinitions().getAction(id);
        if (first == -1 && (toLowerCase(d->name).find("dam") != std::string::npos ||
                            toLowerCase(d->description).find("dam") != std::string::npos))
            first = id;
    }
    EXPECT_EQ(window.pickerSelection(), first);
}

TEST_F(ScriptCommandPicker, OkEnterOrADoubleClickAddsAnElementWithItsDefaultsAndCancelAddsNothing) {
    const ScriptDefinition& hurt = action("hurtBotsAround");
    ASSERT_EQ(hurt.parameters.size(), 3u);
    struct Case {
        const char* name;
        int how;  // 0 "ok", 1 Enter, 2 a double click, 3 "cancel"
        bool adds;
    };
    const Case cases[] = {{"ok", 0, true}, {"Enter", 1, true}, {"double click", 2, true}, {"cancel", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script().actions = {element(action("setHidden"))};
        editor->clearUndoHistory();
        openWindow();
        press("Add Action");
        press(hurt.name);
        EXPECT_EQ(window.pickerSelection(), hurt.id);
        if (c.how == 0) press("ok");
        if (c.how == 1) {
            pressKey(keys::kEnter);
            frame();
        }
        if (c.how == 2) {
            const View::ClickRegion* r = region(hurt.name);
            ASSERT_NE(r, nullptr);
            clickAt((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
            clickAt((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
            frame();
        }
        if (c.how == 3) press("cancel");
        EXPECT_FALSE(window.commandPickerOpen());
        ASSERT_EQ(script().actions.size(), c.adds ? 2u : 1u);
        EXPECT_EQ(undoSteps(), c.adds ? 1u : 0u);
        if (!c.adds) continue;
        const ScriptComponent& added = script().actions[1];
        EXPECT_EQ(added.definitionId, hurt.id);
        EXPECT_EQ(added.waitSeconds, 0.0);
        EXPECT_EQ(added.single, 0);
        ASSERT_EQ(added.parameters.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(added.parameters[i].flag, hurt.parameters[i].number);
            EXPECT_EQ(added.parameters[i].text, hurt.parameters[i].defaultValue);
        }
    }
}

TEST_F(ScriptCommandPicker, AddConditionMakesTheFirstGroupWhenThereIsNone) {
    script().conditionGroups.clear();
    openWindow();
    press("Add Condition");
    press("cancel");
    EXPECT_TRUE(script().conditionGroups.empty());

    press("Add Condition");
    ASSERT_TRUE(window.commandPickerOpen());
    press(condition("isIdle").name);
    press("ok");
    ASSERT_EQ(script().conditionGroups.size(), 1u);
    ASSERT_EQ(script().conditionGroups[0].components.size(), 1u);
    EXPECT_EQ(script().conditionGroups[0].components[0].definitionId, condition("isIdle").id);
    EXPECT_EQ(undoSteps(), 1u);
    window.close();
    ASSERT_TRUE(editor->undoLast());
    EXPECT_TRUE(owner()->mapScripts[0].conditionGroups.empty());
}

// ---- the parameter choice list ----

using ScriptParameterChoiceList = ScriptEditorFixture;

TEST_F(ScriptParameterChoiceList, MatchesComeFirstThenEveryChoiceAndAClickFillsTheValue) {
    script().actions = {element(action("setVariable"), {"xyz", "1"})};
    openWindow();
    typeInto("xyz", "HEAL", 0, false);
    ASSERT_TRUE(window.parameterChoiceOpen());
    EXPECT_EQ(window.parameterChoiceKind(), "actorvariable");
    // The column (right of the window's edge less 120 pixels) top to bottom: the matches of
    // "heal" in value or help in the table's order, 10 pixels apart from every choice in its
    // order, cut where the screen ends (long values end in "...").
    std::vector<std::string> expected;
    for (const ScriptParameterChoice& choice : getScriptParameterChoices({}, "actorvariable"))
        if (toLowerCase(choice.value).find("heal") != std::string::npos ||
            toLowerCase(choice.help).find("heal") != std::string::npos)
            expected.push_back(choice.value);
    const size_t matches = expected.size();
    ASSERT_GT(matches, 0u);
    for (const ScriptParameterChoice& choice : getScriptParameterChoices({}, "actorvariable"))
        expected.push_back(choice.value);
    std::vector<View::ClickRegion> column;
    for (const View::ClickRegion& r : view->lastFrameClickRegions())
        if (r.x1 == pickertest::kScreenW - 120) column.push_back(r);
    ASSERT_GT(column.size(), matches + 5);
    for (size_t i = 0; i < column.size(); ++i) {
        SCOPED_TRACE(i);
        std::string label = column[i].label;
        if (endsWith(label, "...")) label.resize(label.size() - 3);
        EXPECT_TRUE(startsWith(expected[i], label)) << column[i].label << " for " << expected[i];
        if (i > 0) {
            EXPECT_EQ(column[i].y1 - column[i - 1].y2, i == matches ? 10 : 0);
        }
    }
    size_t matchFills = 0;
    for (const guilayout::FrameItem& item : view->lastFrameDrawList())
        if (item.command.kind == GuiDrawKind::Rect && item.command.color == 0xFFB4FFB4u) ++matchFills;
    EXPECT_EQ(matchFills, matches);

    press("money");
    EXPECT_EQ(script().actions[0].parameters[0].text, "money");
    EXPECT_EQ(undoSteps(), 1u);
    window.close();
    ASSERT_TRUE(editor->undoLast());
    EXPECT_EQ(script().actions[0].parameters[0].text, "xyz");
}

// A choice clicked is the value whatever was typed to find it, in one undo step: also when
// it is the value the box already showed (the box, left with "mon" typed, hands nothing
// out after the click), and when the typed text is a choice's beginning.
TEST_F(ScriptParameterChoiceList, AChoiceClickedIsTheValueAndTheTextTypedToFindItIsNot) {
    struct Case {
        const char* shown;
        const char* typed;
        const char* clicked;
    };
    for (const Case& c : {Case{"money", "mon", "money"}, Case{"xyz", "mon", "money"}, Case{"money", "he", "health"}}) {
        SCOPED_TRACE(std::string(c.shown) + " typed " + c.typed + " clicked " + c.clicked);
        editor->undoRecords.clear();
        script().actions = {element(action("setVariable"), {c.shown, "1"})};
        openWindow();
        typeInto(c.shown, c.typed, 0, false);
        ASSERT_TRUE(shows(c.clicked));
        press(c.clicked);
        frame();
        EXPECT_EQ(script().actions[0].parameters[0].text, c.clicked);
        EXPECT_EQ(undoSteps(), 1u);
        // Nothing typed is left in the box for a later commit to give.
        pressKey(keys::kEnter);
        frame();
        EXPECT_EQ(script().actions[0].parameters[0].text, c.clicked);
        window.close();
        ASSERT_TRUE(editor->undoLast());
        EXPECT_EQ(script().actions[0].parameters[0].text, c.shown);
    }
}

TEST_F(ScriptParameterChoiceList, BoolItemAndRaceValuesHaveNoListAndDelClosesIt) {
    // Content for the item and race kinds, so that their value lists are not empty.
    write("mainmod/script/races.ini", "[Template]\nid=0\n[Wolf]\nid=1\n");
    getModConfig().buildFileIndex();
    load_races();
    ItemType bread;
    bread.id = 4;
    bread.sectionName = "Food|Bread";
    bread.name = "Bread";
    itemTypes.store(bread);
    itemCategories = {{"Food", {4}}};
    struct Case {
        const char* action;
        const char* value;
        const char* kind;
    };
    for (const Case& c : {Case{"setHidden", "1", "Bool"}, Case{"createItem", "zz", "items"},
                          Case{"changeBotRace", "zz", "races"}}) {
        SCOPED_TRACE(c.kind);
        const std::vector<ScriptParameterChoice> known = getScriptParameterChoices({}, c.kind);
        ASSERT_FALSE(known.empty());
        script().actions = {element(action(c.action), {c.value})};
        openWindow();
        typeInto(c.value, "", 0, false);
        ASSERT_TRUE(window.parameterChoiceOpen());
        EXPECT_EQ(window.parameterChoiceKind(), c.kind);
        for (const ScriptParameterChoice& choice : known) EXPECT_FALSE(shows(choice.value)) << choice.value;
    }
    script().actions = {element(action("setHidden"), {"1"}), element(action("setVariable"), {"xyz", "1"})};
    openWindow();
    typeInto("xyz", "m", 0, false);
    EXPECT_TRUE(shows("money"));
    press("Del", 0);
    EXPECT_FALSE(window.parameterChoiceOpen());
    EXPECT_FALSE(shows("money"));
}

// The object chooser offers the object files by the letters their names hold: one cached
// as the content load lists it (its UTF-8 name on disk), one an older version named in
// Latin-1, and one cached again under the name a script gave it, offered once. A click
// writes the name in the game's text, which the content lookup opens.
TEST_F(ScriptParameterChoiceList, ObjectFilesAreOfferedAsTheLettersTheirNamesHold) {
    const std::string noObjects(4, '\0');  // a length field of 0: an object file of nothing
    write("mainmod/objects/Caf\xC3\xA9.ob2", noObjects);
    write("mainmod/objects/Old\xE9.ob2", noObjects);
    getModConfig().buildFileIndex();
    clearPreloadedObjFiles();
    for (const char* cached : {"objects/Caf\xC3\xA9.ob2", "objects/Old\xE9.ob2", "objects/Caf\xE9.ob2"})
        ASSERT_NE(getPreloadedObjFile(cached, false), nullptr) << cached;
    script().actions = {element(action("spawnObject"), {"xyz"})};
    openWindow();
    typeInto("xyz", "", 0, false);
    ASSERT_TRUE(window.parameterChoiceOpen());
    EXPECT_EQ(window.parameterChoiceKind(), "objectfile");
    EXPECT_EQ(regions("Caf\xE9").size(), 1u);
    EXPECT_TRUE(shows("Old\xE9"));
    EXPECT_FALSE(shows("Caf\xC3\xA9"));
    press("Caf\xE9");
    EXPECT_EQ(script().actions[0].parameters[0].text, "Caf\xE9");
    clearPreloadedObjFiles();
}

} // namespace
} // namespace scripteditortest
