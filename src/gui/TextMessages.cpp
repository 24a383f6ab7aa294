// The text messages panel in the top left corner: the tracked quest with its current
// state, and below it the View's messages (oldest first). The panel is the only place
// where messages expire: in the same pass that draws them it ages them, the head of the
// list at full speed and every later one at 70 %, so the oldest leaves first and the
// rest wait their turn. A message lives 30 s and fades out over its last 2 s. The
// session passes 0 s while the world is paused, so nothing ages then.
//
// With no unfinished quest tracked, the first unfinished one (in start order) becomes the
// tracked quest, so one quest always stays on screen without the player choosing.
//
// Lengths are in px at font scale 1 (the panel's width follows the font scale; its
// margins do not).
//
// While the bag is open (also for a trade or a container) its window and page tabs take the
// screen's left side, where the corner lies: the panel moves to the top of the room between
// the windows on the left (the bag, a container beside it) and those on the right (the
// character sheet, the skill list, a trader), as wide as that room allows; where the room is
// narrower than 120 px it is not drawn until the bag closes.
#include <algorithm>
#include <string>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "content/Quest.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"

namespace textmessages {
namespace {

constexpr uint32_t kBoxFill = 0x66000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kFont = 3;
constexpr float kLeft = 10.0f, kTop = 10.0f, kWidth = 215.0f, kMargin = 5.0f;  // px
constexpr float kQuestGap = 4.0f, kMessageGap = 2.0f;                          // px
constexpr float kLifetime = 30.0f, kFadeSeconds = 2.0f;                        // seconds
constexpr float kLaterMessagesPace = 0.7f;
constexpr float kBagLeft = 25.6f;           // px, the bag window's left edge (InventoryWindow.cpp)
constexpr float kRightWindowsMargin = 0.1f;  // of the character sheet's width, right of it
constexpr float kLeastWidth = 120.0f;        // px at font scale 1
const char* const kCombatTravelRefusal = "Cannot travel during combat.";

// The tracked quest: the first unfinished active one, else the first unfinished one,
// which is then made active; null when every quest is finished.
SinglePlayer::QuestState* trackedQuest(std::vector<SinglePlayer::QuestState>& quests) {
    for (SinglePlayer::QuestState& quest : quests)
        if (!quest.completed && quest.active) return &quest;
    for (SinglePlayer::QuestState& quest : quests) {
        if (quest.completed) continue;
        quest.active = true;
        return &quest;
    }
    return nullptr;
}

// A message's opacity byte by its age: full until its last 2 s, then down to 0.
uint32_t messageAlpha(float age) {
    const float remaining = kLifetime - age;
    if (remaining > kFadeSeconds) return 255u;
    const float alpha = remaining * 0.5f * 255.0f;
    if (!(alpha > 0.0f)) return 0u;
    return static_cast<uint32_t>(std::min(alpha, 255.0f));
}

bool playerInCombat(const FerrowsGUI& gui) {
    Actor* player = gui.getPlayer();
    Brain* brain = player ? player->getBrain() : nullptr;
    return brain && brain->isInCombat();
}

} // namespace
} // namespace textmessages

void FerrowsGUI::renderTextMessages(float seconds) {
    if (!view) return;
    View& v = *view;
    // The corner's notices: the layout check holds every window clear of them.
    DrawRoleScope notices(v, GuiDrawRole::Message);
    SinglePlayer& session = getSinglePlayer();
    const float s = v.getFontScale();
    const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));
    float left = textmessages::kLeft / W;
    float right = left + textmessages::kWidth * s / W;
    bool shown = true;
    // The bag is open: the player opened it, or a trade or a container shows it (its panel
    // was drawn last frame).
    bool bagOpen = session.inventoryOpen != 0;
    for (const InventoryPanel& panel : inventoryPanels) bagOpen = bagOpen || panel.kind == PanelBag;
    if (bagOpen) {
        // The windows' edges as they lie this frame: the bag's from its picture (the panel
        // list may still be the last frame's), the others from the panels drawn last.
        float leftEnd = (textmessages::kBagLeft * s / W) + v.getImageWidth(texture(GuiTexture::InventoryBack)) * s;
        float rightStart = 1.0f - (1.0f + textmessages::kRightWindowsMargin) *
                                      v.getImageWidth(texture(GuiTexture::StatsBack)) * s;
        for (const InventoryPanel& panel : inventoryPanels) {
            if (panel.kind == PanelBag || panel.kind == PanelContainer) leftEnd = std::max(leftEnd, panel.x + panel.width);
            if (panel.kind == PanelTrader || panel.kind == PanelSkillList) rightStart = std::min(rightStart, panel.x);
        }
        left = leftEnd + textmessages::kLeft / W;
        right = std::min(left + textmessages::kWidth * s / W, rightStart - textmessages::kLeft / W);
        shown = right - left >= textmessages::kLeastWidth * s / W;
    }
    const float marginX = textmessages::kMargin / W, marginY = textmessages::kMargin / H;
    const float innerLeft = left + marginX, innerRight = right - marginX;
    const float innerWidth = innerRight - innerLeft;
    float y = textmessages::kTop / H;

    // The tracked quest with its current state.
    const SinglePlayer::QuestState* tracked = textmessages::trackedQuest(session.quests);
    if (tracked && shown) {
        const Quest* quest = InfoHandler::getQuest(tracked->name);
        const QuestStateText* state = quest ? quest->getStateText(tracked->state) : nullptr;
        if (state) {
            LoadedTexture* symbol = texture(GuiTexture::Quest);
            const float lineHeight = v.getFontHeight(textmessages::kFont);
            const float symbolHeight = std::max(lineHeight, 16.0f * s / H);
            const float symbolWidth = symbolHeight * H / W;
            const float stateHeight = v.getTextHeight(state->text, textmessages::kFont, innerWidth);
            const float boxBottom = y + marginY + symbolHeight + stateHeight + marginY;
            v.drawRect(left, y, right, boxBottom, 0, textmessages::kBoxFill);
            const float top = y + marginY;
            v.drawImageRect(innerLeft, top, innerLeft + symbolWidth, top + symbolHeight, symbol, textmessages::kWhite,
                            1.0f, nullptr, true);
            v.drawTextBox(innerLeft + symbolWidth + marginX, top + (symbolHeight - lineHeight) * 0.5f, innerRight,
                          top + symbolHeight, quest->name, textmessages::kFont, textmessages::kWhite);
            v.drawTextBox(innerLeft, top + symbolHeight, innerRight, boxBottom - marginY, state->text,
                          textmessages::kFont, textmessages::kWhite);
            y = boxBottom + textmessages::kQuestGap / H;
        }
    }

    std::vector<View::TextMessage>& messages = v.textMessages;
    if (!messages.empty() && shown) {
        const float gap = textmessages::kMessageGap / H;
        std::vector<float> heights;
        heights.reserve(messages.size());
        float total = 0.0f;
        for (const View::TextMessage& message : messages) {
            heights.push_back(v.getTextHeight(message.text, textmessages::kFont, innerWidth));
            total += heights.back();
        }
        total += gap * static_cast<float>(messages.size() - 1);
        v.drawRect(left, y, right, y + marginY + total + marginY, 0, textmessages::kBoxFill);
        float top = y + marginY;
        for (size_t i = 0; i < messages.size(); ++i) {
            const View::TextMessage& message = messages[i];
            const uint32_t colour = (message.colour & 0x00FFFFFFu) | (textmessages::messageAlpha(message.age) << 24);
            v.drawTextBox(innerLeft, top, innerRight, top + heights[i], message.text, textmessages::kFont, colour);
            top += heights[i] + gap;
        }
    }

    // Expiry: the head of the list ages at full speed, the others slower.
    bool combatKnown = false, inCombat = false;
    size_t kept = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        View::TextMessage& message = messages[i];
        if (message.text == textmessages::kCombatTravelRefusal) {
            if (!combatKnown) {
                inCombat = textmessages::playerInCombat(*this);
                combatKnown = true;
            }
            if (!inCombat) continue;
        }
        message.age += kept == 0 ? seconds : seconds * textmessages::kLaterMessagesPace;
        if (message.age > textmessages::kLifetime) continue;
        if (kept != i) messages[kept] = std::move(message);
        ++kept;
    }
    messages.resize(kept);
}
