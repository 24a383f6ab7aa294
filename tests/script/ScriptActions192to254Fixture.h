#pragma once
// The catalogue world with what the tests of actions 192-254 share: a fighting race, a
// sword (melee, reach 1.5, 10 + 5 damage), a bow (speed 10, arrows or bolts) with its two
// ammunitions, bots that hold and wield them, the projectiles in the world, and the error
// boxes and stand-in calls the actions leave.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ScriptCatalogueFixture.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "content/Side.h"
#include "engine/GameLog.h"
#include "engine/StepRecorder.h"

namespace catalogtest {

class Actions192to254 : public ScriptCatalogueFixture {
protected:
    static constexpr int32_t kFighterRace = 1;
    static constexpr int32_t kSword = 10;
    static constexpr int32_t kBow = 11;
    static constexpr int32_t kArrow = 12;
    static constexpr int32_t kBolt = 13;
    static constexpr int32_t kHealth = 1;

    void SetUp() override {
        ScriptCatalogueFixture::SetUp();
        shownErrorBoxes().clear();
        hitScriptsRunning = false;
        sideTable.clear();
        sideTable.resize(4);
        for (size_t i = 0; i < sideTable.size(); ++i) sideTable[i].id = static_cast<int32_t>(i);
        Race& fighter = addRace(kFighterRace, "Fighter");
        fighter.defaultHealth = 100.0f;
        fighter.damageClasses[0] = 1.0f;
        fighter.damageClasses[1] = 1.0f;
        fighter.meleeHitAnimation = -1;
        fighter.blockedAnimation = -1;
        fighter.useAnimation = -1;
        fighter.randomSoundAnimation = -1;
        fighter.hitSound = "thud";
        ItemType& sword = defineItem(kSword, "Sword");
        sword.AIHint = "weapon_melee";
        sword.meleeRange = 1.5f;
        sword.meleeDamage[0] = 10.0f;
        sword.meleeDamage[1] = 5.0f;
        sword.damageType = "slash";
        sword.wieldSlot = {1};
        ItemType& bow = defineItem(kBow, "Bow");
        bow.AIHint = "weapon_ranged";
        bow.projectileSpeed = 10.0f;
        bow.projectileDistance = 20.0f;
        bow.projectileLife = 3.0f;
        bow.ammoItems = {"Arrow", "Bolt"};
        bow.ammoItemIds = {kArrow, kBolt};
        bow.wieldSlot = {1};
        ItemType& arrow = defineItem(kArrow, "Arrow");
        arrow.meleeDamage[0] = 10.0f;
        arrow.projectileDistance = 30.0f;
        arrow.projectileLife = 1.0f;
        defineItem(kBolt, "Bolt").endlessAmmo = true;
    }
    void TearDown() override {
        hitScriptsRunning = false;
        sideTable.clear();
        ScriptCatalogueFixture::TearDown();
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

    // A bot of the fighting race on the side at (x, y) with health 100 and a brain.
    Actor* fighter(int32_t id, float x, float y, uint8_t side) {
        Actor* actor = placed(id, ActorBot, x, y);
        actor->raceId = kFighterRace;
        actor->side = side;
        actor->setVariable(kHealth, 100.0);
        if (!actor->aiBrain) actor->aiBrain = new Brain(actor);
        return actor;
    }
    // Both sides' attitudes toward each other.
    static void relate(Actor& a, Actor& b, double aToB, double bToA) {
        a.setRelationToSide(b.side, false, aToB);
        b.setRelationToSide(a.side, false, bToA);
    }
    // count items of the type in a new slot at the end, wielded or not; the slot's index.
    static int32_t give(Actor& actor, int32_t itemTypeId, int32_t count, bool wielded) {
        InventorySlot slot;
        slot.itemTypeId = itemTypeId;
        slot.count = count;
        slot.amount = static_cast<float>(count);
        slot.wielded = wielded ? 1 : 0;
        slot.slotIndex = static_cast<int32_t>(actor.inventory.size());
        actor.inventory.push_back(slot);
        return slot.slotIndex;
    }
    static double health(const Actor& actor) { return actor.getVariable(kHealth); }

    // The projectiles in the world, in id order.
    std::vector<Actor*> projectiles() const {
        std::vector<Actor*> found;
        for (Actor* actor : world_->actors)
            if (actor && actor->firedProjectile) found.push_back(actor);
        return found;
    }
    // The flight directions of the projectiles, in radians.
    std::vector<double> flightAngles() const {
        std::vector<double> angles;
        for (const Actor* shot : projectiles()) angles.push_back(std::atan2(shot->getVelocityY(), shot->getVelocityX()));
        return angles;
    }
};

} // namespace catalogtest
