#pragma once
// The catalogue fixture with what the tests of actions 0-63 share: error boxes caught, the
// session's fields that the actions write put back, a race and an item type that scripts
// can name, and small helpers to read what an action did.
#include <string>
#include <vector>

#include "ScriptCatalogueFixture.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "combat/ScriptItems.h"
#include "content/Level.h"
#include "content/MainMapLocation.h"
#include "content/Race.h"
#include "content/Side.h"
#include "engine/StepRecorder.h"
#include "gui/FerrowsGUI.h"

namespace catalogtest {

class ActionsTest : public ScriptCatalogueFixture {
protected:
    void SetUp() override {
        ScriptCatalogueFixture::SetUp();
        hitScriptsRunning = false;
        resetSession();
        savedFinalLevel_ = finalLevel;
    }
    void TearDown() override {
        resetSession();
        raceNameIndex.clear();
        sideTable.clear();
        levelTable.clear();
        finalLevel = savedFinalLevel_;
        mainMapLocationTable.clear();
        ScriptCatalogueFixture::TearDown();
    }

    static void resetSession() {
        SinglePlayer& session = getSinglePlayer();
        session.nextMap.clear();
        session.nextMapEntryItemType = 0;
        session.loadMapMusic = false;
        session.nextMapFresh = false;
        session.inConversation = false;
        session.conversationPartnerId = -1;
        session.dialogueAnimationsOff = false;
        session.worldMapOpen = false;
        session.openedAreas.clear();
        session.statusEffects.clear();
        session.useTargetId = -1;
        session.mapName.clear();
        session.gui = nullptr;
    }

    // A bot of race 1 with health, filed in the grid.
    Actor* bot(int32_t id, float x, float y, uint8_t side = 0) {
        if (!InfoHandler::getRace(1, false)) namedRace(1, "Walker");
        Actor* actor = placed(id, ActorBot, x, y);
        actor->raceId = 1;
        actor->side = side;
        actor->setVariable(VarHealth, 100.0);
        return actor;
    }
    // A race that scripts can name.
    Race& namedRace(int32_t id, const std::string& name) {
        Race& race = addRace(id, name);
        race.name = name;
        raceNameIndex[name] = id;
        return race;
    }
    // An item type that scripts can name (its section name).
    ItemType& namedItem(int32_t id, const std::string& name) {
        return addNamedItemType(id, name);
    }
    // The live actors of a kind, in id order.
    std::vector<Actor*> actorsOfType(int32_t type) const {
        std::vector<Actor*> found;
        for (Actor* actor : world_->actors)
            if (actor && actor->type == type && !actor->removeRequested) found.push_back(actor);
        return found;
    }
    // The floating texts of the world list.
    const std::vector<FloatingText>& floatingTexts() const { return view_->floatingTexts[0]; }

    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    static bool called(const std::string& call) {
        for (const std::string& entry : recordedSteps())
            if (entry == call) return true;
        return false;
    }

private:
    Level savedFinalLevel_;
};

} // namespace catalogtest
