// The menu's save and load pages: the slot lists, the saving steps (two "Saving..." frames,
// then "Game Saved") and the loading steps ("Loading...", then the load).
//
// The lists show the captions read on entry (refreshSaveSlotCaptions) and never re-read them
// while the page stays open, so a save made from the list is seen the next time the list is
// entered. A missing slot beside which whole saves lie that the recovery cannot tell apart
// reads "Unused" with a short line saying so, its tooltip naming each folder (rowCaption,
// rowTooltip). A save into a slot that holds another character's game asks first; the slot is
// the player's own when its caption starts with the player's shown name and a blank, as the
// saved caption "<name> - Level ..." does. Saving and loading themselves, with their retry
// questions and messages, are the session's (SaveGame, LoadGame); a failed save returns to
// the list as it was, a failed load to a freshly read list.
//
// Positions are screen fractions; distances below are scaled pixels (the view's font scale
// over the screen's width or height) from the menu column, whose left edge lies 50 left of
// the centre and whose first row 100 above it.
#include <algorithm>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "frontend/FrontendPalette.h"
#include "frontend/GameMenu.h"
#include "frontend/SlotCaption.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"

namespace saveslotpages {
namespace {

using frontendpalette::kMenuText;

constexpr uint32_t kHoverColour = 0xFFFFFFFFu;
constexpr uint32_t kTextColour = 0xFFFFFFFFu;
constexpr int kRowFont = 3;
const char* const kClickSound = "click2";
const char* const kOverwriteCaption = "Overwrite?";
const char* const kOverwriteText = "A game exists in this save slot. Overwrite?\n";

// The three unnumbered saves in their caption order, with the load page's prefixes.
struct ExtraSlot {
    int32_t captionIndex;
    int32_t slot;
    const char* prefix;
};
constexpr ExtraSlot kExtraSlots[] = {
    {8, -2, "QUICKSAVE "},
    {9, -1, "ENTERING AREA "},
    {10, -3, "AUTOSAVE "},
};

int32_t slotOfCaption(int32_t index) {
    for (const ExtraSlot& extra : kExtraSlots)
        if (extra.captionIndex == index) return extra.slot;
    return index;
}

// One scaled pixel across and down, and the menu column.
struct Layout {
    float across = 0.0f;
    float down = 0.0f;
    float columnLeft = 0.0f;
    float firstRow = 0.0f;
};

Layout layoutOf(const View& view) {
    const float scale = view.getFontScale();
    Layout l;
    l.across = scale / float(std::max(view.width(), 1));
    l.down = scale / float(std::max(view.height(), 1));
    l.columnLeft = 0.5f - 50.0f * l.across;
    l.firstRow = 0.5f - 100.0f * l.down;
    return l;
}

// The back style: at the column, 100 wide and 20 high.
bool backButton(View& view, const Layout& l, float y, const std::string& label) {
    return view.menuButton(l.columnLeft, y, l.columnLeft + 100.0f * l.across, y + 20.0f * l.down, label, kDisplayFont,
                           kMenuText, kHoverColour, kClickSound, "");
}

// A slot row: 100 either side of the centre, 20 high.
bool slotRow(View& view, const Layout& l, float y, const std::string& text, const std::string& tooltip = "") {
    return view.menuButton(0.5f - 100.0f * l.across, y, 0.5f + 100.0f * l.across, y + 20.0f * l.down, text, kRowFont,
                           kMenuText, kHoverColour, kClickSound, tooltip);
}

// An unused slot beside which whole saves lie (the recovery cannot tell which is the newest
// and leaves each where it lies): a short line on the row, and in its tooltip the folders'
// names (short enough to wrap in the tooltip, unlike a whole path; the log gives the paths).
std::string rowCaption(const GameMenu& menu, int32_t index) {
    const std::vector<std::string>& beside = menu.slotSavesBeside[size_t(index)];
    const std::string& caption = menu.slotCaptions[size_t(index)];
    if (beside.empty() || caption != kUnusedSlotCaption) return caption;
    if (beside.size() == 1) return caption + " - a saved game lies beside it";
    return caption + " - " + std::to_string(beside.size()) + " saved games lie beside it";
}
std::string rowTooltip(const GameMenu& menu, int32_t index) {
    const std::vector<std::string>& beside = menu.slotSavesBeside[size_t(index)];
    if (beside.empty() || menu.slotCaptions[size_t(index)] != kUnusedSlotCaption) return "";
    const std::string slot = getSaveSlotFolderName(slotOfCaption(index));
    const std::string name = slot.substr(0, slot.find_last_not_of('/') + 1);
    std::string names;
    for (const std::string& folder : beside) names += (names.empty() ? "" : ", ") + folder;
    if (beside.size() == 1)
        return "A saved game lies beside this slot, which is missing: " + names +
               ". It could not take the slot's place and the game leaves it as it is. To play it, rename it to " +
               name + "; the log names the folder it lies in.";
    return "Saved games lie beside this slot, which is missing: " + names +
           ". The game cannot tell which is the newest and leaves each as it is. To play one, rename it to " + name +
           "; the log names the folder they lie in.";
}

void drawTitle(View& view, float y, const std::string& text) {
    view.drawText(0.5f, y, text, kDisplayFont, true, false, kTextColour, 0);
}

// The pages' fixed offsets were laid out for smaller faces than ours: a title keeps its
// offset below the button over it unless that button's label would reach into it, and the
// button under a title keeps its offset unless its label would reach up into the title.
// Button labels are centred on the button's 20 scaled pixels.
float labelHalfOver(const Layout& l, const View& view, int font) {
    return view.getFontHeight(font) / 2 - 10.0f * l.down;
}
float titleBelowButton(const View& view, const Layout& l, float buttonTop, float offset) {
    return std::max(buttonTop + offset, buttonTop + 20.0f * l.down + labelHalfOver(l, view, kDisplayFont));
}
float buttonBelowTitle(const View& view, const Layout& l, float titleTop, float offset, int font) {
    return std::max(titleTop + offset, titleTop + view.getFontHeight(kDisplayFont) + labelHalfOver(l, view, font));
}

void drawCentredMessage(View& view, const std::string& text) {
    view.drawText(0.5f, 0.5f, text, kDisplayFont, true, true, kTextColour, 0);
}

// The key went down this frame: it is cleared so that nothing else acts on it.
bool takeKey(View& view, int key) {
    if (!view.isKeyPressed(key)) return false;
    view.clearKey(key);
    return true;
}

int32_t pageBehindLists(const GameMenu& menu) { return menu.inGame ? PauseMain : TitleMain; }

// The lists' Back button and Esc: back to the page behind the lists; true when taken.
bool leaveListOnBack(GameMenu& menu, View& view, const Layout& l, float y) {
    if (!backButton(view, l, y, "Back") && !takeKey(view, keys::kEscape)) return false;
    view.clearKey(keys::kEscape);
    menu.page = pageBehindLists(menu);
    return true;
}

// Whether a save into the slot with this caption may go ahead: a free slot, the player's
// own game, or the player said Yes.
bool mayOverwrite(View& view, const std::string& caption) {
    if (caption == kUnusedSlotCaption) return true;
    const Actor* player = getSinglePlayer().getPlayer();
    const std::string name = player ? player->getDisplayName(true) : std::string();
    if (caption.rfind(name + " ", 0) == 0) return true;
    return view.messageBox(kOverwriteCaption, kOverwriteText + caption, false);
}

void runSaveList(GameMenu& menu, View& view) {
    const Layout l = layoutOf(view);
    float y = l.firstRow;
    if (leaveListOnBack(menu, view, l, y)) return;
    y = titleBelowButton(view, l, y, 30.0f * l.down);
    drawTitle(view, y, "Save Game");
    y = buttonBelowTitle(view, l, y, 30.0f * l.down, kRowFont);
    for (int32_t slot = 0; slot < 8; ++slot, y += 20.0f * l.down) {
        const std::string& caption = menu.slotCaptions[size_t(slot)];
        if (!slotRow(view, l, y, "Save to: " + rowCaption(menu, slot), rowTooltip(menu, slot))) continue;
        if (!mayOverwrite(view, caption)) continue;
        menu.chosenSlot = slot;
        menu.page = SaveShowSaving;
    }
}

void runLoadList(GameMenu& menu, View& view) {
    const Layout l = layoutOf(view);
    float y = l.firstRow;
    if (leaveListOnBack(menu, view, l, y)) return;
    y = titleBelowButton(view, l, y, 40.0f * l.down);
    drawTitle(view, y, "Load Game");
    y = buttonBelowTitle(view, l, y, 20.0f * l.down, kRowFont);
    for (int32_t slot = 0; slot < 8; ++slot, y += 20.0f * l.down) {
        const std::string& caption = menu.slotCaptions[size_t(slot)];
        if (slotRow(view, l, y, rowCaption(menu, slot), rowTooltip(menu, slot)) && caption != kUnusedSlotCaption) {
            menu.chosenSlot = slot;
            menu.page = LoadLoading;
        }
    }
    for (const ExtraSlot& extra : kExtraSlots) {
        const std::string& caption = menu.slotCaptions[size_t(extra.captionIndex)];
        const std::string tooltip = rowTooltip(menu, extra.captionIndex);
        if (caption == kUnusedSlotCaption && tooltip.empty()) continue;
        if (slotRow(view, l, y, extra.prefix + rowCaption(menu, extra.captionIndex), tooltip) &&
            caption != kUnusedSlotCaption) {
            menu.chosenSlot = extra.slot;
            menu.page = LoadLoading;
        }
        y += 20.0f * l.down;
    }
}

}  // namespace
}  // namespace saveslotpages

void GameMenu::refreshSaveSlotCaptions() {
    using namespace saveslotpages;
    for (int32_t index = 0; index < kSlotCaptionCount; ++index) {
        std::string& caption = slotCaptions[size_t(index)];
        caption = kUnusedSlotCaption;
        slotSavesBeside[size_t(index)].clear();
        // Without the session's folder there is nothing of the player's to read.
        if (saveBaseFolder.empty()) continue;
        const std::string folder = getSavePathIn(saveBaseFolder, getSaveSlotFolderName(slotOfCaption(index)));
        // A save cut short between its two renames left the slot aside ("<slot>.aside-XXXXXX"): the list
        // shows the game that is there once it is put back, as a save or load would.
        recoverSaveSlotFolder(folder);
        caption = readSlotCaptionFolder(folder);
        // What it left beside a missing slot, as it cannot tell which is the newest.
        slotSavesBeside[size_t(index)] = wholeSavesBesideMissingSlot(folder);
    }
}

void renderSaveSlotPage(GameMenu& menu) {
    using namespace saveslotpages;
    View* view = theView;
    if (!view) return;
    switch (menu.page) {
    case SaveSlots:
        runSaveList(menu, *view);
        break;
    case SaveShowSaving:
        // This frame is presented with the text before the save holds up the next one.
        menu.page = SaveRun;
        drawCentredMessage(*view, "Saving...");
        break;
    case SaveRun:
        menu.page = SaveDone;
        drawCentredMessage(*view, "Saving...");
        if (!SaveGame(&getSinglePlayer(), menu.chosenSlot)) menu.page = SaveSlots;
        break;
    case SaveDone: {
        const Layout l = layoutOf(*view);
        drawTitle(*view, l.firstRow, "Game Saved");
        const bool ok = backButton(*view, l, buttonBelowTitle(*view, l, l.firstRow, 30.0f * l.down, kDisplayFont), "OK");
        const bool escape = takeKey(*view, keys::kEscape);
        const bool enter = takeKey(*view, keys::kEnter);
        if (ok || escape || enter) {
            view->clearKey(keys::kEscape);
            view->clearKey(keys::kEnter);
            menu.page = pageBehindLists(menu);
        }
        break;
    }
    default:
        break;
    }
}

void renderLoadSlotPage(GameMenu& menu) {
    using namespace saveslotpages;
    View* view = theView;
    if (!view) return;
    switch (menu.page) {
    case LoadSlots:
        runLoadList(menu, *view);
        break;
    case LoadLoading:
        drawCentredMessage(*view, "Loading...");
        view->clearTextLines();
        menu.page = LoadStart;
        break;
    case LoadStart:
        if (LoadGame(&getSinglePlayer(), menu.chosenSlot)) {
            menu.inGame = true;
        } else {
            menu.refreshSaveSlotCaptions();
            menu.page = LoadSlots;
        }
        break;
    default:
        break;
    }
}
