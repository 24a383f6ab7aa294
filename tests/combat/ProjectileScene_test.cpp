// An archery scene run as the engine runs it (fixed seed, fixed steps, real ray physics):
// one bot shoots arrows across a walled room at another until it dies. Health after each
// hit, the arrows stuck in the walls, the drops and the corpse are compared exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CombatFixture.h"
#include "combat/Projectile.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"

namespace {

using braintest::CombatFixture;

class ProjectileSceneTest : public CombatFixture {
public:
    static constexpr int32_t kCoin = 30;

    void SetUp() override {
        CombatFixture::SetUp();
        theView = view_;
        hitScriptsRunning = false;
        writePicture("graphics/arrow.png");
        Race& walker = raceTable[1];
        walker.damageClasses[0] = 1.0f;
        walker.meleeHitAnimation = walker.blockedAnimation = -1;
        walker.itemDrops = {"Coin (2-5)"};
        walker.deathImage = "graphics/body.png";
        walker.deathImageSize = 1.5f;
        walker.moveAfterDeathTime = 1.0f;
        InfoHandler::getItemType(kBow)->damageMultiplier = 1.5f;
        InfoHandler::getItemType(kSword)->droppable = true;
        ItemType& arrow = *InfoHandler::getItemType(kArrow);
        arrow.meleeDamage[0] = 10.0f;
        arrow.ammoPicture = "arrow.png";
        arrow.ammoPictureSize = 0.5f;
        arrow.ammoHeight = 1.0f;
        arrow.ammoMakePropOnHit = true;
        ItemType coin;
        coin.id = kCoin;
        coin.visibleName = coin.sectionName = "Coin"; // race drops name items by section
        coin.visibleNamePlural = "Coins";
        coin.stackable = true;
        coin.droppable = true;
        itemTypes.store(coin);
    }
    void TearDown() override {
        hitScriptsRunning = false;
        theView = nullptr;
        CombatFixture::TearDown();
    }
};

TEST_F(ProjectileSceneTest, ArrowsAcrossARoomUntilTheTargetDies) {
    seedRandom(2026);
    // A room 12 units wide: one terrain actor owns its four tall walls.
    placed(50, ActorTerrain, 0.0f, 0.0f);
    addWall(-6.0f, -6.0f, 6.0f, -6.0f, true, 50);
    addWall(6.0f, -6.0f, 6.0f, 6.0f, true, 50);
    addWall(6.0f, 6.0f, -6.0f, 6.0f, true, 50);
    addWall(-6.0f, 6.0f, -6.0f, -6.0f, true, 50);
    // Neither side minds the other: the target neither strikes back nor runs, the shooter
    // does not close in (and they are not friends, so every arrow can hit).
    Actor* shooter = bot(1, -4.0f, 0.0f, 1);
    Actor* target = bot(2, 4.0f, 0.0f, 2);
    relate(*shooter, *target, 0.0);
    target->setVariable(VarHealth, 60.0);
    give(*target, 0, kSword, 1);

    const ItemType& bow = *InfoHandler::getItemType(kBow);
    const ItemType& arrow = *InfoHandler::getItemType(kArrow);
    int32_t fired = 0;
    std::vector<double> healthAfterHits;
    double lastHealth = target->getVariable(VarHealth);
    int32_t diedAt = -1;
    for (int32_t i = 0; i < 200; ++i) {
        // A shot every 0.4 s while the target lives, aimed with a little scatter.
        if (i % 8 == 0 && target->type == ActorBot) {
            const double aim = std::atan2(target->y - shooter->y, target->x - shooter->x) + randomDouble(-0.08, 0.08);
            Actor* shot = fireProjectile(*world_, *shooter, "", bow, arrow, "", false, true, true, true, true,
                                         shooter->x, shooter->y, 20.0 * std::cos(aim), 20.0 * std::sin(aim), 0.0,
                                         0.0);
            if (!shot) break;
            ++fired;
        }
        frame(0.05f);
        const double health = target->getVariable(VarHealth);
        if (health != lastHealth) healthAfterHits.push_back(health);
        lastHealth = health;
        if (diedAt < 0 && target->type != ActorBot) diedAt = i;
    }

    // Four hits of 15 (10 times the bow's 1.5) took it from 60 to nothing.
    EXPECT_EQ(healthAfterHits, (std::vector<double>{45.0, 30.0, 15.0, 0.0}));
    EXPECT_EQ(diedAt, 80);
    EXPECT_EQ(fired, 11);

    // The arrows that missed stay in the walls; those that hit are gone (and their ids
    // went to later arrows and the drops). The last one was on its way when the target
    // died and struck the fresh corpse, an object now: no harm, and gone too.
    int32_t stuck = 0;
    for (const Actor* a : world_->actors) {
        if (!a || !a->firedProjectile) continue;
        ++stuck;
        EXPECT_EQ(a->removeRequested, 0);
        EXPECT_EQ(a->shapeKind, ShapeNone);
        EXPECT_TRUE(std::fabs(a->x) >= 5.99f || std::fabs(a->y) >= 5.99f) << a->x << ", " << a->y;
    }
    EXPECT_EQ(stuck, fired - 4 - 1);

    // The corpse, and what it dropped: its sword and the race's coins.
    EXPECT_EQ(target->type, ActorObject);
    EXPECT_EQ(target->name, "Body Walker");
    const std::vector<BodyPart*> parts = target->collectBodyParts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1]->texturePath, "graphics/body.png");
    int32_t swords = 0, coins = 0;
    for (const Actor* a : world_->actors) {
        if (!a || a->type != ActorItem || a->removeRequested) continue;
        EXPECT_LT(std::hypot(a->x - target->x, a->y - target->y), 3.0f);
        if (a->itemTypeId == kSword) swords += a->itemCount;
        if (a->itemTypeId == kCoin) coins += a->itemCount;
    }
    EXPECT_EQ(swords, 1);
    EXPECT_EQ(coins, 2); // drawn from 2 up to 4
    EXPECT_EQ(shooter->getVariable(VarHealth), 100.0);
}

} // namespace
