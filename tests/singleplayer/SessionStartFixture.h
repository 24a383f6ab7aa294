#pragma once
// A small mod for the game start: the actor tests' content root with a race for the player
// and the marker item types, maps written into "mainmod/maps/" through the map writer, a
// windowless view whose boxes the test answers, and the user's save folder in the test's
// documents folder. The session is fresh and prepared as the engine prepares it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "actor/ActorFixture.h"
#include "actor/ObjectFile.h"
#include "content/ObjectCache.h"
#include "engine/StepRecorder.h"
#include "support/DrawsNotKept.h"
#include "support/SessionHelpers.h"
#include "world/MapFile.h"

namespace sessionstarttest {

namespace fs = std::filesystem;

constexpr int32_t kHuman = 1;        // the player's race
constexpr int32_t kOgre = 2;         // the encounters' race
constexpr int32_t kSpawnPoint = 10;  // items marking the spawn location
constexpr int32_t kDoor = 11;        // an entry item type
constexpr int32_t kAmbush = 12;      // a normal encounter marker
constexpr int32_t kBigAmbush = 13;   // both encounter flags
constexpr int32_t kStone = 14;       // an item without flags

class SessionStartFixture : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        // The start makes and stops its own worlds.
        currentWorld = nullptr;
        delete world_;
        world_ = nullptr;
        // A view whose message boxes the test sees and answers.
        delete view_;
        ScriptedView script;
        script.onMessageBox = [this](const std::string& caption, const std::string& text, bool okOnly) {
            boxes.push_back(caption + "|" + text);
            return answer ? answer(caption, text, okOnly) : okOnly;
        };
        testsupport::keepNoDraws(script); // no test here reads the draws
        useScriptedViewForTests(script);
        view_ = new View();
        theView = view_;

        logFile = root_ + "/log.txt";
        getGameLog().setFile(logFile);
        documents = std::getenv("XDG_DOCUMENTS_DIR");
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
        getModConfig().tiltDefault = 0.75;

        Race& human = addRace(kHuman, "Human");
        human.defaultHealth = 50.0f;
        human.defaultMana = 30.0f;
        human.objectName = "human";
        saveRaceBody("human.ob2");
        addRace(kOgre, "Ogre").defaultHealth = 80.0f;
        addItemType(kSpawnPoint, "Spawn", "Spawns").spawnLocation = true;
        addItemType(kDoor, "Door", "Doors");
        addItemType(kAmbush, "Ambush", "Ambushes").spawnNormalEnemy = true;
        ItemType& big = addItemType(kBigAmbush, "Big ambush", "Big ambushes");
        big.spawnNormalEnemy = true;
        big.spawnHardEnemy = true;
        addItemType(kStone, "Stone", "Stones");

        testsupport::freshSession();
        getSinglePlayer().loadHudIcons(); // as the engine does before every start
        setStepRecording(true);
        clearRecordedSteps();
    }

    void TearDown() override {
        World::stopWorld();
        testsupport::freshSession();
        theView = nullptr;
        setStepRecording(false);
        clearRecordedSteps();
        getGameLog().flush();
        getGameLog().setFile("");
        ActorFixture::TearDown();
    }

    // A race's body: one round dynamic actor, in "mainmod/objects/".
    void saveRaceBody(const std::string& name) {
        startWorld(view_, false);
        Actor* body = currentWorld->createActor(ActorObject, false);
        body->makeCircleShape(0.4f, 0.0f);
        body->density = 1.0f;
        fs::create_directories(root_ + "/mainmod/objects");
        ASSERT_TRUE(saveObjectFile(root_ + "/mainmod/objects/" + name, {body}));
        World::stopWorld();
        getModConfig().buildFileIndex();
        clearPreloadedObjFiles();
    }

    // Writes "mainmod/maps/<name>" from a world the builder fills.
    void makeMap(const std::string& name, const std::function<void(World&)>& build) {
        startWorld(view_, false);
        if (build) build(*currentWorld);
        fs::create_directories(root_ + "/mainmod/maps");
        ASSERT_TRUE(saveWorld(currentWorld, root_ + "/mainmod/maps/" + name, false, nullptr)) << name;
        World::stopWorld();
        getModConfig().buildFileIndex();
        clearRecordedSteps();
    }

    static Actor* item(World& world, int32_t itemTypeId, double x, double y) {
        return world.createItemOnGround(itemTypeId, 1, 1.0, x, y, 0.0);
    }

    // A game start with the player's race, as a new game or a map change passes it.
    static void start(const std::string& map, int32_t race = kHuman, int32_t entryItemType = 0, bool fresh = false,
                      double x = 0.0, double y = 0.0, bool resumed = false, int32_t difficulty = 1) {
        startSinglePlayerGame(&getSinglePlayer(), race, map, entryItemType, false, difficulty, fresh, resumed, x, y);
    }

    std::string userTempsave() const { return documents + "/Tallowfen/mainmod/tempsave/"; }

    // The log so far: what reached the file and what is still buffered.
    std::string wholeLog() const { return testsupport::readFile(logFile) + getGameLog().text(); }
    // How often the text stands in the log.
    int countInLog(const std::string& text) const {
        const std::string log = wholeLog();
        int found = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++found;
        return found;
    }

    static bool noted(const std::string& call) {
        for (const std::string& entry : recordedSteps())
            if (entry == call) return true;
        return false;
    }
    static std::vector<std::string> notedStartingWith(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& entry : recordedSteps())
            if (entry.rfind(prefix, 0) == 0) found.push_back(entry);
        return found;
    }

    std::string logFile;
    std::string documents;
    std::vector<std::string> boxes; // "caption|text" of every box shown
    std::function<bool(const std::string&, const std::string&, bool)> answer;
};

} // namespace sessionstarttest
