// One frame of the open inventory window on the recording device: a full bag page of
// stacks, a quick bar of 14 linked slots, and the skill list with 28 learned skills (their
// availability checked again every frame, their mana labels drawn), the mouse resting on a
// bag cell so the info box is built too. Only FerrowsGUI::renderInventory is timed; the
// queued commands are dropped after each frame. Target: median at most 0.3 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/Inventory.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "content/Skill.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "graphics/PngWriter.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "platform/RecordingRenderDevice.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace {

// Creates the parent folders and writes a PNG of one shade in every byte. It uses 3 bytes a pixel,
// so a 4 x 4 picture takes 48 bytes.
void writePicture(const std::string& path, int width, int height, uint8_t shade) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, shade);
    writePngFile(path, rgb.data(), width, height);
}

void BM_InventoryWindowFrame(benchmark::State& state) {
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "tallowfen-inventory-bench";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    // The temporary folder becomes the working directory, so the relative "mainmod/…" paths below
    // are written inside it. The old directory is restored before the folder is removed.
    std::filesystem::current_path(work);
    writePicture("mainmod/graphics/default.png", 4, 4, 30);
    writePicture("mainmod/gui/quickslots.png", 1024, 128, 40);
    writePicture("mainmod/gui/inventoryback.png", 256, 512, 50);
    writePicture("mainmod/gui/mana.png", 16, 16, 60);
    writePicture("mainmod/gui/inventoryslot0.png", 64, 64, 70);
    writePicture("mainmod/gui/inventoryslot1.png", 64, 64, 80);
    // Pictures item0 to item5 are written: item0 serves every skill below, and item1 to item5
    // serve the five item types.
    for (int i = 0; i < 6; ++i) writePicture("mainmod/graphics/items/item" + std::to_string(i) + ".png", 32, 32, 90);
    ModConfig& config = getModConfig();
    const std::string savedFolder = config.exeFolder;
    config.exeFolder = std::string(TALLOWFEN_GAME_DIR) + "/";
    ModInfo mainMod;
    mainMod.isMainMod = true;
    mainMod.isInstalled = true;
    mainMod.name = "mainmod";
    mainMod.folder = "mainmod";
    config.initializeMod(mainMod);
    config.buildFileIndex();
    config.worldSize = 120.0;

    getOptions().windowed = true;
    getOptions().screenWidth = 1280;
    getOptions().screenHeight = 720;
    ScriptedView script;
    script.onPump = [](View&) { return true; };
    useScriptedViewForTests(script);
    auto view = std::make_unique<View>();
    theView = view.get();
    static_cast<platform::RecordingRenderDevice&>(*view->device).setKeepDraws(false);

    // A single race with id 0, which the player uses.
    raceTable.assign(1, Race{});
    raceTable[0].isPlaceholder = false;
    raceTable[0].defaultHealth = 100.0f;
    raceTable[0].defaultMana = 50.0f;
    itemTypes.clear();
    skillTable.clear();
    for (int32_t id = 1; id <= 5; ++id) {
        ItemType item;
        item.id = id;
        item.name = item.sectionName = item.visibleName = "Item " + std::to_string(id);
        item.description = "A thing of the bag, number " + std::to_string(id) + ".";
        item.picture = "item" + std::to_string(id) + ".png";
        item.stackable = true;
        itemTypes.store(item);
    }
    auto world = std::make_unique<World>(view.get(), false);
    currentWorld = world.get();
    Actor* player = world->createActorInSlot(kPlayerId, ActorBot);
    player->raceId = 0;
    player->setVariable(VarHealth, 100.0);
    player->setVariable(VarMana, 20.0);
    // The inventory is sized before slots are indexed directly below.
    player->ensureInventorySize(200);
    // Bag slots 1 to 50 cycle through types 1 to 5 with counts 1 to 7. For example, slot 4 gets
    // type 5 with count 5, and slot 5 gets type 1 with count 6; the amount always equals the
    // count.
    for (int32_t slot = 1; slot <= 50; ++slot) {
        InventorySlot& s = player->inventory[static_cast<size_t>(slot)];
        s.itemTypeId = 1 + slot % 5;
        s.count = 1 + slot % 7;
        s.amount = static_cast<float>(s.count);
    }
    // Quick slots kFirstQuickSlot to kFirstQuickSlot + 13 link to bag slots 1 to 14.
    for (int32_t i = 0; i < 14; ++i) player->inventory[static_cast<size_t>(kFirstQuickSlot + i)].linkedSlot =
                                         static_cast<int16_t>(1 + i);
    // Each of the 28 skills gets its own item type, ids 100 to 127. Mana costs are i % 3 * 10, so
    // 0, 10 or 20 (i = 5 gives 20). Every fourth skill is noncombat, and skills with i = 0, 5, …,
    // 25 (six of them) carry a 3.5 cooldown. All 28 are learned.
    for (int32_t i = 0; i < 28; ++i) {
        ItemType item;
        item.id = 100 + i;
        item.name = item.sectionName = item.visibleName = "skill" + std::to_string(i);
        item.skillName = item.name;
        item.picture = "item0.png";
        itemTypes.store(item);
        Skill skill;
        skill.name = item.name;
        skill.skillItem = item.id;
        skill.manaCost = static_cast<float>(i % 3 * 10);
        skill.noncombat = i % 4 == 0;
        skillTable.push_back(skill);
        ActorSkill own;
        own.name = item.name;
        own.learned = 1;
        own.cooldown = i % 5 == 0 ? 3.5 : 0.0;
        player->skills.push_back(own);
    }
    // The single-player id is set before the GUI is constructed for that player.
    getSinglePlayer().playerId = kPlayerId;
    auto gui = std::make_unique<FerrowsGUI>(view.get(), kPlayerId);
    view->setMouseForTests(120, 300);  // over a bag cell

    auto oneFrame = [&] {
        // Draw layers and the tooltip are cleared before each render, so commands and tooltip text
        // from earlier frames do not pile up.
        view->clearDrawLayers();
        view->tooltip.clear();
        gui->renderInventory(-1, -1, false, false, -1, 0.016f, false, false, false);
    };
    // Five untimed frames run first to warm up the window before timing.
    for (int warm = 0; warm < 5; ++warm) oneFrame();
    for (auto _ : state) oneFrame();
    // The count read here is what the last frame queued, because every frame clears the layers
    // first.
    state.counters["commands"] = static_cast<double>(view->queuedCountForTests());

    // Teardown runs in reverse of setup: the GUI goes before the world, `currentWorld` is cleared
    // before the world is freed, and the view is freed after `theView` is cleared. The mod config
    // is then reset and the working directory restored before the folder is removed.
    gui.reset();
    getSinglePlayer().playerId = -1;
    currentWorld = nullptr;
    world.reset();
    itemTypes.clear();
    skillTable.clear();
    raceTable.clear();
    theView = nullptr;
    view.reset();
    useScriptedViewForTests(std::nullopt);
    config.initializeMod(ModInfo());
    config.exeFolder = savedFolder;
    std::filesystem::current_path(oldCwd);
    std::filesystem::remove_all(work);
}
// Five repetitions are reported as aggregates only, which gives the median the target is stated
// against.
BENCHMARK(BM_InventoryWindowFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
