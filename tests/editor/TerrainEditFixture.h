#pragma once
// The terrain panel over the scripted editor: EditorInput's view and camera (straight down
// from 45 units over the origin, 1280 x 720), with the editor's terrain panel run as its
// panel hook whenever a terrain is selected, as Editor::update runs it. Terrains are made
// as the editor's "Create terrain" makes them, to the right of the panel's column.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/BodyPart.h"
#include "editor/EditorInputFixture.h"
#include "editor/TerrainPanel.h"
#include "engine/Polygon.h"
#include "graphics/GuiLayoutCheck.h"
#include "graphics/View.h"
#include "platform/Clock.h"

namespace editortest {

constexpr float kTerrainPanelTopPixels = 26.0f;

class TerrainEdit : public EditorInput {
protected:
    void SetUp() override {
        EditorInput::SetUp();
        panel = [this](Editor& e) {
            Actor* actor = e.selected();
            if (actor && actor->type == ActorTerrain)
                panelBottom = showTerrainPanel(&e, e.terrainPanel, actor, nullptr, 0.0f,
                                               kTerrainPanelTopPixels / height(), frameSeconds, true);
        };
        view_->setRecordingClickRegions(true);
    }
    void TearDown() override {
        view_->setRecordingClickRegions(false);
        EditorInput::TearDown();
    }

    float height() const { return static_cast<float>(view_->height()); }

    // A terrain whose origin lies under the pixel, with the outline's points (the last
    // repeating the first) and an edge image on every edge, selected.
    Actor* terrainAt(int32_t id, int px, int py, const std::vector<std::pair<float, float>>& points,
                     const std::string& edge = "graphics\\edges\\metal.png") {
        const vmath::Vector3 p = groundAt(static_cast<float>(px), static_cast<float>(py));
        Actor* actor = placed(id, ActorTerrain, p.x, p.y);
        Polygon outline;
        for (const auto& [x, y] : points) {
            outline.addVertex(x, y, 0.0f);
            outline.vertices.back().edgeTexture = edge;
        }
        actor->makeChainShape(outline, actor->chainWidth);
        actor->setBodyPartTexture("default.png", -1);
        actor->rebuildTerrainGraphics();
        ActorRecreatePhysics(actor);
        return actor;
    }
    Actor* squareAt(int32_t id, int px, int py, float half, const std::string& edge = "graphics\\edges\\metal.png") {
        return terrainAt(id, px, py, {{-half, -half}, {half, -half}, {half, half}, {-half, half}, {-half, -half}},
                         edge);
    }
    void select(Actor* actor) {
        editor->selectActor(actor);
        step();
    }

    // The pixel of outline point i, placed flat at the actor's elevation or at its height.
    void vertexPixel(Actor* actor, size_t i, int& px, int& py, bool withHeight = false) {
        const PolygonVertex v = actor->getTerrainVertices().vertices.at(i);
        const vmath::Vector3 w = vmath::transformCoord(vmath::Vector3{v.x, v.y, withHeight ? v.z : 0.0f},
                                                       actor->getWorldMatrix());
        view_->worldToPixel(w, px, py);
    }
    // The mouse's point on the actor's ground plane.
    vmath::Vector3 groundUnder(Actor* actor, int px, int py) {
        return view_->screenToWorld(static_cast<float>(px), static_cast<float>(py), actor->getElevation());
    }

    static void expectSameOutline(const Polygon& got, const Polygon& want) {
        ASSERT_EQ(got.vertices.size(), want.vertices.size());
        for (size_t i = 0; i < want.vertices.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got.vertices[i].x, want.vertices[i].x);
            EXPECT_EQ(got.vertices[i].y, want.vertices[i].y);
            EXPECT_EQ(got.vertices[i].z, want.vertices[i].z);
            EXPECT_EQ(got.vertices[i].edgeTexture, want.vertices[i].edgeTexture);
        }
    }
    static void expectClosed(const Polygon& outline) {
        ASSERT_GE(outline.vertices.size(), 2u);
        EXPECT_EQ(outline.vertices.back().x, outline.vertices.front().x);
        EXPECT_EQ(outline.vertices.back().y, outline.vertices.front().y);
    }
    // The change was one undo step: one record more than before, and undoing it gives the
    // outline (both copies) back exactly.
    void expectOneUndoStepBackTo(int32_t id, size_t recordsBefore, const Polygon& before) {
        ASSERT_EQ(editor->undoRecords.size(), recordsBefore + 1);
        ASSERT_TRUE(editor->undoLast());
        Actor* actor = world_->getActor(id);
        ASSERT_NE(actor, nullptr);
        expectSameOutline(actor->getTerrainVertices(), before);
        expectSameOutline(actor->getPhysicsOutline(), before);
    }

    // The centre pixel of the last drawn frame's click region with that label.
    bool regionCentre(const std::string& label, int& px, int& py) const {
        for (const View::ClickRegion& r : view_->lastFrameClickRegions()) {
            if (r.label != label) continue;
            px = (r.x1 + r.x2) / 2;
            py = (r.y1 + r.y2) / 2;
            return true;
        }
        return false;
    }
    void clickButton(const std::string& label) {
        int px = 0, py = 0;
        ASSERT_TRUE(regionCentre(label, px, py)) << label;
        click(px, py);
    }

    // The top pixel of the last drawn frame's panel text (layer 1); -1 when it was not drawn.
    int labelTop(const std::string& text) const {
        for (const guilayout::FrameItem& item : view_->lastFrameDrawList())
            if (item.layer == 1 && item.command.kind == GuiDrawKind::Text && item.command.text == text)
                return static_cast<int>(std::lround(item.command.points[0].y * height()));
        return -1;
    }
    // Types the number into the edit box of the value field on the row of the label, whose
    // right end is at the pixel (rowsBelow rows of 20 pixels under the label's): a click
    // into the box, Ctrl+A, the text, Enter.
    void typeIntoField(const std::string& rowLabel, int fieldRight, const std::string& typed, int rowsBelow = 0) {
        const int top = labelTop(rowLabel);
        ASSERT_GE(top, 0) << rowLabel;
        const int x = fieldRight - 20, y = top + 20 * rowsBelow + 8;
        click(x, y);
        platform::pushKeyEvent(kControlKey, true);
        platform::pushKeyEvent('A', true);
        step();
        platform::pushKeyEvent('A', false);
        platform::pushKeyEvent(kControlKey, false);
        platform::pushText(typed);
        step();
        platform::pushKeyEvent(kEnterKey, true);
        step();
        platform::pushKeyEvent(kEnterKey, false);
        step();
    }

    static constexpr int kEnterKey = 0x0D;
    float frameSeconds = 1.0f / 64.0f;
    float panelBottom = 0.0f;
};

}  // namespace editortest
