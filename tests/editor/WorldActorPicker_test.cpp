// The world object picker's choice and markers over a world seen straight down: which actors
// each caller's kinds take, the nearest on screen, and the markers' looks.
#include <gtest/gtest.h>

#include "actor/Actor.h"
#include "editor/Editor.h"
#include "editor/ModalPickers.h"
#include "engine/ModConfig.h"
#include "PickerFixture.h"
#include "world/World.h"

namespace {

using pickertest::PickerFixture;

// Builds a world over the picker fixture's view, with the camera at z = -25 aimed at the origin,
// so place() can turn screen pixels into ground positions for the picker functions to find again.
class WorldActorPicker : public PickerFixture {
protected:
    void SetUp() override {
        PickerFixture::SetUp();
        // A fatal failure in the base set-up stops here with world still null, and TearDown's
        // delete copes with that.
        if (HasFatalFailure()) return;
        // This is set before the World is constructed on the next line, so anything the
        // constructor reads from the config sees 120.
        getModConfig().worldSize = 120.0;
        world = new World(view.get(), true);
        // currentWorld is a global, and TearDown clears it before deleting the world so it never
        // points at freed memory.
        currentWorld = world;
        view->setCamera(vmath::Vector3{0.0f, 0.0f, -25.0f}, vmath::Vector3{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        // The transforms must be applied before any place() call, because screenToWorld works from
        // them.
        view->applyCameraTransforms();
    }
    void TearDown() override {
        currentWorld = nullptr;
        delete world;
        world = nullptr;
        PickerFixture::TearDown();
    }
    // An actor of the kind at the pixel of the ground under (px, py).
    Actor* place(int32_t id, int32_t type, int px, int py) {
        // Only x and y of the unprojected point are copied to the actor.
        const vmath::Vector3 at = view->screenToWorld(static_cast<float>(px), static_cast<float>(py), 0.0f);
        Actor* actor = world->createActorInSlot(id, type);
        actor->x = at.x;
        actor->y = at.y;
        return actor;
    }
    // Collects only the Rect commands, from draw layers 0, 1 and 2, in layer order and then in
    // queue order; the expected list in the marker test relies on this order.
    std::vector<GuiDrawCommand> markers() const {
        std::vector<GuiDrawCommand> out;
        for (int layer = 0; layer < 3; ++layer)
            for (const GuiDrawCommand& c : view->queuedCommandsForTests(layer))
                if (c.kind == GuiDrawKind::Rect) out.push_back(c);
        return out;
    }
    // A marker's size and centre in pixels.
    static int sizeOf(const GuiDrawCommand& c) {
        // Corners are stored as screen fractions, so the width fraction times the screen width,
        // rounded, gives pixels. Only the horizontal extent is measured.
        return static_cast<int>(std::lround((c.points[1].x - c.points[0].x) * pickertest::kScreenW));
    }

    // The fixture owns this world: SetUp creates it and TearDown deletes it.
    World* world = nullptr;
};

// The click is at (610, 400), and distance decides each case. With empty kinds, bot 1 (about 326
// px away) beats bot 6 (4390 px). With every flag but the last, object 2 at 2 px wins. The
// terrain-and-lights set skips the object and the item, so terrain 4 at 20 px beats light 5 at 30
// px. In the last case, bodied actor 7 at 290 px beats bot 1, and the nearer actors without a body
// are passed over.
TEST_F(WorldActorPicker, EachCallersKindsTakeTheNearestEligibleActorOnScreen) {
    place(1, ActorBot, 300, 300);
    place(2, ActorObject, 612, 400);  // right next to the click
    place(3, ActorItem, 620, 400);
    place(4, ActorTerrain, 630, 400);
    place(5, ActorLight, 640, 400);
    place(6, ActorBot, 5000, 400);     // off the screen, though nearest of the bots in the world
    Actor* bodied = place(7, ActorObject, 900, 400);
    // A circle shape plus a physics rebuild gives actor 7 a body, and the assert makes sure the
    // body-only case has something to find.
    bodied->makeCircleShape(0.5f, 0.5f);
    ActorRecreatePhysics(bodied);
    ASSERT_NE(bodied->getBody(), nullptr);

    struct Case {
        const char* caller;
        PickableKinds kinds;
        int32_t chosen;
    };
    const Case cases[] = {
        {"item panel: bots only", {}, 1},
        {"script elements: every kind", {true, true, true, true, false}, 2},
        {"terrain and lights", {true, false, false, true, false}, 4},
        {"physics tab, body only", {true, true, false, false, true}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caller);
        EXPECT_EQ(nearestPickableActor(*view, *world, 610, 400, c.kinds), c.chosen);
    }
}

// With the default kinds, object 3 is not eligible, so the first call finds nothing. Then bots 5
// and 4 are each 100 px from the click, and 4 wins even though 5 was placed first.
TEST_F(WorldActorPicker, NothingEligibleOnScreenGivesMinusOneAndATieTheEarlierActor) {
    place(3, ActorObject, 500, 300);
    EXPECT_EQ(nearestPickableActor(*view, *world, 500, 300, PickableKinds{}), -1);
    place(5, ActorBot, 600, 300);
    place(4, ActorBot, 400, 300);
    EXPECT_EQ(nearestPickableActor(*view, *world, 500, 300, PickableKinds{}), 4);
}

// The actors sit 100 px apart and actor 2 is chosen. Colours are 0xAARRGGBB, so light 4's channels
// 250, 200 and 100 give 0xFFFAC864. The chosen actor gets a translucent 50 px square with no
// outline, listed right after its own marker.
TEST_F(WorldActorPicker, MarkersShowKindColoursAndTheChosenActorsSquare) {
    place(1, ActorBot, 300, 300);
    place(2, ActorObject, 400, 300);
    place(3, ActorItem, 500, 300);
    Actor* bright = place(4, ActorLight, 600, 300);
    bright->lightRed = 250, bright->lightGreen = 200, bright->lightBlue = 100;
    Actor* dark = place(5, ActorLight, 700, 300);
    dark->lightRed = 10, dark->lightGreen = 20, dark->lightBlue = 200;
    place(6, ActorTerrain, 800, 300);
    // Drops anything queued before, so only this call's markers are counted.
    view->clearDrawLayersForTests();
    drawPickableActorMarkers(*view, *world, 2, true, true, true, true, false);
    struct Expected {
        uint32_t fill, outline;
        int size;
    };
    const std::vector<Expected> expected = {
        {0xFFFFFFFFu, 0xFF000000u, 4},   // bot
        {0xFFFFFF00u, 0xFF000000u, 4},   // object
        {0x80FF0000u, 0u, 50},           // the chosen one
        {0xFFFF00FFu, 0xFF000000u, 4},   // item
        {0xFFFAC864u, 0xFF000000u, 8},   // a bright light: black outline
        {0xFF0A14C8u, 0xFFFFFFFFu, 8},   // a dark light: white outline
        {0xFFFFFFFFu, 0xFF000000u, 4},   // terrain
    };
    const std::vector<GuiDrawCommand> drawn = markers();
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].color, expected[i].fill);
        EXPECT_EQ(drawn[i].outlineColor, expected[i].outline);
        EXPECT_EQ(sizeOf(drawn[i]), expected[i].size);
    }
    // Kinds left out get no marker.
    view->clearDrawLayersForTests();
    // With no chosen actor and every optional kind off, exactly one of the six actors still gets a
    // marker.
    drawPickableActorMarkers(*view, *world, -1, false, false, false, false, false);
    EXPECT_EQ(markers().size(), 1u);
}

// Each case reruns the modal picker with 9 as the caller's id. Clicks come one per pass from pass
// 2, and Esc comes on the pass after the last click, or on the same pass when escWithLastClick is
// set. Without objects, a click at (605, 205) goes to bot 1, about 320 px away, rather than bot 2
// at about 419 px. In the last case the second click shares its pass with Esc, so bot 1 from the
// first click stays chosen.
TEST_F(WorldActorPicker, ClicksChooseEscReturnsTheLastChoiceAndAClosingClickIsIgnored) {
    place(1, ActorBot, 300, 300);
    place(2, ActorBot, 900, 500);
    place(3, ActorObject, 600, 200);
    // The editor's world, view and camera fields are set to match the fixture's camera (25 units
    // away, no tilt), so the picker's clicks line up with the ground points place() used.
    Editor editor(nullptr, theView, currentWorld);
    editor.world = world;
    editor.view = view.get();
    editor.cameraX = 0.0f, editor.cameraY = 0.0f, editor.cameraDistance = 25.0f, editor.cameraTilt = 0.0f;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> clicks;  // one a pass from pass 2
        bool escWithLastClick;
        bool objects;
        int32_t chosen;
    };
    const Case cases[] = {
        {"Esc without a click keeps the caller's id", {}, false, false, 9},
        {"the second click wins", {{310, 305}, {880, 490}}, false, false, 2},
        {"a click beside an object takes the nearest bot", {{605, 205}}, false, false, 1},
        {"with objects the object", {{605, 205}}, false, true, 3},
        {"a click with Esc in the same pass does not count", {{310, 305}, {880, 490}}, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // passes is the fixture's counter, and resetting it lets each case start again from pass
        // 0.
        passes = 0;
        std::string faults;
        uint32_t clear = 0;
        onPass = [&](View&, int pass) {
            // Before pass 2 the subtraction wraps to a huge value, which is why every use of k is
            // also guarded by pass >= 2.
            const size_t k = static_cast<size_t>(pass - 2);
            if (pass == 2) {
                faults = layoutFaults();
                // Layout faults and the first back-buffer pixel are sampled once, at pass 2, and
                // checked after the picker returns.
                clear = device->backBuffer()[0];
            }
            if (pass >= 2 && k < c.clicks.size()) clickAt(c.clicks[k].first, c.clicks[k].second);
            // True on the pass that carries the last click, or on pass 2 when there are no clicks.
            const bool last = pass >= 2 && (c.clicks.empty() ? pass == 2 : k + 1 == c.clicks.size());
            if (last && c.escWithLastClick) pressKey(pickertest::kEscapeKey);
            // With no clicks this fires at pass 2 (k = 0 = size), so the picker ends before any
            // choice is made.
            if (pass >= 2 && k == c.clicks.size() && !c.escWithLastClick) pressKey(pickertest::kEscapeKey);
            return true;
        };
        EXPECT_EQ(pickWorldActor(&editor, 9, false, c.objects, false, false, false), c.chosen);
        EXPECT_EQ(faults, "");
        EXPECT_EQ(clear, 0xFF008000u);
        // The picker must not leave the mouse held down after it closes.
        EXPECT_FALSE(view->isMouseDown());
    }
}

// Object 3 is near the click, but objects are off and there are no bots. The click therefore sets
// the choice to -1, and Esc at pass 3 returns that rather than the caller's 3.
TEST_F(WorldActorPicker, AClickOnEmptySpaceChoosesNothing) {
    place(3, ActorObject, 600, 200);
    Editor editor(nullptr, theView, currentWorld);
    editor.world = world;
    editor.view = view.get();
    editor.cameraX = 0.0f, editor.cameraY = 0.0f, editor.cameraDistance = 25.0f, editor.cameraTilt = 0.0f;
    onPass = [&](View&, int pass) {
        if (pass == 2) clickAt(605, 205);
        if (pass == 3) pressKey(pickertest::kEscapeKey);
        return true;
    };
    EXPECT_EQ(pickWorldActor(&editor, 3, false, false, false, false, false), -1);
}

} // namespace
