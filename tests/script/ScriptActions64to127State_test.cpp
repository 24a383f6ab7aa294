// Actions 64-127 on flags, variables, speech, removal, the clock and the screen: global
// flags with their notices, variables (health through the health loss), lines said in
// turn, removal by id with its refusals, the kill, the clock skip, screen texts.
#include <cmath>
#include <filesystem>
#include <limits>

#include "ScriptActions64to127Fixture.h"
#include "actor/ObjectFile.h"
#include "content/Race.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "sound/SoundEngine.h"
#include "support/TempFolder.h"
#include "terrain/ScenerySceneNode.h"

namespace catalogtest {
namespace {

using FlagActions = Actions64to127;

// Action 80 sets a global flag, 81 adds to it and 82 multiplies it: 2.5, then 3.5, then 7. A flag
// never set counts as 0, so adding 4 gives 4 and multiplying gives 0.
TEST_F(FlagActions, SetAddAndMultiplyGlobalFlags) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    SinglePlayer& session = getSinglePlayer();
    action(80, bot, {text("bridge"), num(2.5)});
    EXPECT_EQ(session.getGlobalFlag("bridge"), 2.5);
    action(81, bot, {text("bridge"), num(1)});
    EXPECT_EQ(session.getGlobalFlag("bridge"), 3.5);
    action(82, bot, {text("bridge"), num(2)});
    EXPECT_EQ(session.getGlobalFlag("bridge"), 7.0);
    action(81, bot, {text("fresh"), num(4)}); // never set counts as 0
    EXPECT_EQ(session.getGlobalFlag("fresh"), 4.0);
    action(82, bot, {text("other"), num(4)});
    EXPECT_EQ(session.getGlobalFlag("other"), 0.0);
}

// Action 75 changes the flag by the count and shows a notice at the player's position and talk
// height. A gain shows "Gained" with the _up sound and a loss "Lost" with the _down sound. Trace:
// 10 + 5 = 15, then 15 - 7 = 8; a change of 0 still applies but shows and plays nothing.
TEST_F(FlagActions, NoticeOfAGainOrALoss) {
    Actor* player = makePlayer(3.0f, 4.0f);
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    SinglePlayer& session = getSinglePlayer();
    session.setGlobalFlag("reputation", 10);
    struct Case {
        int32_t change;
        double after;
        const char* text;
        uint32_t colour;
        const char* sound;
    };
    const Case cases[] = {
        {5, 15, "reputation Gained: 5!", 0xc800ff00u, "reputation_up"},
        {-7, 8, "reputation Lost: -7!", 0xc8ff0000u, "reputation_down"},
        {0, 8, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        view_->floatingTexts[0].clear();
        // The number of playing sounds is taken first, so the zero case can check that none was
        // added.
        const size_t sounds = getSoundEngine().playingSounds().size();
        action(75, bot, {text("reputation"), num(c.change)});
        EXPECT_EQ(session.getGlobalFlag("reputation"), c.after);
        if (!c.text) {
            EXPECT_TRUE(view_->floatingTexts[0].empty());
            EXPECT_EQ(getSoundEngine().playingSounds().size(), sounds);
            continue;
        }
        ASSERT_EQ(view_->floatingTexts[0].size(), 1u);
        const FloatingText& shown = view_->floatingTexts[0][0];
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.colour, c.colour);
        EXPECT_EQ(shown.x, player->x);
        EXPECT_EQ(shown.y, player->y);
        EXPECT_EQ(shown.z, player->getTalkZ());
        EXPECT_FLOAT_EQ(shown.riseSpeed, 0.5f);
        EXPECT_FLOAT_EQ(shown.duration, 3.0f);
        EXPECT_TRUE(getSoundEngine().isDefinitionPlaying(c.sound));
    }
}

// Without a player the notice has nowhere to stand: the flag changes, nothing is shown or
// played.
TEST_F(FlagActions, NoticeWithoutAPlayerOnlyWritesTheFlag) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    action(75, bot, {text("reputation"), num(3)});
    EXPECT_EQ(getSinglePlayer().getGlobalFlag("reputation"), 3.0);
    EXPECT_TRUE(view_->floatingTexts[0].empty());
    EXPECT_FALSE(getSoundEngine().isDefinitionPlaying("reputation_up"));
}

// Race 0 has a default health of 50, and the bot starts at 20 health.
class VariableActions : public Actions64to127 {
protected:
    void SetUp() override {
        Actions64to127::SetUp();
        Race& race = addRace(0, "Human");
        race.defaultHealth = 50.0f;
        bot = placed(5, ActorBot, 1.0f, 1.0f);
        bot->setVariable(VarHealth, 20.0);
    }
    Actor* bot = nullptr;
};

// Actions 90, 91 and 92 set, add to and multiply a variable named by text. An unknown name like
// doorsOpened gets an identifier, and starting from 0, adding 3 gives 3.
TEST_F(VariableActions, OrdinaryVariablesAreWritten) {
    action(90, bot, {text("strength"), num(7)});
    EXPECT_EQ(bot->getVariable(VarStrength), 7.0);
    action(91, bot, {text("strength"), num(2)});
    EXPECT_EQ(bot->getVariable(VarStrength), 9.0);
    action(92, bot, {text("strength"), num(0.5)});
    EXPECT_EQ(bot->getVariable(VarStrength), 4.5);
    const int32_t custom = getVariableIdentifier("doorsOpened");
    action(91, bot, {text("doorsOpened"), num(3)});
    EXPECT_EQ(bot->getVariable(custom), 3.0);
}

// Health goes through the health loss: a fall is damage (shown as a number), a rise a
// healing, and at 0 the bot dies.
TEST_F(VariableActions, HealthChangesThroughTheHealthLoss) {
    theView = view_; // the health loss floats its numbers on the engine's view
    action(90, bot, {text("health"), num(35)});
    EXPECT_EQ(bot->getVariable(VarHealth), 35.0);
    view_->floatingTexts[0].clear();
    // A fall of 5 counts as damage: 35 goes to 30 and a number floats up.
    action(91, bot, {text("health"), num(-5)});
    EXPECT_EQ(bot->getVariable(VarHealth), 30.0);
    EXPECT_FALSE(view_->floatingTexts[0].empty());
    // Multiplying by 0.5 also goes through the health loss: 30 goes to 15.
    action(92, bot, {text("health"), num(0.5)});
    EXPECT_EQ(bot->getVariable(VarHealth), 15.0);
    // A race immune to damage takes none: the variable is not written past the health loss.
    raceTable[0].immuneToDamage = true;
    action(90, bot, {text("health"), num(1)});
    EXPECT_EQ(bot->getVariable(VarHealth), 15.0);
    theView = nullptr;
}

// Action 119 leaves a non-bot untouched, so the object keeps 5 health. On a bot it drops health to
// 0 or below and turns the bot into another actor type.
TEST_F(VariableActions, TheKillNeedsABot) {
    makePlayer(5.0f, 5.0f);
    Actor* caller = placed(6, ActorBot, 2.0f, 2.0f);
    Actor* object = placed(7, ActorObject, 0.0f, 0.0f);
    object->setVariable(VarHealth, 5.0);
    action(119, object, {num(1)}, caller);
    EXPECT_EQ(object->getVariable(VarHealth), 5.0);
    action(119, bot, {num(0)}, caller);
    EXPECT_LE(bot->getVariable(VarHealth), 0.0);
    EXPECT_NE(bot->type, ActorBot); // a dead bot is an object
}

using SpeechActions = Actions64to127;

TEST_F(SpeechActions, LinesComeInTurnAndWrap) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    const char* expected[] = {"Hello", "Nice day", "Bye\nnow", "Hello"};
    for (const char* line : expected) {
        // The text is split on "/" and the written "\\n" becomes a line break. The 0 switches off
        // the random start, so lines come in turn and the counter goes 1, 2, 3 and then wraps to
        // 0.
        action(94, bot, {text("Hello/Nice day/Bye\\nnow"), num(0)});
        ASSERT_EQ(bot->speechLines.size(), 1u);
        EXPECT_EQ(bot->speechLines[0].text, line);
    }
    EXPECT_EQ(bot->getVariable(29), 1.0);
}

// The counter lives in the owner's variable 29, which scripts and stored records can set
// to anything: a negative number or NaN counts as 0.
TEST_F(SpeechActions, ABrokenCounterStartsAtTheFirstLine) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    Actor* owner = placed(6, ActorObject, 0.0f, 0.0f);
    for (double stored : {-3.0, -1e30, std::numeric_limits<double>::quiet_NaN(), 1e30, 3.0}) {
        SCOPED_TRACE(stored);
        owner->setVariable(29, stored);
        // The owner is passed last: the counter is read from and written to the owner, while the
        // bot's own variable 29 stays 0. Counters at or past the number of lines also wrap to the
        // first line.
        action(94, bot, {text("one/two/three"), num(0)}, nullptr, owner);
        ASSERT_EQ(bot->speechLines.size(), 1u);
        EXPECT_EQ(bot->speechLines[0].text, "one");
        EXPECT_EQ(owner->getVariable(29), 1.0);
        EXPECT_EQ(bot->getVariable(29), 0.0);
    }
}

TEST_F(SpeechActions, RandomStartOnlyFromZeroAndNothingWithoutLines) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    // Seeding twice with 11 makes the action draw the same start as the test did; the counter then
    // holds that line's number plus one.
    seedRandom(11);
    const uint32_t first = randomInt(0, 3);
    seedRandom(11);
    action(94, bot, {text("a/b/c")}); // the flag defaults to on
    const char* lines[] = {"a", "b", "c"};
    ASSERT_EQ(bot->speechLines.size(), 1u);
    EXPECT_EQ(bot->speechLines[0].text, lines[first]);
    EXPECT_EQ(bot->getVariable(29), first + 1.0);
    // The random start is taken only from a counter of 0, so a counter of 1 says "b".
    bot->setVariable(29, 1.0);
    action(94, bot, {text("a/b/c")});
    EXPECT_EQ(bot->speechLines[0].text, "b");

    // Empty text says nothing and keeps the old line and the counter at 2.
    action(94, bot, {text("")});
    ASSERT_EQ(bot->speechLines.size(), 1u); // nothing cleared, nothing said
    EXPECT_EQ(bot->getVariable(29), 2.0);
}

using RemovalActions = Actions64to127;

TEST_F(RemovalActions, RemovalByIdWithItsRefusals) {
    Actor* player = makePlayer();
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    Actor* partner = placed(6, ActorBot, 0.0f, 0.0f);
    Actor* crate = placed(7, ActorObject, 0.0f, 0.0f);
    getSinglePlayer().conversationPartnerId = 6;
    getGameLog().flush();
    // Action 93 refuses ids -1 and 0, writing the player message once for each. It refuses the
    // conversation partner, removes the crate and ignores an id with no actor.
    action(93, bot, {num(-1)}); // -1 is the player
    action(93, bot, {num(0)});
    EXPECT_EQ(logText(), "Destroy target: Cannot destroy player\nDestroy target: Cannot destroy player\n");
    getGameLog().flush();
    action(93, bot, {num(6)});
    EXPECT_EQ(logText(), "Destroy target: Cannot destroy while talking. Use wait timer to destroy target after "
                         "conversation ends.\n");
    action(93, bot, {num(7)});
    action(93, bot, {num(99)}); // no actor: nothing
    getSinglePlayer().conversationPartnerId = -1;
    EXPECT_FALSE(player->removeRequested);
    EXPECT_FALSE(partner->removeRequested);
    EXPECT_TRUE(crate->removeRequested);
}

TEST_F(RemovalActions, WaitingAndMapScriptsAreDropped) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    bot->waitingScripts.resize(2);
    bot->mapScripts.resize(3);
    // Action 107 drops only the waiting scripts, and 116 drops the map scripts.
    action(107, bot);
    EXPECT_TRUE(bot->waitingScripts.empty());
    EXPECT_EQ(bot->mapScripts.size(), 3u);
    action(116, bot);
    EXPECT_TRUE(bot->mapScripts.empty());
}

using WorldActions = Actions64to127;

TEST_F(WorldActions, ClockSkipsWholeDaysClamped) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    world_->dayLength = 500;
    struct Case {
        double days;
        double added;
    };
    const Case cases[] = {{2, 1000}, {-3, 0}, {0.5, 250}, {1000, 50000}, {std::nan(""), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        world_->setClock(100.0f);
        action(122, bot, {num(c.days)});
        // The tolerance allows for the clock being set from a float.
        EXPECT_NEAR(world_->getClock(), 100.0 + c.added, 0.5);
    }
}

TEST_F(WorldActions, ScreenTextReadsTheColourLikeStrtol) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    struct Case {
        const char* colour;
        int32_t value;
    };
    const Case cases[] = {
        {"0x10", 16}, {"010", 8}, {"255", 255}, {"-5", -5}, {"red", 0}, {"", 0},
        {"0xffff0000", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        std::vector<SinglePlayer::ScreenText>& texts = getSinglePlayer().screenTexts;
        texts.clear();
        // Action 124 turns the written "\\n" in the first text into a line break. The fifth
        // parameter is read as an integer in the way strtol reads it: a 0x prefix is hex, a
        // leading 0 is octal, non-numeric text gives 0, and values past int32 are held at its
        // limits.
        action(124, bot,
               {text("Day one\\nat dawn"), text("sub"), num(1), num(2), text(c.colour), num(1), text("third"), num(3),
                num(4), num(5)});
        ASSERT_EQ(texts.size(), 1u);
        const SinglePlayer::ScreenText& t = texts[0];
        EXPECT_EQ(t.text, "Day one\nat dawn");
        EXPECT_EQ(t.secondText, "sub");
        EXPECT_EQ(t.number, c.value);
        EXPECT_EQ(t.flag, 1);
        EXPECT_EQ(t.thirdText, "third");
        EXPECT_EQ((std::vector<double>{t.first, t.second, t.third, t.fourth, t.fifth}),
                  (std::vector<double>{1, 2, 3, 4, 5}));
        texts.clear();
    }
}

TEST_F(WorldActions, ScreenTextClearsTheKeysFirst) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    // Action 124 clears held keys before the text is shown, so key 65 is released.
    view_->keys[65] = true;
    action(124, bot, {text("x")});
    EXPECT_FALSE(view_->keys[65]);
}

// A replacement picture that climbs out of the content folders opens nothing there: the
// part falls back as for any missing picture.
TEST_F(WorldActions, TextureReplacementOutsideTheContentOpensNothing) {
    // A terrain actor with one outlined body part and a scenery node under the root node gives
    // action 71 a texture to replace, and outside.png lies next to the content root.
    testsupport::writeFile(root_ + "/outside.png", "picture");
    Actor* terrain = make(5, ActorTerrain);
    BodyPartRecord record;
    record.id = 0;
    record.parentId = -1;
    record.texturePath = "graphics/sword.png";
    record.usesOutline = 1;
    BodyPart* part = actor_add_body_part(terrain, record);
    ASSERT_NE(part, nullptr);
    part->outline.addVertex(0, 0, 0);
    part->outline.addVertex(1, 0, 0);
    part->outline.addVertex(0, 1, 0);
    auto* node = new ScenerySceneNode(part->outline, 1.0f, 0.5f, 1, 0.0f, 5.0f, false);
    part->node = node;
    terrain->rootBodyPart->node->addChild(node);
    theView = view_;

    action(71, terrain, {text("graphics/sword"), text("../outside")});
    EXPECT_EQ(terrain->textureReplacements.size(), 1u);
    ASSERT_NE(part->texture, nullptr);
    // Forcing the load makes loadedPath and loadedFromOwnPath show where the picture came from.
    part->texture->getD3DTexture(true);
    EXPECT_FALSE(part->texture->loadedFromOwnPath);
    EXPECT_EQ(part->texture->loadedPath.find("outside"), std::string::npos);
    // The same pair again changes nothing and reloads nothing.
    LoadedTexture* before = part->texture;
    // The same name pair is already recorded, so the part keeps the same texture object.
    action(71, terrain, {text("graphics/sword"), text("../outside")});
    EXPECT_EQ(part->texture, before);
    theView = nullptr;
}

} // namespace
} // namespace catalogtest

namespace catalogtest {
namespace {

// Footprint objects are named by the image text: one that climbs out of the content
// folders opens nothing there, while one inside is placed.
TEST_F(WorldActions, FootprintOutsideTheContentOpensNothing) {
    Actor* model = placed(9, ActorObject, 0.0f, 0.0f);
    // One object file is saved outside the content folders and one under mainmod/objects. The
    // model is then removed, so only footprints placed from the files add live actors.
    ASSERT_TRUE(saveObjectFile(root_ + "/outside.ob2", {model}));
    std::filesystem::create_directories(root_ + "/mainmod/objects");
    ASSERT_TRUE(saveObjectFile(root_ + "/mainmod/objects/step.ob2", {model}));
    world_->removeActor(model);
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    // Actors that are null or marked for removal are not counted.
    const auto liveActors = [this] {
        int32_t live = 0;
        for (const Actor* actor : world_->actors)
            if (actor && !actor->removeRequested) ++live;
        return live;
    };
    const int32_t before = liveActors();
    // Action 86 sets the left (0) or right (1) footprint image, and placeFootprint then places an
    // object loaded by that name. "step" adds one actor, while each name that climbs outside the
    // content adds none.
    action(86, bot, {num(0), text("step")});
    bot->placeFootprint(bot->footStepImageLeft, 0);
    EXPECT_EQ(liveActors(), before + 1);
    for (const char* name : {"../outside", "../../outside", "objects/../../outside"}) {
        SCOPED_TRACE(name);
        action(86, bot, {num(1), text(name)});
        bot->placeFootprint(bot->footStepImageRight, 0);
        EXPECT_EQ(liveActors(), before + 1);
    }
}

} // namespace
} // namespace catalogtest
