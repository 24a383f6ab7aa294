// Using items: conditions and the fail script, the wield check, animation and sound before
// the roll, skills, wield swaps, healing, kick-back, the activate script, documents and
// consumption; seen through the inventory, health, sounds, scripts that ran and the body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CombatFixture.h"
#include "combat/ScriptItems.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "content/Skill.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "script/ConditionText.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"

namespace {

using braintest::CombatFixture;

// The fixture gives race 1 wield slots 1 and 2, then adds an axe on slot 1, a shield on slot 2 and
// a greatsword on both. Script text goes to a recorder, and the view is made global so the tests
// can read floating texts.
class ItemUseTest : public CombatFixture {
public:
    static constexpr int32_t kPotion = 20;
    static constexpr int32_t kAxe = 21;
    static constexpr int32_t kShield = 22;
    static constexpr int32_t kGreatsword = 23;
    static constexpr int32_t kScroll = 24;
    static constexpr int32_t kAsh = 25;

    void SetUp() override {
        CombatFixture::SetUp();
        // Activation output such as floating texts goes through theView; TearDown clears it again.
        theView = view_;
        raceTable[1].availableWieldSlots = {1, 2};
        ItemType& axe = addItemType(kAxe, "Axe", "");
        axe.AIHint = "weapon_melee";
        axe.wieldSlot = {1};
        addItemType(kShield, "Shield", "").wieldSlot = {2};
        addItemType(kGreatsword, "Greatsword", "").wieldSlot = {1, 2};
        addItemType(kPotion, "Potion", "Potions");
        addItemType(kScroll, "Scroll", "");
        // Ash can be found by its name, which is how turnIntoWhenActivated refers to it.
        named(kAsh, "Ash");
        // Each script run is recorded as "text on target by other" and reports scriptResult, so
        // tests compare exact strings and can make a script fail.
        scripthooks::setTextRunner([this](int32_t target, const std::string& text, int32_t other) {
            ran.push_back(text + " on " + std::to_string(target) + " by " + std::to_string(other));
            return scriptResult;
        });
        // The document picture is cleared so the document test starts from an empty viewer.
        getSinglePlayer().documentPicture.clear();
    }
    void TearDown() override {
        // Empty handlers are set on both hooks so later tests do not call into a destroyed
        // fixture.
        scripthooks::setTextRunner({});
        scripthooks::setConditionTextEvaluator({});
        theView = nullptr;
        CombatFixture::TearDown();
    }

    // An item type that names can find (by its section name).
    ItemType& named(int32_t id, const std::string& name) {
        return addNamedItemType(id, name);
    }
    ItemType& potion() { return *InfoHandler::getItemTypeIgnoringDifficulty(kPotion); }
    // playerId 0 is set first, so the bot made with id 0 is the player.
    Actor* makePlayer() {
        getSinglePlayer().playerId = 0;
        return bot(0, 0.0f, 0.0f, 1, 1, false);
    }
    // Counts the playing sounds that have the given name, one per playing entry.
    int32_t soundsNamed(const std::string& name) {
        int32_t n = 0;
        for (const auto& entry : getSoundEngine().playingSounds()) n += entry.second.name == name ? 1 : 0;
        return n;
    }
    // Returns the texts at index 0 and then clears them, so each call sees only what appeared
    // since the last one.
    std::vector<std::string> floating() {
        std::vector<std::string> out;
        for (const FloatingText& t : view_->floatingTexts[0]) out.push_back(t.text);
        view_->floatingTexts[0].clear();
        return out;
    }

    std::vector<std::string> ran;
    // What each recorded script reports; false makes a consuming script fail.
    bool scriptResult = true;
};

// The arguments after the slot are noAnimation, noSound and showMessages, as the tests below name
// them. Activating an item releases every wielded stack that shares one of its wield slots.
TEST_F(ItemUseTest, WieldingSwapsTheStacksThatShareAWieldSlot) {
    Actor* a = bot(1, 0.0f, 0.0f, 1, 1, false);
    give(*a, 1, kSword, 1);
    give(*a, 2, kAxe, 1);
    give(*a, 3, kShield, 1);
    give(*a, 4, kGreatsword, 1);
    auto wieldedSlots = [&] {
        std::vector<int32_t> out;
        for (int32_t i = 1; i <= 4; ++i)
            if (a->inventory[static_cast<size_t>(i)].wielded) out.push_back(i);
        return out;
    };
    ScriptItemsActivateItem(a, 1, false, false, false);
    ScriptItemsActivateItem(a, 3, false, false, false);
    EXPECT_EQ(wieldedSlots(), (std::vector<int32_t>{1, 3}));
    // The axe only needs slot 1, so the shield in slot 2 stays wielded.
    ScriptItemsActivateItem(a, 2, false, false, false); // the axe takes the sword's hand
    EXPECT_EQ(wieldedSlots(), (std::vector<int32_t>{2, 3}));
    ScriptItemsActivateItem(a, 4, false, false, false); // both hands
    EXPECT_EQ(wieldedSlots(), (std::vector<int32_t>{4}));
    ScriptItemsActivateItem(a, 4, false, false, false); // a wielded item is put away
    EXPECT_TRUE(wieldedSlots().empty());
}

// While the condition is unmet, the item is neither used, wielded nor consumed. The fail script
// runs only for the player or a follower, and only when messages are shown.
TEST_F(ItemUseTest, AnUnmetConditionStopsTheUseAndRunsTheFailScriptForThePartyWithMessages) {
    potion().availableCondition = "isNight()";
    potion().availableConditionFailScript = "IF THEN say(\"Not now\")";
    potion().removeAfterActivated = true;
    potion().wieldSlot = {1};
    bool conditionHolds = false;
    // The evaluator ignores actor and text and returns conditionHolds by reference, so flipping
    // the flag changes later activations.
    scripthooks::setConditionTextEvaluator([&](int32_t, const std::string&) { return conditionHolds; });
    struct Case {
        const char* name;
        int32_t actorId; // 0: the player
        bool follower;
        bool showMessages;
        bool failScript;
    };
    const Case cases[] = {
        {"the player", 0, false, true, true},
        {"a follower", 3, true, true, true},
        {"a stranger", 3, false, true, false},
        {"no messages", 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        Actor* player = makePlayer();
        Actor* a = c.actorId == 0 ? player : bot(c.actorId, 2.0f, 0.0f, 1, 1, false);
        // A leaderId of 0 makes the bot follow the player.
        if (c.follower) brainOf(a).leaderId = 0;
        give(*a, 1, kPotion, 2);
        ScriptItemsActivateItem(a, 1, false, false, c.showMessages);
        const std::vector<std::string> expected =
            c.failScript ? std::vector<std::string>{"IF THEN say(\"Not now\") on " + std::to_string(a->id) + " by " +
                                                    std::to_string(a->id)}
                         : std::vector<std::string>{};
        EXPECT_EQ(ran, expected);
        EXPECT_EQ(a->inventory[1].count, 2);
        EXPECT_EQ(a->inventory[1].used, 0);
        EXPECT_EQ(a->inventory[1].wielded, 0);
        if (a != player) world_->destroyActor(a);
        world_->destroyActor(player);
    }
    // Once wielded, the condition is not asked again: the item can be put away.
    Actor* a = bot(1, 0.0f, 0.0f, 1, 1, false);
    give(*a, 1, kPotion, 2);
    conditionHolds = true;
    ScriptItemsActivateItem(a, 1, false, false, true);
    EXPECT_EQ(a->inventory[1].wielded, 1);
    EXPECT_EQ(a->inventory[1].count, 1);
    conditionHolds = false;
    // The condition now fails, yet putting the item away still goes through: wielded becomes 0 and
    // the count falls to 0.
    ScriptItemsActivateItem(a, 1, false, false, true);
    EXPECT_EQ(a->inventory[1].wielded, 0);
    EXPECT_EQ(a->inventory[1].count, 0);
}

// Without arrows the bow is not wielded and its activate script does not run. "Out of ammo" floats
// only when messages are shown, and endless ammunition skips the check.
TEST_F(ItemUseTest, TheWieldCheckStopsABowWithoutArrows) {
    ItemType& bow = *InfoHandler::getItemTypeIgnoringDifficulty(kBow);
    bow.activateScript = "IF THEN shoot()";
    struct Case {
        const char* name;
        bool endlessAmmo;
        bool arrows;
        bool showMessages;
        bool wielded;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"no arrows, messages", false, false, true, false, {"Out of ammo"}},
        {"no arrows, quiet", false, false, false, false, {}},
        {"arrows", false, true, true, true, {}},
        {"endless ammunition", true, false, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        raceTable[1].endlessAmmo = c.endlessAmmo;
        Actor* a = bot(3, 0.0f, 0.0f, 1, 1, false);
        give(*a, 1, kBow, 1);
        if (c.arrows) give(*a, 2, kArrow, 5);
        ScriptItemsActivateItem(a, 1, false, false, c.showMessages);
        EXPECT_EQ(floating(), c.texts);
        EXPECT_EQ(a->inventory[1].wielded, c.wielded ? 1 : 0);
        // The activate script runs once exactly when the bow gets wielded.
        EXPECT_EQ(ran.size(), c.wielded ? 1u : 0u);
        world_->destroyActor(a);
    }
}

// Each activation draws the animation first and then rolls against probability. Replaying both
// draws from seed 77 predicts which animation plays and how many times the effect runs.
TEST_F(ItemUseTest, AnimationAndSoundComeBeforeTheProbabilityRoll) {
    potion().probability = 0.5f;
    potion().activateAnimationNumber = {3, 4};
    potion().activateAnimationSpeed = 7.0f;
    potion().activateSound = "gulp";
    potion().activateScript = "IF THEN refresh()";
    Actor* player = makePlayer();
    player->addAnimation(3);
    player->addAnimation(4);
    give(*player, 1, kPotion, 1);
    // The same draws the activation makes: the animation, then the roll.
    seedRandom(77);
    int32_t expectedEffects = 0;
    std::vector<int32_t> expectedAnimations;
    for (int i = 0; i < 40; ++i) {
        // randomInt(0, 2) picks one of the two animation numbers: 0 gives 3, 1 gives 4.
        expectedAnimations.push_back(randomInt(0, 2) == 0 ? 3 : 4);
        // The effect runs when the roll is at most 0.5, so this counts the expected script runs.
        if (randomDouble(0.0, 1.0) <= 0.5) ++expectedEffects;
    }
    seedRandom(77);
    int32_t gulps = 0;
    for (int i = 0; i < 40; ++i) {
        // Both playing flags are cleared so the check sees only this activation's animation.
        player->animations[3].playing = player->animations[4].playing = 0;
        ScriptItemsActivateItem(player, 1, false, false, false);
        const int32_t shown = expectedAnimations[static_cast<size_t>(i)];
        ASSERT_EQ(player->animations[static_cast<size_t>(shown)].playing, 1) << i;
        EXPECT_EQ(player->animations[static_cast<size_t>(shown)].speed, 7.0f);
        // Counted and ended at once, so the sample's 20 streams never run out.
        gulps += soundsNamed("gulp");
        getSoundEngine().releaseAll();
    }
    // The sound plays on all 40 activations, including those whose roll fails, while the script
    // count follows the roll.
    EXPECT_EQ(gulps, 40);
    EXPECT_EQ(static_cast<int32_t>(ran.size()), expectedEffects);
    // The bounds check that seed 77 gives both outcomes often.
    EXPECT_GT(expectedEffects, 10);
    EXPECT_LT(expectedEffects, 30);
    // Activation marks the stack used; without removeAfterActivated nothing is consumed.
    EXPECT_EQ(player->inventory[1].used, 1);
}

// The player hears the sound unless noSound is set. noAnimation suppresses both the sound and the
// used mark, while a stranger's use is marked used but makes no sound.
TEST_F(ItemUseTest, TheSoundIsForThePartyAndNotAskedFor) {
    potion().activateSound = "gulp";
    struct Case {
        const char* name;
        bool player;
        bool noAnimation;
        bool noSound;
        int32_t sounds;
        uint8_t used;
    };
    const Case cases[] = {
        {"the player", true, false, false, 1, 1},
        {"no sound", true, false, true, 0, 1},
        {"no animation", true, true, false, 0, 0},
        {"a stranger", false, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getSoundEngine().releaseAll();
        Actor* a = c.player ? makePlayer() : bot(3, 0.0f, 0.0f, 1, 1, false);
        give(*a, 1, kPotion, 1);
        ScriptItemsActivateItem(a, 1, c.noAnimation, c.noSound, false);
        EXPECT_EQ(soundsNamed("gulp"), c.sounds);
        EXPECT_EQ(a->inventory[1].used, c.used);
        world_->destroyActor(a);
    }
}

// A noncombat skill's script runs at once through the text runner, with the user as target and
// other. Any other skill is queued by name on the brain, and an unknown skill name does nothing.
TEST_F(ItemUseTest, ANoncombatSkillIsUsedAtOnceAndAnyOtherQueued) {
    Skill& light = addSkill("light", "IF THEN glow()");
    light.noncombat = true;
    addSkill("smite", "IF THEN meleeBlow()");
    Actor* a = bot(1, 0.0f, 0.0f, 1, 1, false);
    for (const char* name : {"light", "smite"}) {
        ActorSkill learned;
        learned.name = name;
        learned.learned = 1;
        a->skills.push_back(learned);
    }
    give(*a, 1, kPotion, 1);
    give(*a, 2, kScroll, 1);
    give(*a, 3, kAsh, 1);
    InfoHandler::getItemTypeIgnoringDifficulty(kScroll)->skillName = "smite";
    InfoHandler::getItemTypeIgnoringDifficulty(kAsh)->skillName = "nothing";
    potion().skillName = "light";
    ScriptItemsActivateItem(a, 1, false, false, false);
    EXPECT_EQ(ran, (std::vector<std::string>{"IF THEN glow() on 1 by 1"}));
    EXPECT_TRUE(brainOf(a).queuedSkills.empty());
    ScriptItemsActivateItem(a, 2, false, false, false);
    ScriptItemsActivateItem(a, 3, false, false, false); // no such skill: nothing
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_EQ(brainOf(a).queuedSkills, (std::vector<std::string>{"smite"}));
}

// The first heal takes health from 50 to 80; the second adds only 20, capped at 100. The floating
// texts show the amounts actually healed.
TEST_F(ItemUseTest, HealingGoesThroughTheHealthRule) {
    potion().healAmount = 30.0f;
    Actor* a = bot(1, 0.0f, 0.0f, 1, 1, false);
    a->setVariable(VarHealth, 50.0);
    give(*a, 1, kPotion, 2);
    ScriptItemsActivateItem(a, 1, false, false, false);
    EXPECT_DOUBLE_EQ(a->getVariable(VarHealth), 80.0);
    ScriptItemsActivateItem(a, 1, false, false, false); // capped at the maximum
    EXPECT_DOUBLE_EQ(a->getVariable(VarHealth), 100.0);
    EXPECT_EQ(floating(), (std::vector<std::string>{"30", "20"}));
}

// The push is kick-back times the aim values: -2 × 3 = -6 and -2 × 4 = -8. It is queued with its
// point at the origin.
TEST_F(ItemUseTest, KickBackPushesAlongTheAimLine) {
    potion().activateKickBack = -2.0f;
    Actor* a = bot(1, 0.0f, 0.0f, 1, 1, true);
    a->setAimX(3.0);
    a->setAimY(4.0);
    give(*a, 1, kPotion, 1);
    ScriptItemsActivateItem(a, 1, false, false, false);
    // The body takes it at its next physics step.
    ASSERT_EQ(a->queuedImpulses.size(), 1u);
    EXPECT_EQ(a->queuedImpulses[0].impulseX, -6.0);
    EXPECT_EQ(a->queuedImpulses[0].impulseY, -8.0);
    EXPECT_EQ(a->queuedImpulses[0].pointX, 0.0);
    EXPECT_EQ(a->queuedImpulses[0].pointY, 0.0);
}

// removeAfterActivated takes one item, unless the activate script fails. Turning into Ash takes
// one more and gives one Ash, so 3 becomes 1 with both, and 3 becomes 2 with turning alone.
TEST_F(ItemUseTest, ConsumptionByScriptAndTransformation) {
    struct Case {
        const char* name;
        bool remove;
        bool script;
        bool scriptHolds;
        bool turnInto;
        int32_t startCount;
        int32_t countAfter;
    };
    const Case cases[] = {
        {"removed", true, false, true, false, 3, 2},
        {"kept", false, false, true, false, 3, 3},
        {"script holds", true, true, true, false, 3, 2},
        {"script fails: kept", true, true, false, false, 3, 3},
        {"turned and removed: two lost", true, false, true, true, 3, 1},
        {"turned only", false, false, true, true, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        potion().removeAfterActivated = c.remove;
        // An empty script means no script runs, so removal is not held back.
        potion().activateScript = c.script ? "IF THEN drink()" : "";
        potion().turnIntoWhenActivated = c.turnInto ? "Ash" : "";
        scriptResult = c.scriptHolds;
        Actor* a = bot(1, 0.0f, 0.0f, 1, 1, false);
        give(*a, 1, kPotion, c.startCount);
        ScriptItemsActivateItem(a, 1, false, false, false);
        EXPECT_EQ(a->inventory[1].count, c.countAfter);
        EXPECT_EQ(a->countItems(kAsh), c.turnInto ? 1 : 0);
        world_->destroyActor(a);
    }
}

// When the last item turns, the Ash takes its slot and keeps its amount and value. The Ash is not
// consumed, even though the potion had removeAfterActivated set.
TEST_F(ItemUseTest, TheLastItemTurnsIntoTheNewOneInItsSlot) {
    potion().turnIntoWhenActivated = "Ash";
    potion().removeAfterActivated = true; // the ash that took its place is not consumed
    Actor* a = bot(1, 0.0f, 0.0f, 1, 1, false);
    give(*a, 4, kPotion, 1);
    a->inventory[4].amount = 0.75f;
    a->inventory[4].value = 12.5;
    ScriptItemsActivateItem(a, 4, false, false, false);
    EXPECT_EQ(a->inventory[4].itemTypeId, kAsh);
    EXPECT_EQ(a->inventory[4].count, 1);
    EXPECT_EQ(a->inventory[4].amount, 0.75f);
    EXPECT_EQ(a->inventory[4].value, 12.5);
}

// The document fields are copied into the session: the double page becomes book layout 1, the text
// size becomes the font, and text X and Y become the scale. The world pauses while the document is
// shown, and the potion is not consumed.
TEST_F(ItemUseTest, ADocumentOpensInTheViewer) {
    potion().showImage = "letter.png";
    potion().showImageAlpha = "paper.png";
    potion().showImageText = "Dear Wren,";
    potion().showImageDoublePage = true;
    potion().showImageTextSize = 3;
    potion().showImageTextX = 0.25f;
    potion().showImageTextY = 0.5f;
    Actor* player = makePlayer();
    give(*player, 1, kPotion, 1);
    ScriptItemsActivateItem(player, 1, false, false, false);
    const SinglePlayer& session = getSinglePlayer();
    EXPECT_EQ(session.documentPicture, "letter.png");
    EXPECT_EQ(session.documentBackground, "paper.png");
    EXPECT_EQ(session.documentText, "Dear Wren,");
    EXPECT_EQ(session.documentBookLayout, 1);
    EXPECT_EQ(session.documentFont, 3);
    // 0.25 and 0.5 are exact in both float and double, so exact equality holds.
    EXPECT_EQ(session.documentScaleX, 0.25);
    EXPECT_EQ(session.documentScaleY, 0.5);
    EXPECT_TRUE(world_->paused);
    EXPECT_EQ(player->inventory[1].count, 1);
}

} // namespace
