// The bot panel. The bot is handed in for this frame only: after each tool it hands the
// frame to (the race picker, the dialogue editor, the image picker, the script list) it is
// looked up again by id.
#include "editor/BotPanel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "actor/ActorTemplates.h"
#include "content/Race.h"
#include "content/Side.h"
#include "editor/Editor.h"
#include "editor/EditorPalette.h"
#include "editor/EditorUndoRecord.h"
#include "editor/ImagePicker.h"
#include "editor/RacePicker.h"
#include "engine/TextHelpers.h"
#include "graphics/View.h"
#include "world/World.h"

namespace {

constexpr int kBotPanelFont = 0;
constexpr float kBotPanelMargin = 10.0f;  // pixels
constexpr float kBotPanelRow = 18.0f;     // pixels
constexpr float kDifficultyLeft = 100.0f;
constexpr float kDifficultyWidth = 80.0f;
constexpr float kSideFirstX = 30.0f;      // from the margin
constexpr float kSidePad = 5.0f;
constexpr float kBotPanelButtonWidth = 80.0f;
constexpr float kBotPanelButtonPad = 8.0f;  // a label's room inside its button
constexpr float kBotPanelLabelGap = 6.0f;   // after a label, before its controls

const char* const kAutoDifficultyNames[kAutoDifficultyCount] = {
    "unchanged", "wimp", "regular", "group boss", "single boss", "level boss", "end boss"};

// A text button of the panel's look, acting on the press.
bool botPanelButton(View& v, float x1, float y1, float x2, float y2, const std::string& label, uint32_t fill) {
    return v.textButton(x1, y1, x2, y2, label, kBotPanelFont, false, fill, true, false, editorpalette::kBlack,
                        std::string(), editorpalette::kBlack);
}

// A button of the panel's look that opens a chooser of its own loop: it acts on the release,
// so the whole click is the panel's and the chooser's first pass sees no part of it.
bool botPanelChooserButton(View& v, float x1, float y1, float x2, float y2, const std::string& label) {
    return v.textButton(x1, y1, x2, y2, label, kBotPanelFont, true, editorpalette::kButtonFill, true, false,
                        editorpalette::kBlack, std::string(), editorpalette::kBlack);
}

// "Change Type": the race items go, the texture replacements go, then the bot is made
// again as a bot of the race.
void changeBotRace(Editor& editor, World* world, Actor& bot, int32_t raceId) {
    editor.recordUndo(kUndoChanged, &bot, 0.0f);
    // By index: taking items runs their drop scripts, which may grow the list.
    for (size_t i = 0; i < bot.inventory.size(); ++i) {
        const InventorySlot& slot = bot.inventory[i];
        if (slot.count > 0 && slot.noDrop) bot.removeItemsFromSlot(&bot.inventory[i], 0, -1.0);
    }
    bot.clearTextureReplacements();
    makeBot(world, &bot, raceId, true);
}

// A side button: the bot takes the side and every relation the side lists.
void setBotSide(Editor& editor, Actor& bot, uint8_t sideIndex) {
    editor.recordUndo(kUndoChanged, &bot, 0.0f);
    bot.side = sideIndex;
    const Side* side = InfoHandler::getSide(sideIndex);
    if (!side) return;
    const std::vector<float> relations = side->relations;
    for (size_t j = 0; j < relations.size() && j < 256; ++j)
        bot.setRelationToSide(static_cast<uint8_t>(j), true, static_cast<double>(relations[j]));
}

} // namespace

const char* autoDifficultyName(int32_t value) {
    if (value < 0 || value >= kAutoDifficultyCount) return "";
    return kAutoDifficultyNames[value];
}

uint32_t autoDifficultyColour(int32_t value) {
    const uint32_t red = static_cast<uint32_t>(42 * value);
    const uint32_t green = static_cast<uint32_t>(255 - 42 * value);
    return 0xFF000000u | (red << 16) | (green << 8);
}

std::string similarBotsText(const World& world, const Actor& bot) {
    int32_t count = 0;
    for (const Actor* actor : world.actors)
        if (actor && actor->type == ActorBot && actor->raceId == bot.raceId) ++count;
    return intToString(count - 1) + " other similar bots.";
}

namespace {

// The panel's layout on the view: the screen in pixels, a row's height and the left margin.
struct BotPanelLayout {
    View& v;
    float W;
    float H;
    float row;               // a row's height as a fraction of the screen height
    float x0 = kBotPanelMargin;  // pixels

    // The buttons are 80 pixels wide, or as wide as their label needs in the game's font.
    float buttonWidth(const char* label) const {
        return std::max(kBotPanelButtonWidth, v.getTextWidth(label, kBotPanelFont) * W + kBotPanelButtonPad);
    }
    void label(float y, const std::string& text) const {
        v.drawText(x0 / W, y, text, kBotPanelFont, false, false, editorpalette::kBlack, 0);
    }
};

// The bot of the id again after a modal tool; null once it is gone.
Actor* botOfId(World& world, int32_t id) {
    Actor* actor = world.getActor(id);
    return actor && actor->type == ActorBot ? actor : nullptr;
}

// The name box; the race's own visible name shows as an empty box. The name is set from the
// box every frame, a committed edit taking an undo snapshot first.
void showBotName(Editor& editor, const BotPanelLayout& l, Actor& bot, float y) {
    l.label(y, "Name:");
    const Race* race = InfoHandler::getRace(bot.raceId, true);
    std::string name = bot.getDisplayName(false);
    if (race && name == race->visibleName) name.clear();
    const std::string shown = name;
    if (l.v.textEdit(name, nullptr, (l.x0 + 40.0f) / l.W, y, (l.x0 + 220.0f) / l.W, y + l.row, shown,
                     editorpalette::kBlack, false, false, kBotPanelFont, 0))
        editor.recordUndo(kUndoChanged, &bot, 0.0f);
    bot.setName(name);
}

// "Change Type" (the race picker) and the race's name; the bot as it is afterwards, null
// when it is gone.
Actor* showBotRace(Editor& editor, const BotPanelLayout& l, Actor* bot, float y) {
    const float typeWidth = l.buttonWidth("Change Type");
    if (botPanelChooserButton(l.v, l.x0 / l.W, y, (l.x0 + typeWidth) / l.W, y + l.row, "Change Type")) {
        const int32_t botId = bot->id;
        const Race* chosen = pickRace(l.v);
        // Read at once: the picker's race is valid only until the races load again.
        const int32_t raceId = chosen ? chosen->id : -1;
        bot = botOfId(*editor.world, botId);
        if (!bot) return nullptr;
        if (chosen) changeBotRace(editor, editor.world, *bot, raceId);
    }
    if (const Race* race = InfoHandler::getRace(bot->raceId, true))
        l.v.drawText((l.x0 + typeWidth + 10.0f) / l.W, y, race->name, kBotPanelFont, false, false,
                     editorpalette::kBlack, 0);
    return bot;
}

// "Edit Dialogue" (the dialogue editor) and "Set Portrait" (the image picker, no undo); the
// bot as it is afterwards, null when it is gone.
Actor* showDialogueAndPortrait(Editor& editor, const BotPanelLayout& l, DialogueEditor& dialogueEditor, Actor* bot,
                               float y) {
    View& v = l.v;
    const int32_t botId = bot->id;
    const float dialogueWidth = l.buttonWidth("Edit Dialogue");
    const float portraitWidth = l.buttonWidth("Set Portrait");
    if (botPanelChooserButton(v, l.x0 / l.W, y, (l.x0 + dialogueWidth) / l.W, y + l.row, "Edit Dialogue")) {
        v.clearMouseButtons();
        dialogueEditor.run(bot, &editor, editor.view, editor.world);
        bot = botOfId(*editor.world, botId);
        if (!bot) return nullptr;
    }
    if (botPanelChooserButton(v, (l.x0 + dialogueWidth) / l.W, y, (l.x0 + dialogueWidth + portraitWidth) / l.W,
                              y + l.row, "Set Portrait")) {
        v.clearMouseButtons();
        const std::string portrait = pickImage(v, "graphics\\portraits", bot->getPortrait(), true);
        bot = botOfId(*editor.world, botId);
        if (!bot) return nullptr;
        bot->setPortrait(portrait);
    }
    return bot;
}

// The seven auto difficulty squares, the current one white.
void showAutoDifficulty(Editor& editor, const BotPanelLayout& l, Actor& bot, float y) {
    View& v = l.v;
    l.label(y, "Auto Difficulty:");
    // The squares begin at x 100, or past the label where the font makes it longer.
    const float difficultyLeft = std::max(
        kDifficultyLeft, l.x0 + v.getTextWidth("Auto Difficulty:", kBotPanelFont) * l.W + kBotPanelLabelGap);
    for (int32_t i = 0; i < kAutoDifficultyCount; ++i) {
        const float x1 = difficultyLeft + static_cast<float>(i) * kDifficultyWidth / kAutoDifficultyCount;
        const float x2 = difficultyLeft + static_cast<float>(i + 1) * kDifficultyWidth / kAutoDifficultyCount;
        const uint32_t fill = bot.autoDifficulty == i ? editorpalette::kWhite : autoDifficultyColour(i);
        if (v.iconButton(x1 / l.W, y, x2 / l.W, y + l.row, nullptr, fill, false, autoDifficultyName(i))) {
            editor.recordUndo(kUndoChanged, &bot, 0.0f);
            bot.autoDifficulty = static_cast<int8_t>(i);
        }
    }
}

// The side buttons, wrapping at the panel's edge (placeholders skipped); y moves to the last
// row.
void showBotSides(Editor& editor, const BotPanelLayout& l, Actor& bot, float& y) {
    View& v = l.v;
    l.label(y, "side:");
    float x = l.x0 + std::max(kSideFirstX, v.getTextWidth("side:", kBotPanelFont) * l.W + kBotPanelLabelGap);
    for (size_t j = 0; j < sideTable.size() && j < 256; ++j) {
        if (sideTable[j].isPlaceholder) continue;
        const std::string name = sideTable[j].name;
        const float width = v.getTextWidth(name, kBotPanelFont) * l.W + kSidePad;
        if (x + width > kBotPanelWidth) {
            y += l.row;
            x = l.x0;
        }
        const uint32_t fill = bot.side == j ? editorpalette::kWhite : editorpalette::kButtonFill;
        if (botPanelButton(v, x / l.W, y, (x + width) / l.W, y + l.row, name, fill))
            setBotSide(editor, bot, static_cast<uint8_t>(j));
        x += width;
    }
}

}  // namespace

void BotPanel::show(Editor& editor, Actor& shown, float top) {
    if (!editor.view || !editor.world) return;
    View& v = *editor.view;
    World& world = *editor.world;
    const int32_t botId = shown.id;
    const BotPanelLayout l{v, static_cast<float>(v.width() > 0 ? v.width() : 1),
                           static_cast<float>(v.height() > 0 ? v.height() : 1),
                           kBotPanelRow / static_cast<float>(v.height() > 0 ? v.height() : 1)};
    const float right = kBotPanelWidth / l.W;

    // The mouse over the panel does not act on the world; a selected bot stands at its race's
    // default health.
    if (v.getMouseX() < right) editor.pointerFree = false;
    if (const Race* race = InfoHandler::getRace(shown.raceId, true)) shown.setVariable(VarHealth, race->defaultHealth);
    shown.eraseFoodFromVariableMap();
    v.drawRect(0.0f, top, right, 1.0f, editorpalette::kBlack, editorpalette::kPanelFill);

    float y = top + 7.0f / l.H;
    showBotName(editor, l, shown, y);
    y += l.row + 0.01f;
    Actor* bot = showBotRace(editor, l, &shown, y);
    if (!bot) return;
    y += l.row;
    bot = showDialogueAndPortrait(editor, l, dialogueEditor, bot, y);
    if (!bot) return;
    y += (5.0f + kBotPanelRow) / l.H;
    showAutoDifficulty(editor, l, *bot, y);
    y += l.row + 0.01f;
    showBotSides(editor, l, *bot, y);

    // The scripts and the inventory; a script remembered across an undo opens again.
    y += l.row;
    scriptList.show(editor, *bot, y, top);
    bot = botOfId(world, botId);
    if (!bot) return;
    if (pendingOpenScript >= 0) {
        scriptList.openScript(pendingOpenScript, bot, top, &editor);
        pendingOpenScript = -1;
        bot = botOfId(world, botId);
        if (!bot) return;
    }
    l.label(y, similarBotsText(world, *bot));
}

void BotPanel::resetScriptList() { scriptList.reset(); }

void BotPanel::closeScriptEditor() { scriptList.closeScript(); }

void BotPanel::rememberOpenScript() {
    rememberedOpenScript = scriptList.scriptOpen() ? scriptList.openScriptIndex() : -1;
}

void BotPanel::restoreOpenScript() { pendingOpenScript = rememberedOpenScript; }
