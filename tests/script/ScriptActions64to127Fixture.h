#pragma once
// The catalogue world with what the tests of actions 64-127 share: defined item types by
// section name, joint records between actors, and the error boxes and stand-in calls the
// actions leave.
#include <algorithm>
#include <string>
#include <vector>

#include "ScriptCatalogueFixture.h"
#include "content/ItemType.h"
#include "engine/GameLog.h"
#include "engine/StepRecorder.h"

namespace catalogtest {

class Actions64to127 : public ScriptCatalogueFixture {
protected:
    void SetUp() override {
        ScriptCatalogueFixture::SetUp();
    }
    void TearDown() override {
        itemCategories.clear();
        ScriptCatalogueFixture::TearDown();
    }

    // An item type that scripts name by its section name.
    ItemType& defineItem(int32_t id, const std::string& sectionName) {
        return addNamedItemType(id, sectionName);
    }

    // Puts `count` items of the type into a new slot at the end of the actor's inventory;
    // the slot's index.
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

    // A joint record held by `holder` to `partner`.
    ActorJoint& addJoint(Actor& holder, const Actor& partner, int32_t kind) {
        ActorJoint record;
        record.kind = kind;
        record.partnerId = static_cast<uint16_t>(partner.id);
        holder.addJointRecord(record);
        return *holder.joints.back();
    }
};

} // namespace catalogtest
