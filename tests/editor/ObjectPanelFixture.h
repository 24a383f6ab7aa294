#pragma once
// The object panel on the editor's input fixture: every frame the selected object's panel
// runs first (as Editor::update runs it), the view records its click regions so a test
// clicks widgets by label, and actors get real Box2D bodies. The picker the physics tab
// opens answers from `pickerAnswer` (the picker itself is tested on its own).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorInputFixture.h"
#include "actor/Actor.h"
#include "actor/ActorRecord.h"
#include "editor/ObjectPanel.h"
#include "editor/PhysicsTab.h"
#include "engine/ByteStream.h"
#include "graphics/GuiDrawCommand.h"

namespace editortest {

class ObjectPanelInput : public EditorInput {
protected:
    void SetUp() override {
        EditorInput::SetUp();
        if (HasFatalFailure()) return;
        view_->setRecordingClickRegions(true);
        panel = [](Editor& e) {
            if (Actor* actor = e.selected(); actor && actor->type == ActorObject)
                e.objectPanel.show(e, *actor, e.rowHeight, 1.0f / 60.0f);
        };
        setPhysicsTabPickerForTests([this](Editor*, int32_t currentId, bool terrain, bool objects, bool bodyOnly) {
            pickerCalls.push_back({currentId, terrain, objects, bodyOnly});
            return pickerAnswer == kAnswerCurrent ? currentId : pickerAnswer;
        });
    }
    void TearDown() override {
        setPhysicsTabPickerForTests(nullptr);
        EditorInput::TearDown();
    }

    // An object at (x, y) with a rectangle body of the half sizes, selected when asked.
    Actor* object(int32_t id, float x, float y, float halfWidth = 1.0f, float halfHeight = 0.5f) {
        Actor* actor = placed(id, ActorObject, x, y);
        actor->makeRectangleShape(halfWidth, halfHeight);
        ActorRecreatePhysics(actor);
        EXPECT_NE(actor->getBody(), nullptr);
        return actor;
    }
    void selectOnTab(Actor* actor, int32_t tab) {
        editor->objectPanel.tab = tab;
        editor->selectActor(actor);
        step();
    }

    // The last drawn frame's widget with this label; null when there is none.
    const View::ClickRegion* region(const std::string& label) const {
        for (const View::ClickRegion& r : view_->lastFrameClickRegions())
            if (r.label == label) return &r;
        return nullptr;
    }
    bool shows(const std::string& label) const { return region(label) != nullptr; }
    // A click (press, then release) on the middle of the labelled widget of the last frame.
    void clickLabel(const std::string& label) {
        const View::ClickRegion* r = region(label);
        ASSERT_NE(r, nullptr) << "no widget labelled \"" << label << "\"";
        click((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
    }

    // The actor's record as the undo history keeps it.
    static std::vector<uint8_t> recordOf(const Actor* actor) {
        ByteStream out;
        actorSerialize(*actor, out);
        return std::vector<uint8_t>(out.data(), out.data() + out.bytesUsed());
    }

    static std::string dump(const std::vector<uint8_t>& a, size_t from) {
        std::string out;
        for (size_t i = from > 8 ? from - 8 : 0; i < a.size() && i < from + 16; ++i) out += " " + std::to_string(a[i]);
        return out;
    }
    // Where two records first differ, for the failure message.
    static std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " +
               std::to_string(i) + dump(a, i) + " /" + dump(b, i);
    }

    struct PickerCall {
        int32_t currentId;
        bool terrain, objects, bodyOnly;
    };
    static constexpr int32_t kAnswerCurrent = -2;  // Esc: the picker hands back the preselection
    int32_t pickerAnswer = kAnswerCurrent;
    std::vector<PickerCall> pickerCalls;
};

}  // namespace editortest
