// The player's windows, conversations and the name highlight: the inventory and its loot
// window, the logbook closing the inventory, a conversation's start (start node, cooldown,
// follow tasks dropped, bodies asleep) and end, and the highlight (toggle XOR hold, the
// fade over the last unit, what is named).
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <memory>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/ModConfig.h"
#include "graphics/KeyCodes.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "script/ScriptActivationType.h"
#include "world/World.h"

namespace {

using sessiontest::SessionFixture;

// Fixture for the window and conversation tests; each test relies on the base fixture's world,
// view_ and player_, and the helpers below add dialogue bots and a GUI that the session owns.
class SessionWindows : public SessionFixture {
public:
    // A bot with dialogue nodes of ids 10, 11, ...; the listed ones flagged as start nodes.
    Actor* talker(int32_t id, float x, int32_t nodes, const std::vector<int32_t>& startNodes) {
        Actor* a = bot(id, x, 0.0f);
        for (int32_t i = 0; i < nodes; ++i) {
            DialogueNode node;
            node.id = 10 + i;
            // A node is flagged when its id appears anywhere in startNodes, so nodes = 3 with
            // startNodes {11} gives ids 10, 11 and 12 with only 11 flagged; ids outside 10..(9 +
            // nodes) flag nothing.
            for (int32_t s : startNodes) node.editorFlag = node.editorFlag || s == node.id;
            a->dialogue.push_back(node);
        }
        return a;
    }
    // The session owns its GUI: a fresh session deletes it.
    FerrowsGUI& giveGui() {
        // No view is passed, so only GUI state that does not draw can be checked through this GUI.
        session().gui = new FerrowsGUI(nullptr, kPlayerId);
        return *session().gui;
    }
};

// Opening sets partnerActorId to 0 and stops the crate's loop sound; closing with a container set
// resets containerId and partnerActorId to -1.
TEST_F(SessionWindows, TheInventoryFramesThePlayerAndClosesTheLootWindow) {
    Actor* crate = placed(4, ActorObject, 2.0f, 0.0f);
    crate->startLoopSound("dragging");
    ASSERT_EQ(crate->loopSounds.size(), 1u);
    session().ToggleInventory();
    EXPECT_EQ(session().inventoryOpen, 1);
    EXPECT_EQ(session().partnerActorId, 0);
    EXPECT_TRUE(crate->loopSounds.empty()); // the drag sound stopped
    // Container 4 is marked remove-when-empty, so closing the window must also request the crate's
    // removal.
    session().containerId = 4;
    session().containerRemoveWhenEmpty = 1;
    session().ToggleInventory();
    EXPECT_EQ(session().inventoryOpen, 0);
    EXPECT_EQ(session().containerId, -1);
    EXPECT_EQ(session().partnerActorId, -1);
    EXPECT_EQ(crate->removeRequested, 1); // the empty container closed with the window
}

// Toggling through the GUI must keep the GUI's flag and the session's flag equal after each press.
TEST_F(SessionWindows, TheGuiKeyTogglesTheSessionsInventory) {
    FerrowsGUI& gui = giveGui();
    gui.ToggleInventory();
    EXPECT_TRUE(session().isInventoryOpen());
    EXPECT_TRUE(gui.inventoryOpen);
    gui.ToggleInventory();
    EXPECT_FALSE(session().isInventoryOpen());
    EXPECT_FALSE(gui.inventoryOpen);
}

TEST_F(SessionWindows, TheLogbookClosesTheInventoryFirstAndToggles) {
    // This GUI gets the real view_, unlike giveGui, because the scroll bar below registers with
    // that view.
    session().gui = new FerrowsGUI(view_, kPlayerId); // the session deletes it
    FerrowsGUI& gui = *session().gui;
    session().ToggleInventory();
    session().setLogbookOpen();
    EXPECT_EQ(session().inventoryOpen, 0);
    EXPECT_EQ(session().logbookOpen, 1);
    // The quest log's scroll bar stays while the log is open and goes when it closes.
    gui.questLogScrollBar = std::make_unique<ScrollBar>(view_, false, 0, 8, 0, 9, 0.2, 0.1, 0.22, 0.5, nullptr);
    // The bar is added to the view so that closing the log can be checked to empty
    // view_->scrollBars and reset the GUI's pointer.
    view_->addScrollBar(gui.questLogScrollBar.get(), 2);
    session().setLogbookOpen();
    EXPECT_EQ(session().logbookOpen, 0);
    EXPECT_EQ(gui.questLogScrollBar, nullptr);
    EXPECT_TRUE(view_->scrollBars.empty());
}

TEST_F(SessionWindows, NoConversationWithoutDialogueOrPlayer) {
    struct Case {
        const char* name;
        int32_t nodes;
        bool player;
    };
    // A node count of -1 creates no actor 1 at all, and player false leaves no actor 0, so each
    // case removes one precondition of startConversation.
    const Case cases[] = {{"no dialogue", 0, true}, {"no player", 2, false}, {"no such actor", -1, true}};
    for (const Case& c : cases) {
        // Each case starts from a new world and session, so state from an earlier case cannot make
        // a later refusal pass.
        freshWorld();
        testsupport::freshSession();
        session().view = view_;
        if (c.player) {
            bot(0, 0.0f, 0.0f);
            session().playerId = 0;
        }
        if (c.nodes >= 0) talker(1, 2.0f, c.nodes, {});
        // A use target of 7 is set beforehand so a refused start can be shown to leave it
        // untouched; a started conversation clears it to -1.
        session().useTargetId = 7;
        // Cleared here so the empty check below covers only what startConversation records.
        clearRecordedSteps();
        session().startConversation(1);
        EXPECT_EQ(session().inConversation, 0) << c.name;
        EXPECT_EQ(session().conversationPartnerId, -1) << c.name;
        EXPECT_EQ(session().partnerActorId, -1) << c.name;
        EXPECT_EQ(session().useTargetId, 7) << c.name;
        // getActor gives null in the "no such actor" case, so the cooldown is checked only when
        // actor 1 exists.
        if (Actor* partner = world_->getActor(1)) {
            EXPECT_EQ(partner->aiBrain->talkCooldown, 0.0f) << c.name;
        }
        EXPECT_TRUE(recordedSteps().empty()) << c.name;
    }
}

TEST_F(SessionWindows, TheConversationStartsAtTheFirstStartNode) {
    struct Case {
        std::vector<int32_t> flagged;
        int32_t expectedNode;
    };
    // Nodes are 10..14. With {12, 14} flagged the first in node order, 12, wins; with none flagged
    // the first node, 10, is used; with only {14} flagged, 14 is used.
    const Case cases[] = {{{12, 14}, 12}, {{}, 10}, {{14}, 14}};
    for (const Case& c : cases) {
        freshWorld();
        testsupport::freshSession();
        session().view = view_;
        FerrowsGUI& gui = giveGui();
        // These stale values must be reset by the start, to 1.0 and 0.0.
        gui.conversationTop = 0.3f; // left over from an earlier talk
        gui.conversationScrollTarget = 0.5f;
        bot(0, 0.0f, 0.0f);
        session().playerId = 0;
        Actor* partner = talker(1, 2.0f, 5, c.flagged);
        session().startConversation(1);
        EXPECT_EQ(gui.dialogueNodeId, c.expectedNode);
        EXPECT_EQ(gui.conversationTop, 1.0f);
        EXPECT_EQ(gui.conversationScrollTarget, 0.0f);
        ASSERT_EQ(partner->conversationLog.size(), 1u); // the partner's first line
        EXPECT_EQ(partner->conversationLog[0].lineFlag, 0);
    }
}

TEST_F(SessionWindows, AConversationFreezesTheWorldAroundTheSpeakers) {
    Actor* partner = talker(1, 2.0f, 1, {});
    Actor* bystander = bot(2, -3.0f, 0.0f);
    Brain& brain = brainOf(partner);
    // The leader link and the look-at task both concern the player and are expected to be dropped;
    // the follow task targets bystander 2 and is expected to stay.
    brain.setLeader(0); // walks behind the player
    brain.addTask(TaskLookAtActor, player_, 0.0f, 0.0f, 0.0f, false);
    brain.addTask(TaskFollowActor, bystander, 0.0f, 0.0f, 0.0f, false);
    ASSERT_GE(brain.tasks.size(), 2u);
    session().useTargetId = 2;
    // The start must clear this flag and consume the pending left press, checked through
    // wasMousePressed below.
    session().dialogueAnimationsOff = 1;
    view_->leftDown = true;
    view_->leftPressed = true;

    session().startConversation(1);
    EXPECT_TRUE(session().isInConversation());
    EXPECT_EQ(session().conversationPartnerId, 1);
    EXPECT_EQ(session().partnerActorId, 1);
    EXPECT_EQ(session().useTargetId, -1);
    EXPECT_EQ(session().dialogueAnimationsOff, 0);
    EXPECT_EQ(brain.talkCooldown, 3.0f);
    // Only the follow task on someone else is left.
    ASSERT_EQ(brain.tasks.size(), 1u);
    EXPECT_EQ(brain.tasks[0].type, TaskFollowActor);
    EXPECT_EQ(brain.tasks[0].targetId, 2);
    EXPECT_FALSE(view_->wasMousePressed());
    EXPECT_TRUE(player_->body->IsAwake());
    EXPECT_TRUE(partner->body->IsAwake());
    // Only the two speakers stay awake; the bystander's body is put to sleep for the length of the
    // talk.
    EXPECT_FALSE(bystander->body->IsAwake());

    // While it runs the world does not step the actors.
    const float bystanderX = bystander->x;
    // At 5 units per second a stepped update of 0.1 s would move the bystander 0.5, so an
    // unchanged x shows the world was not stepped.
    bystander->setVelocity(5.0, 0.0);
    session().update(0.1f);
    EXPECT_EQ(bystander->x, bystanderX);

    // Two log entries let the end be shown to mark only the last one with conversationEnd.
    partner->conversationLog.resize(2);
    session().endConversation();
    EXPECT_FALSE(session().isInConversation());
    EXPECT_EQ(session().conversationPartnerId, -1);
    EXPECT_EQ(session().partnerActorId, -1);
    EXPECT_EQ(session().conversationPartner, -1);
    EXPECT_EQ(partner->conversationLog[0].conversationEnd, 0);
    EXPECT_EQ(partner->conversationLog[1].conversationEnd, 1);
    // Ending wakes the bodies that the start put to sleep.
    EXPECT_TRUE(bystander->body->IsAwake());
}

// The partner is removed and a physics step runs before the end; the only expectation is that the
// conversation flag is cleared.
TEST_F(SessionWindows, EndingAConversationWhosePartnerIsGoneIsSafe) {
    talker(1, 2.0f, 1, {});
    session().startConversation(1);
    world_->removeActorById(1);
    world_->updatePhysics(0.01f, true);
    session().endConversation();
    EXPECT_FALSE(session().isInConversation());
}

// Fixture for the name highlight: race 1 shows its name, the player's see radius is 3 with the
// mod's start value zeroed, item type 5 is a visible apple and type 6 is editor-only.
class NameHighlight : public SessionWindows {
public:
    void SetUp() override {
        SessionWindows::SetUp();
        walker().showName = true;
        // The radius is the player's seeobjects plus the mod's start value: a loaded mod's
        // start value (7) must not widen it.
        savedSeeObjectsStart_ = getModConfig().seeObjectsStart;
        getModConfig().seeObjectsStart = 0.0;
        player_->setVariable(27, 3.0); // seeobjects: radius 3
        addItemType(5, "Apple", "Apples");
        // Editor-only item types are expected never to get a highlight name.
        addItemType(6, "Marker", "Markers").onlyInEditor = true;
    }
    void TearDown() override {
        // The mod config is global, so its start value is put back for later tests.
        getModConfig().seeObjectsStart = savedSeeObjectsStart_;
        SessionWindows::TearDown();
    }
    Race& walker() { return raceTable[1]; }
    Actor* item(int32_t id, int32_t type, float x, float y) {
        Actor* a = placed(id, ActorItem, x, y);
        a->itemTypeId = type;
        a->itemCount = 1;
        return a;
    }
    // Names, times and opacities are reset between cases so that one case's text cannot satisfy
    // the next case's check.
    void clearNames() {
        for (Actor* a : world_->actors)
            if (a) {
                a->floatingText.clear();
                a->floatingTextTime = 0.0;
                a->floatingTextOpacity = 0.0;
            }
    }

private:
    double savedSeeObjectsStart_ = 0.0;
};

TEST_F(NameHighlight, IsOnWhenExactlyOneOfToggleAndHoldIsOn) {
    Actor* apple = item(3, 5, 1.0f, 0.0f);
    const int toggleKey = getOptions().keyBindings[kBindToggleHighlights];
    const int holdKey = getOptions().keyBindings[kBindHighlightItems];
    struct Case {
        const char* name;
        uint8_t toggled;
        bool pressToggle, hold;
        bool shown;
        uint8_t toggledAfter;
    };
    // Shown is toggled XOR held, taken after the toggle key flips the stored state: toggled 1 plus
    // hold gives 1 XOR 1, hidden, while a press on 1 gives 0 with no hold, hidden.
    const Case cases[] = {
        {"nothing", 0, false, false, false, 0},
        {"held", 0, false, true, true, 0},
        {"toggled on by the key", 0, true, false, true, 1},
        {"toggled and held: hidden", 1, false, true, false, 1},
        {"toggled off by the key", 1, true, false, false, 0},
    };
    for (const Case& c : cases) {
        clearNames();
        session().highlightToggled = c.toggled;
        if (c.pressToggle) view_->pressKeyForTests(toggleKey);
        hold(holdKey, c.hold);
        session().updateHighlight();
        EXPECT_EQ(!apple->floatingText.empty(), c.shown) << c.name;
        EXPECT_EQ(session().highlightToggled, c.toggledAfter) << c.name;
        // The hold is released and the input frame ended so that neither the held key nor the
        // toggle press carries into the next case.
        hold(holdKey, false);
        view_->endInputFrame();
    }
}

TEST_F(NameHighlight, NamesWhatIsNearAndVisibleAndFadesOverTheLastUnit) {
    Actor* near = item(3, 5, 1.0f, 0.0f);
    Actor* edgeIn = item(4, 5, 0.0f, 2.5f);   // R - 0.5
    Actor* edgeOut = item(5, 5, 0.0f, -3.5f); // R + 0.5
    Actor* far = item(6, 5, 4.5f, 0.0f);
    Actor* editorOnly = item(7, 6, -1.0f, 0.0f);
    // Only an object with a use script is named: the lever has one and the stone has none.
    Actor* lever = placed(8, ActorObject, 1.0f, 1.0f);
    lever->name = "Lever";
    MapScript use;
    use.activationType = kActivationUse;
    lever->mapScripts.push_back(use);
    Actor* stone = placed(9, ActorObject, -1.0f, 1.0f);
    stone->name = "Stone";
    Actor* stranger = bot(10, -2.0f, -1.0f);
    // A bot that follows the player is not named, while the stranger of race 1 shows the race
    // name.
    Actor* follower = bot(11, 2.0f, -1.0f);
    brainOf(follower).setLeader(0);
    Actor* behindWall = item(12, 5, -2.5f, 0.0f);
    // The wall at x = -2, from y -0.5 to 0.5, crosses the straight line from the origin to the
    // item at (-2.5, 0), so that item is not named although it is within the radius.
    addWall(-2.0f, -0.5f, -2.0f, 0.5f);

    session().highlightToggled = 1;
    session().updateHighlight();
    EXPECT_EQ(near->floatingText, "Apple");
    EXPECT_EQ(near->floatingTextOpacity, 1.0);
    EXPECT_NEAR(near->floatingTextTime, 0.1, 1e-6);
    EXPECT_NEAR(edgeIn->floatingTextOpacity, 0.5, 1e-6);
    EXPECT_EQ(edgeOut->floatingText, "Apple");
    EXPECT_EQ(edgeOut->floatingTextOpacity, 0.0);
    EXPECT_TRUE(far->floatingText.empty());
    EXPECT_TRUE(editorOnly->floatingText.empty());
    EXPECT_EQ(lever->floatingText, "Lever");
    EXPECT_TRUE(stone->floatingText.empty());
    EXPECT_EQ(stranger->floatingText, "Walker");
    EXPECT_TRUE(follower->floatingText.empty());
    EXPECT_TRUE(player_->floatingText.empty());
    EXPECT_TRUE(behindWall->floatingText.empty());
}

// With seeobjects at 0 the radius is 0, so even a toggled highlight names nothing.
TEST_F(NameHighlight, NothingWithoutARadius) {
    Actor* apple = item(3, 5, 1.0f, 0.0f);
    player_->setVariable(27, 0.0);
    session().highlightToggled = 1;
    session().updateHighlight();
    EXPECT_TRUE(apple->floatingText.empty());
}

// Both the use and the use-as-UI activation types count for the filter; an object without scripts
// and a null actor do not.
TEST_F(SessionWindows, TheUseScriptFilterAcceptsUseAndUseAsUIScripts) {
    Actor* plain = placed(3, ActorObject, 0.0f, 0.0f);
    Actor* usable = placed(4, ActorObject, 0.0f, 0.0f);
    MapScript ui;
    ui.activationType = kActivationUseAsUI;
    usable->mapScripts.push_back(ui);
    EXPECT_FALSE(SinglePlayer::hasUseScriptFilter(plain, nullptr));
    EXPECT_TRUE(SinglePlayer::hasUseScriptFilter(usable, nullptr));
    EXPECT_FALSE(SinglePlayer::hasUseScriptFilter(nullptr, nullptr));
}

} // namespace
