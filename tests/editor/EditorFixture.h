#pragma once
// An editor on an editor world: the actor tests' content root and windowless view (made
// the view the editor takes), an editor world started over it, the tick count held, and
// helpers that script one input frame and read what the frame queued or drew.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actor/ActorFixture.h"
#include "actor/BodyPart.h"
#include "editor/Editor.h"
#include "graphics/GuiDrawCommand.h"
#include "platform/Clock.h"
#include "platform/RecordingRenderDevice.h"

namespace editortest {

constexpr float kFrame = 1.0f / 64.0f;  // exact in binary: sums of frames stay exact

// A roof terrain over the square of half-width 4 around (x, y), with its scenery top.
inline Actor* roofAt(World& world, int32_t id, float x, float y) {
    Actor* roof = world.createActorInSlot(id, ActorTerrain);
    roof->x = x;
    roof->y = y;
    roof->roof = 1;
    BodyPartRecord record;
    record.id = 0;
    record.parentId = -1;
    record.usesOutline = 1;
    for (auto [px, py] : {std::pair{-4.0f, -4.0f}, {4.0f, -4.0f}, {4.0f, 4.0f}, {-4.0f, 4.0f}, {-4.0f, -4.0f}})
        roof->graphicsOutline.addVertex(px, py, 0.0f);
    actor_add_body_part(roof, record);
    roof->rebuildBodyPartNodes();
    roof->updateTransform(true);
    world.actorGrid.updateActor(roof);
    return roof;
}

class EditorFixture : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        platform::holdTickCountForTests(100000);
        theView = view_;
        currentWorld = nullptr;
        startWorld(view_, true);
        world = currentWorld;
        device = dynamic_cast<platform::RecordingRenderDevice*>(view_->device);
    }
    void TearDown() override {
        editor.reset();
        World::stopWorld();
        currentWorld = world_;
        getSinglePlayer().playerId = -1;
        theView = nullptr;
        platform::releaseTickCountForTests();
        ActorFixture::TearDown();
    }

    Editor& open() {
        editor = std::make_unique<Editor>(nullptr, theView, currentWorld);
        return *editor;
    }

    // An actor of the editor world in the slot, at (x, y).
    Actor* put(int32_t id, int32_t type, float x, float y) {
        Actor* actor = world->createActorInSlot(id, type);
        actor->x = x;
        actor->y = y;
        return actor;
    }

    // Ends the input frame, so that the next one starts with nothing pressed.
    void nextInputFrame() { view_->endInputFrame(); }
    void pressRight() { view_->rightDown = true; }
    void releaseRight() {
        view_->rightDown = false;
        view_->rightDownPrev = true;
    }
    void pressMiddle() { view_->middleDown = true; }
    void releaseMiddle() {
        view_->middleDown = false;
        view_->middleDownPrev = true;
    }
    void holdKey(int key, bool down) { view_->keys[static_cast<size_t>(key)] = down; }

    // The commands queued so far in draw layer 0 (the overlays), then emptied.
    std::vector<GuiDrawCommand> takeOverlays() {
        std::vector<GuiDrawCommand> commands = view_->queuedCommandsForTests(0);
        view_->clearDrawLayersForTests();
        return commands;
    }
    static std::vector<GuiDrawCommand> ofKind(const std::vector<GuiDrawCommand>& commands, GuiDrawKind kind) {
        std::vector<GuiDrawCommand> found;
        for (const GuiDrawCommand& c : commands)
            if (c.kind == kind) found.push_back(c);
        return found;
    }
    // The pixel of a world point through the view's camera.
    void pixelOf(vmath::Vector3 p, float& x, float& y) const {
        int px = 0, py = 0;
        view_->worldToPixel(p, px, py);
        x = static_cast<float>(px);
        y = static_cast<float>(py);
    }
    float width() const { return static_cast<float>(view_->width()); }
    float height() const { return static_cast<float>(view_->height()); }

    World* world = nullptr;
    platform::RecordingRenderDevice* device = nullptr;
    std::unique_ptr<Editor> editor;
};

} // namespace editortest
