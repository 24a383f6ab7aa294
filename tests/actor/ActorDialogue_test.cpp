// Dialogue nodes, the speech queue and the attitudes toward sides.
#include "ActorFeatureFixture.h"

namespace {

using actortest::ActorFeatureFixture;

// Fixture for the dialogue tests; the helpers below build reply trees by hand and read back which
// nodes remain.
class ActorDialogue : public ActorFeatureFixture {
protected:
    // Leaves the id at its default so that addDialogueNode, or the test itself, assigns it.
    static DialogueNode node(std::vector<int32_t> replies, uint8_t firstFlag = 0) {
        DialogueNode n;
        n.replyIds = std::move(replies);
        n.firstFlag = firstFlag;
        return n;
    }

    // Collects the node ids in vector order, so a comparison checks both which nodes survive and
    // their order.
    static std::vector<int32_t> ids(const Actor& actor) {
        std::vector<int32_t> result;
        for (const DialogueNode& n : actor.dialogue) result.push_back(n.id);
        return result;
    }
};

TEST_F(ActorDialogue, NewNodeIdIsOneAboveTheHighest) {
    Actor* bot = make(1, ActorBot);
    DialogueNode first;
    first.id = 77;
    first.text = "Hello";
    // The caller's id 77 is not kept: with no nodes the new id is 0, and the return value is that
    // id.
    EXPECT_EQ(bot->addDialogueNode(first), 0);
    EXPECT_EQ(bot->dialogue[0].text, "Hello");
    bot->dialogue[0].id = 4;
    bot->dialogue.push_back(node({}));
    bot->dialogue.back().id = 2;
    // The ids present are 4 and 2, so the new id is 4 + 1 = 5; it does not come from the node
    // count.
    EXPECT_EQ(bot->addDialogueNode(node({})), 5);
    EXPECT_EQ(bot->getDialogueNode(2), &bot->dialogue[1]);
    EXPECT_EQ(bot->getDialogueNode(3), nullptr);

    Actor* negative = make(2, ActorBot);
    negative->dialogue.push_back(node({}));
    negative->dialogue[0].id = -7;
    // With only the id -7 present, the new id is 0 and not -6, so the result never goes below
    // zero.
    EXPECT_EQ(negative->addDialogueNode(node({})), 0);
}

TEST_F(ActorDialogue, RemovalTakesTheReplyTreeUnlessTheFirstFlagIsSet) {
    Actor* bot = make(1, ActorBot);
    // 0 -> {1, 2}; 3 -> {1}; 1 -> {4}; 4 -> {1, 4} (a cycle and a self-answer); 5 flagged -> {6}.
    for (auto replies : std::vector<std::vector<int32_t>>{{1, 2}, {4}, {}, {1}, {1, 4}, {6}, {}})
        bot->addDialogueNode(node(replies));
    // The nodes were added in order and got ids 0 to 6; here node 5 is flagged and node 6 answers
    // it.
    bot->dialogue[5].firstFlag = 1;
    bot->dialogue[6].replyIds = {5};

    // The walk from 0 reaches 1, 2 and 4, and through 4 reaches 1 and 4 again, so 0, 1, 2 and 4
    // go; node 3 is never reached and stays.
    bot->removeDialogueNode(0);
    EXPECT_EQ(ids(*bot), (std::vector<int32_t>{3, 5, 6}));
    EXPECT_TRUE(bot->getDialogueNode(3)->replyIds.empty());

    // Node 6 is reached only through node 5, so it survives.
    bot->removeDialogueNode(5); // flagged: its reply stays, the reference to it goes
    EXPECT_EQ(ids(*bot), (std::vector<int32_t>{3, 6}));
    EXPECT_TRUE(bot->getDialogueNode(6)->replyIds.empty());

    // The repeated 9 checks that every reference to the id goes, not just the first one.
    bot->getDialogueNode(3)->replyIds = {9, 6, 9};
    bot->removeDialogueNode(9); // no such node: only the references go
    EXPECT_EQ(bot->getDialogueNode(3)->replyIds, std::vector<int32_t>{6});
    EXPECT_EQ(ids(*bot), (std::vector<int32_t>{3, 6}));

    // Removing the highest id lets the next node take it again.
    bot->removeDialogueNode(6);
    // Only node 3 is left, so the next id is 4 and no longer 7.
    EXPECT_EQ(bot->addDialogueNode(node({})), 4);
}

// A reply walk of 200,000 steps that closes back at node 0, so removal has to follow a chain as
// long as the whole dialogue.
TEST_F(ActorDialogue, ARemovedReplyChainMayBeAsLongAsTheDialogue) {
    // 0 -> 1 -> ... -> 199,999 -> 0, and an outside node 200,000 answering 100,000.
    constexpr int32_t kChain = 200000;
    Actor* bot = make(1, ActorBot);
    bot->dialogue.reserve(kChain + 1);
    for (int32_t i = 0; i < kChain; ++i) {
        bot->dialogue.push_back(node({(i + 1) % kChain}));
        bot->dialogue.back().id = i;
    }
    // This node is flagged but is never reached from 0, so it survives; both of its replies name
    // removed ids and are dropped.
    bot->dialogue.push_back(node({100000, 7}, 1));
    bot->dialogue.back().id = kChain;
    bot->removeDialogueNode(0);
    ASSERT_EQ(ids(*bot), std::vector<int32_t>{kChain});
    EXPECT_TRUE(bot->dialogue[0].replyIds.empty());
}

// Node 0's first reply reaches the first id-2 node through node 1, and its second reply then takes
// the second id-2 node, which leads on to 3.
TEST_F(ActorDialogue, RemovalWalksRepliesInOrderAndFindsRepeatedIdsInTurn) {
    // Two nodes share the id 2: node 0 reaches 2 through 1 first, then again on its own,
    // which takes the second node of that id; node 9 outside keeps its other reply.
    Actor* bot = make(1, ActorBot);
    const std::vector<std::pair<int32_t, std::vector<int32_t>>> nodes = {
        {0, {1, 2}}, {1, {2}}, {2, {}}, {2, {3}}, {3, {}}, {9, {2, 8}}, {8, {}}};
    for (const auto& [id, replies] : nodes) {
        bot->dialogue.push_back(node(replies));
        bot->dialogue.back().id = id;
    }
    bot->removeDialogueNode(0);
    EXPECT_EQ(ids(*bot), (std::vector<int32_t>{9, 8}));
    EXPECT_EQ(bot->getDialogueNode(9)->replyIds, std::vector<int32_t>{8});
}

TEST_F(ActorDialogue, SayPicksOneTrimmedVariantWithLineBreaks) {
    Actor* bot = make(1, ActorBot);
    std::map<std::string, int> seen;
    for (int i = 0; i < 200; ++i) {
        // Each round starts from an empty queue; otherwise the queued duplicate would be dropped
        // and the queue would stay at one line.
        bot->clearSpeechLines();
        // The escaped "\\n" becomes a real line break, "/" separates the variants, and each
        // variant is trimmed of spaces and "\r\n".
        bot->say(SpeechLine{"Hello\\nthere/ Bye \r\n", 4.0f, 1});
        ASSERT_EQ(bot->speechLines.size(), 1u);
        ++seen[bot->speechLines[0].text];
        EXPECT_EQ(bot->speechLines[0].duration, 4.0f);
        EXPECT_EQ(bot->speechLines[0].removable, 1);
    }
    // Over 200 draws each variant should appear more than 60 times, which shows both variants are
    // picked.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GT(seen["Hello\nthere"], 60);
    EXPECT_GT(seen["Bye"], 60);
}

TEST_F(ActorDialogue, SayDropsQueuedDuplicatesAndQueuesEmptyPauses) {
    Actor* bot = make(1, ActorBot);
    bot->say(SpeechLine{"Halt!", 0.0f, 0});
    bot->say(SpeechLine{"Halt!", 0.0f, 0});
    EXPECT_EQ(bot->getSpeechLineCount(), 1);
    // A blank text trims to empty and is queued as a pause; the second empty line is queued as
    // well, so duplicate pauses are kept.
    bot->say(SpeechLine{"  ", 0.0f, 0});
    bot->say(SpeechLine{"", 0.0f, 0});
    ASSERT_EQ(bot->getSpeechLineCount(), 3);
    EXPECT_EQ(bot->speechLines[1].text, "");
    EXPECT_TRUE(bot->isSpeaking());

    // Once the line left the queue it can be said again.
    bot->speechLines.erase(bot->speechLines.begin());
    EXPECT_FALSE(bot->isSpeaking()); // a pause shows no bubble
    bot->say(SpeechLine{"Halt!", 0.0f, 0});
    EXPECT_EQ(bot->getSpeechLineCount(), 3);

    // The pause holds the queue for the shortest time without a bubble.
    bot->drawOverlay(0.0f);
    // The queue now starts with a pause, which sets a 2.0 wait and sends nothing to the view's
    // draw list.
    EXPECT_EQ(bot->speechTimeLeft, 2.0);
    EXPECT_EQ(view_->queuedCountForTests(), 0);

    bot->speechLines[2].removable = 1;
    bot->speechLines[0].removable = 1;
    // Only the entries flagged removable go, and the earlier of the two pauses stays.
    bot->removeFlaggedSpeechLines();
    ASSERT_EQ(bot->getSpeechLineCount(), 1);
    EXPECT_EQ(bot->speechLines[0].text, "");
    bot->clearSpeechLines();
    EXPECT_EQ(bot->getSpeechLineCount(), 0);
    EXPECT_EQ(bot->speechTimeLeft, 0.0);
}

TEST_F(ActorDialogue, AttitudesReadAndStore) {
    Race& peaceful = addRace(2, "Deer");
    peaceful.nonHostile = true;
    addRace(1, "Human");

    Actor* bot = make(1, ActorBot);
    bot->raceId = 1;
    // An index past the end of the vector reads as 0.0; setting one grows the vector with zeros
    // and clamps the value to the range -1 to 1.
    bot->sideRelations = {0.5, -0.5};
    EXPECT_EQ(bot->getRelationToSide(1), -0.5);
    EXPECT_EQ(bot->getRelationToSide(7), 0.0);
    bot->setRelationToSide(7, false, -3.0);
    ASSERT_EQ(bot->sideRelations.size(), 8u);
    EXPECT_EQ(bot->sideRelations[5], 0.0);
    EXPECT_EQ(bot->getRelationToSide(7), -1.0);
    bot->setRelationToSide(3, false, 2.0);
    EXPECT_EQ(bot->getRelationToSide(3), 1.0);

    Actor* deer = make(2, ActorBot);
    deer->raceId = 2;
    deer->sideRelations = {-1.0};
    // A race marked non-hostile reads 1.0 whatever is stored, and any value it writes is stored as
    // 1.0.
    EXPECT_EQ(deer->getRelationToSide(0), 1.0);
    deer->setRelationToSide(4, false, -1.0);
    EXPECT_EQ(deer->sideRelations[4], 1.0);

    Actor* player = makePlayer();
    player->raceId = 1;
    player->sideRelations = {-1.0};
    // The player reads 1.0 for every side, including indices far past the stored vector.
    EXPECT_EQ(player->getRelationToSide(0), 1.0);
    EXPECT_EQ(player->getRelationToSide(200), 1.0);
}

TEST_F(ActorDialogue, AttitudeChangesPropagateToTheSameNonEmptyGroup) {
    addRace(1, "Human");
    Actor* guard = make(1, ActorBot);
    Actor* captain = make(2, ActorBot);
    Actor* other = make(3, ActorBot);
    Actor* loner = make(4, ActorBot);
    for (Actor* a : {guard, captain, other, loner}) a->raceId = 1;
    guard->setRelationGroup("guards");
    captain->setRelationGroup("guards");
    // Group names are compared by exact case, so "Guards" is a different group from "guards".
    other->setRelationGroup("Guards");

    guard->setRelationToSide(1, true, -0.75);
    EXPECT_EQ(guard->getRelationToSide(1), -0.75);
    EXPECT_EQ(captain->getRelationToSide(1), -0.75);
    EXPECT_EQ(other->getRelationToSide(1), 0.0);
    EXPECT_EQ(loner->getRelationToSide(1), 0.0);

    loner->setRelationToSide(1, true, 0.5); // empty group: only itself
    EXPECT_EQ(loner->getRelationToSide(1), 0.5);
    EXPECT_EQ(other->getRelationToSide(1), 0.0);
    // The loner's change reaches no other actor, and the vector of the actor in the other group
    // stays empty.
    EXPECT_TRUE(other->sideRelations.empty());
    EXPECT_EQ(guard->getRelationToSide(1), -0.75);
}

} // namespace
