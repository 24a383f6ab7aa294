#pragma once
// The editor's panels on the pickers' scripted view: an editor world and the editor over it,
// the camera straight down from 45 units over the origin, and frames of the editor's own
// update (its panels, toolbar, keys and mouse) followed by a GUI pass, so that the last
// drawn frame's click regions and draw list can be read and clicked. The choosers a panel
// opens run their passes through the fixture's onPass script, numbered from 1 in each frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "editor/Editor.h"
#include "platform/VectorMath.h"
#include "PickerFixture.h"
#include "world/World.h"

namespace paneltest {

constexpr float kPanelFrame = 1.0f / 64.0f;  // exact in binary

class PanelFixture : public pickertest::PickerFixture {
protected:
    void SetUp() override {
        PickerFixture::SetUp();
        if (HasFatalFailure()) return;
        getModConfig().worldSize = 120.0;
        currentWorld = nullptr;
        world = new World(view.get(), true);
        currentWorld = world;
        editor = std::make_unique<Editor>(nullptr, theView, currentWorld);
        view->setCamera(vmath::Vector3{0.0f, 0.0f, -45.0f}, vmath::Vector3{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        moveTo(640, 400);
    }
    void TearDown() override {
        editor.reset();
        currentWorld = nullptr;
        delete world;
        world = nullptr;
        PickerFixture::TearDown();
    }

    // One editor frame over the events pushed since the last one, then its GUI pass.
    void frame(float dt = kPanelFrame) {
        auto script = std::move(onPass);
        onPass = nullptr;
        const bool pumped = view->pumpMessages();
        onPass = std::move(script);
        ASSERT_TRUE(pumped);
        passes = 0;
        editor->update(dt);
        device->beginScene();
        view->renderGui();
        device->endScene();
        view->endInputFrame();
    }

    void moveTo(int x, int y) {
        movePointer(x, y);
        frame();
    }
    // The left button goes down at the pixel in this frame and stays down.
    void pressAt(int x, int y, float dt = kPanelFrame) {
        movePointer(x, y);
        platform::pushMouseButton(1, true, x, y);
        frame(dt);
    }
    void releaseAt(int x, int y) {
        platform::pushMouseButton(1, false, x, y);
        frame();
    }
    // A click on the labelled widget of the last drawn frame: the press in the next frame,
    // the release in the one after; then one frame more, so that the last drawn frame is the
    // editor's again (a chooser that the click opened drew frames of its own) and shows what
    // the click changed.
    void clickWidget(const std::string& label) {
        if (!click(label)) return;
        frame();
        frame();
        frame();
    }
    // The middle pixel of the labelled widget of the last drawn frame.
    bool centreOf(const std::string& label, int& x, int& y) const {
        const View::ClickRegion* r = region(label);
        if (!r) return false;
        x = (r->x1 + r->x2) / 2;
        y = (r->y1 + r->y2) / 2;
        return true;
    }

    // A bot of the race at (x, y), selected as the map maker selects it.
    Actor* selectedBot(int32_t id, int32_t raceId, float x = 0.0f, float y = 0.0f) {
        Actor* bot = world->createActorInSlot(id, ActorBot);
        bot->raceId = raceId;
        bot->x = x;
        bot->y = y;
        editor->selectActor(bot);
        return bot;
    }

    // The draw list's commands of a kind in the last drawn frame.
    std::vector<GuiDrawCommand> drawn(GuiDrawKind kind) const {
        std::vector<GuiDrawCommand> out;
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == kind) out.push_back(item.command);
        return out;
    }
    // The y pixel of the last drawn frame's text, or -1.
    int textPixelY(const std::string& text) const {
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text && item.command.text == text)
                return static_cast<int>(std::lround(item.command.points[0].y * pickertest::kScreenH));
        return -1;
    }
    size_t undoSteps() const { return editor->undoRecords.size(); }
    bool imageShown(const std::string& path) const {
        for (const std::string& p : view->lastFrameImages())
            if (p == path) return true;
        return false;
    }

    World* world = nullptr;
    std::unique_ptr<Editor> editor;
};

} // namespace paneltest
