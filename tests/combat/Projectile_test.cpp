// Projectiles: firing (visible and invisible, the refused id), then flights through the
// real ray physics and what their hits do: friendly fire, deflection, dodging, immunities,
// damage times the weapon's multiplier, the hit scripts, bots told, sticking in walls, the
// impact object and hits on actors that are not bots.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "CombatFixture.h"
#include "actor/ObjectFile.h"
#include "content/ObjectCache.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Projectile.h"
#include "content/ParticleType.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "script/ScriptRuntime.h"
#include "sound/SoundEngine.h"

namespace {

using braintest::CombatFixture;

constexpr uint32_t kFloatingBlue = 0xFF9BC8E6;
constexpr double kHalfPi = 3.14159265358979323846 / 2.0;

class ProjectileTest : public CombatFixture {
public:
    void SetUp() override {
        CombatFixture::SetUp();
        theView = view_;
        hitScriptsRunning = false;
        world_->freeLine->reset(world_); // rays need the wall index, walls or not
        wallIndexReady_ = true;
        writePicture("graphics/arrow.png");
        writeParticleTypes("[smoke]\nid=3\n");
        Race& walker = raceTable[1];
        walker.damageClasses[0] = 1.0f;
        walker.meleeHitAnimation = -1;
        walker.blockedAnimation = -1;
        walker.hitSound = "thud";
        InfoHandler::getItemType(kBow)->damageMultiplier = 1.5f;
        ItemType& arrow = *InfoHandler::getItemType(kArrow);
        arrow.meleeDamage[0] = 10.0f;
        arrow.damageType = "pierce";
        arrow.ammoPicture = "arrow.png";
        arrow.ammoPictureSize = 0.5f;
        arrow.ammoHeight = 1.25f;
        arrow.ammoParticles = "smoke";
        arrow.ammoSoundLoop = "whoosh";
        arrow.ammolightSize = 3.0f;
        arrow.ammolightColour = 0x336699;
        arrow.bulletFireScript = "fired";
        arrow.bulletHitScript = "ammo hit";
        scripthooks::setTextRunner([this](int32_t target, const std::string& text, int32_t other) {
            ran.push_back(text + " on " + std::to_string(target) + " by " + std::to_string(other));
            return true;
        });
    }
    void TearDown() override {
        scripthooks::setTextRunner({});
        writeParticleTypes("");
        hitScriptsRunning = false;
        theView = nullptr;
        CombatFixture::TearDown();
    }

    void writeParticleTypes(const std::string& text) {
        testsupport::writeFile(root_ + "/mainmod/script/particles.ini", text);
        getModConfig().buildFileIndex();
        InfoHandler::loadParticleTypes();
    }

    // The bow and arrow fired from the shooter's position with the velocity; the own hit
    // script is "own hit".
    Actor* fire(Actor& shooter, double vx, double vy, bool visible = true, bool guard = true, double life = 0.0,
                double range = 0.0) {
        return fireProjectile(*world_, shooter, "own hit", *InfoHandler::getItemType(kBow),
                              *InfoHandler::getItemType(kArrow), "", false, visible, true, true, guard, shooter.x,
                              shooter.y, vx, vy, life, range);
    }
    // Flight steps of the projectile alone (the bots stand still), until it is gone.
    void fly(int32_t projectileId, int32_t steps) {
        for (int32_t i = 0; i < steps; ++i) {
            Actor* projectile = world_->getActor(projectileId);
            if (!projectile || projectile->removeRequested) return;
            projectile->update(0.05f, 0.0);
        }
    }
    // The floating texts, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const FloatingText& t : view_->floatingTexts[0]) out.push_back(t.text);
        return out;
    }
    const FloatingText& lastText() const { return view_->floatingTexts[0].back(); }
    int32_t soundsOf(int32_t actorId, const std::string& name) const {
        int32_t n = 0;
        for (const auto& [id, sound] : getSoundEngine().playingSounds())
            if (sound.actorId == actorId && sound.name == name) ++n;
        return n;
    }
    // A terrain actor owning a tall wall across x = at.
    Actor* wallAt(float at, int32_t ownerId = 50) {
        Actor* terrain = placed(ownerId, ActorTerrain, at, 0.0f);
        addWall(at, -3.0f, at, 3.0f, true, ownerId);
        return terrain;
    }
    double health(const Actor* a) const { return a->getVariable(VarHealth); }

    std::vector<std::string> ran;
};

TEST_F(ProjectileTest, AVisibleShotCarriesTheAmmunitionsLookAndTellsTheBotsAroundTheStart) {
    setFloorHeights([](float, float) { return -0.5f; });
    Actor* shooter = bot(1, 0.0f, 0.0f, 1);
    Actor* near = bot(3, 9.0f, 0.0f, 2); // within 10 units of the start
    Actor* far = bot(4, 0.0f, 10.5f, 2);
    relate(*shooter, *near, -1.0);
    relate(*shooter, *far, -1.0);
    const float shooterElevation = shooter->getElevation();
    ASSERT_NE(shooterElevation, 0.0f);

    Actor* p = fireProjectile(*world_, *shooter, "own hit", *InfoHandler::getItemType(kBow),
                              *InfoHandler::getItemType(kArrow), "ignored", false, true, true, true, true, 0.5, 0.25,
                              3.0, 4.0, 2.5, 30.0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, ActorObject);
    // Its picture, particles, loop sound and light.
    const std::vector<BodyPart*> parts = p->collectBodyParts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1]->id, 0);
    EXPECT_EQ(parts[1]->texturePath, "graphics/arrow.png");
    EXPECT_EQ(parts[1]->size, 0.5f);
    EXPECT_NE(parts[1]->node, nullptr);
    int32_t effects = 0;
    for (const auto& effect : world_->particleEffects)
        if (effect && effect->actorId == p->id && effect->particleTypeId == 3 && effect->lifetime == 0.0) ++effects;
    EXPECT_EQ(effects, 1);
    EXPECT_EQ(soundsOf(p->id, "whoosh"), 1);
    ASSERT_EQ(p->attachedLights.size(), 1u);
    const DynamicLight& light = p->attachedLights[0];
    EXPECT_EQ(light.red, 0x33);
    EXPECT_EQ(light.green, 0x66);
    EXPECT_EQ(light.blue, 0x99);
    EXPECT_EQ(light.shadowFlag, 1);
    EXPECT_EQ(light.bodyPartId, -1);
    EXPECT_EQ(light.targetRadius, 3.0f);
    // 1.25 above the shooter's level, heights growing downward.
    EXPECT_EQ(p->fixedElevation, 1);
    EXPECT_DOUBLE_EQ(p->altitude, 1.25 - shooterElevation);
    EXPECT_FLOAT_EQ(p->getElevation(), shooterElevation - 1.25f);
    // Its flight.
    EXPECT_EQ(p->firedProjectile, 1);
    EXPECT_EQ(p->getVariable(13), 1.0);
    EXPECT_EQ(p->getVariable(14), kBow);
    EXPECT_EQ(p->getVariable(15), kArrow);
    EXPECT_EQ(p->shapeKind, ShapeRayPhysics);
    EXPECT_EQ(p->body, nullptr);
    EXPECT_EQ(p->rayIgnoredActors, std::vector<int32_t>{1});
    EXPECT_EQ(p->x, 0.5f);
    EXPECT_EQ(p->y, 0.25f);
    EXPECT_EQ(p->velocityX, 3.0);
    EXPECT_EQ(p->velocityY, 4.0);
    EXPECT_FLOAT_EQ(p->angle, static_cast<float>(std::atan2(4.0, 3.0) - kHalfPi));
    EXPECT_EQ(p->faceFlightDirection, 1);
    EXPECT_EQ(p->projectileAffectedByGravity, 0);
    EXPECT_EQ(p->makePropOnHit, 1);
    EXPECT_EQ(p->deflectable, 1);
    EXPECT_EQ(p->bullet, 1);
    EXPECT_EQ(p->getHitScript(), "own hit");
    EXPECT_EQ(p->lifetime, 2.5f);
    EXPECT_EQ(p->projectileRange, 30.0f);
    EXPECT_EQ(p->visible, 1);
    // The fire script ran on the projectile, the shooter the other actor.
    EXPECT_EQ(ran, std::vector<std::string>{"fired on " + std::to_string(p->id) + " by 1"});
    // A hostile bot near the start turns on the shooter; one beyond 10 units does not.
    EXPECT_EQ(brainOf(near).getAttackTargetId(), 1);
    EXPECT_EQ(brainOf(far).getAttackTargetId(), -1);
    EXPECT_EQ(brainOf(shooter).getAttackTargetId(), -1);
}

TEST_F(ProjectileTest, AnInvisibleShotHasNoLookKeepsTheGroundHeightAndStillHurts) {
    Actor* shooter = bot(1, 0.0f, 0.0f, 1);
    Actor* target = bot(2, 5.0f, 0.0f, 2);
    relate(*shooter, *target, -1.0);
    Actor* p = fire(*shooter, 20.0, 0.0, false);
    ASSERT_NE(p, nullptr);
    const int32_t id = p->id;
    EXPECT_EQ(p->collectBodyParts().size(), 1u); // the root only
    for (const auto& effect : world_->particleEffects) EXPECT_TRUE(!effect || effect->actorId != id);
    EXPECT_EQ(soundsOf(id, "whoosh"), 0);
    EXPECT_TRUE(p->attachedLights.empty());
    EXPECT_EQ(p->fixedElevation, 0);
    EXPECT_EQ(p->altitude, 0.0);
    EXPECT_EQ(p->visible, 0);
    // Life and range of 0 set no limit: it flies until it hits.
    EXPECT_EQ(p->lifetime, 0.0f);
    EXPECT_EQ(p->projectileRange, 0.0f);
    fly(id, 10);
    EXPECT_EQ(p->removeRequested, 1);
    EXPECT_EQ(health(target), 85.0);
}

TEST_F(ProjectileTest, WithoutAFreeActorIdNothingIsFired) {
    Actor* shooter = bot(1, 0.0f, 0.0f, 1);
    Actor* target = bot(2, 5.0f, 0.0f, 2);
    relate(*shooter, *target, -1.0);
    world_->actors.resize(World::kMaxActorId + 1); // the next id is beyond the largest
    getGameLog().flush();

    EXPECT_EQ(fire(*shooter, 20.0, 0.0), nullptr);
    EXPECT_EQ(world_->actors.size(), static_cast<size_t>(World::kMaxActorId) + 1);
    size_t live = 0;
    for (const Actor* actor : world_->actors)
        if (actor) ++live;
    EXPECT_EQ(live, 2u);
    EXPECT_NE(logText().find("World: refused to create an actor with id 1000001"), std::string::npos);
    EXPECT_TRUE(ran.empty());                            // no fire script
    EXPECT_EQ(brainOf(target).getAttackTargetId(), -1); // nobody told
    EXPECT_TRUE(getSoundEngine().playingSounds().empty());
}

// A bot hit through the real flight: the ammunition's damage times the weapon's multiplier,
// the number at the hit point, the hit sound, the ammunition's hit script before the
// projectile's own, the bots near the hit told, the projectile gone.
TEST_F(ProjectileTest, ABotHitDealsTheAmmunitionsDamageTimesTheWeaponsAndRunsTheHitScriptsInOrder) {
    Actor* shooter = bot(1, 0.0f, 0.0f, 1);
    Actor* target = bot(2, 12.0f, 0.0f, 2);
    Actor* nearHit = bot(3, 14.0f, 5.0f, 2); // 15 units from the start, 5.7 from the hit
    relate(*shooter, *target, -1.0);
    relate(*shooter, *nearHit, -1.0);
    Actor* p = fire(*shooter, 20.0, 0.0);
    const int32_t id = p->id;
    EXPECT_EQ(brainOf(nearHit).getAttackTargetId(), -1);
    fly(id, 20);

    EXPECT_EQ(p->removeRequested, 1);
    EXPECT_EQ(health(target), 85.0); // 10 x 1.5
    EXPECT_EQ(texts(), std::vector<std::string>{"15"});
    EXPECT_FLOAT_EQ(lastText().x, 11.7f); // where the ray met the bot's disc
    EXPECT_FLOAT_EQ(lastText().y, 0.0f);
    EXPECT_EQ(soundsOf(2, "thud"), 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"fired on " + std::to_string(id) + " by 1", "ammo hit on 2 by 1",
                                             "own hit on 2 by 1"}));
    EXPECT_EQ(brainOf(nearHit).getAttackTargetId(), 1);
    EXPECT_EQ(brainOf(target).getAttackTargetId(), 1);
}

// A killing hit pushes the body along the ray's second vector (for a bot, the flight's
// direction), after the flight's own knock.
TEST_F(ProjectileTest, AKillingHitGivesTheRaysVectorAsTheDeathImpulse) {
    Actor* shooter = bot(1, 0.0f, 0.0f, 1);
    Actor* target = bot(2, 0.0f, 6.0f, 2);
    relate(*shooter, *target, -1.0);
    target->setVariable(VarHealth, 10.0);
    fly(fire(*shooter, 0.0, 20.0)->id, 20);
    EXPECT_EQ(health(target), 0.0);
    EXPECT_EQ(target->type, ActorObject);
    ASSERT_EQ(target->queuedImpulses.size(), 2u);
    EXPECT_NEAR(target->queuedImpulses[0].impulseY, 20.0 / (5.0 * (3.0 + 0.9 * target->body->GetMass())), 1e-6);
    EXPECT_EQ(target->queuedImpulses[1].impulseX, 0.0);
    EXPECT_EQ(target->queuedImpulses[1].impulseY, 1.0);
}

// While the guard holds, the shooter's friends are passed; without it, or once a deflection
// has cleared it, they are hit, and so is the shooter itself (no longer ignored).
TEST_F(ProjectileTest, FriendsPassWhileTheGuardHoldsAndADeflectionTurnsTheShotOnTheShootersSide) {
    Race& knight = addRace(2, "Knight");
    knight.damageClasses[0] = 1.0f;
    knight.meleeHitAnimation = knight.blockedAnimation = -1;
    struct Case {
        const char* what;
        bool guard;
        bool ally;
        float deflect; // the target race's chance
        int32_t hurt;  // the one bot that loses 15
    };
    for (const Case c : {Case{"the guard lets the ally pass", true, true, 0.0f, 2},
                         Case{"without the guard the ally is hit", false, true, 0.0f, 3},
                         Case{"deflected back into the ally", true, true, 1.0f, 3},
                         Case{"deflected back into the shooter", true, false, 1.0f, 1}}) {
        SCOPED_TRACE(c.what);
        knight.deflectProjectiles = c.deflect;
        Actor* shooter = bot(1, 0.0f, 0.0f, 1);
        Actor* target = bot(2, 8.0f, 0.0f, 2, c.deflect > 0.0f ? 2 : 1);
        relate(*shooter, *target, -1.0);
        Actor* ally = nullptr;
        if (c.ally) {
            ally = bot(3, 4.0f, 0.0f, 1);
            relate(*shooter, *ally, 1.0);
        }
        fly(fire(*shooter, 20.0, 0.0, true, c.guard)->id, 40);
        EXPECT_EQ(health(shooter), c.hurt == 1 ? 85.0 : 100.0);
        EXPECT_EQ(health(target), c.hurt == 2 ? 85.0 : 100.0);
        if (ally) {
            EXPECT_EQ(health(ally), c.hurt == 3 ? 85.0 : 100.0);
        }
        for (int32_t id : {1, 2, 3}) {
            if (Actor* a = world_->getActor(id)) {
                world_->actorGrid.removeActor(a);
                world_->destroyActor(a);
            }
        }
        view_->floatingTexts[0].clear();
    }
}

// A dodge or an immunity lets the shot fly on into the bot behind: the floating text over
// the one in front, which joins the ignore list and takes no damage and no scripts.
TEST_F(ProjectileTest, DodgesAndImmunitiesLetTheShotFlyOnToTheBotBehind) {
    struct Case {
        const char* what;
        void (*setUp)(Actor& front, Race& frontRace);
        const char* text;
    };
    const Case cases[] = {
        {"a sure dodge", [](Actor& f, Race&) { f.setVariable(28, 1.0); }, "Missed!"},
        {"a race immune to projectiles", [](Actor&, Race& r) { r.immuneToProjectiles = true; }, "No effect!"},
        {"variable 53", [](Actor& f, Race&) { f.setVariable(53, 1.0); }, "No effect!"},
        {"immune to the ammunition's damage type",
         [](Actor&, Race& r) { r.immuneToDamageTypes = {"slash", "pierce"}; }, "No effect!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Race& ghost = addRace(3, "Ghost");
        ghost = Race{};
        ghost.isPlaceholder = false;
        ghost.id = 3;
        ghost.damageClasses[0] = 1.0f;
        ghost.meleeHitAnimation = ghost.blockedAnimation = -1;
        Actor* shooter = bot(1, 0.0f, 0.0f, 1);
        Actor* front = bot(2, 4.0f, 0.0f, 2, 3);
        Actor* behind = bot(3, 8.0f, 0.0f, 2);
        relate(*shooter, *front, -1.0);
        c.setUp(*front, ghost);
        ran.clear();
        Actor* p = fire(*shooter, 20.0, 0.0);
        fly(p->id, 40);
        EXPECT_EQ(health(front), 100.0);
        EXPECT_EQ(health(behind), 85.0);
        ASSERT_EQ(view_->floatingTexts[0].size(), 2u);
        const FloatingText& over = view_->floatingTexts[0][0];
        EXPECT_EQ(over.text, c.text);
        EXPECT_EQ(over.colour, kFloatingBlue);
        EXPECT_EQ(over.x, 4.0f);
        EXPECT_EQ(over.riseSpeed, 0.0f);
        EXPECT_EQ(p->rayIgnoredActors, (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(ran, (std::vector<std::string>{"fired on " + std::to_string(p->id) + " by 1", "ammo hit on 3 by 1",
                                                 "own hit on 3 by 1"}));
        for (int32_t id : {1, 2, 3}) {
            Actor* a = world_->getActor(id);
            world_->actorGrid.removeActor(a);
            world_->destroyActor(a);
        }
        view_->floatingTexts[0].clear();
    }
}

// What a hit leaves: an arrow of an ammoMakePropOnHit ammunition stays in a wall for 20 to
// 360 s; other hits remove the projectile. Hits on what is not a bot deal no damage and run
// no scripts but still tell the bots near the hit.
TEST_F(ProjectileTest, ArrowsStickInWallsOnlyAndNonBotHitsDoNoHarm) {
    struct Case {
        const char* what;
        bool makeProp;
        int32_t hitKind; // the kind of actor in the way
        bool stuck;
    };
    for (const Case c : {Case{"a sticking arrow in a wall", true, ActorTerrain, true},
                         Case{"an arrow that does not stick", false, ActorTerrain, false},
                         Case{"a sticking arrow in a bot", true, ActorBot, false},
                         Case{"a tall object", true, ActorObject, false}}) {
        SCOPED_TRACE(c.what);
        world_->freeLine->reset(world_);
        InfoHandler::getItemType(kArrow)->ammoMakePropOnHit = c.makeProp;
        Actor* shooter = bot(1, 0.0f, 0.0f, 1);
        Actor* watcher = bot(4, 6.0f, 9.0f, 2); // 10.8 from the start, 9 from the hit
        relate(*shooter, *watcher, -1.0);
        Actor* inTheWay = nullptr;
        if (c.hitKind == ActorTerrain) {
            inTheWay = wallAt(6.0f);
        } else if (c.hitKind == ActorBot) {
            inTheWay = bot(2, 6.3f, 0.0f, 1);
        } else {
            inTheWay = placed(2, ActorObject, 6.3f, 0.0f);
            inTheWay->makeCircleShape(0.3f, 0.3f);
            ActorRecreatePhysics(inTheWay);
            inTheWay->setPosition(6.3f, 0.0f);
            inTheWay->tallObject = 1; // rays pass low objects
            world_->actorGrid.updateActor(inTheWay);
        }
        inTheWay->setVariable(VarHealth, 100.0);
        ran.clear();
        seedRandom(3);
        Actor* p = fire(*shooter, 20.0, 0.0);
        const int32_t id = p->id;
        fly(id, 40);
        EXPECT_EQ(p->removeRequested, c.stuck ? 0 : 1);
        EXPECT_EQ(inTheWay->getVariable(VarHealth), c.hitKind == ActorBot ? 85.0 : 100.0);
        EXPECT_EQ(ran.size(), c.hitKind == ActorBot ? 3u : 1u); // the fire script alone
        EXPECT_EQ(brainOf(watcher).getAttackTargetId(), 1);
        if (c.stuck) {
            EXPECT_EQ(p->shapeKind, ShapeNone);
            EXPECT_GE(p->lifetime, 20.0f);
            EXPECT_LT(p->lifetime, 360.0f);
            const float x = p->x;
            fly(id, 20); // stays where it stuck
            EXPECT_EQ(p->x, x);
            EXPECT_EQ(p->removeRequested, 0);
            p->update(360.0f, 0.0);
            EXPECT_EQ(p->removeRequested, 1);
        }
        world_->updatePhysics(0.0f, true); // the removals
        for (int32_t other : {1, 2, 4, 50}) {
            if (Actor* a = world_->getActor(other)) {
                world_->actorGrid.removeActor(a);
                world_->destroyActor(a);
            }
        }
        world_->updatePhysics(0.0f, true);
    }
}

TEST_F(ProjectileTest, TheImpactObjectAppearsAtTheHitPointAtTheProjectilesHeightAndAngle) {
    Actor* splinter = make(90, ActorObject);
    splinter->setPosition(0.0f, 0.0f);
    std::filesystem::create_directories(root_ + "/mainmod/objects");
    ASSERT_TRUE(saveObjectFile(root_ + "/mainmod/objects/splinters.ob2", {splinter}));
    getModConfig().buildFileIndex();
    clearPreloadedObjFiles();
    world_->destroyActor(splinter);
    InfoHandler::getItemType(kArrow)->ammoHitEffectObject = "splinters";

    Actor* shooter = bot(1, 0.0f, 0.0f, 1);
    wallAt(5.0f);
    Actor* p = fire(*shooter, 20.0, 0.0);
    const int32_t id = p->id;
    const double height = -p->getElevation();
    fly(id, 20);
    EXPECT_EQ(p->removeRequested, 1);
    Actor* made = nullptr;
    for (Actor* a : world_->actors)
        if (a && a->id != id && a->type == ActorObject && !a->removeRequested) made = a;
    ASSERT_NE(made, nullptr);
    EXPECT_NEAR(made->x, 5.0f, 1e-5);
    EXPECT_NEAR(made->y, 0.0f, 1e-5);
    EXPECT_DOUBLE_EQ(made->altitude, height);
    EXPECT_FLOAT_EQ(made->angle, p->angle); // turned by the flight's angle
}

} // namespace
