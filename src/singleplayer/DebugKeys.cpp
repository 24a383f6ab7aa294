// The debug keys: a set of Shift commands that help to test maps and mods while playing.
//
// Holding Shift and F1 together switches them on for the rest of the program's run (a new
// game does not switch them off) and shows their list over the top of the screen while
// held. From then on each command runs in the frame its key goes down while Shift is held,
// in a fixed order. A few listed keys are handled elsewhere and only named here: F4 and F5
// by the bots' debug drawing, F9 by the hover over a hostile bot (which works even before
// the keys are switched on), Shift and 5 (the fast clock) and Shift and 9 (the test crash
// report) by the engine and the world.
//
// The session update calls runDebugKeys once a frame while the player lives and the world
// is not an editor world. Main thread.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "actor/Actor.h"
#include "content/Level.h"
#include "content/MainMapLocation.h"
#include "content/Race.h"
#include "engine/ModConfig.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace debugkeys {
namespace {

constexpr int kKeyF1 = 0x70;
constexpr int kKeyF2 = 0x71;
constexpr int kKeyF3 = 0x72;
constexpr int kKeyF6 = 0x75;
constexpr int kKeyF7 = 0x76;
constexpr int kKeyF8 = 0x77;

constexpr uint32_t kListFill = 0x80FFFFFFu;
constexpr uint32_t kListText = 0xFF000000u;
constexpr int kListFont = 0;
constexpr float kListHeight = 0.3f;   // of the screen, from its top
constexpr float kListLeft = 0.05f;    // of the screen width
constexpr int kListLayer = 2;

constexpr const char* kListLines[] = {
    "CHEAT COMMANDS ENABLED",
    "F2: Give item",
    "F3: Advance time 1hr",
    "F4: Show bot AI tasks",
    "F5: Show bot AI paths",
    "F6: Advance level",
    "F7: Invulnerability",
    "F8: Open all maps",
    "F9: Kill bot under cursor",
    "1: Teleport to cursor",
    "2: Physics debug view",
    "3: Reset monster healths",
    "4: Force quit dialogue",
    "5: Speed up time *20",
    "6: Toggle fps debug",
    "7: Vertex lights",
    "8: Hide UI",
};

// The list of commands: a translucent white panel over the top of the screen with the
// lines in black, one font line apart, in the top layer. The panel grows past its share of
// the screen where a short window's lines need more, so none falls off it.
void drawCommandList(View& view) {
    const int layer = view.drawLayer;
    view.drawLayer = kListLayer;
    const float line = view.getFontHeight(kListFont);
    const float linesHeight = line * static_cast<float>(std::size(kListLines));
    view.drawRect(0.0f, 0.0f, 1.0f, std::max(kListHeight, linesHeight), 0, kListFill);
    float y = 0.0f;
    for (const char* text : kListLines) {
        view.drawText(kListLeft, y, text, kListFont, false, false, kListText, 0);
        y += line;
    }
    view.drawLayer = layer;
}

// A level number from the stored double, inside the level table's index range.
int32_t levelNumber(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 2147483646.0) return 2147483646;
    return static_cast<int32_t>(value);
}

// One level's worth of experience, nothing when the next level is the last record.
void advanceLevel(SinglePlayer& session, Actor& player) {
    const int32_t level = levelNumber(player.getVariable(VarExperienceLevel));
    const Level& next = InfoHandler::getLevel(level + 1);
    if (next.isFinal) return;
    const int64_t step = static_cast<int64_t>(next.xpRequirement) - InfoHandler::getLevel(level).xpRequirement;
    const int64_t clamped = std::clamp<int64_t>(step, INT32_MIN, INT32_MAX);
    giveExperience(&session, static_cast<int32_t>(clamped), true);
}

// Every bot of the world (the player too) back to its race's default health.
void resetBotHealths(World& world) {
    for (Actor* actor : world.actors) {
        if (!actor || actor->type != ActorBot) continue;
        if (const Race* race = InfoHandler::getRace(actor->raceId, true))
            actor->setVariable(VarHealth, race->defaultHealth);
    }
}

} // namespace
} // namespace debugkeys

void SinglePlayer::runDebugKeys() {
    using namespace debugkeys;
    View* view = getView();
    World* world = currentWorld;
    if (!view || !world) return;
    const bool shift = view->isKeyDown(keys::kShift);

    // Shift+F1 held: on for the rest of the run, and the list shows.
    if (shift && view->isKeyDown(kKeyF1)) {
        cheatsEnabled = 1;
        drawCommandList(*view);
    }

    // The commands, each on its key's press with Shift held, in this order.
    if (!cheatsEnabled || !shift) return;
    auto pressed = [&](int key) { return view->isKeyPressed(key); };
    if (pressed(kKeyF2)) giveItemPickerOpen = 1;
    if (pressed(kKeyF3)) {
        const double hour = static_cast<double>(getModConfig().dayLength) / 24.0;
        world->setClock(static_cast<float>(world->getClock() + hour));
    }
    if (pressed(kKeyF6))
        if (Actor* player = getPlayer()) advanceLevel(*this, *player);
    if (pressed(kKeyF7))
        if (Actor* player = getPlayer()) player->invulnerable = player->invulnerable ? 0 : 1;
    if (pressed(kKeyF8))
        for (const MainMapLocation& location : mainMapLocationTable) openArea(location.name);
    if (pressed('1')) {
        if (Actor* player = getPlayer()) {
            const vmath::Vector3 point = view->getMouseWorldPosition(0.0f, {});
            player->setPosition(point.x, point.y);
            gatherFollowers();
        }
    }
    if (pressed('2')) {
        world = currentWorld;
        if (world) {
            const bool on = !world->physicsDebugDraw;
            world->setPhysicsDebugDraw(on);
            if (on) showDebugInfo = 1;
        }
    }
    if (pressed('3'))
        if (currentWorld) resetBotHealths(*currentWorld);
    if (pressed('4')) {
        if (gui) gui->endConversation();
        endConversation();
    }
    if (pressed('6')) showDebugInfo = showDebugInfo ? 0 : 1;
    if (pressed('7')) {
        view->shadingEnabled = !view->shadingEnabled;
        view->rootNode.invalidateLighting();
    }
    if (pressed('8')) showUI = showUI ? 0 : 1;
}
