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

void BotPanel::show(Editor* editor, View* view, Actor* bot, World* world, float top) {
    if (!editor || !view || !bot || !world) return;
    View& v = *view;
    const int32_t botId = bot->id;
    // The bot again after a modal tool; null once it is gone.
    const auto lookUpBot = [&]() -> Actor* {
        Actor* actor = world->getActor(botId);
        return actor && actor->type == ActorBot ? actor : nullptr;
    };
    const float W = static_cast<float>(v.width() > 0 ? v.width() : 1);
    const float H = static_cast<float>(v.height() > 0 ? v.height() : 1);
    const float right = kBotPanelWidth / W;
    const float row = kBotPanelRow / H;
    const float x0 = kBotPanelMargin;  // pixels

    // 1. The mouse over the panel does not act on the world.
    if (v.getMouseX() < right) editor->pointerFree = false;

    // 2. A selected bot stands at its race's default health.
    if (const Race* race = InfoHandler::getRace(bot->raceId, true)) bot->setVariable(VarHealth, race->defaultHealth);
    bot->eraseFoodFromVariableMap();

    // 3.
    v.drawRect(0.0f, top, right, 1.0f, editorpalette::kBlack, editorpalette::kPanelFill);

    // 4., 5. The name; the race's own visible name shows as an empty box.
    float y = top + 7.0f / H;
    v.drawText(x0 / W, y, "Name:", kBotPanelFont, false, false, editorpalette::kBlack, 0);
    {
        const Race* race = InfoHandler::getRace(bot->raceId, true);
        std::string name = bot->getDisplayName(false);
        if (race && name == race->visibleName) name.clear();
        const std::string shown = name;
        if (v.textEdit(name, nullptr, (x0 + 40.0f) / W, y, (x0 + 220.0f) / W, y + row, shown, editorpalette::kBlack,
                       false, false, kBotPanelFont, 0))
            editor->recordUndo(kUndoChanged, bot, 0.0f);
        bot->setName(name);
    }

    // 6., 7. The race.
    y += row + 0.01f;
    // The buttons are 80 pixels wide, or as wide as their label needs in the game's font.
    const auto buttonWidth = [&](const char* label) {
        return std::max(kBotPanelButtonWidth, v.getTextWidth(label, kBotPanelFont) * W + kBotPanelButtonPad);
    };
    const float typeWidth = buttonWidth("Change Type");
    if (botPanelChooserButton(v, x0 / W, y, (x0 + typeWidth) / W, y + row, "Change Type")) {
        const Race* chosen = pickRace();
        // Read at once: the picker's race is valid only until the races load again.
        const int32_t raceId = chosen ? chosen->id : -1;
        bot = lookUpBot();
        if (!bot) return;
        if (chosen) changeBotRace(*editor, world, *bot, raceId);
    }
    if (const Race* race = InfoHandler::getRace(bot->raceId, true))
        v.drawText((x0 + typeWidth + 10.0f) / W, y, race->name, kBotPanelFont, false, false, editorpalette::kBlack, 0);

    // 8. Dialogue and portrait.
    y += row;
    const float dialogueWidth = buttonWidth("Edit Dialogue");
    const float portraitWidth = buttonWidth("Set Portrait");
    if (botPanelChooserButton(v, x0 / W, y, (x0 + dialogueWidth) / W, y + row, "Edit Dialogue")) {
        v.clearMouseButtons();
        dialogueEditor.run(bot, editor, view);
        bot = lookUpBot();
        if (!bot) return;
    }
    if (botPanelChooserButton(v, (x0 + dialogueWidth) / W, y, (x0 + dialogueWidth + portraitWidth) / W, y + row,
                              "Set Portrait")) {
        v.clearMouseButtons();
        const std::string portrait = pickImage("graphics\\portraits", bot->getPortrait(), true);
        bot = lookUpBot();
        if (!bot) return;
        bot->setPortrait(portrait);
    }

    // 9. Auto difficulty.
    y += (5.0f + kBotPanelRow) / H;
    v.drawText(x0 / W, y, "Auto Difficulty:", kBotPanelFont, false, false, editorpalette::kBlack, 0);
    // The squares begin at x 100, or past the label where the font makes it longer.
    const float difficultyLeft =
        std::max(kDifficultyLeft, x0 + v.getTextWidth("Auto Difficulty:", kBotPanelFont) * W + kBotPanelLabelGap);
    for (int32_t i = 0; i < kAutoDifficultyCount; ++i) {
        const float x1 = difficultyLeft + static_cast<float>(i) * kDifficultyWidth / kAutoDifficultyCount;
        const float x2 = difficultyLeft + static_cast<float>(i + 1) * kDifficultyWidth / kAutoDifficultyCount;
        const uint32_t fill = bot->autoDifficulty == i ? editorpalette::kWhite : autoDifficultyColour(i);
        if (v.iconButton(x1 / W, y, x2 / W, y + row, nullptr, fill, false, autoDifficultyName(i))) {
            editor->recordUndo(kUndoChanged, bot, 0.0f);
            bot->autoDifficulty = static_cast<int8_t>(i);
        }
    }

    // 10. Sides, wrapping at the panel's edge.
    y += row + 0.01f;
    v.drawText(x0 / W, y, "side:", kBotPanelFont, false, false, editorpalette::kBlack, 0);
    float x = x0 + std::max(kSideFirstX, v.getTextWidth("side:", kBotPanelFont) * W + kBotPanelLabelGap);
    for (size_t j = 0; j < sideTable.size() && j < 256; ++j) {
        if (sideTable[j].isPlaceholder) continue;
        const std::string name = sideTable[j].name;
        const float width = v.getTextWidth(name, kBotPanelFont) * W + kSidePad;
        if (x + width > kBotPanelWidth) {
            y += row;
            x = x0;
        }
        const uint32_t fill = bot->side == j ? editorpalette::kWhite : editorpalette::kButtonFill;
        if (botPanelButton(v, x / W, y, (x + width) / W, y + row, name, fill))
            setBotSide(*editor, *bot, static_cast<uint8_t>(j));
        x += width;
    }

    // 11., 12. Scripts and inventory; a script remembered across an undo opens again.
    y += row;
    scriptList.show(bot, y, top, editor);
    bot = lookUpBot();
    if (!bot) return;
    if (pendingOpenScript >= 0) {
        scriptList.openScript(pendingOpenScript, bot, top, editor);
        pendingOpenScript = -1;
        bot = lookUpBot();
        if (!bot) return;
    }

    // 13.
    v.drawText(x0 / W, y, similarBotsText(*world, *bot), kBotPanelFont, false, false, editorpalette::kBlack, 0);
}

void BotPanel::resetScriptList() { scriptList.reset(); }

void BotPanel::closeScriptEditor() { scriptList.closeScript(); }

void BotPanel::rememberOpenScript() {
    rememberedOpenScript = scriptList.scriptOpen() ? scriptList.openScriptIndex() : -1;
}

void BotPanel::restoreOpenScript() { pendingOpenScript = rememberedOpenScript; }
