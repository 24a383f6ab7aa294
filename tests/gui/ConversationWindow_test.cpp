// The conversation window on the scripted view with a fixed seed: entering a node (its
// actions, a variant, macros, the partner's line), the replies offered (linked nodes two
// deep, conditions, numbers, "[Continue]", grey once chosen), choosing by click, number
// keys, number pad and Space, "[End conversation]", the log's layout, the portrait and
// its fallback, the measuring frame of a reopened log, the slide-up and a missing node.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GuiObjectFixture.h"
#include "engine/RandomGenerator.h"
#include "graphics/KeyCodes.h"
#include "graphics/ScrollBar.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptDispatch.h"
#include "support/SessionHelpers.h"

namespace guiobjecttest {
namespace {

constexpr int32_t kPartner = 5;
constexpr int32_t kRecordedAction = 1;   // a shipped action without parameters
constexpr int32_t kTestedCondition = 0;  // a shipped condition with one number parameter
constexpr int kSpaceKey = 0x20;
constexpr uint32_t kConvReplyRed = 0xffff353cu;
constexpr uint32_t kConvReplyGrey = 0xff787878u;

struct ConvText {
    std::string text;
    uint32_t colour = 0;
    float x = 0.0f, y = 0.0f;
    int font = 0;
};

// A script whose one action is the recorded action.
MapScript convActionScript() {
    MapScript script;
    ScriptComponent action;
    action.definitionId = kRecordedAction;
    script.actions.push_back(action);
    return script;
}

// A script whose one condition holds when `holds`.
MapScript convConditionScript(bool holds) {
    MapScript script;
    ScriptComponent condition;
    condition.definitionId = kTestedCondition;
    condition.parameters.push_back(StoredScriptParameter{0, holds ? "1" : "0"});
    script.conditionGroups.push_back(ScriptConditionGroup{{condition}});
    return script;
}

class ConversationWindow : public GuiObjectFixture {
protected:
    void SetUp() override {
        GuiObjectFixture::SetUp();
        if (HasFatalFailure()) return;
        testsupport::freshSession();
        SinglePlayer& s = getSinglePlayer();
        s.view = view.get();
        s.playerId = kPlayerId;
        player->setName("Hero");
        oldExeFolder_ = getModConfig().exeFolder;
        getModConfig().exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
        getScriptDefinitions().load();
        setScriptActionHandler(kRecordedAction, [this](const ScriptCall& call) {
            actions.push_back(std::to_string(call.target.id) + " by " +
                              std::to_string(call.caller ? call.caller->id : -1));
        });
        setScriptConditionHandler(kTestedCondition, [](const ScriptCall& call) {
            return !call.parameters.empty() && call.parameters[0].number > 0.0;
        });
        partner = world->createActorInSlot(kPartner, ActorBot);
        partner->setName("Marl");
        s.inConversation = 1;
        s.conversationPartnerId = kPartner;
        seedRandom(7);
    }

    void TearDown() override {
        clearScriptHandlers();
        getModConfig().exeFolder = oldExeFolder_;
        getScriptDefinitions().load();
        testsupport::freshSession();
        GuiObjectFixture::TearDown();
    }

    DialogueNode& node(int32_t id, const std::string& text, std::vector<int32_t> replies = {}, int32_t link = -1) {
        DialogueNode n;
        n.id = id;
        n.text = text;
        n.replyIds = std::move(replies);
        n.lastNumber = link;
        partner->dialogue.push_back(n);
        return partner->dialogue.back();
    }
    DialogueNode& at(int32_t id) { return *partner->getDialogueNode(id); }
    std::vector<ConversationLogEntry>& log() { return partner->conversationLog; }

    void start(int32_t nodeId) {
        gui->resetConversation();
        gui->enterDialogueNode(nodeId, kPartner, log());
    }

    // One frame of the window: the input set up by `input` (keys, mouse), then the window;
    // the texts it queued are kept.
    void windowFrame(const std::function<void()>& input = nullptr, float seconds = 0.02f) {
        view->pumpMessages();
        if (input) input();
        clearFrame();
        gui->renderConversation(kPartner, seconds, log());
        commands = layer(0);
        texts.clear();
        for (const GuiDrawCommand& c : commands)
            if (c.kind == GuiDrawKind::Text)
                texts.push_back(ConvText{c.text, c.outlineColor, c.points[0].x, c.points[0].y, c.font});
        view->endInputFrame();
    }
    const ConvText* findText(const std::string& text) const {
        for (const ConvText& t : texts)
            if (t.text == text) return &t;
        return nullptr;
    }
    bool talking() const { return getSinglePlayer().inConversation != 0; }
    float pxW(float n) const { return n / 1024.0f; }
    float pxH(float n) const { return n / 768.0f; }
    // The panel picture's golden edge with its shadow: its top 7 rows of 256, the picture
    // drawn a screen height (and a pixel) tall. The log's text starts below it.
    float edge() const { return 7.0f / 256.0f * (1.0f + 1.0f / 768.0f); }

    Actor* partner = nullptr;
    std::vector<std::string> actions;
    std::vector<GuiDrawCommand> commands;
    std::vector<ConvText> texts;
    std::string oldExeFolder_;
};

TEST_F(ConversationWindow, EnteringANodeRunsItsActionsAndLogsOneVariant) {
    DialogueNode& greeting = node(0, "Hail, #player/ I am #npc/Go away");
    greeting.scripts.push_back(convActionScript());
    greeting.scripts.push_back(convActionScript());
    start(0);
    EXPECT_EQ(actions, (std::vector<std::string>{"5 by 0", "5 by 0"})); // on the partner, the player calling
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].speakerName, "Marl");
    EXPECT_EQ(log()[0].lineFlag, 0);
    EXPECT_EQ(log()[0].lineValue, 0.0f);
    EXPECT_EQ(log()[0].conversationEnd, 0);
    EXPECT_EQ(gui->dialogueNodeId, 0);

    // Each variant about a third of the time, untrimmed, macros expanded.
    std::map<std::string, int> seen;
    for (int i = 0; i < 600; ++i) {
        gui->enterDialogueNode(0, kPartner, log());
        ++seen[log().back().text];
    }
    EXPECT_EQ(seen.size(), 3u);
    for (const std::string& variant : {std::string("Hail, Hero"), std::string(" I am Marl"), std::string("Go away")}) {
        EXPECT_GT(seen[variant], 150) << variant;
        EXPECT_LT(seen[variant], 250) << variant;
    }

    // An empty text logs an empty line; a missing node logs nothing.
    node(1, "");
    gui->enterDialogueNode(1, kPartner, log());
    EXPECT_EQ(log().back().text, "");
    const size_t before = log().size();
    gui->enterDialogueNode(77, kPartner, log());
    EXPECT_EQ(log().size(), before);
    EXPECT_EQ(gui->dialogueNodeId, 77);
}

TEST_F(ConversationWindow, RepliesOfLinkedNodesTwoDeepFilteredAndNumbered) {
    node(0, "Well?", {1, 2, 99}, 3);  // 99 names no node
    node(1, "", {20});                 // offered as "[Continue]"
    node(2, "Hidden").scripts.push_back(convConditionScript(false));
    node(3, "", {4}, 6);
    node(4, "From the link").scripts.push_back(convConditionScript(true));
    node(6, "", {7}, 8);
    node(7, "Two deep", {20});
    node(8, "", {9});
    node(9, "Three deep");
    node(20, "Fine.", {1});
    at(7).secondFlag = 1;  // chosen before: grey
    start(0);
    windowFrame(); // the first frame of a one-line log lays out and draws
    EXPECT_EQ(gui->replyIds, (std::vector<int32_t>{1, 4, 7}));
    for (const char* number : {"1:", "2:", "3:"}) EXPECT_NE(findText(number), nullptr) << number;
    EXPECT_EQ(findText("4:"), nullptr);
    const ConvText* cont = findText("[Continue]");
    const ConvText* linked = findText("From the link");
    const ConvText* grey = findText("Two deep");
    ASSERT_TRUE(cont && linked && grey);
    EXPECT_EQ(cont->colour, kConvReplyRed);
    EXPECT_EQ(grey->colour, kConvReplyGrey);
    EXPECT_EQ(findText("Hidden"), nullptr);
    EXPECT_EQ(findText("Three deep"), nullptr);
    EXPECT_EQ(findText("[End conversation]"), nullptr);
    // Numbers end at the reply column, the texts follow 5 px on, one below the other.
    const ConvText* one = findText("1:");
    EXPECT_NEAR(one->x + view->getTextWidth("1:", kDisplayFont), 0.1f + pxW(10.0f), 1e-5f);
    EXPECT_NEAR(cont->x, 0.1f + pxW(15.0f), 1e-5f);
    EXPECT_LT(cont->y, linked->y);
    EXPECT_LT(linked->y, grey->y);
    EXPECT_EQ(one->y, cont->y);
}

// Node 0 offers "Yes" (on to node 3, which goes on) and "No" (on to node 4, which has
// nothing more to say): "No" ends the talk, so Space takes it.
class ConversationChoice : public ConversationWindow {
protected:
    void SetUp() override {
        ConversationWindow::SetUp();
        if (HasFatalFailure()) return;
        node(0, "Will you help?", {1, 2});
        node(1, "Yes", {3});
        node(2, "No", {4});
        node(3, "Good.", {5});
        node(4, "Pity.");
        node(5, "Bye", {});
        start(0);
        windowFrame();
        ASSERT_EQ(gui->replyIds, (std::vector<int32_t>{1, 2}));
    }
};

TEST_F(ConversationChoice, ChoosingByClickNumberKeyNumpadAndSpace) {
    const ConvText* yes = findText("Yes");
    ASSERT_NE(yes, nullptr);
    const int yesX = static_cast<int>((yes->x + 0.005f) * 1024), yesY = static_cast<int>((yes->y + 0.005f) * 768);
    struct Case {
        const char* name;
        std::function<void()> input;
        int32_t expectedNode;
        const char* said;
        const char* answer;
    };
    const Case cases[] = {
        {"click", [&] { view->setMouseForTests(yesX, yesY); view->leftDown = view->leftPressed = true; }, 3,
         "Yes", "Good."},
        {"key 2", [&] { view->pressKeyForTests('2'); }, 4, "No", "Pity."},
        {"numpad 1", [&] { view->pressKeyForTests(0x61); }, 3, "Yes", "Good."},
        {"space takes the reply that ends", [&] { view->pressKeyForTests(kSpaceKey); }, 4, "No", "Pity."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log().resize(1);
        at(1).secondFlag = at(2).secondFlag = 0;
        gui->resetConversation();
        gui->dialogueNodeId = 0;
        windowFrame(c.input);
        EXPECT_EQ(gui->dialogueNodeId, c.expectedNode);
        ASSERT_EQ(log().size(), 3u);
        EXPECT_EQ(log()[1].text, c.said);
        EXPECT_EQ(log()[1].lineFlag, 1);
        EXPECT_EQ(log()[1].speakerName, "");
        EXPECT_EQ(log()[2].text, c.answer);
        EXPECT_EQ(at(c.expectedNode == 3 ? 1 : 2).secondFlag, 1);
        EXPECT_TRUE(talking());
        EXPECT_FALSE(view->isKeyPressed(kSpaceKey)); // every key cleared
        // The new lines start at the top of the text area.
        EXPECT_EQ(conversationScroll, gui->conversationScrollTarget);
        EXPECT_GT(gui->conversationScrollTarget, 0.0f);
    }
    // The reply chosen last ("No") is grey from now on, the other stays red (the mouse
    // away from both, which would make them white).
    view->setMouseForTests(0, 0);
    log().resize(1);
    gui->resetConversation();
    gui->dialogueNodeId = 0;
    windowFrame();
    ASSERT_TRUE(findText("Yes") && findText("No"));
    EXPECT_EQ(findText("No")->colour, kConvReplyGrey);
    EXPECT_EQ(findText("Yes")->colour, kConvReplyRed);
}

TEST_F(ConversationChoice, SpaceTakesTheLastReplyWhenNoneEnds) {
    at(2).replyIds = {3};
    windowFrame([&] { view->pressKeyForTests(kSpaceKey); });
    ASSERT_EQ(log().size(), 3u);
    EXPECT_EQ(log()[1].text, "No");
}

TEST_F(ConversationChoice, TheAnswerWithoutRepliesLeavesOnlyEndConversation) {
    windowFrame([&] { view->pressKeyForTests('2'); });
    windowFrame();
    EXPECT_TRUE(gui->replyIds.empty());
    EXPECT_NE(findText("[End conversation]"), nullptr);
    EXPECT_NE(findText("Pity."), nullptr);
    EXPECT_TRUE(talking());
}

TEST_F(ConversationChoice, AReplyLeadingNowhereEndsTheTalk) {
    struct Case {
        const char* name;
        std::vector<int32_t> replies;
    };
    const Case cases[] = {{"no replies", {}}, {"its answer names no node", {55}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getSinglePlayer().inConversation = 1;
        getSinglePlayer().conversationPartnerId = kPartner;
        log().resize(1);
        log()[0].conversationEnd = 0;
        gui->dialogueNodeId = 0;
        at(1).replyIds = c.replies;
        windowFrame();
        ASSERT_TRUE(gui->conversationScrollBar != nullptr);
        windowFrame([&] { view->pressKeyForTests('1'); });
        EXPECT_FALSE(talking());
        ASSERT_EQ(log().size(), 2u);
        EXPECT_EQ(log()[1].text, "Yes");
        EXPECT_EQ(log()[1].conversationEnd, 1); // the session's end marks the last line
        EXPECT_TRUE(gui->conversationScrollBar == nullptr);
    }
}

// Reply n answers key '1' + n - 1 and number pad 1 + n - 1: the tenth answers only the
// number pad's multiply key (0x6A), the code after '9' being no key at all.
TEST_F(ConversationWindow, NumberKeysReachNineRepliesAndTheNumberPadTen) {
    std::vector<int32_t> replies;
    for (int32_t i = 1; i <= 10; ++i) {
        replies.push_back(i);
        node(i, "Reply " + std::to_string(i), {20});
    }
    node(0, "Pick one.", replies);
    node(20, "Noted.", {1});
    struct Case {
        int key;
        int32_t chosen;  // 0: none
    };
    const Case cases[] = {{'1', 1}, {'9', 9}, {0x61 + 8, 9}, {0x6A, 10}, {'0', 0}, {0x60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        log().clear();
        for (int32_t i = 1; i <= 10; ++i) at(i).secondFlag = 0;
        start(0);
        windowFrame();
        ASSERT_EQ(gui->replyIds.size(), 10u);
        EXPECT_NE(findText("10:"), nullptr);
        windowFrame([&] { view->pressKeyForTests(c.key); });
        if (c.chosen == 0) {
            EXPECT_EQ(log().size(), 1u);
            EXPECT_EQ(gui->dialogueNodeId, 0);
        } else {
            ASSERT_EQ(log().size(), 3u);
            EXPECT_EQ(log()[1].text, "Reply " + std::to_string(c.chosen));
            EXPECT_EQ(at(c.chosen).secondFlag, 1);
        }
    }
}

TEST_F(ConversationWindow, EndConversationByClickSpaceEnterAndEsc) {
    node(0, "Leave me be.");
    const int buttonX = 512, buttonY = static_cast<int>(0.925f * 768);
    struct Case {
        const char* name;
        std::function<void()> input;
    };
    const Case cases[] = {
        {"click", [&] { view->setMouseForTests(buttonX, buttonY); view->leftDown = view->leftPressed = true; }},
        {"space", [&] { view->pressKeyForTests(kSpaceKey); }},
        {"enter", [&] { view->pressKeyForTests(keys::kEnter); }},
        {"esc", [&] { view->pressKeyForTests(keys::kEscape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getSinglePlayer().inConversation = 1;
        getSinglePlayer().conversationPartnerId = kPartner;
        log().clear();
        start(0);
        windowFrame();
        const ConvText* button = findText("[End conversation]");
        ASSERT_NE(button, nullptr);
        EXPECT_NEAR(button->x, 0.5f, 1e-5f);
        EXPECT_TRUE(talking());
        windowFrame(c.input);
        EXPECT_FALSE(talking());
        EXPECT_FALSE(view->isKeyPressed(keys::kEscape)); // Esc does not reach the menu
    }
}

TEST_F(ConversationWindow, LogLayoutFontsColoursQuotesBreaksAndWrap) {
    node(0, "He said \"go right now\" and left\\nNext part", {1});
    node(1, "I will", {2});
    node(2, "Fine.");
    start(0);
    windowFrame();
    const ConvText* label = findText("Marl - ");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->colour, 0xff669ac9u);
    EXPECT_EQ(label->font, kDisplayFont);
    EXPECT_NEAR(label->x, 0.1f, 1e-6f);
    // A one-line log starts 5 + 32 px below the panel's edge.
    EXPECT_NEAR(label->y, gui->conversationTop + edge() + pxH(37.0f), 1e-5f);
    const std::map<std::string, uint32_t> colours{{"He", 0xfff8c951u},     {"said", 0xfff8c951u},
                                                  {"\"go", 0xffd5d5bcu},   {"right", 0xffd5d5bcu},
                                                  {"now\"", 0xffd5d5bcu},  {"and", 0xfff8c951u},
                                                  {"left", 0xfff8c951u},   {"Next", 0xfff8c951u}};
    for (const auto& [word, colour] : colours) {
        const ConvText* t = findText(word);
        ASSERT_NE(t, nullptr) << word;
        EXPECT_EQ(t->colour, colour) << word;
    }
    // The first word 10 screen pixels after the label; the next paragraph at the column.
    EXPECT_NEAR(findText("He")->x, 0.1f + view->getTextWidth("Marl - ", kDisplayFont) + pxW(10.0f), 1e-5f);
    EXPECT_EQ(findText("He")->y, label->y);
    EXPECT_NEAR(findText("Next")->x, 0.1f, 1e-6f);
    EXPECT_NEAR(findText("Next")->y, label->y + view->getFontHeight(kDisplayFont), 1e-5f);
    EXPECT_NEAR(log()[0].lineValue, 2.0f * view->getFontHeight(kDisplayFont), 1e-6f);

    // The player's reply: font 3, its own colours and the player's name.
    windowFrame([&] { view->pressKeyForTests('1'); });
    windowFrame();
    const ConvText* mine = findText("Hero - ");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->font, 3);
    // The line just said stands at the top of the text, 5 px below the panel's golden edge,
    // not on it.
    EXPECT_NEAR(mine->y, gui->conversationTop + edge() + pxH(5.0f), 1e-4f);
    // A light red that keeps 3:1 to the log's dark brown panel (about (89, 66, 41)).
    EXPECT_GE(guilayout::contrastRatio(mine->colour, 0xFF594229u), 3.0);
    EXPECT_GT((mine->colour >> 16) & 0xFF, (mine->colour >> 8) & 0xFF) << "still red";
    ASSERT_NE(findText("will"), nullptr);
    EXPECT_EQ(findText("will")->colour, 0xfff8c951u);

    // A long paragraph wraps with a 20 px indent and keeps within the limit.
    std::string longText;
    for (int i = 0; i < 60; ++i) longText += "word" + std::to_string(i) + " ";
    node(3, longText);
    log().clear();
    start(3);
    windowFrame();
    float lowest = 0.0f;
    int wrapped = 0;
    for (const ConvText& t : texts) {
        if (t.text.rfind("word", 0) != 0) continue;
        EXPECT_LE(t.x + view->getTextWidth(t.text, kDisplayFont), 900.0f / 1024.0f + 1e-5f) << t.text;
        if (t.y > findText("Marl - ")->y) {
            if (t.y > lowest) {
                lowest = t.y;
                ++wrapped;
                EXPECT_NEAR(t.x, 0.1f + pxW(20.0f), 1e-5f) << t.text;
            }
        }
    }
    EXPECT_GE(wrapped, 1);
}

TEST_F(ConversationWindow, PortraitAndItsFallback) {
    node(0, "Hello.");
    writeContent("portraits/marl.png", testsupport::solidPng(8, 8, 200, 100, 50, 255));
    struct Case {
        const char* name;
        std::string portrait;
    };
    const Case cases[] = {{"present", "portraits/marl.png"}, {"missing file", "portraits/nobody.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        partner->setPortrait(c.portrait);
        log().clear();
        start(0);
        windowFrame();
        EXPECT_EQ(gui->portraitPath, c.portrait);
        ASSERT_NE(gui->portraitTexture, nullptr);
        const GuiDrawCommand* quad = nullptr;
        for (const GuiDrawCommand& cmd : commands)
            if (cmd.kind == GuiDrawKind::Vertices) quad = &cmd;
        ASSERT_NE(quad, nullptr);
        EXPECT_EQ(quad->texture, gui->portraitTexture);
        EXPECT_FLOAT_EQ(quad->vertices[0].x, 15.0f);
        EXPECT_FLOAT_EQ(quad->vertices[1].x, 150.0f);
        EXPECT_FLOAT_EQ(quad->vertices[0].y, (1.0f - gui->conversationTop) * 768.0f - 40.0f);
        EXPECT_FLOAT_EQ(quad->vertices[0].y - quad->vertices[2].y, 211.5f);
        EXPECT_FLOAT_EQ(quad->vertices[0].v, 0.21484375f);
        EXPECT_FLOAT_EQ(quad->vertices[3].v, 1.0f);
        ASSERT_NE(findText("Marl - "), nullptr);
        EXPECT_NEAR(findText("Marl - ")->x, pxW(170.0f), 1e-6f); // the column after the portrait
        gui->endConversation();
        EXPECT_EQ(gui->portraitTexture, nullptr);
        EXPECT_TRUE(gui->portraitPath.empty());
    }
    // The missing file's record falls back to the default portrait.
    bool fallbackKnown = false;
    for (const auto& entry : view->textures)
        if (const auto& key = entry.first; key.first.find("nobody.png") != std::string::npos) fallbackKnown = key.second.find("portraits/default.jpg") != std::string::npos;
    EXPECT_TRUE(fallbackKnown);
}

TEST_F(ConversationWindow, AMissingShownNodeEndsTheTalkNextFrame) {
    node(0, "Hm.", {1});
    node(1, "Ok");
    start(0);
    windowFrame();
    EXPECT_TRUE(talking());
    partner->dialogue.erase(partner->dialogue.begin()); // a script removed the shown node
    windowFrame();
    EXPECT_FALSE(talking());
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(gui->conversationScrollBar == nullptr);
}

TEST_F(ConversationWindow, AReopenedLogIsMeasuredFirstThenShowsTheNewestLineAtTheTop) {
    node(0, "Back again?", {1});
    node(1, "Yes");
    for (const char* earlier : {"First words.", "More words.", "Last words."}) {
        ConversationLogEntry line;
        line.text = earlier;
        line.speakerName = "Marl";
        log().push_back(line);
    }
    log().back().conversationEnd = 1;
    start(0);
    ASSERT_EQ(log().size(), 4u);
    windowFrame();
    EXPECT_EQ(findText("Marl - "), nullptr); // the measuring frame draws no log text
    EXPECT_EQ(findText("Back"), nullptr);
    EXPECT_GT(gui->conversationScrollTarget, 0.0f);
    EXPECT_EQ(conversationScroll, gui->conversationScrollTarget);
    windowFrame();
    const ConvText* newest = findText("Back");
    ASSERT_NE(newest, nullptr);
    // After the 32 px gap that follows a closed conversation.
    EXPECT_NEAR(newest->y, gui->conversationTop + edge() + pxH(5.0f + 32.0f), 1e-4f);
    EXPECT_EQ(findText("First"), nullptr); // scrolled above the panel

    // Another font scale lays the log out again first, drawing none of it.
    gui->conversationFontScale = 0.5f;
    windowFrame();
    EXPECT_EQ(findText("Back"), nullptr);
    EXPECT_EQ(gui->conversationFontScale, view->getFontScale());
    windowFrame();
    EXPECT_NE(findText("Back"), nullptr);
}

TEST_F(ConversationWindow, ThePanelStartsFourteenLinesHighAndSlidesUpAsTheTalkGrows) {
    node(0, "Short.", {1});
    node(1, "Ok");
    start(0);
    windowFrame();
    const float minimumTop = 1.0f - 14.0f * view->getFontHeight(kDisplayFont);
    EXPECT_FLOAT_EQ(gui->conversationTop, minimumTop);
    ASSERT_TRUE(gui->conversationScrollBar != nullptr);

    std::string many;
    for (int i = 0; i < 30; ++i) many += "line\\n";
    node(2, many + "end", {1});
    log().clear();
    start(2);
    windowFrame();
    const float before = gui->conversationTop;
    windowFrame(nullptr, 0.1f);
    EXPECT_LT(gui->conversationTop, before);
    EXPECT_GE(gui->conversationTop, 0.0f);
    const ScrollBar& bar = *gui->conversationScrollBar;
    EXPECT_NEAR(bar.y1, gui->conversationTop + (bar.x2 - bar.x1) * view->getAspect(), 1e-5);
    // Scrolled away from the newest lines: the panel stays.
    gui->conversationScrollTarget = 0.5f;
    conversationScroll = 0.1f;
    const float held = gui->conversationTop;
    windowFrame(nullptr, 0.1f);
    EXPECT_EQ(gui->conversationTop, held);
    // The wheel scrolls 0.06 a notch toward the top.
    windowFrame([&] { view->wheel = 1.0f; });
    EXPECT_NEAR(conversationScroll, 0.04f, 1e-3f);
}

} // namespace
} // namespace guiobjecttest
