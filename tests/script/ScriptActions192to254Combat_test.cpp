// Actions 192-254, the combat ones: the melee blow's reach, damage, push and random
// direction; the area blow sparing friends; the aimed shot's lead, spread, fractional
// counts and ammunition checks; ammunition use and choice; poison; stuns; the volley;
// direct damage; blocked blows; the shot at the mouse point; a bot turned into an object.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ScriptActions192to254Fixture.h"
#include "actor/Animation.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "sound/SoundEngine.h"
#include "world/World.h"

namespace catalogtest {
namespace {

// A NaN count, used to show that a missing number fires no shots.
constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

class CombatActions192to254 : public Actions192to254 {};

// ---- the melee blow (231) ----

TEST_F(CombatActions192to254, MeleeBlowLandsOnlyWithinReach) {
    struct Case {
        const char* name;
        float distance;
        double multiplier, armourFactor, armour;
        double expectedHealth;
    };
    // The sword's damages together take 15 (100 to 85); a multiplier of 2 doubles that to 30, and
    // armour 50 at factor 1 halves it to 7.5. A reach of 1.5 plus 0.1 gives the 1.6 cut-off, and
    // that distance itself misses.
    const Case cases[] = {
        {"exactly the reach plus 0.1 misses", 1.6f, 1.0, 1.0, 0.0, 100.0},
        {"just inside lands both damages", 1.59f, 1.0, 1.0, 0.0, 85.0},
        {"the multiplier scales", 1.0f, 2.0, 1.0, 0.0, 70.0},
        {"armour 50 at factor 1 halves", 1.0f, 1.0, 1.0, 50.0, 92.5},
        {"armour factor 0 ignores the armour", 1.0f, 1.0, 0.0, 50.0, 85.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* attacker = fighter(1, 0.0f, 0.0f, 1);
        Actor* target = fighter(2, c.distance, 0.0f, 2);
        give(*attacker, kSword, 1, true);
        target->setVariable(VarArmor, c.armour);
        action(231, target, {num(c.multiplier), num(c.armourFactor), num(0), text("")}, attacker);
        EXPECT_DOUBLE_EQ(health(*target), c.expectedHealth);
        // Both fighters are destroyed so that the next case can place a fresh pair under ids 1 and
        // 2.
        world_->destroyActor(attacker);
        world_->destroyActor(target);
    }
}

// Landed blows, direct damage and poison sound at the hit actor; a miss is silent.
TEST_F(CombatActions192to254, HitsSoundAtTheHitActorAndMissesAreSilent) {
    // Counts only the sounds with this name that play at this actor, so sounds at other actors are
    // not counted.
    auto soundsAt = [](int32_t actorId, const std::string& name) {
        int32_t n = 0;
        for (const auto& [id, sound] : getSoundEngine().playingSounds())
            if (sound.actorId == actorId && sound.name == name) ++n;
        return n;
    };
    Actor* attacker = fighter(1, 0.0f, 0.0f, 1);
    Actor* far = fighter(2, 3.0f, 0.0f, 2);
    Actor* near = fighter(3, 0.0f, 1.0f, 2);
    give(*attacker, kSword, 1, true);
    // At 3 units the blow misses, so nothing plays at all.
    action(231, far, {num(1), num(1), num(0), text("")}, attacker);
    EXPECT_TRUE(getSoundEngine().playingSounds().empty());
    action(231, near, {num(1), num(1), num(0), text("")}, attacker);
    EXPECT_EQ(soundsAt(3, "thud"), 1);
    // Direct damage and poison both sound at the far target even though it is out of melee reach.
    action(245, far, {num(5), text("")}, attacker);
    EXPECT_EQ(soundsAt(2, "thud"), 1);
    action(240, far, {num(1), num(2), num(3)}, attacker);
    EXPECT_EQ(soundsAt(2, "poisoned"), 1);
}

// A sword that is held but not wielded, and a blow with no caller, both leave the target's health
// at 100.
TEST_F(CombatActions192to254, MeleeBlowNeedsACallerAndAWieldedWeapon) {
    Actor* attacker = fighter(1, 0.0f, 0.0f, 1);
    Actor* target = fighter(2, 1.0f, 0.0f, 2);
    give(*attacker, kSword, 1, false); // held, not wielded
    action(231, target, {num(1), num(1), num(0), text("")}, attacker);
    action(231, target, {num(1), num(1), num(0), text("")}, nullptr);
    EXPECT_EQ(health(*target), 100.0);
}

// With a push of 3, the target straight above the attacker at (0, 1) gets velocity (0, 3) along
// the line of the blow.
TEST_F(CombatActions192to254, MeleeBlowPushesAlongTheBlowOrAtRandomOnTheSamePoint) {
    Actor* attacker = fighter(1, 0.0f, 0.0f, 1);
    Actor* target = fighter(2, 0.0f, 1.0f, 2);
    give(*attacker, kSword, 1, true);
    action(231, target, {num(0), num(1), num(3), text("")}, attacker);
    EXPECT_NEAR(target->getVelocityX(), 0.0, 1e-9);
    EXPECT_NEAR(target->getVelocityY(), 3.0, 1e-6);

    // On the attacker's own point the direction is two draws in [-0.5, 0.5), x first.
    Actor* onTop = fighter(3, 0.0f, 0.0f, 2);
    // The seed is set twice: once here to predict the two draws, then again so that the action
    // draws the same values.
    seedRandom(77);
    const double dx = randomFloat(-0.5f, 0.5f), dy = randomFloat(-0.5f, 0.5f);
    seedRandom(77);
    action(231, onTop, {num(0), num(1), num(2), text("")}, attacker);
    // The random direction is scaled by the push of 2 without being normalised.
    EXPECT_NEAR(onTop->getVelocityX(), dx * 2.0, 1e-6);
    EXPECT_NEAR(onTop->getVelocityY(), dy * 2.0, 1e-6);
}

// Action 248 stores one blocked attack lasting 5. The next landing blow is spent on it and leaves
// health at 100, and only the blow after that deals the usual 15.
TEST_F(CombatActions192to254, BlockedBlowsAreCountedOffBeforeTheNextLands) {
    Actor* attacker = fighter(1, 0.0f, 0.0f, 1);
    Actor* target = fighter(2, 1.0f, 0.0f, 2);
    give(*attacker, kSword, 1, true);
    action(248, target, {num(1), num(5)});
    EXPECT_EQ(target->getBlockedAttackCount(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(target->getBlockedAttackTime()), 5.0f);
    action(231, target, {num(1), num(1), num(0), text("")}, attacker);
    EXPECT_EQ(health(*target), 100.0);
    action(231, target, {num(1), num(1), num(0), text("")}, attacker);
    EXPECT_EQ(health(*target), 85.0);
}

// ---- the area blow (232) ----

TEST_F(CombatActions192to254, AreaBlowSparesMutualFriendsAndStaysInsideTheRadius) {
    // Action 232 hits each actor inside the radius except the striker and those it likes that also
    // like it. Liking on one side is not enough, and each hit here costs 30.
    Actor* striker = fighter(1, 0.0f, 0.0f, 1);
    give(*striker, kSword, 1, true);
    Actor* friendBot = fighter(2, 1.0f, 0.0f, 2);
    Actor* oneSided = fighter(3, -1.0f, 0.0f, 3); // likes the striker; the striker does not like it
    Actor* enemy = fighter(4, 0.0f, 1.0f, 0);
    Actor* far = fighter(5, 5.0f, 0.0f, 0);
    relate(*striker, *friendBot, 1.0, 1.0);
    relate(*striker, *oneSided, -1.0, 1.0);
    relate(*striker, *enemy, -1.0, -1.0);
    action(232, striker, {num(2), num(2), text("")});
    EXPECT_EQ(health(*friendBot), 100.0);
    EXPECT_EQ(health(*oneSided), 70.0);
    EXPECT_EQ(health(*enemy), 70.0);
    EXPECT_EQ(health(*far), 100.0);
    EXPECT_EQ(health(*striker), 100.0);

    action(232, striker, {num(0), num(1), text("")}); // radius 0 reaches nobody at 1
    EXPECT_EQ(health(*enemy), 70.0);
}

// ---- the aimed shot (234) ----

class AimedShot192to254 : public Actions192to254 {
protected:
    void SetUp() override {
        Actions192to254::SetUp();
        world_->freeLine->reset(world_);
        shooter = fighter(1, 0.0f, 0.0f, 1);
        target = fighter(2, 5.0f, 0.0f, 2);
        give(*shooter, kBow, 1, true);
        give(*shooter, kArrow, 20, false);
    }
    // The parameters are the count, the minimum and maximum lead, the spread, a fixed -1 and the
    // hit script "hit". The shooter fires unless another caller is passed.
    void shoot(double count, double minLead, double maxLead, double spread, Actor* caller = nullptr) {
        action(234, target, {num(count), num(minLead), num(maxLead), num(spread), num(-1), text("hit")},
               caller ? caller : shooter);
    }
    Actor* shooter = nullptr;
    Actor* target = nullptr;
};

// Three shots at a spread of 0.1 fly at -0.1, 0 and 0.1 around the line to the target. The target
// does not move, so any lead gives the same aim.
TEST_F(AimedShot192to254, ThreeShotsFanOutAroundTheStillTargetWhateverTheLead) {
    shoot(3, 0.5, 2.0, 0.1);
    const std::vector<double> angles = flightAngles();
    ASSERT_EQ(angles.size(), 3u);
    EXPECT_NEAR(angles[0], -0.1, 1e-6);
    EXPECT_NEAR(angles[1], 0.0, 1e-6);
    EXPECT_NEAR(angles[2], 0.1, 1e-6);
    for (const Actor* shot : projectiles()) {
        EXPECT_NEAR(std::hypot(shot->getVelocityX(), shot->getVelocityY()), 10.0, 1e-4);
        // Variable 13 of each shot holds the shooter's id.
        EXPECT_EQ(shot->getVariable(13), shooter->id);
        EXPECT_EQ(shot->getHitScript(), "hit");
        EXPECT_FLOAT_EQ(shot->lifetime, 3.0f);          // the weapon's, not the arrow's
        EXPECT_FLOAT_EQ(shot->projectileRange, 20.0f);
    }
}

// Zero, negative and NaN counts fire nothing, and a count of 2.5 gives three shots here.
TEST_F(AimedShot192to254, FractionalAndEmptyCounts) {
    const struct {
        double count;
        size_t shots;
    } cases[] = {{0.0, 0}, {-2.0, 0}, {kNoNumber, 0}, {1.0, 1}, {2.5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // Shots left by the previous case are destroyed so that only this case's shots are
        // counted.
        for (Actor* shot : projectiles()) world_->destroyActor(shot);
        shoot(c.count, 1.0, 1.0, 0.0);
        EXPECT_EQ(projectiles().size(), c.shots);
    }
}

TEST_F(AimedShot192to254, LeadsAMovingTargetByTheDrawnFactor) {
    // Moving up at 2: the arrow at 10 meets it after about 0.5 s, at (5, 1) for a lead of 1.
    target->velocityX = 0.0;
    target->velocityY = 2.0;
    shoot(1, 1.0, 1.0, 0.0);
    // A lead of 0 aims at the target's present point, straight along the x axis.
    shoot(1, 0.0, 0.0, 0.0);
    const std::vector<double> angles = flightAngles();
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_NEAR(angles[0], std::atan2(1.0, 5.0), 1e-6);
    EXPECT_NEAR(angles[1], 0.0, 1e-6);
}

// Each attempt lacks one thing: a weapon on the caller, a caller at all, an ammunition index
// inside the bow's list, or a non-empty ammunition list. None of them fires.
TEST_F(AimedShot192to254, NothingFliesWithoutWeaponOrChosenAmmunition) {
    Actor* unarmed = fighter(3, 0.0f, 1.0f, 1);
    shoot(1, 1, 1, 0, unarmed);
    action(234, target, {num(1), num(1), num(1), num(0), num(-1), text("")}, nullptr);
    shooter->setSelectedAmmo(kBow, 2); // beyond the list
    shoot(1, 1, 1, 0);
    shooter->setSelectedAmmo(kBow, -1);
    shoot(1, 1, 1, 0);
    InfoHandler::getItemType(kBow)->ammoItemIds.clear();
    shooter->setSelectedAmmo(kBow, 0);
    shoot(1, 1, 1, 0);
    EXPECT_TRUE(projectiles().empty());
}

TEST_F(AimedShot192to254, TheFiringLoopEndsWhenTheWorldRefusesAProjectile) {
    world_->actors.resize(World::kMaxActorId + 1); // no id left
    shoot(1e15, 1, 1, 0); // would not end if each refusal were only skipped
    EXPECT_TRUE(projectiles().empty());
}

// ---- ammunition (235, 236) ----

TEST_F(CombatActions192to254, AmmunitionUseTakesTheChosenAmmunitionUnlessEndless) {
    Actor* archer = fighter(1, 0.0f, 0.0f, 1);
    give(*archer, kBow, 1, true);
    give(*archer, kArrow, 5, false);
    give(*archer, kBolt, 5, false);
    // A count of 2.7 takes 2 arrows (5 to 3), so the fraction is dropped. The second parameter 0
    // uses the target's own ammunition.
    action(235, archer, {num(2.7), num(0)});
    EXPECT_EQ(archer->countItems(kArrow), 3);
    action(235, archer, {num(2), num(1)}, nullptr); // the caller's, and there is none
    EXPECT_EQ(archer->countItems(kArrow), 3);

    // Action 236 selects Bolt, index 1 in the bow's ammunition list, and action 235 then uses up
    // no bolts.
    action(236, archer, {text("Bolt")});
    EXPECT_EQ(archer->getSelectedAmmoIndex(kBow), 1);
    action(235, archer, {num(2), num(0)});
    EXPECT_EQ(archer->countItems(kBolt), 5); // endless
    action(236, archer, {text("Sword")});    // not in the bow's list: nothing
    EXPECT_EQ(archer->getSelectedAmmoIndex(kBow), 1);
    EXPECT_TRUE(shownErrorBoxes().empty());

    // A name that is no item at all shows one error box, unlike a real item that is not in the
    // list.
    action(236, archer, {text("Pebble")});
    EXPECT_EQ(archer->getSelectedAmmoIndex(kBow), 1);
    ASSERT_EQ(shownErrorBoxes().size(), 1u);
    EXPECT_EQ(shownErrorBoxes()[0], "ERROR: Script: SelectAmmo: no such item: Pebble");
}

// ---- poison (240-243) ----

TEST_F(CombatActions192to254, PoisonDoseIsAmountTimesFactorAndZeroMeansTheWeapon) {
    // Action 240 gives a dose per second of amount × factor. An amount of 0 uses the caller's
    // wielded weapon instead, 15 × 2 = 30, or gives 0 without one.
    struct Case {
        const char* name;
        bool armed;
        double factor, amount, dose;
    };
    const Case cases[] = {
        {"amount times factor", false, 2.0, 3.0, 6.0},
        {"0 without a weapon: a dose of 0", false, 2.0, 0.0, 0.0},
        {"0 with the sword: its damages summed", true, 2.0, 0.0, 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* caller = fighter(1, 0.0f, 0.0f, 1);
        Actor* target = fighter(2, 1.0f, 0.0f, 2);
        if (c.armed) give(*caller, kSword, 1, true);
        action(240, target, {num(c.factor), num(4), num(c.amount)}, caller);
        const std::vector<PoisonEntry> entries = target->getPoisonEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_FLOAT_EQ(entries[0].damagePerSecond, static_cast<float>(c.dose));
        EXPECT_FLOAT_EQ(entries[0].secondsLeft, 4.0f);
        EXPECT_EQ(entries[0].sourceId, 1);
        world_->destroyActor(caller);
        world_->destroyActor(target);
    }
}

TEST_F(CombatActions192to254, PoisonSparesImmuneRacesAndFriendsAroundAndIsCured) {
    Race& immune = addRace(2, "Golem");
    immune.immuneToPoison = true;
    Actor* caller = fighter(1, 10.0f, 0.0f, 1);
    Actor* centre = fighter(2, 0.0f, 0.0f, 1);
    Actor* golem = fighter(3, 1.0f, 0.0f, 2);
    golem->raceId = 2;
    Actor* friendBot = fighter(4, -1.0f, 0.0f, 2);
    Actor* enemy = fighter(5, 0.0f, 1.0f, 3);
    relate(*centre, *friendBot, 1.0, 1.0);
    // A poison-immune race gets no poison entry even when there is a caller.
    action(240, golem, {num(1), num(4), num(2)}, caller);
    EXPECT_FALSE(golem->isPoisoned());
    action(240, centre, {num(1), num(4), num(2)}); // no caller
    EXPECT_FALSE(centre->isPoisoned());

    // Action 241 poisons those around the centre with the centre as the source. It spares the
    // centre, immune races and the centre's friends.
    action(241, centre, {num(3), num(1), num(4), num(2)}, caller);
    EXPECT_FALSE(centre->isPoisoned());
    EXPECT_FALSE(golem->isPoisoned());
    EXPECT_FALSE(friendBot->isPoisoned());
    ASSERT_TRUE(enemy->isPoisoned());
    EXPECT_EQ(enemy->getPoisonEntries()[0].sourceId, centre->id); // the centre poisons

    // Action 242 cures the target's poison.
    action(242, enemy);
    EXPECT_FALSE(enemy->isPoisoned());
}

// Action 243 cures the player and the bots whose leader is the player, whichever actor it is
// called on, so the stranger it targets stays poisoned.
TEST_F(CombatActions192to254, PartyCureReachesThePlayerAndItsFollowersOnly) {
    Actor* player = makePlayer();
    player->raceId = kFighterRace;
    player->setVariable(kHealth, 100.0);
    Actor* follower = fighter(1, 1.0f, 0.0f, 0);
    Actor* stranger = fighter(2, 2.0f, 0.0f, 0);
    follower->getBrain()->leaderId = player->id;
    for (Actor* a : {player, follower, stranger}) a->addPoison(5.0f, 9, 1.0);
    action(243, stranger);
    EXPECT_FALSE(player->isPoisoned());
    EXPECT_FALSE(follower->isPoisoned());
    EXPECT_TRUE(stranger->isPoisoned());
}

// ---- stuns (226, 233, 247, 249) ----

TEST_F(CombatActions192to254, StunsSpareImmuneRacesAndVariable55) {
    // Actions 226 and 233 both stun for their parameter, skipping stun-immune races and bots with
    // variable 55 set. A shorter stun does not cut a running one, and action 249 clears it.
    addRace(2, "Statue").immuneToStun = true;
    for (int32_t id : {226, 233}) {
        SCOPED_TRACE(id);
        Actor* plain = fighter(1, 0.0f, 0.0f, 1);
        Actor* statue = fighter(2, 1.0f, 0.0f, 1);
        statue->raceId = 2;
        Actor* guarded = fighter(3, 2.0f, 0.0f, 1);
        guarded->setVariable(55, 1.0);
        for (Actor* a : {plain, statue, guarded}) action(id, a, {num(2)});
        EXPECT_FLOAT_EQ(plain->getStunTime(), 2.0f);
        EXPECT_EQ(statue->getStunTime(), 0.0f);
        EXPECT_EQ(guarded->getStunTime(), 0.0f);
        action(id, plain, {num(1)}); // the longer stun counts
        EXPECT_FLOAT_EQ(plain->getStunTime(), 2.0f);
        action(249, plain);
        EXPECT_EQ(plain->getStunTime(), 0.0f);
        for (Actor* a : {plain, statue, guarded}) world_->destroyActor(a);
    }
}

// Action 247 stuns nearby non-friends of the centre for 2, checking each bot's own variable 55.
// The centre and the far bot stay unstunned.
TEST_F(CombatActions192to254, StunAroundLooksAtEachBotsOwnVariable55) {
    Actor* centre = fighter(1, 0.0f, 0.0f, 1);
    centre->setVariable(55, 1.0); // the centre's own immunity does not shield the others
    Actor* guarded = fighter(2, 1.0f, 0.0f, 2);
    guarded->setVariable(55, 1.0);
    Actor* friendBot = fighter(3, -1.0f, 0.0f, 2);
    Actor* enemy = fighter(4, 0.0f, 1.0f, 3);
    Actor* far = fighter(5, 0.0f, 8.0f, 3);
    relate(*centre, *friendBot, 1.0, 1.0);
    action(247, centre, {num(3), num(2)});
    EXPECT_EQ(guarded->getStunTime(), 0.0f);
    EXPECT_EQ(friendBot->getStunTime(), 0.0f);
    EXPECT_FLOAT_EQ(enemy->getStunTime(), 2.0f);
    EXPECT_EQ(far->getStunTime(), 0.0f);
    EXPECT_EQ(centre->getStunTime(), 0.0f);
}

// ---- the volley (244) and direct damage (245) ----

TEST_F(CombatActions192to254, VolleyFliesOneWayAndUnknownNamesAreSilent) {
    world_->freeLine->reset(world_);
    Actor* archer = fighter(1, 0.0f, 0.0f, 1);
    archer->angle = 0.5f;
    // With the last parameter 1, both shots fly at the fixed given angle and the 0.5 facing is
    // ignored.
    action(244, archer, {num(2), num(90), text("Bow"), text("Arrow"), text(""), num(1)});
    std::vector<double> angles = flightAngles();
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_NEAR(angles[0], 1.5707963, 1e-6);
    EXPECT_NEAR(angles[1], 1.5707963, 1e-6);
    for (Actor* shot : projectiles()) world_->destroyActor(shot);

    action(244, archer, {num(1), num(0), text("Bow"), text("Arrow"), text(""), num(0)});
    angles = flightAngles();
    ASSERT_EQ(angles.size(), 1u);
    EXPECT_NEAR(angles[0], 0.5 + 1.5707963705062866, 1e-6); // from the facing
    for (Actor* shot : projectiles()) world_->destroyActor(shot);

    // The log is flushed first, so its empty text shows that the two unknown names wrote nothing.
    getGameLog().flush();
    action(244, archer, {num(3), num(0), text("Catapult"), text("Arrow"), text(""), num(1)});
    action(244, archer, {num(3), num(0), text("Bow"), text("Rock"), text(""), num(1)});
    EXPECT_TRUE(projectiles().empty());
    EXPECT_TRUE(shownErrorBoxes().empty());
    EXPECT_EQ(getGameLog().text(), "");
}

TEST_F(CombatActions192to254, VolleyEndsWhenTheWorldRefusesAProjectile) {
    world_->freeLine->reset(world_);
    Actor* archer = fighter(1, 0.0f, 0.0f, 1);
    world_->actors.resize(World::kMaxActorId + 1); // no id left
    action(244, archer, {num(1e15), num(0), text("Bow"), text("Arrow"), text(""), num(1)});
    EXPECT_TRUE(projectiles().empty());
}

// Action 245 deals its amount only when there is a caller, and the caller's distance of 9 does not
// matter.
TEST_F(CombatActions192to254, DirectDamageNeedsACaller) {
    Actor* caller = fighter(1, 0.0f, 0.0f, 1);
    Actor* target = fighter(2, 9.0f, 0.0f, 2);
    action(245, target, {num(25), text("")}, caller);
    EXPECT_EQ(health(*target), 75.0);
    action(245, target, {num(25), text("")});
    EXPECT_EQ(health(*target), 75.0);
}

// ---- the shot at the mouse point (251) ----

TEST_F(CombatActions192to254, MousePointShotAimsAtTheFloorUnderThePointerWithTheLongerRangeAndLife) {
    // The shot aims at the point under the pointer at the floor's height. That point is found by
    // projecting once onto height 0 and again at the floor height found there.
    world_->freeLine->reset(world_);
    // A flat floor at 0.5 makes the two projections differ.
    setFloorHeights([](float, float) { return 0.5f; });
    Actor* shooter = fighter(1, 0.0f, 0.0f, 1);
    Actor* target = fighter(2, 3.0f, 3.0f, 2);
    give(*shooter, kBow, 1, true);
    give(*shooter, kArrow, 20, false);
    view_->mouseX = 500;
    view_->mouseY = 120;
    const vmath::Vector3 ground = view_->screenToWorld(500.0f, 120.0f, 0.0f);
    const vmath::Vector3 aim = view_->screenToWorld(500.0f, 120.0f, world_->getFloorHeightAt(ground.x, ground.y));

    seedRandom(11);
    action(251, target, {num(1), num(0), num(1), num(0), num(-1), text("")}, shooter);
    const std::vector<Actor*> shots = projectiles();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NEAR(std::atan2(shots[0]->getVelocityY(), shots[0]->getVelocityX()), std::atan2(aim.y, aim.x), 1e-5);
    EXPECT_FLOAT_EQ(shots[0]->projectileRange, 30.0f); // the arrow's
    EXPECT_FLOAT_EQ(shots[0]->lifetime, 3.0f);         // the bow's

    // The unused draw still moves the generator on.
    seedRandom(11);
    (void)randomDouble(0.0, 1.0);
    const double next = randomDouble(0.0, 1.0);
    seedRandom(11);
    action(251, target, {num(0), num(0), num(1), num(0), num(-1), text("")}, shooter);
    // A count of 0 fires nothing yet still takes one draw, so the next value matches the second
    // draw after the seed.
    EXPECT_EQ(randomDouble(0.0, 1.0), next);
}

// ---- a bot turned into a posed object (254) ----

TEST_F(CombatActions192to254, TurnedBotBecomesAnObjectUnderItsNameHoldingItsPose) {
    // Action 254 makes a bot an object renamed Fighter with its stun cleared. Its first live
    // animation becomes stoppeddef with speed 0 and power 1, deleted animations keep their speed,
    // and extentFixed is cleared.
    Actor* bot = fighter(1, 0.0f, 0.0f, 1);
    bot->stun(3.0f);
    Animation walk;
    walk.name = "default";
    walk.speed = 2.0f;
    walk.power = 0.3f;
    bot->animations.push_back(walk);
    Animation gone;
    gone.name = "wave";
    gone.deleted = 1;
    gone.speed = 4.0f;
    bot->animations.push_back(gone);
    bot->extentFixed = 1;

    action(254, bot, {num(2.5)});
    EXPECT_EQ(bot->type, ActorObject);
    EXPECT_EQ(bot->name, "Fighter");
    EXPECT_EQ(bot->getStunTime(), 0.0f);
    EXPECT_EQ(bot->animations[0].name, "stoppeddef");
    EXPECT_EQ(bot->animations[0].speed, 0.0f);
    EXPECT_EQ(bot->animations[0].power, 1.0f);
    EXPECT_EQ(bot->animations[1].speed, 4.0f);
    EXPECT_EQ(bot->extentFixed, 0);

    // An actor that is already an object keeps its own name.
    Actor* thing = placed(2, ActorObject, 1.0f, 0.0f);
    thing->name = "Barrel";
    action(254, thing, {num(1)});
    EXPECT_EQ(thing->name, "Barrel");
}

} // namespace
} // namespace catalogtest
