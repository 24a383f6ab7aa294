// Three small services that scripts and the windows use to hand the player something to
// look at or to pick, and the use target the player walks to.
//
// Documents: `openDocument` pauses the world and keeps the document in the session until
// the viewer reports it closed. A "file=" text is read from the content: the name is
// checked by the one path check (isSafeRelativePath) and opened only through the mod
// configuration (the mod's folder, else "mainmod/"), so no script, item or document link
// can make the game read a file outside those two folders. This one check serves every
// caller: script action 72, item use and the viewer's links.
//
// Containers: one at a time, held by id (`containerId`). Random-item placeholders in a
// container become concrete items the first time it opens and stay so.
//
// Target pick: a waiting script asks with `beginTargetSelection`; `runTargetSelection`
// runs every rendered frame while it waits. A pick of a ground point places a new object
// actor as the marker, whether or not the player can see the point.
//
// Main thread only.
#include "singleplayer/SinglePlayer.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/Inventory.h"
#include "combat/Brain.h"
#include "combat/ScriptItems.h"
#include "content/ItemType.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/PathSanitizer.h"
#include "engine/TextHelpers.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "world/World.h"

namespace containersandtargets {
namespace {

constexpr int kPromptFont = 1;
constexpr float kPromptY = 0.04f;
constexpr uint32_t kPromptColour = 0xffdede00u;
constexpr uint32_t kPromptShadow = 0xff000000u;
constexpr int kTargetCursor = 7;
constexpr int kBlockedCursor = 12;

void logDocumentProblem(const char* what, const std::string& name) {
    getGameLog().writeText(what).writeText(name).writeText("\n");
}

// The text of a "file=" document: the content file's lines joined by "\n", none after the
// last line; empty when the name is refused or the file cannot be read.
std::string readDocumentFile(const std::string& rawName) {
    const std::string name = trim(rawName, " \r\n");
    std::string normalised;
    if (!isSafeRelativePath(name, &normalised)) {
        logDocumentProblem("Document file name refused: ", name);
        return std::string();
    }
    ModConfig& mods = getModConfig();
    std::FILE* file = mods.openContentFile(mods.resolvePath(normalised));
    if (!file) {
        logDocumentProblem("Document file not found: ", name);
        return std::string();
    }
    std::string bytes;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);

    // Lines as a text-mode read gives them (content made on Windows ends them with "\r\n").
    std::string text;
    size_t start = 0;
    bool first = true;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos) end = bytes.size();
        size_t lineEnd = end;
        if (lineEnd > start && bytes[lineEnd - 1] == '\r') --lineEnd;
        if (!first) text += '\n';
        text.append(bytes, start, lineEnd - start);
        first = false;
        start = next;
    }
    return text;
}

bool isRandomPlaceholder(const InventorySlot& slot) {
    if (slot.count < 1 || slot.linkedSlot >= 0) return false;
    const ItemType* itemType = InfoHandler::getItemType(slot.itemTypeId);
    return itemType && !itemType->randomItemFromCategory.empty();
}

// Takes the container's random-item placeholders out, in slot order, and gives each back
// as the concrete item it resolves to.
void resolveRandomContents(Actor& container) {
    std::vector<InventorySlot> placeholders;
    for (int32_t i = 0; i < container.getInventorySize(); ++i) {
        InventorySlot& slot = container.inventory[static_cast<size_t>(i)];
        if (!isRandomPlaceholder(slot)) continue;
        placeholders.push_back(slot);
        container.removeItemsFromSlot(&slot, 0, slot.amount);
    }
    for (InventorySlot& copy : placeholders) {
        ScriptResolveRandomItem(copy, true);
        if (copy.count < 1) continue;
        ActorGiveItem(&container, copy.itemTypeId, copy.count, -1, false, false, -1, copy.amount, copy.value);
    }
}

} // namespace
} // namespace containersandtargets

// ---- documents ----

void SinglePlayer::openDocument(const std::string& picture, const std::string& background, const std::string& text,
                                bool bookLayout, int32_t font, double scaleX, double scaleY) {
    if (currentWorld) currentWorld->setPaused(true);
    documentPicture = picture;
    documentBackground = background;
    documentBookLayout = bookLayout ? 1 : 0;
    documentScaleX = scaleX;
    documentScaleY = scaleY;
    documentFont = font;
    std::string shown = text;
    if (text.compare(0, 4, "file") == 0) {
        // "file" without "=" names no file: the text is shown as written.
        const size_t equals = text.find('=');
        if (equals != std::string::npos) shown = containersandtargets::readDocumentFile(text.substr(equals + 1));
    }
    if (gui) gui->clearDocumentPages();
    documentText = shown;
}

// ---- containers ----

void SinglePlayer::openContainer(Actor* container, int32_t, bool removeWhenEmpty, bool ownerEquips) {
    if (!container) return;
    if (containerId != -1) closeContainer();
    containerId = container->id;
    containerRemoveWhenEmpty = removeWhenEmpty ? 1 : 0;
    containerOwnerEquips = ownerEquips ? 1 : 0;
    containersandtargets::resolveRandomContents(*container);
    // The window shows the container beside the bag; a bag already open stays open.
    if (!inventoryOpen) {
        if (gui)
            gui->ToggleInventory();
        else
            ToggleInventory();
    }
}

void SinglePlayer::closeContainer() {
    inventoryOpen = 0;
    if (gui) gui->inventoryOpen = false;
    World* world = currentWorld;
    Actor* container = world ? world->getActor(containerId) : nullptr;
    containerId = -1;
    if (!container) return;
    if (containerRemoveWhenEmpty && !container->hasAnyItem()) world->removeActor(container);
    partnerActorId = -1;
}

// ---- the use target ----

Actor* SinglePlayer::getInteractionTarget() const {
    if (useTargetId < 0 || !currentWorld) return nullptr;
    return currentWorld->getActor(useTargetId);
}

void SinglePlayer::setInteractionTarget(int32_t actorId) {
    if (const Actor* player = getPlayer()) {
        if (const Brain* brain = player->getBrain(); brain && brain->hasStopTask()) return;
    }
    useTargetId = actorId;
    targetChanged = 0;
}

// ---- the target pick ----

void SinglePlayer::runTargetSelection() {
    View* v = getView();
    if (!v) return;
    const float w = static_cast<float>(std::max(1, v->width()));
    const float h = static_cast<float>(std::max(1, v->height()));
    const float x = 0.5f - v->getTextWidth(targetSelectionPrompt, containersandtargets::kPromptFont) * 0.5f;
    const float y = containersandtargets::kPromptY;
    v->drawText(x + 2.0f / w, y + 2.0f / h, targetSelectionPrompt, containersandtargets::kPromptFont, false, false,
                containersandtargets::kPromptShadow, 0);
    v->drawText(x, y, targetSelectionPrompt, containersandtargets::kPromptFont, false, false,
                containersandtargets::kPromptColour, 0);

    if (v->isRightButtonPressed()) {
        targetSelectionState = TargetSelectionCancelled;
        v->clearMouseButtons();
        return;
    }
    // Only a ground point is picked here; other kinds wait until cancelled.
    if (targetSelectionRequester != 0) return;

    v->setCursor(containersandtargets::kTargetCursor);
    World* world = currentWorld;
    if (!world) return;
    Actor* player = getPlayer();
    const vmath::Vector3 point = v->getMouseWorldPosition(player ? player->getElevation() : 0.0f, {});
    if (player && !world->isLineFree(player->x, player->y, point.x, point.y, player, true, false, nullptr, false, false))
        v->setCursor(containersandtargets::kBlockedCursor);

    if (!v->wasMouseReleased()) return;
    // The pick counts behind a wall too: the cursor only shows whether the line is free.
    targetSelectionState = TargetSelectionPicked;
    selectedTargetId = -1;
    const float angle = player ? player->angle : 0.0f;
    if (Actor* marker = world->createActor(ActorObject, false)) {
        marker->setPosition(point.x, point.y);
        marker->setAngle(angle);
        selectedTargetId = marker->id;
    }
    pressedActorId = -1;
    v->clearMouseButtons();
    if (inventoryOpen) {
        if (gui)
            gui->ToggleInventory();
        else
            ToggleInventory();
    }
}
