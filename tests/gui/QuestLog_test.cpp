// The quest log on the View's draw layers with scripted mouse and keys: the darkened
// screen and title, newest quest first, eight rows and then a scroll bar (following the
// list while open, gone with the log), Up and Down wrapping, click selection, the tracked
// quest's checkbox that cannot be unticked, the "COMPLETED: " status, and the right button
// and close button shutting the logbook.
//
// The background is 512 x 512 px at font scale 1 on a 1024 x 768 screen, so its top left
// corner lies at pixel (256, 128); the title stands below the picture's star (96 px down),
// and the list's rows start 6 px below the title, 40 px each, from 30 to 230 px across.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "GuiObjectFixture.h"
#include "content/Quest.h"
#include "graphics/ScrollBar.h"
#include "support/SessionHelpers.h"

namespace guiobjecttest {
namespace {

constexpr int kUp = 0x26, kDown = 0x28;
constexpr int kListLeftPx = 256 + 30, kListRightPx = 256 + 230, kRowPx = 40;
constexpr uint32_t kCheckboxInner = 0xFF635849u;

class QuestLogWindow : public GuiObjectFixture {
protected:
    void SetUp() override {
        GuiObjectFixture::SetUp();
        if (HasFatalFailure()) return;
        writeContent("gui/newleveldialog0.png", testsupport::solidPng(512, 512, 200, 180, 140, 255));
        testsupport::freshSession();
        SinglePlayer& s = getSinglePlayer();
        s.playerId = kPlayerId;
        s.view = view.get();
        s.gui = gui.get();  // lent: given back before the session is rebuilt
        s.logbookOpen = 1;
        savedQuests_ = questTable;
        questTable.clear();
    }
    void TearDown() override {
        getSinglePlayer().gui = nullptr;
        questTable = savedQuests_;
        testsupport::freshSession();
        GuiObjectFixture::TearDown();
    }

    // Quests "q0".."q<n-1>" in start order, each defined with a display name, a
    // description and two states.
    void startQuests(int n) {
        for (int i = 0; i < n; ++i) {
            const std::string id = "q" + std::to_string(i);
            Quest q;
            q.id = id;
            q.name = "Quest " + std::to_string(i);
            q.description = "About " + id;
            q.states = {{"start", id + " begun"}, {"done", id + " finished"}};
            questTable.push_back(q);
            getSinglePlayer().quests.push_back({id, "start", false, false});
        }
    }
    // One frame of the log; a left release at the pixel when asked.
    void frame(int x = 0, int y = 0, bool release = false) {
        clearFrame();
        setMouse(x, y);
        view->leftReleased = release;
        gui->renderQuestLog();
        view->leftReleased = false;
    }
    void key(int virtualKey) {
        view->pressKeyForTests(virtualKey);
        frame();
        view->keys[static_cast<size_t>(virtualKey)] = false;
    }
    std::optional<GuiDrawCommand> text(const std::string& words) const {
        for (int l = 0; l < 3; ++l)
            for (const GuiDrawCommand& c : layer(l))
                if (c.kind == GuiDrawKind::Text && c.text == words) return c;
        return std::nullopt;
    }
    // The list row showing the quest name (the list's font 3, not the details' font 5),
    // found by the text's vertical place; -1 when not listed.
    int rowOf(const std::string& words) const {
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Text))
            if (c.text == words && c.font == 3)
                return static_cast<int>((c.points[0].y * 768.0f - rowsTop()) / kRowPx);
        return -1;
    }
    int checkboxes() const {
        int n = 0;
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Rect)) n += c.color == kCheckboxInner ? 1 : 0;
        return n;
    }
    // The list's top: below the title, which stands below the background's star.
    int rowsTop() const {
        return 128 + std::max(80, 96 + static_cast<int>(std::lround(view->getFontHeight(5) * 768.0f)) + 6);
    }
    int rowCentreY(int row) const { return rowsTop() + row * kRowPx + kRowPx / 2; }
    static constexpr int kCheckboxX = kListRightPx - 4 - 10;

    std::vector<Quest> savedQuests_;
};

TEST_F(QuestLogWindow, DarkensTheScreenAndListsTheNewestFirst) {
    startQuests(3);
    frame();
    const std::vector<GuiDrawCommand> rects = ofKind(0, GuiDrawKind::Rect);
    ASSERT_FALSE(rects.empty());
    EXPECT_FLOAT_EQ(rects[0].points[0].x, -0.01f);
    EXPECT_FLOAT_EQ(rects[0].points[1].y, 1.01f);
    EXPECT_EQ(rects[0].color, 0xa0000000u);
    const std::optional<GuiDrawCommand> title = text("Quest Log");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font, 5);
    EXPECT_EQ(title->outlineColor, 0xFF000000u);
    EXPECT_EQ(rowOf("Quest 2"), 0);
    EXPECT_EQ(rowOf("Quest 1"), 1);
    EXPECT_EQ(rowOf("Quest 0"), 2);
    EXPECT_EQ(checkboxes(), 3);
    EXPECT_EQ(gui->questLogScrollBar, nullptr);
}

// The selected row lies on a white highlight, the others on the list's shade over the
// parchment: every row's name reads against what lies under it at the bar for text (4.5:1).
TEST_F(QuestLogWindow, EveryRowsNameReadsOnItsHighlightOrTheShadedParchment) {
    startQuests(3);
    gui->questLogSelection = 1;
    frame();
    // The highlight (0xc8ffffff) over the shaded parchment, and the list's shade (0x3c000000)
    // over the parchment (200, 180, 140) alone.
    const uint32_t highlight = 0xFFE9E6DFu, shaded = 0xFF998A6Bu;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "Quest " + std::to_string(i);
        std::optional<GuiDrawCommand> row;
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Text))
            if (c.text == name && c.font == 3) row = c;
        ASSERT_TRUE(row) << name;
        const uint32_t under = i == 1 ? highlight : shaded;
        EXPECT_GE(guilayout::contrastRatio(row->outlineColor, under), 4.5) << name;
    }
}

// A name longer than its row ends in "..." before the checkbox instead of running under it.
TEST_F(QuestLogWindow, ALongNameEndsBeforeItsCheckbox) {
    startQuests(2);
    const std::string name = "Old Marra's Eel Traps out on the far Eelmarsh";
    questTable[1].name = name;
    frame();
    std::optional<GuiDrawCommand> row;
    for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Text))
        if (c.font == 3 && c.text.rfind("Old Marra", 0) == 0) row = c;
    ASSERT_TRUE(row);
    ASSERT_GT(row->text.size(), 3u);
    EXPECT_EQ(row->text.substr(row->text.size() - 3), "...");
    EXPECT_EQ(name.rfind(row->text.substr(0, row->text.size() - 3), 0), 0u);
    const float checkboxLeft = (kListRightPx - 4 - 20) / 1024.0f;
    EXPECT_LE(row->points[0].x + view->getTextWidth(row->text, 3), checkboxLeft);
    EXPECT_TRUE(text("Quest 0")) << "a short name stays whole";
}

TEST_F(QuestLogWindow, NineQuestsBringAScrollBarThatGoesWithTheLog) {
    startQuests(9);
    frame();
    ASSERT_NE(gui->questLogScrollBar, nullptr);
    ASSERT_EQ(view->scrollBars.size(), 1u);
    EXPECT_EQ(view->scrollBars[0]->layer, 2);
    EXPECT_EQ(rowOf("Quest 8"), 0);
    EXPECT_EQ(rowOf("Quest 1"), 7);
    EXPECT_EQ(rowOf("Quest 0"), -1) << "the oldest is reached by scrolling";
    gui->questLogScrollBar->setPosition(5);  // at most one past
    frame();
    EXPECT_EQ(gui->questLogScrollBar->getPosition(), 1);
    EXPECT_EQ(rowOf("Quest 0"), 7);
    EXPECT_EQ(rowOf("Quest 8"), -1);

    // A quest started while open widens the range.
    getSinglePlayer().quests.push_back({"q0", "start", false, false});
    frame();
    gui->questLogScrollBar->setPosition(5);
    EXPECT_EQ(gui->questLogScrollBar->getPosition(), 2);

    // Closing the logbook removes the bar; reopened with eight quests there is none.
    getSinglePlayer().setLogbookOpen();
    EXPECT_EQ(gui->questLogScrollBar, nullptr);
    EXPECT_TRUE(view->scrollBars.empty());
    getSinglePlayer().quests.resize(8);
    getSinglePlayer().setLogbookOpen();
    frame();
    EXPECT_EQ(gui->questLogScrollBar, nullptr);
}

TEST_F(QuestLogWindow, UpAndDownWrap) {
    struct Case {
        int quests;
        int start;
        int key;
        int expected;
    };
    const Case cases[] = {
        {3, 0, kUp, 1},   {3, 2, kUp, 0},   {3, 0, kDown, 2}, {3, 2, kDown, 1},
        {0, 0, kUp, 0},   {0, 0, kDown, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quests) + " quests from " + std::to_string(c.start));
        getSinglePlayer().quests.clear();
        questTable.clear();
        startQuests(c.quests);
        gui->questLogSelection = c.start;
        key(c.key);
        EXPECT_EQ(gui->questLogSelection, c.expected);
    }
    // No quests: no rows and no details.
    EXPECT_FALSE(text("Status"));
    EXPECT_EQ(checkboxes(), 0);
}

TEST_F(QuestLogWindow, AClickSelectsARowAndItsDetailsShow) {
    startQuests(4);
    frame(kListLeftPx + 60, rowCentreY(1), true);  // the second row: the second newest
    EXPECT_EQ(gui->questLogSelection, 2);
    frame();
    ASSERT_TRUE(text("About q2"));
    ASSERT_TRUE(text("Status"));
    ASSERT_TRUE(text("q2 begun"));
    int nameShown = 0;
    for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Text)) nameShown += c.text == "Quest 2" && c.font == 5;
    EXPECT_EQ(nameShown, 1) << "the selected quest's name heads its details";
    // The selected row is lit.
    bool lit = false;
    for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Rect)) lit = lit || c.color == 0xc8ffffffu;
    EXPECT_TRUE(lit);
    // The selection survives closing and reopening.
    getSinglePlayer().setLogbookOpen();
    getSinglePlayer().setLogbookOpen();
    frame();
    EXPECT_EQ(gui->questLogSelection, 2);
}

TEST_F(QuestLogWindow, TheTrackedQuestCheckboxMovesButCannotBeUnticked) {
    startQuests(2);
    SinglePlayer& s = getSinglePlayer();
    s.quests[0].active = true;
    frame(kCheckboxX, rowCentreY(0), true);  // row 0 is q1
    EXPECT_TRUE(s.quests[1].active);
    EXPECT_FALSE(s.quests[0].active);
    frame(kCheckboxX, rowCentreY(0), true);  // unticking it
    EXPECT_TRUE(s.quests[1].active);
    EXPECT_FALSE(s.quests[0].active);
    EXPECT_EQ(view->tooltip, "Select active quest");
}

TEST_F(QuestLogWindow, CompletedQuestsShowNoCheckboxAndACompletedStatus) {
    startQuests(3);
    SinglePlayer& s = getSinglePlayer();
    s.quests[1].completed = true;
    s.quests[1].state = "done";
    s.quests[2].state = "no such key";
    gui->questLogSelection = 1;
    frame();
    EXPECT_EQ(checkboxes(), 2);
    EXPECT_TRUE(text("COMPLETED: q1 finished"));
    bool passedSymbol = false;
    for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image))
        passedSymbol = passedSymbol || c.texture == gui->texture(GuiTexture::QuestPassed);
    EXPECT_TRUE(passedSymbol);
    gui->questLogSelection = 2;  // a state the quest does not define: no status text
    frame();
    EXPECT_TRUE(text("Status"));
    EXPECT_FALSE(text("q2 begun"));
    EXPECT_FALSE(text("COMPLETED: q2 begun"));
}

TEST_F(QuestLogWindow, TheRightButtonAndTheCloseButtonShutTheLogbook) {
    startQuests(9);
    frame();
    ASSERT_NE(gui->questLogScrollBar, nullptr);
    view->rightDown = true;
    frame();
    EXPECT_FALSE(view->rightDown) << "the buttons are consumed";
    EXPECT_EQ(getSinglePlayer().logbookOpen, 0);
    EXPECT_EQ(gui->questLogScrollBar, nullptr);

    getSinglePlayer().setLogbookOpen();
    frame(768 - 12 - 24, 128 + 12 + 24, true);  // the close button's centre
    EXPECT_EQ(getSinglePlayer().logbookOpen, 0);
    EXPECT_FALSE(text("Quest Log")) << "nothing more is drawn in that frame";
    EXPECT_EQ(gui->questLogScrollBar, nullptr);
}

} // namespace
} // namespace guiobjecttest
