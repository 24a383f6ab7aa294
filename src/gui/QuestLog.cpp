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
// The background's ornaments: the top rule with its diamond and the star below it end 92
// px down, the bottom rule lies 34 px above the bottom. The title stands below the star,
// the list and the details below the title, and the details end above the bottom rule.
constexpr float kOrnamentTop = 96.0f;
constexpr float kListLeft = 30.0f, kListRight = 230.0f, kListTop = 80.0f, kRowHeight = 40.0f;
constexpr float kBarWidth = 16.0f;
constexpr float kSymbolSize = 32.0f, kCheckboxSize = 20.0f, kRowInset = 4.0f;
constexpr float kDetailsLeft = 262.0f, kDetailsRight = 482.0f, kDetailsBottom = 470.0f, kGap = 6.0f;

} // namespace
} // namespace questlog

void FerrowsGUI::closeQuestLog() {
    if (!questLogScrollBar) return;
    if (view) view->removeScrollBar(questLogScrollBar.get());
    questLogScrollBar.reset();
}

namespace questlog {
namespace {

// The log's places for one frame: the background's square, its own scale and the list.
struct QuestLogFrame {
    float W = 1.0f, H = 1.0f;      // the screen in pixels
    float pxW = 0.0f, pxH = 0.0f;  // one px at the font scale, screen fractions
    float backLeft = 0.0f, backTop = 0.0f, backWidth = 0.0f, backHeight = 0.0f;
    float unitX = 0.0f, unitY = 0.0f;  // one px of the background's design
    float titleY = 0.0f;  // the title's middle
    float listLeft = 0.0f, listRight = 0.0f, listTop = 0.0f, listBottom = 0.0f, rowHeight = 0.0f;
    int32_t count = 0;  // the quests
    // Places inside the background, by its own scale (a larger picture spreads the layout).
    float px(float x) const { return backLeft + x * unitX; }
    float py(float y) const { return backTop + y * unitY; }
};

// The background centred at its pixel size (the designed size when it has none), and the
// places the rest of the log is measured from.
void drawQuestLogBackground(FerrowsGUI& gui, View& v, QuestLogFrame& qf) {
    const float s = v.getFontScale();
    if (!gui.questLogBackground) gui.questLogBackground = v.lookForTexture(kBackgroundPath, false, kGuiFallbackTexture);
    qf.backWidth = v.getImageWidth(gui.questLogBackground) * s;
    qf.backHeight = v.getImageHeight(gui.questLogBackground) * s;
    if (!(qf.backWidth > 0.0f) || !(qf.backHeight > 0.0f)) {
        qf.backWidth = kBackgroundSize * qf.pxW;
        qf.backHeight = kBackgroundSize * qf.pxH;
    }
    qf.backLeft = 0.5f - qf.backWidth * 0.5f;
    qf.backTop = 0.5f - qf.backHeight * 0.5f;
    qf.unitX = qf.backWidth / kBackgroundSize;
    qf.unitY = qf.backHeight / kBackgroundSize;
    v.drawImageRect(qf.backLeft, qf.backTop, qf.backLeft + qf.backWidth, qf.backTop + qf.backHeight,
                    gui.questLogBackground, kWhite, 1.0f, nullptr, true);
    const float titleTop = qf.py(kOrnamentTop), titleH = v.getFontHeight(kTitleFont);
    qf.titleY = titleTop + titleH * 0.5f;
    qf.listLeft = qf.px(kListLeft);
    qf.listRight = qf.px(kListRight);
    qf.listTop = std::max(qf.py(kListTop), titleTop + titleH + kGap * qf.pxH);
    qf.rowHeight = kRowHeight * qf.unitY;
    qf.listBottom = qf.listTop + kVisibleRows * qf.rowHeight;
}

// The scroll bar beyond eight quests (made, or its range brought up to date), else none;
// answers how many rows the list is scrolled.
int32_t updateQuestLogScrollBar(FerrowsGUI& gui, View& v, const QuestLogFrame& qf) {
    if (qf.count > kVisibleRows) {
        if (!gui.questLogScrollBar) {
            const float barLeft = qf.listRight + 2.0f / qf.W;
            gui.questLogScrollBar = std::make_unique<ScrollBar>(&v, false, 0, kVisibleRows, 0, qf.count - 1, barLeft,
                                                                qf.listTop, barLeft + kBarWidth * qf.pxW,
                                                                qf.listBottom, nullptr);
            gui.questLogScrollBar->wheelStep = kVisibleRows;
            v.addScrollBar(gui.questLogScrollBar.get(), 2);
        } else {
            gui.questLogScrollBar->setRange(qf.count - 1, 0, gui.questLogScrollBar->getPosition(), kVisibleRows);
        }
    } else {
        gui.closeQuestLog();
    }
    return gui.questLogScrollBar ? std::max(0, gui.questLogScrollBar->getPosition()) : 0;
}

// Up and Down move the selection, wrapping (Up is the next newer quest).
void moveQuestLogSelection(FerrowsGUI& gui, View& v, int32_t count) {
    if (v.isKeyPressed(kKeyUp)) {
        v.clearKey(kKeyUp);
        ++gui.questLogSelection;
    }
    if (v.isKeyPressed(kKeyDown)) {
        v.clearKey(kKeyDown);
        --gui.questLogSelection;
    }
    if (gui.questLogSelection >= count) gui.questLogSelection = 0;
    if (gui.questLogSelection < 0) gui.questLogSelection = std::max(0, count - 1);
}

// One row of the list: the selected and hovered fills (a click selects), the quest's
// symbol, its name and, while unfinished, the tracked-quest checkbox.
void drawQuestRow(FerrowsGUI& gui, View& v, const QuestLogFrame& qf, std::vector<SinglePlayer::QuestState>& quests,
                  int32_t index, float top) {
    SinglePlayer::QuestState& state = quests[static_cast<size_t>(index)];
    const float listLeft = qf.listLeft, listRight = qf.listRight, rowHeight = qf.rowHeight;
    const float bottom = top + rowHeight;
    if (index == gui.questLogSelection) v.drawRect(listLeft, top, listRight, bottom, 0, kSelectedFill);
    if (v.isMouseOver(listLeft, top, listRight, bottom)) {
        v.drawRect(listLeft, top, listRight, bottom, 0, kHoverFill);
        if (v.rectClicked(listLeft, top, listRight, bottom, true, false, "")) gui.questLogSelection = index;
    }
    const float insetX = kRowInset * qf.pxW;
    const float symbolTop = top + (rowHeight - kSymbolSize * qf.pxH) * 0.5f;
    v.drawImageRect(listLeft + insetX, symbolTop, listLeft + insetX + kSymbolSize * qf.pxW,
                    symbolTop + kSymbolSize * qf.pxH,
                    gui.texture(state.completed ? GuiTexture::QuestPassed : GuiTexture::Quest), kWhite, 1.0f, nullptr,
                    true);
    const float boxRight = listRight - insetX;
    const float boxLeft = boxRight - kCheckboxSize * qf.pxW;
    if (const Quest* quest = InfoHandler::getQuest(state.name)) {
        // Black on the list's shaded parchment and on the white highlight of the selected
        // row (white on the shade would be too faint to read); a name longer than the room
        // before the checkbox (or the row's end) ends in "...".
        const float nameLeft = listLeft + 2.0f * insetX + kSymbolSize * qf.pxW;
        const float nameRight = (state.completed ? listRight : boxLeft) - insetX;
        v.drawTextLeft(nameLeft, top + rowHeight * 0.5f, v.fitText(quest->name, kTextFont, nameRight - nameLeft),
                       kTextFont, kBlack);
    }
    if (state.completed) return;
    const float boxTop = top + (rowHeight - kCheckboxSize * qf.pxH) * 0.5f;
    const bool ticked = v.checkbox(boxLeft, boxTop, boxRight, boxTop + kCheckboxSize * qf.pxH, state.active,
                                   "Select active quest", "", kTextFont, kWhite);
    if (ticked && !state.active) {
        for (SinglePlayer::QuestState& other : quests) other.active = false;
        state.active = true;
    }
    // Unticking is refused: the tracked quest stays tracked until another is ticked.
}

// The selected quest's details right of the list: name, description, "Status" and the
// text of its current state ("COMPLETED: " before it once done).
void drawQuestDetails(View& v, const QuestLogFrame& qf, const SinglePlayer::QuestState& state) {
    const Quest* quest = InfoHandler::getQuest(state.name);
    if (!quest) return;
    const float left = qf.px(kDetailsLeft), right = qf.px(kDetailsRight);
    const float bottom = qf.py(kDetailsBottom);
    const float gap = kGap * qf.pxH;
    float y = qf.listTop;
    v.drawTextBox(left, y, right, bottom, quest->name, kTitleFont, kBlack);
    y += v.getTextHeight(quest->name, kTitleFont, right - left) + gap;
    v.drawTextBox(left, y, right, bottom, quest->description, kTextFont, kBlack);
    y += v.getTextHeight(quest->description, kTextFont, right - left) + 2.0f * gap;
    v.drawTextBox(left, y, right, bottom, "Status", kTitleFont, kBlack);
    y += v.getFontHeight(kTitleFont) + gap;
    if (const QuestStateText* text = quest->getStateText(state.state)) {
        const std::string status = state.completed ? "COMPLETED: " + text->text : text->text;
        v.drawTextBox(left, y, right, bottom, status, kTextFont, kBlack);
    }
}

} // namespace
} // namespace questlog

void FerrowsGUI::renderQuestLog() {
    using namespace questlog;
    if (!view) return;
    View& v = *view;
    SinglePlayer& session = getSinglePlayer();
    std::vector<SinglePlayer::QuestState>& quests = session.quests;
    QuestLogFrame qf;
    qf.count = static_cast<int32_t>(std::min<size_t>(quests.size(), INT32_MAX));
    const float s = v.getFontScale();
    qf.W = static_cast<float>(std::max(1, v.width()));
    qf.H = static_cast<float>(std::max(1, v.height()));
    qf.pxW = s / qf.W;
    qf.pxH = s / qf.H;

    // The darkened world.
    v.drawRect(-0.01f, -0.01f, 1.01f, 1.01f, 0, kDarken);
    v.setCursor(0);

    // The background, centred at its pixel size.
    drawQuestLogBackground(*this, v, qf);

    // The close button; closing ends the frame.
    const float closeRight = qf.backLeft + qf.backWidth - kCloseRight * qf.unitX;
    const float closeTop = qf.py(kCloseTop);
    if (v.imageButton(closeRight - kCloseSize * qf.pxW, closeTop, closeRight, closeTop + kCloseSize * qf.pxH,
                      texture(GuiTexture::Exit0), texture(GuiTexture::Exit1), "Close", false, true)) {
        v.clearMouseButtons();
        session.setLogbookOpen();
        return;
    }

    // The title.
    v.drawText(0.5f, qf.titleY, "Quest Log", kTitleFont, true, true, kBlack, 0);

    // The scroll bar beyond eight quests.
    const int32_t scrolled = updateQuestLogScrollBar(*this, v, qf);

    // Up and Down, wrapping.
    moveQuestLogSelection(*this, v, qf.count);

    // The list, newest at the top.
    v.drawRect(qf.listLeft, qf.listTop, qf.listRight, qf.listBottom, 0, kListFill);
    for (int32_t row = 0; row < kVisibleRows; ++row) {
        const int32_t index = qf.count - 1 - scrolled - row;
        if (index < 0) break;
        drawQuestRow(*this, v, qf, quests, index, qf.listTop + static_cast<float>(row) * qf.rowHeight);
    }

    // The selected quest's details.
    if (questLogSelection >= 0 && questLogSelection < qf.count)
        drawQuestDetails(v, qf, quests[static_cast<size_t>(questLogSelection)]);

    // The right button closes the log.
    if (v.isRightMouseDown()) {
        v.clearMouseButtons();
        session.setLogbookOpen();
    }
}
