// The quest log: over the darkened world, the started quests newest first (eight rows,
// then a scroll bar), the tracked-quest checkbox on every unfinished quest, and the
// selected quest's description and current state. Open while the session's logbook flag
// is set; the HUD pass calls it every frame with the world paused.
//
// The selection (`questLogSelection`) is an index into the session's quests (0 the
// oldest) and survives closing the log; Up moves to the row above, which is the next
// newer quest, and both keys wrap. At most one quest is tracked: ticking a checkbox moves
// the mark there, unticking is refused. The scroll bar exists only while the log is open
// with more than eight quests; its range follows the list while open, and closeQuestLog
// (called by the session when the logbook closes) removes it.
//
// Lengths are in px at font scale 1, measured from the background's top left corner.
#include <algorithm>
#include <cstdint>
#include <string>

#include "content/Quest.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"

namespace questlog {
namespace {

constexpr uint32_t kDarken = 0xa0000000u;
constexpr uint32_t kListFill = 0x3c000000u;
constexpr uint32_t kSelectedFill = 0xc8ffffffu;
constexpr uint32_t kHoverFill = 0x40ffffffu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kKeyUp = 0x26, kKeyDown = 0x28;
constexpr int kTitleFont = 5, kTextFont = 3;
constexpr int kVisibleRows = 8;
constexpr const char* kBackgroundPath = "gui/newleveldialog0.png";
// The background's designed size, used when its picture has no size.
constexpr float kBackgroundSize = 512.0f;
// Places inside the background (px).
constexpr float kCloseSize = 48.0f, kCloseRight = 12.0f, kCloseTop = 12.0f;
constexpr float kTitleY = 40.0f;
constexpr float kListLeft = 30.0f, kListRight = 230.0f, kListTop = 80.0f, kRowHeight = 40.0f;
constexpr float kBarWidth = 16.0f;
constexpr float kSymbolSize = 32.0f, kCheckboxSize = 20.0f, kRowInset = 4.0f;
constexpr float kDetailsLeft = 262.0f, kDetailsRight = 482.0f, kDetailsBottom = 480.0f, kGap = 6.0f;

} // namespace
} // namespace questlog

void FerrowsGUI::closeQuestLog() {
    if (!questLogScrollBar) return;
    if (view) view->removeScrollBar(questLogScrollBar.get());
    questLogScrollBar.reset();
}

void FerrowsGUI::renderQuestLog() {
    if (!view) return;
    View& v = *view;
    SinglePlayer& session = getSinglePlayer();
    std::vector<SinglePlayer::QuestState>& quests = session.quests;
    const int32_t count = static_cast<int32_t>(std::min<size_t>(quests.size(), INT32_MAX));
    const float s = v.getFontScale();
    const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));
    const float pxW = s / W, pxH = s / H;

    // 1. The darkened world.
    v.drawRect(-0.01f, -0.01f, 1.01f, 1.01f, 0, questlog::kDarken);
    v.setCursor(0);

    // 2. The background, centred at its pixel size.
    if (!questLogBackground) questLogBackground = v.lookForTexture(questlog::kBackgroundPath, false, kGuiFallbackTexture);
    float backWidth = v.getImageWidth(questLogBackground) * s, backHeight = v.getImageHeight(questLogBackground) * s;
    if (!(backWidth > 0.0f) || !(backHeight > 0.0f)) {
        backWidth = questlog::kBackgroundSize * pxW;
        backHeight = questlog::kBackgroundSize * pxH;
    }
    const float backLeft = 0.5f - backWidth * 0.5f, backTop = 0.5f - backHeight * 0.5f;
    // Places inside the background, by its own scale (a larger picture spreads the layout).
    const float unitX = backWidth / questlog::kBackgroundSize, unitY = backHeight / questlog::kBackgroundSize;
    auto px = [&](float x) { return backLeft + x * unitX; };
    auto py = [&](float y) { return backTop + y * unitY; };
    v.drawImageRect(backLeft, backTop, backLeft + backWidth, backTop + backHeight, questLogBackground, questlog::kWhite,
                    1.0f, nullptr, true);

    // 3. The close button; closing ends the frame.
    const float closeRight = backLeft + backWidth - questlog::kCloseRight * unitX;
    const float closeTop = py(questlog::kCloseTop);
    if (v.imageButton(closeRight - questlog::kCloseSize * pxW, closeTop, closeRight,
                      closeTop + questlog::kCloseSize * pxH, texture(GuiTexture::Exit0), texture(GuiTexture::Exit1),
                      "Close", false, true)) {
        v.clearMouseButtons();
        session.setLogbookOpen();
        return;
    }

    // 4. The title.
    v.drawText(0.5f, py(questlog::kTitleY), "Quest Log", questlog::kTitleFont, true, true, questlog::kBlack, 0);

    // 5. The scroll bar beyond eight quests.
    const float listLeft = px(questlog::kListLeft), listRight = px(questlog::kListRight);
    const float listTop = py(questlog::kListTop);
    const float rowHeight = questlog::kRowHeight * unitY;
    const float listBottom = listTop + questlog::kVisibleRows * rowHeight;
    if (count > questlog::kVisibleRows) {
        if (!questLogScrollBar) {
            questLogScrollBar = std::make_unique<ScrollBar>(view, false, 0, questlog::kVisibleRows, 0, count - 1,
                                                            listRight + 2.0f / W, listTop,
                                                            listRight + 2.0f / W + questlog::kBarWidth * pxW,
                                                            listBottom, nullptr);
            questLogScrollBar->wheelStep = questlog::kVisibleRows;
            v.addScrollBar(questLogScrollBar.get(), 2);
        } else {
            questLogScrollBar->setRange(count - 1, 0, questLogScrollBar->getPosition(), questlog::kVisibleRows);
        }
    } else {
        closeQuestLog();
    }
    const int32_t scrolled = questLogScrollBar ? std::max(0, questLogScrollBar->getPosition()) : 0;

    // 6. Up and Down, wrapping.
    if (v.isKeyPressed(questlog::kKeyUp)) {
        v.clearKey(questlog::kKeyUp);
        ++questLogSelection;
    }
    if (v.isKeyPressed(questlog::kKeyDown)) {
        v.clearKey(questlog::kKeyDown);
        --questLogSelection;
    }
    if (questLogSelection >= count) questLogSelection = 0;
    if (questLogSelection < 0) questLogSelection = std::max(0, count - 1);

    // 7. The list, newest at the top.
    v.drawRect(listLeft, listTop, listRight, listBottom, 0, questlog::kListFill);
    for (int32_t row = 0; row < questlog::kVisibleRows; ++row) {
        const int32_t index = count - 1 - scrolled - row;
        if (index < 0) break;
        SinglePlayer::QuestState& state = quests[static_cast<size_t>(index)];
        const float top = listTop + static_cast<float>(row) * rowHeight, bottom = top + rowHeight;
        if (index == questLogSelection) v.drawRect(listLeft, top, listRight, bottom, 0, questlog::kSelectedFill);
        if (v.isMouseOver(listLeft, top, listRight, bottom)) {
            v.drawRect(listLeft, top, listRight, bottom, 0, questlog::kHoverFill);
            if (v.rectClicked(listLeft, top, listRight, bottom, true, false, "")) questLogSelection = index;
        }
        const float insetX = questlog::kRowInset * pxW;
        const float symbolTop = top + (rowHeight - questlog::kSymbolSize * pxH) * 0.5f;
        v.drawImageRect(listLeft + insetX, symbolTop, listLeft + insetX + questlog::kSymbolSize * pxW,
                        symbolTop + questlog::kSymbolSize * pxH,
                        texture(state.completed ? GuiTexture::QuestPassed : GuiTexture::Quest), questlog::kWhite, 1.0f,
                        nullptr, true);
        const float boxRight = listRight - insetX;
        const float boxLeft = boxRight - questlog::kCheckboxSize * pxW;
        if (const Quest* quest = InfoHandler::getQuest(state.name)) {
            // White on the list's dark box; black on the white highlight of the selected row;
            // a name longer than the room before the checkbox (or the row's end) ends in "...".
            const float nameLeft = listLeft + 2.0f * insetX + questlog::kSymbolSize * pxW;
            const float nameRight = (state.completed ? listRight : boxLeft) - insetX;
            v.drawTextLeft(nameLeft, top + rowHeight * 0.5f, v.fitText(quest->name, questlog::kTextFont, nameRight - nameLeft),
                           questlog::kTextFont, index == questLogSelection ? questlog::kBlack : questlog::kWhite);
        }
        if (!state.completed) {
            const float boxTop = top + (rowHeight - questlog::kCheckboxSize * pxH) * 0.5f;
            const bool ticked = v.checkbox(boxLeft, boxTop, boxRight, boxTop + questlog::kCheckboxSize * pxH,
                                           state.active, "Select active quest", "", questlog::kTextFont,
                                           questlog::kWhite);
            if (ticked && !state.active) {
                for (SinglePlayer::QuestState& other : quests) other.active = false;
                state.active = true;
            }
            // Unticking is refused: the tracked quest stays tracked until another is ticked.
        }
    }

    // 8. The selected quest's details.
    if (questLogSelection >= 0 && questLogSelection < count) {
        const SinglePlayer::QuestState& state = quests[static_cast<size_t>(questLogSelection)];
        if (const Quest* quest = InfoHandler::getQuest(state.name)) {
            const float left = px(questlog::kDetailsLeft), right = px(questlog::kDetailsRight);
            const float bottom = py(questlog::kDetailsBottom);
            const float gap = questlog::kGap * pxH;
            float y = listTop;
            v.drawTextBox(left, y, right, bottom, quest->name, questlog::kTitleFont, questlog::kBlack);
            y += v.getTextHeight(quest->name, questlog::kTitleFont, right - left) + gap;
            v.drawTextBox(left, y, right, bottom, quest->description, questlog::kTextFont, questlog::kBlack);
            y += v.getTextHeight(quest->description, questlog::kTextFont, right - left) + 2.0f * gap;
            v.drawTextBox(left, y, right, bottom, "Status", questlog::kTitleFont, questlog::kBlack);
            y += v.getFontHeight(questlog::kTitleFont) + gap;
            if (const QuestStateText* text = quest->getStateText(state.state)) {
                const std::string status = state.completed ? "COMPLETED: " + text->text : text->text;
                v.drawTextBox(left, y, right, bottom, status, questlog::kTextFont, questlog::kBlack);
            }
        }
    }

    // 9. The right button closes the log.
    if (v.isRightMouseDown()) {
        v.clearMouseButtons();
        session.setLogbookOpen();
    }
}
