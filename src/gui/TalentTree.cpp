// The talent tree: every talent the experience levels offer as a grid of square buttons
// with the talents' icons, each joined by a line to the talent it requires. Two modes:
// selecting (the level-up window's talent page) chooses a learnable talent by click into
// FerrowsGUI::chosenTalent; display (the character sheet) shows what the player has and
// chooses nothing.
//
// A talent listed under level index L is locked while L is at least the player's level
// (the level about to be reached when selecting), or while its requirement is not learned.
// When selecting, a learned talent is locked too (it cannot be taken twice); on the sheet
// a learned talent is the one unlocked kind and everything else is locked.
//
// Lengths are designed in px at font scale 1 (n px across is n x font scale over the
// screen width, n px down n x font scale over the screen height); "screen pixels" are
// not scaled.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "content/Level.h"
#include "content/Talent.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"

namespace talenttree {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kLineColour = 0xC8000000u;
constexpr float kLineWidth = 0.005f;
constexpr float kButtonSize = 48.0f;  // px at scale 1
constexpr int kNumberFont = 6;
// Grid places beyond this are drawn at it: a content typo must not shrink the whole grid
// to nothing or turn its steps negative.
constexpr int32_t kLargestPlace = 15;
const char* const kDefaultIcon = "attack_punch.png";

int32_t place(int32_t value) { return std::clamp(value, 0, kLargestPlace); }

// One talent of the tree as this frame sees it.
struct TreeTalent {
    const Talent* talent = nullptr;
    int32_t level = 0;  // index of the level that lists it
    bool locked = false;
    bool owned = false;
    bool shown = true;
};

} // namespace
} // namespace talenttree

namespace talenttree {
namespace {

// The grid's places for one frame: one column per x and one row per y up to the largest in
// use, narrowed beyond three columns and four rows.
struct TalentGrid {
    float screenW = 1.0f, screenH = 1.0f;
    float buttonW = 0.0f, buttonH = 0.0f;
    float columnStep = 0.0f, rowStep = 0.0f;
    float firstColumn = 0.0f, top = 0.0f;
    float buttonLeft(const Talent& t) const { return firstColumn + static_cast<float>(place(t.x)) * columnStep; }
    float buttonTop(const Talent& t) const { return top + static_cast<float>(place(t.y)) * rowStep; }
};

TalentGrid layOutTalentGrid(const View& v, float left, float right, float top, float scale) {
    TalentGrid grid;
    grid.screenW = static_cast<float>(std::max(1, v.width()));
    grid.screenH = static_cast<float>(std::max(1, v.height()));
    const float pxW = v.getFontScale() / grid.screenW, pxH = v.getFontScale() / grid.screenH;
    int32_t columns = 1, rows = 1;
    for (const Level& level : levelTable)
        for (const std::string& id : level.talents)
            if (const Talent* t = InfoHandler::getTalent(id)) {
                columns = std::max(columns, place(t->x) + 1);
                rows = std::max(rows, place(t->y) + 1);
            }
    grid.buttonW = kButtonSize * scale * pxW;
    grid.buttonH = kButtonSize * scale * pxH;
    grid.columnStep = (columns > 3 ? 1.5f - 0.1f * static_cast<float>(columns - 3) : 1.5f) * grid.buttonW;
    grid.columnStep = std::min(grid.columnStep, (right - left) / static_cast<float>(columns));
    grid.rowStep = 1.5f * grid.buttonH;
    if (rows > 4) {
        grid.rowStep = (1.5f - 0.1f * static_cast<float>(rows - 4)) * grid.buttonH;
        top -= static_cast<float>(std::min(rows, 8) - 4) * 8.0f / grid.screenH;
    }
    grid.top = top;
    grid.firstColumn =
        (left + right) * 0.5f - static_cast<float>(columns - 1) * grid.columnStep * 0.5f - grid.buttonW * 0.5f;
    return grid;
}

// Every talent the levels list, with whether it is shown, locked and owned.
std::vector<TreeTalent> gatherTreeTalents(const SinglePlayer& session, bool selecting, int32_t playerLevel) {
    std::vector<TreeTalent> tree;
    for (size_t L = 0; L < levelTable.size(); ++L) {
        for (const std::string& id : levelTable[L].talents) {
            const Talent* t = InfoHandler::getTalent(id);
            if (!t) continue;
            TreeTalent entry;
            entry.talent = t;
            entry.level = static_cast<int32_t>(L);
            entry.locked = entry.level >= playerLevel;
            if (!t->requirement.empty() && !session.hasTalent(t->requirement)) {
                entry.locked = true;
                if (t->hiddenUntilRequirementFilled) entry.shown = false;
            }
            const bool has = session.hasTalent(t->id);
            if (selecting) {
                if (has) {
                    entry.locked = true;
                    entry.owned = true;
                    if (t->hideWhenHas) entry.shown = false;
                }
            } else if (has) {
                entry.locked = false;
                entry.owned = true;
            } else {
                entry.locked = true;
                if (t->hiddenUntilRequirementFilled) entry.shown = false;
            }
            tree.push_back(entry);
        }
    }
    return tree;
}

// The requirement lines, centre to centre.
void drawRequirementLines(View& v, const TalentGrid& grid, const std::vector<TreeTalent>& tree) {
    for (const TreeTalent& entry : tree) {
        if (!entry.shown || entry.talent->requirement.empty()) continue;
        const Talent* required = InfoHandler::getTalent(entry.talent->requirement);
        if (!required) continue;
        v.drawLine(grid.buttonLeft(*required) + grid.buttonW * 0.5f, grid.buttonTop(*required) + grid.buttonH * 0.5f,
                   grid.buttonLeft(*entry.talent) + grid.buttonW * 0.5f,
                   grid.buttonTop(*entry.talent) + grid.buttonH * 0.5f, kLineColour, kLineWidth);
    }
}

// The talent's level number at the button's bottom right, over its shadow.
void drawTalentNumber(View& v, const TalentGrid& grid, const TreeTalent& entry, float x1, float y1) {
    const Talent& t = *entry.talent;
    const std::string number = std::to_string(entry.owned ? t.skillLevel : t.skillLevel - 1);
    const float cx = x1 + 0.8f * grid.buttonW;
    const float ty = y1 + 0.95f * grid.buttonH - v.getFontHeight(kNumberFont);
    {
        DrawRoleScope shadow(v, GuiDrawRole::Shadow);
        v.drawText(cx + 1.0f / grid.screenW, ty + 1.0f / grid.screenH, number, kNumberFont, true, false, kBlack, 0);
    }
    v.drawText(cx, ty, number, kNumberFont, true, false, kWhite, 0);
}

// One talent's button: chosen (a click unchooses), learnable (a click chooses while
// selecting) or locked; its icon, the lock over a locked talent not owned, and the number.
// Answers whether it was the chosen one.
bool drawTalentButton(FerrowsGUI& gui, View& v, const TalentGrid& grid, const TreeTalent& entry, bool selecting) {
    const Talent& t = *entry.talent;
    const float x1 = grid.buttonLeft(t), y1 = grid.buttonTop(t), x2 = x1 + grid.buttonW, y2 = y1 + grid.buttonH;
    const bool chosen = !entry.locked && t.id == gui.chosenTalent;
    if (chosen) {
        if (v.imageButton(x1, y1, x2, y2, gui.heldPicture("gui/talentbutton5.png"), nullptr, std::string(), false,
                          false))
            gui.chosenTalent.clear();
    } else if (!entry.locked) {
        if (v.imageButton(x1, y1, x2, y2, gui.heldPicture("gui/talentbutton.png"),
                          gui.heldPicture("gui/talentbutton2.png"), std::string(), false, false) &&
            selecting)
            gui.chosenTalent = t.id;
    } else {
        v.drawImageRect(x1, y1, x2, y2, gui.heldPicture(entry.owned ? "gui/talentbutton4.png" : "gui/talentbutton3.png"),
                        kWhite, 1.0f, nullptr, true);
    }
    // The icon inside the button's frame.
    const float insetX = grid.buttonW * 0.125f, insetY = grid.buttonH * 0.125f;
    v.drawImageRect(x1 + insetX, y1 + insetY, x2 - insetX, y2 - insetY,
                    gui.heldPicture("graphics/items/" + (t.icon.empty() ? std::string(kDefaultIcon) : t.icon)), kWhite,
                    1.0f, nullptr, true);
    if (entry.locked && !entry.owned)
        v.drawImageRect(x1, y1, x2, y2, gui.heldPicture("gui/talentbutton6.png"), kWhite, 1.0f, nullptr, true);
    if (t.skillLevel > 1 || entry.owned) drawTalentNumber(v, grid, entry, x1, y1);
    return chosen;
}

// The info box of the talent under the mouse: its description and, while locked and not
// owned, the level it comes at and the talent it requires.
void drawTalentInfo(const TalentGrid& grid, const SinglePlayer& session, const TreeTalent& hovered, bool wasChosen,
                    bool selecting, int32_t playerLevel) {
    const Talent& t = *hovered.talent;
    std::string text = t.desc;
    if (hovered.locked && !hovered.owned) {
        if (hovered.level >= playerLevel) text += "\n\nAvailable at level " + std::to_string(hovered.level + 1) + ".";
        if (!t.requirement.empty() && !session.hasTalent(t.requirement))
            if (const Talent* required = InfoHandler::getTalent(t.requirement))
                text += "\nRequires " + required->name + ".";
    }
    const std::string title = wasChosen ? "< " + t.name : t.name;
    const float x = grid.buttonLeft(t) + 1.1f * grid.columnStep, y = grid.buttonTop(t);
    if (selecting)
        drawInfoBox(title, text, x, y, true, std::string());
    else
        drawInfoBox(title, text, x - 64.0f / grid.screenW, y - 64.0f / grid.screenH, false, std::string());
}

} // namespace
} // namespace talenttree

int32_t FerrowsGUI::renderTalentTree(float left, float right, float top, bool selecting, float scale) {
    using namespace talenttree;
    if (!view) return 0;
    View& v = *view;
    const SinglePlayer& session = getSinglePlayer();
    Actor* player = getPlayer();
    if (!selecting) chosenTalent.clear();
    const TalentGrid grid = layOutTalentGrid(v, left, right, top, scale);

    // Which talents are shown, locked and owned.
    const double levelValue = player ? player->getVariable(VarExperienceLevel) : 0.0;
    const int32_t playerLevel =
        (std::isfinite(levelValue) ? static_cast<int32_t>(std::clamp(levelValue, -1.0e9, 1.0e9)) : 0) +
        (selecting ? 1 : 0);
    const std::vector<TreeTalent> tree = gatherTreeTalents(session, selecting, playerLevel);

    // Pass 1: the requirement lines; pass 2: the buttons, icons and numbers.
    drawRequirementLines(v, grid, tree);
    int32_t learnable = 0;
    const TreeTalent* hovered = nullptr;
    bool hoveredWasChosen = false;
    for (const TreeTalent& entry : tree) {
        if (!entry.shown) continue;
        const bool chosen = drawTalentButton(*this, v, grid, entry, selecting);
        if (!entry.locked) ++learnable;
        const float x1 = grid.buttonLeft(*entry.talent), y1 = grid.buttonTop(*entry.talent);
        if (v.isMouseOver(x1, y1, x1 + grid.buttonW, y1 + grid.buttonH)) {
            hovered = &entry;
            hoveredWasChosen = chosen;
        }
    }
    if (hovered) drawTalentInfo(grid, session, *hovered, hoveredWasChosen, selecting, playerLevel);
    return learnable;
}
