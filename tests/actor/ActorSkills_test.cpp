// Learning, checking, using, forgetting and replacing skills; the player's skill items.
#include "ActorFeatureFixture.h"
#include "engine/StepRecorder.h"

namespace {

using actortest::ActorFeatureFixture;

class ActorSkills : public ActorFeatureFixture {
protected:
    // The skill is appended to the global skillTable and a reference to that last entry is
    // returned, so tests can change its fields after adding it.
    Skill& addSkill(const std::string& name, int32_t skillItem = -1) {
        Skill skill;
        skill.name = name;
        skill.skillItem = skillItem;
        skillTable.push_back(skill);
        return skillTable.back();
    }

    // The item type is linked to the skill by its skillName; the display name is only the skill
    // name plus " item".
    ItemType& addSkillItem(int32_t id, const std::string& skillName) {
        ItemType& type = addItemType(id, skillName + " item", "");
        type.skillName = skillName;
        return type;
    }

    // Conditions answer by their text: "yes" holds, anything else fails.
    void answerConditionsByText() {
        // The actor id is ignored; only the exact text "yes" holds.
        scripthooks::setConditionTextEvaluator(
            [](int32_t, const std::string& condition) { return condition == "yes"; });
    }
};

TEST_F(ActorSkills, GivingAgainRelearnsKeepsCooldownAndClearsFromRaceOnlyWithoutIt) {
    addSkill("fireball");
    Actor* bot = make(1, ActorBot);
    // Giving with true marks the skill as coming from the race and sets the first condition
    // recheck at 1.1.
    GiveSkill(bot, "fireball", true);
    ASSERT_EQ(bot->skills.size(), 1u);
    EXPECT_EQ(bot->skills[0].fromRace, 1);
    EXPECT_EQ(bot->skills[0].learned, 1);
    EXPECT_EQ(bot->skills[0].unavailable, 0);
    EXPECT_EQ(bot->skills[0].recheckTime, 1.1);

    bot->skills[0].cooldown = 3.0;
    // Forgetting keeps the entry but clears learned, so giving it again finds the same entry and
    // keeps its cooldown of 3.
    bot->forgetSkill("fireball");
    EXPECT_EQ(bot->skills[0].learned, 0);
    GiveSkill(bot, "fireball", true);
    ASSERT_EQ(bot->skills.size(), 1u);
    EXPECT_EQ(bot->skills[0].learned, 1);
    EXPECT_EQ(bot->skills[0].cooldown, 3.0);
    EXPECT_EQ(bot->skills[0].fromRace, 1);
    // A grant with false clears fromRace for good: a later grant with true does not set it again.
    GiveSkill(bot, "fireball", false);
    EXPECT_EQ(bot->skills[0].fromRace, 0);
    GiveSkill(bot, "fireball", true);
    EXPECT_EQ(bot->skills[0].fromRace, 0);
}

TEST_F(ActorSkills, UnknownSkillsAreReportedAndChangeNothing) {
    Actor* bot = make(1, ActorBot);
    // Outside developer mode an unknown skill writes nothing to the log.
    GiveSkill(bot, "nothing", false); // developer-only: the player sees nothing
    EXPECT_EQ(logText().find("GiveSkill:"), std::string::npos);
    errorhooks::setDeveloperModeQuery([] { return true; });
    GiveSkill(bot, "nothing", false);
    errorhooks::setDeveloperModeQuery(nullptr);
    EXPECT_TRUE(bot->skills.empty());
    EXPECT_NE(logText().find("GiveSkill: nothing is unknown."), std::string::npos);

    ActorSkill ghost;
    ghost.name = "ghost";
    ghost.unavailable = 1;
    // A skill missing from the table counts as unavailable; the flag stays 1 and only the recheck
    // time is set.
    EXPECT_FALSE(bot->checkSkillConditions(ghost));
    EXPECT_EQ(ghost.unavailable, 1);
    EXPECT_EQ(ghost.recheckTime, 1.1);
    EXPECT_FALSE(bot->activateSkill("ghost", bot, nullptr));
    const std::string line = "Actor: Trying to activate skill ghost but it doesn't exist.\n";
    const std::string log = logText();
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos);
    // The missing-skill line has to appear at least twice in the log.
    EXPECT_NE(log.find(line, first + 1), std::string::npos);
}

// The first failing condition's explanation wins; no conditions: always available.
TEST_F(ActorSkills, ConditionCheckTable) {
    struct Case {
        const char* first;
        const char* second;
        bool unavailable;
        const char* message;
    } cases[] = {
        {"", "", false, ""},
        {"yes", "", false, ""},
        {"no", "no", true, "first failed"},
        {"yes", "no", true, "second failed"},
        {"", "no", true, "second failed"},
        {"yes", "yes", false, ""},
    };
    answerConditionsByText();
    Actor* bot = make(1, ActorBot);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "/" + c.second);
        // The table is cleared each case so "jump" exists exactly once, with only this case's
        // conditions.
        skillTable.clear();
        Skill& skill = addSkill("jump");
        skill.availableCondition = c.first;
        skill.availableCondition2 = c.second;
        skill.conditionExplanation = "first failed";
        skill.conditionExplanation2 = "second failed";
        ActorSkill entry;
        entry.name = "jump";
        EXPECT_EQ(bot->checkSkillConditions(entry), c.unavailable);
        EXPECT_EQ(entry.unavailable, c.unavailable ? 1 : 0);
        EXPECT_EQ(entry.failureMessage, c.message);
    }
}

TEST_F(ActorSkills, ActivationSpendsNothingWhenRefusedAndExactManaIsEnough) {
    Skill& heal = addSkill("heal");
    heal.manaCost = 10.0f;
    heal.rechargeTime = 4.0f;
    heal.activateScript = "IF THEN heal()";
    heal.availableCondition = "yes";
    answerConditionsByText();
    Actor* player = makePlayer();
    Actor* friendBot = make(1, ActorBot);
    GiveSkill(player, "heal", false);

    // Mana 9.5 is short of the cost of 10, so nothing is spent, no cooldown starts and no script
    // runs.
    player->setVariable(VarMana, 9.5);
    EXPECT_FALSE(player->activateSkill("heal", friendBot, nullptr));
    EXPECT_EQ(player->getVariable(VarMana), 9.5);
    EXPECT_EQ(player->skills[0].cooldown, 0.0);
    EXPECT_TRUE(scriptRuns.empty());

    // Exactly the cost is enough: mana drops to 0, the cooldown becomes the recharge time of 4,
    // and the script runs with the target's id of 1.
    player->setVariable(VarMana, 10.0);
    EXPECT_TRUE(player->activateSkill("heal", friendBot, nullptr));
    EXPECT_EQ(player->getVariable(VarMana), 0.0);
    EXPECT_EQ(player->skills[0].cooldown, 4.0);
    ASSERT_EQ(scriptRuns.size(), 1u);
    EXPECT_EQ(scriptRuns[0].targetId, 1);
    EXPECT_EQ(scriptRuns[0].text, "IF THEN heal()");
    EXPECT_EQ(scriptRuns[0].otherId, 0);

    // Recharging, not learned, conditions failing, unknown to the actor: refused.
    player->setVariable(VarMana, 100.0);
    EXPECT_FALSE(player->activateSkill("heal", friendBot, nullptr));
    player->skills[0].cooldown = 0.0;
    player->skills[0].learned = 0;
    EXPECT_FALSE(player->activateSkill("heal", friendBot, nullptr));
    player->skills[0].learned = 1;
    heal.availableCondition = "no";
    EXPECT_FALSE(player->activateSkill("heal", friendBot, nullptr));
    // The friend was never given the skill, so it cannot use it.
    EXPECT_FALSE(friendBot->activateSkill("heal", player, nullptr));
    EXPECT_EQ(player->getVariable(VarMana), 100.0);
    EXPECT_EQ(scriptRuns.size(), 1u);
}

TEST_F(ActorSkills, ActivationPlaysOneOfItsAnimationsInterruptingTheWieldAnimation) {
    Skill& slash = addSkill("slash");
    slash.activateAnimationNumber = {1, 2};
    slash.activateAnimationSpeed = 0.5f;
    ItemType& sword = addItemType(7, "Sword", "Swords");
    sword.wieldAnimation = 3;
    Actor* bot = make(1, ActorBot);
    // Animations 0 to 3 exist so both skill animations and the wield animation 3 can play.
    for (int32_t i = 0; i < 4; ++i) bot->addAnimation(i);
    GiveSkill(bot, "slash", false);
    // Animation 1 is already playing, and activation must still start one of 1 or 2.
    bot->playAnimation(1, 1.0f, 0.0f, true, false, false, -1, false);

    const int32_t swordId = 7;
    ASSERT_TRUE(bot->activateSkill("slash", bot, &swordId));
    int32_t playing = -1;
    for (int32_t i = 1; i <= 2; ++i)
        if (bot->animations[static_cast<size_t>(i)].playing) playing = i;
    ASSERT_NE(playing, -1);
    const Animation& chosen = bot->animations[static_cast<size_t>(playing)];
    EXPECT_EQ(chosen.speed, 10.0f);
    EXPECT_EQ(chosen.followUp, 3); // the wield animation resumes afterwards
    // 3 - playing is the other of the two skill animations, which must not play.
    EXPECT_EQ(bot->animations[static_cast<size_t>(3 - playing)].playing, 0);

    // Without an item id there is no wield animation to come back to, so the followUp stays -1.
    bot->skills[0].cooldown = 0.0;
    ASSERT_TRUE(bot->activateSkill("slash", bot, nullptr));
    for (int32_t i = 1; i <= 2; ++i) {
        if (bot->animations[static_cast<size_t>(i)].playing) {
            EXPECT_EQ(bot->animations[static_cast<size_t>(i)].followUp, -1);
        }
    }
}

TEST_F(ActorSkills, PlayersSkillItemTakesTheFirstFreeQuickSlot) {
    addSkill("dash", 500);
    addSkillItem(500, "dash");
    Actor* player = makePlayer();
    player->ensureInventorySize(160);
    // Slots 151 and 152 are taken, one by a link and one by items, so 153 is the first free quick
    // slot.
    player->inventory[151].linkedSlot = 3; // a link to a bag slot
    player->inventory[152].count = 2;      // holds items
    GiveSkill(player, "dash", false);
    ASSERT_GE(player->inventory.size(), 154u);
    EXPECT_EQ(player->inventory[153].itemTypeId, 500);
    EXPECT_EQ(player->inventory[153].count, 1);
    EXPECT_EQ(player->inventory[153].wielded, 0);

    // Carrying it anywhere: no second one.
    player->inventory[153].count = 0;
    player->inventory[20].itemTypeId = 500;
    player->inventory[20].count = 1;
    GiveSkill(player, "dash", false);
    EXPECT_EQ(player->inventory[153].count, 0);

    // Other actors get no item.
    Actor* bot = make(1, ActorBot);
    GiveSkill(bot, "dash", false);
    // A bot's inventory keeps its size of 2, so no slot was added for the item.
    EXPECT_EQ(bot->inventory.size(), 2u);
}

TEST_F(ActorSkills, NoFreeQuickSlotGivesNoItemAndNoError) {
    addSkill("dash", 500);
    addSkillItem(500, "dash");
    Actor* player = makePlayer();
    player->ensureInventorySize(200);
    // Every slot from 151 to 190 is taken by a link.
    for (int32_t i = 151; i <= 190; ++i) player->inventory[static_cast<size_t>(i)].linkedSlot = 1;
    // The log is flushed so the empty log check below covers only this GiveSkill.
    getGameLog().flush();
    GiveSkill(player, "dash", false);
    for (const InventorySlot& slot : player->inventory) EXPECT_NE(slot.itemTypeId, 500);
    EXPECT_EQ(logText(), "");
    // 201 entries shows the inventory was not grown past ensureInventorySize(200).
    EXPECT_EQ(player->inventory.size(), 201u);
}

TEST_F(ActorSkills, FreshInventorySlots) {
    Actor* crate = make(1, ActorObject);
    // ensureInventorySize(n) makes indexes 0 to n; -1 leaves the inventory empty and 2 makes three
    // slots.
    crate->ensureInventorySize(-1);
    EXPECT_TRUE(crate->inventory.empty());
    crate->ensureInventorySize(2);
    ASSERT_EQ(crate->inventory.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        const InventorySlot& slot = crate->inventory[static_cast<size_t>(i)];
        EXPECT_EQ(slot.itemTypeId, 0);
        EXPECT_EQ(slot.count, -1);
        EXPECT_EQ(slot.amount, 0.0f);
        EXPECT_EQ(slot.wielded, 0);
        EXPECT_EQ(slot.slotIndex, i);
        EXPECT_EQ(slot.value, 0.0);
        EXPECT_EQ(slot.noDrop, 0);
        EXPECT_EQ(slot.linkedSlot, -1);
    }
    crate->inventory[1].count = 4;
    // A smaller size never shrinks the inventory or resets the slots already there.
    crate->ensureInventorySize(1);
    EXPECT_EQ(crate->inventory.size(), 3u);
    EXPECT_EQ(crate->inventory[1].count, 4);
}

TEST_F(ActorSkills, ForgettingAndReplacingTouchTheSkillItems) {
    addSkill("old", 500);
    addSkill("new", 501);
    addSkill("plain", -1);
    addSkillItem(500, "old");
    addSkillItem(501, "new");
    Actor* bot = make(1, ActorBot);
    bot->ensureInventorySize(3);
    GiveSkill(bot, "old", false);
    bot->inventory[0] = InventorySlot{500, 2, 0.0f, 0, 0, 0.0, 0, -1};
    bot->inventory[1] = InventorySlot{500, 0, 0.0f, 0, 1, 0.0, 0, -1}; // empty: untouched

    // Replacing changes the item type on stacks that hold items and keeps their count; an empty
    // stack keeps the old type. The old skill stays in the list, unlearned, and the new one is
    // appended.
    bot->replaceSkill("old", "new");
    EXPECT_EQ(bot->inventory[0].itemTypeId, 501);
    EXPECT_EQ(bot->inventory[0].count, 2);
    EXPECT_EQ(bot->inventory[1].itemTypeId, 500);
    ASSERT_EQ(bot->skills.size(), 2u);
    EXPECT_EQ(bot->skills[0].learned, 0);
    EXPECT_EQ(bot->skills[1].name, "new");

    // The new skill has no item, so the old skill's stacks are emptied to count 0.
    bot->replaceSkill("new", "plain"); // no item of its own: the stacks empty
    EXPECT_EQ(bot->inventory[0].count, 0);
    bot->replaceSkill("plain", "missing"); // unknown: nothing happens
    EXPECT_EQ(bot->skills[2].learned, 1);

    bot->inventory[2] = InventorySlot{501, 1, 0.0f, 0, 2, 0.0, 0, -1};
    // Forgetting a skill the actor never had touches no slot, not even one holding another skill's
    // item.
    bot->forgetSkill("never known");
    EXPECT_EQ(bot->inventory[2].count, 1);
}

} // namespace
