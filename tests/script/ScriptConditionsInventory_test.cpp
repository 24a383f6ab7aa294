// Items carried, wielded and lying around: the player's count (1), pieces on the ground
// (5), the target wielding (14) and the target's count (17).
#include "ScriptConditionsFixture.h"

namespace catalogtest {
namespace {

// Item types 3 and 4 are registered under the section names "key" and "eel", which the conditions'
// text parameters look up.
class ScriptConditionsInventoryTest : public ScriptConditionsFixture {
protected:
    void SetUp() override {
        ScriptConditionsFixture::SetUp();
        addNamedItem(3, "key");
        addNamedItem(4, "eel");
    }
    static void give(Actor* actor, int32_t itemTypeId, int32_t count, bool wielded = false) {
        InventorySlot slot;
        slot.itemTypeId = itemTypeId;
        slot.count = count;
        slot.wielded = wielded ? 1 : 0;
        // The slot index is the inventory size before the push, so slots given one after another
        // are numbered 0, 1, 2 in order.
        slot.slotIndex = actor->getInventorySize();
        actor->inventory.push_back(slot);
    }
    Actor* itemOnGround(int32_t id, int32_t itemTypeId, int32_t count, float x) {
        Actor* item = placed(id, ActorItem, x, 0.0f);
        item->itemTypeId = itemTypeId;
        item->itemCount = count;
        return item;
    }
};

// The player holds 2 and 3 keys in two slots plus 9 eels, and the target holds one key. Condition
// 1 sums the player's slots, so 5 keys pass at 5 and fail at 6. Condition 17 reads only the
// target: its single key fails at 2, and with no eels it passes only at 0.
TEST_F(ScriptConditionsInventoryTest, ThePlayersCountAndTheTargetsCountAreTheirOwn) {
    Actor* player = makePlayer();
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    give(player, 3, 2);
    give(player, 3, 3);
    give(player, 4, 9);
    give(target, 3, 1);
    const struct {
        int32_t id;
        Params parameters;
        bool expected;
    } cases[] = {
        {1, {text("key"), num(5)}, true},  {1, {text("key"), num(6)}, false}, {1, {text("eel"), num(9)}, true},
        {17, {text("key"), num(1)}, true}, {17, {text("key"), num(2)}, false}, {17, {text("eel"), num(1)}, false},
        {17, {text("eel"), num(0)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.parameters[0].text + " " + std::to_string(c.parameters[1].number));
        EXPECT_EQ(condition(c.id, target, c.parameters), c.expected);
    }
    EXPECT_TRUE(shownErrorBoxes().empty());
}

// Within radius 5 only the visible key stacks at 1 and 2 count, giving 2 + 4 = 6. The cases pass
// when the number exceeds that sum, so 6 fails and 7 passes, and radius 1.5 leaves 2 against 3.
TEST_F(ScriptConditionsInventoryTest, PiecesOnTheGroundAreSummedWithinTheRadius) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    itemOnGround(4, 3, 2, 1.0f);
    itemOnGround(5, 3, 4, 2.0f);
    itemOnGround(6, 3, 10, 1.5f)->setHidden(true);
    itemOnGround(7, 4, 10, 1.5f);  // another item type
    itemOnGround(8, 3, 10, 20.0f); // out of reach
    // The two stacks of 2147483647 are reached only at radius 40. A 32-bit sum of all five
    // reachable key stacks would wrap to 14 and pass, but the case expects false.
    itemOnGround(9, 3, 2147483647, 30.0f);
    itemOnGround(10, 3, 2147483647, 31.0f);
    const struct {
        Params parameters;
        bool expected;
    } cases[] = {
        {{text("key"), num(6), num(5)}, false},
        {{text("key"), num(7), num(5)}, true},
        {{text("key"), num(3), num(1.5)}, true}, // only the stack at 1
        {{text("key"), num(1), num(0)}, true},
        {{text("key"), num(2147483647), num(40)}, false}, // huge stacks don't wrap around
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.parameters[1].number) + " " + std::to_string(c.parameters[2].number));
        EXPECT_EQ(condition(5, target, c.parameters), c.expected);
    }
}

// Condition 14 fails without a player, even though the target wields a key. Once a player exists,
// it checks the target's wielded slots, where an emptied stack of eels does not count.
TEST_F(ScriptConditionsInventoryTest, WieldingLooksAtTheTargetsSlotsButNeedsAPlayer) {
    Actor* target = bot(3, 0.0f, 0.0f);
    give(target, 3, 1, true);
    give(target, 4, 0, true); // an emptied stack
    EXPECT_FALSE(condition(14, target, {text("key")}));
    Actor* player = makePlayer();
    give(player, 4, 5, true);
    EXPECT_TRUE(condition(14, target, {text("key")}));
    EXPECT_FALSE(condition(14, target, {text("eel")}));  // only the player wields eels
    EXPECT_TRUE(condition(14, player, {text("eel")}));
    target->inventory[2].wielded = 0;
    EXPECT_FALSE(condition(14, target, {text("key")}));
}

} // namespace
} // namespace catalogtest
