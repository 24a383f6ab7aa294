#pragma once
// A fighting world for the brain tests: the shipped script definitions, recording handlers
// for the blow actions 231, 232, 234 and 251 (every blow is seen), the skills "slash"
// (a melee blow) and "shoot" (an aimed shot), and the item types sword (10, melee, range
// 1.5), bow (11, ranged, distance 10, arrows 12 or bolts 13) and spear (14, ranged that
// stays put), all in wield slot 1. The walker race strikes once a second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrainFixture.h"
#include "content/Skill.h"
#include "engine/ModConfig.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptDispatch.h"

namespace braintest {

struct Blow {
    int32_t action;
    int32_t attacker;
    int32_t target;
    bool operator==(const Blow&) const = default;
};

class CombatFixture : public BrainFixture {
public:
    static constexpr int32_t kSword = 10;
    static constexpr int32_t kBow = 11;
    static constexpr int32_t kArrow = 12;
    static constexpr int32_t kBolt = 13;
    static constexpr int32_t kSpear = 14;
    static constexpr int32_t kBlowActions[] = {231, 232, 234, 251};

    void SetUp() override {
        BrainFixture::SetUp();
        oldExeFolder_ = getModConfig().exeFolder;
        std::string sourceFolder = TALLOWFEN_SOURCE_DIR;
        sourceFolder += '/';
        getModConfig().exeFolder = sourceFolder;
        getScriptDefinitions().load();
        for (int32_t id : kBlowActions)
            setScriptActionHandler(id, [this](const ScriptCall& call) {
                blows.push_back(Blow{call.id, call.caller ? call.caller->id : -1, call.target.id});
            });
        skillTable.clear();
        addSkill("slash", "IF THEN meleeBlow()");
        addSkill("shoot", "IF THEN shootAtTarget()");
        Race& walker = raceTable[1];
        walker.chaseTime = 10.0f;
        walker.baseAttackTime = 1.0f;
        walker.attackTimeRandomization = 0.0f;
        walker.weaponSpeedMultiplier = 1.0f;
        walker.endlessAmmo = false;
        walker.randomSoundAnimation = -1;
        ItemType& sword = addItemType(kSword, "Sword", "");
        sword.AIHint = "weapon_melee";
        sword.meleeRange = 1.5f;
        sword.wieldSlot = {1};
        sword.weaponSound = "swish";
        ItemType& bow = addItemType(kBow, "Bow", "");
        bow.AIHint = "weapon_ranged";
        bow.projectileDistance = 10.0f;
        bow.ammoItemIds = {kArrow, kBolt};
        bow.wieldSlot = {1};
        bow.firstAimTime = 0.5f;
        addItemType(kArrow, "Arrow", "Arrows");
        addItemType(kBolt, "Bolt", "Bolts");
        ItemType& spear = addItemType(kSpear, "Spear", "");
        spear.AIHint = "weapon_ranged_stay";
        spear.projectileDistance = 10.0f;
        spear.wieldSlot = {1};
        blows.clear();
    }
    void TearDown() override {
        for (int32_t id : kBlowActions) setScriptActionHandler(id, {});
        skillTable.clear();
        getModConfig().exeFolder = oldExeFolder_;
        getScriptDefinitions().load();
        BrainFixture::TearDown();
    }

    Skill& addSkill(const std::string& name, const std::string& script) {
        Skill skill;
        skill.name = name;
        skill.activateScript = script;
        skill.skillItem = -1;
        skillTable.push_back(skill);
        return skillTable.back();
    }
    // Puts count items of the type into the slot (not wielded).
    static void give(Actor& a, int32_t slotIndex, int32_t itemTypeId, int32_t count) {
        a.ensureInventorySize(slotIndex);
        InventorySlot& slot = a.inventory[static_cast<size_t>(slotIndex)];
        slot.itemTypeId = itemTypeId;
        slot.count = count;
        slot.amount = static_cast<float>(count);
        slot.wielded = 0;
    }
    // The item type of the wielded weapon, -1 without one.
    static int32_t wielded(Actor& a) {
        const InventorySlot* slot = a.getWieldedWeapon(false);
        return slot ? slot->itemTypeId : -1;
    }
    // Two hostile bots: the fighter (id 1, or 0 for the player) at the origin facing +x,
    // the target (id 2) at (dist, 0); the fighter has an attack task on the target.
    Actor* fighterFacing(float dist, Actor** targetOut, int32_t fighterId = 1, bool body = true) {
        Actor* a = bot(fighterId, 0.0f, 0.0f, 1, 1, body);
        Actor* t = bot(2, dist, 0.0f, 2, 1, body);
        relate(*a, *t, -1.0);
        a->smoothedAngle = -1.5707963705062866; // facing +x
        brainOf(a).addTask(TaskAttackMelee, t, 0.0f, 0.0f, 0.0f, false);
        if (targetOut) *targetOut = t;
        return a;
    }

    std::vector<Blow> blows;
    std::string oldExeFolder_;
};

} // namespace braintest
