// Float values from files and scripts become ints saturated (clampToInt), never through a
// bare cast, whose result for NaN or a value outside the int range is undefined: the
// blocked-attack count, an "actorSelector" parameter of a copied group, the experience
// level of a pickup and a projectile's shooter id.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "actor/Inventory.h"
#include "actor/ObjectFile.h"
#include "content/Level.h"
#include "engine/ModConfig.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptRuntime.h"

namespace {

constexpr int32_t kBlockedAttackCountVariable = 40;

class SaturatedCastTest : public actortest::ActorFixture {};

TEST_F(SaturatedCastTest, BlockedAttackCountSaturates) {
    struct Row {
        double stored;
        int32_t count;
    };
    const std::vector<Row> rows = {{3e9, INT_MAX}, {1e300, INT_MAX}, {-3e9, INT_MIN},
                                   {std::nan(""), INT_MIN}, {7.9, 7}, {-7.9, -7}};
    Actor* bot = make(1, ActorBot);
    for (const Row& row : rows) {
        bot->setVariable(kBlockedAttackCountVariable, row.stored);
        EXPECT_EQ(bot->getBlockedAttackCount(), row.count) << row.stored;
    }
}

TEST_F(SaturatedCastTest, ActorSelectorOfACopiedGroupSaturates) {
    testsupport::writeFile(root_ + "/data/map_script_actions.dat",
                           "5\nmoveToActor\nMoves the target onto the actor.\nactor\n; ------\n"
                           "0\nactor\n0\nactorSelector\nId of the actor (-1: the player).\nendParameters\n");
    const std::string savedExeFolder = getModConfig().exeFolder;
    getModConfig().exeFolder = root_ + "/";
    getScriptDefinitions().load();
    ASSERT_NE(getScriptDefinitions().getAction(5), nullptr);

    // Members stored under the extreme ids; parameters beyond the int range name them.
    Actor* high = make(4, ActorObject);
    high->storedId = INT_MAX;
    Actor* low = make(5, ActorObject);
    low->storedId = INT_MIN;
    Actor* lever = make(6, ActorObject);
    MapScript script;
    for (const char* text : {"1e12", "-1e12", "2147483647", "nan"}) {
        ScriptComponent action;
        action.definitionId = 5;
        action.parameters = {StoredScriptParameter{0, text}};
        script.actions.push_back(action);
    }
    lever->mapScripts.push_back(script);
    WorldHandleJointsAndScriptsForCopiedActors(world_, {4, 5, 6});
    const std::vector<ScriptComponent>& actions = lever->mapScripts[0].actions;
    EXPECT_EQ(actions[0].parameters[0].text, "4");
    EXPECT_EQ(actions[1].parameters[0].text, "5");
    EXPECT_EQ(actions[2].parameters[0].text, "4");
    EXPECT_EQ(actions[3].parameters[0].text, "5");  // NaN saturates low

    std::filesystem::remove(root_ + "/data/map_script_actions.dat");
    getScriptDefinitions().load();
    getModConfig().exeFolder = savedExeFolder;
}

TEST_F(SaturatedCastTest, PickupExperienceWithAnExtremeLevelStaysInRange) {
    ItemType& gem = addItemType(11, "Gem", "Gems");
    gem.stackable = true;
    gem.colletibleCount = 1;
    scripthooks::setTextRunner([](int32_t, const std::string&, int32_t) { return true; });
    Actor* player = make(0, ActorBot);
    getSinglePlayer().playerId = 0;
    for (double level : {2147483647.0, 1e20, -1e20, std::nan("")}) {
        player->setVariable(VarExperienceLevel, level);
        EXPECT_GE(ActorGiveItem(player, 11, 1, -1, true, false, -1, 1.0, 0.0), 0) << level;
    }
    scripthooks::setTextRunner({});
    getSinglePlayer().playerId = -1;
}

}  // namespace
