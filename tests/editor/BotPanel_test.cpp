// The bot panel through the editor's frame: the name box and its undo steps, the race change
// through the race picker, the portrait through the image picker, the auto difficulty
// squares, the side buttons with their relations and wrapping, the count of similar bots,
// the race's health and the mouse kept off the world over the panel.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "actor/DialogueRecord.h"
#include "actor/Inventory.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "content/Side.h"
#include "editor/BotPanel.h"
#include "engine/ByteStream.h"
#include "engine/TextHelpers.h"
#include "PanelFixture.h"
#include "support/PictureFiles.h"

namespace {

using paneltest::PanelFixture;

// Key code for Enter as the panel's text box reads it.
constexpr int kBotTestEnter = 0x0D;

// Item ids 1 (Fang) and 2 (Coin) are what the inventory checks below count.
const char* const kBotTestItems = R"([Template|Thing]
id=0
[Things|Fang]
id=1
[Things|Coin]
id=2
)";

// Wolf's id 1, visible name and health 40 are what the tests expect of the selected bot; Rat is
// the race the picker changes it to.
const char* const kBotTestRaces = R"([Template]
id=0
defaultHealth=10
[Wolf]
id=1
visibleName=Grey Wolf
defaultHealth=40
[Rat]
id=2
defaultHealth=5
)";

class BotPanelTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // The base fixture may have failed fatally, and then nothing here can run.
        if (HasFatalFailure()) return;
        write("mainmod/script/items.ini", kBotTestItems);
        write("mainmod/script/races.ini", kBotTestRaces);
        // The index is rebuilt after writing so the loaders find the new files.
        getModConfig().buildFileIndex();
        load_items();
        load_races();
        // Each test adds its own sides through addSide.
        sideTable.clear();
    }
    void TearDown() override {
        // The global tables SetUp filled are cleared so the next test starts from empty ones.
        sideTable.clear();
        raceTable.clear();
        raceNameIndex.clear();
        itemTypes.clear();
        itemCategories.clear();
        PanelFixture::TearDown();
    }

    static void addSide(const std::string& name, std::vector<float> relations, bool placeholder = false) {
        Side side;
        // The id is the table's size before the push, so ids follow the order of calls: first 0,
        // then 1.
        side.id = static_cast<int32_t>(sideTable.size());
        side.name = name;
        side.relations = std::move(relations);
        side.isPlaceholder = placeholder;
        sideTable.push_back(side);
    }
    // The fill of the button drawn with its top-left corner at the region's.
    uint32_t fillAt(const View::ClickRegion& r) const {
        // Coordinates are rounded to pixels to match the region's corner; 0 is returned when no
        // rect matches, which fails any colour check.
        for (const GuiDrawCommand& c : drawn(GuiDrawKind::Rect))
            if (std::lround(c.points[0].x * pickertest::kScreenW) == r.x1 &&
                std::lround(c.points[0].y * pickertest::kScreenH) == r.y1)
                return c.color;
        return 0;
    }
    // Clicks the name box, types the text and presses Enter, one frame each.
    void typeName(const std::string& text) {
        // The click lands 9 pixels below where the label's text is found, inside the box.
        const int y = textPixelY("Name:") + 9;
        pressAt(100, y);
        releaseAt(100, y);
        typeText(text);
        // A frame between typing and Enter lets the box take the text before it is committed.
        frame();
        pressKey(kBotTestEnter);
        frame();
    }
};

TEST_F(BotPanelTest, TheNameBoxShowsTheRacesNameEmptyAndTakesOneUndoStepPerChange) {
    Actor* bot = selectedBot(1, 1);
    bot->setName("Grey Wolf");
    frame();
    // A name equal to the race's visible name counts as no name of the bot's own.
    EXPECT_EQ(bot->getDisplayName(false), "") << "the race's own name is no name of the bot's";
    EXPECT_EQ(bot->getDisplayName(true), "Grey Wolf");
    // Names set from code record no undo steps.
    EXPECT_EQ(undoSteps(), 0u);

    typeName("Fang");
    EXPECT_EQ(bot->getDisplayName(false), "Fang");
    EXPECT_EQ(undoSteps(), 1u);
    // The box keeps its text, so the typing is appended: "Fang" plus "er".
    typeName("er");
    EXPECT_EQ(bot->getDisplayName(false), "Fanger");
    EXPECT_EQ(undoSteps(), 2u);
    frame();
    EXPECT_EQ(undoSteps(), 2u) << "frames without a change take no step";

    // Undoing the last step brings back the name from the step before.
    ASSERT_TRUE(editor->undoLast());
    frame();
    EXPECT_EQ(editor->selected()->getDisplayName(false), "Fang");
}

// A name typed without Enter is kept when the next click is a toolbar button that takes the
// panel away (a tool opened, another actor created): the click's press moves the focus off
// the box, and the panel hands the name to the bot before the button acts.
TEST_F(BotPanelTest, ANameTypedThenAToolbarButtonClickedIsKept) {
    for (const char* button : {"Floor editor", "Create New Object"}) {
        SCOPED_TRACE(button);
        Actor* bot = selectedBot(1, 1);
        // Starts each case with an empty name.
        bot->setName("");
        frame();
        const int y = textPixelY("Name:") + 9;
        pressAt(100, y);
        releaseAt(100, y);
        typeText("Reed Warden");
        frame();
        // No Enter is pressed; the name reaches the bot only through the focus leaving the box.
        clickWidget(button);
        EXPECT_EQ(bot->getDisplayName(false), "Reed Warden");
        // Deselecting lets the next case select a fresh bot.
        editor->deselectAll();
        frame();
    }
}

TEST_F(BotPanelTest, ChangeTypeDropsTheRaceItemsAndTextureReplacementsUnlessThePickerIsLeft) {
    struct Case {
        const char* name;
        bool choose;
    };
    const Case cases[] = {{"Rat chosen", true}, {"picker left with Esc", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* bot = selectedBot(1, 1);
        ActorGiveItem(bot, 1, 7, -1, false, true, -1, 7.0, 0.0);   // from the race
        ActorGiveItem(bot, 2, 3, -1, false, false, -1, 3.0, 0.0);  // the bot's own
        bot->textureReplacements.push_back({"wolf.png", "wolf_grey.png"});
        // History is cleared so the count afterwards holds only the race change.
        editor->clearUndoHistory();
        frame();
        const size_t before = undoSteps();

        // The hook acts on pass 2, the pass in which the picker is open, as the next test checks.
        onPass = [&](View&, int pass) {
            if (pass == 2) {
                if (c.choose) {
                    int y = -1;
                    // The "Rat" row is the text drawn at x 50; 8 pixels below its top, at x 600,
                    // is inside the row.
                    for (const guilayout::FrameItem& item : view->lastFrameDrawList())
                        if (item.command.kind == GuiDrawKind::Text && item.command.text == "Rat" &&
                            item.command.points[0].x == 50.0f / pickertest::kScreenW)
                            y = static_cast<int>(item.command.points[0].y * pickertest::kScreenH) + 8;
                    EXPECT_GE(y, 0);
                    clickAt(600, y);
                } else {
                    pressKey(pickertest::kEscapeKey);
                }
            }
            return true;
        };
        clickWidget("Change Type");
        // Reset so later frames run without the hook.
        onPass = nullptr;
        bot = world->getActor(1);
        ASSERT_NE(bot, nullptr);
        int fangs = 0, coins = 0;
        for (const InventorySlot& slot : bot->inventory) {
            // Empty slots are skipped so only held items are counted.
            if (slot.count <= 0) continue;
            if (slot.itemTypeId == 1) fangs += slot.count;
            if (slot.itemTypeId == 2) coins += slot.count;
        }
        // Choosing Rat drops the 7 fangs from the race and the texture replacement but keeps the
        // bot's own 3 coins, in one step; leaving with Esc keeps all of it and records no step.
        if (c.choose) {
            EXPECT_EQ(bot->raceId, 2);
            EXPECT_EQ(fangs, 0);
            EXPECT_EQ(coins, 3);
            EXPECT_TRUE(bot->textureReplacements.empty());
            EXPECT_EQ(undoSteps(), before + 1);
            frame();
            EXPECT_GE(textPixelY("Rat"), 0) << "the race's name beside the button";
        } else {
            EXPECT_EQ(bot->raceId, 1);
            EXPECT_EQ(fangs, 7);
            EXPECT_EQ(coins, 3);
            EXPECT_EQ(bot->textureReplacements.size(), 1u);
            EXPECT_EQ(undoSteps(), before);
        }
        editor->deselectAll();
        // Each case starts from a world without actors.
        world->removeAllActors();
    }
}

// "Change Type" clicked at a hand's pace: the picker is drawn and stays open, and the bot
// keeps its race until a row is clicked (the release of the button's own click once chose
// the row under the mouse in the picker's first pass, unseen).
TEST_F(BotPanelTest, ChangeTypeAtAHandsPaceShowsThePickerAndChangesNothingUntilARowIsClicked) {
    selectedBot(1, 1);
    editor->clearUndoHistory();
    frame();
    bool pickerShown = false;
    int32_t raceWhileOpen = -1;
    std::string faults = "not checked";
    onPass = [&](View&, int pass) {
        if (pass == 2) {
            // The picker counts as shown when both race names are drawn and the "Change Type"
            // button is gone.
            pickerShown = frameShows("Rat") && frameShows("Wolf") && region("Change Type") == nullptr;
            raceWhileOpen = world->getActor(1)->raceId;
            faults = layoutFaults();
        }
        // The picker is closed in pass 3, after pass 2 has been checked.
        if (pass == 3) pressKey(pickertest::kEscapeKey);
        return true;
    };
    clickWidget("Change Type");
    onPass = nullptr;
    EXPECT_TRUE(pickerShown) << "a frame passes with the picker open";
    EXPECT_EQ(raceWhileOpen, 1);
    EXPECT_EQ(faults, "");
    EXPECT_EQ(world->getActor(1)->raceId, 1);
    EXPECT_EQ(undoSteps(), 0u);
}

// "Edit Dialogue" opened and closed twice: the release of the opening click once landed on
// "Add NPC reply", adding an empty line and an undo step at every opening.
TEST_F(BotPanelTest, EditDialogueOpenedAndClosedTwiceLeavesTheDialogueAsItWas) {
    Actor* bot = selectedBot(1, 1);
    DialogueNode hello;
    hello.text = "\"Well met.\"";
    hello.firstFlag = 1;
    bot->addDialogueNode(hello);
    // Serialises the actor's dialogue to bytes, so before and after can be compared whole.
    const auto dialogue = [&] {
        ByteStream out;
        SerializeDialogue(out, *world->getActor(1));
        return std::vector<uint8_t>(out.data(), out.data() + out.bytesUsed());
    };
    const std::vector<uint8_t> before = dialogue();
    editor->clearUndoHistory();
    frame();
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        bool editorShown = false;
        size_t linesWhileOpen = 0;
        onPass = [&](View&, int pass) {
            if (pass == 2) {
                editorShown = region("Add NPC reply") != nullptr;
                linesWhileOpen = world->getActor(1)->dialogue.size();
                // The dialogue editor is closed in the same pass it is checked.
                pressKey(pickertest::kEscapeKey);
            }
            return true;
        };
        clickWidget("Edit Dialogue");
        onPass = nullptr;
        EXPECT_TRUE(editorShown);
        // Only the one "hello" node exists while the editor is open.
        EXPECT_EQ(linesWhileOpen, 1u);
        EXPECT_EQ(dialogue(), before);
        EXPECT_EQ(undoSteps(), 0u);
    }
}

TEST_F(BotPanelTest, SetPortraitTakesThePickersAnswerWithoutAnUndoStep) {
    // A real 4 by 4 picture is written and indexed so the picker lists it.
    write("mainmod/graphics/portraits/wolf.png", testsupport::solidPng(4, 4, 10, 20, 30, 255));
    getModConfig().buildFileIndex();
    struct Case {
        const char* name;
        bool choose;
        const char* portrait;
    };
    // Paths use backslashes, the form getPortrait gives back.
    const Case cases[] = {{"a picture chosen", true, "graphics\\portraits\\wolf.png"},
                          {"picker left with Esc", false, "graphics\\portraits\\old.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* bot = selectedBot(1, 1);
        bot->setPortrait("graphics\\portraits\\old.png");
        editor->clearUndoHistory();
        frame();
        onPass = [&](View&, int pass) {
            if (pass == 2) {
                if (c.choose) click("graphics\\portraits\\wolf.png");
                else pressKey(pickertest::kEscapeKey);
            }
            return true;
        };
        clickWidget("Set Portrait");
        onPass = nullptr;
        EXPECT_EQ(world->getActor(1)->getPortrait(), c.portrait);
        // The portrait records no undo step in either case.
        EXPECT_EQ(undoSteps(), 0u);
        editor->deselectAll();
        world->removeAllActors();
    }
}

TEST_F(BotPanelTest, AutoDifficultySquaresRampFromGreenToRedAndAClickSetsTheValue) {
    Actor* bot = selectedBot(1, 1);
    bot->autoDifficulty = 2;
    frame();
    // Seven squares over 80 pixels, from x 100 or past their label where the font needs it.
    const View::ClickRegion* first = region(autoDifficultyName(0));
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->x1, 100);
    for (int32_t i = 0; i < kAutoDifficultyCount; ++i) {
        SCOPED_TRACE(autoDifficultyName(i));
        const View::ClickRegion* square = region(autoDifficultyName(i));
        ASSERT_NE(square, nullptr);
        // Seven squares over 80 pixels are about 11.4 pixels apart, so square 6 starts about 68.6
        // pixels after the first, within 1.
        EXPECT_NEAR(square->x1 - first->x1, static_cast<float>(i) * 80.0f / 7.0f, 1.0f);
        // The current value's square, 2, is white; every other square shows its own ramp colour.
        EXPECT_EQ(fillAt(*square), i == 2 ? 0xFFFFFFFFu : autoDifficultyColour(i));
    }
    EXPECT_EQ(autoDifficultyColour(0), 0xFF00FF00u);
    EXPECT_EQ(autoDifficultyColour(6), 0xFFFC0300u);
    const char* const names[] = {"unchanged", "wimp", "regular", "group boss", "single boss", "level boss", "end boss"};
    for (int32_t i = 0; i < kAutoDifficultyCount; ++i) EXPECT_STREQ(autoDifficultyName(i), names[i]);

    editor->clearUndoHistory();
    clickWidget("single boss");
    // "single boss" is entry 4 of the names above.
    EXPECT_EQ(bot->autoDifficulty, 4);
    EXPECT_EQ(undoSteps(), 1u);
    clickWidget("single boss");
    EXPECT_EQ(bot->autoDifficulty, 4);
    EXPECT_EQ(undoSteps(), 2u) << "the current value's square still takes a step";
}

TEST_F(BotPanelTest, ASideButtonSetsTheSideAndTheRelationsItLists) {
    // Folk lists relations to sides 0, 1 and 2; side 1 is a placeholder; Bandits lists only side
    // 0.
    addSide("Folk", {1.0f, 0.5f, -1.0f});
    addSide("", {}, true);
    addSide("Bandits", {-1.0f});
    Actor* bot = selectedBot(1, 1);
    Actor* packmate = world->createActorInSlot(2, ActorBot);
    bot->setRelationGroup("pack");
    packmate->setRelationGroup("pack");
    // A relation the bot holds to side 2 on its own, before any side button is clicked.
    bot->setRelationToSide(2, false, 0.25);
    frame();
    EXPECT_EQ(regions("Bandits").size(), 1u);
    EXPECT_TRUE(regions("").empty()) << "a placeholder slot gets no button";
    const View::ClickRegion* folk = region("Folk");
    ASSERT_NE(folk, nullptr);
    EXPECT_GE(folk->x1, 40) << "from x 40, or past \"side:\" where the font needs it";
    // The bot starts on side 0, so Folk is the white button.
    EXPECT_EQ(fillAt(*folk), 0xFFFFFFFFu) << "side 0 is the bot's";

    editor->clearUndoHistory();
    clickWidget("Bandits");
    EXPECT_EQ(bot->side, 2);
    EXPECT_EQ(bot->getRelationToSide(0), -1.0);
    EXPECT_EQ(bot->getRelationToSide(2), 0.25) << "a relation the side does not list stays";
    EXPECT_EQ(packmate->getRelationToSide(0), -1.0) << "set for the bot's relation group";
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(fillAt(*region("Bandits")), 0xFFFFFFFFu);

    clickWidget("Folk");
    EXPECT_EQ(bot->side, 0);
    // Folk's list sets side 1 to 0.5 and side 2 to -1, overwriting the earlier 0.25.
    EXPECT_EQ(bot->getRelationToSide(1), 0.5);
    EXPECT_EQ(bot->getRelationToSide(2), -1.0);
    bot->setRelationToSide(1, false, 0.0);
    clickWidget("Folk");
    EXPECT_EQ(bot->getRelationToSide(1), 0.5) << "the current side's button sets them again";
    // Bandits, Folk and Folk again: three steps.
    EXPECT_EQ(undoSteps(), 3u);
}

TEST_F(BotPanelTest, SideButtonsWrapAtThePanelsEdgeAndPushTheRowsBelowDown) {
    struct Case {
        const char* name;
        std::vector<std::string> sides;
        int wraps;
    };
    const Case cases[] = {
        {"one row", {"A", "B"}, 0},
        {"two rows", {"The Kingdom of the North", "The Free Cities of the South", "Elves"}, 1},
    };
    // The count line's position in the first case is the baseline for the wrapped case.
    int firstCountY = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sideTable.clear();
        for (const std::string& name : c.sides) addSide(name, {});
        selectedBot(1, 1);
        frame();
        int rows = 0, lastTop = -1;
        for (const std::string& name : c.sides) {
            const View::ClickRegion* r = region(name);
            ASSERT_NE(r, nullptr);
            // Every button must end within 300 pixels.
            EXPECT_LE(r->x2, 300) << name;
            if (r->y1 != lastTop) {
                if (lastTop >= 0) {
                    EXPECT_EQ(r->x1, 10) << "a wrapped row starts at the margin";
                    EXPECT_EQ(r->y1 - lastTop, 18);
                }
                ++rows;
                lastTop = r->y1;
            }
        }
        EXPECT_EQ(rows, c.wraps + 1);
        const int countY = textPixelY("0 other similar bots.");
        ASSERT_GE(countY, 0);
        if (firstCountY < 0) firstCountY = countY;
        // Each wrapped row pushes the count line down 18 pixels.
        EXPECT_EQ(countY - firstCountY, 18 * c.wraps);
        editor->deselectAll();
        world->removeAllActors();
    }
}

TEST_F(BotPanelTest, CountsTheOtherBotsOfTheRaceAndKeepsTheBotAtItsRacesHealth) {
    Actor* bot = selectedBot(1, 1);
    frame();
    EXPECT_GE(textPixelY("0 other similar bots."), 0) << "the only one of its race";
    // Slots 2 and 5 are bots of race 1, slot 3 has another race and slot 4 is an object, so the
    // count is 2.
    world->createActorInSlot(2, ActorBot)->raceId = 1;
    world->createActorInSlot(3, ActorBot)->raceId = 2;
    world->createActorInSlot(4, ActorObject)->raceId = 1;
    world->createActorInSlot(5, ActorBot)->raceId = 1;
    EXPECT_EQ(similarBotsText(*world, *bot), "2 other similar bots.");

    bot->setVariable(VarHealth, 3.0);
    bot->variableMap[VarFood] = 9.0f;
    frame();
    // A frame puts health back to the race's default of 40 and drops the food variable.
    EXPECT_EQ(bot->getVariable(VarHealth), 40.0);
    EXPECT_EQ(bot->variableMap.count(VarFood), 0u);
    EXPECT_GE(textPixelY("2 other similar bots."), 0);
}

TEST_F(BotPanelTest, AMouseDragOverThePanelLeavesTheBotAlone) {
    // The bot stands at the origin, away from the drag.
    Actor* bot = selectedBot(1, 1, 0.0f, 0.0f);
    const double angle = bot->angle;
    frame();
    // A drag on the panel's empty lower part, far from the bot: over the world it would
    // turn the bot.
    pressAt(150, 700);
    moveTo(200, 600);
    releaseAt(200, 600);
    EXPECT_EQ(editor->selected(), bot);
    EXPECT_EQ(bot->angle, angle);
    EXPECT_EQ(bot->x, 0.0f);
    EXPECT_EQ(bot->y, 0.0f);
}

TEST_F(BotPanelTest, AnUndoOfTheSelectedBotHandsTheOpenScriptToTheNextFrame) {
    Actor* bot = selectedBot(1, 1);
    frame();
    editor->botPanel.rememberedOpenScript = 3;
    editor->botPanel.restoreOpenScript();
    // Restoring hands the remembered script to pendingOpenScript; the next frame opens it and
    // resets it to -1.
    EXPECT_EQ(editor->botPanel.pendingOpenScript, 3);
    frame();
    EXPECT_EQ(editor->botPanel.pendingOpenScript, -1) << "opened once";
    editor->botPanel.rememberOpenScript();
    // With no script open, remembering records -1.
    EXPECT_EQ(editor->botPanel.rememberedOpenScript, -1) << "no script is open";
    (void)bot;
}

// With the game's own font, buttons of 80 pixels were narrower than "Change Type" and
// "Edit Dialogue", the difficulty squares covered the end of their label and the first side
// button the end of "side:".
TEST_F(BotPanelTest, ThePanelPassesTheLayoutCheck) {
    addSide("Villagers", {});
    // Two sides give the side buttons a row to lay out.
    addSide("Wolves", {});
    selectedBot(1, 1);
    frame();
    EXPECT_EQ(layoutFaults(), "");
}

} // namespace
