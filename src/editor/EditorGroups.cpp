// Groups in the map editor: a group is the set of actors whose group list ends with the same
// id. "Create Group" gives the listed actors a new outermost group, "Ungroup" takes it off
// again, "Edit group" lets a click pick one member alone; the hold buttons raise and lower
// the multiple selection.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "editor/Editor.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "world/World.h"

namespace {

// The editor's unscaled GUI font (panels keep their pixel size at every resolution).
constexpr int kGroupButtonFont = 0;
constexpr uint32_t kGroupButtonFill = 0xFFB4B4B4u;
constexpr uint32_t kGroupButtonText = 0xFF000000u;
// Altitude change of the hold buttons, per second held.
constexpr double kHoldAltitudePerSecond = 1.5;

struct HoldButton {
    const char* tooltip;
    const char* picture;
    bool terrainOnly;
    double direction;
};

constexpr HoldButton kHoldButtons[] = {
    {"Raise selected terrain objects", "ui/terrain_raise.png", true, 1.0},
    {"Lower selected terrain objects", "ui/terrain_lower.png", true, -1.0},
    {"Raise all selected objects", "ui/terrain_raise.png", false, 1.0},
    {"Lower all selected objects", "ui/terrain_lower.png", false, -1.0},
};

// The list is one group: its first actor's outermost group g, and every other actor's group
// list ends with g too.
bool listIsOneGroup(const Editor& editor, int32_t& group) {
    bool first = true;
    for (int32_t id : editor.multiSelection) {
        const Actor* actor = editor.world->getActor(id);
        if (!actor || actor->linkedIds.empty()) return false;
        if (first) {
            group = actor->linkedIds.back();
            first = false;
        } else if (actor->linkedIds.back() != group) {
            return false;
        }
    }
    return !first;
}

}  // namespace

void Editor::createGroup(const std::vector<int32_t>& ids) {
    if (!world) return;
    pushUndoRecord(kUndoChanged, true, ids);
    int32_t highest = 0;
    for (const Actor* actor : world->actors)
        if (actor)
            for (int32_t group : actor->linkedIds) highest = std::max(highest, group);
    const int32_t group = highest + 1;
    for (int32_t id : ids)
        if (Actor* actor = world->getActor(id)) actor->linkedIds.push_back(group);
}

void Editor::showGroupButtons(float x, float dt) {
    if (!view || !world || multiSelection.empty()) return;
    View& v = *view;
    const float w = static_cast<float>(std::max(1, v.width()));
    const float h = static_cast<float>(std::max(1, v.height()));
    const float left = x + 5.0f / w;
    const float top = 1.0f / h, bottom = 24.0f / h;
    auto textButton = [&](float from, float width, const char* label) {
        return v.textButton(from, top, from + width / w, bottom, label, kGroupButtonFont, true, kGroupButtonFill, true,
                            false, kGroupButtonText, "", 0xFF000000u);
    };

    int32_t group = -1;
    float next = left;
    if (listIsOneGroup(*this, group)) {
        if (textButton(left, 80.0f, "Ungroup")) {
            pushUndoRecord(kUndoChanged, true, multiSelection);
            for (int32_t id : multiSelection)
                if (Actor* actor = world->getActor(id)) actor->popLinkedId();
        }
        next = left + 85.0f / w;
        if (group != editGroup) {
            if (textButton(next, 80.0f, "Edit group")) editGroup = group;
            next += 85.0f / w;
        }
    } else {
        editGroup = -1;
        // 85 pixels, wider when the label needs it.
        const float width = std::max(85.0f, v.getTextWidth("Create Group", kGroupButtonFont) * w + 6.0f);
        if (textButton(left, width, "Create Group")) createGroup(multiSelection);
        next = left + (width + 5.0f) / w;
    }

    for (const HoldButton& button : kHoldButtons) {
        LoadedTexture* picture = v.lookForTexture(button.picture, false, "graphics/default.png");
        v.drawImageRect(next, 0.0f, next + 23.0f / w, 23.0f / h, picture, 0xFFFFFFFFu, 1.0f, nullptr, true);
        picture->release();
        if (v.isMouseOver(next, 0.0f, next + 32.0f / w, 23.0f / h)) {
            v.setTooltip(button.tooltip);
            if (v.isMouseDown()) {
                const double change = button.direction * kHoldAltitudePerSecond * dt;
                for (int32_t id : multiSelection) {
                    Actor* actor = world->getActor(id);
                    if (!actor || (button.terrainOnly && actor->type != ActorTerrain)) continue;
                    actor->setAltitude(actor->altitude + change);
                    actor->updateTransform(true);
                }
            }
        }
        next += 36.0f / w;
    }
}
