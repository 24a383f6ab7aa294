// Wielding and unwielding (bonuses, scripts, animation and picture exactly once), the
// weapon choice of bots and the player, ammunition and the aim error.
#include <gtest/gtest.h>

#include <cmath>

#include "ActorFixture.h"
#include "combat/Brain.h"
#include "actor/Inventory.h"
#include "engine/StepRecorder.h"
#include "script/ConditionText.h"
#include "script/ScriptRuntime.h"

namespace actortest {
namespace {

// Fixture with one race (id 1) and four item types: sword 20 and bow 21 both wield in slot 1,
// arrow 22 is the bow's ammunition and is gated by the condition text "IF hasArrows", and shield
// 23 wields in slot 2 with armour, block chance, two scripts and a picture. Each script text run
// is recorded as "target:text", so tests can check that a script ran exactly once and in which
// order.
class WeaponsTest : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        // The runner reports success and records each run; TearDown clears it so a later test
        // never appends to a destroyed fixture.
        scripthooks::setTextRunner([this](int32_t target, const std::string& text, int32_t) {
            scriptRuns.push_back(std::to_string(target) + ":" + text);
            return true;
        });
        // No player by default; tests that need one create actor 0 and then set playerId to 0.
        getSinglePlayer().playerId = -1;
        // A mod of this game's version: races wield only in their own slots.
        getModConfig().activeMod.version = 1.006f;
        Race& race = addRace(1, "Human");
        // Cleared so ammunition checks depend on carried arrows; one test turns it on for the
        // race.
        race.endlessAmmo = false;
        race.size = 1.0f;
        ItemType& sword = addItemType(20, "Sword", "Swords");
        sword.AIHint = "weapon_melee";
        sword.meleeRange = 1.75f;
        sword.wieldSlot = {1};
        sword.weaponSet = "melee";
        ItemType& bow = addItemType(21, "Bow", "Bows");
        bow.AIHint = "weapon_ranged";
        bow.meleeRange = 0.5f;
        bow.firstAimTime = 0.8f;
        bow.wieldSlot = {1};
        bow.ammoItems = {"Arrow"};
        bow.ammoItemIds = {22};
        ItemType& arrow = addItemType(22, "Arrow", "Arrows");
        arrow.availableCondition = "IF hasArrows";
        arrow.stackable = true;
        ItemType& shield = addItemType(23, "Shield", "Shields");
        shield.AIHint = "shield";
        shield.wieldSlot = {2};
        shield.armor = 2.0f;
        shield.blockChance = 0.25f;
        // These two texts let the test see the wield and unwield scripts as "1:on" and "1:off".
        shield.wieldScript = "on";
        shield.unWieldScript = "off";
        shield.wieldPicture = "shield.png";
        // The picture attaches to body part 7, which addHand creates.
        shield.wieldPictureSlot = 7;
        shield.wieldPictureSize = 0.5f;
        shield.wieldOffsetX = 0.1f;
        shield.wieldOffsetZ = 0.3f;
    }
    // Resets both script hooks and the player id so state set by one test does not reach the next.
    void TearDown() override {
        scripthooks::setTextRunner({});
        scripthooks::setConditionTextEvaluator({});
        getSinglePlayer().playerId = -1;
        ActorFixture::TearDown();
    }
    Actor* makeBot(int32_t id) {
        Actor* bot = make(id, ActorBot);
        bot->setRaceId(1);
        return bot;
    }
    // A body with a hand part whose part number is 7 and size 2.
    void addHand(Actor* actor) {
        BodyPartRecord body;
        body.id = 0;
        body.texturePath = "graphics/body.png";
        // ASSERT inside a void helper only returns from the helper, so a failure here does not
        // stop the calling test.
        ASSERT_NE(actor_add_body_part(actor, body), nullptr);
        BodyPartRecord hand;
        hand.id = 7;
        hand.parentId = 0;
        hand.size = 2.0f;
        hand.texturePath = "graphics/head.png";
        ASSERT_NE(actor_add_body_part(actor, hand), nullptr);
    }
    // Puts count items of a type into one inventory slot and returns ActorGiveItem's result, which
    // the tests expect to be the slot index, e.g. 5 for slot 5.
    int32_t give(Actor* actor, int32_t type, int32_t slot, int32_t count = 1) {
        return ActorGiveItem(actor, type, count, slot, false, false, -1, count, 0.0);
    }
    std::vector<std::string> scriptRuns;
};

TEST_F(WeaponsTest, WieldingAddsEverythingOnceAndUnwieldingTakesExactlyThatBack) {
    Actor* bot = makeBot(1);
    addHand(bot);
    const size_t partsBefore = bot->collectBodyParts().size();
    ASSERT_EQ(give(bot, 23, 5), 5);
    bot->wieldItem(&bot->inventory[5], true, false);
    // The second call must change nothing: no second bonus, script run or picture.
    bot->wieldItem(&bot->inventory[5], true, false); // already wielded: nothing
    EXPECT_EQ(bot->inventory[5].wielded, 1);
    // Armour and block equal the shield's 2.0 and 0.25 once, not twice.
    EXPECT_DOUBLE_EQ(bot->getVariable(VarArmor), 2.0);
    EXPECT_NEAR(bot->getVariable(VarBlock), 0.25, 1e-6);
    EXPECT_EQ(scriptRuns, std::vector<std::string>{"1:on"});
    ASSERT_EQ(bot->collectBodyParts().size(), partsBefore + 1);
    ASSERT_EQ(bot->wieldPictureParts.size(), 1u);
    const int32_t pictureId = bot->wieldPictureParts[0].second;
    EXPECT_EQ(bot->wieldPictureParts[0].first, 23);
    // The body already holds parts 0 and 7, so the new picture part gets 8.
    EXPECT_EQ(pictureId, 8); // a fresh id above every part
    const BodyPart* picture = bot->findBodyPart(pictureId);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->parentId, 7);
    EXPECT_EQ(picture->texturePath, "graphics/items/shield.png");
    // The shield's picture size 0.5 divided by the hand's size 2 gives 0.25.
    EXPECT_FLOAT_EQ(picture->size, 0.25f); // divided by the hand's size
    EXPECT_FLOAT_EQ(picture->x, 0.1f);
    EXPECT_FLOAT_EQ(picture->altitude, 0.3f);

    // Unwielding must remove exactly the bonuses, picture part and list entry that wielding added.
    bot->unwieldItem(&bot->inventory[5], true);
    EXPECT_EQ(bot->inventory[5].wielded, 0);
    EXPECT_DOUBLE_EQ(bot->getVariable(VarArmor), 0.0);
    EXPECT_NEAR(bot->getVariable(VarBlock), 0.0, 1e-6);
    EXPECT_EQ(scriptRuns, (std::vector<std::string>{"1:on", "1:off"}));
    EXPECT_EQ(bot->findBodyPart(pictureId), nullptr);
    EXPECT_EQ(bot->collectBodyParts().size(), partsBefore);
    EXPECT_TRUE(bot->wieldPictureParts.empty());
}

TEST_F(WeaponsTest, RefusedWieldChangesNothing) {
    // The race may wield only in slot 1, so the shield, which needs slot 2, is refused.
    raceTable[1].availableWieldSlots = {1};
    Actor* bot = makeBot(1);
    addHand(bot);
    ASSERT_EQ(give(bot, 23, 5), 5);
    const size_t parts = bot->collectBodyParts().size();
    // A refused wield must leave the wield flag, armour, scripts and body parts untouched.
    bot->wieldItem(&bot->inventory[5], true, true);
    EXPECT_EQ(bot->inventory[5].wielded, 0);
    EXPECT_DOUBLE_EQ(bot->getVariable(VarArmor), 0.0);
    EXPECT_TRUE(scriptRuns.empty());
    EXPECT_EQ(bot->collectBodyParts().size(), parts);
}

TEST_F(WeaponsTest, BotsWeaponIsItsLastWieldedWeaponSlot) {
    Actor* bot = makeBot(1);
    give(bot, 20, 3);
    give(bot, 21, 9);
    give(bot, 23, 12);
    // The flags are set directly, bypassing wieldItem, so only getWieldedWeapon's choice is
    // tested; the shield in slot 12 is no weapon, so the bow in slot 9 is the last weapon slot.
    for (int32_t slot : {3, 9, 12}) bot->inventory[static_cast<size_t>(slot)].wielded = 1;
    ASSERT_NE(bot->getWieldedWeapon(false), nullptr);
    EXPECT_EQ(bot->getWieldedWeapon(false), &bot->inventory[9]);
    // Objects have none.
    Actor* object = make(2, ActorObject);
    give(object, 20, 0);
    object->inventory[0].wielded = 1;
    // An object gets null even with a wielded sword.
    EXPECT_EQ(object->getWieldedWeapon(true), nullptr);
}

TEST_F(WeaponsTest, PlayerWithoutWeaponsWieldsItsShieldsAndGetsNone) {
    Actor* player = makeBot(0);
    getSinglePlayer().playerId = 0;
    give(player, 23, 4);
    clearRecordedSteps();
    // With only a shield, wieldWeapon wields it yet returns no weapon.
    EXPECT_EQ(player->wieldWeapon(""), nullptr);
    EXPECT_EQ(player->inventory[4].wielded, 1);
    // With a sword it is wielded and remembered under its weapon set.
    give(player, 20, 6);
    InventorySlot* weapon = player->wieldWeapon("");
    ASSERT_EQ(weapon, &player->inventory[6]);
    // The sword's weapon set "melee" makes its item type 20 stored on the single-player state.
    EXPECT_EQ(getSinglePlayer().rememberedMeleeWeapon, 20);
    EXPECT_EQ(player->getWieldedWeapon(false), weapon);
}

TEST_F(WeaponsTest, BotPrefersDroppableStacksOfTheWantedKind) {
    setStepRecording(true);
    clearRecordedSteps();
    Actor* bot = makeBot(1);
    // Every condition holds, so the arrows count as ammunition for the bow.
    scripthooks::setConditionTextEvaluator([](int32_t, const std::string&) { return true; });
    // Slot 2's sword is given with the sixth argument true, unlike give(); the bot takes the sword
    // in slot 5 instead.
    ActorGiveItem(bot, 20, 1, 2, false, true, -1, 1.0, 0.0);
    give(bot, 20, 5);
    give(bot, 21, 8);
    give(bot, 22, 9, 10);
    InventorySlot* melee = bot->wieldWeapon("weapon_melee");
    EXPECT_EQ(melee, &bot->inventory[5]);
    EXPECT_EQ(bot->inventory[2].wielded, 0);
    EXPECT_FLOAT_EQ(bot->aiBrain->attackRange, 1.75f); // the brain's range follows the weapon
    // Wielding the bow unwields the sword sharing its wield slot.
    InventorySlot* ranged = bot->wieldWeapon("weapon_ranged");
    EXPECT_EQ(ranged, &bot->inventory[8]);
    EXPECT_EQ(bot->inventory[5].wielded, 0);
    EXPECT_FLOAT_EQ(bot->aiBrain->attackRange, 0.5f);
    EXPECT_FLOAT_EQ(bot->aiBrain->firstAimTimer, 0.8f); // wielding restarts the first aim
    setStepRecording(false);
    clearRecordedSteps();
}

TEST_F(WeaponsTest, AmmunitionCountsWhenCarriedAndItsConditionHolds) {
    bool conditionHolds = false;
    scripthooks::setConditionTextEvaluator(
        [&](int32_t, const std::string& text) { return text == "IF hasArrows" && conditionHolds; });
    Actor* bot = makeBot(1);
    // No arrows are carried yet.
    EXPECT_FALSE(bot->hasAmmoFor(21));
    EXPECT_TRUE(bot->hasAmmoFor(20)); // no ammunition list
    give(bot, 22, 3, 10);
    // Arrows are carried but their condition fails, so there is still no ammunition.
    EXPECT_FALSE(bot->hasAmmoFor(21));
    conditionHolds = true;
    EXPECT_TRUE(bot->hasAmmoFor(21));
    EXPECT_TRUE(bot->meetsItemCondition(20));

    // Endless ammunition: bots of the race, not the player.
    conditionHolds = false;
    raceTable[1].endlessAmmo = true;
    // Endless ammunition for the race makes the bot pass even though the condition fails.
    EXPECT_TRUE(bot->hasAmmoFor(21));
    Actor* player = makeBot(0);
    getSinglePlayer().playerId = 0;
    give(player, 22, 3, 10);
    // The player, of the same race and carrying arrows, still has none: the condition is false and
    // endless ammunition does not apply to it.
    EXPECT_FALSE(player->hasAmmoFor(21));
    // An unloaded ranged weapon is refused for the player.
    give(player, 21, 4);
    // Without ammunition the bow stays unwielded.
    player->wieldItem(&player->inventory[4], true, false);
    EXPECT_EQ(player->inventory[4].wielded, 0);
}

TEST_F(WeaponsTest, AimErrorIsTheSignedTurnToTheAimPoint) {
    Actor* bot = makeBot(1);
    bot->setPosition(0.0f, 0.0f);
    bot->aimX = 5.0;
    bot->aimY = 0.0;
    bot->smoothedAngle = 0.0;
    // With the bot at the origin, aiming at (5, 0) and at angle 0, the error is pi/2.
    EXPECT_NEAR(bot->getAimAngleError(), std::acos(-1.0) / 2.0, 1e-12);
    // Wound a full turn back when the difference passes pi.
    bot->smoothedAngle = 4.0;
    // getAimAngleError also rewrites smoothedAngle: 4.0 exceeds pi, so it becomes 4 − 2π ≈ −2.283,
    // and the returned error lies within [−π, π].
    const double error = bot->getAimAngleError();
    EXPECT_NEAR(bot->smoothedAngle, 4.0 - 2.0 * std::acos(-1.0), 1e-12);
    EXPECT_LE(std::fabs(error), std::acos(-1.0));
}

} // namespace
} // namespace actortest
