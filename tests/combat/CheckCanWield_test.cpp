// The wield check's floating messages: "Cannot wield!" for the player's party only, "Out
// of ammo" for anyone, both only when messages are asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CombatFixture.h"
#include "combat/CheckCanWield.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/ModConfig.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"

namespace {

using braintest::CombatFixture;

class WieldCheckTest : public CombatFixture {
public:
    void SetUp() override {
        CombatFixture::SetUp();
        theView = view_;
        savedVersion_ = getModConfig().activeMod.version;
        getModConfig().activeMod.version = 1.0f; // a mod whose races' wield slots count
    }
    void TearDown() override {
        getModConfig().activeMod.version = savedVersion_;
        getSinglePlayer().playerId = -1;
        theView = nullptr;
        CombatFixture::TearDown();
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const FloatingText& t : view_->floatingTexts[0]) {
            EXPECT_EQ(t.colour, 0xFF9BC8E6u);
            out.push_back(t.text);
        }
        view_->floatingTexts[0].clear();
        return out;
    }

private:
    float savedVersion_ = 0.0f;
};

TEST_F(WieldCheckTest, MessagesByWhoSeesThem) {
    struct Case {
        const char* name;
        int32_t actorId;     // 0: the player
        bool follower;
        bool slotAvailable;
        bool arrows;
        bool showMessage;
        bool canWield;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"the player, no slot", 0, false, false, true, true, false, {"Cannot wield!"}},
        {"a follower, no slot", 3, true, false, true, true, false, {"Cannot wield!"}},
        {"a stranger, no slot", 3, false, false, true, true, false, {}},
        {"the player, no slot, quiet", 0, false, false, true, false, false, {}},
        {"a stranger out of ammo", 3, false, true, false, true, false, {"Out of ammo"}},
        {"out of ammo, quiet", 3, false, true, false, false, false, {}},
        {"armed", 3, false, true, true, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Race& walker = raceTable[1];
        walker.availableWieldSlots = c.slotAvailable ? std::vector<int32_t>{1} : std::vector<int32_t>{2};
        getSinglePlayer().playerId = 0;
        Actor* player = bot(0, 0.0f, 0.0f, 1, 1, false);
        Actor* a = c.actorId == 0 ? player : bot(c.actorId, 2.0f, 0.0f, 1, 1, false);
        if (c.follower) brainOf(a).leaderId = 0;
        if (c.arrows) give(*a, 1, kArrow, 5);
        EXPECT_EQ(checkCanWield(walker, *InfoHandler::getItemType(kBow), a, c.showMessage), c.canWield);
        EXPECT_EQ(texts(), c.texts);
        if (a != player) world_->destroyActor(a);
        world_->destroyActor(player);
    }
}

// The slot test follows the game version the active mod requires, for every caller: below
// 0.94 any race wields anything, from 0.94 on the race's slots count.
TEST_F(WieldCheckTest, SlotsCountFromVersionPointNineFour) {
    Race& walker = raceTable[1];
    walker.availableWieldSlots = {2}; // the bow needs slot 1
    getSinglePlayer().playerId = 0;
    Actor* player = bot(0, 0.0f, 0.0f, 1, 1, false);
    give(*player, 1, kArrow, 5);
    const ItemType& bow = *InfoHandler::getItemType(kBow);
    struct Case {
        float version;
        bool canWield;
        std::vector<std::string> texts;
    };
    const Case cases[] = {{0.0f, true, {}}, {0.93f, true, {}}, {0.94f, false, {"Cannot wield!"}}, {1.006f, false, {"Cannot wield!"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        getModConfig().activeMod.version = c.version;
        EXPECT_EQ(checkCanWield(walker, bow, player, true), c.canWield);
        EXPECT_EQ(checkCanWield(walker, bow, nullptr, false), c.canWield); // the race loader's check
        EXPECT_EQ(texts(), c.texts);
    }
}

// The actor asked about is the one tested, whether or not it lives in the current world.
TEST_F(WieldCheckTest, TheActorIsTestedWhereverItLives) {
    raceTable[1].availableWieldSlots = {1};
    Actor* stranger = bot(3, 2.0f, 0.0f, 1, 1, false);
    currentWorld = nullptr;
    EXPECT_FALSE(checkCanWield(raceTable[1], *InfoHandler::getItemType(kBow), stranger, true));
    currentWorld = world_;
    EXPECT_EQ(texts(), std::vector<std::string>{"Out of ammo"});
}

// Only the running game's player is the player: on the title screen (no player id) and in
// the editor an ordinary bot may stand in slot 0, and it fights as any bot of its race.
TEST_F(WieldCheckTest, ABotInSlotZeroIsThePlayerOnlyInAGame) {
    Race& walker = raceTable[1];
    walker.availableWieldSlots = {1};
    walker.endlessAmmo = true;
    struct Case {
        const char* name;
        int32_t sessionPlayerId;
        bool editorWorld;
        bool isPlayer;
    };
    const Case cases[] = {
        {"a game", 0, false, true},
        {"the title screen", -1, false, false},
        {"the editor", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getSinglePlayer().playerId = c.sessionPlayerId;
        world_->editorFlag = c.editorWorld ? 1 : 0;
        Actor* zero = bot(0, 0.0f, 0.0f, 1, 1, false);
        Actor* follower = bot(3, 2.0f, 0.0f, 1, 1, false);
        brainOf(follower).leaderId = 0;
        EXPECT_EQ(isPlayerActorId(0), c.isPlayer);
        EXPECT_EQ(brainOf(zero).isPlayer(), c.isPlayer);
        EXPECT_EQ(isPlayerOrFollower(*follower), c.isPlayer);
        // The player carries its own arrows; any other bot of the race never runs dry.
        EXPECT_EQ(checkCanWield(walker, *InfoHandler::getItemType(kBow), zero, true), !c.isPlayer);
        EXPECT_EQ(texts(), c.isPlayer ? std::vector<std::string>{"Out of ammo"} : std::vector<std::string>{});
        world_->destroyActor(follower);
        world_->destroyActor(zero);
    }
    world_->editorFlag = 0;
    walker.endlessAmmo = false;
}

} // namespace
