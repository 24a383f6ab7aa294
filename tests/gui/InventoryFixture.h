#pragma once
// The inventory window's tests: the running game of the GUI object tests with the window's
// panel pictures at their real sizes, a few item types with icons, skills, and helpers that
// run one scripted frame of the window and press, move and release the mouse on cells.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "GuiObjectFixture.h"
#include "actor/Inventory.h"
#include "content/ItemType.h"
#include "content/Skill.h"
#include "engine/StepRecorder.h"
#include "platform/gl/GlWindow.h"
#include "support/SessionHelpers.h"

namespace inventorytest {

// Item types of the tests.
constexpr int32_t kApple = 1;     // stackable, droppable, used up one at a time
constexpr int32_t kTorch = 2;     // burns fuel
constexpr int32_t kQuestNote = 3; // not droppable
constexpr int32_t kFireball = 4;  // stands for the skill "fireball"
constexpr int32_t kHeal = 5;      // stands for the skill "heal"
constexpr int32_t kShield = 6;    // stands for the skill "shield"

class InventoryFixture : public guiobjecttest::GuiObjectFixture {
protected:
    void SetUp() override {
        GuiObjectFixture::SetUp();
        if (HasFatalFailure()) return;
        testsupport::freshSession();
        getSinglePlayer().playerId = kPlayerId;
        itemTypes.clear();
        skillTable.clear();
        addItem(kApple, "Apple").removeAfterActivated = true;
        itemTypes.find(kApple)->stackable = true;
        itemTypes.find(kApple)->droppable = true;
        ItemType& torch = addItem(kTorch, "Torch");
        torch.consumeFuelRate = 1.0f;
        torch.droppable = true;
        torch.stackable = true;
        addItem(kQuestNote, "Quest note");
        addSkill(kFireball, "fireball", 10.0f, false);
        addSkill(kHeal, "heal", 0.0f, true);
        addSkill(kShield, "shield", 0.0f, false);
        player->inventoryLastSlot = 200;
        player->ensureInventorySize(200);
    }
    // The window's panel pictures at their real sizes, on disk before the GUI looks them up.
    void writeGuiPictures() override {
        writeContent("gui/quickslots.png", testsupport::solidPng(1024, 128, 40, 40, 40, 255));
        writeContent("gui/inventoryback.png", testsupport::solidPng(256, 512, 60, 50, 40, 255));
        writeContent("gui/shop.png", testsupport::solidPng(256, 512, 50, 60, 40, 255));
        writeContent("gui/container.png", testsupport::solidPng(256, 256, 40, 50, 60, 255));
        // The coin pile at the game's size: the coins' amount stands on it.
        writeContent("gui/inventorycoins.png", testsupport::solidPng(64, 64, 150, 120, 40, 255));
    }
    void TearDown() override {
        setStepRecording(false);
        clearRecordedSteps();
        itemTypes.clear();
        skillTable.clear();
        GuiObjectFixture::TearDown();
    }

    ItemType& addItem(int32_t id, const std::string& name) {
        ItemType item;
        item.id = id;
        item.name = item.sectionName = item.visibleName = name;
        item.visibleNamePlural = name + "s";
        item.description = "About " + name;
        item.picture = name + ".png";
        writeContent("graphics/items/" + item.picture, testsupport::solidPng(8, 8, 200, 20, 20, 255));
        return itemTypes.store(item);
    }
    // A skill with its item; learned by the player unless told otherwise.
    void addSkill(int32_t itemId, const std::string& name, float manaCost, bool noncombat) {
        ItemType& item = addItem(itemId, name);
        item.skillName = name;
        Skill skill;
        skill.name = name;
        skill.skillItem = itemId;
        skill.manaCost = manaCost;
        skill.noncombat = noncombat;
        skillTable.push_back(skill);
        ActorSkill own;
        own.name = name;
        own.learned = 1;
        player->skills.push_back(own);
    }
    // Items straight into a slot of the actor.
    InventorySlot& put(Actor& actor, int32_t slot, int32_t itemTypeId, int32_t count, float amount = -1.0f) {
        actor.ensureInventorySize(slot);
        InventorySlot& s = actor.inventory[static_cast<size_t>(slot)];
        s.itemTypeId = itemTypeId;
        s.count = count;
        s.amount = amount < 0.0f ? static_cast<float>(count) : amount;
        s.linkedSlot = -1;
        s.slotIndex = slot;
        return s;
    }
    // A quick slot showing a bag slot.
    void link(int32_t quickSlot, int32_t bagSlot) {
        player->ensureInventorySize(quickSlot);
        player->inventory[static_cast<size_t>(quickSlot)].linkedSlot = static_cast<int16_t>(bagSlot);
    }
    int32_t countIn(Actor& actor, int32_t slot) {
        const InventorySlot* s = actor.getInventorySlot(slot);
        return s ? s->count : 0;
    }
    Actor* makeOtherActor(int32_t id) {
        Actor* other = world->createActorInSlot(id, ActorBot);
        other->raceId = 0;
        other->inventoryLastSlot = 20;
        other->ensureInventorySize(20);
        return other;
    }

    // The window's arguments for the next frames.
    struct Arguments {
        int32_t tutorialItemType = -1;
        int32_t otherActorId = -1;
        bool worldPressHeld = false;
        bool interactionBusy = false;
        int32_t worldDragItemId = -1;
        float frameSeconds = 0.016f;
        bool inventoryClosed = false;
        bool tradeMode = false;
        bool ownerEquips = false;
    } args;

    // One scripted frame: the pushed window events are taken, `input` runs (keys held or
    // pressed for this frame), the draw layers are emptied and the window draws.
    bool runFrame(const std::function<void()>& input = {}) {
        view->pumpMessages();
        if (input) input();
        clearFrame();
        const bool result = gui->renderInventory(args.tutorialItemType, args.otherActorId, args.worldPressHeld,
                                                 args.interactionBusy, args.worldDragItemId, args.frameSeconds,
                                                 args.inventoryClosed, args.tradeMode, args.ownerEquips);
        view->endInputFrame();
        return result;
    }

    // The cell's square and its centre in pixels (the panels of the last frame).
    CellRect cellRect(int32_t panel, int32_t cellIndex) const {
        const InventoryPanel& p = gui->inventoryPanels.at(static_cast<size_t>(panel));
        return gui->inventoryCellRect(p, cellIndex / p.columns, cellIndex % p.columns);
    }
    std::pair<int, int> cellPixel(int32_t panel, int32_t cellIndex) const {
        const CellRect c = cellRect(panel, cellIndex);
        return {static_cast<int>((c.left + c.right) * 0.5f * 1024.0f), static_cast<int>((c.top + c.bottom) * 0.5f * 768.0f)};
    }

    // The left button goes down at a pixel, the mouse moves to another and the button goes
    // up there, one frame each (the drag starts in the middle frame).
    void press(std::pair<int, int> at) {
        pushLeft(true, at.first, at.second);
        runFrame();
    }
    void moveTo(std::pair<int, int> at, const std::function<void()>& input = {}) {
        platform::pushMouseMove(at.first, at.second);
        runFrame(input);
    }
    bool release(std::pair<int, int> at, const std::function<void()>& input = {}) {
        pushLeft(false, at.first, at.second);
        return runFrame(input);
    }
    void dragAndDrop(std::pair<int, int> from, std::pair<int, int> to, const std::function<void()>& input = {}) {
        press(from);
        moveTo(to, input);
        release(to, input);
    }

    // The queued texts of a layer.
    std::vector<std::string> texts(int layerIndex) const {
        std::vector<std::string> out;
        for (const GuiDrawCommand& c : ofKind(layerIndex, GuiDrawKind::Text)) out.push_back(c.text);
        return out;
    }
    bool drewText(int layerIndex, const std::string& text) const {
        for (const std::string& t : texts(layerIndex))
            if (t == text) return true;
        return false;
    }
    // The outline colours queued exactly over the cell's square.
    std::vector<uint32_t> outlinesOver(const CellRect& cell) const {
        std::vector<uint32_t> out;
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Rect))
            if (c.outlineColor != 0 && c.color == 0 && c.points[0].x == cell.left && c.points[0].y == cell.top &&
                c.points[1].x == cell.right && c.points[1].y == cell.bottom)
                out.push_back(c.outlineColor);
        return out;
    }
    // The picture drawn exactly over the cell's square, or null.
    LoadedTexture* imageOver(const CellRect& cell) const {
        for (const GuiDrawCommand& c : ofKind(0, GuiDrawKind::Image)) {
            const float top = 1.0f - c.points[0].y;
            if (std::abs(c.points[0].x - cell.left) < 1e-5f && std::abs(top - cell.top) < 1e-5f &&
                std::abs(c.points[3].x - cell.right) < 1e-5f && c.texture != gui->texture(GuiTexture::InventorySlot0) &&
                c.texture != gui->texture(GuiTexture::InventorySlot1) && c.texture != gui->texture(GuiTexture::NonCombat))
                return c.texture;
        }
        return nullptr;
    }
    LoadedTexture* iconOf(int32_t itemTypeId) { return itemTypes.find(itemTypeId)->getIcon(); }
};

} // namespace inventorytest
