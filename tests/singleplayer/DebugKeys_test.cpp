// The debug keys through the session: Shift+F1 shows the list and switches the keys on for
// good; each command needs Shift and its key's press; the clock hour, one level (none at
// the last), every area opened once, the teleport with the followers, the bots' health,
// the forced end of a conversation, the toggles, and no keys in editor worlds or for a
// dead player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "combat/Brain.h"
#include "content/Level.h"
#include "content/MainMapLocation.h"
#include "engine/ModConfig.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "world/World.h"

namespace {

constexpr int kF1 = 0x70, kF2 = 0x71, kF3 = 0x72, kF6 = 0x75, kF7 = 0x76, kF8 = 0x77;

class DebugKeys : public sessiontest::SessionFixture {
public:
    void SetUp() override {
        SessionFixture::SetUp();
        savedLevels_ = levelTable;
        savedFinal_ = finalLevel;
        savedLocations_ = mainMapLocationTable;
        savedDayLength_ = getModConfig().dayLength;
        levelTable.clear();
        for (int32_t requirement : {0, 100, 300}) {
            Level level;
            level.xpRequirement = requirement;
            levelTable.push_back(level);
        }
        finalLevel = Level{};
        finalLevel.name = "final level";
        finalLevel.xpRequirement = 2147483647;
        finalLevel.isFinal = true;
    }
    void TearDown() override {
        levelTable = savedLevels_;
        finalLevel = savedFinal_;
        mainMapLocationTable = savedLocations_;
        getModConfig().dayLength = savedDayLength_;
        SessionFixture::TearDown();
    }

    // One frame of the debug keys with exactly these keys held (a key held in the frame
    // before is not pressed again).
    void keysFrame(std::initializer_list<int> held) {
        view_->keys.fill(false);
        for (int key : held) view_->keys[static_cast<size_t>(key)] = true;
        view_->clearDrawLayersForTests();
        session().runDebugKeys();
        view_->endInputFrame();
    }
    // A command: pressed with Shift, then both let go.
    void command(int key) {
        keysFrame({keys::kShift, key});
        keysFrame({});
    }
    void switchOn() {
        keysFrame({keys::kShift, kF1});
        keysFrame({});
        ASSERT_EQ(session().cheatsEnabled, 1);
    }
    std::vector<std::string> listTexts() const {
        std::vector<std::string> out;
        for (const GuiDrawCommand& c : view_->queuedCommandsForTests(2))
            if (c.kind == GuiDrawKind::Text) out.push_back(c.text);
        return out;
    }

    std::vector<Level> savedLevels_;
    Level savedFinal_;
    std::vector<MainMapLocation> savedLocations_;
    int32_t savedDayLength_ = 0;
};

TEST_F(DebugKeys, ShiftF1ShowsTheListAndSwitchesTheKeysOnForGood) {
    // Before: a command does nothing, and F1 without Shift shows nothing.
    getModConfig().dayLength = 480;
    const double clock = world_->getClock();
    command(kF3);
    keysFrame({kF1});
    EXPECT_TRUE(listTexts().empty());
    EXPECT_EQ(session().cheatsEnabled, 0);
    EXPECT_DOUBLE_EQ(world_->getClock(), clock);

    keysFrame({keys::kShift, kF1});
    EXPECT_EQ(session().cheatsEnabled, 1);
    const std::vector<std::string> expected = {
        "CHEAT COMMANDS ENABLED", "F2: Give item", "F3: Advance time 1hr", "F4: Show bot AI tasks",
        "F5: Show bot AI paths", "F6: Advance level", "F7: Invulnerability", "F8: Open all maps",
        "F9: Kill bot under cursor", "1: Teleport to cursor", "2: Physics debug view",
        "3: Reset monster healths", "4: Force quit dialogue", "5: Speed up time *20", "6: Toggle fps debug",
        "7: Vertex lights", "8: Hide UI"};
    EXPECT_EQ(listTexts(), expected);
    const float line = view_->getFontHeight(0);
    int index = 0;
    bool panel = false;
    for (const GuiDrawCommand& c : view_->queuedCommandsForTests(2)) {
        if (c.kind == GuiDrawKind::Rect) {
            panel = c.color == 0x80FFFFFFu && c.points[0].x == 0.0f && c.points[0].y == 0.0f &&
                    c.points[1].x == 1.0f &&
                    std::abs(c.points[1].y - std::max(0.3f, line * static_cast<float>(expected.size()))) < 1e-6f;
        } else if (c.kind == GuiDrawKind::Text) {
            EXPECT_EQ(c.outlineColor, 0xFF000000u);
            EXPECT_FLOAT_EQ(c.points[0].x, 0.05f);
            EXPECT_FLOAT_EQ(c.points[0].y, line * static_cast<float>(index++));
        }
    }
    EXPECT_TRUE(panel) << "the translucent white panel over the top 0.3 of the screen, or over all the lines "
                          "where they need more";

    // Let go: the list goes, the keys stay on, and F3 with Shift moves the clock an hour.
    keysFrame({});
    EXPECT_TRUE(listTexts().empty());
    EXPECT_EQ(session().cheatsEnabled, 1);
    keysFrame({kF3});
    EXPECT_DOUBLE_EQ(world_->getClock(), clock) << "not without Shift";
    keysFrame({});
    keysFrame({keys::kShift, kF3});
    EXPECT_NEAR(world_->getClock(), clock + 20.0, 1e-3);
    keysFrame({keys::kShift, kF3});
    EXPECT_NEAR(world_->getClock(), clock + 20.0, 1e-3) << "a held key runs once";
}

TEST_F(DebugKeys, TogglesNeedShiftAndFlipBack) {
    switchOn();
    struct Case {
        const char* name;
        int key;
        std::function<bool()> state;
    };
    const std::vector<Case> cases = {
        {"F7: invulnerability", kF7, [&] { return player_->invulnerable != 0; }},
        {"6: fps debug", '6', [&] { return session().showDebugInfo != 0; }},
        {"7: vertex lights", '7', [&] { return view_->shadingEnabled; }},
        {"8: hide UI", '8', [&] { return session().showUI != 0; }},
        {"2: physics debug view", '2', [&] { return world_->physicsDebugDraw != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool before = c.state();
        keysFrame({c.key});
        keysFrame({});
        EXPECT_EQ(c.state(), before) << "not without Shift";
        command(c.key);
        EXPECT_NE(c.state(), before);
        command(c.key);
        EXPECT_EQ(c.state(), before);
    }
    // Switching the physics view on also shows the debug information; off leaves it.
    session().showDebugInfo = 0;
    command('2');
    EXPECT_EQ(world_->physicsDebugDraw, 1);
    EXPECT_EQ(session().showDebugInfo, 1);
    command('2');
    EXPECT_EQ(session().showDebugInfo, 1);
    // The commands run in their fixed order: 2 before 6, so together with the debug
    // information off, 2 switches it on and 6 back off.
    ASSERT_EQ(world_->physicsDebugDraw, 0);
    session().showDebugInfo = 0;
    keysFrame({keys::kShift, '2', '6'});
    keysFrame({});
    EXPECT_EQ(world_->physicsDebugDraw, 1);
    EXPECT_EQ(session().showDebugInfo, 0);
    // Vertex lights: the scene's lights are rebuilt.
    view_->rootNode.lightingDirty = false;
    command('7');
    EXPECT_TRUE(view_->rootNode.lightingDirty);
    // F2 opens the give-item picker (the scene render shows it).
    command(kF2);
    EXPECT_EQ(session().giveItemPickerOpen, 1);
    command(kF2);
    EXPECT_EQ(session().giveItemPickerOpen, 1);
}

TEST_F(DebugKeys, AdvanceLevelGivesOneLevelAndNothingAtTheLast) {
    switchOn();
    player_->setVariable(VarIntelligence, 0.0);
    struct Step {
        double points, level;
    };
    // 0 -> 100 points (level 1), then 200 more (level 2); level 2 is the last.
    for (const Step& step : {Step{100.0, 1.0}, Step{300.0, 2.0}, Step{300.0, 2.0}}) {
        session().levelUpDelay = 0.0;
        command(kF6);
        EXPECT_EQ(player_->getVariable(VarExperiencePoints), step.points);
        EXPECT_EQ(player_->getVariable(VarExperienceLevel), step.level);
    }
}

TEST_F(DebugKeys, OpenAllMapsOpensEachAreaOnce) {
    switchOn();
    mainMapLocationTable.resize(3);
    mainMapLocationTable[0].name = "Field";
    mainMapLocationTable[1].name = "Cave";
    mainMapLocationTable[2].name = "Field";  // a second location of the same name
    session().openedAreas = {SinglePlayer::OpenedArea{"Cave", 1}};
    command(kF8);
    command(kF8);
    ASSERT_EQ(session().openedAreas.size(), 2u);
    EXPECT_EQ(session().openedAreas[0].name, "Cave");
    EXPECT_EQ(session().openedAreas[1].name, "Field");
}

TEST_F(DebugKeys, TeleportPutsThePlayerUnderTheMouseWithTheFollowers) {
    switchOn();
    Actor* follower = bot(5, 30.0f, 30.0f, 0);
    follower->aiBrain->leaderId = 0;
    Actor* stranger = bot(6, -30.0f, 30.0f, 0);
    view_->mouseX = view_->width() / 4;
    view_->mouseY = view_->height() / 3;
    const vmath::Vector3 target = view_->getMouseWorldPosition(0.0f, {});
    ASSERT_TRUE(std::isfinite(target.x) && std::isfinite(target.y));
    command('1');
    EXPECT_FLOAT_EQ(player_->x, target.x);
    EXPECT_FLOAT_EQ(player_->y, target.y);
    EXPECT_LE(std::abs(follower->x - target.x), 2.0f);
    EXPECT_LE(std::abs(follower->y - target.y), 2.0f);
    EXPECT_EQ(stranger->x, -30.0f);
}

TEST_F(DebugKeys, ResetHealthsAndForceQuitDialogue) {
    switchOn();
    // 3: every bot, the player too, gets its race's default health; objects keep theirs.
    Actor* wounded = bot(5, 3.0f, 3.0f, 0);
    wounded->setVariable(VarHealth, 20.0);
    Actor* crate = placed(6, ActorObject, 4.0f, 4.0f);
    crate->setVariable(VarHealth, 5.0);
    command('3');
    EXPECT_EQ(player_->getVariable(VarHealth), 100.0);
    EXPECT_EQ(wounded->getVariable(VarHealth), 100.0);
    EXPECT_EQ(crate->getVariable(VarHealth), 5.0);

    // 4: the conversation ends, its last line closing it.
    wounded->conversationLog.resize(1);
    session().inConversation = 1;
    session().conversationPartnerId = wounded->id;
    session().conversationPartner = wounded->id;
    command('4');
    EXPECT_EQ(session().inConversation, 0);
    EXPECT_EQ(session().conversationPartnerId, -1);
    EXPECT_EQ(wounded->conversationLog.back().conversationEnd, 1);
}

TEST_F(DebugKeys, TheSessionRunsThemOnlyForALivePlayerOutsideEditorWorlds) {
    struct Case {
        const char* name;
        bool editor, dead;
        bool on;
    };
    const Case cases[] = {
        {"an editor world", true, false, false},
        {"a dead player", false, true, false},
        {"a live player", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session().cheatsEnabled = 0;
        world_->editorFlag = c.editor ? 1 : 0;
        session().playerDead = c.dead ? 1 : 0;
        view_->keys.fill(false);
        hold(keys::kShift);
        hold(kF1);
        session().update(0.016f);
        view_->endInputFrame();
        EXPECT_EQ(session().cheatsEnabled, c.on ? 1 : 0);
    }
    world_->editorFlag = 0;
}

} // namespace
