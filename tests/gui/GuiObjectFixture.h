#pragma once
// A running game for the in-game GUI's tests: a temporary main content with
// "graphics/default.png", the GUI tests' windowless view (graphics/GuiFixture.h), a world with the player
// (id 0, a race of 100 health and 50 mana) and the GUI made for them. Helpers read the
// view's draw layers and script the mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "content/Level.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "graphics/GuiFixture.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "platform/RecordingRenderDevice.h"
#include "singleplayer/SinglePlayer.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "world/World.h"

namespace guiobjecttest {

class GuiObjectFixture : public guitest::GuiFixture {
protected:
    void SetUp() override {
        root_ = testsupport::makeTempFolder("tallowfen-gui-");
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        writeContent("graphics/default.png", testsupport::solidPng(4, 4, 10, 200, 30, 255));
        testsupport::activateMainModForTests();
        GuiFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FLOAT_EQ(view->getFontScale(), 1.0f);

        raceTable.clear();
        raceTable.resize(1);
        raceTable[0].isPlaceholder = false;
        raceTable[0].id = 0;
        raceTable[0].defaultHealth = 100.0f;
        raceTable[0].defaultMana = 50.0f;
        savedLevels_ = levelTable;
        savedFinal_ = finalLevel;
        finalLevel = Level{};
        finalLevel.name = "final level";
        finalLevel.xpRequirement = 2147483647;
        finalLevel.isFinal = true;
        levelTable.clear();
        for (int32_t requirement : {0, 100, 300}) {
            Level level;
            level.xpRequirement = requirement;
            levelTable.push_back(level);
        }

        getModConfig().worldSize = 120.0;
        world = new World(view.get(), false);
        currentWorld = world;
        player = world->createActorInSlot(kPlayerId, ActorBot);
        player->raceId = 0;
        player->setVariable(VarHealth, 100.0);
        player->setVariable(VarMana, 50.0);
        player->setVariable(VarFood, 500.0);
        getSinglePlayer().playerId = kPlayerId;
        getGameLog().flush();
        // The GUI looks its pictures up when it is made: a fixture's own are on disk first.
        writeGuiPictures();
        gui = std::make_unique<FerrowsGUI>(view.get(), kPlayerId);
        setMouse(0, 0);
    }

    void TearDown() override {
        gui.reset();
        getSinglePlayer().playerId = -1;
        currentWorld = nullptr;
        delete world;
        world = nullptr;
        raceTable.clear();
        levelTable = savedLevels_;
        finalLevel = savedFinal_;
        GuiFixture::TearDown();
        getModConfig().initializeMod(ModInfo());
        std::filesystem::current_path(oldCwd_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // The fixture's GUI pictures (gui/...), written before the GUI is made and looks them up.
    virtual void writeGuiPictures() {}

    // A file of the main content, indexed.
    void writeContent(const std::string& relative, const std::string& bytes) {
        const std::string path = root_ + "/mainmod/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testsupport::writeFile(path, bytes);
        getModConfig().buildFileIndex();
    }

    // The mouse at a pixel (y from the top) for this frame.
    void setMouse(int x, int y) { view->setMouseForTests(x, y); }
    // The mouse at a point given in px at font scale 1 from the bottom centre (dx right,
    // dy up) — the globe's coordinates.
    void setMouseFromBottomCentre(float dx, float dy) {
        setMouse(static_cast<int>(512.0f + dx), static_cast<int>(768.0f - dy));
    }

    // The queued commands of one draw layer, and those of one kind.
    std::vector<GuiDrawCommand> layer(int index) const { return view->queuedCommandsForTests(index); }
    std::vector<GuiDrawCommand> ofKind(int index, GuiDrawKind kind) const {
        std::vector<GuiDrawCommand> out;
        for (const GuiDrawCommand& c : layer(index))
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    void clearFrame() {
        view->clearDrawLayersForTests();
        view->tooltip.clear();
    }

    std::string root_;
    std::filesystem::path oldCwd_;
    World* world = nullptr;
    Actor* player = nullptr;
    std::unique_ptr<FerrowsGUI> gui;
    std::vector<Level> savedLevels_;
    Level savedFinal_;
};

} // namespace guiobjecttest
