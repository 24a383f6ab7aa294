// The editor's record, its opening and closing, one update, physics in the editor, and the
// frame on the recording device.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <string>

#include "EditorFixture.h"
#include "engine/GameLog.h"
#include "graphics/KeyCodes.h"
#include "graphics/LoadedTexture.h"
#include "terrain/FloorSceneNode.h"

namespace editortest {
namespace {

class EditorFrame : public EditorFixture {};

// Each check reads the state that opening the editor changes: the player slot, the player actor's
// removal flag, the floor's uniform lighting, input and the camera.
TEST_F(EditorFrame, OpeningRemovesThePlayerTurnsUniformLightOffAndLooksAtTheStart) {
    Actor* player = put(3, ActorBot, 1.0f, 1.0f);
    getSinglePlayer().playerId = 3;
    world->cameraStartX = 12.5;
    world->cameraStartY = -7.25;
    // Input is switched off first, so that the check below shows that opening the editor switches
    // it on.
    view_->setInputEnabled(false);
    ASSERT_TRUE(world->floor->getUniformLighting());

    Editor& e = open();
    EXPECT_EQ(getSinglePlayer().playerId, -1);
    EXPECT_EQ(player->removeRequested, 1);
    EXPECT_FALSE(world->floor->getUniformLighting());
    EXPECT_TRUE(view_->inputEnabled);
    EXPECT_EQ(e.view, view_);
    EXPECT_EQ(e.world, world);
    EXPECT_EQ(e.cameraX, 12.5f);
    EXPECT_EQ(e.cameraY, -7.25f);
    EXPECT_EQ(e.cameraDistance, 45.0f);
    EXPECT_EQ(e.cameraTilt, 0.0f);
    // The row height is 26 pixels given as a fraction of the view's height, so it depends on the
    // windowless view's size.
    EXPECT_FLOAT_EQ(e.rowHeight, 26.0f / height());
    EXPECT_FALSE(e.physicsOn);
    EXPECT_EQ(e.selected(), nullptr);
    EXPECT_TRUE(e.undoRecords.empty());

    // The icons in their order, each falling back to the default picture.
    const char* files[kEditorIconCount] = {
        "ui/exiticon.png",       "ui/save.png",           "ui/load.png",          "ui/physicsonicon.png",
        "ui/physicsofficon.png", "ui/lightonofficon.png", "ui/settingsicon.png",  "ui/objecticon.png",
        "ui/newmapicon.png",     "ui/boticon.png",        "ui/terrainicon.png",   "ui/itemicon.png",
        "ui/lighticon.png",      "ui/wallicon.png",       "ui/floortoolsicon.png", "ui/soundicon.png",
        "ui/zoomicon.png",       "ui/playicon.png",       "ui/scriptobject.png",  "ui/reseticon.png",
        "ui/helpicon.png",       "ui/difficultyicon.png",
    };
    // The expected paths are matched slot by slot, so this list must follow the order of the
    // editor's icon slots.
    for (int i = 0; i < kEditorIconCount; ++i) {
        ASSERT_NE(e.icons[static_cast<size_t>(i)], nullptr) << files[i];
        EXPECT_EQ(e.icons[static_cast<size_t>(i)]->requestedPath, files[i]);
        EXPECT_EQ(e.icons[static_cast<size_t>(i)]->fallbackPath, "graphics/default.png") << files[i];
    }

    // A later reset looks at the start again and keeps tilt and distance.
    e.cameraX = e.cameraY = 3.0f;
    e.cameraTilt = 0.5f;
    e.cameraDistance = 80.0f;
    world->cameraStartX = -1.0;
    e.resetCamera();
    EXPECT_EQ(e.cameraX, -1.0f);
    EXPECT_EQ(e.cameraY, -7.25f);
    EXPECT_EQ(e.cameraTilt, 0.5f);
    EXPECT_EQ(e.cameraDistance, 80.0f);
}

TEST_F(EditorFrame, ClosingLogsItsTwoLinesGivesTheIconsBackAndLeavesTheWorld) {
    Actor* rock = put(1, ActorObject, 2.0f, 2.0f);
    Editor& e = open();
    LoadedTexture* exitIcon = e.icons[kIconExit];
    // The count is taken while the editor is open, so the drop checked below is exactly the one
    // reference that closing gives back.
    const int32_t held = exitIcon->referenceCount;
    getGameLog().flush();
    editor.reset();
    const std::string log = getGameLog().text();
    const size_t shut = log.find("Shut down editor. \n");
    ASSERT_NE(shut, std::string::npos) << log;
    // The search starts at the first line's position, so this checks that "Editor closed." follows
    // "Shut down editor."
    EXPECT_NE(log.find("Editor closed. \n", shut), std::string::npos) << log;
    // Searching again from one character past the first match finds a second "Shut down editor."
    // line if one was logged.
    EXPECT_EQ(log.find("Shut down editor. \n", shut + 1), std::string::npos) << "logged once";
    EXPECT_EQ(exitIcon->referenceCount, held - 1);
    // Closing leaves the world's actors in place and does not mark them for removal.
    EXPECT_EQ(world->getActor(1), rock);
    EXPECT_EQ(rock->removeRequested, 0);
}

TEST_F(EditorFrame, UpdateSetsTheFrameFlagsAndEndsInLayerZero) {
    Editor& e = open();
    // The flags are cleared first, so the checks below show that one update sets all three.
    e.pointerFree = e.drawScene = e.selectionReleaseAllowed = false;
    EXPECT_FALSE(e.update(kFrame));
    EXPECT_TRUE(e.pointerFree);
    EXPECT_TRUE(e.drawScene);
    EXPECT_TRUE(e.selectionReleaseAllowed);
    EXPECT_EQ(view_->drawLayer, 0);
    EXPECT_FALSE(e.update(kFrame));
    // kFrame is 1/64, so two frames add up to exactly 2/64 and an exact comparison holds.
    EXPECT_EQ(e.editorTime, 2.0f * kFrame);

    // The item type of a selected item is what "Create New Item" will use.
    Actor* coin = put(4, ActorItem, 0.0f, 0.0f);
    coin->itemTypeId = 9;
    // Selecting an item and running an update copies its item type into lastItemType; a later
    // non-item selection leaves the value as it was.
    e.holdSelected(coin);
    e.update(kFrame);
    EXPECT_EQ(e.lastItemType, 9);
    e.holdSelected(put(5, ActorObject, 0.0f, 0.0f));
    e.update(kFrame);
    EXPECT_EQ(e.lastItemType, 9) << "other types leave it";
}

TEST_F(EditorFrame, ARightClickClosesTheToolPanelThatRan) {
    struct Case {
        const char* name;
        // A pointer to a bool member of Editor lets one loop open and close each panel.
        bool Editor::*flag;
    };
    const Case cases[] = {
        {"path tool", &Editor::pathToolOpen},
        {"floor editor", &Editor::floorEditorOpen},
        {"soundscapes", &Editor::soundscapesOpen},
        {"map settings", &Editor::mapSettingsOpen},
    };
    Editor& e = open();
    for (const Case& c : cases) {
        e.*c.flag = true;
        e.update(kFrame);
        EXPECT_TRUE(e.*c.flag) << c.name << ": stays open without a click";
        pressRight();
        e.update(kFrame);
        EXPECT_FALSE(e.*c.flag) << c.name;
        // Ending the frame, releasing and ending the next frame means the next case starts with
        // nothing held, so its press counts as a new click.
        nextInputFrame();
        releaseRight();
        nextInputFrame();
    }
    // Only the panel that ran is closed: the first of the chain.
    e.floorEditorOpen = e.mapSettingsOpen = true;
    pressRight();
    e.update(kFrame);
    EXPECT_FALSE(e.floorEditorOpen);
    EXPECT_TRUE(e.mapSettingsOpen);
}

TEST_F(EditorFrame, PhysicsStepsTheEditorWorldOnlyWhileSwitchedOnAndWakesEveryBody) {
    Actor* box = put(1, ActorObject, 0.0f, 0.0f);
    // The box is a 0.5 by 0.5 rectangle with no damping, so any step with physics on moves it away
    // from x = 0.
    box->shapeKind = ShapeRectangle;
    box->shapeWidth = box->shapeHeight = 0.5f;
    box->damping = 0.0f;
    ActorRecreatePhysics(box);
    ASSERT_NE(box->body, nullptr);
    Editor& e = open();

    box->setVelocity(4.0, 0.0);
    // With physics off, four steps leave x at exactly 0, which the exact comparison below depends
    // on.
    for (int i = 0; i < 4; ++i) server_update_physics(&getSinglePlayer(), kFrame, &e);
    EXPECT_EQ(box->x, 0.0f) << "switched off: the world stands still";

    e.physicsOn = true;
    // The body is put to sleep first, so the check below shows the editor's update waking it.
    box->putBodyToSleep();
    ASSERT_FALSE(box->body->IsAwake());
    e.update(kFrame);
    EXPECT_TRUE(box->body->IsAwake()) << "woken by the editor's frame";
    // The velocity is set again after the wake-up, so the steps that follow start from a known
    // speed.
    box->setVelocity(4.0, 0.0);
    for (int i = 0; i < 4; ++i) server_update_physics(&getSinglePlayer(), kFrame, &e);
    EXPECT_GT(box->x, 0.0f);

    // Switched off again, a sleeping body is left asleep.
    e.physicsOn = false;
    box->putBodyToSleep();
    e.update(kFrame);
    EXPECT_FALSE(box->body->IsAwake());
}

TEST_F(EditorFrame, AFrameClearsGreenDrawsTheBlueBorderAndPresents) {
    Editor& e = open();
    // The four entries are read in the order bottom, right, top, left; the corner list below is
    // built from them.
    world->borders[0] = -10.0;  // bottom
    world->borders[1] = 12.0;   // right
    world->borders[2] = 8.0;    // top
    world->borders[3] = -14.0;  // left
    e.cameraX = e.cameraY = 0.0f;
    e.cameraDistance = 60.0f;
    view_->setRecordingClickRegions(true);
    device->clearRecord();
    const int presented = device->presentCount();
    ASSERT_FALSE(e.runFrame(kFrame));

    const std::vector<std::string>& calls = device->calls();
    // at() returns the index of a call's first occurrence; a call that never happened maps to the
    // length of the list.
    const auto at = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    ASSERT_LT(at("clear"), at("beginScene"));
    ASSERT_LT(at("beginScene"), at("endScene"));
    ASSERT_LT(at("endScene"), at("present"));
    EXPECT_EQ(device->presentCount(), presented + 1);
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    ASSERT_TRUE(device->readPresentedFrame(argb, w, h));
    ASSERT_FALSE(argb.empty());
    // Both the first pixel and the pixel in the middle of the array are the opaque green clear
    // colour.
    EXPECT_EQ(argb[0], 0xFF008000u);
    EXPECT_EQ(argb[argb.size() / 2], 0xFF008000u);

    // The four sides join the projected corners, in draw layer 0.
    std::vector<GuiDrawCommand> border;
    // Lines in opaque blue make up the border. Each one must be in layer 0, and there must be
    // exactly four of them.
    for (const guilayout::FrameItem& item : view_->lastFrameDrawList())
        if (item.command.kind == GuiDrawKind::Line && item.command.color == 0xFF0000FFu) {
            EXPECT_EQ(item.layer, 0);
            border.push_back(item.command);
        }
    ASSERT_EQ(border.size(), 4u);
    // The corners run bottom-left, bottom-right, top-right, top-left, built from the left -14,
    // bottom -10, right 12 and top 8 borders.
    const vmath::Vector3 corners[4] = {{-14.0f, -10.0f, 0.0f}, {12.0f, -10.0f, 0.0f}, {12.0f, 8.0f, 0.0f},
                                       {-14.0f, 8.0f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        float x = 0.0f, y = 0.0f;
        pixelOf(corners[i], x, y);
        // Command points are fractions of the view, so a corner's pixel is divided by the width or
        // height; for example, pixel 640 on a 1280-wide view gives 0.5.
        EXPECT_FLOAT_EQ(border[static_cast<size_t>(i)].points[0].x, x / width()) << i;
        EXPECT_FLOAT_EQ(border[static_cast<size_t>(i)].points[0].y, y / height()) << i;
    }
    // The border reached the device.
    bool blueDrawn = false;
    // The test looks for blue in each vertex of every recorded draw, so it only passes if the
    // border reached the device.
    for (const platform::RecordedDraw& draw : device->draws())
        for (uint32_t v = 0; v < draw.vertexCount(); ++v) blueDrawn = blueDrawn || draw.diffuse(v) == 0xFF0000FFu;
    EXPECT_TRUE(blueDrawn);
}

TEST_F(EditorFrame, WithoutTheSceneAFrameHasItsGuiOnly) {
    Editor& e = open();
    put(1, ActorObject, 0.0f, 0.0f);
    // Updating the camera once fixes the eye position. Changing cameraX afterwards would move the
    // eye only if the frame updated the camera.
    e.updateCamera(0.0f);
    const vmath::Vector3 eyeBefore = view_->cameraEye;
    e.cameraX = 30.0f;  // would move the camera
    view_->setRecordingClickRegions(true);
    view_->drawLayer = 1;
    // A rectangle in layer 1 stands in for a panel's drawing, so it should be the only item left
    // in the frame.
    view_->drawRect(0.1f, 0.1f, 0.2f, 0.2f, 0, 0xFF123456u);  // a panel's drawing
    e.drawScene = false;
    const int presented = device->presentCount();
    e.drawFrame(kFrame);
    EXPECT_EQ(device->presentCount(), presented + 1);
    EXPECT_EQ(view_->cameraEye.x, eyeBefore.x) << "no camera update";
    const std::vector<guilayout::FrameItem>& items = view_->lastFrameDrawList();
    ASSERT_EQ(items.size(), 1u) << "no border and no markers";
    EXPECT_EQ(items[0].command.color, 0xFF123456u);
}

TEST_F(EditorFrame, EscapeAnsweredNoKeepsTheEditor) {
    Editor& e = open();
    view_->pressKeyForTests(keys::kEscape);
    // runFrame returning false together with leaveRequest staying None shows that the editor stays
    // open.
    EXPECT_FALSE(e.runFrame(kFrame));  // the headless box answers No
    EXPECT_EQ(e.leaveRequest, EditorLeave::None);
    EXPECT_FALSE(view_->isKeyPressed(keys::kEscape)) << "the key was consumed";
    EXPECT_GT(device->presentCount(), 0) << "the frame was drawn";
}

} // namespace
} // namespace editortest
