// The conversation window: the partner's portrait, the running log of the talk and the
// player's numbered replies over a panel at the bottom of the screen.
//
// The dialogue lives on the partner actor: its nodes (text with "/" variants, scripts,
// reply ids, the chosen mark and a link to another node whose replies are offered too)
// and its conversation log, which outlives the talk so that a later talk shows the earlier
// lines above a gap. This window keeps only the node shown, the scroll state and the
// panel's top edge; the partner and the player are looked up by id every frame.
//
// Layout: lengths are pixels at font scale 1 unless called screen pixels. A line whose
// height is known and that lies outside the panel costs no text layout. A reopened log is
// first measured in a frame that draws none of it, so that the newest line can stand at
// the top of the text area from the next frame on. The panel starts 14 display-font lines
// high and slides up while the newest text reaches below the screen's bottom margin.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorMapScripts.h"
#include "actor/ActorRecords.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "graphics/KeyCodes.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

float conversationScroll = 0.0f;

namespace conversationwindow {
namespace {

constexpr int kPlayerFont = 3;
constexpr int kPartnerFont = kDisplayFont;
constexpr uint32_t kPlayerNameColour = 0xffff7a7fu;  // light enough to read on the log's dark panel
constexpr uint32_t kPlayerSpeechColour = 0xffff353cu;
constexpr uint32_t kPartnerNameColour = 0xff669ac9u;
constexpr uint32_t kPartnerSpeechColour = 0xffd5d5bcu;
constexpr uint32_t kNarrationColour = 0xfff8c951u;
constexpr uint32_t kReplyNumberColour = 0xffaaaaaau;
constexpr uint32_t kReplyColour = 0xffff353cu;
constexpr uint32_t kChosenReplyColour = 0xff787878u;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kEndButtonFill = 0xb4000000u;
constexpr int kSpace = 0x20;
constexpr int kDigitOne = '1';
constexpr int kNumpadOne = 0x61;
constexpr float kScrollUnits = 10000.0f;  // scroll bar positions per screen height
constexpr float kGapPx = 32.0f;           // before a new talk and before a partner's second line
// The panel picture's golden edge and the shadow under it: its top 7 rows of 256. The log's
// text starts below them, so no line is drawn on the edge.
constexpr float kPanelEdgeShare = 7.0f / 256.0f;
constexpr const char* kDefaultPortrait = "graphics/portraits/default.jpg";

float widthPixels(const View& view) { return static_cast<float>(std::max(1, view.width())); }
float heightPixels(const View& view) { return static_cast<float>(std::max(1, view.height())); }

DialogueNode* findNode(Actor& owner, int32_t id) { return owner.getDialogueNode(id); }

// The node's linked node when the link names an existing node.
DialogueNode* linkedNodeOf(Actor& owner, const DialogueNode& node) {
    return node.lastNumber == -1 ? nullptr : findNode(owner, node.lastNumber);
}

// Choosing this reply ends the talk: it leads nowhere (no replies of its own, or its
// answer does not exist), or its answer has neither replies nor a linked node.
bool replyEndsConversation(Actor& owner, const DialogueNode& reply) {
    if (reply.replyIds.empty()) return true;
    DialogueNode* answer = findNode(owner, reply.replyIds.front());
    if (!answer) return true;
    return answer->replyIds.empty() && !linkedNodeOf(owner, *answer);
}

} // namespace
} // namespace conversationwindow

void FerrowsGUI::resetConversation() {
    conversationScroll = 0.0f;
    conversationScrollTarget = 0.0f;
    conversationTop = 1.0f;
}

void FerrowsGUI::enterDialogueNode(int32_t nodeId, int32_t partnerId, std::vector<ConversationLogEntry>& conversationLog) {
    World* world = currentWorld;
    Actor* player = world ? world->getActor(getSinglePlayer().getPlayerId()) : nullptr;
    Actor* partner = world ? world->getActor(partnerId) : nullptr;
    dialogueNodeId = nodeId;
    if (!partner) return;

    // The node's actions may change the dialogue itself: run them from a copy.
    if (const DialogueNode* node = conversationwindow::findNode(*partner, nodeId)) {
        const std::vector<MapScript> scripts = node->scripts;
        for (const MapScript& script : scripts) {
            partner->queueMapScriptActions(script, player, true, true);
            partner->runScripts(0.0f, -1);
        }
    }

    const DialogueNode* node = conversationwindow::findNode(*partner, dialogueNodeId);
    if (!node) return;  // the next frame ends the talk
    std::string text = node->text;
    std::vector<std::string> variants;
    splitString(variants, text, "/");
    if (!variants.empty()) text = variants[randomInt(0, static_cast<uint32_t>(variants.size()))];

    ConversationLogEntry line;
    line.text = expandTextMacros(text, partner);
    line.speakerName = partner->getDisplayName(true);
    line.lineFlag = 0;
    line.lineValue = 0.0f;
    line.conversationEnd = 0;
    conversationLog.push_back(std::move(line));
}

namespace conversationwindow {
namespace {

// What the window's steps share within one frame.
struct ConversationFrame {
    float W = 1.0f, H = 1.0f;  // the screen in pixels
    float scale = 1.0f;        // the font scale
    float column = 0.1f;       // the log's and the replies' left edge (right of a portrait)
    bool relayout = false;     // the font scale changed: every line is laid out again
    bool measuring = false;    // the log is measured without drawing this frame
    float gap = 0.0f;          // before a new talk and before a partner's second line
    float y = 0.0f;            // the top of the next line
    float contentHeight = 0.0f;
    float across(float px) const { return px * scale / W; }
    float down(float px) const { return px * scale / H; }
};

// The panel's background, from one screen pixel left of the screen down past its bottom,
// and the partner's portrait (its picture's top 55/256 left out), which moves the column.
void drawConversationPanel(FerrowsGUI& gui, View& v, ConversationFrame& cf, const Actor& partner) {
    const float W = cf.W, H = cf.H, scale = cf.scale;
    v.drawImageRect(-1.0f / W, gui.conversationTop, 1.0f, gui.conversationTop + 1.0f + 1.0f / H,
                    gui.texture(GuiTexture::DialogueBack), kWhite, 1.0f, nullptr, false);
    const std::string portrait = partner.getPortrait();
    if (portrait.empty()) return;
    cf.column = cf.across(170.0f);
    if (portrait != gui.portraitPath) {
        if (gui.portraitTexture) gui.portraitTexture->release();
        gui.portraitPath = portrait;
        gui.portraitTexture = v.lookForTexture(portrait, false, kDefaultPortrait);
    }
    const float left = 15.0f * scale, right = 150.0f * scale;
    const float top = (1.0f - gui.conversationTop) * H - 40.0f * scale;
    const float bottom = top - 211.5f * scale;
    const float vTop = 55.0f / 256.0f;
    GuiVertex quad[4];
    quad[0] = GuiVertex{left, top, 0.0f, kWhite, 0.0f, vTop};
    quad[1] = GuiVertex{right, top, 0.0f, kWhite, 1.0f, vTop};
    quad[2] = GuiVertex{left, bottom, 0.0f, kWhite, 0.0f, 1.0f};
    quad[3] = GuiVertex{right, bottom, 0.0f, kWhite, 1.0f, 1.0f};
    v.drawQuad(gui.portraitTexture, quad);
}

// The scroll bar (positions in ten-thousandths of the screen height) made or brought up to
// date, then the wheel's scroll, kept within the log.
void updateConversationScroll(FerrowsGUI& gui, View& v, const ConversationFrame& cf) {
    const float visible = 1.0f - gui.conversationTop;
    if (!gui.conversationScrollBar) {
        gui.conversationScrollBar = std::make_unique<ScrollBar>(
            &v, false, static_cast<int>(std::lround(conversationScroll * kScrollUnits)),
            static_cast<int>(std::lround(visible * kScrollUnits)), 0,
            static_cast<int>(std::lround((gui.conversationScrollTarget + visible) * kScrollUnits)),
            1.0 - 25.0 * cf.scale / cf.W, gui.conversationTop, 1.0, 1.0,
            [](int position) { conversationScroll = static_cast<float>(position) / kScrollUnits; });
        v.addScrollBar(gui.conversationScrollBar.get(), 2);
    }
    gui.conversationScrollBar->setRange(
        static_cast<int>(std::lround((gui.conversationScrollTarget + visible) * kScrollUnits)), 0,
        static_cast<int>(std::lround(conversationScroll * kScrollUnits)),
        static_cast<int>(std::lround(visible * kScrollUnits)));
    if (v.inputEnabled) conversationScroll -= 0.06f * v.wheel;
    v.wheel = 0.0f;
    conversationScroll = std::clamp(conversationScroll, 0.0f, gui.conversationScrollTarget + 0.001f);
}

// One log line's words after its label, wrapped at the limit (a wrapped line indented 20
// px), quoted speech in the speaker's colour and the rest as narration; only the text lines
// below the panel's edge (textTop) are drawn. Answers the number of text lines.
int drawLogLineWords(View& v, const ConversationFrame& cf, float top, float textTop, float labelRight,
                     const std::string& text, int font, uint32_t speechColour) {
    const float wrapLimit = std::min(0.9f * cf.W, 900.0f * cf.scale) / cf.W;
    const float textLineHeight = v.getFontHeight(font);
    const float blank = v.getTextWidth(" ", font);
    std::vector<std::string> paragraphs, words;
    splitString(paragraphs, replaceAll(text, "\\n", "\n"), "\n");
    int textLines = 1;
    float lineTop = top;
    float x = labelRight;
    bool quoting = false;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0) {
            ++textLines;
            lineTop += textLineHeight;
            x = cf.column;
        }
        words.clear();
        splitString(words, paragraphs[p], " ");
        bool lineStart = true;
        for (const std::string& word : words) {
            const float wordWidth = v.getTextWidth(word, font);
            float wordX = lineStart ? x : x + blank;
            // A word alone on its text line stays there however wide it is.
            if (!lineStart && wordX + wordWidth > wrapLimit) {
                ++textLines;
                lineTop += textLineHeight;
                wordX = cf.column + cf.across(20.0f);
            }
            if (!word.empty() && word.front() == '"') quoting = true;
            if (!cf.measuring && !word.empty() && lineTop >= textTop)
                v.drawText(wordX, lineTop, word, font, false, false, quoting ? speechColour : kNarrationColour, 0);
            if (!word.empty() && word.back() == '"') quoting = false;
            x = wordX + wordWidth;
            lineStart = false;
        }
    }
    return textLines;
}

// One log line at the frame's y: the speaker's label and the words; its height is kept in
// the line.
void drawLogLine(View& v, const ConversationFrame& cf, float textTop, const Actor* player,
                 ConversationLogEntry& line) {
    const bool fromPlayer = line.lineFlag != 0;
    const int font = fromPlayer ? kPlayerFont : kPartnerFont;
    const std::string name = fromPlayer ? (player ? player->getDisplayName(true) : std::string()) : line.speakerName;
    const std::string label = name + " - ";
    if (!cf.measuring && cf.y >= textTop)
        v.drawText(cf.column, cf.y, label, font, false, false, fromPlayer ? kPlayerNameColour : kPartnerNameColour, 0);
    const float labelRight = cf.column + v.getTextWidth(label, font) + 10.0f / cf.W;
    const int textLines = drawLogLineWords(v, cf, cf.y, textTop, labelRight, line.text, font,
                                           fromPlayer ? kPlayerSpeechColour : kPartnerSpeechColour);
    line.lineValue = static_cast<float>(textLines) * v.getFontHeight(font);
}

// The log from the scrolled top: a gap after an ended talk and before a partner's second
// line in a row; a line of known height outside the panel is only stepped over. While
// measuring, the scroll follows the log so its newest line stands at the top.
void layOutConversationLog(FerrowsGUI& gui, View& v, ConversationFrame& cf, const Actor* player,
                           std::vector<ConversationLogEntry>& conversationLog) {
    const float lineGap = cf.down(15.0f);
    // The text area's top: below the panel picture's edge (drawn 1 + 1 px screen heights tall).
    const float textTop = gui.conversationTop + kPanelEdgeShare * (1.0f + 1.0f / cf.H);
    cf.y = textTop + cf.down(5.0f) - conversationScroll + (conversationLog.size() == 1 ? cf.gap : 0.0f);
    cf.contentHeight = 0.0f;
    for (size_t i = 0; i < conversationLog.size(); ++i) {
        ConversationLogEntry& line = conversationLog[i];
        const bool newest = i + 1 == conversationLog.size();
        if (i >= 1) {
            const ConversationLogEntry& before = conversationLog[i - 1];
            if (before.conversationEnd || (newest && !line.lineFlag && !before.lineFlag)) {
                cf.y += cf.gap;
                cf.contentHeight += cf.gap;
            }
        }
        const bool known = line.lineValue > 0.0f;
        const bool outside = cf.y + line.lineValue < textTop || cf.y >= 1.1f;
        if (!(known && outside && !cf.relayout)) drawLogLine(v, cf, textTop, player, line);
        cf.y += line.lineValue + lineGap;
        cf.contentHeight += line.lineValue + lineGap;
        if (cf.measuring && !newest) {
            conversationScroll = cf.contentHeight;
            gui.conversationScrollTarget = cf.contentHeight;
        }
    }
}

// The replies offered: the node's, then those of two linked nodes; a reply naming no node,
// or whose conditions fail, is left out.
void collectOfferedReplies(FerrowsGUI& gui, Actor& partner, Actor* player) {
    std::vector<int32_t>& replyIds = gui.replyIds;
    replyIds.clear();
    if (DialogueNode* node = findNode(partner, gui.dialogueNodeId)) {
        replyIds = node->replyIds;
        if (DialogueNode* linked = linkedNodeOf(partner, *node)) {
            replyIds.insert(replyIds.end(), linked->replyIds.begin(), linked->replyIds.end());
            if (DialogueNode* second = linkedNodeOf(partner, *linked))
                replyIds.insert(replyIds.end(), second->replyIds.begin(), second->replyIds.end());
        }
    }
    replyIds.erase(std::remove_if(replyIds.begin(), replyIds.end(),
                                  [&](int32_t id) {
                                      DialogueNode* reply = findNode(partner, id);
                                      if (!reply) return true;
                                      const std::vector<MapScript> scripts = reply->scripts;
                                      for (const MapScript& script : scripts)
                                          if (!run_map_scripts_conditions(partner, script, player)) return true;
                                      return false;
                                  }),
                   replyIds.end());
}

// A chosen reply: the player's line joins the log, then the talk ends or enters the
// answer, with the log scrolled to where the answer begins.
void takeReply(FerrowsGUI& gui, const ConversationFrame& cf, int32_t partnerId, Actor& partner, DialogueNode& reply,
               std::vector<ConversationLogEntry>& conversationLog) {
    float anchor = cf.contentHeight;
    const size_t n = conversationLog.size();
    if (n >= 2 && !conversationLog[n - 1].lineFlag && !conversationLog[n - 2].lineFlag) anchor -= cf.gap;
    if (!reply.text.empty()) {
        ConversationLogEntry said;
        said.text = expandTextMacros(reply.text, &partner);
        said.lineFlag = 1;
        conversationLog.push_back(std::move(said));
    }
    if (reply.replyIds.empty() || !findNode(partner, reply.replyIds.front())) {
        gui.endConversation();
        return;
    }
    reply.secondFlag = 1;
    const int32_t answer = reply.replyIds.front();
    gui.enterDialogueNode(answer, partnerId, conversationLog);
    conversationScroll = anchor;
    gui.conversationScrollTarget = anchor;
}

// The replies numbered at the column, chosen by a click, their number keys or Space (the
// first that ends the talk, else the last); without replies the end button. True when the
// talk moved on or ended this frame.
bool offerReplies(FerrowsGUI& gui, View& v, ConversationFrame& cf, int32_t partnerId, Actor& partner,
                  std::vector<ConversationLogEntry>& conversationLog) {
    const float replyColumn = cf.column + cf.across(10.0f);
    const bool spacePressed = v.isKeyPressed(kSpace);
    bool endingBefore = false;
    for (size_t index = 0; index < gui.replyIds.size(); ++index) {
        DialogueNode* reply = findNode(partner, gui.replyIds[index]);
        if (!reply) continue;
        const std::string shown = expandTextMacros(reply->text.empty() ? "[Continue]" : reply->text, &partner);
        const std::string number = std::to_string(index + 1) + ":";
        v.drawText(replyColumn - v.getTextWidth(number, kPartnerFont), cf.y, number, kPartnerFont, false, false,
                   kReplyNumberColour, 0);
        float linkHeight = 0.0f;
        const bool clicked = v.textLink(replyColumn + cf.across(5.0f), cf.y, 0.9f, shown, kPartnerFont, false,
                                        reply->secondFlag ? kChosenReplyColour : kReplyColour, kWhite, &linkHeight);
        const bool ends = replyEndsConversation(partner, *reply);
        // Reply n answers '0' + n and number-pad n; the codes simply run on past 9, so a
        // tenth reply answers only the number pad's multiply key (the code after '9' is ':').
        const int digitKey = kDigitOne + static_cast<int>(index);
        const int numpadKey = kNumpadOne + static_cast<int>(index);
        const bool keyed = (digitKey < 256 && v.isKeyPressed(digitKey)) || (numpadKey < 256 && v.isKeyPressed(numpadKey));
        const bool spaced = spacePressed && (ends || (index + 1 == gui.replyIds.size() && !endingBefore));
        endingBefore = endingBefore || ends;
        if (clicked || keyed || spaced) {
            v.clearKeys();
            takeReply(gui, cf, partnerId, partner, *reply, conversationLog);
            return true;
        }
        cf.y += linkHeight + 4.0f / cf.H;
    }
    if (!gui.replyIds.empty()) return false;
    const bool clicked = v.textButton(0.1f, 0.9f, 0.9f, 0.95f, "[End conversation]", kPartnerFont, false,
                                      kEndButtonFill, true, false, kWhite, "", 0);
    if (!(clicked || spacePressed || v.isKeyPressed(keys::kEnter) || v.isKeyPressed(keys::kEscape))) return false;
    v.clearKeys();
    gui.endConversation();
    return true;
}

// The panel slides up while the newest text reaches below the bottom margin and the log is
// scrolled to its end; the scroll bar's top follows.
void slideUpConversation(FerrowsGUI& gui, View& v, const ConversationFrame& cf, float frameSeconds) {
    const float margin = 1.0f - 40.0f / cf.H;
    if (!(cf.y > margin && conversationScroll >= gui.conversationScrollTarget - 0.01f)) return;
    gui.conversationTop -= std::max(0.02f, 4.0f * (cf.y - margin)) * frameSeconds;
    gui.conversationTop = std::max(gui.conversationTop, 0.0f);
    if (gui.conversationScrollBar) {
        ScrollBar& bar = *gui.conversationScrollBar;
        bar.y1 = gui.conversationTop + (bar.x2 - bar.x1) * v.getAspect();
    }
}

} // namespace
} // namespace conversationwindow

void FerrowsGUI::renderConversation(int32_t partnerId, float frameSeconds,
                                    std::vector<ConversationLogEntry>& conversationLog) {
    using namespace conversationwindow;
    World* world = currentWorld;
    Actor* player = world ? world->getActor(getSinglePlayer().getPlayerId()) : nullptr;
    Actor* partner = world ? world->getActor(partnerId) : nullptr;
    if (!partner || !findNode(*partner, dialogueNodeId)) {
        endConversation();
        return;
    }
    if (!view) return;
    View& v = *view;
    ConversationFrame cf;
    cf.W = widthPixels(v);
    cf.H = heightPixels(v);
    cf.scale = v.getFontScale();
    if (cf.scale != conversationFontScale) {
        conversationFontScale = cf.scale;
        cf.relayout = true;
    }
    v.setCursor(0);

    // Never lower than 14 lines, nor above the screen (a small window holds fewer lines).
    conversationTop = std::max(0.0f, std::min(conversationTop, 1.0f - 14.0f * v.getFontHeight(kPartnerFont)));
    drawConversationPanel(*this, v, cf, *partner);
    updateConversationScroll(*this, v, cf);

    // A reopened log (or one laid out at another font scale) is measured without drawing.
    cf.measuring = (conversationScrollTarget == 0.0f && conversationLog.size() > 1) || cf.relayout;
    cf.gap = cf.down(kGapPx);
    layOutConversationLog(*this, v, cf, player, conversationLog);
    collectOfferedReplies(*this, *partner, player);
    if (cf.measuring) return;
    if (offerReplies(*this, v, cf, partnerId, *partner, conversationLog)) return;
    slideUpConversation(*this, v, cf, frameSeconds);
}
