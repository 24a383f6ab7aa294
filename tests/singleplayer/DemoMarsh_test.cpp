// The Eelmarsh played headless on the shipped main content (its definitions, scripts and
// maps, the real script catalogue), through the engine's whole frame with a fixed seed and
// fixed steps: the Mireling archers shoot a player who stands among them and the Bog Hounds
// strike one who walks into their lair; Marra's third basket taken from the ground moves
// her quest to "collected" (only once she has asked); travel on the world map reaches the
// Eelmarsh and its west gate brings the player back to Tallowfen as it was left (without a
// second copy of the player); Warden Hesk, once he has joined, keeps his id in each map
// through Tallowfen's east gate and back; Marra's quest runs from her first line to the
// reward across both maps; the far places start their quests and see them done; every place
// of the world map is on it once visited, and a waymark's world map leads home; and on
// every map a player walks, the walk keys against its edges never take the player off the
// drawn floor; a player with a bow told to attack shoots a creature within its sight
// and stands, keeping the attack, while it is farther off; and Sedge Hollow's waymark,
// clicked once with Warden Hesk between it and the player, is walked to and used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "actor/Inventory.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "combat/ScriptItems.h"
#include "content/ItemType.h"
#include "content/LoadInfo.h"
#include "content/MainMapLocation.h"
#include "content/ObjectCache.h"
#include "content/ParticleType.h"
#include "content/Quest.h"
#include "content/Side.h"
#include "content/Skill.h"
#include "content/SoundScape.h"
#include "content/Terrain.h"
#include "content/Race.h"
#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/RandomGenerator.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/gl/GlWindow.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptTextForm.h"
#include "singleplayer/SessionStartFixture.h"
#include "singleplayer/SinglePlayer.h"
#include "gui/FerrowsGUI.h"
#include "support/EngineOnFixtureView.h"
#include "support/SessionHelpers.h"
#include "terrain/FloorSceneNode.h"

namespace demomarsh {
namespace {

using namespace sessionstarttest;

constexpr float kStep = 0.02f;
constexpr const char* kBasket = "Quest|Marra's Eel Basket";

class DemoMarshTest : public SessionStartFixture {
protected:
    void SetUp() override {
        SessionStartFixture::SetUp();
        // The shipped content in place of the fixture's small mod.
        fs::copy(fs::path(TALLOWFEN_SOURCE_DIR) / "mainmod", fs::path(root_) / "mainmod",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        getModConfig().buildFileIndex();
        const std::string exeFolder = getModConfig().exeFolder;
        getModConfig().exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
        getScriptDefinitions().load();
        getModConfig().exeFolder = exeFolder;
        installScriptCatalogue();
        reportedErrors().clear();
        errorhooks::setErrorBoxHandler([](const std::string& message) { reportedErrors().push_back(message); });
        load_info();
        // The engine whose frame the test runs; it draws into the fixture's view.
        engine_ = testsupport::makeEngineOnFixtureView();
        answer = [](const std::string&, const std::string&, bool okOnly) { return okOnly; };
    }

    void TearDown() override {
        World::stopWorld();
        // The loaded content lets go of the view's textures before the view goes.
        for (Terrain& terrain : terrains) terrain.releaseTextures();
        terrains.clear();
        terrainSets.clear();
        particleTypeTable.clear();
        skillTable.clear();
        clearPreloadedModels();
        sideTable.clear();
        questTable.clear();
        soundScapeTable.clear();
        mainMapLocationTable.clear();
        testsupport::endEngineOnFixtureView(engine_);
        clearScriptHandlers();
        getScriptDefinitions().load();
        errorhooks::setErrorBoxHandler(nullptr);
        reportedErrors().clear();
        SessionStartFixture::TearDown();
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
    }

    static std::vector<std::string>& reportedErrors() {
        static std::vector<std::string> messages;
        return messages;
    }

    // A new game of a Fenfolk player on the map, running.
    void play(const std::string& map) {
        seedRandom(20261213);
        start(map, InfoHandler::getRaceIdByName("Fenfolk"));
        ASSERT_NE(currentWorld, nullptr);
        engine_->singlePlayerOn = true;
        ASSERT_NE(player(), nullptr);
        frames(3); // the first frame after a start waits
    }

    void frames(int count = 1) {
        for (int i = 0; i < count; ++i) {
            engine_->frame(step_);
            view_->endInputFrame();
        }
    }
    // Frames until the test holds, at most `limit`; the frames it took, or -1.
    int framesUntil(int limit, const std::function<bool()>& done) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return i;
            frames();
        }
        return done() ? limit : -1;
    }

    static SinglePlayer& session() { return getSinglePlayer(); }
    static Actor* player() { return session().getPlayer(); }

    static std::vector<Actor*> botsOf(const std::string& race) {
        std::vector<Actor*> found;
        const int32_t raceId = InfoHandler::getRaceIdByName(race);
        for (Actor* actor : currentWorld->actors)
            if (actor && actor->type == ActorBot && actor->raceId == raceId && actor != player() &&
                !actor->removeRequested)
                found.push_back(actor);
        return found;
    }
    static std::vector<Actor*> groundItems(const std::string& section) {
        std::vector<Actor*> found;
        const int32_t id = InfoHandler::getItemTypeIdByName(section);
        for (Actor* actor : currentWorld->actors)
            if (actor && actor->type == ActorItem && actor->itemTypeId == id && !actor->removeRequested &&
                actor->ownerId < 0)
                found.push_back(actor);
        return found;
    }
    static std::string questState(const std::string& id) {
        for (const SinglePlayer::QuestState& quest : session().quests)
            if (quest.name == id) return quest.state;
        return "(none)";
    }

    // The mouse over a world point, as the window reports it.
    void mouseOver(const Actor& actor) {
        const ScreenPoint p = view_->worldToScreen(vmath::Vector3{static_cast<float>(actor.getNodeX()),
                                                                  static_cast<float>(actor.getNodeY()),
                                                                  static_cast<float>(actor.nodeZ)});
        view_->setMousePosition(static_cast<int>(p.x * static_cast<float>(view_->width())),
                                static_cast<int>(p.y * static_cast<float>(view_->height())));
    }
    void click() {
        view_->leftPressed = view_->leftDown = true;
        view_->pressX = view_->mouseX;
        view_->pressY = view_->mouseY;
        frames();
        view_->leftReleased = true;
        view_->leftDown = false;
        frames();
    }
    // The player steps beside the item and clicks it, as a player takes it from the bank.
    void takeFromTheGround(Actor& item) {
        const int32_t itemId = item.id;
        player()->setPosition(item.x - 1.5f, item.y);
        session().focusX = item.x - 1.5f;
        session().focusY = item.y;
        frames(5);
        Actor* target = currentWorld->getActor(itemId);
        ASSERT_NE(target, nullptr);
        mouseOver(*target);
        frames();
        ASSERT_EQ(session().hoveredActorId, itemId)
            << "player at " << player()->x << ", " << player()->y << "; item at " << target->x << ", " << target->y
            << "; mouse " << view_->mouseX << ", " << view_->mouseY << " of " << view_->width() << " x "
            << view_->height();
        click();
        frames(3);
    }

    static Actor* named(const std::string& name) {
        for (Actor* actor : currentWorld->actors)
            if (actor && !actor->removeRequested && actor->name == name) return actor;
        return nullptr;
    }
    // The player walks up to the gate and uses it; the map changes on a coming frame.
    void throughTheGate(const std::string& gateName, const std::string& nextMap) {
        Actor* gate = named(gateName);
        ASSERT_NE(gate, nullptr) << gateName;
        player()->setPosition(gate->x - 1.0f, gate->y - 1.0f);
        session().focusX = gate->x;
        session().focusY = gate->y;
        frames(2);
        named(gateName)->activateUseScripts(player());
        ASSERT_GE(framesUntil(20, [&] { return session().mapName == nextMap; }), 0) << "still on " << session().mapName;
        frames(3);
        ASSERT_NE(player(), nullptr);
    }
    // A conversation as the player holds it: started with the partner, replies chosen
    // with their number keys among those the window offers.
    void talkTo(const std::string& partner) {
        Actor* actor = named(partner);
        ASSERT_NE(actor, nullptr) << partner;
        session().startConversation(actor->id);
        ASSERT_TRUE(session().inConversation);
        frames();
    }
    std::vector<std::string> offered() const {
        std::vector<std::string> texts;
        if (!session().inConversation || !session().gui) return texts;
        const Actor* partner = currentWorld->getActor(session().conversationPartnerId);
        if (!partner) return texts;
        for (int32_t id : session().gui->replyIds)
            for (const DialogueNode& node : partner->dialogue)
                if (node.id == id) texts.push_back(node.text);
        return texts;
    }
    void choose(const std::string& reply) {
        const std::vector<std::string> texts = offered();
        const auto found = std::find(texts.begin(), texts.end(), reply);
        ASSERT_NE(found, texts.end()) << reply;
        view_->pressKeyForTests('1' + static_cast<int>(found - texts.begin()));
        frames(2);
    }
    // The last line the partner of the running conversation said.
    std::string partnerLine() const {
        const Actor* partner = currentWorld->getActor(session().conversationPartnerId);
        if (!partner || partner->conversationLog.empty()) return std::string();
        return partner->conversationLog.back().text;
    }
    void endTalk() {
        if (session().inConversation) session().endConversation();
        frames(2);
    }

    std::unique_ptr<GameEngine> engine_;
    float step_ = kStep; // the seconds of each frame
};

TEST_F(DemoMarshTest, MirelingArchersShootAPlayerAmongThemAndBogHoundsStrike) {
    play("eelmarsh.map");
    const std::vector<Actor*> archers = botsOf("Mireling");
    ASSERT_EQ(archers.size(), 2u);
    std::set<int32_t> archerIds;
    for (const Actor* archer : archers) archerIds.insert(archer->id);
    // The two packs on their side, and the two encounter markers turned into hounds or
    // toads of the side the encounters put their bots on.
    int32_t packHounds = 0, encounters = 0;
    for (Actor* actor : currentWorld->actors) {
        if (!actor || actor->type != ActorBot || actor == player()) continue;
        if (actor->encounterSpawn) {
            ++encounters;
            EXPECT_EQ(actor->side, InfoHandler::getSideIndex("Evildoers"));
            EXPECT_TRUE(actor->raceId == InfoHandler::getRaceIdByName("Bog Hound") ||
                        actor->raceId == InfoHandler::getRaceIdByName("Mire Toad"))
                << actor->raceId;
        } else if (actor->raceId == InfoHandler::getRaceIdByName("Bog Hound")) {
            ++packHounds;
            EXPECT_EQ(actor->side, InfoHandler::getSideIndex("Bog Beasts"));
        }
    }
    EXPECT_EQ(packHounds, 4);
    EXPECT_EQ(encounters, 2);

    struct Ambush {
        const char* name;
        float x, y;           // where the player stands
        bool byArrows;        // an archer's arrow must have flown
    };
    // Among the archers by their fire; in the hounds' lair by the first trap (beyond the
    // archers' sight).
    for (const Ambush& ambush : {Ambush{"archers' camp", 26.0f, -28.5f, true},
                                 Ambush{"hounds' lair", -4.0f, -13.0f, false}}) {
        SCOPED_TRACE(ambush.name);
        Actor* you = player();
        you->setPosition(ambush.x, ambush.y);
        you->setVariable(VarHealth, 50.0);
        session().focusX = ambush.x;
        session().focusY = ambush.y;
        // Arrows of an earlier ambush (lying about as props) are not this one's.
        std::set<int32_t> earlierArrows;
        for (const Actor* actor : currentWorld->actors)
            if (actor && actor->firedProjectile) earlierArrows.insert(actor->id);
        std::set<int32_t> shooters;
        bool houndClose = false;
        const int took = framesUntil(600, [&] {
            for (Actor* actor : currentWorld->actors)
                if (actor && actor->firedProjectile && !earlierArrows.count(actor->id))
                    shooters.insert(static_cast<int32_t>(actor->getVariable(VarShooterId)));
            Actor* p = player();
            for (Actor* hound : botsOf("Bog Hound"))
                if (std::hypot(hound->x - p->x, hound->y - p->y) < 2.0f) houndClose = true;
            return p->getVariable(VarHealth) < 50.0;
        });
        ASSERT_GE(took, 0) << "nobody harmed the player";
        if (ambush.byArrows) {
            bool archerShot = false;
            for (int32_t id : shooters) archerShot = archerShot || archerIds.count(id) > 0;
            EXPECT_TRUE(archerShot);
        } else {
            EXPECT_TRUE(houndClose);
            for (int32_t id : shooters) EXPECT_EQ(archerIds.count(id), 0u) << "an arrow reached the lair";
        }
    }
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}

TEST_F(DemoMarshTest, TheThirdBasketTakenMovesMarrasQuestToCollectedOnceSheAsked) {
    struct Case {
        const char* name;
        bool asked; // Marra gave the quest before the baskets were taken
        const char* afterTwo;
        const char* afterThree;
    };
    for (const Case& c : {Case{"asked first", true, "start", "collected"},
                          Case{"not asked", false, "(none)", "(none)"}}) {
        SCOPED_TRACE(c.name);
        play("eelmarsh.map");
        session().quests.clear();
        if (c.asked) session().setQuestState("eeltraps", "start", false);
        std::vector<Actor*> baskets = groundItems(kBasket);
        ASSERT_EQ(baskets.size(), 3u);
        std::vector<int32_t> ids;
        for (Actor* basket : baskets) ids.push_back(basket->id);
        const int32_t basketType = InfoHandler::getItemTypeIdByName(kBasket);
        for (size_t i = 0; i < ids.size(); ++i) {
            Actor* basket = currentWorld->getActor(ids[i]);
            ASSERT_NE(basket, nullptr);
            takeFromTheGround(*basket);
            EXPECT_EQ(player()->countItems(basketType), static_cast<int32_t>(i + 1));
            if (i == 1) {
                EXPECT_EQ(questState("eeltraps"), c.afterTwo);
            }
        }
        EXPECT_EQ(questState("eeltraps"), c.afterThree);
        EXPECT_TRUE(groundItems(kBasket).empty());
        World::stopWorld();
        testsupport::freshSession();
        getSinglePlayer().loadHudIcons();
    }
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}

TEST_F(DemoMarshTest, WorldMapTravelReachesTheEelmarshAndTheWestGateBringsTallowfenBackAsLeft) {
    play("home.map");
    ASSERT_EQ(session().mapName, "home.map");
    // Something of the player's left in Tallowfen, and what stood there.
    const int32_t brick = InfoHandler::getItemTypeIdByName("Misc|Peat Brick");
    Actor* left = currentWorld->createItemOnGround(brick, 1, 1.0, player()->x + 2.0, player()->y + 1.0, 0.0);
    ASSERT_NE(left, nullptr);
    const int32_t leftId = left->id;
    const float leftX = left->x, leftY = left->y;
    std::set<std::tuple<int32_t, int32_t, std::string>> homeActors;
    for (const Actor* actor : currentWorld->actors)
        if (actor && actor != player()) homeActors.insert({actor->id, actor->type, actor->name});

    // The world map's travel to the landing: its location's map, no entry item.
    const MainMapLocation* landing = InfoHandler::getMainMapLocation("Eelmarsh Landing");
    ASSERT_NE(landing, nullptr);
    session().requestMapChange(landing->map, -1, true, false);
    frames(3);
    ASSERT_EQ(session().mapName, "eelmarsh.map");
    ASSERT_NE(player(), nullptr);
    // The player stands on the landing's spawn point by the west gate, and the map opened
    // its place on the world map.
    EXPECT_NEAR(player()->x, -38.0f, 0.01f);
    EXPECT_NEAR(player()->y, 0.0f, 0.01f);
    ASSERT_FALSE(groundItems(kBasket).empty());
    frames(5);
    EXPECT_TRUE(std::any_of(session().openedAreas.begin(), session().openedAreas.end(),
                            [](const SinglePlayer::OpenedArea& area) { return area.name == "Eelmarsh Landing"; }));

    // Walking up to the west gate takes the player home.
    player()->setPosition(-43.5f, 0.0f);
    ASSERT_GE(framesUntil(200, [] { return session().mapName == "home.map"; }), 0);
    frames(3);
    ASSERT_NE(player(), nullptr);
    const Actor* kept = currentWorld->getActor(leftId);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->itemTypeId, brick);
    EXPECT_EQ(kept->x, leftX);
    EXPECT_EQ(kept->y, leftY);
    std::set<std::tuple<int32_t, int32_t, std::string>> back;
    for (const Actor* actor : currentWorld->actors)
        if (actor && actor != player() && !actor->removeRequested) back.insert({actor->id, actor->type, actor->name});
    EXPECT_EQ(back, homeActors);
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}

TEST_F(DemoMarshTest, WardenHeskKeepsHisIdsThroughTheEastGateTheEelmarshAndBack) {
    play("home.map");
    Actor* hesk = named("Warden Hesk");
    ASSERT_NE(hesk, nullptr);
    const int32_t homeId = hesk->id;
    const int32_t key = hesk->key;
    talkTo("Warden Hesk");
    choose("Walk the causeway with me.");
    endTalk();
    ASSERT_NE(named("Warden Hesk"), nullptr);
    ASSERT_EQ(named("Warden Hesk")->aiBrain->leaderId, player()->id);

    // Each map keeps its own id for him: the one he had at home, the one the landing gave
    // him on his first visit.
    int32_t marshId = -1;
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        throughTheGate("East Gate", "eelmarsh.map");
        Actor* inMarsh = named("Warden Hesk");
        ASSERT_NE(inMarsh, nullptr);
        EXPECT_EQ(inMarsh->key, key);
        EXPECT_EQ(inMarsh->aiBrain->leaderId, player()->id);
        EXPECT_LT(std::hypot(inMarsh->x - player()->x, inMarsh->y - player()->y), 3.0f); // at the player's side
        if (visit == 0) marshId = inMarsh->id;
        EXPECT_EQ(inMarsh->id, marshId);
        EXPECT_EQ(currentWorld->getReservedActorId(key), marshId);

        throughTheGate("West Gate", "home.map");
        Actor* atHome = named("Warden Hesk");
        ASSERT_NE(atHome, nullptr);
        EXPECT_EQ(atHome->id, homeId);
        EXPECT_EQ(atHome->key, key);
        EXPECT_EQ(atHome->aiBrain->leaderId, player()->id);
        // One of him, wherever he goes.
        int32_t wardens = 0;
        for (const Actor* actor : currentWorld->actors)
            if (actor && !actor->removeRequested && actor->name == "Warden Hesk") ++wardens;
        EXPECT_EQ(wardens, 1);
    }
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}

TEST_F(DemoMarshTest, MarrasQuestFromHerFirstLineToTheReward) {
    play("home.map");
    const int32_t basket = InfoHandler::getItemTypeIdByName(kBasket);
    const int32_t candle = InfoHandler::getItemTypeIdByName("Misc|Tallow Candle");
    const int32_t spear = InfoHandler::getItemTypeIdByName("Weapons|Eel Spear");
    const std::string traps = "Are the traps still out?";
    const std::string accept = "I'll wade out and empty them for you.";
    const std::string handIn = "Here are your baskets, all three, and heavy with it.";

    // Pell by the spawn point sends a newcomer to her.
    const std::string pellsWay = "Where do I find Marra again?";
    talkTo("Pell the Reedcutter");
    EXPECT_EQ(partnerLine().find("Marra"), std::string::npos) << partnerLine();
    choose("I am. Is there work here for a newcomer?");
    EXPECT_NE(partnerLine().find("Old Marra"), std::string::npos) << partnerLine();
    EXPECT_NE(partnerLine().find("west moorings"), std::string::npos) << partnerLine();
    const std::vector<std::string> sent = offered();
    EXPECT_NE(std::find(sent.begin(), sent.end(), pellsWay), sent.end());
    endTalk();

    // Marra asks for her baskets when asked about her traps.
    talkTo("Marra");
    const std::vector<std::string> first = offered();
    EXPECT_NE(std::find(first.begin(), first.end(), traps), first.end());
    EXPECT_EQ(std::find(first.begin(), first.end(), handIn), first.end()); // only with the catch
    choose(traps);
    EXPECT_NE(partnerLine().find("Three baskets"), std::string::npos) << partnerLine();
    choose(accept);
    endTalk();
    EXPECT_EQ(questState("eeltraps"), "start");

    // Out of the east gate to the landing, the three baskets off the banks.
    throughTheGate("East Gate", "eelmarsh.map");
    player()->invulnerable = 1; // the errand, not the fights, is under test here
    std::vector<int32_t> ids;
    for (Actor* item : groundItems(kBasket)) ids.push_back(item->id);
    ASSERT_EQ(ids.size(), 3u);
    for (int32_t id : ids) {
        Actor* item = currentWorld->getActor(id);
        ASSERT_NE(item, nullptr);
        takeFromTheGround(*item);
    }
    EXPECT_EQ(player()->countItems(basket), 3);
    EXPECT_EQ(questState("eeltraps"), "collected");
    player()->invulnerable = 0;

    // Home through the west gate; Marra takes the baskets and pays.
    throughTheGate("West Gate", "home.map");
    EXPECT_EQ(player()->countItems(basket), 3);
    const int32_t candles = player()->countItems(candle);
    const int32_t spears = player()->countItems(spear);
    const double money = player()->getVariable(VarMoney);
    const double experience = player()->getVariable(VarExperiencePoints);
    talkTo("Marra");
    choose(handIn);
    endTalk();
    EXPECT_EQ(questState("eeltraps"), "done");
    EXPECT_TRUE(session().isQuestCompleted("eeltraps"));
    EXPECT_EQ(player()->countItems(basket), 0);
    EXPECT_GT(player()->countItems(candle), candles);
    EXPECT_EQ(player()->countItems(spear), spears + 1);
    EXPECT_GT(player()->getVariable(VarMoney), money);
    EXPECT_GT(player()->getVariable(VarExperiencePoints), experience);

    // Pell's words follow the quest: he sends nobody to Marra once she has her eels.
    talkTo("Pell the Reedcutter");
    const std::vector<std::string> after = offered();
    EXPECT_EQ(std::find(after.begin(), after.end(), pellsWay), after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), "I am. Is there work here for a newcomer?"), after.end());
    choose("Marra's baskets are in, all three.");
    EXPECT_EQ(partnerLine().find("Marra"), std::string::npos) << partnerLine();
    endTalk();
    // Nor do Marra's: paid, she asks for her baskets no more.
    talkTo("Marra");
    EXPECT_EQ(partnerLine().find("basket"), std::string::npos) << partnerLine();
    const std::vector<std::string> paid = offered();
    EXPECT_EQ(std::find(paid.begin(), paid.end(), traps), paid.end());
    EXPECT_EQ(std::find(paid.begin(), paid.end(), accept), paid.end());
    endTalk();
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}

// The far places of the world map: arriving opens the place and starts its quest, the
// places on the map move it on, and it ends where its last state says.
TEST_F(DemoMarshTest, TheFarPlacesStartTheirQuestsAndSeeThemDone) {
    // Sedge Hollow: the jammed sluice is found, then shut.
    play("sedgehollow.map");
    EXPECT_EQ(questState("peatstack"), "start");
    const auto opened = [](const std::string& place) {
        return std::any_of(session().openedAreas.begin(), session().openedAreas.end(),
                           [&](const SinglePlayer::OpenedArea& area) { return area.name == place; });
    };
    EXPECT_TRUE(opened("Sedge Hollow"));
    // Reedcutter Aldo answers a click, and tells of the sluice while it runs.
    const std::string stacks = "What happened to the peat stacks?";
    Actor* aldo = named("Reedcutter Aldo");
    ASSERT_NE(aldo, nullptr);
    player()->setPosition(aldo->x - 2.0f, aldo->y);
    session().focusX = aldo->x - 1.0f;
    session().focusY = aldo->y;
    frames(5);
    mouseOver(*named("Reedcutter Aldo"));
    frames();
    ASSERT_EQ(session().hoveredActorId, named("Reedcutter Aldo")->id);
    click();
    ASSERT_GE(framesUntil(200, [] { return session().inConversation != 0; }), 0) << "Aldo answers nothing";
    frames();
    choose(stacks);
    EXPECT_NE(partnerLine().find("sluice"), std::string::npos) << partnerLine();
    endTalk();
    Actor* sluice = named("Sluice");
    ASSERT_NE(sluice, nullptr);
    sluice->activateUseScripts(player()); // from afar: nothing to shut yet
    frames(2);
    EXPECT_EQ(questState("peatstack"), "start");
    player()->setPosition(sluice->x - 2.0f, sluice->y);
    session().focusX = sluice->x;
    session().focusY = sluice->y;
    ASSERT_GE(framesUntil(100, [] { return questState("peatstack") == "sluice"; }), 0);
    const double experience = player()->getVariable(VarExperiencePoints);
    named("Sluice")->activateUseScripts(player());
    frames(2);
    EXPECT_EQ(questState("peatstack"), "done");
    EXPECT_GT(player()->getVariable(VarExperiencePoints), experience);
    // Once it is shut, Aldo sends nobody to it.
    talkTo("Reedcutter Aldo");
    const std::vector<std::string> after = offered();
    EXPECT_EQ(std::find(after.begin(), after.end(), stacks), after.end());
    choose("The water is off your stacks.");
    EXPECT_EQ(partnerLine().find("sluice"), std::string::npos) << partnerLine();
    endTalk();

    // The Drowned Abbey: the tower is reached, and the bell falls silent with its wisp.
    World::stopWorld();
    testsupport::freshSession();
    getSinglePlayer().loadHudIcons();
    play("drownedabbey.map");
    EXPECT_EQ(questState("abbeybell"), "start");
    EXPECT_TRUE(opened("Drowned Abbey"));
    Actor* tower = named("Bell tower");
    ASSERT_NE(tower, nullptr);
    player()->invulnerable = 1;
    player()->setPosition(tower->x - 2.5f, tower->y - 1.0f);
    session().focusX = tower->x;
    session().focusY = tower->y;
    ASSERT_GE(framesUntil(100, [] { return questState("abbeybell") == "tower"; }), 0);
    Actor* wisp = named("Bell Wisp");
    ASSERT_NE(wisp, nullptr);
    // Its glow, started by its own script when the map started, follows it.
    const int32_t glow = InfoHandler::getParticleTypeId("wisp_glow");
    EXPECT_EQ(std::count_if(currentWorld->particleEffects.begin(), currentWorld->particleEffects.end(),
                            [&](const auto& effect) {
                                return effect && effect->particleTypeId == glow && effect->actorId == wisp->id &&
                                       effect->lifetime == 0.0;
                            }),
              1);
    HealthChange blow;
    blow.amount = 1000.0;
    ActorReduceHealth(*wisp, player(), blow);
    ASSERT_GE(framesUntil(100, [] { return questState("abbeybell") == "done"; }), 0);
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}


// Every place of the world map is on it once the player has been there: a new game on the
// mod's start map, then arrival by the world map's travel at each other place, and each
// map's own scripts open its place (Tallowfen, where the game begins, as much as the far
// places). The world map a waymark out on the fen shows then leads home: its travel to
// Tallowfen puts the player on the start map's spawn point.
TEST_F(DemoMarshTest, EveryPlaceOfTheWorldMapIsOnItOnceVisitedAndAWaymarksMapLeadsHome) {
    // The main content's start map: it names none, so a new game starts on the default.
    const std::string startMap = "home.map";
    play(startMap);
    ASSERT_EQ(session().mapName, startMap);
    frames(5);
    const auto opened = [](const std::string& place) {
        return std::any_of(session().openedAreas.begin(), session().openedAreas.end(),
                           [&](const SinglePlayer::OpenedArea& area) { return area.name == place; });
    };
    ASSERT_FALSE(mainMapLocationTable.empty());
    std::string home;
    for (const MainMapLocation& location : mainMapLocationTable) {
        SCOPED_TRACE(location.name);
        if (location.map != session().mapName) {
            session().requestMapChange(location.map, -1, true, false);
            frames(3);
            ASSERT_EQ(session().mapName, location.map);
            ASSERT_NE(player(), nullptr);
            frames(5);
        } else {
            home = location.name;
        }
        EXPECT_TRUE(opened(location.name)) << "arrived on " << location.map;
    }
    ASSERT_FALSE(home.empty()) << "no place of the world map is the start map " << startMap;

    // A waymark's world map, on the place visited last (a far place), holds the way home.
    Actor* waymark = named("Waymark");
    ASSERT_NE(waymark, nullptr) << "on " << session().mapName;
    player()->setPosition(waymark->x - 1.0f, waymark->y);
    waymark->activateUseScripts(player());
    frames(2);
    EXPECT_TRUE(session().worldMapOpen);
    EXPECT_TRUE(opened(home));
    session().showWorldMap(false);
    session().requestMapChange(InfoHandler::getMainMapLocation(home)->map, -1, true, false);
    frames(3);
    ASSERT_EQ(session().mapName, startMap);
    ASSERT_NE(player(), nullptr);
    const Actor* spawn = nullptr;
    for (const Actor* actor : currentWorld->actors)
        if (actor && actor->type == ActorItem &&
            actor->itemTypeId == InfoHandler::getItemTypeIdByName("Markers|Spawn Point"))
            spawn = actor;
    ASSERT_NE(spawn, nullptr);
    EXPECT_LT(std::hypot(player()->x - spawn->x, player()->y - spawn->y), 1.0f);
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}

namespace edges {

// Where the floor is drawn: inside a chunk the floor built and draws ground in (a layer of
// the terrain table complete with triangles). The floor draws chunk 0 up to its chunk limit
// on each side, six cells of 1.5 a chunk from the grid's corner.
bool onDrawnFloor(const FloorSceneNode& floor, float x, float y) {
    const double cellsX = static_cast<double>(x) / FloorSceneNode::kCellSize + floor.getHalfSize();
    const double cellsY = static_cast<double>(y) / FloorSceneNode::kCellSize + floor.getHalfSize();
    const int32_t i = static_cast<int32_t>(std::floor(cellsX / FloorSceneNode::kChunkSize));
    const int32_t j = static_cast<int32_t>(std::floor(cellsY / FloorSceneNode::kChunkSize));
    const int32_t limit = floor.getChunkLimit();
    if (i < 0 || j < 0 || i >= limit || j >= limit) return false;
    const FloorChunkLayers& block = floor.getChunkLayers(floor.chunkIndex(i, j));
    return std::any_of(block.layers.begin(), block.layers.end(), [](const FloorChunkLayer& layer) {
        return layer.ready == FloorChunkLayer::kComplete && layer.triangleCount > 0;
    });
}

// One edge of the map: the walk keys that push against it, those that run along it, and
// which of the player's coordinates meets it at which sign.
// A frame of the play clock: a thirtieth of a second.
constexpr float kPlayFrame = 1.0f / 30.0f;

struct Edge {
    const char* name;
    KeyBindingAction outward;
    KeyBindingAction along[2];
    bool alongX; // the edge runs along x (north and south)
    float sign;  // +1: the edge at +size
};
constexpr Edge kEdges[] = {
    {"north", kBindWalkUp, {kBindWalkLeft, kBindWalkRight}, true, 1.0f},
    {"south", kBindWalkDown, {kBindWalkLeft, kBindWalkRight}, true, -1.0f},
    {"east", kBindWalkRight, {kBindWalkUp, kBindWalkDown}, false, 1.0f},
    {"west", kBindWalkLeft, {kBindWalkUp, kBindWalkDown}, false, -1.0f},
};

// The walk keys bound to W, S, A and D while it lives (the bindings before it come back
// after), pressed and let go through the window's events.
class WalkKeys {
public:
    WalkKeys() : saved_(getOptions().keyBindings) {
        Options& options = getOptions();
        options.keyBindings[kBindWalkUp] = 'W';
        options.keyBindings[kBindWalkDown] = 'S';
        options.keyBindings[kBindWalkLeft] = 'A';
        options.keyBindings[kBindWalkRight] = 'D';
    }
    ~WalkKeys() { getOptions().keyBindings = saved_; }
    WalkKeys(const WalkKeys&) = delete;
    WalkKeys& operator=(const WalkKeys&) = delete;
    void operator()(KeyBindingAction action, bool down) const {
        platform::pushKeyEvent(getOptions().keyBindings[static_cast<size_t>(action)], down);
    }

private:
    decltype(Options::keyBindings) saved_;
};

} // namespace edges

// Every demo map a player walks keeps the player on its drawn ground. On each map the
// player, put down a few steps inside an edge at four places along it, walks into that edge
// with the walk keys (held through the window's events, frames of the play clock) and
// slides along it both ways with the outward key still held; at every frame it stands
// where the floor draws ground. Each edge is pushed against somewhere (the
// player comes within half a unit of it), so the walks do reach the edges.
TEST_F(DemoMarshTest, EveryDemoMapKeepsThePlayerOnItsDrawnGround) {
    using namespace edges;
    const WalkKeys key;
    bool first = true;
    for (const char* map : {"home.map", "eelmarsh.map", "sedgehollow.map", "drownedabbey.map"}) {
        SCOPED_TRACE(map);
        if (!first) {
            World::stopWorld();
            testsupport::freshSession();
            getSinglePlayer().loadHudIcons();
        }
        first = false;
        play(map);
        ASSERT_NE(currentWorld->floor, nullptr);
        const FloorSceneNode& floor = *currentWorld->floor;
        const float size = currentWorld->getMapSize();
        std::vector<std::string> offFloor;
        for (const Edge& edge : kEdges) {
            SCOPED_TRACE(edge.name);
            float nearest = 1e9f; // the closest the player came to the edge
            // Frames with the keys held; every position reached is looked at.
            const auto walk = [&](int count) {
                for (int i = 0; i < count; ++i) {
                    // The window's events first, as the game's loop takes them.
                    ASSERT_TRUE(view_->pumpMessages());
                    engine_->frame(kPlayFrame);
                    view_->endInputFrame();
                    Actor* p = player();
                    ASSERT_NE(p, nullptr);
                    const float across = edge.alongX ? p->y : p->x;
                    nearest = std::min(nearest, size - edge.sign * across);
                    if (!onDrawnFloor(floor, p->x, p->y) && offFloor.size() < 8)
                        offFloor.push_back(std::string(edge.name) + " edge: " + std::to_string(p->x) + ", " +
                                           std::to_string(p->y));
                }
            };
            // Four places along the edge: by both corners and a third of the way in from each.
            for (const float share : {-1.0f, -1.0f / 3.0f, 1.0f / 3.0f, 1.0f}) {
                const float t = share * (size - 3.0f);
                const float inside = edge.sign * (size - 2.5f);
                const float x = edge.alongX ? t : inside, y = edge.alongX ? inside : t;
                Actor* p = player();
                ASSERT_NE(p, nullptr);
                p->setVariable(VarHealth, p->getMaxHealth()); // the beasts by an edge may bite
                p->setPosition(x, y);
                session().focusX = x;
                session().focusY = y;
                frames(2);
                key(edge.outward, true);
                walk(36);
                for (KeyBindingAction along : edge.along) {
                    key(along, true);
                    walk(24);
                    key(along, false);
                }
                key(edge.outward, false);
                frames(2);
            }
            EXPECT_LT(nearest, 0.5f) << "the walks never reached the " << edge.name << " edge";
        }
        EXPECT_EQ(offFloor, std::vector<std::string>{}) << "the floor is drawn on chunks 0 to "
                                                        << floor.getChunkLimit() - 1 << " of half size "
                                                        << floor.getHalfSize() << ", the map's size is " << size;
    }
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}

// No bridge of a demo map lets the player off onto water that holds them. On a bridge the
// water's edge does not stop a walker (the bridge carries them over it), so once off the
// planks over deep water the edge holds the walker in the water. On every map the player,
// put down in the middle of each bridge, walks with the walk keys in each of the eight
// directions for four seconds (frames of the play clock, keys through the window's events);
// at no frame may it stand on blocked floor and on no bridge. The Eelmarsh's jetty is walked.
TEST_F(DemoMarshTest, NoBridgeOfADemoMapLetsThePlayerOffOntoWaterThatHoldsThem) {
    using namespace edges;
    const WalkKeys key;
    struct Direction {
        const char* name;
        std::vector<KeyBindingAction> keys;
    };
    const Direction directions[] = {{"up", {kBindWalkUp}},
                                    {"up and right", {kBindWalkUp, kBindWalkRight}},
                                    {"right", {kBindWalkRight}},
                                    {"down and right", {kBindWalkDown, kBindWalkRight}},
                                    {"down", {kBindWalkDown}},
                                    {"down and left", {kBindWalkDown, kBindWalkLeft}},
                                    {"left", {kBindWalkLeft}},
                                    {"up and left", {kBindWalkUp, kBindWalkLeft}}};
    std::vector<std::string> held, bridgesWalked;
    bool first = true;
    for (const char* map : {"home.map", "eelmarsh.map", "sedgehollow.map", "drownedabbey.map"}) {
        SCOPED_TRACE(map);
        if (!first) {
            World::stopWorld();
            testsupport::freshSession();
            getSinglePlayer().loadHudIcons();
        }
        first = false;
        play(map);
        std::vector<std::pair<std::string, std::pair<float, float>>> bridges;
        for (const Actor* actor : currentWorld->actors)
            if (actor && actor->type == ActorTerrain && actor->isBridge() && !actor->isHidden())
                bridges.push_back({actor->name, {actor->x, actor->y}});
        for (const auto& [name, middle] : bridges) {
            bridgesWalked.push_back(std::string(map) + " " + name);
            for (const Direction& direction : directions) {
                Actor* p = player();
                ASSERT_NE(p, nullptr);
                p->setVariable(VarHealth, p->getMaxHealth());
                p->setPosition(middle.first, middle.second);
                session().focusX = middle.first;
                session().focusY = middle.second;
                frames(2);
                for (KeyBindingAction k : direction.keys) key(k, true);
                bool caught = false;
                for (int i = 0; i < 120 && !caught; ++i) {
                    ASSERT_TRUE(view_->pumpMessages());
                    engine_->frame(kPlayFrame);
                    view_->endInputFrame();
                    p = player();
                    ASSERT_NE(p, nullptr);
                    if (currentWorld->isFloorBlockedAt(p->x, p->y) && p->standingOnId == -1) {
                        caught = true;
                        held.push_back(std::string(map) + " " + name + ", walking " + direction.name + ": held at " +
                                       std::to_string(p->x) + ", " + std::to_string(p->y));
                    }
                }
                for (KeyBindingAction k : direction.keys) key(k, false);
                frames(2);
            }
        }
    }
    EXPECT_NE(std::find(bridgesWalked.begin(), bridgesWalked.end(), "eelmarsh.map Landing jetty"), bridgesWalked.end());
    EXPECT_EQ(held, std::vector<std::string>{});
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}

// The Mireling archers shoot at the player only from where the player sees them: an archer
// that looses an arrow stands inside the window, above the quick bar along its bottom (a
// tenth of the window's height). Both archers are set on the player, who stands 12 units
// from the western one's place to its north, east, south and west (beyond their sight: they
// walk in to shoot); the first two arrows loosed there (within six seconds) are looked
// at, the archer projected through the game's camera, which follows the player.
TEST_F(DemoMarshTest, MirelingArchersShootThePlayerOnlyFromTheScreen) {
    play("eelmarsh.map");
    const std::vector<Actor*> archers = botsOf("Mireling");
    ASSERT_EQ(archers.size(), 2u);
    std::vector<int32_t> archerIds;
    std::vector<std::pair<float, float>> posts;
    for (const Actor* archer : archers) {
        archerIds.push_back(archer->id);
        posts.push_back({archer->x, archer->y});
    }
    std::vector<std::string> unseen;
    int32_t shots = 0;
    const std::pair<float, float> sides[] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
    for (const auto& [dx, dy] : sides) {
        const float x = posts[0].first + 12.0f * dx, y = posts[0].second + 12.0f * dy;
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        for (size_t i = 0; i < archerIds.size(); ++i) {
            Actor* archer = currentWorld->getActor(archerIds[i]);
            ASSERT_NE(archer, nullptr);
            archer->setPosition(posts[i].first, posts[i].second);
            archer->setVariable(VarHealth, archer->getMaxHealth());
        }
        Actor* you = player();
        you->setPosition(x, y);
        you->setVariable(VarHealth, you->getMaxHealth());
        session().focusX = x;
        session().focusY = y;
        frames(30); // the camera settles over the player
        std::set<int32_t> seenArrows;
        for (const Actor* actor : currentWorld->actors)
            if (actor && actor->firedProjectile) seenArrows.insert(actor->id);
        for (int32_t id : archerIds) {
            Actor* archer = currentWorld->getActor(id);
            ASSERT_NE(archer->getBrain(), nullptr);
            archer->getBrain()->addTask(TaskAttackMelee, player(), 0.0f, 0.0f, 0.0f, true);
        }
        const int32_t shotsBefore = shots;
        for (int frame = 0; frame < 300 && shots < shotsBefore + 2; ++frame) {
            frames();
            player()->setVariable(VarHealth, player()->getMaxHealth());
            for (Actor* actor : currentWorld->actors) {
                if (!actor || !actor->firedProjectile || !seenArrows.insert(actor->id).second) continue;
                const int32_t shooterId = static_cast<int32_t>(actor->getVariable(VarShooterId));
                Actor* shooter = currentWorld->getActor(shooterId);
                if (!shooter || std::find(archerIds.begin(), archerIds.end(), shooterId) == archerIds.end()) continue;
                ++shots;
                int px = 0, py = 0;
                view_->worldToPixel(vmath::Vector3{shooter->x, shooter->y, shooter->getElevation()}, px, py);
                const int w = view_->width(), h = view_->height();
                if (px < 0 || px >= w || py < 0 || py >= h - h / 10)
                    unseen.push_back("an arrow from " + std::to_string(shooter->x) + ", " + std::to_string(shooter->y) +
                                     " at pixel " + std::to_string(px) + ", " + std::to_string(py) + " of " +
                                     std::to_string(w) + " x " + std::to_string(h) + ", the player at " +
                                     std::to_string(player()->x) + ", " + std::to_string(player()->y));
            }
        }
        for (int32_t id : archerIds) currentWorld->getActor(id)->getBrain()->clearTasks();
    }
    EXPECT_GE(shots, 3) << "the archers hardly shot";
    EXPECT_EQ(unseen, std::vector<std::string>{});
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}

// The player with the Reed Bow and fourteen arrows told to attack (what a press on a hostile
// bot gives the player's brain): the Mireling Skulker on Sedge Hollow, the first Bog Hound on
// the Eelmarsh. A player with a ranged weapon does not walk to its target, and its blow needs
// the target in its sight: no farther than its race sees (12 units, where the window shows
// more: 13 units off is some 380 pixels across it or 450 up or down), the line free of tall
// walls and objects. Beyond it the player stands, keeps the attack (the "Cancel Combat"
// button) and looses nothing; within it the first arrow leaves once the aim is held
// (firstAimTime). Cases: the skulker from the east at 13 units (beyond) and at 10; the hound
// from the causeway's bank above the hounds' reeds (12.5 units) and from the first trap's
// place (7.8).
TEST_F(DemoMarshTest, APlayerWithABowShootsWhatItAttacksWithinItsSightAndWaitsBeyondIt) {
    struct Case {
        const char* map;
        const char* race;   // the target: the first of that race on the map
        float x, y;         // where the player stands
        int firstArrow;     // the frame the first arrow is in flight, -1 none in 10 s
    };
    const Case cases[] = {
        {"sedgehollow.map", "Mireling Skulker", 7.0f, 12.0f, -1},
        {"sedgehollow.map", "Mireling Skulker", 4.0f, 12.0f, 20},
        {"eelmarsh.map", "Bog Hound", -5.0f, -1.5f, -1},
        {"eelmarsh.map", "Bog Hound", 1.0f, -9.0f, 20},
    };
    std::vector<int> firstArrows;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " " + c.race + " from " + std::to_string(c.x) + ", " + std::to_string(c.y));
        play(c.map);
        const std::vector<Actor*> targets = botsOf(c.race);
        ASSERT_FALSE(targets.empty());
        const int32_t targetId = targets.front()->id;
        const int32_t bow = InfoHandler::getItemTypeIdByName("Weapons|Reed Bow");
        const int32_t arrow = InfoHandler::getItemTypeIdByName("Ammo|Reed Arrow");
        ASSERT_GE(ActorGiveItem(player(), bow, 1, -1, false, false, -1, 1.0, 0.0), 0);
        ASSERT_GE(ActorGiveItem(player(), arrow, 14, -1, false, false, -1, 14.0, 0.0), 0);
        ScriptItemsActivateItem(player(), player()->findItemSlot(bow), false, false, true);
        ASSERT_NE(player()->getWieldedWeapon(false), nullptr);
        player()->setPosition(c.x, c.y);
        session().focusX = c.x;
        session().focusY = c.y;
        frames(30); // the camera settles over the player
        Actor* target = currentWorld->getActor(targetId);
        ASSERT_NE(target, nullptr);
        player()->getBrain()->clearTasks();
        player()->getBrain()->addTask(TaskAttackSingleHit, target, target->x, target->y, 0.0f, false);
        const float startX = player()->x, startY = player()->y;
        const auto playerArrowFlying = [&] {
            for (const Actor* actor : currentWorld->actors)
                if (actor && actor->firedProjectile && actor->getVariable(VarShooterId) == player()->id) return true;
            return false;
        };
        const int took = framesUntil(500, playerArrowFlying);
        firstArrows.push_back(took);
        if (took < 0) {
            EXPECT_EQ(player()->countItems(arrow), 14);
            EXPECT_LT(std::hypot(player()->x - startX, player()->y - startY), 0.05f) << "the player walked";
            EXPECT_TRUE(player()->getBrain()->hasLiveAttackTask(false)) << "the attack ended";
            EXPECT_EQ(player()->getBrain()->getAttackTargetId(), targetId);
        } else {
            EXPECT_EQ(player()->countItems(arrow), 13);
        }
        World::stopWorld();
    }
    std::vector<int> expected;
    for (const Case& c : cases) expected.push_back(c.firstArrow);
    EXPECT_EQ(firstArrows, expected);
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}

// Sedge Hollow's waymark clicked once from 5.8 units off (some 200 pixels at the game's
// camera) with Warden Hesk, who has joined, standing between it and the player: near the
// waymark, halfway, beside the player. From the bank east of it, and from the causeway
// east-south-east, where within reach a rock of the floor lies on the line between the
// waymark and the player (the walk once ended there, 2.95 units off, and nothing was used
// however often it was clicked). Each time the player walks past Hesk, frame for frame as
// with him behind the player, reaches the waymark and the world map opens.
TEST_F(DemoMarshTest, AWaymarkClickedOnceWithTheCompanionBetweenIsReachedAndUsed) {
    struct Approach {
        const char* name;
        float dx, dy; // from the waymark toward the player, of length 1
    };
    struct Walk {
        int frames = -1; // from the click until the world map is open
        float x = 0.0f, y = 0.0f;
    };
    const auto clickTheWaymark = [this](const Approach& from, float heskAlong) {
        Walk walk;
        // A new game each time: no party, no visited map left from the one before.
        World::stopWorld();
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
        testsupport::freshSession();
        getSinglePlayer().loadHudIcons();
        play("home.map");
        talkTo("Warden Hesk");
        choose("Walk the causeway with me.");
        endTalk();
        session().requestMapChange("sedgehollow.map", -1, true, false);
        frames(3);
        Actor* waymark = named("Waymark");
        Actor* hesk = named("Warden Hesk");
        if (session().mapName != "sedgehollow.map" || !waymark || !hesk || !hesk->aiBrain ||
            hesk->aiBrain->leaderId != player()->id)
            return walk;
        const float wx = waymark->x, wy = waymark->y;
        player()->setPosition(wx + 5.8f * from.dx, wy + 5.8f * from.dy);
        hesk->setPosition(wx + heskAlong * from.dx, wy + heskAlong * from.dy);
        session().focusX = wx + 2.9f * from.dx;
        session().focusY = wy + 2.9f * from.dy;
        frames(3);
        mouseOver(*waymark);
        frames();
        if (session().hoveredActorId != waymark->id) return walk;
        click();
        walk.frames = framesUntil(300, [] { return session().worldMapOpen != 0; });
        walk.x = player()->x;
        walk.y = player()->y;
        return walk;
    };
    for (const Approach& from : {Approach{"from the bank", 1.0f, 0.0f}, Approach{"from the causeway", 0.8746f, -0.4848f}}) {
        SCOPED_TRACE(from.name);
        const Walk behind = clickTheWaymark(from, 8.8f);
        EXPECT_GE(behind.frames, 0) << "the world map did not open; the player stands at " << behind.x << ", "
                                    << behind.y;
        for (const auto& [where, along] : {std::pair{"near the waymark", 1.6f}, std::pair{"halfway", 2.9f},
                                           std::pair{"beside the player", 4.3f}}) {
            SCOPED_TRACE(where);
            const Walk walk = clickTheWaymark(from, along);
            EXPECT_EQ(walk.frames, behind.frames);
            EXPECT_EQ(walk.x, behind.x);
            EXPECT_EQ(walk.y, behind.y);
        }
    }
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}

// Sedge Hollow's waymark clicked from the causeway with Warden Hesk between, as a player once
// met it: the world map it opens is closed (by Esc, or by its own button), and the player
// walks again at once, toward the ground the button is held on, at the usual frame rate and
// at 10 frames a second, with a knife or with a bow. Once, after such a close, the player
// would not walk for 40 s by holding the button or clicking the ground (not shown here).
TEST_F(DemoMarshTest, ThePlayerWalksOnceTheWaymarksWorldMapIsClosed) {
    struct Case {
        const char* name;
        float step;
        bool byButton;
        bool bow; // the Reed Bow wielded: walking by the mouse then keeps the brain's tasks
    };
    for (const Case& c : {Case{"Esc, 50 frames a second", 0.02f, false, false},
                          Case{"Esc, 10 frames a second", 0.1f, false, false},
                          Case{"its button, 10 frames a second", 0.1f, true, false},
                          Case{"its button, 10 frames a second, with a bow", 0.1f, true, true}}) {
        SCOPED_TRACE(c.name);
        World::stopWorld();
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
        testsupport::freshSession();
        getSinglePlayer().loadHudIcons();
        step_ = kStep;
        play("home.map");
        talkTo("Warden Hesk");
        choose("Walk the causeway with me.");
        endTalk();
        session().requestMapChange("sedgehollow.map", -1, true, false);
        frames(3);
        step_ = c.step;
        if (c.bow) {
            const int32_t bow = InfoHandler::getItemTypeIdByName("Weapons|Reed Bow");
            const int32_t arrow = InfoHandler::getItemTypeIdByName("Ammo|Reed Arrow");
            ActorGiveItem(player(), bow, 1, -1, false, false, -1, 1.0, 0.0);
            ActorGiveItem(player(), arrow, 14, -1, false, false, -1, 14.0, 0.0);
            ScriptItemsActivateItem(player(), player()->findItemSlot(bow), false, false, true);
            frames(2);
        }
        Actor* waymark = named("Waymark");
        Actor* hesk = named("Warden Hesk");
        ASSERT_EQ(session().mapName, "sedgehollow.map");
        ASSERT_NE(waymark, nullptr);
        ASSERT_NE(hesk, nullptr);
        const float wx = waymark->x, wy = waymark->y;
        player()->setPosition(wx + 5.8f * 0.8746f, wy - 5.8f * 0.4848f);
        hesk->setPosition(wx + 2.9f * 0.8746f, wy - 2.9f * 0.4848f);
        session().focusX = wx + 2.9f * 0.8746f;
        session().focusY = wy - 2.9f * 0.4848f;
        frames(3);
        EXPECT_EQ(session().rangedWeaponWielded != 0, c.bow);
        mouseOver(*waymark);
        frames();
        ASSERT_EQ(session().hoveredActorId, waymark->id);
        click();
        ASSERT_GE(framesUntil(300, [] { return session().worldMapOpen != 0; }), 0) << "the world map did not open";
        frames(5);
        if (c.byButton) {
            // The close button in the top right corner.
            view_->setMousePosition(view_->width() - 10, 10);
            click();
        } else {
            view_->pressKeyForTests(keys::kEscape);
            frames();
        }
        ASSERT_EQ(session().worldMapOpen, 0);
        // The button held on the ground east of the player, along the causeway.
        const float startX = player()->x, startY = player()->y;
        const ScreenPoint p = view_->worldToScreen(vmath::Vector3{startX + 4.0f, startY - 1.0f, player()->getElevation()});
        view_->setMousePosition(static_cast<int>(p.x * static_cast<float>(view_->width())),
                                static_cast<int>(p.y * static_cast<float>(view_->height())));
        frames();
        view_->leftPressed = view_->leftDown = true;
        const int walked = framesUntil(static_cast<int>(2.0f / c.step), [&] {
            return std::hypot(player()->x - startX, player()->y - startY) > 1.0f;
        });
        view_->leftDown = false;
        view_->leftReleased = true;
        frames();
        EXPECT_GE(walked, 0) << "the player stands at " << player()->x << ", " << player()->y << " after 2 s held; "
                             << "paused " << currentWorld->paused << ", hovered " << session().hoveredActorId
                             << ", tasks " << (player()->getBrain() ? player()->getBrain()->tasks.size() : 0)
                             << ", use target " << session().useTargetId;
    }
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}

} // namespace
} // namespace demomarsh
