// Quests through the session: messages on the view and the sounds the real sound engine
// plays (on a device without output). The quest "rescue" has the states start, found, home.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/Quest.h"
#include "graphics/View.h"
#include "singleplayer/SessionFixture.h"
#include "sound/SoundEngine.h"
#include "support/SoundsForTests.h"

namespace {

// Replaces the global questTable with the single quest "rescue" for each test and puts the saved
// table back in TearDown.
class QuestsTest : public sessiontest::SessionFixture {
public:
    void SetUp() override {
        SessionFixture::SetUp();
        savedQuests_ = questTable;
        Quest rescue;
        rescue.id = "rescue";
        rescue.name = "The Lost Heron";
        rescue.states = {{"start", "Find the heron."}, {"found", "Bring it home."}, {"home", "Done."}};
        questTable = {rescue};
        testsupport::playableSoundsForTests({"questStarted", "questUpdated", "questComplete"});
        // Clears the view so that messages() holds only what the test itself causes, not anything
        // printed during setup.
        view_->clearTextLines();
    }
    void TearDown() override {
        questTable = savedQuests_;
        SessionFixture::TearDown();
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const View::TextMessage& m : view_->textMessages) out.push_back(m.text);
        return out;
    }
    // The names of the sounds started since the last call, in order.
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (const auto& [id, sound] : getSoundEngine().playingSounds())
            if (id > lastSound_) {
                out.push_back(sound.name);
                lastSound_ = id;
            }
        return out;
    }
    // Passing false only looks the quest up: it returns null for a quest never started and never
    // starts one.
    const SinglePlayer::QuestState* quest(const std::string& id) { return session().findOrStartQuest(id, false); }

    std::vector<Quest> savedQuests_;
    int32_t lastSound_ = -1;
};

TEST_F(QuestsTest, CompletingAQuestNeverStartedStartsItFirstAndOnlyOnce) {
    // Completing a quest that was never started starts it first, which gives both messages and
    // both sounds, and leaves exactly one entry.
    session().completeQuest("rescue", "home");
    EXPECT_EQ(messages(), (std::vector<std::string>{"Started quest: The Lost Heron", "Quest completed: The Lost Heron"}));
    EXPECT_EQ(sounds(), (std::vector<std::string>{"questStarted", "questComplete"}));
    ASSERT_EQ(session().quests.size(), 1u);
    EXPECT_TRUE(session().quests[0].completed);
    EXPECT_EQ(session().quests[0].state, "home");

    view_->clearTextLines();
    // Once completed, the quest ignores a later completion: the state stays "home" and nothing is
    // shown or played.
    session().completeQuest("rescue", "found");
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(session().quests[0].state, "home");
}

TEST_F(QuestsTest, CompletedQuestsMoveInFrontKeepingTheirOrder) {
    // These ids have no entry in questTable, so they start and complete without any text.
    for (const char* id : {"a", "b", "c", "d"}) session().findOrStartQuest(id, true);
    // Completing "c" and then "a" moves each one in front of the uncompleted quests, after those
    // already completed: a,b,c,d becomes c,a,b,d and then stays c,a,b,d.
    session().completeQuest("c", "");
    session().completeQuest("a", "");
    std::vector<std::string> order;
    for (const SinglePlayer::QuestState& q : session().quests) order.push_back(q.name);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b", "d"}));
    // Quests without a definition start and complete without a message.
    EXPECT_TRUE(messages().empty());
}

TEST_F(QuestsTest, ForwardOnlyUpdatesTakeOnlyLaterStates) {
    struct Step {
        const char* key;
        bool forwardOnly;
        const char* state;
        const char* message;  // "" none expected
    };
    // Each step expects a stored state and, where the text is not empty, the only message shown.
    const Step steps[] = {
        {"found", true, "found", "The Lost Heron: Bring it home."},  // just started: any defined key
        {"start", true, "found", ""},                                 // backwards: refused
        {"nowhere", true, "found", ""},                               // unknown counts as the first
        {"start", false, "start", "The Lost Heron: Find the heron."}, // any state
        {"home", true, "home", "The Lost Heron: Done."},
        {"elsewhere", false, "elsewhere", ""},                        // stored, empty message
    };
    session().findOrStartQuest("rescue", true);
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.key) + (s.forwardOnly ? " forward" : ""));
        view_->clearTextLines();
        sounds();
        session().setQuestState("rescue", s.key, s.forwardOnly);
        EXPECT_EQ(quest("rescue")->state, s.state);
        // A sound is expected when a message is expected, or for "elsewhere", which is stored with
        // an empty text; for example, "start" sent forward from "found" gives neither, so no sound
        // is expected.
        const bool moved = std::string(s.message) != "" || std::string(s.key) == "elsewhere";
        EXPECT_EQ(sounds(), moved ? std::vector<std::string>{"questUpdated"} : std::vector<std::string>{});
        // An empty message skips the check rather than requiring that nothing was shown.
        if (*s.message) {
            EXPECT_EQ(messages(), std::vector<std::string>{s.message});
        }
    }
}

TEST_F(QuestsTest, TheActiveQuestChangesSilentlyAndANewQuestOnlyAnnouncesItsStart) {
    // Setting a state on a quest not yet started starts it: only questStarted plays, but both
    // texts are shown.
    session().setQuestState("rescue", "found", false);
    EXPECT_EQ(sounds(), std::vector<std::string>{"questStarted"});
    EXPECT_EQ(messages(), (std::vector<std::string>{"Started quest: The Lost Heron", "The Lost Heron: Bring it home."}));

    // While the quest is active, an update plays questUpdated but shows no text.
    session().quests[0].active = true;
    view_->clearTextLines();
    session().setQuestState("rescue", "home", true);
    EXPECT_EQ(quest("rescue")->state, "home");
    EXPECT_EQ(sounds(), std::vector<std::string>{"questUpdated"});
    EXPECT_TRUE(messages().empty());

    // Asking never starts a quest.
    EXPECT_FALSE(session().isQuestCompleted("other"));
    EXPECT_EQ(session().findOrStartQuest("other", false), nullptr);
    EXPECT_FALSE(session().hasQuest("other"));
}

} // namespace
