// Text macros through expandTextMacros with a live world, a player and bound keys: the
// order of the steps, values in braces with hostile keys, and names that expand again.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "../actor/ActorFixture.h"
#include "engine/Options.h"
#include "support/SessionHelpers.h"

namespace textmacrostest {

class TextMacros : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        testsupport::freshSession();
        savedBindings_ = getOptions().keyBindings;
    }
    void TearDown() override {
        getOptions().keyBindings = savedBindings_;
        testsupport::freshSession();
        ActorFixture::TearDown();
    }
    Actor* makePlayer(const std::string& name) {
        Actor* player = placed(kPlayerId, ActorBot, 0.0f, 0.0f);
        player->setName(name);
        getSinglePlayer().playerId = kPlayerId;
        return player;
    }
    // Sets the world's clock (a day of 2400 s) to the millisecond nearest the hour whose
    // single-precision time of day is `hours` or less than 0.0001 h above it (13.75 itself
    // is out of the clock's reach); false when none is.
    bool setTimeOfDay(double hours) {
        world_->dayLength = 2400;
        double fraction = hours / 24.0 - 0.35;
        if (fraction < 0.0) fraction += 1.0;
        const int64_t middle = static_cast<int64_t>(fraction * 2400000.0);
        for (int64_t step = 0; step < 200; ++step) {
            for (int64_t ms : {middle + step, middle - step}) {
                world_->setClock(static_cast<float>(ms) / 1000.0f);
                const float above = world_->getTimeOfDay() - static_cast<float>(hours);
                if (above >= 0.0f && above < 1e-4f) return true;
            }
        }
        return false;
    }
    std::array<int32_t, kKeyBindingCount> savedBindings_{};
};

TEST_F(TextMacros, PlayerNamesComeFirstAndOnlyWithAPlayer) {
    EXPECT_EQ(expandTextMacros("", nullptr), "");
    currentWorld = nullptr; // no clock either: only the key names would change
    EXPECT_EQ(expandTextMacros("#player, #playerFirstLetter, #npc, #time", nullptr),
              "#player, #playerFirstLetter, #npc, #time");
    currentWorld = world_;

    makePlayer("Vadi");
    EXPECT_EQ(expandTextMacros("#playerFirstLetter. is #player; #player!", nullptr), "V. is Vadi; Vadi!");
    struct Case {
        const char* name;
        const char* first;
    };
    const Case cases[] = {
        {"\xC3\x89lan", "\xC3\x89"},             // a two-byte UTF-8 letter stays whole
        {"\xE2\x82\xAC" "uro", "\xE2\x82\xAC"},  // three bytes
        {"\xC9lan", "\xC9"},                     // a Latin-1 byte on its own
        {"\xC3", "\xC3"},                        // a sequence cut short
        {"", ""},
    };
    for (const Case& c : cases) {
        getSinglePlayer().getPlayer()->setName(c.name);
        EXPECT_EQ(expandTextMacros("[#playerFirstLetter]", nullptr), std::string("[") + c.first + "]") << c.name;
    }
}

TEST_F(TextMacros, TheActorsNameWithItsRace) {
    addRace(1, "Walker");
    Actor* stranger = placed(4, ActorBot, 0.0f, 0.0f);
    stranger->raceId = 1;
    EXPECT_EQ(expandTextMacros("Hello, #npc.", stranger), "Hello, Walker.");
    stranger->setName("Mirel");
    EXPECT_EQ(expandTextMacros("Hello, #npc.", stranger), "Hello, Mirel.");
    EXPECT_EQ(expandTextMacros("Hello, #npc.", nullptr), "Hello, #npc.");
}

TEST_F(TextMacros, TimeOfDay) {
    struct Case {
        double hours;
        const char* text;
    };
    const Case cases[] = {{13.75, "13:45 13"}, {9.05, "09:03 9"}, {0.5, "00:30 0"}, {23.99, "23:59 23"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(setTimeOfDay(c.hours)) << c.hours;
        EXPECT_EQ(expandTextMacros("#timePrecise #time", nullptr), c.text) << c.hours;
    }
}

TEST_F(TextMacros, ValuesInBraces) {
    Actor* player = makePlayer("Vadi");
    player->setVariable(VarStrength, 7.9);
    getSinglePlayer().setGlobalFlag("bridge", -2.7);
    struct Case {
        const char* text;
        const char* expanded;
    };
    const Case cases[] = {
        {"{strength}", "7"},
        {"{strength:2}", "7.90"},
        {"{strength:02}", "7.90"},
        {"{strength:0}", "8"},
        {"{bridge}", "-2"},                     // a session flag, cut toward zero
        {"{bridge:1} and {strength}", "-2.7 and 7"},
        {"}{strength}{", "}7{"},
        {"a {strength and more", "a {strength and more"}, // no "}" after the "{"
        {"{:2}", "0"},                          // a leading ":" does not split the key
        {"{nothing}", "0"},
        {"{}", "0"},
        // Decimals only from plain digits: anything else reads the name without them.
        {"{strength:%n}", "7"},
        {"{strength:%s%s}", "7"},
        {"{x:%n}", "0"},
        {"{x:%s%s}", "0"},
        {"{strength:2f}", "7"},
        {"{strength:-3}", "7"},
        {"{strength: 2}", "7"},
        {"{strength:}", "7"},
        {"{strength:2:3}", "7"},
        {"{-strength}", "-7"},
    };
    for (const Case& c : cases) EXPECT_EQ(expandTextMacros(c.text, nullptr), c.expanded) << c.text;
}

TEST_F(TextMacros, DecimalsAreCappedAndValuesReadTheConcernedActor) {
    Actor* player = makePlayer("Vadi");
    player->setVariable(VarStrength, 7.5);
    EXPECT_EQ(expandTextMacros("{strength:25}", nullptr), "7.50000000000000000000");
    EXPECT_EQ(expandTextMacros("{strength:99999999999999999999999}", nullptr), "7.50000000000000000000");

    Actor* ogre = placed(3, ActorBot, 0.0f, 0.0f);
    ogre->setVariable(VarStrength, 30.0);
    EXPECT_EQ(expandTextMacros("{strength} vs {player.strength}", ogre), "30 vs 7");

    // Without a player, braces need an actor.
    getSinglePlayer().playerId = -1;
    EXPECT_EQ(expandTextMacros("{strength}", nullptr), "{strength}");
    EXPECT_EQ(expandTextMacros("{strength}", ogre), "30");
}

TEST_F(TextMacros, KeyNamesAfterEverythingElse) {
    Options& options = getOptions();
    options.keyBindings[kBindOpenInventory] = 'I';
    options.keyBindings[kBindToggleHighlights] = 'T';
    options.keyBindings[kBindHighlightItems] = 'H';
    options.keyBindings[kBindOpenMap] = 'M';
    options.keyBindings[kBindPauseCombat] = 32;
    options.keyBindings[kBindSwitchWeapon] = 'W';
    options.keyBindings[kBindOpenJournal] = 'J';
    options.keyBindings[kBindSplitStack] = 'S';
    options.keyBindings[kBindTiltCameraUp] = 'U';
    options.keyBindings[kBindTiltCameraDown] = 'D';
    EXPECT_EQ(expandTextMacros("KEY_INVENTORY KEY_TOGGLEHIGHLIGHT KEY_HIGHLIGHT KEY_OPENMAP KEY_PAUSE KEY_SWITCH "
                               "KEY_QUESTLOG KEY_SPLITSTACK KEY_CAMERAUP KEY_CAMERADOWN",
                               nullptr),
              "I T H M SPACE W J S U D");
    EXPECT_EQ(expandTextMacros("key_pause", nullptr), "key_pause"); // exact
    // In braces a key name is a value: braces run before the key names.
    makePlayer("Vadi");
    EXPECT_EQ(expandTextMacros("{KEY_PAUSE} KEY_PAUSE", nullptr), "0 SPACE");
}

TEST_F(TextMacros, NamesThatExpandAgainDoNotLoop) {
    // An item whose visible name names its holder, and one whose name looks an actor up by
    // its own name: each display name runs through the macros again.
    addItemType(1, "#npc of doom", "#npc of dooms");
    addItemType(2, "{Sword.strength} edge", "{Sword.strength} edges");
    Actor* doom = placed(5, ActorItem, 0.0f, 0.0f);
    doom->itemTypeId = 1;
    doom->itemCount = 1;
    Actor* edge = placed(6, ActorItem, 0.0f, 0.0f);
    edge->itemTypeId = 2;
    edge->itemCount = 1;
    EXPECT_EQ(expandTextMacros("#npc", doom), "#npc of doom");
    EXPECT_EQ(expandTextMacros("{Sword.strength} edge", edge), "0 edge");
    EXPECT_EQ(edge->getDisplayName(true), "0 edge");
    // The guard is only for the nested run: the next text expands in full.
    makePlayer("Vadi");
    EXPECT_EQ(expandTextMacros("#npc, #player", doom), "#npc of doom, Vadi");
}

} // namespace textmacrostest
