// A short game played the way a new player plays it, through the engine's whole frame
// (session update, Box2D, animation, the play frame with its HUD pass and world mouse) on a
// small map written for the test, with a fixed seed and scripted mouse and keys: the mouse
// held to the right walks the player there, a click on a stone lying in clear line takes
// it, a press on a hostile ogre starts the attack and the sword kills it, the quick-save
// key saves, the player then walks off and drops the stone, and the quick-load key with
// the question answered yes brings the saved game back. Nothing of it writes an error to
// the game log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <string>

#include "actor/Inventory.h"
#include "content/Skill.h"
#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptDispatch.h"
#include "singleplayer/FrameRender.h"
#include "singleplayer/SessionStartFixture.h"
#include "singleplayer/SinglePlayer.h"
#include "support/EngineOnFixtureView.h"
#include "support/SoundsForTests.h"

namespace playthrough {
namespace {

using namespace sessionstarttest;

constexpr int32_t kSword = 20;
constexpr int kQuickSaveKey = 0x74;  // F5
constexpr int kQuickLoadKey = 0x78;  // F9
constexpr float kStep = 0.02f;

class PlayThroughTest : public SessionStartFixture {
protected:
    void SetUp() override {
        SessionStartFixture::SetUp();
        savedBindings_ = getOptions().keyBindings;
        getOptions().keyBindings[kBindQuickSave] = kQuickSaveKey;
        getOptions().keyBindings[kBindQuickLoad] = kQuickLoadKey;
        // The shipped script definitions and the real actions: the sword's skill strikes
        // with the melee blow.
        const std::string exeFolder = getModConfig().exeFolder;
        getModConfig().exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
        getScriptDefinitions().load();
        getModConfig().exeFolder = exeFolder;
        installScriptCatalogue();
        skillTable.clear();
        Skill slash;
        slash.name = "slash";
        slash.activateScript = "IF THEN meleeBlow(1,1,0,\"\")";
        slash.skillItem = -1;
        skillTable.push_back(slash);

        Race& human = *InfoHandler::getRace(kHuman, true);
        human.moveSpeed = 4.0f;
        human.size = 1.0f;
        human.turnSpeed = 0.0f;  // faces at once
        human.seeDistance = 10.0f;
        human.baseAttackTime = 0.5f;
        human.weaponSpeedMultiplier = 1.0f;
        human.randomSoundAnimation = -1;
        human.defaultSkills = {"slash"};
        human.animationWalk = -1;  // the test body has no animations
        Race& ogre = *InfoHandler::getRace(kOgre, true);
        ogre.objectName = "human";
        ogre.size = 1.0f;
        ogre.moveSpeed = 2.0f;
        ogre.damageClasses[0] = 1.0f;
        ogre.meleeHitAnimation = -1;
        ogre.blockedAnimation = -1;
        ogre.randomSoundAnimation = -1;
        ogre.hitSound = "thud";
        ogre.animationWalk = -1;
        testsupport::playableSoundsForTests({"music_combat"});
        ItemType& sword = addItemType(kSword, "Sword", "Swords");
        sword.AIHint = "weapon_melee";
        sword.meleeRange = 1.5f;
        sword.meleeDamage[0] = 500.0f;
        sword.wieldSlot = {1};
        sword.weaponSound = "swish";
    }

    void TearDown() override {
        World::stopWorld();
        testsupport::endEngineOnFixtureView(engine_);
        clearScriptHandlers();
        skillTable.clear();
        getScriptDefinitions().load();
        errorhooks::setErrorBoxHandler(nullptr);
        reportedErrors().clear();
        getOptions().keyBindings = savedBindings_;
        SessionStartFixture::TearDown();
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
    }

    // The engine whose frame the test runs; it draws into the fixture's view.
    void makeEngine() {
        engine_ = testsupport::makeEngineOnFixtureView();
        // The error boxes of this game, recorded in place of the view's.
        reportedErrors().clear();
        errorhooks::setErrorBoxHandler([](const std::string& message) { reportedErrors().push_back(message); });
    }
    static std::vector<std::string>& reportedErrors() {
        static std::vector<std::string> messages;
        return messages;
    }

    // One engine frame, then the input frame closes as the window's pump closes it.
    void frames(int count = 1) {
        for (int i = 0; i < count; ++i) {
            engine_->frame(kStep);
            view_->endInputFrame();
        }
    }

    // The mouse over a world point (screen pixels of its projection).
    void mouseOver(float x, float y, float z) {
        const ScreenPoint p = view_->worldToScreen(vmath::Vector3{x, y, z});
        view_->setMousePosition(static_cast<int>(p.x * static_cast<float>(view_->width())),
                                static_cast<int>(p.y * static_cast<float>(view_->height())));
    }
    void mouseOver(const Actor& actor) {
        mouseOver(static_cast<float>(actor.getNodeX()), static_cast<float>(actor.getNodeY()),
                  static_cast<float>(actor.nodeZ));
    }
    // The left button as the window reports it.
    void pressLeft() {
        view_->leftPressed = view_->leftDown = true;
        view_->pressX = view_->mouseX;
        view_->pressY = view_->mouseY;
    }
    void releaseLeft() {
        view_->leftReleased = true;
        view_->leftDown = false;
        view_->pressX = view_->mouseX;
        view_->pressY = view_->mouseY;
    }
    void click() {
        pressLeft();
        frames();
        releaseLeft();
        frames();
    }

    bool savedMessageShown() const {
        return std::any_of(view_->textMessages.begin(), view_->textMessages.end(),
                           [](const View::TextMessage& m) { return m.text == "Game saved!"; });
    }
    static Actor* groundStone() {
        for (Actor* actor : currentWorld->actors)
            if (actor && actor->type == ActorItem && actor->itemTypeId == kStone && !actor->removeRequested)
                return actor;
        return nullptr;
    }
    static Actor* ogreBot() {
        for (Actor* actor : currentWorld->actors)
            if (actor && actor->raceId == kOgre && !actor->removeRequested) return actor;
        return nullptr;
    }
    // The log's lines that tell of an error, whatever their case.
    std::string errorLines() const {
        std::istringstream log(wholeLog());
        std::string found;
        for (std::string line; std::getline(log, line);) {
            std::string lower = line;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (lower.find("error") != std::string::npos) found += line + "\n";
        }
        return found;
    }

    std::unique_ptr<GameEngine> engine_;
    std::array<int32_t, kKeyBindingCount> savedBindings_{};
};

TEST_F(PlayThroughTest, WalkTakeFightSaveChangeAndLoad) {
    makeMap("fen.map", [](World& w) {
        item(w, kSpawnPoint, 0.0, 0.0);
        item(w, kStone, 4.0, 6.0);
        ASSERT_NE(w.createBot(-1, kOgre, 9.0, -4.0), nullptr);
    });
    makeEngine();
    answer = [](const std::string& caption, const std::string&, bool okOnly) {
        return caption == "Quickload" || okOnly;
    };
    seedRandom(2026);
    start("fen.map");
    ASSERT_NE(currentWorld, nullptr);
    engine_->singlePlayerOn = true;
    SinglePlayer& s = getSinglePlayer();
    ASSERT_NE(s.getPlayer(), nullptr);
    ASSERT_NE(s.gui, nullptr);
    Actor* ogre = ogreBot();
    ASSERT_NE(ogre, nullptr);
    const int32_t ogreId = ogre->id;
    ogre->side = 2;
    ogre->setRelationToSide(s.getPlayer()->side, false, -1.0);
    ASSERT_GE(ActorGiveItem(s.getPlayer(), kSword, 1, -1, false, false, -1, 1.0, 0.0), 0);
    frames(3);  // the first frame after a start waits; the update wields the sword
    ASSERT_NE(s.getPlayer()->getWieldedWeapon(false), nullptr);
    EXPECT_EQ(s.getPlayer()->getWieldedWeapon(false)->itemTypeId, kSword);

    // Walking: the left button held on open ground right of the player.
    Actor* player = s.getPlayer();
    const float startX = player->x, startY = player->y;
    view_->setMousePosition(view_->width() * 3 / 4, view_->height() / 2);
    const vmath::Vector3 aim = view_->screenToWorld(static_cast<float>(view_->mouseX),
                                                    static_cast<float>(view_->mouseY), player->getElevation());
    const float dirX = aim.x - startX, dirY = aim.y - startY;
    const float dirLength = std::sqrt(dirX * dirX + dirY * dirY);
    ASSERT_GT(dirLength, 1.0f);
    pressLeft();
    frames();
    frames(80);  // held
    releaseLeft();
    frames();
    player = s.getPlayer();
    const float walked = ((player->x - startX) * dirX + (player->y - startY) * dirY) / dirLength;
    EXPECT_GT(walked, 2.0f) << "from (" << startX << ", " << startY << ") to (" << player->x << ", " << player->y
                            << ")";
    frames(10);  // and stops when let go
    const float stoppedX = player->x, stoppedY = player->y;
    frames(10);
    EXPECT_NEAR(player->x, stoppedX, 0.05f);
    EXPECT_NEAR(player->y, stoppedY, 0.05f);

    // A click on the stone takes it, wherever it lies in clear line.
    Actor* stone = groundStone();
    ASSERT_NE(stone, nullptr);
    mouseOver(*stone);
    frames();
    EXPECT_EQ(s.hoveredActorId, stone->id);
    EXPECT_EQ(view_->requestedCursor(), 9);
    click();
    EXPECT_EQ(s.getPlayer()->countItems(kStone), 1);
    EXPECT_EQ(groundStone(), nullptr);

    // A press on the ogre: the player walks up and strikes until it is dead.
    ogre = currentWorld->getActor(ogreId);
    ASSERT_NE(ogre, nullptr);
    mouseOver(*ogre);
    frames();
    EXPECT_EQ(s.hoveredActorId, ogreId);
    EXPECT_EQ(view_->requestedCursor(), 15);
    pressLeft();
    frames();
    releaseLeft();
    int deathFrame = -1;
    for (int i = 0; i < 300 && deathFrame < 0; ++i) {
        frames();
        const Actor* target = currentWorld->getActor(ogreId);
        if (!target || target->type != ActorBot || target->getVariable(VarHealth) <= 0.0) deathFrame = i;
    }
    ASSERT_GE(deathFrame, 0) << "the ogre lives on";
    EXPECT_LT(deathFrame, 200);
    frames(5);

    // Quick save.
    view_->mouseX = view_->width() / 2;  // over the player, nothing to do
    view_->mouseY = view_->height() / 2;
    frames();
    player = s.getPlayer();
    const float savedX = player->x, savedY = player->y;
    view_->pressKeyForTests(kQuickSaveKey);
    frames();
    EXPECT_TRUE(savedMessageShown());

    // Something changes: the player is moved and drops the stone.
    player = s.getPlayer();
    player->setPosition(savedX - 5.0f, savedY + 3.0f);
    ASSERT_GE(player->dropItemFromSlot(player->findItemSlot(kStone), 1, kDropSpotSearch, kDropSpotSearch, -1.0), 0);
    frames(3);
    EXPECT_EQ(s.getPlayer()->countItems(kStone), 0);
    EXPECT_NE(groundStone(), nullptr);

    // Quick load, the question answered yes: the saved game is back.
    boxes.clear();
    view_->pressKeyForTests(kQuickLoadKey);
    frames();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Quickload|Load last quicksave?"}));
    frames(3);
    ASSERT_NE(currentWorld, nullptr);
    player = s.getPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->x, savedX, 0.05f);
    EXPECT_NEAR(player->y, savedY, 0.05f);
    EXPECT_EQ(player->countItems(kStone), 1);
    EXPECT_EQ(groundStone(), nullptr);
    const Actor* dead = currentWorld->getActor(ogreId);
    EXPECT_TRUE(!dead || dead->type != ActorBot);

    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
    EXPECT_EQ(errorLines(), "") << wholeLog();
}

// The quick load runs inside the HUD pass: the rest of the pass works on the loaded game and
// its new GUI, never on the one the load threw away (the sanitizer build sees the old one).
TEST_F(PlayThroughTest, AQuickLoadFinishesItsHudPassWithTheLoadedGame) {
    makeMap("fen.map", [](World& w) { item(w, kSpawnPoint, 0.0, 0.0); });
    makeEngine();
    answer = [](const std::string& caption, const std::string&, bool okOnly) {
        return caption == "Quickload" || okOnly;
    };
    start("fen.map");
    engine_->singlePlayerOn = true;
    SinglePlayer& s = getSinglePlayer();
    frames(2);
    ASSERT_NE(s.getPlayer(), nullptr);
    s.getPlayer()->setPosition(3.0f, 4.0f);
    ASSERT_TRUE(SaveGame(&s, -2));
    s.getPlayer()->setPosition(-6.0f, 1.0f);

    view_->pressKeyForTests(kQuickLoadKey);
    render_HUD(&s, kStep);
    ASSERT_NE(s.gui, nullptr);
    ASSERT_NE(s.getPlayer(), nullptr);
    EXPECT_EQ(s.getPlayer()->x, 3.0f);
    EXPECT_EQ(s.getPlayer()->y, 4.0f);
    view_->endInputFrame();
    frames(2);
    EXPECT_EQ(reportedErrors(), std::vector<std::string>{});
}

} // namespace
} // namespace playthrough
