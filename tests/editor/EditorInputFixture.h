#pragma once
// The map editor on a windowless view over an editor world, driven by the player's own
// input: mouse and key events go onto the window system's queue, the view pumps them, the
// editor runs one frame of its handlers (a panel hook first, which may clear the per-frame
// flags as a panel does; the group buttons where a test puts them; then the keys; then the
// mouse in draw layer 0, as Editor::update orders them), the GUI pass closes the frame, the
// input frame closes and the world releases the actors removed in it, as its physics pass
// does. The camera looks straight down from 45 units over the origin
// of a 1280 x 720 view; the tick count is held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <functional>
#include <memory>
#include <vector>

#include "actor/ActorFixture.h"
#include "editor/Editor.h"
#include "platform/Clock.h"
#include "platform/VectorMath.h"
#include "platform/gl/GlWindow.h"
#include "terrain/ScenerySceneNode.h"

namespace editortest {

// Pixels: the mouse rests here (below the toolbar row, away from the lower right corner).
constexpr int kRestX = 640;
constexpr int kRestY = 400;
constexpr int kControlKey = 0x11;
constexpr int kDeleteKey = 0x2E;

class EditorInput : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        // An editor world in place of the fixture's.
        currentWorld = nullptr;
        delete world_;
        world_ = new World(view_, true);
        currentWorld = world_;
        savedView_ = theView;
        theView = view_;
        platform::holdTickCountForTests(1000000);
        editor = std::make_unique<Editor>(nullptr, theView, currentWorld);
        editor->view = view_;
        editor->world = world_;
        lookFromAbove();
        // The pointer starts at rest, so the first frame of a test sees no move of its own.
        platform::pushMouseMove(kRestX, kRestY);
        step();
    }

    void TearDown() override {
        editor.reset();
        detachScenery();
        theView = savedView_;
        platform::releaseTickCountForTests();
        ActorFixture::TearDown();
    }

    void lookFromAbove() {
        view_->setCamera(vmath::Vector3{0.0f, 0.0f, -45.0f}, vmath::Vector3{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    }

    // One editor frame over the events pushed since the last one.
    void step(float dt = 1.0f / 60.0f) {
        ASSERT_TRUE(view_->pumpMessages());
        editor->pointerFree = true;
        editor->selectionReleaseAllowed = true;
        editor->drawScene = true;
        view_->drawLayer = 1;
        if (panel) panel(*editor);
        // The toolbar's group buttons, while there is a multiple selection.
        if (groupButtonsX >= 0.0f && !editor->multiSelection.empty()) editor->showGroupButtons(groupButtonsX, dt);
        editor->handleKeys();
        view_->drawLayer = 0;
        editor->handleMouse();
        view_->device->beginScene();
        view_->renderGui();
        view_->device->endScene();
        view_->endInputFrame();
        world_release_scheduled_actors();
    }

    // ---- the mouse, in pixels ----
    void moveTo(int x, int y) {
        platform::pushMouseMove(x, y);
        step();
    }
    void press(int x, int y, int button = 1) {
        platform::pushMouseMove(x, y);
        platform::pushMouseButton(button, true, x, y);
        step();
    }
    void release(int x, int y, int button = 1) {
        platform::pushMouseButton(button, false, x, y);
        step();
    }
    // A click: the press in one frame, the release in the next.
    void click(int x, int y, int button = 1) {
        press(x, y, button);
        release(x, y, button);
    }
    // A drag with the left button from one pixel to another (pressed, moved, released).
    void drag(int fromX, int fromY, int toX, int toY) {
        press(fromX, fromY);
        moveTo(toX, toY);
        release(toX, toY);
    }

    // ---- keys ----
    void holdControl(bool down) {
        platform::pushKeyEvent(kControlKey, down);
        step();
    }
    // A key tapped in one frame, with Ctrl held through it when asked.
    void tap(int key, bool withControl = false) {
        if (withControl) platform::pushKeyEvent(kControlKey, true);
        platform::pushKeyEvent(key, true);
        platform::pushKeyEvent(key, false);
        step();
        if (withControl) holdControl(false);
    }

    // ---- placing and finding actors ----
    vmath::Vector3 groundAt(float px, float py, float height = 0.0f) const {
        return view_->screenToWorld(px, py, height);
    }
    void pixelOf(const Actor* actor, int& px, int& py) const {
        Actor* a = const_cast<Actor*>(actor);
        view_->worldToPixel(vmath::Vector3{a->x, a->y, a->getElevation()}, px, py);
    }
    void pixelOfGround(float x, float y, int& px, int& py) const {
        view_->worldToPixel(vmath::Vector3{x, y, 0.0f}, px, py);
    }
    // An actor whose pixel is exactly (px, py): placed at the middle of that pixel's ground.
    Actor* atPixel(int32_t id, int32_t type, int px, int py) {
        const vmath::Vector3 p = groundAt(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f);
        Actor* actor = placed(id, type, p.x, p.y);
        int qx = 0, qy = 0;
        pixelOf(actor, qx, qy);
        EXPECT_EQ(qx, px);
        EXPECT_EQ(qy, py);
        return actor;
    }
    // A terrain actor at (x, y) with a square outline of the half size and a scenery surface
    // over it at the height (negative: above the ground), so the mouse ray hits it there.
    Actor* terrainAt(int32_t id, float x, float y, float half, float height = -1.0f) {
        Actor* terrain = placed(id, ActorTerrain, x, y);
        Polygon outline;
        for (const auto& [vx, vy] : {std::pair{-half, -half}, {half, -half}, {half, half}, {-half, half}, {-half, -half}})
            outline.addVertex(vx, vy, 0.0f);
        terrain->graphicsOutline = outline;
        Polygon surface;
        for (size_t i = 0; i + 1 < outline.vertices.size(); ++i)
            surface.addVertex(outline.vertices[i].x, outline.vertices[i].y, height);
        auto node = std::make_unique<ScenerySceneNode>(surface, 1.0f, 0.0f, 0, 0.0f, 0.0f, false);
        terrain->getRootNode()->addChild(node.get());
        sceneryNodes_.emplace_back(id, std::move(node));
        terrain->updateTransform(true);
        return terrain;
    }

    // Every actor goes at once (the scenery surfaces this fixture hung on them first).
    void clearWorld() {
        editor->deselectAll();
        detachScenery();
        world_->removeAllActors();
    }

    bool isSelected(const Actor* actor) const { return actor && editor->selected() == actor; }
    std::vector<int32_t> sortedSelection() const {
        std::vector<int32_t> ids = editor->multiSelection;
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::unique_ptr<Editor> editor;
    // Runs at the start of each frame, after the per-frame flags were set, as a panel would.
    std::function<void(Editor&)> panel;
    // Where the toolbar row hands the group buttons their x (a screen fraction); below 0 none.
    float groupButtonsX = -1.0f;

private:
    void detachScenery() {
        for (auto& [id, node] : sceneryNodes_)
            if (Actor* actor = world_->getActor(id); actor && actor->getRootNode())
                actor->getRootNode()->removeChild(node.get());
        sceneryNodes_.clear();
    }

    View* savedView_ = nullptr;
    std::vector<std::pair<int32_t, std::unique_ptr<ScenerySceneNode>>> sceneryNodes_;
};

}  // namespace editortest
