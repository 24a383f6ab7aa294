// The session's services through the calls scripts, item use and the GUI make: global
// flags, markers, status effects, fades, areas, screen texts, the time scale, the map
// change request and the trading partner.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../actor/ActorFixture.h"
#include "content/MainMapLocation.h"
#include "engine/StepRecorder.h"
#include "support/SessionHelpers.h"

namespace sessionservicestest {

class SessionServices : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        testsupport::freshSession();
        theView = view_; // the view that shows notices and keeps the icons
        clearRecordedSteps();
        setStepRecording(true);
    }
    void TearDown() override {
        setStepRecording(false);
        clearRecordedSteps();
        testsupport::freshSession(); // no icon of this view outlives it
        mainMapLocationTable.clear();
        theView = nullptr;
        ActorFixture::TearDown();
    }
    SinglePlayer& session() { return getSinglePlayer(); }
    Actor* makePlayer(float x, float y) {
        Actor* player = placed(kPlayerId, ActorBot, x, y);
        session().playerId = kPlayerId;
        return player;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const View::TextMessage& message : view_->textMessages) texts.push_back(message.text);
        return texts;
    }
};

TEST_F(SessionServices, GlobalFlagsAreExactAndAReadAddsNothing) {
    SinglePlayer& s = session();
    EXPECT_EQ(s.getGlobalFlag("bridgeOpen"), 0.0);
    EXPECT_TRUE(s.globalFlags.empty()); // the read added nothing
    s.setGlobalFlag("bridgeOpen", 2.5);
    s.setGlobalFlag("bridgeopen", -1.0);
    s.setGlobalFlag("bridgeOpen ", 7.0);
    struct Case {
        const char* name;
        double value;
    };
    const Case cases[] = {{"bridgeOpen", 2.5}, {"bridgeopen", -1.0}, {"bridgeOpen ", 7.0}, {"BRIDGEOPEN", 0.0},
                          {"", 0.0}};
    for (const Case& c : cases) EXPECT_EQ(s.getGlobalFlag(c.name), c.value) << '"' << c.name << '"';
    EXPECT_EQ(s.globalFlags.size(), 3u);
    s.setGlobalFlag("bridgeOpen", 0.0); // a flag set to 0 stays set
    EXPECT_EQ(s.globalFlags.count("bridgeOpen"), 1u);
}

TEST_F(SessionServices, MarkersAreOnePerPointOfAMap) {
    SinglePlayer& s = session();
    s.mapName = "harbour.map";
    s.addMapMarker("Old well", false, 10.0, -4.0);
    s.addMapMarker("New well", false, 10.0005, -4.0009); // the same point under another name
    s.addMapMarker("Quiet spot", true, 12.0, 3.0);
    s.addMapMarker("Near the well", false, 10.0011, -4.0); // more than 0.001 apart: another point
    s.mapName = "woods.map";
    s.addMapMarker("Old well", false, 10.0, -4.0); // the same point of another map
    s.mapName = "Harbour.map";
    s.addMapMarker("Shout", false, 12.0, 3.0); // map names compare exactly

    ASSERT_EQ(s.mapMarkers.size(), 5u);
    const SinglePlayer::MapMarker& first = s.mapMarkers[0];
    EXPECT_EQ(first.mapFileName, "harbour.map");
    EXPECT_EQ(first.name, "Old well");
    EXPECT_EQ(first.x, 10.0);
    EXPECT_EQ(first.y, -4.0);
    EXPECT_EQ(first.silent, 0);
    EXPECT_EQ(s.mapMarkers[1].name, "Quiet spot");
    EXPECT_EQ(s.mapMarkers[1].silent, 1);
    EXPECT_EQ(s.mapMarkers[2].name, "Near the well");
    EXPECT_EQ(s.mapMarkers[3].mapFileName, "woods.map");
    EXPECT_EQ(s.mapMarkers[4].mapFileName, "Harbour.map");
    // One notice per kept loud marker; the refused one and the silent one show none (the
    // view merges the two equal "Found Old well" notices).
    EXPECT_EQ(messages(), (std::vector<std::string>{"Found Old well", "Found Near the well", "Found Shout"}));
    ASSERT_FALSE(view_->textMessages.empty());
    EXPECT_EQ(view_->textMessages[0].colour, 0xFF00FFDEu); // category 14
}

TEST_F(SessionServices, MarkersAsMapFractionsAndTravelToAFraction) {
    SinglePlayer& s = session();
    const double span = 2.0 * world_->getMapSize();
    ASSERT_GT(span, 0.0);
    s.mapName = "harbour.map";
    s.addMapMarker("Gate", true, span / 4, -span / 2);
    s.mapName = "woods.map";
    s.addMapMarker("Elsewhere", true, 0.0, 0.0);
    s.mapName = "harbour.map";
    s.addMapMarker("Centre", true, 0.0, 0.0);

    const std::vector<SinglePlayer::MapMarker> onMap = s.getMapMarkersOnMap();
    ASSERT_EQ(onMap.size(), 2u);
    EXPECT_EQ(onMap[0].name, "Gate");
    EXPECT_DOUBLE_EQ(onMap[0].x, 0.75);
    EXPECT_DOUBLE_EQ(onMap[0].y, 0.0);
    EXPECT_EQ(onMap[1].name, "Centre");
    EXPECT_DOUBLE_EQ(onMap[1].x, 0.5);
    EXPECT_EQ(s.mapMarkers[0].x, span / 4); // the stored markers keep world coordinates

    Actor* player = makePlayer(1.0f, 1.0f);
    s.movePlayerToMapPoint(0.75, 0.25);
    EXPECT_FLOAT_EQ(player->x, static_cast<float>(span / 4));
    EXPECT_FLOAT_EQ(player->y, static_cast<float>(-span / 4));
    EXPECT_DOUBLE_EQ(s.focusX, span / 4);
    EXPECT_DOUBLE_EQ(s.focusY, -span / 4);
    EXPECT_EQ(recordedSteps(), (std::vector<std::string>{"SinglePlayer::gatherFollowers"}));
}

TEST_F(SessionServices, StatusEffectsReplaceReuseAndLengthen) {
    SinglePlayer& s = session();
    s.addStatusEffect("poison", "Poisoned", "skull.png", 10.0f, "ouch", false);
    s.addStatusEffect("poison", "Poisoned again", "skull.png", 5.0f, "", false);
    ASSERT_EQ(s.statusEffects.size(), 2u); // a running effect stays: without replace a second is added
    s.addStatusEffect("haste", "Fast", "boots.png", 3.0f, "", false);
    s.endStatusEffect("poison");
    EXPECT_TRUE(s.statusEffects[0].finished && s.statusEffects[1].finished);
    EXPECT_FALSE(s.statusEffects[2].finished);

    s.addStatusEffectTime("poison", 2.5f); // finished entries get the time and stay finished
    EXPECT_DOUBLE_EQ(s.statusEffects[0].timeLeft, 12.5);
    EXPECT_DOUBLE_EQ(s.statusEffects[1].timeLeft, 7.5);
    EXPECT_TRUE(s.statusEffects[0].finished);

    // With replace, the ended entry of the name is taken back (the first one of the name).
    s.addStatusEffect("poison", "Poisoned once more", "skull.png", 4.0f, "", true);
    ASSERT_EQ(s.statusEffects.size(), 3u);
    EXPECT_EQ(s.statusEffects[0].text, "Poisoned once more");
    EXPECT_FALSE(s.statusEffects[0].finished);
    EXPECT_DOUBLE_EQ(s.statusEffects[0].timeLeft, 4.0);
    // Without replace a finished entry of any name is reused before the list grows.
    s.addStatusEffect("calm", "Calm", "leaf.png", 0.0f, "more", false);
    ASSERT_EQ(s.statusEffects.size(), 3u);
    EXPECT_EQ(s.statusEffects[1].name, "calm");
    EXPECT_EQ(s.statusEffects[1].furtherText, "more");
    // Replace of a running effect overwrites it in place.
    s.addStatusEffect("haste", "Faster", "boots.png", 9.0f, "", true);
    ASSERT_EQ(s.statusEffects.size(), 3u);
    EXPECT_EQ(s.statusEffects[2].text, "Faster");
    // Nothing finished and nothing to replace: the list grows.
    s.addStatusEffect("rage", "Angry", "fist.png", 1.0f, "", true);
    ASSERT_EQ(s.statusEffects.size(), 4u);
    EXPECT_EQ(s.statusEffects[3].name, "rage");
}

TEST_F(SessionServices, AStatusEffectIconIsTheItemPictureElseTheDefault) {
    writePicture("graphics/items/skull.png");
    SinglePlayer& s = session();
    s.addStatusEffect("poison", "Poisoned", "skull.png", 10.0f, "", false);
    s.addStatusEffect("odd", "Odd", "missing.png", 10.0f, "", false);
    s.addStatusEffect("sly", "Sly", "../../../secret.png", 10.0f, "", false);
    ModConfig& config = getModConfig();
    for (const SinglePlayer::StatusEffect& effect : s.statusEffects) {
        SCOPED_TRACE(effect.picture);
        ASSERT_NE(effect.icon, nullptr);
        EXPECT_EQ(effect.icon->requestedPath, "graphics/items/" + effect.picture);
        EXPECT_EQ(effect.icon->fallbackPath, "graphics/default.png");
    }
    EXPECT_EQ(config.contentFilePath(s.statusEffects[0].icon->resolvedPath), "mainmod/graphics/items/skull.png");
    EXPECT_EQ(config.contentFilePath(s.statusEffects[1].icon->resolvedPath), "");
    // A picture that climbs out of the content folders opens nothing: the default shows.
    EXPECT_EQ(config.contentFilePath(s.statusEffects[2].icon->resolvedPath), "");

    // An overwritten entry gives its icon back to the store.
    LoadedTexture* skull = s.statusEffects[0].icon;
    const int32_t held = skull->referenceCount;
    s.addStatusEffect("poison", "Again", "missing.png", 1.0f, "", true);
    EXPECT_EQ(skull->referenceCount, held - 1);
}

TEST_F(SessionServices, FadeCoversAndClears) {
    SinglePlayer& s = session();
    s.fadeScreen(1.5f, 0x44332211u, 2.0, "Later");
    EXPECT_EQ(s.fadeTarget, 1.0);
    EXPECT_EQ(s.fadeDuration, 1.5);
    EXPECT_EQ(s.fadeTimeLeft, 1.5);
    EXPECT_EQ((std::vector<int>{s.fadeColour[0], s.fadeColour[1], s.fadeColour[2], s.fadeColour[3]}),
              (std::vector<int>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(s.fadeHoldTime, 2.0);
    EXPECT_EQ(s.fadeText, "Later");
    EXPECT_EQ(s.fadeOpacity, 1.0); // the built value: a timed fade leaves it to the render
    s.fadeOpacity = 0.25;
    s.setScreenFadeTime(0.5f);
    EXPECT_EQ(s.fadeTarget, 0.0);
    EXPECT_EQ(s.fadeTimeLeft, 0.5);
    EXPECT_EQ(s.fadeDuration, 1.5); // as the last fadeScreen set it
    EXPECT_EQ(s.fadeOpacity, 0.25);

    // A time of 0 covers or clears at once.
    s.fadeOpacity = 0.0;
    s.fadeScreen(0.0f, 0xFF000000u, 0.0, "");
    EXPECT_EQ(s.fadeOpacity, 1.0);
    s.setScreenFadeTime(0.0f);
    EXPECT_EQ(s.fadeOpacity, 0.0);
    EXPECT_EQ(s.fadeDuration, 0.0);
}

TEST_F(SessionServices, AreasOpenOnceAndTheWorldMapOpensTheCurrentMapsAreas) {
    SinglePlayer& s = session();
    EXPECT_TRUE(s.openArea("Harbour"));
    EXPECT_FALSE(s.openArea("Harbour"));
    EXPECT_TRUE(s.openArea("harbour")); // names compare exactly
    ASSERT_EQ(s.openedAreas.size(), 2u);
    EXPECT_EQ(s.openedAreas[0].visited, 0);
    s.openedAreas[0].visited = 1;

    mainMapLocationTable = {MainMapLocation{"Harbour", "", 0, 0, 1, "harbour.map", "", nullptr},
                            MainMapLocation{"Docks", "", 0, 0, 1, "HARBOUR.MAP", "", nullptr},
                            MainMapLocation{"Woods", "", 0, 0, 1, "woods.map", "", nullptr}};
    s.mapName = "Harbour.map";
    s.showWorldMap(false); // only closes
    EXPECT_EQ(s.openedAreas.size(), 2u);
    EXPECT_EQ(s.worldMapOpen, 0);
    s.showWorldMap(true);
    EXPECT_EQ(s.worldMapOpen, 1);
    ASSERT_EQ(s.openedAreas.size(), 3u); // "Harbour" was open already and keeps its visit
    EXPECT_EQ(s.openedAreas[0].visited, 1);
    EXPECT_EQ(s.openedAreas[2].name, "Docks");
    s.showWorldMap(false);
    EXPECT_EQ(s.worldMapOpen, 0);
}

TEST_F(SessionServices, AScreenTextKeepsItsFieldsInOrderAfterTheMacros) {
    Actor* player = makePlayer(0.0f, 0.0f);
    player->setName("Vadi");
    SinglePlayer& s = session();
    s.addScreenText("Day one, #player", "sub #player", 7, true, "third", 1.0, 2.0, 3.0, 4.0, 5.0);
    ASSERT_EQ(s.screenTexts.size(), 1u);
    const SinglePlayer::ScreenText& t = s.screenTexts[0];
    EXPECT_EQ(t.text, "Day one, Vadi");
    EXPECT_EQ(t.secondText, "sub #player"); // only the first text takes the macros
    EXPECT_EQ(t.first, 1.0);
    EXPECT_EQ(t.second, 2.0);
    EXPECT_EQ(t.number, 7);
    EXPECT_EQ(t.shownTime, 0.0);
    EXPECT_EQ(t.flag, 1);
    EXPECT_EQ(t.secondFlag, 0);
    EXPECT_EQ(t.thirdText, "third");
    EXPECT_EQ(t.third, 3.0);
    EXPECT_EQ(t.fourth, 4.0);
    EXPECT_EQ(t.fifth, 5.0);
    s.addScreenText("Later", "", 0, false, "", 0, 0, 0, 0, 0);
    ASSERT_EQ(s.screenTexts.size(), 2u); // queued behind the first
    EXPECT_EQ(s.screenTexts[1].flag, 0);
}

TEST_F(SessionServices, TimeScaleStartsAndRefusesNonsense) {
    SinglePlayer& s = session();
    s.timeScaleTextWidth = 80.0;
    s.startTimeScale(0.5, 4.0f, true, "Slow");
    EXPECT_EQ(s.timeScale, 0.5);
    EXPECT_EQ(s.timeScaleTimeLeft, 4.0);
    EXPECT_EQ(s.timeScaleCancellable, 1);
    EXPECT_EQ(s.timeScaleText, "Slow");
    EXPECT_EQ(s.timeScaleTextWidth, 0.0); // measured again

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double scale;
        float seconds;
    };
    const Case refused[] = {{nan, 1.0f}, {inf, 1.0f}, {-1.0, 1.0f}, {2.0, static_cast<float>(nan)},
                            {2.0, static_cast<float>(inf)}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.scale);
        s.startTimeScale(c.scale, c.seconds, false, "Other");
        EXPECT_EQ(s.timeScale, 0.5);
        EXPECT_EQ(s.timeScaleTimeLeft, 4.0);
        EXPECT_EQ(s.timeScaleCancellable, 1);
        EXPECT_EQ(s.timeScaleText, "Slow");
    }
    s.startTimeScale(0.0, 0.0f, false, ""); // a frozen world is a scale like any other
    EXPECT_EQ(s.timeScale, 0.0);
    EXPECT_EQ(s.timeScaleCancellable, 0);
}

TEST_F(SessionServices, MapChangeTradePartnerManaAndUniqueItems) {
    SinglePlayer& s = session();
    s.requestMapChange("../evil.map", 4, false, true); // kept as given: the start checks the name
    EXPECT_EQ(s.nextMap, "../evil.map");
    EXPECT_EQ(s.nextMapEntryItemType, 4);
    EXPECT_EQ(s.loadMapMusic, 0);
    EXPECT_EQ(s.nextMapFresh, 1);
    s.requestMapChange("woods.map", 0, true, false); // the last request wins
    EXPECT_EQ(s.nextMap, "woods.map");
    EXPECT_EQ(s.loadMapMusic, 1);
    EXPECT_EQ(s.nextMapFresh, 0);

    Actor* trader = placed(6, ActorBot, 2.0f, 0.0f);
    s.setConversationPartner(*trader);
    EXPECT_EQ(s.conversationPartner, 6);
    EXPECT_EQ(s.conversationPartnerId, 6);
    EXPECT_EQ(s.inConversation, 1);

    s.addPlayerMana(5.0); // no player: nothing
    Actor* player = makePlayer(0.0f, 0.0f);
    player->setVariable(VarMana, 10.0);
    s.addPlayerMana(500.0); // no bound here
    EXPECT_EQ(player->getVariable(VarMana), 510.0);

    s.markUniqueItemFound(300);
    s.markUniqueItemFound(300);
    s.markUniqueItemFound(65536); // beyond the stored width: not kept
    s.markUniqueItemFound(-1);
    EXPECT_EQ(s.uniqueItemsFound, (std::vector<uint16_t>{300}));
    EXPECT_TRUE(s.isUniqueItemFound(300));
    EXPECT_FALSE(s.isUniqueItemFound(300 + 65536));
}

} // namespace sessionservicestest
