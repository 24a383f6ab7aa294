#pragma once
// The condition tests' small world: the catalogue fixture plus error boxes captured, named
// items and races, bots with health, walls, a path graph, a camera and the session's quest,
// map and time fields reset around each test.
#include <string>
#include <vector>

#include "ScriptCatalogueFixture.h"
#include "content/GlobalFlag.h"
#include "content/MainMapLocation.h"
#include "content/Quest.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "graphics/View.h"
#include "world/FreeLine.h"

namespace catalogtest {

class ScriptConditionsFixture : public ScriptCatalogueFixture {
protected:
    void SetUp() override {
        ScriptCatalogueFixture::SetUp();
        resetSession();
        clearTables(); // another test of the program may have loaded the content
    }

    void TearDown() override {
        resetSession();
        clearTables();
        ScriptCatalogueFixture::TearDown();
    }

    // The content tables the conditions read beside races and items.
    static void clearTables() {
        questTable.clear();
        raceNameIndex.clear();
        globalFlagTable.clear();
        globalFlagNames.clear();
        mainMapLocationTable.clear();
    }

    static void resetSession() {
        SinglePlayer& session = getSinglePlayer();
        session.quests.clear();
        session.mapName.clear();
        session.testPlay = false;
        session.timeScale = 1.0;
        session.timeScaleTimeLeft = 0.0;
        session.difficulty = 0;
    }

    // The cursor after the condition ran: how many parameters it read.
    int32_t readsOf(int32_t id, Actor* target, const Params& parameters = {}, Actor* caller = nullptr) {
        condition(id, target, parameters, caller);
        return getScriptParameterCursor();
    }

    // An item type found by its section name.
    void addNamedItem(int32_t id, const std::string& sectionName) {
        ItemType record;
        record.id = id;
        record.sectionName = sectionName;
        record.visibleName = sectionName;
        itemTypes.store(record);
    }
    // A race found by its name.
    Race& addNamedRace(int32_t id, const std::string& name) {
        Race& race = addRace(id, name);
        race.name = name;
        raceNameIndex[name] = id;
        return race;
    }
    // A bot of the race at (x, y) with that health of 100.
    Actor* bot(int32_t id, float x, float y, int32_t raceId = 0, double health = 10.0) {
        Actor* actor = placed(id, ActorBot, x, y);
        actor->raceId = raceId;
        actor->setVariable(VarMaxHealthOverride, 100.0);
        actor->setVariable(VarHealth, health);
        return actor;
    }
    // A tall wall of the segment index (or a floor edge, which sight passes).
    void addWall(float x1, float y1, float x2, float y2, bool floorEdge = false) {
        if (!world_->freeLine->hasCells()) world_->freeLine->reset(world_);
        ASSERT_NE(world_->freeLine->FreeLineAddLine(x1, y1, x2, y2, -1, floorEdge ? 1 : 0, 1), FreeLine::kNoIndex);
    }
    void buildPaths(const std::vector<PathPoint>& points) {
        world_->pathFinder.newPaths(points, static_cast<int32_t>(points.size()));
    }
    // The camera straight over (x, y) at height 25.
    void cameraOver(float x, float y) {
        view_->setCamera(vmath::Vector3{x, y, -25.0f}, vmath::Vector3{x, y, 0.0f}, 0.0f, 0.0f);
    }
};

} // namespace catalogtest
