#pragma once
// The catalogue world with what the tests of actions 128-191 share: defined item types,
// actors with physics bodies, the session fields the actions write put back to their
// defaults, and the error boxes and stand-in calls the actions leave.
#include <algorithm>
#include <string>
#include <vector>

#include "support/SessionHelpers.h"
#include "ScriptCatalogueFixture.h"
#include "actor/ActorRecords.h"
#include "content/ItemType.h"
#include "engine/GameLog.h"
#include "engine/StepRecorder.h"

namespace catalogtest {

class Actions128to191 : public ScriptCatalogueFixture {
protected:
    void SetUp() override {
        ScriptCatalogueFixture::SetUp();
        resetSession();
    }

    void TearDown() override {
        resetSession();
        ScriptCatalogueFixture::TearDown();
    }

    static void resetSession() {
        SinglePlayer& session = getSinglePlayer();
        session.travelAllowed = 1;
        session.minimapVisible = 1;
        session.minimapRevealOn = 0;
        session.returnToTitle = 0;
        session.tutorialItemType = -1;
        session.cameraActorId = -1;
        session.cameraSpeed = 0.0f;
        session.cameraSpeedUnlimited = 0;
        session.cameraHeightOverride = -1.0f;
        session.useTargetId = -1;
        session.quests.clear();
        testsupport::setPlayTime(0.0);
        session.gui = nullptr;
    }

    ItemType& defineItem(int32_t id, const std::string& sectionName) {
        ItemType record;
        record.id = id;
        record.name = sectionName;
        record.sectionName = sectionName;
        record.visibleName = sectionName;
        record.visibleNamePlural = sectionName + "s";
        return itemTypes.store(record);
    }

    int32_t addSlot(Actor& actor, int32_t itemTypeId, int32_t count, bool wielded = false) {
        InventorySlot slot;
        slot.itemTypeId = itemTypeId;
        slot.count = count;
        slot.amount = static_cast<float>(count);
        slot.wielded = wielded ? 1 : 0;
        slot.slotIndex = static_cast<int32_t>(actor.inventory.size());
        actor.inventory.push_back(slot);
        return slot.slotIndex;
    }

    // An object at (x, y) with a circle body of radius 0.5.
    Actor* bodied(int32_t id, float x, float y, int32_t type = ActorObject) {
        Actor* actor = placed(id, type, x, y);
        actor->makeCircleShape(0.5f, 0.5f);
        ActorRecreatePhysics(actor);
        return actor;
    }

    // The actor's records of that kind.
    static std::vector<ActorJoint> records(const Actor& actor, int32_t kind) {
        std::vector<ActorJoint> found;
        for (const ActorJoint* record : actor.joints)
            if (record && record->kind == kind) found.push_back(*record);
        return found;
    }
};

} // namespace catalogtest
