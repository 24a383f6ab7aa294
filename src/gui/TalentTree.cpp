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

int32_t FerrowsGUI::renderTalentTree(float left, float right, float top, bool selecting, float scale) {
    using namespace talenttree;
    if (!view) return 0;
    View& v = *view;
    const SinglePlayer& session = getSinglePlayer();
    Actor* player = getPlayer();
    const float screenW = static_cast<float>(std::max(1, v.width()));
    const float screenH = static_cast<float>(std::max(1, v.height()));
    const float pxW = v.getFontScale() / screenW, pxH = v.getFontScale() / screenH;
    if (!selecting) chosenTalent.clear();

    // The grid: one column per x and one row per y up to the largest in use.
    int32_t columns = 1, rows = 1;
    for (const Level& level : levelTable)
        for (const std::string& id : level.talents)
            if (const Talent* t = InfoHandler::getTalent(id)) {
                columns = std::max(columns, place(t->x) + 1);
                rows = std::max(rows, place(t->y) + 1);
            }
    const float buttonW = kButtonSize * scale * pxW, buttonH = kButtonSize * scale * pxH;
    float columnStep = (columns > 3 ? 1.5f - 0.1f * static_cast<float>(columns - 3) : 1.5f) * buttonW;
    columnStep = std::min(columnStep, (right - left) / static_cast<float>(columns));
    float rowStep = 1.5f * buttonH;
    if (rows > 4) {
        rowStep = (1.5f - 0.1f * static_cast<float>(rows - 4)) * buttonH;
        top -= static_cast<float>(std::min(rows, 8) - 4) * 8.0f / screenH;
    }
    const float firstColumn =
        (left + right) * 0.5f - static_cast<float>(columns - 1) * columnStep * 0.5f - buttonW * 0.5f;
    auto buttonLeft = [&](const Talent& t) { return firstColumn + static_cast<float>(place(t.x)) * columnStep; };
    auto buttonTop = [&](const Talent& t) { return top + static_cast<float>(place(t.y)) * rowStep; };

    // Which talents are shown, locked and owned.
    const double levelValue = player ? player->getVariable(VarExperienceLevel) : 0.0;
    const int32_t playerLevel =
        (std::isfinite(levelValue) ? static_cast<int32_t>(std::clamp(levelValue, -1.0e9, 1.0e9)) : 0) +
        (selecting ? 1 : 0);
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

    // Pass 1: the requirement lines, centre to centre.
    for (const TreeTalent& entry : tree) {
        if (!entry.shown || entry.talent->requirement.empty()) continue;
        const Talent* required = InfoHandler::getTalent(entry.talent->requirement);
        if (!required) continue;
        v.drawLine(buttonLeft(*required) + buttonW * 0.5f, buttonTop(*required) + buttonH * 0.5f,
                   buttonLeft(*entry.talent) + buttonW * 0.5f, buttonTop(*entry.talent) + buttonH * 0.5f, kLineColour,
                   kLineWidth);
    }

    // Pass 2: the buttons, icons and numbers.
    int32_t learnable = 0;
    const TreeTalent* hovered = nullptr;
    bool hoveredWasChosen = false;
    for (const TreeTalent& entry : tree) {
        if (!entry.shown) continue;
        const Talent& t = *entry.talent;
        const float x1 = buttonLeft(t), y1 = buttonTop(t), x2 = x1 + buttonW, y2 = y1 + buttonH;
        const bool chosen = !entry.locked && t.id == chosenTalent;
        if (chosen) {
            if (v.imageButton(x1, y1, x2, y2, heldPicture("gui/talentbutton5.png"), nullptr, std::string(), false,
                              false))
                chosenTalent.clear();
        } else if (!entry.locked) {
            if (v.imageButton(x1, y1, x2, y2, heldPicture("gui/talentbutton.png"),
                              heldPicture("gui/talentbutton2.png"), std::string(), false, false) &&
                selecting)
                chosenTalent = t.id;
        } else {
            v.drawImageRect(x1, y1, x2, y2,
                            heldPicture(entry.owned ? "gui/talentbutton4.png" : "gui/talentbutton3.png"), kWhite,
                            1.0f, nullptr, true);
        }
        // The icon inside the button's frame.
        const float insetX = buttonW * 0.125f, insetY = buttonH * 0.125f;
        v.drawImageRect(x1 + insetX, y1 + insetY, x2 - insetX, y2 - insetY,
                        heldPicture("graphics/items/" + (t.icon.empty() ? std::string(kDefaultIcon) : t.icon)),
                        kWhite, 1.0f, nullptr, true);
        if (entry.locked && !entry.owned)
            v.drawImageRect(x1, y1, x2, y2, heldPicture("gui/talentbutton6.png"), kWhite, 1.0f, nullptr, true);
        if (t.skillLevel > 1 || entry.owned) {
            const std::string number = std::to_string(entry.owned ? t.skillLevel : t.skillLevel - 1);
            const float cx = x1 + 0.8f * buttonW;
            const float ty = y1 + 0.95f * buttonH - v.getFontHeight(kNumberFont);
            {
                DrawRoleScope shadow(v, GuiDrawRole::Shadow);
                v.drawText(cx + 1.0f / screenW, ty + 1.0f / screenH, number, kNumberFont, true, false, kBlack, 0);
            }
            v.drawText(cx, ty, number, kNumberFont, true, false, kWhite, 0);
        }
        if (!entry.locked) ++learnable;
        if (v.isMouseOver(x1, y1, x2, y2)) {
            hovered = &entry;
            hoveredWasChosen = chosen;
        }
    }

    // The info box of the talent under the mouse.
    if (hovered) {
        const Talent& t = *hovered->talent;
        std::string text = t.desc;
        if (hovered->locked && !hovered->owned) {
            if (hovered->level >= playerLevel) text += "\n\nAvailable at level " + std::to_string(hovered->level + 1) + ".";
            if (!t.requirement.empty() && !session.hasTalent(t.requirement))
                if (const Talent* required = InfoHandler::getTalent(t.requirement))
                    text += "\nRequires " + required->name + ".";
        }
        const std::string title = hoveredWasChosen ? "< " + t.name : t.name;
        const float x = buttonLeft(t) + 1.1f * columnStep, y = buttonTop(t);
        if (selecting)
            drawInfoBox(title, text, x, y, true, std::string());
        else
            drawInfoBox(title, text, x - 64.0f / screenW, y - 64.0f / screenH, false, std::string());
    }
    return learnable;
}
