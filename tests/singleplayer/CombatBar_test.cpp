// The combat bar and the weapon switch on the brain tests' fighting world: the player is
// bot 0 with a sword (melee), a bow (arrows or bolts) and the skills "slash" and "shoot".
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "combat/CombatFixture.h"
#include "content/ItemType.h"
#include "graphics/View.h"
#include "graphics/scene/SpriteSceneNode.h"
#include "script/ConditionText.h"
#include "singleplayer/SinglePlayer.h"
#include "support/SessionHelpers.h"
#include "world/World.h"

namespace {

class CombatBarTest : public braintest::CombatFixture {
public:
    void SetUp() override {
        CombatFixture::SetUp();
        testsupport::freshSession();
        session().view = view_;
        session().showUI = 1;
        InfoHandler::getItemType(kSword)->weaponSet = "melee";
        InfoHandler::getItemType(kBow)->weaponSet = "ranged";
    }
    void TearDown() override {
        testsupport::freshSession();
        CombatFixture::TearDown();
    }
    static SinglePlayer& session() { return getSinglePlayer(); }

    // The player (bot 0) at the origin, full health, the session's player.
    Actor* makePlayer() {
        Actor* p = bot(0, 0.0f, 0.0f, 1);
        session().playerId = 0;
        p->setVariable(VarHealth, p->getMaxHealth());
        return p;
    }
    void frame() {
        view_->leftPressed = view_->leftReleased = false;
        session().updateCombatBar(0.1f);
    }
    // A click (released this frame) on the pixel.
    void clickAt(int x, int y) {
        view_->setMouseForTests(x, y);
        view_->leftPressed = false;
        view_->leftReleased = true;
        session().updateCombatBar(0.1f);
        view_->leftReleased = false;
    }
    // The centre pixel of the n-th queued-skill slot (n below 5) and of the n-th ammunition slot.
    int skillSlotX(int n) const {
        const float f = view_->getFontScale();
        return static_cast<int>(std::lround(640.0f - 300.0f * f + (48.0f * n + 24.0f) * f));
    }
    int barY() const { return static_cast<int>(std::lround(720.0f - 96.0f * view_->getFontScale())); }
    int ammoSlotX() const { return static_cast<int>(std::lround((10.0f + 24.0f) * view_->getFontScale())); }
    std::vector<std::string> floatingTexts() const {
        std::vector<std::string> out;
        for (const auto& list : view_->floatingTexts)
            for (const FloatingText& t : list) out.push_back(t.text);
        return out;
    }
    static int count(const std::vector<std::string>& texts, const std::string& text) {
        int n = 0;
        for (const std::string& t : texts) n += t == text;
        return n;
    }
    static void learn(Actor& a, const std::string& name, bool learned = true) {
        ActorSkill skill;
        skill.name = name;
        skill.learned = learned ? 1 : 0;
        a.skills.push_back(skill);
    }
};

TEST_F(CombatBarTest, ACarriedWeaponIsWieldedAndTheZoomFollowsItsKind) {
    Actor* p = makePlayer();
    give(*p, 0, kSword, 1);
    frame();
    EXPECT_EQ(wielded(*p), kSword);
    EXPECT_EQ(session().rangedWeaponWielded, 0);
    EXPECT_EQ(session().combatZoom, 0);

    freshWorld();
    p = makePlayer();
    give(*p, 0, kBow, 1);
    give(*p, 1, kArrow, 5);
    frame();
    EXPECT_EQ(wielded(*p), kBow);
    EXPECT_EQ(session().rangedWeaponWielded, 1);
    EXPECT_EQ(session().combatZoom, -1);
}

TEST_F(CombatBarTest, WithoutAWeaponNothingHappensNotEvenTheLowHealthPause) {
    Actor* p = makePlayer();
    p->setVariable(VarHealth, p->getMaxHealth() * 0.05);
    brainOf(p).queuedSkills = {"ghost"};
    frame();
    EXPECT_EQ(session().combatPaused, 0);
    EXPECT_EQ(brainOf(p).queuedSkills.size(), 1u);
}

TEST_F(CombatBarTest, QueuedSkillsLeaveWhenUnlearnedClickedOrUnavailable) {
    Actor* p = makePlayer();
    give(*p, 0, kSword, 1);
    learn(*p, "slash");
    learn(*p, "shoot", false);
    brainOf(p).queuedSkills = {"shoot", "slash", "ghost", "slash"};
    frame();
    // The unlearned and the unknown names go in the same frame; the learned ones stay.
    EXPECT_EQ(brainOf(p).queuedSkills, (std::vector<std::string>{"slash", "slash"}));

    // A click on the second slot takes that entry out.
    clickAt(skillSlotX(1), barY());
    EXPECT_EQ(brainOf(p).queuedSkills, (std::vector<std::string>{"slash"}));

    // A click while a window took the click this frame does nothing.
    session().windowClicked = 1;
    clickAt(skillSlotX(0), barY());
    EXPECT_EQ(brainOf(p).queuedSkills.size(), 1u);
    session().windowClicked = 0;

    // A skill that reports itself unavailable leaves the bar.
    p->skills[0].unavailable = 1;
    frame();
    EXPECT_TRUE(brainOf(p).queuedSkills.empty());
}

TEST_F(CombatBarTest, HoveringAQueuedSkillTakesTheMouseUnlessTheWorldHoldsIt) {
    Actor* p = makePlayer();
    give(*p, 0, kSword, 1);
    learn(*p, "slash");
    brainOf(p).queuedSkills = {"slash"};
    view_->setMouseForTests(skillSlotX(0), barY());
    frame();
    EXPECT_EQ(session().guiTookMouse, 1);
    session().guiTookMouse = 0;
    session().worldPressHeld = 1;
    frame();
    EXPECT_EQ(session().guiTookMouse, 0);
}

TEST_F(CombatBarTest, AmmunitionRunningOutSwitchesToTheMeleeWeaponOrUnwields) {
    struct Case {
        const char* label;
        bool carriesSword;
        int32_t expectedWeapon;
    };
    for (const Case& c : {Case{"melee remembered", true, kSword}, Case{"no melee weapon", false, -1}}) {
        SCOPED_TRACE(c.label);
        freshWorld();
        testsupport::freshSession();
        session().view = view_;
        session().showUI = 1;
        for (auto& list : view_->floatingTexts) list.clear();
        Actor* p = makePlayer();
        give(*p, 0, kBow, 1);
        give(*p, 1, kBolt, 1);
        if (c.carriesSword) give(*p, 2, kSword, 1);
        session().rememberedMeleeWeapon = kSword;
        p->wieldItem(&p->inventory[0], false, false);
        frame();
        EXPECT_EQ(wielded(*p), kBow);
        EXPECT_EQ(count(floatingTexts(), "Out of ammo"), 0);
        p->inventory[1].count = 0;  // the last bolt is shot
        frame();
        EXPECT_GE(count(floatingTexts(), "Out of ammo"), 1);
        EXPECT_EQ(wielded(*p), c.expectedWeapon);
    }
}

TEST_F(CombatBarTest, AClickOnAnAmmunitionSlotSelectsItOrRunsItsFailScript) {
    Actor* p = makePlayer();
    give(*p, 0, kBow, 1);
    give(*p, 1, kBolt, 4);  // only the second listed type is carried: one slot, the lowest
    p->wieldItem(&p->inventory[0], false, false);
    EXPECT_EQ(p->getSelectedAmmoIndex(kBow), 0);
    clickAt(ammoSlotX(), barY());
    EXPECT_EQ(p->getSelectedAmmoIndex(kBow), 1);

    // A carried type whose condition fails keeps its slot; a click runs its fail script
    // (a blow, which the fighting world records) instead of selecting it.
    ItemType* bolt = InfoHandler::getItemType(kBolt);
    bolt->availableCondition = "IF noBolts";
    bolt->availableConditionFailScript = "IF THEN meleeBlow()";
    scripthooks::setConditionTextEvaluator(
        [](int32_t, const std::string& condition) { return condition != "IF noBolts"; });
    p->setSelectedAmmo(kBow, 0);
    blows.clear();
    clickAt(ammoSlotX(), barY());
    scripthooks::setConditionTextEvaluator({});
    EXPECT_EQ(p->getSelectedAmmoIndex(kBow), 0);
    EXPECT_EQ(blows.size(), 1u);
}

TEST_F(CombatBarTest, AnAttackShowsTheReticleOnTheTargetAndEndsOnRightClickOrWhenTheTargetGoes) {
    Actor* target = nullptr;
    Actor* p = fighterFacing(3.0f, &target, 0);
    session().playerId = 0;
    give(*p, 0, kSword, 1);
    frame();
    EXPECT_EQ(session().combatZoom, 2);
    EXPECT_EQ(session().reticleShown, 1);
    EXPECT_EQ(session().flashActorId, target->id);
    ASSERT_NE(world_->reticle, nullptr);
    EXPECT_EQ(world_->reticle->getParent(), &view_->renderLayers[1]);
    const vmath::Matrix4 m = world_->reticle->getLocalMatrix();
    EXPECT_FLOAT_EQ(m.m[3][0], target->x);
    EXPECT_FLOAT_EQ(m.m[3][1], target->y);

    view_->rightDown = true;
    view_->rightDownPrev = false;
    frame();
    view_->rightDown = false;
    EXPECT_FALSE(brainOf(p).hasLiveAttackTask(false));

    brainOf(p).addTask(TaskAttackMelee, target, 0.0f, 0.0f, 0.0f, false);
    frame();
    ASSERT_TRUE(brainOf(p).hasLiveAttackTask(false));
    target->markForRemoval();
    world_->destroyActor(target);
    frame();
    EXPECT_FALSE(brainOf(p).hasLiveAttackTask(false));
}

TEST_F(CombatBarTest, LowHealthPausesOnceUntilHealthRecovers) {
    Actor* p = makePlayer();
    give(*p, 0, kSword, 1);
    const double max = p->getMaxHealth();
    struct Step {
        double fraction;
        bool pauses;
    };
    for (const Step& s : {Step{0.5, false}, Step{0.1, true}, Step{0.1, false}, Step{0.18, false}, Step{0.1, false},
                          Step{0.25, false}, Step{0.1, true}}) {
        SCOPED_TRACE(s.fraction);
        session().combatPaused = 0;
        p->setVariable(VarHealth, max * s.fraction);
        frame();
        EXPECT_EQ(session().combatPaused != 0, s.pauses);
    }
}

TEST_F(CombatBarTest, TheSwitchNeedsTheOtherWeaponCarriedAndItsAmmunition) {
    Actor* p = makePlayer();
    give(*p, 0, kSword, 1);
    give(*p, 1, kBow, 1);
    session().rememberedRangedWeapon = kBow;
    session().rememberedMeleeWeapon = kSword;
    p->wieldItem(&p->inventory[0], false, false);
    EXPECT_FALSE(session().isPlayerWieldingRanged());
    EXPECT_EQ(session().getRememberedWeapon(1), kBow);
    // No arrows: the bow is not wielded and "Out of ammo" floats over the player.
    EXPECT_FALSE(session().switchWeapon());
    EXPECT_EQ(wielded(*p), kSword);
    EXPECT_EQ(count(floatingTexts(), "Out of ammo"), 1);

    give(*p, 2, kArrow, 3);
    EXPECT_TRUE(session().switchWeapon());
    EXPECT_EQ(wielded(*p), kBow);
    EXPECT_TRUE(session().isPlayerWieldingRanged());
    EXPECT_TRUE(session().switchWeapon());
    EXPECT_EQ(wielded(*p), kSword);

    // Sold: the bow is no longer remembered for the HUD, and a weapon beyond slot 100 is
    // not found.
    p->inventory[1].count = 0;
    EXPECT_EQ(session().getRememberedWeapon(1), -1);
    EXPECT_EQ(session().getRememberedWeapon(2), -1);
    give(*p, 120, kBow, 1);
    EXPECT_FALSE(session().switchWeapon());
}

// The hovered target's name while the player attacks it, through the real camera: the name,
// drawn above the target, never lies on "Cancel Combat" (120 px wide, 60 to 85 px down).
TEST_F(CombatBarTest, TheAttackedTargetsNameStaysOffCancelCombat) {
    session().playerUpdated = 1;
    auto queuedText = [this](const std::string& words) -> std::optional<GuiDrawCommand> {
        for (int l = 0; l < 3; ++l)
            for (const GuiDrawCommand& c : view_->queuedCommandsForTests(l))
                if (c.kind == GuiDrawKind::Text && c.text == words) return c;
        return std::nullopt;
    };
    Actor* target = nullptr;
    Actor* player = fighterFacing(3.0f, &target, 0);
    session().playerId = 0;
    give(*player, 0, kSword, 1);
    target->name = "Bog Hound";
    const float w = static_cast<float>(view_->width()), h = static_cast<float>(view_->height());
    const float s = view_->getFontScale();

    // The camera over the fight, moved along y until the target stands where its name,
    // 0.07 of the screen and 20 px above it, would have its middle on the button's.
    const float wanted = 72.5f * s / h + 0.07f + 20.0f * s / h;
    const vmath::Vector3 at{static_cast<float>(target->getNodeX()), static_cast<float>(target->getNodeY()),
                            static_cast<float>(target->nodeZ)};
    float bestY = 0.0f, bestMiss = 1.0f;
    for (int i = -2000; i <= 2000; ++i) {
        const float y = static_cast<float>(i) * 0.01f;
        view_->setCamera({target->x, y, -25.0f}, {target->x, y, 0.0f}, 0.0f, 0.0f);
        const float miss = std::fabs(view_->worldToScreen(at).y - wanted);
        if (miss < bestMiss) {
            bestMiss = miss;
            bestY = y;
        }
    }
    ASSERT_LT(bestMiss, 2.0f / h);
    view_->setCamera({target->x, bestY, -25.0f}, {target->x, bestY, 0.0f}, 0.0f, 0.0f);
    const ScreenPoint p = view_->worldToScreen(at);
    view_->setMouseForTests(static_cast<int>(std::lround(p.x * w)), static_cast<int>(std::lround(p.y * h)));

    // One frame: the bar with "Cancel Combat", then the hover over the target.
    session().updateCombatBar(0.1f);
    ASSERT_EQ(session().reticleShown, 1);
    session().guiTookMouse = 0;
    session().handleWorldMouse();

    const std::optional<GuiDrawCommand> cancel = queuedText("Cancel Combat");
    const std::optional<GuiDrawCommand> name = queuedText("Bog Hound");
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(name);
    const float nameW = view_->getTextWidth("Bog Hound", name->font), nameH = view_->getFontHeight(name->font);
    const float left = name->points[0].x - nameW * 0.5f, right = name->points[0].x + nameW * 0.5f;
    const float top = name->points[0].y - nameH * 0.5f, bottom = name->points[0].y + nameH * 0.5f;
    const float buttonLeft = 0.5f - 60.0f * s / w, buttonRight = 0.5f + 60.0f * s / w;
    const float buttonTop = 60.0f * s / h, buttonBottom = 85.0f * s / h;
    const bool overlaps = left < buttonRight && right > buttonLeft && top < buttonBottom && bottom > buttonTop;
    EXPECT_FALSE(overlaps) << "the name from " << top * h << " to " << bottom * h << " px down, the button from "
                           << buttonTop * h << " to " << buttonBottom * h;
}

} // namespace
