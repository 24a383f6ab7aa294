#pragma once
// A world for the floor tests (the actor fixture's content root, view and world) with the
// view published as theView and a few terrains and terrain sets defined: "Reed Marsh"
// (footsteps "reed_rustle", a prop whose floor picture is "graphics/terrain/mud.png"),
// "Black Peat" (no footstep sound) and "Open Water"; sets "stone.jpg", "sand.jpg",
// "default.jpg" and "Tallowfen Marsh".
#include <gtest/gtest.h>

#include "actor/ActorFixture.h"
#include "content/Terrain.h"
#include "terrain/FloorSceneNode.h"

namespace floortest {

class FloorFixture : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        theView = view_;
        terrains.clear();
        terrainSets.clear();
        terrains.reserve(400); // the sets and the floors point into it
        addTerrainDefinition("Reed Marsh", "reed_rustle");
        terrains.back().props.push_back(TerrainProp{});
        terrains.back().props.back().floorProp = "graphics/terrain/mud.png";
        addTerrainDefinition("Black Peat", "");
        addTerrainDefinition("Open Water", "fen_splash");
        addSet("stone.jpg", {&terrains[1]});
        addSet("sand.jpg", {&terrains[0]});
        addSet("default.jpg", {&terrains[2]});
        addSet("Tallowfen Marsh", {&terrains[0], &terrains[1]});
    }
    void TearDown() override {
        // The worlds (and their floors) go before the definitions they point into.
        currentWorld = nullptr;
        delete world_;
        world_ = nullptr;
        for (Terrain& terrain : terrains) terrain.releaseTextures();
        terrainSets.clear();
        terrains.clear();
        theView = nullptr;
        ActorFixture::TearDown();
    }

    Terrain& addTerrainDefinition(const std::string& name, const std::string& footsteps) {
        Terrain terrain;
        terrain.index = static_cast<int32_t>(terrains.size());
        terrain.name = name;
        terrain.footStepSound = footsteps;
        terrains.push_back(terrain);
        return terrains.back();
    }
    void addSet(const std::string& name, const std::vector<Terrain*>& ground) {
        TerrainSet set;
        set.name = name;
        set.ground = ground;
        terrainSets.push_back(set);
    }
    FloorSceneNode& floor() { return *world_->floor; }
};

} // namespace floortest
