// The wield check's floating messages: "Cannot wield!" for the player's party only, "Out
// of ammo" for anyone, both only when messages are asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CombatFixture.h"
#include "combat/CheckCanWield.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"

namespace {

using braintest::CombatFixture;

class WieldCheckTest : public CombatFixture {
public:
    void SetUp() override {
        CombatFixture::SetUp();
        theView = view_;
    }
    void TearDown() override {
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
        EXPECT_EQ(checkCanWield(walker, *InfoHandler::getItemType(kBow), a->id, c.showMessage), c.canWield);
        EXPECT_EQ(texts(), c.texts);
        if (a != player) world_->destroyActor(a);
        world_->destroyActor(player);
    }
}

} // namespace
