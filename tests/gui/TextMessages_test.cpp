// The text messages panel on the View's draw layers: the tracked quest (the first
// unfinished one becomes tracked, the next takes over once it is completed), the messages'
// ageing (the head at full speed, the rest at 70 %), their fade over the last 2 s, the
// combat travel refusal that goes with the combat, and nothing ageing at 0 s.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GuiObjectFixture.h"
#include "combat/Brain.h"
#include "content/Quest.h"
#include "support/SessionHelpers.h"

namespace guiobjecttest {
namespace {

// Each test starts from a fresh session with three quest definitions (wolves, ring, bridge). Their
// names read "The <id>", and their "start" and "done" states read "<id> begun" and "<id>
// finished". The game's own quest table is kept aside meanwhile.
class TextMessagesPanel : public GuiObjectFixture {
protected:
    void SetUp() override {
        GuiObjectFixture::SetUp();
        // A fatal failure in the base SetUp leaves nothing to set up on, so the rest is skipped.
        if (HasFatalFailure()) return;
        testsupport::freshSession();
        getSinglePlayer().playerId = kPlayerId;
        // The table is copied before it is cleared, so that TearDown can put it back.
        savedQuests_ = questTable;
        questTable.clear();
        for (const char* id : {"wolves", "ring", "bridge"}) {
            Quest q;
            q.id = id;
            q.name = std::string("The ") + id;
            q.states = {{"start", std::string(id) + " begun"}, {"done", std::string(id) + " finished"}};
            questTable.push_back(q);
        }
        // Without this, messages left from an earlier test would be drawn and aged along with this
        // test's.
        view->textMessages.clear();
    }
    void TearDown() override {
        questTable = savedQuests_;
        // A second fresh session keeps the quests a test added from reaching the next test.
        testsupport::freshSession();
        GuiObjectFixture::TearDown();
    }

    // Appends to the session's list, so quests[0], [1] and [2] follow the call order. That order
    // decides which unfinished quest gets tracked.
    void startQuest(const std::string& id, const std::string& state, bool completed = false, bool active = false) {
        SinglePlayer::QuestState q;
        q.name = id;
        q.state = state;
        q.completed = completed;
        q.active = active;
        getSinglePlayer().quests.push_back(q);
    }
    // Clearing first leaves only this frame's commands to check. `seconds` is the elapsed time the
    // messages age by.
    void panel(float seconds) {
        clearFrame();
        gui->renderTextMessages(seconds);
    }
    std::optional<GuiDrawCommand> text(const std::string& words) const {
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Text))
            if (c.text == words) return c;
        return std::nullopt;
    }
    // The new message's age is overwritten, so a test can start a message anywhere in its life.
    void addMessage(const std::string& words, float age) {
        view->addTextMessage(words, 3);
        view->textMessages.back().age = age;
    }
    float ageOf(const std::string& words) const {
        for (const View::TextMessage& m : view->textMessages)
            if (m.text == words) return m.age;
        // Ages are never negative, so a test checks removal with EXPECT_LT(age, 0).
        return -1.0f;  // gone
    }

    std::vector<Quest> savedQuests_;
};

TEST_F(TextMessagesPanel, NothingIsDrawnWithoutQuestsOrMessages) {
    panel(0.5f);
    EXPECT_EQ(view->queuedCountForTests(), 0);
    startQuest("wolves", "done", true);  // only finished quests: still nothing
    panel(0.5f);
    EXPECT_EQ(view->queuedCountForTests(), 0);
}

TEST_F(TextMessagesPanel, TheFirstUnfinishedQuestIsTrackedUntilCompleted) {
    SinglePlayer& s = getSinglePlayer();
    startQuest("wolves", "done", true);
    startQuest("ring", "start");
    startQuest("bridge", "start");
    // A 0 s frame still chooses the tracked quest. quests[0] is finished, so the mark goes to
    // quests[1] and never also to quests[2].
    panel(0.0f);
    EXPECT_TRUE(s.quests[1].active);
    EXPECT_FALSE(s.quests[2].active);
    EXPECT_TRUE(text("The ring"));
    EXPECT_TRUE(text("ring begun"));
    EXPECT_FALSE(text("bridge begun"));
    bool symbol = false;
    for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image)) symbol = symbol || c.texture == gui->texture(GuiTexture::Quest);
    EXPECT_TRUE(symbol);

    // A tracked quest the player chose wins over the start order.
    s.quests[1].active = false;
    s.quests[2].active = true;
    panel(0.0f);
    EXPECT_TRUE(text("bridge begun"));
    // The untracked ring stays unmarked; the chosen mark is not reset to the start order.
    EXPECT_FALSE(s.quests[1].active);

    // Completing it hands the mark to the first unfinished quest on the next frame.
    s.quests[2].completed = true;
    s.quests[2].state = "done";
    panel(0.0f);
    EXPECT_TRUE(s.quests[1].active);
    EXPECT_TRUE(text("ring begun"));
    // The completed quest's text is no longer drawn, only the newly tracked one's.
    EXPECT_FALSE(text("bridge finished"));
}

TEST_F(TextMessagesPanel, AQuestWithoutDefinitionOrStateTextShowsNothingButStaysTracked) {
    startQuest("ghost", "start");  // no definition
    panel(0.0f);
    EXPECT_EQ(view->queuedCountForTests(), 0);
    // Tracking uses only the session's list, so even an undefined quest takes the mark.
    EXPECT_TRUE(getSinglePlayer().quests[0].active);
    // The fields go in the order name, state, completed, active.
    getSinglePlayer().quests[0] = {"ring", "unknown key", false, true};
    panel(0.0f);
    EXPECT_EQ(view->queuedCountForTests(), 0);
}

TEST_F(TextMessagesPanel, TheHeadAgesAtFullSpeedTheRestAtSevenTenths) {
    addMessage("Found the mill", 0.0f);
    addMessage("Quest updated", 0.0f);
    // Both start at 0. After 20 s the head is at 20, and the other is at 20 × 0.7 = 14.
    panel(20.0f);
    EXPECT_FLOAT_EQ(ageOf("Found the mill"), 20.0f);
    EXPECT_FLOAT_EQ(ageOf("Quest updated"), 14.0f);
    panel(10.0f);
    EXPECT_FLOAT_EQ(ageOf("Found the mill"), 30.0f);  // 30 s exactly: still shown
    panel(0.5f);
    // 30.5 is past 30, so the head is removed, and "Quest updated" becomes the head.
    EXPECT_LT(ageOf("Found the mill"), 0.0f) << "gone after its 30 s";
    ASSERT_EQ(view->textMessages.size(), 1u);
    const float before = ageOf("Quest updated");
    panel(1.0f);
    EXPECT_FLOAT_EQ(ageOf("Quest updated"), before + 1.0f) << "now at the head: full speed";
}

TEST_F(TextMessagesPanel, MessagesFadeOverTheirLastTwoSecondsKeepingTheirColour) {
    struct Case {
        float age;
        uint32_t alpha;
    };
    // The alpha falls from 255 to 0 over ages 28 to 30 and is truncated. At 29.0, 255 × 0.5 =
    // 127.5 gives 127. At 29.9, 255 × 0.05 = 12.75 gives 12.
    const Case cases[] = {{0.0f, 255u}, {27.9f, 255u}, {29.0f, 127u}, {29.9f, 12u}, {30.0f, 0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        view->textMessages.clear();
        addMessage("The gate opens.", c.age);
        // The low 24 bits are compared, so the fade may change only the top byte.
        const uint32_t rgb = view->textMessages[0].colour & 0x00FFFFFFu;
        panel(0.0f);
        const std::optional<GuiDrawCommand> drawn = text("The gate opens.");
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->outlineColor >> 24, c.alpha);
        EXPECT_EQ(drawn->outlineColor & 0x00FFFFFFu, rgb);
    }
    // One box behind all messages.
    view->textMessages.clear();
    addMessage("one", 0.0f);
    addMessage("two", 0.0f);
    panel(0.0f);
    int boxes = 0;
    // The background box is recognised by its colour alone.
    for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Rect)) boxes += c.color == 0x66000000u ? 1 : 0;
    EXPECT_EQ(boxes, 1);
}

TEST_F(TextMessagesPanel, TheCombatRefusalGoesWithTheCombatEvenWhilePaused) {
    Brain* brain = player->getBrain();
    ASSERT_NE(brain, nullptr);
    brain->inCombat = 1;
    brain->inCombatTimer = 10.0f;
    addMessage("Cannot travel during combat.", 3.0f);
    addMessage("Cannot travel at this time.", 3.0f);
    panel(0.0f);  // paused: nothing ages
    EXPECT_FLOAT_EQ(ageOf("Cannot travel during combat."), 3.0f);
    EXPECT_FLOAT_EQ(ageOf("Cannot travel at this time."), 3.0f);
    panel(1.0f);  // in combat it ages like any message
    EXPECT_FLOAT_EQ(ageOf("Cannot travel during combat."), 4.0f);
    // The combat refusal is the head: 3 + 1 = 4. The other ages at 0.7: 3 + 0.7 = 3.7.
    EXPECT_FLOAT_EQ(ageOf("Cannot travel at this time."), 3.7f);

    brain->inCombat = 0;
    // Once combat ends, the combat refusal goes even in a 0 s frame. The other refusal stays at
    // 3.7.
    panel(0.0f);  // combat over: gone at once, even at 0 s
    EXPECT_LT(ageOf("Cannot travel during combat."), 0.0f);
    EXPECT_FLOAT_EQ(ageOf("Cannot travel at this time."), 3.7f);
    panel(26.0f);
    // Now at the head, it ages at full speed: 3.7 + 26 = 29.7.
    EXPECT_FLOAT_EQ(ageOf("Cannot travel at this time."), 29.7f) << "the other refusal keeps its 30 s";
}

} // namespace
} // namespace guiobjecttest
