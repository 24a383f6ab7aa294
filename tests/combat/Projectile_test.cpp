// Projectiles: firing (visible and invisible, the refused id), then flights through the
// real ray physics and what their hits do: friendly fire, deflection, dodging, immunities,
// damage times the weapon's multiplier, the hit scripts, bots told, sticking in walls, the
// impact object and hits on actors that are not bots.
#include <gtest/gtest.h>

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

constexpr uint32_t kBlue = 0xFF9BC8E6;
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

} // namespace
