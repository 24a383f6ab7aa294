// The title world and the start map of the main content, played headless on the real
// content (a copy of mainmod/ with every definition loaded, the shipped script definitions
// and the real actions) through the engine's whole frame, with a fixed seed and fixed
// steps: the title starts without a player; a new game starts at the spawn point and the
// map's first EnterMap gives a knife and coins; the notice opens its file; the shed chest's
// random bundle is decided once; Marra's quest is offered, refused or taken, and handed in
// only in the state "collected" with the baskets; Warden Hesk joins, announced; the yard's
// Bog Hound strikes the player; the chandler keeps to his stall; a slain hound's drop is
// bought by the chandler.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/Inventory.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "combat/ScriptItems.h"
#include "content/ItemType.h"
#include "content/LoadInfo.h"
#include "content/ObjectCache.h"
#include "content/ParticleType.h"
#include "content/Skill.h"
#include "content/Quest.h"
#include "content/Race.h"
#include "content/Side.h"
#include "content/Terrain.h"
#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "engine/RandomGenerator.h"
#include "engine/StepRecorder.h"
#include "graphics/GuiFont.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "platform/Clock.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptDispatch.h"
#include "singleplayer/PlayerFile.h"
#include "singleplayer/SinglePlayer.h"
#include "support/DrawsNotKept.h"
#include "support/EngineOnFixtureView.h"
#include "support/SessionHelpers.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "world/World.h"

namespace demohome {
namespace {

namespace fs = std::filesystem;

constexpr float kStep = 0.02f;
constexpr uint32_t kFirstTick = 500000u;
constexpr int kDigitOne = '1';

class DemoHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No wall clock: the tick count is held, and frames() moves it on (the shared test
        // entry releases it after the test).
        platform::holdTickCountForTests(kFirstTick);
        root_ = testsupport::makeTempFolder("tallowfen-demo-home-");
        fs::copy(fs::path(TALLOWFEN_SOURCE_DIR) / "mainmod", fs::path(root_) / "mainmod", fs::copy_options::recursive);
        oldCwd_ = fs::current_path();
        fs::current_path(root_);
        testsupport::activateMainModForTests();
        savedDayLength_ = getModConfig().dayLength;
        savedWorldSize_ = getModConfig().worldSize;
        savedTiltDefault_ = getModConfig().tiltDefault;
        savedGravity_ = {getModConfig().defaultGravityX, getModConfig().defaultGravityY};
        savedTiltRange_ = {getModConfig().tiltMin, getModConfig().tiltMax};
        savedSeeObjectsStart_ = getModConfig().seeObjectsStart;
        getModConfig().loadModSettings(); // the day's length, the start map
        // The shipped script definitions; the program folder stays the test's (its fonts).
        const std::string exeFolder = getModConfig().exeFolder;
        getModConfig().exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
        getScriptDefinitions().load();
        getModConfig().exeFolder = exeFolder;
        installScriptCatalogue();

        ScriptedView script;
        testsupport::keepNoDraws(script); // no test here reads the draws
        useScriptedViewForTests(script);
        view_ = new View();
        theView = view_;
        getGameLog().setFile(root_ + "/log.txt");
        const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
        documents_ = documents ? documents : root_;
        std::error_code ec;
        fs::remove_all(documents_ + "/Tallowfen", ec);
        reports().clear();
        errorhooks::setErrorBoxHandler([](const std::string& message) { reports().push_back(message); });

        testsupport::freshSession();
        load_info();
        getSinglePlayer().loadHudIcons();
        seedRandom(20261213);
    }

    void TearDown() override {
        World::stopWorld();
        testsupport::endEngineOnFixtureView(engine_);
        testsupport::freshSession();
        // The content's pictures go back to the view's store before the store goes.
        for (Terrain& terrain : terrains) terrain.releaseTextures();
        particleTypeTable.clear();
        clearPreloadedModels();
        clearPreloadedObjFiles();
        itemTypes.clear();
        raceTable.clear();
        skillTable.clear();
        terrainSets.clear();
        terrains.clear();
        questTable.clear();
        theView = nullptr;
        delete view_;
        useScriptedViewForTests(std::nullopt);
        clearScriptHandlers();
        getScriptDefinitions().load();
        errorhooks::setErrorBoxHandler(nullptr);
        getGameLog().flush();
        getGameLog().setFile("");
        getModConfig().initializeMod(ModInfo());
        fs::current_path(oldCwd_);
        getModConfig().loadModSettings(); // no settings file here: every setting at its default
        getModConfig().dayLength = savedDayLength_;
        getModConfig().worldSize = savedWorldSize_;
        getModConfig().tiltDefault = savedTiltDefault_;
        // The file's defaults are not the values the later tests were built with: a gravity
        // left at its default pulls every body of a later test's world.
        getModConfig().defaultGravityX = savedGravity_[0];
        getModConfig().defaultGravityY = savedGravity_[1];
        getModConfig().tiltMin = savedTiltRange_[0];
        getModConfig().tiltMax = savedTiltRange_[1];
        getModConfig().seeObjectsStart = savedSeeObjectsStart_;
        fs::current_path(oldCwd_);
        std::error_code ec;
        fs::remove_all(root_, ec);
        fs::remove_all(documents_ + "/Tallowfen", ec);
    }

    static std::vector<std::string>& reports() {
        static std::vector<std::string> messages;
        return messages;
    }

    // The engine whose frame the test runs; it draws into the fixture's view.
    void makeEngine() {
        engine_ = testsupport::makeEngineOnFixtureView();
    }

    // Frames of the game at the given step; the held tick count (the world clock's source)
    // moves on by each step, so the world's time does not depend on the machine's speed,
    // unless the test stopped it (holdStillTick).
    // The tick count held at one value for the rest of the test: frames do not move it (a
    // play time and a start time that a committed file or a second game must match).
    void holdStillTick(uint32_t tick) {
        platform::holdTickCountForTests(tick);
        clockMoves_ = false;
    }

    void frames(int count = 1, float step = kStep) {
        for (int i = 0; i < count; ++i) {
            engine_->frame(step);
            view_->endInputFrame();
            if (clockMoves_)
                platform::holdTickCountForTests(platform::tickCount() +
                                                static_cast<uint32_t>(std::lround(step * 1000.0f)));
        }
    }

    // A new game on the start map as the front end starts it: a fenfolk player, the map
    // read fresh, the spawn point looked for.
    void startNewGame() {
        makeEngine();
        startSinglePlayerGame(&getSinglePlayer(), InfoHandler::getRaceIdByName("Fenfolk"), "home.map", 0, false, 0,
                              true, false, 0.0, 0.0);
        ASSERT_NE(currentWorld, nullptr);
        engine_->singlePlayerOn = true;
        ASSERT_NE(player(), nullptr);
        frames(3); // the first frame after a start waits; the next runs the EnterMap scripts
    }

    // A new game on home for each case of a table: the running game ended first, on the same
    // engine, where one is running.
    void startHomeAfresh() {
        if (!engine_) {
            startNewGame();
            return;
        }
        session().endGame();
        startSinglePlayerGame(&session(), InfoHandler::getRaceIdByName("Fenfolk"), "home.map", 0, false, 0, true, false,
                              0.0, 0.0);
        ASSERT_NE(player(), nullptr);
        frames(3);
    }

    static SinglePlayer& session() { return getSinglePlayer(); }
    static Actor* player() { return getSinglePlayer().getPlayer(); }
    static int32_t item(const std::string& section) {
        const int32_t id = InfoHandler::getItemTypeIdByName(section);
        EXPECT_GE(id, 0) << section;
        return id;
    }
    static Actor* named(const std::string& name) {
        for (Actor* actor : currentWorld->actors)
            if (actor && !actor->removeRequested && actor->name == name) return actor;
        return nullptr;
    }
    static const SinglePlayer::QuestState* quest() {
        for (const SinglePlayer::QuestState& state : getSinglePlayer().quests)
            if (state.name == "eeltraps") return &state;
        return nullptr;
    }

    // Talks to the partner as the player does: the conversation starts, a frame shows it.
    void talkTo(const Actor& partner) {
        session().startConversation(partner.id);
        ASSERT_TRUE(session().inConversation);
        frames();
    }
    // The texts of the replies the conversation window offers now.
    std::vector<std::string> offered() const {
        std::vector<std::string> texts;
        if (!session().inConversation || !session().gui) return texts;
        Actor* partner = currentWorld->getActor(session().conversationPartnerId);
        if (!partner) return texts;
        for (int32_t id : session().gui->replyIds)
            if (const DialogueNode* node = partner->getDialogueNode(id)) texts.push_back(node->text);
        return texts;
    }
    // Chooses the offered reply with its number key, as the player does.
    void choose(const std::string& reply) {
        const std::vector<std::string> texts = offered();
        const auto found = std::find(texts.begin(), texts.end(), reply);
        ASSERT_NE(found, texts.end()) << reply;
        view_->pressKeyForTests(kDigitOne + static_cast<int>(found - texts.begin()));
        frames(2);
    }
    // The left button as the window reports it, for the frame that follows.
    void pressLeft() { view_->leftPressed = view_->leftDown = true; }
    void releaseLeft() {
        view_->leftReleased = true;
        view_->leftDown = false;
    }
    bool messageShown(const std::string& text) const {
        return std::any_of(view_->textMessages.begin(), view_->textMessages.end(),
                           [&](const View::TextMessage& m) { return m.text == text; });
    }

    int32_t savedDayLength_ = 0;
    double savedWorldSize_ = 0.0;
    double savedTiltDefault_ = 0.0;
    std::array<double, 2> savedGravity_{};
    std::array<double, 2> savedTiltRange_{};
    double savedSeeObjectsStart_ = 0.0;
    std::string root_;
    std::string documents_;
    fs::path oldCwd_;
    View* view_ = nullptr;
    std::unique_ptr<GameEngine> engine_;
    bool clockMoves_ = true;
};

TEST_F(DemoHomeTest, TheTitleStartsOnItsMapWithoutAPlayer) {
    makeEngine();
    startSinglePlayerGame(&getSinglePlayer(), -1, "menu.map", 0, false, 0, false, false, 0.0, 0.0);
    ASSERT_NE(currentWorld, nullptr);
    frames(3);
    EXPECT_EQ(player(), nullptr);
    EXPECT_TRUE(session().menuOpen);
    EXPECT_EQ(session().mapName, "menu.map");
    EXPECT_EQ(currentWorld->getMusic(), "tallow_theme");
    // Dusk, candles lit, villagers of the fen on the causeway.
    EXPECT_GE(currentWorld->getTimeOfDay(), 18.0f);
    EXPECT_LE(currentWorld->getTimeOfDay(), 21.0f);
    int villagers = 0, lights = 0;
    for (const Actor* actor : currentWorld->actors) {
        if (!actor) continue;
        if (actor->type == ActorLight) ++lights;
        if (actor->type == ActorBot && actor->side == InfoHandler::getSideIndex("Fenfolk")) ++villagers;
    }
    EXPECT_GE(villagers, 3);
    EXPECT_GE(lights, 3);
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

TEST_F(DemoHomeTest, ANewGameStartsAtTheSpawnPointAndTheFirstArrivalGetsAKnifeAndCoins) {
    // Where the spawn point lies on the map.
    float spawnX = 0.0f, spawnY = 0.0f;
    {
        startWorld(view_, false);
        ASSERT_TRUE(loadWorld(currentWorld, "mainmod/maps/home.map"));
        const Actor* marker = currentWorld->findItemOnGround(item("Markers|Spawn Point"), 0);
        ASSERT_NE(marker, nullptr);
        spawnX = marker->x;
        spawnY = marker->y;
        World::stopWorld();
    }
    // The fenfolk carry a reed knife of their own; the arrival adds one.
    const int32_t knife = item("Weapons|Reed Knife");
    const std::vector<int32_t>& raceWeapons = InfoHandler::getRace(InfoHandler::getRaceIdByName("Fenfolk"), false)->defaultWeaponIds;
    const int32_t ownKnives = static_cast<int32_t>(std::count(raceWeapons.begin(), raceWeapons.end(), knife));

    startNewGame();
    EXPECT_NEAR(player()->x, spawnX, 0.3f);
    EXPECT_NEAR(player()->y, spawnY, 0.3f);
    EXPECT_EQ(player()->countItems(knife), ownKnives + 1);
    EXPECT_EQ(player()->getVariable(VarMoney), 20.0); // coins are money at once

    // Only the first arrival: the EnterMap scripts run again give nothing.
    session().enterMapScriptsPending = 1;
    frames(2);
    EXPECT_EQ(player()->countItems(knife), ownKnives + 1);
    EXPECT_EQ(player()->getVariable(VarMoney), 20.0);
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// Nothing held, nothing moves the player: no force of the content's world pulls it (the fen
// is seen from above), on the start map and on the Eelmarsh. Each map carries its minimap
// picture: the round minimap is uncovered around the player and the map key opens the area
// map.
TEST_F(DemoHomeTest, ThePlayerStandsStillWithNothingHeldAndEachMapShowsItsMinimap) {
    const auto savedKeys = getOptions().keyBindings;
    getOptions().keyBindings[kBindOpenMap] = 'M';
    startNewGame();
    for (const char* map : {"home.map", "eelmarsh.map"}) {
        SCOPED_TRACE(map);
        if (session().mapName != map) {
            startSinglePlayerGame(&session(), InfoHandler::getRaceIdByName("Fenfolk"), map, 0, false, 0, true, false,
                                  0.0, 0.0);
            ASSERT_NE(player(), nullptr);
            frames(3);
        }
        const float x = player()->x, y = player()->y;
        frames(250);  // five seconds
        EXPECT_NEAR(player()->x, x, 0.05f);
        EXPECT_NEAR(player()->y, y, 0.05f);

        ASSERT_NE(session().gui, nullptr);
        EXPECT_TRUE(session().gui->minimapPicture);
        EXPECT_TRUE(session().gui->minimapTarget) << "uncovered around the player";
        EXPECT_EQ(session().areaMapOpen, 0);
        view_->pressKeyForTests('M');
        frames(1);
        EXPECT_EQ(session().areaMapOpen, 1);
        view_->pressKeyForTests('M');
        frames(1);
        EXPECT_EQ(session().areaMapOpen, 0);
    }
    getOptions().keyBindings = savedKeys;
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

TEST_F(DemoHomeTest, TheNoticeOpensItsFile) {
    startNewGame();
    Actor* notice = named("Causeway Notice");
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->hasUseScript());
    notice->activateUseScripts(player());
    frames();
    std::string expected = testsupport::readFile(root_ + "/mainmod/documents/notice.txt");
    expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(session().documentText, expected);
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

TEST_F(DemoHomeTest, TheShedChestDecidesItsBundleOnce) {
    startNewGame();
    Actor* chest = named("Shed Chest");
    ASSERT_NE(chest, nullptr);
    const int32_t chestId = chest->id;
    const int32_t bundle = item("Loot|Shed Bundle");
    ASSERT_FALSE(InfoHandler::getItemType(bundle)->randomItemFromCategory.empty());
    EXPECT_EQ(chest->countItems(bundle), 1); // still a placeholder before the first look

    const auto contents = [&] {
        std::vector<std::pair<int32_t, int32_t>> held;
        for (const InventorySlot& slot : currentWorld->getActor(chestId)->inventory)
            if (slot.count > 0) held.emplace_back(slot.itemTypeId, slot.count);
        return held;
    };
    chest->activateUseScripts(player());
    frames();
    EXPECT_EQ(session().containerId, chestId);
    const auto first = contents();
    ASSERT_FALSE(first.empty());
    for (const auto& [type, count] : first) EXPECT_NE(type, bundle);

    session().closeContainer();
    frames();
    EXPECT_EQ(session().containerId, -1);
    currentWorld->getActor(chestId)->activateUseScripts(player());
    frames();
    EXPECT_EQ(session().containerId, chestId);
    EXPECT_EQ(contents(), first);
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

TEST_F(DemoHomeTest, MarraOffersHerTrapsAndPaysOnlyForTheCatch) {
    startNewGame();
    Actor* marra = named("Marra");
    ASSERT_NE(marra, nullptr);
    EXPECT_EQ(marra->raceId, InfoHandler::getRaceIdByName("Eel Catcher"));
    const int32_t basket = item("Quest|Marra's Eel Basket");
    const std::string traps = "Are the traps still out?";
    const std::string accept = "I'll wade out and empty them for you.";
    const std::string refuse = "Not today, Marra.";
    const std::string handIn = "Here are your baskets, all three, and heavy with it.";

    // Refused: no quest, and the offer stands at the next talk. She makes it when asked
    // about her traps.
    talkTo(*marra);
    ASSERT_NE(session().gui, nullptr);
    const DialogueNode* first = marra->getDialogueNode(session().gui->dialogueNodeId);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text.rfind("Old Marra's Eel Traps", 0), 0u) << first->text;
    std::vector<std::string> replies = offered();
    EXPECT_NE(std::find(replies.begin(), replies.end(), traps), replies.end());
    EXPECT_EQ(std::find(replies.begin(), replies.end(), handIn), replies.end());
    choose(traps);
    replies = offered();
    EXPECT_NE(std::find(replies.begin(), replies.end(), accept), replies.end());
    choose(refuse);
    frames(2);
    EXPECT_EQ(quest(), nullptr);
    if (session().inConversation) session().endConversation();

    // Taken: the quest starts; neither the offer nor the hand-in shows now.
    talkTo(*marra);
    choose(traps);
    choose(accept);
    ASSERT_NE(quest(), nullptr);
    EXPECT_EQ(quest()->state, "start");
    session().endConversation();
    frames();
    talkTo(*marra);
    replies = offered();
    EXPECT_EQ(std::find(replies.begin(), replies.end(), traps), replies.end());
    EXPECT_EQ(std::find(replies.begin(), replies.end(), handIn), replies.end());
    session().endConversation();

    // Two baskets leave the quest where it is; "collected" without all three offers no
    // hand-in either.
    ASSERT_GE(ActorGiveItem(player(), basket, 2, -1, false, false, -1, 2.0, 0.0), 0);
    frames();
    EXPECT_EQ(quest()->state, "start");
    session().setQuestState("eeltraps", "collected", true);
    talkTo(*marra);
    replies = offered();
    EXPECT_EQ(std::find(replies.begin(), replies.end(), handIn), replies.end());
    session().endConversation();
    session().setQuestState("eeltraps", "start", false);

    // The third basket moves the quest to "collected" (the basket's pickup script); then the
    // hand-in is offered, and pays.
    ASSERT_GE(ActorGiveItem(player(), basket, 1, -1, false, false, -1, 1.0, 0.0), 0);
    frames();
    ASSERT_EQ(player()->countItems(basket), 3);
    EXPECT_EQ(quest()->state, "collected");
    const double money = player()->getVariable(VarMoney);
    const double experience = player()->getVariable(VarExperiencePoints);
    const int32_t candles = player()->countItems(item("Misc|Tallow Candle"));
    frames();
    talkTo(*marra);
    choose(handIn);
    frames(2);
    EXPECT_EQ(player()->countItems(basket), 0);
    EXPECT_GT(player()->countItems(item("Misc|Tallow Candle")), candles);
    EXPECT_GT(player()->getVariable(VarMoney), money);
    EXPECT_GT(player()->getVariable(VarExperiencePoints), experience);
    EXPECT_EQ(player()->countItems(item("Weapons|Eel Spear")), 1);
    ASSERT_NE(quest(), nullptr);
    EXPECT_EQ(quest()->state, "done");
    EXPECT_TRUE(quest()->completed);
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

TEST_F(DemoHomeTest, WardenHeskJoinsThePartyAnnounced) {
    startNewGame();
    Actor* hesk = named("Warden Hesk");
    ASSERT_NE(hesk, nullptr);
    EXPECT_EQ(hesk->raceId, InfoHandler::getRaceIdByName("Marsh Warden"));
    ASSERT_NE(hesk->getBrain(), nullptr);
    EXPECT_NE(hesk->getBrain()->leaderId, player()->id);
    talkTo(*hesk);
    choose("Walk the causeway with me.");
    EXPECT_EQ(hesk->getBrain()->leaderId, player()->id);
    EXPECT_TRUE(messageShown("Warden Hesk has joined the party."));
    if (session().inConversation) session().endConversation();
    // A follower is not offered to join again.
    talkTo(*hesk);
    const std::vector<std::string> replies = offered();
    EXPECT_EQ(std::find(replies.begin(), replies.end(), "Walk the causeway with me."), replies.end());
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// "Show me what you have." chosen with the mouse: the reply goes at the press, and the
// release a frame later falls where the reply was, beside the trade window. The trade
// stays open; a click of its own beside the window closes it.
TEST_F(DemoHomeTest, TheChandlersTradeChosenByAClickStaysOpenUntilAClickBesideIt) {
    startNewGame();
    Actor* tobin = named("Tobin the Chandler");
    ASSERT_NE(tobin, nullptr);
    view_->setRecordingClickRegions(true);
    talkTo(*tobin);
    choose("Show me what you have.");
    if (session().conversationPartner >= 0) session().gui->closeTradeWindow();
    frames();
    // The trade reply again, now by the mouse.
    const View::ClickRegion* reply = nullptr;
    for (const View::ClickRegion& region : view_->lastFrameClickRegions())
        if (region.label == "Show me what you have.") reply = &region;
    ASSERT_NE(reply, nullptr);
    view_->setMousePosition((reply->x1 + reply->x2) / 2, (reply->y1 + reply->y2) / 2);
    pressLeft();
    frames();
    ASSERT_EQ(session().conversationPartner, tobin->id);
    releaseLeft();
    frames(2);
    EXPECT_EQ(session().conversationPartner, tobin->id) << "the reply's own release closed the trade";

    pressLeft();
    frames();
    releaseLeft();
    frames();
    EXPECT_EQ(session().conversationPartner, -1);
    view_->setRecordingClickRegions(false);
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// The east gate asks the session for the Eelmarsh by its map name; the change happens at
// the next update.
TEST_F(DemoHomeTest, TheEastGateAsksForTheEelmarsh) {
    startNewGame();
    Actor* gate = named("East Gate");
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(gate->hasUseScript());
    gate->activateUseScripts(player());
    EXPECT_EQ(session().nextMap, "eelmarsh.map");
    EXPECT_EQ(session().nextMapEntryItemType, 0);
    session().nextMap.clear(); // the Eelmarsh is another map's business
}

// The yard's hound, a player beside it: it finds him, turns on him, closes to the reach of
// its jaws and bites.
TEST_F(DemoHomeTest, TheYardsBogHoundStrikesThePlayer) {
    startNewGame();
    Actor* hound = nullptr;
    for (Actor* actor : currentWorld->actors)
        if (actor && actor->type == ActorBot && actor->raceId == InfoHandler::getRaceIdByName("Bog Hound"))
            hound = actor;
    ASSERT_NE(hound, nullptr);
    EXPECT_LT(hound->getMaxHealth(), InfoHandler::getRace(hound->raceId, false)->defaultHealth); // a weak one
    const int32_t houndId = hound->id;
    // Out of its sight at the start: it leaves the new player alone.
    frames(50);
    ASSERT_NE(hound->getBrain(), nullptr);
    EXPECT_NE(hound->getBrain()->getAttackTargetId(), player()->id);

    player()->setPosition(hound->x - 2.5f, hound->y);
    const InventorySlot* jaws = hound->getWieldedWeapon(false);
    ASSERT_NE(jaws, nullptr);
    const float reach = InfoHandler::getItemType(jaws->itemTypeId)->meleeRange;
    const double health = player()->getVariable(VarHealth);
    bool closed = false, struck = false;
    for (int i = 0; i < 600 && !struck; ++i) {
        frames();
        hound = currentWorld->getActor(houndId);
        ASSERT_NE(hound, nullptr);
        closed = closed || (hound->getBrain()->getAttackTargetId() == player()->id &&
                            std::sqrt(hound->distanceSquaredTo(*player())) < reach);
        struck = player()->getVariable(VarHealth) < health;
    }
    EXPECT_TRUE(closed) << "the hound never went for the player";
    EXPECT_TRUE(struck) << "the hound never bit";
}

// The player's race heals on food: bitten by the yard's Bog Hound and the hound slain, the
// player at rest with a new game's food gets the health back within two minutes, bit by bit
// (half a point a second), and eats food for it.
TEST_F(DemoHomeTest, FoodBringsTheHealthBackAfterTheHoundsBites) {
    startNewGame();
    Actor* hound = nullptr;
    for (Actor* actor : currentWorld->actors)
        if (actor && actor->type == ActorBot && actor->raceId == InfoHandler::getRaceIdByName("Bog Hound"))
            hound = actor;
    ASSERT_NE(hound, nullptr);
    const int32_t houndId = hound->id;
    player()->setPosition(hound->x - 2.5f, hound->y);
    const double maxHealth = player()->getMaxHealth();
    // Bitten until a fifth of the health is gone.
    for (int i = 0; i < 3000 && player()->getVariable(VarHealth) > maxHealth * 0.8; ++i) frames();
    const double bitten = player()->getVariable(VarHealth);
    ASSERT_LE(bitten, maxHealth * 0.8) << "the hound never bit hard enough";
    ASSERT_GT(bitten, 0.0);
    hound = currentWorld->getActor(houndId);
    ASSERT_NE(hound, nullptr);
    HealthChange blow;
    blow.amount = 1000.0;
    ActorReduceHealth(*hound, player(), blow);
    const double food = player()->getVariable(VarFood);
    ASSERT_GT(food, 0.0);

    frames(100, 0.1f); // ten seconds: some of it back, not all
    const double afterTen = player()->getVariable(VarHealth);
    EXPECT_GT(afterTen, bitten) << "no health came back";
    EXPECT_LE(afterTen, bitten + 5.0 + 1e-9) << "more than half a point a second";
    EXPECT_LT(afterTen, maxHealth * 0.99);
    frames(1100, 0.1f); // two minutes in all
    EXPECT_GE(player()->getVariable(VarHealth), maxHealth * 0.99);
    EXPECT_LT(player()->getVariable(VarFood), food) << "the healing ate no food";
    EXPECT_GT(player()->getVariable(VarFood), 0.0);
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// The chandler's bow in the player's hand: a click on a hostile bot looses arrows with the
// player's own blow (the race's Strike), each arrow fired is one arrow fewer in the bag, and
// with the last one gone no shot follows. Cases: six arrows and two clicks, two arrows and
// six clicks, one arrow and three clicks.
TEST_F(DemoHomeTest, ABowInThePlayersHandUsesUpAnArrowForEveryShot) {
    struct Case {
        int32_t arrows;
        int clicks;  // each a press on the hound, three seconds apart
    };
    for (const Case& c : {Case{6, 2}, Case{2, 6}, Case{1, 3}}) {
        SCOPED_TRACE(std::to_string(c.arrows) + " arrows");
        seedRandom(20261213);
        ASSERT_NO_FATAL_FAILURE(startHomeAfresh());
        const int32_t bow = item("Weapons|Reed Bow"), arrow = item("Ammo|Reed Arrow");
        ASSERT_GE(ActorGiveItem(player(), bow, 1, -1, false, false, -1, 1.0, 0.0), 0);
        ASSERT_GE(ActorGiveItem(player(), arrow, c.arrows, -1, false, false, -1, c.arrows, 0.0), 0);
        // Taken in hand from the bag, as a click on it in the inventory does.
        ScriptItemsActivateItem(player(), player()->findItemSlot(bow), false, false, true);
        const InventorySlot* held = player()->getWieldedWeapon(false);
        ASSERT_NE(held, nullptr);
        ASSERT_EQ(held->itemTypeId, bow);

        // The yard's hound a few steps east of the player on the open causeway, held in
        // place so every arrow finds it.
        Actor* hound = nullptr;
        for (Actor* actor : currentWorld->actors)
            if (actor && actor->type == ActorBot && actor->raceId == InfoHandler::getRaceIdByName("Bog Hound"))
                hound = actor;
        ASSERT_NE(hound, nullptr);
        const int32_t houndId = hound->id;
        player()->setPosition(-14.0f, 1.0f);
        hound->setPosition(-8.0f, 1.0f);
        hound->setVariable(VarMaxHealthOverride, 1000.0);
        hound->setVariable(VarHealth, 1000.0);

        // The player's arrows in flight; one that was not in flight the frame before is a
        // new shot (a spent arrow's id may be given to the next).
        std::vector<int32_t> flying;
        int32_t fired = 0;
        const auto countShots = [&] {
            std::vector<int32_t> now;
            for (Actor* actor : currentWorld->actors)
                if (actor && actor->firedProjectile && actor->getVariable(VarShooterId) == player()->id) {
                    now.push_back(actor->id);
                    if (std::find(flying.begin(), flying.end(), actor->id) == flying.end()) ++fired;
                }
            flying = now;
        };
        const double health = hound->getVariable(VarHealth);
        for (int click = 0; click < c.clicks; ++click) {
            hound = currentWorld->getActor(houndId);
            ASSERT_NE(hound, nullptr);
            // What a press on a hostile bot gives the player's brain.
            player()->getBrain()->clearTasks();
            player()->getBrain()->addTask(TaskAttackSingleHit, hound, hound->x, hound->y, 0.0f, false);
            for (int i = 0; i < 150; ++i) {
                if (Actor* held = currentWorld->getActor(houndId)) held->setPosition(-8.0f, 1.0f);
                frames();
                countShots();
            }
        }
        hound = currentWorld->getActor(houndId);
        ASSERT_NE(hound, nullptr);
        EXPECT_GE(fired, 1) << "no shot at all";
        EXPECT_LE(fired, c.arrows) << "a shot without an arrow";
        EXPECT_EQ(player()->countItems(arrow), c.arrows - fired) << "each shot takes an arrow from the bag";
        EXPECT_LT(hound->getVariable(VarHealth), health) << "no arrow hit the hound";
    }
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// A hostile bot near the window's right edge, hovered: its red name (and the name's shadow)
// and its health bar stay inside the window and clear of the minimap's corner (the round
// map's frame and its zoom, map and menu buttons), the bar under the name as ever. Cases:
// by the right edge half-way down, and by the right edge at the minimap's height, just left
// of its buttons.
TEST_F(DemoHomeTest, AHoveredEnemysNameAndHealthBarStayInsideTheWindowAndOffTheMinimap) {
    startNewGame();
    view_->setRecordingClickRegions(true);
    Actor* hound = nullptr;
    for (Actor* actor : currentWorld->actors)
        if (actor && actor->type == ActorBot && actor->raceId == InfoHandler::getRaceIdByName("Bog Hound"))
            hound = actor;
    ASSERT_NE(hound, nullptr);
    const int32_t houndId = hound->id;
    const std::string name = hound->getDisplayName(true);
    const float width = static_cast<float>(view_->width()), height = static_cast<float>(view_->height());
    ASSERT_GT(width, 0.0f);
    const float scale = view_->getFontScale();
    struct Case {
        const char* where;
        float fromRight, down;  // the bot's middle: px from the right edge, px from the top
    };
    for (const Case& c : {Case{"half-way down", 6.0f, 0.5f * height},
                          Case{"at the minimap's height", 70.0f * scale, 0.07f * height + 150.0f * scale}}) {
        SCOPED_TRACE(c.where);
        std::vector<guilayout::FrameItem> drawn;
        for (int i = 0; i < 20; ++i) {
            hound = currentWorld->getActor(houndId);
            ASSERT_NE(hound, nullptr);
            const float z = hound->getElevation() + hound->getCenterHeight();
            const vmath::Vector3 at = view_->screenToWorld(width - c.fromRight, c.down, z);
            hound->setPosition(at.x, at.y);
            int mx = 0, my = 0;
            view_->worldToPixel(vmath::Vector3{hound->x, hound->y, z}, mx, my);
            view_->mouseX = mx;
            view_->mouseY = my;
            frames();
            drawn = view_->lastFrameDrawList();
        }
        // The corner the minimap takes, as drawn this frame.
        FerrowsGUI& gui = *session().gui;
        std::vector<guilayout::PixelRect> corner;
        for (const guilayout::FrameItem& item : drawn) {
            const GuiDrawCommand& d = item.command;
            if (d.kind != GuiDrawKind::Image || !d.texture) continue;
            for (GuiTexture part : {GuiTexture::MinimapFrame, GuiTexture::SkillMinus0, GuiTexture::SkillMinus1,
                                    GuiTexture::SkillPlus0, GuiTexture::SkillPlus1, GuiTexture::MapButton0,
                                    GuiTexture::MapButton1, GuiTexture::MenuButton0, GuiTexture::MenuButton1})
                if (d.texture == gui.texture(part))
                    corner.push_back({d.points[0].x * width, (1.0f - d.points[0].y) * height, d.points[3].x * width,
                                      (1.0f - d.points[3].y) * height});
        }
        ASSERT_FALSE(corner.empty()) << "no minimap drawn";
        int labels = 0;
        for (const guilayout::FrameItem& item : drawn) {
            const GuiDrawCommand& d = item.command;
            if (d.kind != GuiDrawKind::Text || d.text != name) continue;
            ++labels;
            const guilayout::PixelRect ink = view_->measureTextForLayout(d).ink;
            ASSERT_GT(ink.width(), 0.0f);
            EXPECT_GE(ink.left, 0.0f);
            EXPECT_LE(ink.right, width) << "the name runs past the window's right edge";
            EXPECT_GE(ink.top, 0.0f);
            EXPECT_LE(ink.bottom, height);
            for (const guilayout::PixelRect& part : corner)
                EXPECT_FALSE(ink.left < part.right && part.left < ink.right && ink.top < part.bottom &&
                             part.top < ink.bottom)
                    << "the name (" << ink.left << ", " << ink.top << ", " << ink.right << ", " << ink.bottom
                    << ") lies over the minimap's corner (" << part.left << ", " << part.top << ", " << part.right
                    << ", " << part.bottom << ")";
        }
        EXPECT_EQ(labels, 2) << "the hovered hound's name and its shadow";

        // The health bar drawn right after the name (its empty picture spans the whole bar;
        // the HUD's own meter shares the picture): inside the window, off the corner, and
        // under the name: centred on it, its middle at least 20 px below the name's.
        std::optional<guilayout::PixelRect> nameInk;
        size_t nameAt = drawn.size();
        for (size_t i = 0; i < drawn.size(); ++i)
            if (drawn[i].command.kind == GuiDrawKind::Text && drawn[i].command.text == name &&
                drawn[i].command.outlineColor == 0xFFFF0000u) {
                nameInk = view_->measureTextForLayout(drawn[i].command).ink;
                nameAt = i;
            }
        ASSERT_TRUE(nameInk);
        int bars = 0;
        for (size_t i = nameAt + 1; i < drawn.size() && bars == 0; ++i) {
            const GuiDrawCommand& d = drawn[i].command;
            if (d.kind != GuiDrawKind::Image || !d.texture || d.texture != currentWorld->healthBarEmpty) continue;
            ++bars;
            const guilayout::PixelRect bar{d.points[0].x * width, (1.0f - d.points[0].y) * height, d.points[3].x * width,
                                           (1.0f - d.points[3].y) * height};
            const std::string where = "the bar (" + std::to_string(bar.left) + ", " + std::to_string(bar.top) + ", " +
                                      std::to_string(bar.right) + ", " + std::to_string(bar.bottom) + ")";
            EXPECT_GE(bar.left, 0.0f) << where;
            EXPECT_LE(bar.right, width) << where;
            EXPECT_GE(bar.top, 0.0f) << where;
            EXPECT_LE(bar.bottom, height) << where;
            for (const guilayout::PixelRect& part : corner)
                EXPECT_FALSE(bar.left < part.right && part.left < bar.right && bar.top < part.bottom &&
                             part.top < bar.bottom)
                    << where << " lies over the minimap's corner (" << part.left << ", " << part.top << ", "
                    << part.right << ", " << part.bottom << ")";
            const float nameMidX = (nameInk->left + nameInk->right) * 0.5f, nameMidY = (nameInk->top + nameInk->bottom) * 0.5f;
            EXPECT_NEAR((bar.left + bar.right) * 0.5f, nameMidX, 3.0f) << where << " is not under the name";
            EXPECT_GE((bar.top + bar.bottom) * 0.5f - nameMidY, 20.0f * scale - 3.0f) << where << " is not under the name";
        }
        EXPECT_EQ(bars, 1) << "the hovered hound's health bar";
    }
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// The hovered hound's name over its health bar keeps its tails: at the smallest, the middle
// and the largest text size, no row of the bar lies on a row where the name's letters or
// their shadow put ink (the tail of the "g" of "Bog Hound" reaching lowest), through the
// game's whole frame.
TEST_F(DemoHomeTest, AHoveredEnemysNameKeepsItsTailsOverItsHealthBarAtEveryTextSize) {
    startNewGame();
    view_->setRecordingClickRegions(true);
    const double savedTextSize = getOptions().fontScale;
    Actor* hound = nullptr;
    for (Actor* actor : currentWorld->actors)
        if (actor && actor->type == ActorBot && actor->raceId == InfoHandler::getRaceIdByName("Bog Hound"))
            hound = actor;
    ASSERT_NE(hound, nullptr);
    const int32_t houndId = hound->id;
    const std::string name = hound->getDisplayName(true);
    ASSERT_EQ(name, "Bog Hound");
    const float width = static_cast<float>(view_->width()), height = static_cast<float>(view_->height());
    for (const double textSize : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE("text size " + std::to_string(textSize));
        getOptions().fontScale = textSize;
        view_->loadFonts();
        std::vector<guilayout::FrameItem> drawn;
        for (int i = 0; i < 20; ++i) {
            hound = currentWorld->getActor(houndId);
            ASSERT_NE(hound, nullptr);
            const float z = hound->getElevation() + hound->getCenterHeight();
            const vmath::Vector3 at = view_->screenToWorld(width * 0.5f, height * 0.6f, z);
            hound->setPosition(at.x, at.y);
            int mx = 0, my = 0;
            view_->worldToPixel(vmath::Vector3{hound->x, hound->y, z}, mx, my);
            view_->mouseX = mx;
            view_->mouseY = my;
            frames();
            drawn = view_->lastFrameDrawList();
        }
        // The rows the name and its shadow put ink on, glyph by glyph as the text is drawn:
        // its line's top half a line above the given middle, each glyph from the baseline.
        int lowestInk = -1, labels = 0;
        size_t nameAt = drawn.size();
        for (size_t i = 0; i < drawn.size(); ++i) {
            const GuiDrawCommand& d = drawn[i].command;
            if (d.kind != GuiDrawKind::Text || d.text != name) continue;
            ++labels;
            if (d.outlineColor == 0xFFFF0000u) nameAt = i;
            const GuiFont& font = view_->fontForTests(d.font);
            const int lineTop = static_cast<int>(height * d.points[0].y) - font.lineHeight / 2;
            for (const char ch : name) {
                const GuiGlyph* g = font.glyph(static_cast<unsigned char>(ch));
                if (g && g->rows > 0) lowestInk = std::max(lowestInk, lineTop + font.ascender - g->top + g->rows - 1);
            }
        }
        ASSERT_EQ(labels, 2) << "the hovered hound's name and its shadow";
        ASSERT_LT(nameAt, drawn.size());
        // The bar drawn right after the name: its empty picture spans it all. Its top edge
        // is snapped to a pixel's middle, so the highest row it may fill is the one at or
        // just above where it was asked to begin.
        int bars = 0;
        for (size_t i = nameAt + 1; i < drawn.size() && bars == 0; ++i) {
            const GuiDrawCommand& d = drawn[i].command;
            if (d.kind != GuiDrawKind::Image || d.texture != currentWorld->healthBarEmpty) continue;
            ++bars;
            const int barTop = static_cast<int>(std::ceil((1.0f - d.points[0].y) * height)) - 1;
            EXPECT_GT(barTop, lowestInk) << "the bar from row " << barTop << " covers the name's tails down to row "
                                         << lowestInk;
        }
        EXPECT_EQ(bars, 1) << "the hovered hound's health bar";
    }
    getOptions().fontScale = savedTextSize;
    view_->loadFonts();
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// The chandler keeps to his stall: a buyer who comes back minutes later finds him beside
// his table, whether the player stays away on the causeway or stands by the stall, and
// when a hound fights the player right beside it.
TEST_F(DemoHomeTest, TheChandlerKeepsToHisStall) {
    struct Case {
        const char* where;
        float playerX, playerY;
        bool houndAtTheStall; // the yard's hound brought over to fight the player there
    };
    for (const Case& c : {Case{"the player stays at the spawn point", -14.0f, 1.0f, false},
                          Case{"the player waits beside the stall", 6.0f, -8.0f, false},
                          Case{"a hound fights the player beside the stall", 6.0f, -8.0f, true}}) {
        SCOPED_TRACE(c.where);
        seedRandom(20261213);
        ASSERT_NO_FATAL_FAILURE(startHomeAfresh());
        const Actor* tobin = named("Tobin the Chandler");
        ASSERT_NE(tobin, nullptr);
        const int32_t tobinId = tobin->id;
        const float stallX = tobin->x, stallY = tobin->y;
        player()->setPosition(c.playerX, c.playerY);
        if (c.houndAtTheStall) {
            Actor* hound = nullptr;
            for (Actor* actor : currentWorld->actors)
                if (actor && actor->type == ActorBot && actor->raceId == InfoHandler::getRaceIdByName("Bog Hound"))
                    hound = actor;
            ASSERT_NE(hound, nullptr);
            hound->setPosition(c.playerX + 3.0f, c.playerY - 2.0f);
        }
        const double health = player()->getVariable(VarHealth);
        double lowest = health; // food heals the player again after a bite
        float farthest = 0.0f;
        for (int second = 0; second < 180; ++second) { // three minutes of the game's time
            frames(10, 0.1f);
            tobin = currentWorld->getActor(tobinId);
            ASSERT_NE(tobin, nullptr);
            farthest = std::max(farthest, std::hypot(tobin->x - stallX, tobin->y - stallY));
            lowest = std::min(lowest, player()->getVariable(VarHealth));
        }
        EXPECT_LT(farthest, 1.5f) << "he strayed from his stall to " << tobin->x << " " << tobin->y;
        if (c.houndAtTheStall) {
            EXPECT_LT(lowest, health) << "the hound never bit";
        }
    }
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// A slain hound drops what the chandler buys; selling it to him pays.
TEST_F(DemoHomeTest, ASlainHoundsDropSellsToTheChandler) {
    startNewGame();
    Actor* hound = nullptr;
    for (Actor* actor : currentWorld->actors)
        if (actor && actor->type == ActorBot && actor->raceId == InfoHandler::getRaceIdByName("Bog Hound"))
            hound = actor;
    ASSERT_NE(hound, nullptr);
    const float houndX = hound->x, houndY = hound->y;
    HealthChange blow;
    blow.amount = 1000.0;
    ActorReduceHealth(*hound, player(), blow);
    frames(2);

    Actor* drop = nullptr;
    for (Actor* actor : currentWorld->getActorsInRadius(ActorGrid::kLayerItems, houndX, houndY, 4.0f, nullptr))
        if (actor->type == ActorItem && !actor->removeRequested) drop = actor;
    ASSERT_NE(drop, nullptr) << "the hound dropped nothing";
    const int32_t dropType = drop->itemTypeId;
    ASSERT_GE(ActorGiveItem(player(), dropType, drop->itemCount, -1, false, false, -1, drop->itemCount, 0.0), 0);
    currentWorld->removeActor(drop);

    Actor* tobin = named("Tobin the Chandler");
    ASSERT_NE(tobin, nullptr);
    talkTo(*tobin);
    choose("Show me what you have.");
    EXPECT_EQ(session().conversationPartner, tobin->id); // the trade window is open
    // His pack and his table: bread and candles on offer.
    frames();
    EXPECT_GT(tobin->countItems(item("Food|Rush Bread")), 0);
    EXPECT_GT(tobin->countItems(item("Misc|Tallow Candle")), 0);

    const double money = player()->getVariable(VarMoney);
    const int32_t held = player()->countItems(dropType);
    session().gui->sellItem(player()->findItemSlot(dropType), 1, *tobin);
    EXPECT_EQ(player()->countItems(dropType), held - 1);
    EXPECT_EQ(tobin->countItems(dropType), 1);
    EXPECT_GT(player()->getVariable(VarMoney), money);
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// The player file as a vector of bytes; empty when it cannot be read.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file with its description (the first text: name, level and the day of the save) made
// empty and the payload length mended, so that files of different days compare.
std::vector<uint8_t> withoutDescription(std::vector<uint8_t> file) {
    constexpr size_t kDescriptionAt = 4 + 1 + 2 + 1; // payload length, version, sub-versions
    uint32_t payload = 0, description = 0;
    if (file.size() < kDescriptionAt + 4) return {};
    std::memcpy(&payload, file.data(), 4);
    std::memcpy(&description, file.data() + kDescriptionAt, 4);
    if (description > file.size() - kDescriptionAt - 4 || description > payload) return {};
    file.erase(file.begin() + kDescriptionAt + 4, file.begin() + kDescriptionAt + 4 + description);
    payload -= description;
    description = 0;
    std::memcpy(file.data(), &payload, 4);
    std::memcpy(file.data() + kDescriptionAt, &description, 4);
    return file;
}

// The first offset at which two files differ, or the shorter length.
size_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return i;
    return n;
}

const std::string kHomePlayerFile = std::string(TALLOWFEN_SOURCE_DIR) + "/tests/singleplayer/fixtures/home_player.dat";

// Compares with the committed player file; on a difference the bytes written are left in
// the folder the tests run in for a look (and, after a deliberate format change, to be
// committed).
void expectCommittedPlayerFile(const std::vector<uint8_t>& written, const fs::path& folder, const char* what) {
    const std::vector<uint8_t> committed = fileBytes(kHomePlayerFile);
    if (written == committed) return;
    const fs::path actual = folder / "home_player.written.dat";
    std::ofstream(actual, std::ios::binary)
        .write(reinterpret_cast<const char*>(written.data()), std::streamsize(written.size()));
    ADD_FAILURE() << what << ": " << written.size() << " bytes written, " << committed.size() << " committed in "
                  << kHomePlayerFile << "; first difference at byte " << firstDifference(written, committed)
                  << "; the written file is " << actual.string();
}

// The start map's game keeps its player file byte for byte: a game with a quest taken, an
// item bought, flags, a marker, an area, an effect, a caption and a moved camera writes the
// committed file (but for the description, which holds the day), and the file's reader and
// writer give the same bytes back.
TEST_F(DemoHomeTest, TheStartMapsPlayerFileKeepsItsBytes) {
    constexpr uint32_t kHeldTick = 1000000u; // the play time counts no wall clock
    holdStillTick(kHeldTick);
    startNewGame();
    Actor* marra = named("Marra");
    ASSERT_NE(marra, nullptr);
    talkTo(*marra);
    choose("Are the traps still out?");
    choose("I'll wade out and empty them for you.");
    ASSERT_NE(quest(), nullptr);
    if (session().inConversation) session().endConversation();
    Actor* tobin = named("Tobin the Chandler");
    ASSERT_NE(tobin, nullptr);
    talkTo(*tobin);
    choose("Show me what you have.");
    ASSERT_EQ(session().conversationPartner, tobin->id);
    frames();
    player()->setVariable(VarMoney, 100.0);
    const int32_t bread = item("Misc|Tallow Candle");
    // Bought: the bread into the bag, the coins to the chandler.
    ASSERT_GE(ActorGiveItem(player(), bread, 1, -1, false, false, -1, 1.0, 0.0), 0);
    player()->setVariable(VarMoney, 96.0);
    ASSERT_EQ(player()->countItems(bread), 1);
    session().gui->closeTradeWindow();
    if (session().inConversation) session().endConversation();
    frames(2);

    SinglePlayer& s = session();
    s.setGlobalFlag("ferry", 2.5);
    s.addMapMarker("Old Jetty", true, 3.0, 4.0);
    s.openArea("village");
    s.addStatusEffect("warm", "Warm", "warm.png", 30.0f, "by the fire", false);
    s.markUniqueItemFound(bread);
    s.topCaption = "Chapter one";
    s.cameraZoom = -2.0;
    s.cameraTilt = 0.25f;
    s.cameraSpeed = 1.5f;
    s.timedSaveTimer = 12.5;
    s.highlightToggled = 1;
    s.playTimeStored = 321.0;
    s.playTimeClockStart = kHeldTick;
    player()->setPosition(1.5f, -2.5f);

    const std::string path = root_ + "/home_player.dat";
    ASSERT_TRUE(SavePlayerData(&s, path));
    const std::vector<uint8_t> written = withoutDescription(fileBytes(path));
    ASSERT_FALSE(written.empty());
    expectCommittedPlayerFile(written, oldCwd_, "the played game");

    // The committed file read and written again by the file's own reader and writer.
    const std::vector<uint8_t> committed = fileBytes(kHomePlayerFile);
    const uint8_t* payload = nullptr;
    size_t length = 0;
    ASSERT_TRUE(playerfile::splitPlayerFile(committed, payload, length)) << kHomePlayerFile;
    playerfile::PlayerFileData parsed;
    ASSERT_EQ(playerfile::readPlayerFilePayload(payload, length, parsed), playerfile::ReadResult::Done);
    expectCommittedPlayerFile(playerfile::playerFileBytes(parsed), oldCwd_, "the committed file read and written");
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// A player file parsed whole; empty (version 0) when it does not read.
playerfile::PlayerFileData parsedPlayerFile(const std::vector<uint8_t>& file) {
    playerfile::PlayerFileData data;
    const uint8_t* payload = nullptr;
    size_t length = 0;
    if (!playerfile::splitPlayerFile(file, payload, length) ||
        playerfile::readPlayerFilePayload(payload, length, data) != playerfile::ReadResult::Done)
        data.version = 0;
    return data;
}

// The committed file loaded from a slot as the player loads a game, then written again:
// the same bytes but for the remembered melee weapon. The fenfolk's own reed knife is
// wielded while the character is made, before it is the player, so the played game
// remembers no weapon; the load wields the knife again as the player, and a wield by the
// player always remembers its weapon. A second load and save changes nothing more, and the
// inventory keeps the slots the file held.
TEST_F(DemoHomeTest, TheStartMapsPlayerFileComesBackWholeThroughALoadedSlot) {
    constexpr uint32_t kHeldTick = 1000000u; // the play time counts no wall clock
    constexpr int32_t kSlot = 3;
    holdStillTick(kHeldTick);
    makeEngine();
    const std::vector<uint8_t> committed = fileBytes(kHomePlayerFile);
    const playerfile::PlayerFileData before = parsedPlayerFile(committed);
    ASSERT_EQ(before.version, playerfile::kPlayerFileVersion) << kHomePlayerFile;
    ASSERT_EQ(before.rememberedMeleeWeapon, 0);

    // Loads the file from the slot, then writes the running game's player file.
    const auto loadedAndSaved = [&](const std::vector<uint8_t>& file, const char* round) {
        const std::string slotFolder = getSaveSlotFolder(kSlot);
        fs::create_directories(slotFolder);
        std::ofstream(slotFolder + "player.dat", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        EXPECT_TRUE(LoadGame(&session(), kSlot)) << round;
        EXPECT_NE(player(), nullptr) << round;
        if (player()) {
            EXPECT_EQ(player()->inventory.size(), before.inventory.size()) << round;
        }
        const std::string path = root_ + "/resaved.dat";
        EXPECT_TRUE(SavePlayerData(&session(), path)) << round;
        return withoutDescription(fileBytes(path));
    };

    const std::vector<uint8_t> once = loadedAndSaved(committed, "the first load");
    playerfile::PlayerFileData after = parsedPlayerFile(once);
    ASSERT_EQ(after.version, playerfile::kPlayerFileVersion);
    EXPECT_EQ(after.rememberedMeleeWeapon, item("Weapons|Reed Knife"));
    after.rememberedMeleeWeapon = before.rememberedMeleeWeapon;
    expectCommittedPlayerFile(playerfile::playerFileBytes(after), oldCwd_, "the committed file loaded and saved");

    const std::vector<uint8_t> twice = loadedAndSaved(once, "the second load");
    EXPECT_EQ(twice.size(), once.size());
    EXPECT_TRUE(twice == once) << "first difference at byte " << firstDifference(twice, once);
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// Equal values; a fixed-size array element by element.
template <typename T>
bool same(const T& a, const T& b) {
    return a == b;
}
template <typename T, size_t N>
bool same(const T (&a)[N], const T (&b)[N]) {
    return std::equal(a, a + N, b);
}

// The names of a group's fields that differ. The group's own comparison decides; the names
// only make its failure readable (a field missing here shows as "a field not named here").
template <typename Group>
struct NamedField {
    const char* name;
    bool (*equal)(const Group&, const Group&);
};
#define TALLOWFEN_NAMED_FIELD(Group, field) \
    NamedField<Group> { #field, [](const Group& a, const Group& b) { return same(a.field, b.field); } }

template <typename Group>
std::string differingFields(const Group& a, const Group& b, const std::vector<NamedField<Group>>& names) {
    std::string text;
    for (const NamedField<Group>& field : names)
        if (!field.equal(a, b)) text += std::string(text.empty() ? "" : ", ") + field.name;
    return text.empty() ? "a field not named here" : text;
}

#define F(field) TALLOWFEN_NAMED_FIELD(SessionStartChoice, field)
const std::vector<NamedField<SessionStartChoice>> kStartChoiceFields = {
    F(startedFromEditor), F(testPlay), F(menuOpen), F(enterMapScriptsPending)};
#undef F
#define F(field) TALLOWFEN_NAMED_FIELD(SessionNewGameState, field)
const std::vector<NamedField<SessionNewGameState>> kNewGameFields = {
    F(showDebugInfo), F(pressedActorId), F(soundUpdateTimer), F(logbookOpen), F(inventoryOpen),
    F(inConversation), F(playerId), F(inputDisabledBeforeMenu), F(conversationPartnerId), F(partnerActorId),
    F(useTargetIcon), F(tutorialItemType), F(useTargetId), F(worldDragItemId), F(dragJoint),
    F(targetSelectionState), F(selectedTargetId), F(containerId), F(levelUpWindowOpen), F(combatZoom),
    F(levelUpDelay), F(combatPaused), F(playerDead), F(fadeTarget), F(fadeDuration), F(fadeTimeLeft),
    F(fadeOpacity), F(fadeColour), F(fadeHoldTime), F(fadeText), F(cameraOffsetX), F(cameraOffsetY),
    F(lastRevealX), F(lastRevealY), F(combatMusicTimer), F(areaMapOpen), F(worldMapOpen),
    F(timedSaveAnnounced), F(giveItemPickerOpen), F(lowHealthPauseDone), F(playTimeClockStart),
    F(flashActorId), F(timeScale), F(timeScaleTimeLeft), F(menuResetPending), F(dialogueAnimationsOff),
    F(cameraTiltCurrent), F(mapCopyName)};
#undef F
#define F(field) TALLOWFEN_NAMED_FIELD(SessionSavedState, field)
const std::vector<NamedField<SessionSavedState>> kSavedFields = {
    F(cameraSpeed), F(cameraSpeedUnlimited), F(cameraHeightOverride), F(levelUpFlag), F(quests), F(mapName),
    F(talents), F(topCaption), F(cameraActorId), F(uniqueItemsFound), F(minimapVisible), F(minimapRevealOn),
    F(openedAreas), F(difficulty), F(playTimeStored), F(cameraZoom), F(timedSaveTimer), F(mapMarkers),
    F(travelAllowed), F(rememberedMeleeWeapon), F(rememberedRangedWeapon), F(statusEffects),
    F(highlightToggled), F(cameraTilt), F(globalFlags)};
#undef F
#undef TALLOWFEN_NAMED_FIELD

// The groups a start resets, as they stand.
struct ResetGroups {
    SessionStartChoice choice;
    SessionNewGameState newGame;
    SessionSavedState saved;
};
ResetGroups resetGroups(const SinglePlayer& s) { return ResetGroups{s, s, s}; }

// A new game after a played one starts as in a fresh program: a game with a quest taken,
// an item bought, the camera moved, windows open, a fade, flags, a marker, an effect and a
// map change, then a new game as the menu starts one (the old game ended first), leaves
// every group that a start resets equal to a fresh program's first game.
TEST_F(DemoHomeTest, ANewGameAfterAPlayedOneStartsAsInAFreshProgram) {
    holdStillTick(1000000u);
    SinglePlayer& s = session();
    const int32_t fenfolk = InfoHandler::getRaceIdByName("Fenfolk");
    makeEngine();
    auto newGame = [&] {
        s.endGame();
        startSinglePlayerGame(&s, fenfolk, "home.map", 0, false, 0, true, false, 0.0, 0.0);
        ASSERT_NE(currentWorld, nullptr);
        ASSERT_NE(player(), nullptr);
    };
    newGame();
    const ResetGroups fresh = resetGroups(s);
    engine_->singlePlayerOn = true;
    frames(3);

    Actor* marra = named("Marra");
    ASSERT_NE(marra, nullptr);
    talkTo(*marra);
    choose("Are the traps still out?");
    choose("I'll wade out and empty them for you.");
    ASSERT_NE(quest(), nullptr);
    if (s.inConversation) s.endConversation();
    Actor* tobin = named("Tobin the Chandler");
    ASSERT_NE(tobin, nullptr);
    talkTo(*tobin);
    choose("Show me what you have.");
    ASSERT_EQ(s.conversationPartner, tobin->id);
    frames();
    player()->setVariable(VarMoney, 100.0);
    const int32_t bread = item("Misc|Tallow Candle");
    // Bought: the bread into the bag, the coins to the chandler.
    ASSERT_GE(ActorGiveItem(player(), bread, 1, -1, false, false, -1, 1.0, 0.0), 0);
    player()->setVariable(VarMoney, 96.0);
    ASSERT_EQ(player()->countItems(bread), 1);
    s.gui->closeTradeWindow();
    if (s.inConversation) s.endConversation();
    s.cameraZoom = 6.0;
    s.cameraTilt = 0.4f;
    frames(5);
    s.ToggleInventory();
    s.setLogbookOpen();
    s.showWorldMap(true);
    s.areaMapOpen = 1;
    s.fadeScreen(1.0f, 0xFF204080u, 0.5, "Night falls");
    s.setGlobalFlag("ferry", 2.5);
    s.addMapMarker("Old Jetty", true, 3.0, 4.0);
    s.addStatusEffect("warm", "Warm", "warm.png", 30.0f, "", false);
    s.markUniqueItemFound(bread);
    s.startTimeScale(0.5, 10.0f, true, "Slowly");
    frames(2);
    startSinglePlayerGame(&s, fenfolk, "eelmarsh.map", 0, false, 1, true, false, 0.0, 0.0);
    ASSERT_EQ(s.mapName, "eelmarsh.map");
    frames(3);
    ASSERT_FALSE(s.quests.empty()) << "the map change kept the game";

    newGame();
    const ResetGroups again = resetGroups(s);
    EXPECT_TRUE(again.choice == fresh.choice) << differingFields(again.choice, fresh.choice, kStartChoiceFields);
    EXPECT_TRUE(again.newGame == fresh.newGame) << differingFields(again.newGame, fresh.newGame, kNewGameFields);
    EXPECT_TRUE(again.saved == fresh.saved) << differingFields(again.saved, fresh.saved, kSavedFields);
}

} // namespace
} // namespace demohome
