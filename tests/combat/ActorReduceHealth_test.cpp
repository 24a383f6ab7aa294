// Hit damage, health loss and death, seen through health values, floating texts, the
// scripts that ran and what a dead bot leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CombatFixture.h"
#include "combat/ActorReduceHealth.h"
#include "combat/BotDeath.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptRuntime.h"
#include "world/ActorGrid.h"
#include "singleplayer/SinglePlayer.h"

namespace {

using braintest::CombatFixture;
using Texts = std::vector<std::pair<std::string, uint32_t>>;

constexpr uint32_t kOrange = 0xFFFF9600;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF50;
constexpr uint32_t kBlue = 0xFF9BC8E6;

// Fixture over CombatFixture: race 1 takes full damage of type 0 and half of type 3 and has no hit
// or blocked animation, and the club (item 20) deals 10 of type 0, 4 of type 3 and −2 of type 5.
// The strength multiplier is set to 0.03 and restored in TearDown. Text scripts and the two script
// actions append lines to ran, so tests compare exactly what ran and in which order.
class HealthTest : public CombatFixture {
public:
    void SetUp() override {
        CombatFixture::SetUp();
        // Floating texts land in view_, which texts() reads.
        theView = view_;
        oldStrength_ = getModConfig().strengthMultiplier;
        getModConfig().strengthMultiplier = 0.03;
        // A global flag, cleared in SetUp and TearDown so a failed test cannot leave Hit and
        // Damaged scripts blocked for the next one.
        hitScriptsRunning = false;
        Race& walker = raceTable[1];
        walker.damageClasses[0] = 1.0f;
        walker.damageClasses[3] = 0.5f;
        walker.meleeHitAnimation = -1;
        walker.blockedAnimation = -1;
        // Copies of the arrow and bolt types get their visible name as section name, so race drop
        // entries such as "Arrow (3-6)" find them.
        for (int32_t id : {kArrow, kBolt}) { // named in race drops by their section names
            ItemType named = *InfoHandler::getItemType(id);
            named.sectionName = named.visibleName;
            itemTypes.store(named);
        }
        ItemType& club = addItemType(kClub, "Club", "");
        club.meleeDamage[0] = 10.0f;
        club.meleeDamage[3] = 4.0f;
        club.meleeDamage[5] = -2.0f;
        scripthooks::setTextRunner([this](int32_t target, const std::string& text, int32_t other) {
            ran.push_back("text " + text + " on " + std::to_string(target) + " by " + std::to_string(other));
            return true;
        });
        setScriptActionHandler(kHitAction, [this](const ScriptCall& call) {
            ran.push_back("hit " + std::to_string(call.target.id) + " by " +
                          std::to_string(call.caller ? call.caller->id : -1));
        });
        setScriptActionHandler(kDamagedAction, [this](const ScriptCall& call) {
            ran.push_back("damaged " + std::to_string(call.target.id));
        });
    }
    void TearDown() override {
        scripthooks::setTextRunner({});
        setScriptActionHandler(kHitAction, {});
        setScriptActionHandler(kDamagedAction, {});
        getModConfig().strengthMultiplier = oldStrength_;
        hitScriptsRunning = false;
        theView = nullptr;
        CombatFixture::TearDown();
    }

    static constexpr int32_t kClub = 20;
    static constexpr int32_t kHitAction = 231;
    static constexpr int32_t kDamagedAction = 232;

    // The texts shown on the first floating-text list, as (text, colour) pairs in order.
    Texts texts() const {
        Texts out;
        for (const FloatingText& t : view_->floatingTexts[0]) out.emplace_back(t.text, t.colour);
        return out;
    }
    // A health as the variable table stores it.
    static double stored(double health) { return static_cast<float>(health); }
    static HealthChange hit(double amount) {
        HealthChange change;
        change.amount = amount;
        return change;
    }
    // Appends a script with one action; that action's handler fires when the activation type
    // triggers on the actor.
    static void addScript(Actor& a, int32_t activationType, int32_t actionId) {
        MapScript script;
        script.activationType = activationType;
        ScriptComponent action;
        action.definitionId = actionId;
        script.actions.push_back(action);
        a.mapScripts.push_back(script);
    }
    // Actor 0 becomes the player; variable 1 holds health throughout these tests.
    Actor* makePlayer(double health) {
        getSinglePlayer().playerId = 0;
        Actor* p = bot(0, -1.0f, 0.0f, 1, 1, false);
        p->setVariable(1, health);
        return p;
    }

    std::vector<std::string> ran;
    double oldStrength_ = 0.0;
};

TEST_F(HealthTest, HitDamageSumsTypesWithStrengthArmourAndBlocks) {
    struct Case {
        const char* name;
        std::function<void(HealthTest&, Actor& target, Actor& attacker)> setUp;
        bool withAttacker;
        double armorFactor;
        double damage;
        double flagAfter; // variable 21 of the target
        Texts texts;
    };
    // With the club against race 1: 10 × 1.0 + 4 × 0.5 = 12, the type-5 entry adding nothing.
    // Strength 10 at multiplier 0.03 gives 12 × 1.3 = 15.6. Armour 50 halves 12 to 6; armour 300
    // is capped so 10 % remains, 1.2; armour 100 at factor 0.5 gives the same 6 as armour 50.
    const Case cases[] = {
        {"types times race multipliers", [](auto&, Actor&, Actor&) {}, false, 1.0, 12.0, 0.0, {}},
        {"an attacker's strength", [](auto&, Actor&, Actor& a) { a.setVariable(8, 10); }, true, 1.0, 15.6, 0.0, {}},
        {"variable 19 is the whole damage as type 0",
         [](auto&, Actor&, Actor& a) { a.setVariable(19, 7); }, true, 1.0, 7.0, 0.0, {}},
        {"armour 50", [](auto&, Actor& t, Actor&) { t.setVariable(4, 50); }, false, 1.0, 6.0, 0.0, {}},
        {"armour never removes more than 90 %", [](auto&, Actor& t, Actor&) { t.setVariable(4, 300); }, false, 1.0,
         1.2, 0.0, {}},
        {"the armour factor scales the armour", [](auto&, Actor& t, Actor&) { t.setVariable(4, 100); }, false, 0.5,
         6.0, 0.0, {}},
        {"a sure block", [](auto&, Actor& t, Actor&) { t.setVariable(5, 1); }, true, 1.0, 0.0, 1.0,
         {{"Blocked!", kBlue}}},
        {"never right after a block, which clears the flag",
         [](auto&, Actor& t, Actor&) {
             // The block chance is 1, so the hit would be blocked were variable 21 not already
             // set.
             t.setVariable(5, 1);
             t.setVariable(21, 1);
         },
         true, 1.0, 12.0, 0.0, {}},
        {"no block for the player below a quarter",
         [](HealthTest& f, Actor& t, Actor&) {
             // Once a player exists it becomes the attacker; at 24 health it is below the quarter
             // and the sure block is skipped, while at 25 it applies.
             t.setVariable(5, 1);
             f.makePlayer(24);
         },
         true, 1.0, 12.0, 0.0, {}},
        {"a block for the player at a quarter",
         [](HealthTest& f, Actor& t, Actor&) {
             t.setVariable(5, 1);
             f.makePlayer(25);
         },
         true, 1.0, 0.0, 1.0, {{"Blocked!", kBlue}}},
    };
    // Each case builds a new target (2) and attacker (3), then destroys actors 0, 2 and 3 and
    // clears the player, so no case sees another's state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* target = bot(2, 1.0f, 0.0f, 2, 1, false);
        Actor* attacker = bot(3, 0.0f, 0.0f, 1, 1, false);
        c.setUp(*this, *target, *attacker);
        Actor* player = getSinglePlayer().getPlayer();
        // When a case created a player, the player is passed as the attacker instead of actor 3.
        Actor* by = player ? player : (c.withAttacker ? attacker : nullptr);
        // Exact double comparison: a blocked hit must give exactly 0.
        EXPECT_DOUBLE_EQ(computeHitDamage(*target, *InfoHandler::getItemType(kClub), by, c.armorFactor), c.damage);
        EXPECT_EQ(target->getVariable(21), c.flagAfter);
        EXPECT_EQ(texts(), c.texts);
        view_->floatingTexts[0].clear();
        for (int32_t id : {0, 2, 3})
            if (Actor* a = world_->getActor(id)) world_->destroyActor(a);
        getSinglePlayer().playerId = -1;
    }
    // Only bots are hit.
    Actor* rock = make(5, ActorObject);
    // An object, not a bot, takes no hit damage.
    EXPECT_EQ(computeHitDamage(*rock, *InfoHandler::getItemType(kClub), nullptr, 1.0), 0.0);
}

TEST_F(HealthTest, HealthLossRules) {
    struct Case {
        const char* name;
        std::function<void(HealthTest&, Actor& target, HealthChange&)> setUp;
        double health; // before
        double amount;
        bool fromPlayer;
        double healthAfter;
        Texts texts;
    };
    auto none = [](auto&, Actor&, HealthChange&) {};
    auto poison = [](auto&, Actor&, HealthChange& ch) { ch.poison = true; };
    // Damage shows its whole part in orange (12.7 shows "12"), below 1 with one decimal ("0.4");
    // healing shows the health actually gained in green (90 healed by 50 stops at 100 and shows
    // "10"). Poison resistance 0.5 halves 10 to 5, easy difficulty doubles the player's 10 to 20
    // yet shows "10", and impossible lets 9 through.
    const Case cases[] = {
        {"a number of the health left", none, 50, 12.7, false, 37.3, {{"12", kOrange}}},
        {"never more than the health", none, 3, 5, false, 0, {{"3", kOrange}}},
        {"below 1 with one decimal", none, 50, 0.4, false, 49.6, {{"0.4", kOrange}}},
        {"healing capped at the maximum", none, 90, -50, false, 100, {{"10", kGreen}}},
        {"healing at the maximum shows nothing", none, 100, -5, false, 100, {}},
        {"quiet shows nothing", [](auto&, Actor&, HealthChange& ch) { ch.quiet = true; }, 50, 5, false, 45, {}},
        {"poison never kills", poison, 1, 5, false, 1, {}},
        {"poison resistance", [](auto&, Actor& t, HealthChange& ch) {
             ch.poison = true;
             // Half resistance: 50 − 10 × 0.5 = 45.
             t.setVariable(37, 0.5);
         }, 50, 10, false, 45, {}},
        {"full poison resistance", [](auto&, Actor& t, HealthChange& ch) {
             ch.poison = true;
             t.setVariable(37, 1);
         }, 50, 10, false, 50, {}},
        {"immunetopoison", [](auto&, Actor& t, HealthChange& ch) {
             ch.poison = true;
             t.setVariable(54, 1);
         }, 50, 10, false, 50, {}},
        {"race immune to poison, not to blows", [](auto&, Actor&, HealthChange&) {
             // The race flag stops only poison, so this ordinary hit still lands.
             raceTable[1].immuneToPoison = true;
         }, 50, 10, false, 40, {{"10", kOrange}}},
        {"race immune to damage", [](auto&, Actor&, HealthChange&) { raceTable[1].immuneToDamage = true; }, 50, 10,
         false, 50, {}},
        {"immunetodamage", [](auto&, Actor& t, HealthChange&) { t.setVariable(52, 1); }, 50, 10, false, 50, {}},
        {"a harmless source", [](auto&, Actor& t, HealthChange&) { t.addHarmlessActor(0); }, 50, 10, true, 50, {}},
        {"an immune damage type", [](auto&, Actor&, HealthChange& ch) {
             raceTable[1].immuneToDamageTypes = {"Fire"};
             ch.damageType = "Fire";
         }, 50, 10, false, 50, {}},
        {"damage types compare exactly", [](auto&, Actor&, HealthChange& ch) {
             raceTable[1].immuneToDamageTypes = {"Fire"};
             // "fire" differs from "Fire" in case, so the immunity does not apply.
             ch.damageType = "fire";
         }, 50, 10, false, 40, {{"10", kOrange}}},
        {"a blocked attack", [](auto&, Actor& t, HealthChange&) {
             // Both variables set make the attack blocked; the hit-script test shows variable 40
             // reset to 0 afterwards.
             t.setVariable(40, 2);
             t.setVariable(41, 1);
         }, 50, 10, false, 50, {{"Blocked!", kBlue}}},
        {"the player's attack on easy deals double, shows single", [](auto&, Actor&, HealthChange& ch) {
             getSinglePlayer().difficulty = -1;
             ch.applyDifficulty = true;
         }, 50, 10, true, 30, {{"10", kOrange}}},
        {"the player's attack on impossible", [](auto&, Actor&, HealthChange& ch) {
             getSinglePlayer().difficulty = 2;
             ch.applyDifficulty = true;
         }, 50, 10, true, 41, {{"10", kOrange}}},
        {"without the difficulty rules", none, 50, 10, true, 40, {{"10", kOrange}}},
        {"a race not affected by difficulty", [](auto&, Actor&, HealthChange& ch) {
             getSinglePlayer().difficulty = -1;
             raceTable[1].affectedByDifficulty = false;
             ch.applyDifficulty = true;
         }, 50, 10, true, 40, {{"10", kOrange}}},
        {"hidden", [](auto&, Actor& t, HealthChange&) { t.hidden = 1; }, 50, 10, false, 50, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setUp lambdas change shared race and player state, so it is reset at the start of
        // every case.
        raceTable[1].immuneToPoison = raceTable[1].immuneToDamage = false;
        raceTable[1].affectedByDifficulty = true;
        raceTable[1].immuneToDamageTypes.clear();
        getSinglePlayer().difficulty = 0;
        // The player always exists at 100 health; it is passed as the source only when fromPlayer
        // is set.
        Actor* player = makePlayer(100);
        Actor* target = bot(2, 1.0f, 0.0f, 2, 1, false);
        target->setVariable(1, c.health);
        HealthChange change = hit(c.amount);
        c.setUp(*this, *target, change);
        // Every case here expects true; only the depth test produces a refused change.
        EXPECT_TRUE(ActorReduceHealth(*target, c.fromPlayer ? player : nullptr, change));
        EXPECT_EQ(target->getVariable(1), stored(c.healthAfter));
        EXPECT_EQ(texts(), c.texts);
        view_->floatingTexts[0].clear();
        world_->destroyActor(target);
        world_->destroyActor(player);
    }
}

TEST_F(HealthTest, ThePlayerIsSparedByDifficultyWhenLow) {
    struct Case {
        int32_t difficulty;
        double health;
        bool applyDifficulty;
        double healthAfter;
        std::string shown;
    };
    // A hit of 4 on the player: on easy at 7 health only 1 is taken, at 10 two, at 20 three, at 40
    // the full 4; on normal 2 at 7, 3 at 10 and 3.4 at 20 (shown "3"); harder settings, and
    // changes without the difficulty rules, take the full 4. Damage to the player shows red.
    const Case cases[] = {
        {-1, 7, true, 6, "1"},      {-1, 10, true, 8, "2"}, {-1, 20, true, 17, "3"}, {-1, 40, true, 36, "4"},
        {0, 7, true, 5, "2"},       {0, 10, true, 7, "3"},  {0, 20, true, 16.6, "3"}, {1, 10, true, 6, "4"},
        {2, 10, true, 6, "4"},      {-1, 10, false, 6, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.difficulty) + " at " + std::to_string(c.health));
        getSinglePlayer().difficulty = c.difficulty;
        Actor* player = makePlayer(c.health);
        HealthChange change = hit(4);
        change.applyDifficulty = c.applyDifficulty;
        ActorReduceHealth(*player, nullptr, change);
        EXPECT_EQ(player->getVariable(1), stored(c.healthAfter));
        EXPECT_EQ(texts(), (Texts{{c.shown, kRed}}));
        view_->floatingTexts[0].clear();
        world_->destroyActor(player);
    }
}

TEST_F(HealthTest, HitScriptsRunFirstAndNeverNestedDamagedScriptsOnRealDamage) {
    Actor* source = bot(3, 0.0f, 0.0f, 1, 1, false);
    Actor* target = bot(2, 1.0f, 0.0f, 2, 1, false);
    target->setVariable(1, 50);
    addScript(*target, kActivationHit, kHitAction);
    addScript(*target, kActivationDamaged, kDamagedAction);

    // A hit of 5 with a text hit script: the Hit action runs first, then the text script with the
    // source as other, then the Damaged action; health goes from 50 to 45.
    HealthChange change = hit(5);
    change.hitScript = "IF THEN glow()";
    ActorReduceHealth(*target, source, change);
    EXPECT_EQ(ran, (std::vector<std::string>{"hit 2 by 3", "text IF THEN glow() on 2 by 3", "damaged 2"}));
    EXPECT_FALSE(hitScriptsRunning);

    // Hit scripts come before the immunities: an immune target still runs them, and nothing else.
    ran.clear();
    // Variable 52 is the per-actor damage immunity, as in the immunetodamage case.
    target->setVariable(52, 1);
    ActorReduceHealth(*target, source, change);
    EXPECT_EQ(ran, (std::vector<std::string>{"hit 2 by 3"}));
    target->setVariable(52, 0);

    // While some actor's Hit or Damaged scripts start, no others do; quiet changes run none.
    ran.clear();
    // As though some Hit or Damaged scripts were already starting: the Hit and Damaged actions are
    // suppressed but the text hit script still runs, and health drops from 45 to 40.
    hitScriptsRunning = true;
    ActorReduceHealth(*target, source, change);
    hitScriptsRunning = false;
    // A quiet change runs none of them yet still takes 5, from 40 to 35.
    change.quiet = true;
    ActorReduceHealth(*target, source, change);
    EXPECT_EQ(ran, (std::vector<std::string>{"text IF THEN glow() on 2 by 3"}));
    EXPECT_EQ(target->getVariable(1), 35);

    // A blocked attack shows no number and runs no Damaged scripts.
    ran.clear();
    // With both variables at 1 the hit is blocked: the Hit action still runs, no Damaged action
    // does, and variable 40 drops back to 0.
    target->setVariable(40, 1);
    target->setVariable(41, 1);
    ActorReduceHealth(*target, source, hit(5));
    EXPECT_EQ(ran, (std::vector<std::string>{"hit 2 by 3"}));
    EXPECT_EQ(target->getVariable(40), 0);
}

// The call counts a profiler section of its own, so one that would reach depth 490 is refused and
// changes nothing: 488 applies, 489 does not. The depth after each call equals the depth before,
// and sections are closed back to 1 between cases.
TEST_F(HealthTest, RefusedAtDepth490CountingItsOwnSection) {
    Actor* target = bot(2, 1.0f, 0.0f, 2, 1, false);
    struct Case {
        int openBefore; // depth before the call
        bool applied;
    };
    double expected = 100;
    for (const Case c : {Case{488, true}, Case{489, false}, Case{495, false}, Case{1, true}}) {
        while (getProfiler().depth() < c.openBefore) getProfiler().beginSection(299);
        EXPECT_EQ(ActorReduceHealth(*target, nullptr, hit(1)), c.applied) << c.openBefore;
        if (c.applied) expected -= 1;
        EXPECT_EQ(target->getVariable(1), expected);
        EXPECT_EQ(getProfiler().depth(), c.openBefore);
        while (getProfiler().depth() > 1) getProfiler().endSection();
    }
}

TEST_F(HealthTest, RaceDropEntries) {
    struct Case {
        const char* entry;
        bool valid;
        int32_t itemTypeId;
        int32_t count;
    };
    // Entries are trimmed, and the space before the parenthesis is optional. Invalid entries still
    // leave count 1; "Arrow (5)" and "Arrow (9-3)" still set the item id, while an unknown name
    // gives −1.
    const Case cases[] = {
        {"Arrow", true, kArrow, 1},          {" Arrow \r\n", true, kArrow, 1},   {"Arrow (10-10)", true, kArrow, 10},
        {"Arrow(1-2)", true, kArrow, 1},     {"Nothing", false, -1, 1},          {"Arrow (5)", false, kArrow, 1},
        {"Arrow (9-3)", false, kArrow, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        int32_t id = -7, count = -7;
        EXPECT_EQ(parseRaceDrop(c.entry, id, count), c.valid);
        EXPECT_EQ(id, c.itemTypeId);
        EXPECT_EQ(count, c.count);
    }
    // A count drawn from a range: from the first number up to one below the second.
    for (uint32_t seed = 1; seed < 40; ++seed) {
        // Every seed must give a count from 5 to 9 for "(5-10)".
        seedRandom(seed);
        int32_t id = -1, count = 0;
        ASSERT_TRUE(parseRaceDrop("Bolt (5-10)", id, count));
        EXPECT_EQ(id, kBolt);
        EXPECT_GE(count, 5);
        EXPECT_LE(count, 9);
    }
}

TEST_F(HealthTest, ABotKilledByThePlayerLeavesACorpseExperienceAndDrops) {
    Race& walker = raceTable[1];
    // 12.7 experience is credited as 12 and shown as "12 xp".
    walker.xpValue = 12.7f;
    walker.itemDrops = {"Arrow (3-6)"};
    walker.deathImage = "graphics/corpse.png";
    walker.deathImageSize = 1.5f;
    walker.moveAfterDeathTime = 4.0f;
    Actor* player = makePlayer(100);
    // Creates victim 2, made hostile to the player with relate(-1), given one sword and 5 health,
    // with a Death script that uses the Damaged action, then hits it for 9 from the player.
    auto killOnce = [&]() {
        Actor* victim = bot(2, 3.0f, 0.0f, 2, 1, false);
        relate(*player, *victim, -1.0);
        give(*victim, 1, kSword, 1);
        victim->setVariable(1, 5);
        addScript(*victim, kActivationDeath, kDamagedAction);
        HealthChange change = hit(9);
        ActorReduceHealth(*victim, player, change);
        return victim;
    };
    Actor* victim = killOnce();
    // A dead bot becomes an object with 0 health and a display name starting with "Body".
    EXPECT_EQ(victim->type, ActorObject);
    EXPECT_EQ(victim->getVariable(1), 0);
    EXPECT_EQ(victim->getDisplayName(false), "Body Walker");
    EXPECT_EQ(ran, (std::vector<std::string>{"damaged 2"})); // its Death script
    // Its scripts are replaced by one timed script named "removephysis" that runs once after
    // moveAfterDeathTime, 4.
    ASSERT_EQ(victim->mapScripts.size(), 1u);
    const MapScript& rest = victim->mapScripts[0];
    EXPECT_EQ(rest.name, "removephysis");
    EXPECT_EQ(rest.activationType, kActivationTimed);
    EXPECT_EQ(rest.timer, 4.0);
    EXPECT_EQ(rest.minInterval, 4.0f);
    EXPECT_EQ(rest.maxInterval, 4.0f);
    EXPECT_EQ(rest.runLimit, 1);
    ASSERT_EQ(rest.actions.size(), 1u);
    EXPECT_EQ(rest.actions[0].definitionId, 134);
    // Variable 12 of the player holds experience.
    EXPECT_EQ(player->getVariable(12), 12);
    // The kill shows the 5 health lost, not the 9 dealt.
    EXPECT_EQ(texts(), (Texts{{"5", kOrange}, {"12 xp", 0xC8FFFFFF}}));
    ASSERT_NE(victim->rootBodyPart, nullptr);
    ASSERT_EQ(victim->rootBodyPart->children.size(), 1u);
    // The death image becomes the corpse's only child part.
    EXPECT_EQ(victim->rootBodyPart->children[0]->texturePath, "graphics/corpse.png");

    // The sword and the arrows lie on the ground; a repeated death drops the same.
    auto groundItems = [&]() {
        std::vector<std::pair<int32_t, int32_t>> items;
        for (int32_t id = 0; id < 100; ++id)
            if (const Actor* a = world_->getActor(id); a && a->type == ActorItem)
                items.emplace_back(a->itemTypeId, a->itemCount);
        std::sort(items.begin(), items.end());
        return items;
    };
    const auto first = groundItems();
    // The sword plus three arrows from "Arrow (3-6)".
    EXPECT_EQ(first, (std::vector<std::pair<int32_t, int32_t>>{{kSword, 1}, {kArrow, 3}}));
    for (int32_t id = 0; id < 100; ++id)
        if (Actor* a = world_->getActor(id); a && a->type == ActorItem) world_->destroyActor(a);
    world_->destroyActor(victim);
    // Reseeding before the second death still gives the same ground items.
    seedRandom(99);
    killOnce();
    EXPECT_EQ(groundItems(), first);
}

TEST_F(HealthTest, DeathsWithoutPartyOrPictureAndTheInvulnerable) {
    Race& walker = raceTable[1];
    walker.xpValue = 10.0f;
    walker.itemDrops = {"Nothing (1-3)"};
    Actor* player = makePlayer(100);
    Actor* stranger = bot(3, 0.0f, 0.0f, 3, 1, false);
    Actor* victim = bot(2, 3.0f, 0.0f, 2, 1, false);
    relate(*player, *victim, -1.0);
    victim->setVariable(1, 5);
    // Killed by a stranger, actor 3, not by the player.
    ActorReduceHealth(*victim, stranger, hit(9));
    EXPECT_EQ(victim->type, ActorObject);
    EXPECT_EQ(player->getVariable(12), 0); // no experience for a kill outside the party
    EXPECT_TRUE(victim->rootBodyPart == nullptr || victim->rootBodyPart->children.empty()); // vanished
    // "Nothing" names no item, so the drop is logged as an error.
    EXPECT_NE(logText().find("ERROR: Race 1 Invalid item drop syntax, or cannot find item\n"), std::string::npos);
    // Dead, it is an object: nothing more happens to it.
    ActorReduceHealth(*victim, stranger, hit(-50));
    EXPECT_EQ(victim->getVariable(1), 0);

    Actor* guardian = bot(4, 5.0f, 0.0f, 2, 1, false);
    // An invulnerable bot hit for 50 at 5 health keeps 1 health, stays a bot, is stunned for 10
    // and swaps its attack task for following its leader, actor 3.
    guardian->invulnerable = 1;
    brainOf(guardian).leaderId = 3;
    brainOf(guardian).addTask(TaskAttackMelee, player, 0, 0, 0, false);
    guardian->setVariable(1, 5);
    ActorReduceHealth(*guardian, player, hit(50));
    EXPECT_EQ(guardian->type, ActorBot);
    EXPECT_EQ(guardian->getVariable(1), 1);
    EXPECT_EQ(guardian->getStunTime(), 10.0f);
    ASSERT_EQ(brainOf(guardian).tasks.size(), 1u);
    EXPECT_EQ(brainOf(guardian).tasks[0].type, TaskFollowActor);
    EXPECT_EQ(brainOf(guardian).tasks[0].targetId, 3);
}

} // namespace

namespace {

// The race's food drops only for the party's kills of bots that dropped nothing else, by the
// player's food and the food already lying within 15 units.
TEST_F(HealthTest, FoodDropRule) {
    struct Case {
        const char* name;
        double playerFood;
        int32_t lying;     // bolts already on the ground nearby
        bool carriesSword; // the victim drops its inventory
        bool partyKill;
        int32_t dropped;   // bolts the death adds
    };
    // By these cases: no food or 150 food gives two bolts and 250 gives one; one bolt already
    // lying nearby still allows two, three stop the drop; a carried sword or a stranger's kill
    // gives none.
    const Case cases[] = {
        {"hungry: two", 0, 0, false, true, 2},
        {"some food: two", 150, 0, false, true, 2},
        {"one lying: still two", 0, 1, false, true, 2},
        {"three lying: none", 0, 3, false, true, 0},
        {"well fed: one", 250, 0, false, true, 1},
        {"inventory dropped: none", 0, 0, true, true, 0},
        {"not the party's kill: none", 0, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raceTable[1].deadFoodItem = "Bolt";
        Actor* player = makePlayer(100);
        player->setVariable(2, c.playerFood);
        Actor* stranger = bot(3, 0.0f, 0.0f, 3, 1, false);
        Actor* victim = bot(2, 3.0f, 0.0f, 2, 1, false);
        relate(*player, *victim, -1.0);
        if (c.carriesSword) give(*victim, 1, kSword, 1);
        if (c.lying > 0) {
            // The pile lies at (4, 0), one unit from the victim at (3, 0); updating the grid lets
            // the nearby search find it.
            Actor* pile = world_->createItemOnGround(kBolt, c.lying, c.lying, 4.0, 0.0, 0.0);
            world_->actorGrid.updateActor(pile);
        }
        victim->setVariable(1, 5);
        ActorReduceHealth(*victim, c.partyKill ? player : stranger, hit(9));
        int32_t bolts = 0;
        for (int32_t id = 0; id < 100; ++id)
            if (Actor* a = world_->getActor(id); a && a->type == ActorItem) {
                if (a->itemTypeId == kBolt) bolts += a->itemCount;
                world_->destroyActor(a);
            }
        // The bolts counted include the pile, so its size is subtracted.
        EXPECT_EQ(bolts - c.lying, c.dropped);
        // Removes the player, the stranger and the victim before the next case.
        for (int32_t id : {0, 2, 3}) world_->destroyActor(world_->getActor(id));
    }
}

} // namespace
