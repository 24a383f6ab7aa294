// The main content's scripts through the condition catalogue: every condition of the
// named scripts and of the demo maps' actors is evaluated with the content loaded and no
// error box comes up.
#include <filesystem>

#include "ScriptConditionsFixture.h"
#include "actor/ActorMapScripts.h"
#include "content/LoadInfo.h"
#include "script/ScriptTextForm.h"
#include "support/TempFolder.h"

namespace catalogtest {
namespace {

namespace fs = std::filesystem;

class ScriptConditionsDemoTest : public ScriptConditionsFixture {};

TEST_F(ScriptConditionsDemoTest, TheMainContentsConditionsRunWithoutAnErrorBox) {
    fs::copy(fs::path(TALLOWFEN_SOURCE_DIR) / "mainmod", fs::path(root_) / "mainmod",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    getModConfig().buildFileIndex();
    load_info();
    // Boxes shown while loading the content are dropped, so only those raised by the conditions
    // are checked at the end.
    shownErrorBoxes().clear();
    int32_t evaluated = 0;
    const std::string ini = testsupport::readFile(root_ + "/mainmod/script/scripts.ini");
    std::size_t at = 0;
    // Each line that starts with "script=" after a newline is one script. Adding 8 skips that
    // prefix, and the text up to the next newline, or to the end of the file if none follows, is
    // parsed.
    while ((at = ini.find("\nscript=", at)) != std::string::npos) {
        at += 8;
        const MapScript script = parseScriptText(ini.substr(at, ini.find('\n', at) - at));
        // A new object with id 3 owns each listed script, and no player is passed as the caller.
        Actor* owner = placed(3, ActorObject, 0.0f, 0.0f);
        run_map_scripts_conditions(*owner, script, nullptr);
        ++evaluated;
    }
    for (const char* map : {"home.map", "menu.map"}) {
        SCOPED_TRACE(map);
        ASSERT_TRUE(loadWorld(world_, std::string("mainmod/maps/") + map));
        Actor* player = world_->getActor(kPlayerId);
        // On a map without the player actor the id becomes -1 and a null player is passed to the
        // conditions.
        getSinglePlayer().playerId = player ? kPlayerId : -1;
        for (Actor* actor : std::vector<Actor*>(world_->actors)) {
            if (!actor) continue;
            const std::vector<MapScript> scripts = actor->mapScripts;
            for (const MapScript& script : scripts) {
                run_map_scripts_conditions(*actor, script, player);
                ++evaluated;
            }
        }
    }
    EXPECT_GT(evaluated, 0);
    // The streamed message is evaluated only when the expectation fails, so front() is read only
    // from a non-empty list.
    EXPECT_TRUE(shownErrorBoxes().empty()) << shownErrorBoxes().front();
}

} // namespace
} // namespace catalogtest
