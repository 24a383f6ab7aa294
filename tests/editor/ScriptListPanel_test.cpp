// The script list panel through the map maker's path: the panel shown for an actor in
// editor frames on the windowless view, its buttons clicked where the last frame drew them,
// the editor's undo run on what they changed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/LayoutFaults.h"
#include "EditorInputFixture.h"
#include "actor/ActorRecord.h"
#include "actor/MapScriptRecord.h"
#include "content/ItemType.h"
#include "editor/ScriptEditor.h"
#include "editor/ScriptListPanel.h"
#include "engine/ByteStream.h"
#include "engine/ModConfig.h"
#include "platform/Clipboard.h"
#include "platform/TextEncoding.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptTextForm.h"

namespace editortest {
namespace {

constexpr float kListTop = 0.1f;     // where the owning panel starts the list
constexpr float kEditorTop = 0.05f;  // the script editor window's top edge
// ASCII escape and carriage-return codes passed to tap: Escape closes the open script editor, and
// Enter commits a typed tag name.
constexpr int kListEscape = 0x1B;
constexpr int kListEnter = 0x0D;

// The bytes of a whole actor record: what an undo step must give back exactly.
std::vector<uint8_t> scriptListActorBytes(const Actor& actor) {
    // Only the first bytesUsed() bytes of the stream are copied, so two actors compare equal
    // exactly when their serialized records match byte for byte.
    ByteStream out;
    actorSerialize(actor, out);
    return std::vector<uint8_t>(out.data(), out.data() + out.bytesUsed());
}

// The same byte copy for a single script: it checks what copy put on the script clipboard and
// compares pasted copies once their ids are set equal.
std::vector<uint8_t> scriptListScriptBytes(const MapScript& script) {
    ByteStream out;
    SerializeMapScript(out, script);
    return std::vector<uint8_t>(out.data(), out.data() + out.bytesUsed());
}

// A component of the definition with these parameter texts.
ScriptComponent scriptListComponent(int32_t definitionId, std::vector<std::string> texts) {
    // Each text becomes one stored parameter, in the order given, with 0 as its first field.
    ScriptComponent component;
    component.definitionId = definitionId;
    for (const std::string& text : texts) component.parameters.push_back(StoredScriptParameter{0, text});
    return component;
}

// A script of every part: a condition group, actions with a wait, an else action.
MapScript scriptListSample(const std::string& name, int32_t type) {
    // The fixed id 4242 lets the paste tests see that a copy gets a new id. The non-default run
    // limit and intervals make any field that a round trip drops show up in the bytes.
    MapScript script;
    script.id = 4242;
    script.name = name;
    script.activationType = type;
    script.runLimit = 3;
    script.minInterval = 2.5f;
    script.maxInterval = 4.0f;
    script.conditionGroups.push_back(ScriptConditionGroup{});
    script.conditionGroups[0].components.push_back(scriptListComponent(4, {"5"}));
    script.actions.push_back(scriptListComponent(5, {"5", "7"}));
    script.actions.back().waitSeconds = 1.5;
    script.elseActions.push_back(scriptListComponent(5, {"9", "5"}));
    return script;
}

// The fixture runs the test's own ScriptListPanel as the editor's panel hook for the actor
// numbered shownId. Tests find widgets by their label in the last drawn frame and click the centre
// of each one.
class ScriptList : public EditorInput {
protected:
    void SetUp() override {
        EditorInput::SetUp();
        // Click regions must be recorded, or regionsOf finds nothing and every clickOn fails.
        view_->setRecordingClickRegions(true);
        // Both clipboards start empty, so "Paste" is not offered and "Import text" reads an empty
        // text unless a test sets one.
        scriptClipboard.reset();
        platform::setClipboardText("");
        // Actor 5 matches the default shownId, so the first frame already shows a panel.
        placed(5, ActorObject, 0.0f, 0.0f);
        panel = [this](Editor& e) {
            float y = kListTop;
            // The list is drawn from kListTop down, and show moves y on by what it drew. If the
            // shown actor is gone, the frame draws no list.
            if (Actor* shown = world_->getActor(shownId)) list.show(e, *shown, y, kEditorTop);
            endY = y;
        };
        // One frame is drawn so click regions exist before a test's first click.
        step();
    }
    void TearDown() override {
        list.reset();
        scriptClipboard.reset();
        itemCategories.clear();
        // This cleanup runs only when loadDefinitions wrote its files. The files are removed and
        // the definitions reloaded so that later tests do not see the written ones.
        if (definitionsLoaded_) {
            std::filesystem::remove(root_ + "/data/map_script_actions.dat");
            std::filesystem::remove(root_ + "/data/map_script_conditions.dat");
            getScriptDefinitions().load();
            getModConfig().exeFolder = savedExeFolder_;
        }
        EditorInput::TearDown();
    }

    // Condition 4 "near" and action 5 "moveToActor" whose parameters name actors.
    void loadDefinitions() {
        // The sample script's components use condition 4 and action 5, so these definitions let
        // scriptToText name them. Their actorSelector parameters are what the reference search
        // reads.
        testsupport::writeFile(root_ + "/data/map_script_actions.dat",
                               "5\nmoveToActor\nMoves the target.\nactor\n; ------\n"
                               "0\nactor\n0\nactorSelector\nThe actor.\n"
                               "0\nother\n0\nactorSelector\nAnother actor.\nendParameters\n");
        testsupport::writeFile(root_ + "/data/map_script_conditions.dat",
                               "4\nnear\nNear the actor.\nnear\nactor\n; ------\n"
                               "0\nactor\n0\nactorSelector\nThe actor.\nendParameters\n");
        // Saved so TearDown can restore it; load reads the definitions under exeFolder while it
        // points at the test root.
        savedExeFolder_ = getModConfig().exeFolder;
        getModConfig().exeFolder = root_ + "/";
        getScriptDefinitions().load();
        definitionsLoaded_ = true;
    }

    // Null once the shown actor is removed; scripts() dereferences it, so it needs a shown actor.
    Actor* shown() const { return world_->getActor(shownId); }
    std::vector<MapScript>& scripts() const { return shown()->mapScripts; }

    // Several widgets share a label (each row's "del" or "copy"), so every match is kept in the
    // order the last frame recorded it.
    std::vector<View::ClickRegion> regionsOf(const std::string& label) const {
        std::vector<View::ClickRegion> out;
        for (const View::ClickRegion& r : view_->lastFrameClickRegions())
            if (r.label == label) out.push_back(r);
        return out;
    }
    bool shows(const std::string& label) const { return !regionsOf(label).empty(); }
    // A click on the nth widget of that label in the last drawn frame.
    void clickOn(const std::string& label, size_t nth = 0, int button = 1) {
        // A missing widget fails the test here and returns only from clickOn, so the failure names
        // the label and its index.
        const std::vector<View::ClickRegion> found = regionsOf(label);
        ASSERT_LT(nth, found.size()) << "no widget \"" << label << "\" #" << nth;
        // The centre uses integer division: a region from x 100 to 121 is clicked at 110. Button 1
        // is the default; the tests pass 3 for a right click.
        click((found[nth].x1 + found[nth].x2) / 2, (found[nth].y1 + found[nth].y2) / 2, button);
    }
    // The fill of the button drawn over the labelled widget's rectangle.
    uint32_t fillOf(const std::string& label) const {
        const std::vector<View::ClickRegion> found = regionsOf(label);
        EXPECT_EQ(found.size(), 1u) << label;
        // With no region there is nothing to match; the EXPECT above has already reported it.
        if (found.empty()) return 0;
        // Draw points are fractions of the view, so they are scaled to pixels. The first Rect
        // whose top-left corner and right edge lie within one pixel of the region's is taken as
        // that widget's button.
        for (const guilayout::FrameItem& item : view_->lastFrameDrawList()) {
            const GuiDrawCommand& c = item.command;
            if (c.kind == GuiDrawKind::Rect && std::abs(c.points[0].x * width() - found[0].x1) <= 1.0f &&
                std::abs(c.points[0].y * height() - found[0].y1) <= 1.0f &&
                std::abs(c.points[1].x * width() - found[0].x2) <= 1.0f)
                return c.color;
        }
        ADD_FAILURE() << "no button under \"" << label << "\"";
        return 0;
    }
    // Every text drawn in the last frame, in draw order, for exact-match checks of the panel's
    // labels.
    std::vector<std::string> frameTexts() const {
        std::vector<std::string> out;
        for (const guilayout::FrameItem& item : view_->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text) out.push_back(item.command.text);
        return out;
    }
    bool frameShows(const std::string& text) const {
        for (const std::string& t : frameTexts())
            if (t == text) return true;
        return false;
    }
    float width() const { return static_cast<float>(view_->width()); }
    float height() const { return static_cast<float>(view_->height()); }

    // The test owns the panel rather than using the editor's, so it can query and reset the
    // panel's state directly.
    ScriptListPanel list;
    // Changing this and stepping shows another actor without a reset, which is how the tests check
    // that the panel notices the switch.
    int32_t shownId = 5;
    float endY = 0.0f;

private:
    // Set only by loadDefinitions, so TearDown restores the definitions and exeFolder only when
    // they were changed.
    bool definitionsLoaded_ = false;
    std::string savedExeFolder_;
};

// ---- the buttons and the undo ----

TEST_F(ScriptList, EachButtonIsOneUndoStepThatGivesTheActorBackExactly) {
    // Two scripts and a tag give every button in the cases below a target. The step draws their
    // rows.
    scripts().push_back(scriptListSample("guard", kActivationUse));
    scripts().push_back(scriptListSample("alarm", kActivationTimed));
    shown()->addTag("gate");
    step();
    // Index 1 copies "alarm", so the later Paste case expects a third script named "alarm". The
    // clipboard holds that script's serialized size.
    clickOn("copy", 1);
    ASSERT_EQ(scriptClipboard.bytesUsed(), static_cast<int32_t>(scriptListScriptBytes(scripts()[1]).size()));
    EXPECT_TRUE(editor->undoRecords.empty());  // a copy changes nothing of the actor

    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    };
    // The cases run in order on one actor: each begins from the state restored by the previous
    // case's undo.
    const Case cases[] = {
        {"Add Script", [&] { clickOn("Add Script"); },
         [&] {
             ASSERT_EQ(scripts().size(), 3u);
             EXPECT_EQ(scripts()[2].name, "Unnamed");
         }},
        {"Paste", [&] { clickOn("Paste"); },
         [&] {
             ASSERT_EQ(scripts().size(), 3u);
             EXPECT_EQ(scripts()[2].name, "alarm");
         }},
        {"Import text", [&] { clickOn("Import text"); },
         [&] {
             ASSERT_EQ(scripts().size(), 3u);
             EXPECT_EQ(scripts()[2].name, "Imported");
         }},
        {"del of a script", [&] { clickOn("del", 0); },
         [&] {
             ASSERT_EQ(scripts().size(), 1u);
             EXPECT_EQ(scripts()[0].name, "alarm");
         }},
        {"add tag", [&] { clickOn("add tag"); },
         [&] { EXPECT_EQ(shown()->tags, (std::vector<std::string>{"gate", "tagname"})); }},
        // The tags' "del" buttons follow the scripts' two.
        {"del of a tag", [&] { clickOn("del", 2); }, [&] { EXPECT_TRUE(shown()->tags.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before each click, so the undo must give back the whole record, including tags,
        // not just the scripts.
        const std::vector<uint8_t> before = scriptListActorBytes(*shown());
        const size_t records = editor->undoRecords.size();
        c.act();
        c.check();
        EXPECT_EQ(editor->undoRecords.size(), records + 1);
        ASSERT_TRUE(editor->undoLast());
        // Redraws the restored actor so the next case clicks where its rows now are.
        step();
        EXPECT_EQ(scriptListActorBytes(*shown()), before);
    }
}

TEST_F(ScriptList, PasteIsOfferedOnlyAfterACopyAndEachPasteHasANewId) {
    EXPECT_TRUE(shows("Add Script"));
    EXPECT_TRUE(shows("Import text"));
    // SetUp emptied the script clipboard, so no Paste button is drawn yet.
    EXPECT_FALSE(shows("Paste"));
    EXPECT_TRUE(frameShows("Tags:"));
    EXPECT_TRUE(frameShows("items:"));

    scripts().push_back(scriptListSample("guard", kActivationDeath));
    step();
    clickOn("copy");
    EXPECT_EQ(std::vector<uint8_t>(scriptClipboard.data(), scriptClipboard.data() + scriptClipboard.bytesUsed()),
              scriptListScriptBytes(scripts()[0]));
    clickOn("Paste");
    // Two pastes after one copy give three scripts.
    clickOn("Paste");
    ASSERT_EQ(scripts().size(), 3u);
    EXPECT_NE(scripts()[1].id, scripts()[0].id);
    EXPECT_NE(scripts()[2].id, scripts()[0].id);
    EXPECT_NE(scripts()[2].id, scripts()[1].id);
    for (size_t i = 1; i < 3; ++i) {
        // A copy with the original's id must serialize identically, so a paste changes the id and
        // nothing else.
        MapScript same = scripts()[i];
        same.id = scripts()[0].id;
        EXPECT_EQ(scriptListScriptBytes(same), scriptListScriptBytes(scripts()[0]));
    }

    // Another actor's panel pastes the same script, with an id of its own.
    placed(6, ActorObject, 3.0f, 0.0f);
    shownId = 6;
    step();
    clickOn("Paste");
    ASSERT_EQ(scripts().size(), 1u);
    EXPECT_EQ(scripts()[0].name, "guard");
    // The pasted id also differs from every script of actor 5.
    for (const MapScript& s : world_->getActor(5)->mapScripts) EXPECT_NE(scripts()[0].id, s.id);
}

TEST_F(ScriptList, ImportTextAppendsWhatParsesAsANeverScriptRunningUnlimited) {
    // Without the definitions the text would not name moveToActor, and the first case would test
    // nothing.
    loadDefinitions();
    MapScript source = scriptListSample("source", kActivationStart);
    const std::string text = scriptToText(source);
    ASSERT_NE(text.find("moveToActor"), std::string::npos);
    // The empty clipboard still appends one script, with the same name, activation and unlimited
    // run limit as a full text.
    const std::string cases[] = {text, ""};
    for (const std::string& clipboard : cases) {
        SCOPED_TRACE(clipboard);
        scripts().clear();
        platform::setClipboardText(clipboard);
        step();
        clickOn("Import text");
        ASSERT_EQ(scripts().size(), 1u);
        const MapScript& imported = scripts()[0];
        EXPECT_EQ(imported.name, "Imported");
        EXPECT_EQ(imported.activationType, kActivationNever);
        EXPECT_EQ(imported.runLimit, -1);
        // The body must be what parseScriptText makes of the same text; the two are compared in
        // text form.
        EXPECT_EQ(scriptToText(imported), scriptToText(parseScriptText(clipboard)));
    }
}

// Text another program put on the clipboard with a character the game's text cannot hold
// ("\xE2\x82\xAC", the euro sign): the import drops it, as every text that names no path
// does, so no stand-in lands in the script (and the map saved with it).
TEST_F(ScriptList, ImportTextDropsACharacterTheGamesTextCannotHold) {
    // Loads the definitions first; the actions file is then rewritten with action 9 added and
    // loaded again.
    loadDefinitions();
    // Beside them action 9 "travelToMap", whose first parameter is a text.
    testsupport::writeFile(root_ + "/data/map_script_actions.dat",
                           "5\nmoveToActor\nMoves the target.\nactor\n; ------\n"
                           "0\nactor\n0\nactorSelector\nThe actor.\n"
                           "0\nother\n0\nactorSelector\nAnother actor.\nendParameters\n"
                           "9\ntravelToMap\nTravels.\nworld\n; ------\n"
                           "1\nmap\n\n\nThe map.\n0\nentryPoint\n0\n\nThe entry.\n"
                           "0\nignoreCombat\n0\nBool\nOn.\n0\noption\n0\nBool\nOn.\nendParameters\n");
    getScriptDefinitions().load();
    MapScript source = scriptListSample("source", kActivationStart);
    ScriptComponent travel;
    travel.definitionId = 9;  // travelToMap
    // The first parameter holds Latin-1 "Caf", e-acute and "X"; the other three fill the remaining
    // parameters of action 9.
    travel.parameters = {{0, "Caf\xE9X"}, {1, "0"}, {1, "0"}, {1, "0"}};
    source.actions = {travel};
    // In UTF-8 the e-acute becomes two bytes, so "Caf\xC3\xA9X" takes six bytes. x + 5 is the "X",
    // which is swapped for the three-byte character.
    std::string text = platform::latin1ToUtf8(scriptToText(source));
    const size_t x = text.find("Caf\xC3\xA9X");
    ASSERT_NE(x, std::string::npos) << text;
    text.replace(x + 5, 1, "\xE2\x82\xAC");
    scripts().clear();
    platform::setClipboardUtf8ForTests(text);
    step();
    clickOn("Import text");
    ASSERT_EQ(scripts().size(), 1u);
    ASSERT_EQ(scripts()[0].actions.size(), 1u);
    ASSERT_FALSE(scripts()[0].actions[0].parameters.empty());
    // The e-acute survives the conversion back, and the character that has no Latin-1 form is
    // dropped, leaving "Caf\xE9".
    EXPECT_EQ(scripts()[0].actions[0].parameters[0].text, "Caf\xE9");
    EXPECT_EQ(scriptToText(scripts()[0]).find(platform::kLostCharacter), std::string::npos);
}

// ---- the rows ----

TEST_F(ScriptList, RowFillsTellTheActivationTypeAndTheOpenScriptIsWhite) {
    struct Case {
        int32_t type;
        const char* label;
        uint32_t fill;
    };
    // Each activation type's row fill; types 7 and 8 share theirs, as do 9 and the out-of-range
    // 12.
    const Case cases[] = {
        {0, "start", 0xFFFF8686u},  {1, "timed", 0xFFFF86F5u},     {2, "use", 0xFF00AEEFu},
        {3, "never", 0xFF868686u},  {4, "death", 0xFF8686FFu},     {5, "100% random", 0xFFFFFE86u},
        {6, "ui", 0xFF40C2FFu},     {7, "damaged", 0xFFFF2814u},   {8, "hit", 0xFFFF2814u},
        {9, "enter", 0xFFB4B4B4u},  {12, "unknown", 0xFFB4B4B4u},
    };
    for (const Case& c : cases) {
        MapScript script;
        // The StartRandom row's label starts with its share. With runLimit 100 and no other random
        // row it reads "100% random", so its name is "random".
        script.name = c.type == kActivationStartRandom ? "random" : c.label;
        script.activationType = c.type;
        script.runLimit = 100;
        scripts().push_back(script);
    }
    step();
    // Every row is checked by its label before any script is opened.
    for (const Case& c : cases) EXPECT_EQ(fillOf(c.label), c.fill) << c.label;

    // "hit" is the ninth script pushed, so opening it sets index 8.
    clickOn("hit");
    // The mouse is moved off the row, so the white fill comes from the open script and not from
    // hovering.
    moveTo(kRestX, kRestY);
    EXPECT_EQ(fillOf("hit"), 0xFFFFFFFFu);
    // "damaged" shares "hit"'s type colour and keeps it, so only the open row turns white.
    EXPECT_EQ(fillOf("damaged"), 0xFFFF2814u);
    EXPECT_EQ(list.openScriptIndex(), 8);
}

TEST_F(ScriptList, StartRandomRowsShowTheirShareOfTheWeights) {
    struct Case {
        const char* name;
        std::vector<int32_t> weights;  // one StartRandom script "r<i>" each
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"two share their sum", {30, 10}, {"75% r0", "25% r1"}},
        {"one alone counts out of 100", {30}, {"30% r0"}},
        {"one above 100 counts out of itself", {250}, {"100% r0"}},
        {"one of 0", {0}, {"0% r0"}},
        {"a sum below 1 counts as 1", {0, 0}, {"0% r0", "0% r1"}},
        {"integer division", {1, 2}, {"33% r0", "66% r1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripts().clear();
        // A Use script with a large runLimit comes first. The expected shares show that its limit
        // never enters the sum of weights.
        MapScript other;
        other.name = "plain";
        other.activationType = kActivationUse;
        other.runLimit = 500;
        scripts().push_back(other);
        for (size_t i = 0; i < c.weights.size(); ++i) {
            MapScript script;
            script.name = "r" + std::to_string(i);
            script.activationType = kActivationStartRandom;
            // The weight is the runLimit. For {1, 2} the sum is 3, so r0 gets 100 / 3 = 33 and r1
            // gets 200 / 3 = 66.
            script.runLimit = c.weights[i];
            scripts().push_back(script);
        }
        step();
        EXPECT_TRUE(shows("plain"));
        for (const std::string& label : c.labels) EXPECT_TRUE(shows(label)) << label;
    }
}

// ---- the script editor ----

TEST_F(ScriptList, AClickOnANameOpensTheScriptEditorAndEveryChangeToTheListClosesIt) {
    struct Case {
        const char* name;
        std::function<void()> close;
        std::vector<std::string> namesAfter;
    };
    const Case cases[] = {
        {"its name again", [&] { clickOn("b"); }, {"a", "b", "c"}},
        {"Esc", [&] { tap(kListEscape); }, {"a", "b", "c"}},
        {"a right click", [&] { click(kRestX, kRestY, 3); }, {"a", "b", "c"}},
        {"Add Script", [&] { clickOn("Add Script"); }, {"a", "b", "c", "Unnamed"}},
        {"Paste", [&] { clickOn("Paste"); }, {"a", "b", "c", "a"}},
        {"Import text", [&] { clickOn("Import text"); }, {"a", "b", "c", "Imported"}},
        {"del of the open script", [&] { clickOn("del", 1); }, {"a", "c"}},
        {"the item panel", [&] { clickOn("Add item"); }, {"a", "b", "c"}},
        {"a reset", [&] { list.reset(); }, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripts().clear();
        for (const char* name : {"a", "b", "c"}) {
            MapScript script;
            script.name = name;
            script.activationType = kActivationUse;
            scripts().push_back(script);
        }
        step();
        // Copying "a" first makes the Paste case possible and sets the name it expects.
        clickOn("copy");
        clickOn("b");
        ASSERT_TRUE(list.scriptOpen());
        // The open script is a pointer into the actor's own vector, at index 1.
        EXPECT_EQ(list.openedScript(), &scripts()[1]);
        EXPECT_EQ(list.openScriptIndex(), 1);
        // The window covers the world: no scene and no world mouse while it is open.
        EXPECT_FALSE(editor->drawScene);
        EXPECT_FALSE(editor->pointerFree);

        c.close();
        // The step lets the panel react to a change made outside a frame, such as reset.
        step();
        EXPECT_FALSE(list.scriptOpen());
        EXPECT_EQ(list.openedScript(), nullptr);
        EXPECT_TRUE(editor->drawScene);
        std::vector<std::string> names;
        for (const MapScript& s : scripts()) names.push_back(s.name);
        EXPECT_EQ(names, c.namesAfter);
        // The item panel case leaves that panel open. A right click at the rest point closes it
        // before the next case draws.
        if (list.itemPanelOpen()) click(kRestX, kRestY, 3);
    }
}

TEST_F(ScriptList, OpeningAScriptClosesTheItemPanelAndOpenScriptChecksItsIndex) {
    MapScript script;
    script.name = "only";
    scripts().push_back(script);
    step();
    clickOn("Add item");
    EXPECT_TRUE(list.itemPanelOpen());
    // Opening a script closes the item panel, so at most one of the two is open at a time.
    clickOn("only");
    EXPECT_TRUE(list.scriptOpen());
    EXPECT_FALSE(list.itemPanelOpen());
    list.closeScript();

    // For a one-script actor, -1, one past the end and 7 are all refused.
    for (int32_t index : {-1, 1, 7}) {
        list.openScript(index, shown(), kEditorTop, editor.get());
        EXPECT_FALSE(list.scriptOpen()) << index;
    }
    list.openScript(0, shown(), kEditorTop, editor.get());
    EXPECT_EQ(list.openedScript(), &scripts()[0]);
}

TEST_F(ScriptList, AnOpenScriptThatIsNotAmongTheActorsClosesTheEditor) {
    MapScript script;
    script.name = "mine";
    scripts().push_back(script);
    placed(6, ActorObject, 3.0f, 0.0f);
    step();
    clickOn("mine");
    ASSERT_TRUE(list.scriptOpen());
    // The owner shows another actor without a reset: the open script is not one of its own.
    shownId = 6;
    // One frame with another actor shown is enough for the panel to close the editor.
    step();
    EXPECT_FALSE(list.scriptOpen());
}

// ---- references ----

TEST_F(ScriptList, ReferencesAreCountedOnceAndCachedUntilAnotherActorOrAReset) {
    loadDefinitions();
    // Each referring actor gets a script whose moveToActor action names actor 5 in its first
    // parameter.
    auto referTo = [&](int32_t id, float x) {
        Actor* other = placed(id, ActorObject, x, 2.0f);
        MapScript script;
        script.actions.push_back(scriptListComponent(5, {"5", "1"}));
        other->mapScripts.push_back(script);
        return other;
    };
    referTo(6, 4.0f);
    referTo(7, -4.0f);
    // A reset clears the cached search, so the next frame counts both referrers.
    list.reset();
    step();
    EXPECT_EQ(list.referenceCount(), 2);
    EXPECT_TRUE(frameShows("2 references in other actors."));
    // The panel draws one line of this colour from the list to each referring actor that still
    // exists.
    auto links = [&] {
        std::vector<GuiDrawCommand> lines;
        for (const guilayout::FrameItem& item : view_->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Line && item.command.color == 0x80FFFFFFu)
                lines.push_back(item.command);
        return lines;
    };
    ASSERT_EQ(links().size(), 2u);
    int px = 0, py = 0;
    pixelOf(world_->getActor(7), px, py);
    // The second line ends within half a pixel of actor 7, showing that the lines follow the order
    // of the references.
    EXPECT_NEAR(links()[1].points[1].x * width(), static_cast<float>(px), 0.5f);
    EXPECT_NEAR(links()[1].points[1].y * height(), static_cast<float>(py), 0.5f);

    // Scripts changed elsewhere are not searched again while the actor stays shown; a
    // referencing actor that is gone draws no line but still counts.
    referTo(8, 0.0f);
    world_->removeActorById(6);
    step();
    // Two frames show the cached count survives redraws, not only the frame after the change.
    step();
    EXPECT_EQ(list.referenceCount(), 2);
    EXPECT_EQ(links().size(), 1u);

    list.reset();
    step();
    // After a reset the search finds 7 and the new 8; the removed 6 is gone.
    EXPECT_EQ(list.references(), (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(links().size(), 2u);

    // Showing another actor searches again without a reset; no script refers to actor 7.
    shownId = 7;
    step();
    EXPECT_EQ(list.referenceCount(), 0);
    EXPECT_TRUE(frameShows("0 references in other actors."));
}

// ---- tags ----

TEST_F(ScriptList, TagsStayUniqueAndTheirBoxesRenameThemInPlaceWithoutUndo) {
    clickOn("add tag");
    // The second "add tag" would duplicate "tagname", so the list keeps one.
    clickOn("add tag");
    EXPECT_EQ(shown()->tags, (std::vector<std::string>{"tagname"}));

    auto rename = [&](const std::string& tag, const std::string& typed) {
        const EditBoxState* box = nullptr;
        // The box in use whose text is the tag; each tag is edited in a pooled edit box.
        for (const EditBoxState& s : view_->editBoxPool)
            if (!s.free && s.text == tag) box = &s;
        ASSERT_NE(box, nullptr) << tag;
        click(box->x2 - 2, (box->y1 + box->y2) / 2);  // the caret at the end
        platform::pushText(typed);
        step();
        tap(kListEnter);
        step();
    };
    // A rename edits the tag in place and adds no undo record.
    const size_t records = editor->undoRecords.size();
    rename("tagname", "s");
    EXPECT_EQ(shown()->tags, (std::vector<std::string>{"tagnames"}));
    EXPECT_EQ(editor->undoRecords.size(), records);

    clickOn("add tag");
    // Appending "s" would make a second "tagnames", so the rename is dropped and the new tag stays
    // "tagname".
    rename("tagname", "s");
    EXPECT_EQ(shown()->tags, (std::vector<std::string>{"tagnames", "tagname"}));
}


// With the game's own font "del" needs 21 pixels: the script rows' buttons were too narrow.
TEST_F(ScriptList, ThePanelPassesTheLayoutCheck) {
    scripts().push_back(scriptListSample("guard", kActivationUse));
    // A long name on a StartRandom row puts the widest label, with its share in front, into the
    // checked frame.
    scripts().push_back(scriptListSample("a name far too long for its button", kActivationStartRandom));
    shown()->addTag("gate");
    step();
    // Copying makes Paste part of the frame, so its button is laid out and checked too.
    clickOn("copy", 0);  // "Paste" shows from now on
    step();
    ASSERT_TRUE(shows("Paste"));
    EXPECT_EQ(testsupport::layoutFaults(*view_), "");
}

} // namespace
} // namespace editortest
