// Actions 64-127: the common rules (ids without an effect, guards before reads), the
// messages for names the content does not define, and the plain setters on the target.
#include <cmath>

#include "ScriptActions64to127Fixture.h"
#include "content/ParticleType.h"
#include "content/SoundScape.h"
#include "gui/FerrowsGUI.h"
#include "world/ParticleEffect.h"
#include "sound/SoundEngine.h"

namespace catalogtest {
namespace {

using CommonRules = Actions64to127;

// Each listed id is dispatched with three parameters; a cursor still at 0 after each call shows
// that id read none of them. The target's position and hidden flag, plus an empty step record,
// show that no id acted either.
TEST_F(CommonRules, IdsWithoutAnEffectReadNothingAndChangeNothing) {
    Actor* target = placed(5, ActorBot, 1.0f, 2.0f);
    makePlayer();
    const Params parameters{num(1), text("x"), num(2)};
    // The cursor is checked right after each id, so a read by any single id fails with that id in
    // the trace.
    for (int32_t id : {89, 100, 101, 105, 108, 111, 113, 120}) {
        SCOPED_TRACE(id);
        action(id, target, parameters);
        EXPECT_EQ(getScriptParameterCursor(), 0);
    }
    EXPECT_EQ(target->x, 1.0f);
    EXPECT_FALSE(target->isHidden());
    EXPECT_TRUE(recordedSteps().empty());
}

// A row that needs the player or a bot target reads nothing when the guard fails.
TEST_F(CommonRules, FailedGuardsComeBeforeAnyRead) {
    // The item name resolves, so a failing guard is the only thing that can stop these rows.
    defineItem(3, "apple");
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    Actor* object = placed(6, ActorObject, 0.0f, 0.0f);
    // The bot's slot holds two apples, and the count checked at the end must still be 2. That
    // proves 76, 77, 103, 104, 114 and 115 neither took nor used an apple.
    const int32_t slot = addSlot(*bot, 3, 2);
    struct Case {
        int32_t id;
        Actor* target;
        Params parameters;
    };
    // No player is made, so every bot row meets a missing player. Rows 119 and 127 get an object
    // target instead, so their bot-target check is what fails.
    const Case withoutPlayer[] = {
        {76, bot, {text("apple")}},          {77, bot, {text("apple")}},
        {103, bot, {text("apple"), num(1)}}, {104, bot, {text("apple"), num(1)}},
        {114, bot, {text("apple")}},         {115, bot, {text("apple")}},
        {119, object, {num(1)}},             {127, object, {num(2), num(3)}},
    };
    for (const Case& c : withoutPlayer) {
        SCOPED_TRACE(c.id);
        action(c.id, c.target, c.parameters);
        EXPECT_EQ(getScriptParameterCursor(), 0);
    }
    EXPECT_EQ(bot->inventory[static_cast<size_t>(slot)].count, 2);
    // On a bot, 127 writes speedBoostTime (see the setter test below), so 0 here shows the object
    // was left alone.
    EXPECT_EQ(object->speedBoostTime, 0.0f);
    // A guard that returns before the name lookup can never reach the error box, so none may
    // appear.
    EXPECT_TRUE(shownErrorBoxes().empty());
}

// Every name the content does not define gives its exact message, shown outside
// developer mode too; the rows that go on with -1 change nothing either.
TEST_F(CommonRules, UndefinedNamesShowTheirExactMessage) {
    Actor* player = makePlayer();
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    defineItem(3, "apple");
    // The bot's slot is added with the extra flag true and is read back as wielded at the end. Row
    // 77 must therefore not unwield it when given the undefined name.
    const int32_t playerSlot = addSlot(*player, 3, 2);
    const int32_t botSlot = addSlot(*bot, 3, 2, true);
    // The slot counts are taken before the loop, so a slot added or dropped by a row that goes on
    // with item id -1 shows up in the final checks.
    const size_t playerSlots = player->inventory.size();
    const size_t botSlots = bot->inventory.size();
    ASSERT_FALSE(ownModRuleHolds());
    struct Case {
        int32_t id;
        Params parameters;
        const char* message;
    };
    const Case cases[] = {
        {76, {text("pear")}, "ERROR: Script: wieldItem: no such item: pear"},
        {77, {text("pear")}, "ERROR: Script: unWieldItem: no such item: pear"},
        {103, {text("pear"), num(1)}, "ERROR: Script: givePlayerItem: no such item: pear"},
        {104, {text("pear"), num(1)}, "ERROR: Script: removePlayerItem: no such item: pear"},
        {109, {text("pear"), num(1)}, "ERROR: Script: giveBotItem: no such item: pear"},
        {114, {text("pear")}, "ERROR: Script: usePlayerItem: no such item: pear"},
        {115, {text("pear")}, "ERROR: Script: useBotItem: no such item: pear"},
        {117, {text("elf")}, "ERROR: Script: changeBotRace: no such race: elf"},
        {118, {text("pear"), num(1), num(5)}, "ERROR: Script: removeItemFromGround: no such item: pear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Boxes and the log are cleared per case, so exactly one box and this case's own message
        // in the log are expected.
        shownErrorBoxes().clear();
        getGameLog().flush();
        // Every row gets the bot as target, including the player rows; only the name decides the
        // outcome here.
        action(c.id, bot, c.parameters);
        ASSERT_EQ(shownErrorBoxes().size(), 1u);
        EXPECT_EQ(shownErrorBoxes()[0], c.message);
        EXPECT_NE(logText().find(c.message), std::string::npos);
    }
    // Rows 103, 104, 109 and 118 continue with item id -1. These checks show that -1 adds no slot,
    // removes no apple and leaves the wielded flag set.
    EXPECT_EQ(player->inventory.size(), playerSlots);
    EXPECT_EQ(player->inventory[static_cast<size_t>(playerSlot)].count, 2);
    EXPECT_EQ(bot->inventory.size(), botSlots);
    EXPECT_TRUE(bot->inventory[static_cast<size_t>(botSlot)].wielded);
}

// A count of 0 or less stops before the name is looked up.
TEST_F(CommonRules, NothingToGiveOrTakeLooksNothingUp) {
    makePlayer();
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    // "pear" is undefined, so a lookup would show a box. Counts 0 and -2 for 103, and 0 for 104
    // and 109, must all stop first.
    action(103, bot, {text("pear"), num(0)});
    action(103, bot, {text("pear"), num(-2)});
    action(104, bot, {text("pear"), num(0)});
    action(109, bot, {text("pear"), num(0)});
    EXPECT_TRUE(shownErrorBoxes().empty());
}

using TargetSetters = Actions64to127;

TEST_F(TargetSetters, HideShowFadeTintPulseAndSpeed) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    // One attached light is added so that action 64 has something to clear.
    bot->addAttachedLight(255, 0, 0, 0, -1, 0.0, 0.0, 0.0, 3.0);
    action(64, bot);
    EXPECT_TRUE(bot->attachedLights.empty());

    action(65, bot);
    EXPECT_TRUE(bot->isHidden());
    action(66, bot);
    EXPECT_FALSE(bot->isHidden());
    // 87 reads a flag: 1 hides the target.
    action(87, bot, {num(1)});
    EXPECT_TRUE(bot->isHidden());
    action(87, bot); // the flag defaults to off
    EXPECT_FALSE(bot->isHidden());

    // With a duration of 0 the fade value is set at once: 0.25 goes straight into fadeFactor. With
    // a duration of 2, the value becomes fadeTarget and fadeTimeLeft starts at 2.
    action(68, bot, {num(0), num(0.25)});
    EXPECT_FLOAT_EQ(bot->fadeFactor, 0.25f);
    action(68, bot, {num(2), num(1)});
    EXPECT_FLOAT_EQ(bot->fadeTimeLeft, 2.0f);
    EXPECT_FLOAT_EQ(bot->fadeTarget, 1.0f);

    // Traced: 300 becomes 255, -400 becomes -255, 12 stays 12. The fourth value, 1.5, goes into
    // tintTime unclamped.
    action(70, bot, {num(300), num(-400), num(12), num(1.5)}); // offsets clamped to [-255, 255]
    EXPECT_EQ(bot->tintRed, 255);
    EXPECT_EQ(bot->tintGreen, -255);
    EXPECT_EQ(bot->tintBlue, 12);
    EXPECT_FLOAT_EQ(bot->tintTime, 1.5f);

    action(74, bot, {num(3), num(7)}); // frequency, then duration
    EXPECT_FLOAT_EQ(bot->pulseFrequency, 3.0f);
    EXPECT_FLOAT_EQ(bot->pulseDuration, 7.0f);

    action(99, bot, {num(0.3)});
    // 99 stores its value in the target's ground friction variable rather than in a field.
    EXPECT_FLOAT_EQ(static_cast<float>(bot->getVariable(VarGroundFriction)), 0.3f);

    // 127 reads the factor first and then the time.
    action(127, bot, {num(1.5), num(4)});
    EXPECT_FLOAT_EQ(bot->speedBoostFactor, 1.5f);
    EXPECT_FLOAT_EQ(bot->speedBoostTime, 4.0f);
}

TEST_F(TargetSetters, FootStepImagesOnlyForFootZeroAndOne) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    // Foot 0 sets the left image and foot 1 the right one.
    action(86, bot, {num(0), text("steps/left")});
    action(86, bot, {num(1), text("steps/right")});
    EXPECT_EQ(bot->footStepImageLeft, "steps/left");
    EXPECT_EQ(bot->footStepImageRight, "steps/right");
    EXPECT_TRUE(shownErrorBoxes().empty());
    // Both a value above 1 and a negative value are rejected, and the message carries the value as
    // given.
    for (int32_t foot : {2, -1}) {
        SCOPED_TRACE(foot);
        shownErrorBoxes().clear();
        action(86, bot, {num(foot), text("steps/other")});
        ASSERT_EQ(shownErrorBoxes().size(), 1u);
        EXPECT_EQ(shownErrorBoxes()[0], "setFootStepImage: foot must be 0 or 1, was: " + std::to_string(foot));
    }
    // The rejected calls left both images as set before.
    EXPECT_EQ(bot->footStepImageLeft, "steps/left");
    EXPECT_EQ(bot->footStepImageRight, "steps/right");
}

// The part holding a wield slot goes with its subtree; a bot remembers it for rebuilds.
TEST_F(TargetSetters, BodyPartOfAWieldSlotIsRemoved) {
    // Builds a part with the given id and parent and makes it hold the given wield slot.
    const auto addPart = [](Actor* actor, int32_t id, int32_t parentId, uint16_t slot) {
        BodyPartRecord record;
        record.id = id;
        record.parentId = parentId;
        BodyPart* part = actor_add_body_part(actor, record);
        part->slotNumber = slot;
        return part;
    };
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    Actor* crate = placed(6, ActorObject, 0.0f, 0.0f);
    // Both actors get the same tree: root 0, part 1 under the root holding slot 7, and part 2
    // under part 1.
    for (Actor* actor : {bot, crate}) {
        addPart(actor, 0, -1, 0);
        addPart(actor, 1, 0, 7);
        addPart(actor, 2, 1, 0);
    }
    // Removing slot 7 takes part 1 and its child 2 but keeps the root. Only part 1 is remembered;
    // its child is not recorded separately.
    action(85, bot, {num(7)});
    EXPECT_EQ(bot->findBodyPart(1), nullptr);
    EXPECT_EQ(bot->findBodyPart(2), nullptr);
    EXPECT_NE(bot->findBodyPart(0), nullptr);
    EXPECT_EQ(bot->getRemovedBodyParts(), std::vector<int32_t>{1});
    action(85, bot, {num(9)}); // no part holds it: nothing, nothing remembered
    EXPECT_EQ(bot->getRemovedBodyParts(), std::vector<int32_t>{1});

    // The crate loses the part just like the bot, but only a bot keeps a removed-parts list.
    action(85, crate, {num(7)});
    EXPECT_EQ(crate->findBodyPart(1), nullptr);
    EXPECT_TRUE(crate->getRemovedBodyParts().empty());
}

TEST_F(TargetSetters, SoundScapeSourceByExactName) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    SoundScape wind;
    wind.id = 7;
    wind.name = "wind";
    // The table entry links the name "wind" to soundscape id 7.
    soundScapeTable.push_back(wind);
    action(95, bot, {text("wind"), num(0.5)});
    EXPECT_EQ(bot->getSoundscape(), 7);
    EXPECT_FLOAT_EQ(bot->soundscapeStrength, 0.5f);
    // The name match is case-sensitive, so "Wind" finds nothing and the source is reset to 0.
    action(95, bot, {text("Wind")}); // not defined: no source
    EXPECT_EQ(bot->getSoundscape(), 0);
    // The table is cleared so later tests do not find this entry.
    soundScapeTable.clear();
}

TEST_F(TargetSetters, ItemOwnerIsReleasedOnlyOnItems) {
    Actor* item = placed(5, ActorItem, 0.0f, 0.0f);
    Actor* object = placed(6, ActorObject, 0.0f, 0.0f);
    Actor* target = placed(7, ActorBot, 0.0f, 0.0f);
    item->ownerId = 7;
    object->ownerId = 7;
    // 126 reads an actor id. Actor 5 is an item, so its owner becomes -1; actor 6 is an object and
    // keeps owner 7.
    action(126, target, {num(5)});
    action(126, target, {num(6)});
    action(126, target, {num(99)}); // no actor: nothing
    EXPECT_EQ(item->ownerId, -1);
    EXPECT_EQ(object->ownerId, 7);
}

TEST_F(TargetSetters, StopSoundAtTheTargetOnly) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    Actor* other = placed(6, ActorBot, 0.0f, 0.0f);
    SoundEngine& sound = getSoundEngine();
    // The same sound plays at two actors, so stopping it must tell them apart by actor id.
    sound.playPositionalSound("bell", bot->id, 0, 1.0f, 1.0f);
    sound.playPositionalSound("bell", other->id, 0, 1.0f, 1.0f);
    action(98, bot, {text("bell")});
    // Without this update the stopped bell would still be listed as playing.
    testsupport::updateSoundsForTests(); // the stop takes effect
    int32_t bells = 0;
    // Exactly one bell must remain, and it must belong to the other actor.
    for (const auto& entry : sound.playingSounds())
        if (entry.second.name == "bell") {
            ++bells;
            EXPECT_EQ(entry.second.actorId, other->id);
        }
    EXPECT_EQ(bells, 1);
}

TEST_F(TargetSetters, LogLineWithTwoDecimals) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    // The log is flushed first so that logText holds only this action's line.
    getGameLog().flush();
    // The text and the value are joined by a space, and 1.256 is rounded to two decimals, giving
    // 1.26.
    action(102, bot, {text("gate opened"), num(1.256)});
    EXPECT_EQ(logText(), "gate opened 1.26\n");
}

TEST_F(TargetSetters, ParticlesFollowTheTargetWithFixedDrift) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    ParticleType sparks;
    sparks.name = "sparks";
    // The type is registered under id 4, and the action names it by the text "4".
    particleTypeTable[4] = sparks;
    // The parameters are type, lifetime 2.5, wield slot 9, and x and y offsets of 0.5 and -0.5.
    action(73, bot, {text("4"), num(2.5), num(9), num(0.5), num(-0.5)});
    // The table is cleared right after the call; the effect already holds the type id.
    particleTypeTable.clear();
    const ParticleEffect* effect = nullptr;
    // The last non-empty effect slot is taken, which is the only effect made in this test.
    for (const auto& slot : world_->particleEffects)
        if (slot) effect = slot.get();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->particleTypeId, 4);
    EXPECT_EQ(effect->actorId, bot->id);
    EXPECT_EQ(effect->bodyPart, -1); // no part holds slot 9: the actor itself
    EXPECT_DOUBLE_EQ(effect->lifetime, 2.5);
    EXPECT_DOUBLE_EQ(effect->offsetX, 0.5);
    EXPECT_DOUBLE_EQ(effect->offsetY, -0.5);
    // No z offset is read, and every velocity component is the same 0.0004 whatever the parameters
    // are.
    EXPECT_DOUBLE_EQ(effect->offsetZ, 0.0);
    EXPECT_DOUBLE_EQ(effect->velocityX, 0.0004);
    EXPECT_DOUBLE_EQ(effect->velocityY, 0.0004);
    EXPECT_DOUBLE_EQ(effect->velocityZ, 0.0004);
}

TEST_F(TargetSetters, SessionServicesGetTheValuesInOrder) {
    Actor* bot = placed(5, ActorBot, 3.0f, -2.0f);
    SinglePlayer& session = getSinglePlayer();
    // The three texts are the file name, the title and the picture.
    action(72, bot, {text("file=../../secret.txt"), text("Letter"), text("letter.png")});
    // The title is the document's picture, the picture its background; a name that leaves
    // the content reads nothing.
    EXPECT_EQ(session.documentPicture, "Letter");
    EXPECT_EQ(session.documentBackground, "letter.png");
    EXPECT_EQ(session.documentText, "");
    EXPECT_EQ(session.documentBookLayout, 0);
    // Book layout 0, font 2 and unit scales are fixed values, not parameters, and opening the
    // document pauses the world.
    EXPECT_EQ(session.documentFont, 2);
    EXPECT_EQ(session.documentScaleX, 1.0);
    EXPECT_EQ(session.documentScaleY, 1.0);
    EXPECT_TRUE(world_->paused);
    session.documentPicture.clear();
    // The container opened is the target's own id 5, not the first value 4. The 1 ends up in
    // containerRemoveWhenEmpty.
    action(112, bot, {num(4), num(1)});
    EXPECT_EQ(session.containerId, 5);
    EXPECT_EQ(session.containerRemoveWhenEmpty, 1);
    EXPECT_EQ(session.containerOwnerEquips, 0);
    EXPECT_TRUE(session.isInventoryOpen());
    session.closeContainer();
    EXPECT_FALSE(session.isInventoryOpen());
    std::vector<SinglePlayer::MapMarker>& markers = getSinglePlayer().mapMarkers;
    markers.clear();
    // The marker takes the target's position (3, -2), not a position passed as a parameter.
    action(123, bot, {text("Old well"), num(1)});
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].name, "Old well");
    EXPECT_EQ(markers[0].silent, 1);
    EXPECT_EQ(markers[0].x, 3.0);
    EXPECT_EQ(markers[0].y, -2.0);
    markers.clear();
}

TEST_F(TargetSetters, InventoryToggleNeedsTheGui) {
    Actor* bot = placed(5, ActorBot, 0.0f, 0.0f);
    // Without a GUI, 67 does nothing and notes no step.
    action(67, bot); // no GUI yet: nothing
    EXPECT_TRUE(recordedSteps().empty());
    FerrowsGUI gui(nullptr, kPlayerId);
    getSinglePlayer().gui = &gui;
    action(67, bot);
    EXPECT_TRUE(gui.inventoryOpen);
    EXPECT_TRUE(getSinglePlayer().isInventoryOpen()); // the session keeps the window's state
    action(67, bot);
    EXPECT_FALSE(gui.inventoryOpen);
    EXPECT_FALSE(getSinglePlayer().isInventoryOpen());
    // The GUI is a local that dies with the test, so the session must not keep a pointer to it.
    getSinglePlayer().gui = nullptr;
}

} // namespace
} // namespace catalogtest
