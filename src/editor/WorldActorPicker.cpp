// The world object picker: the editor's world seen through the editor's own camera (moved
// and zoomed as in the editor), markers over the actors a click can choose, and the chosen
// one under a red square.
#include <algorithm>
#include <string>

#include "actor/Actor.h"
#include "editor/Editor.h"
#include "editor/EditorModalLoop.h"
#include "editor/EditorPalette.h"
#include "editor/ModalPickers.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "world/World.h"

namespace {

constexpr uint32_t kMarkerObject = editorpalette::kYellow;
constexpr uint32_t kMarkerItem = editorpalette::kMagenta;
// Terrain markers also use the bot colour, since every kind other than object, item and light
// falls to the default case.
constexpr uint32_t kMarkerBot = editorpalette::kWhite;
constexpr uint32_t kMarkerChosen = editorpalette::kHalfRed;
// Half widths in pixels: a marker is 4 px across, a light's marker 8 and the chosen square 50.
constexpr float kMarkerHalf = 2.0f;       // px
constexpr float kLightMarkerHalf = 4.0f;  // px
constexpr float kChosenHalf = 25.0f;      // px

bool isPickableKind(const Actor& actor, const PickableKinds& kinds) {
    // The body test comes first, so with bodyOnly even a bot without a body is refused; otherwise
    // bots always pass and unlisted types never do.
    if (kinds.bodyOnly && !actor.getBody()) return false;
    switch (actor.type) {
    case ActorBot: return true;
    case ActorTerrain: return kinds.terrain;
    case ActorObject: return kinds.objects;
    case ActorItem: return kinds.items;
    case ActorLight: return kinds.lights;
    default: return false;
    }
}

// The actor's pixel; false when it lies off the screen.
bool actorPixelOnScreen(const View& view, Actor& actor, int& px, int& py) {
    view.worldToPixel(vmath::Vector3{actor.x, actor.y, actor.getElevation()}, px, py);
    // The bounds are inclusive: a pixel at px == width still counts as on screen.
    return px >= 0 && py >= 0 && px <= view.width() && py <= view.height();
}

void drawPickMarker(View& view, int px, int py, float half, uint32_t outline, uint32_t fill) {
    // The square becomes fractions of the view size, with max(1, …) guarding a zero-sized view;
    // width 800, px 400 and half 2 give 0.4975 to 0.5025.
    const float W = static_cast<float>(std::max(1, view.width())), H = static_cast<float>(std::max(1, view.height()));
    view.drawRect((static_cast<float>(px) - half) / W, (static_cast<float>(py) - half) / H,
                  (static_cast<float>(px) + half) / W, (static_cast<float>(py) + half) / H, outline, fill);
}

} // namespace

int32_t nearestPickableActor(View& view, World& world, int px, int py, const PickableKinds& kinds) {
    int32_t nearest = -1;
    int64_t best = 0;
    for (Actor* actor : world.actors) {
        if (!actor || !isPickableKind(*actor, kinds)) continue;
        int ax = 0, ay = 0;
        if (!actorPixelOnScreen(view, *actor, ax, ay)) continue;
        // Squared distances in 64 bits avoid a square root and cannot overflow: a click at (100,
        // 100) and an actor at (103, 104) give 25.
        const int64_t dx = ax - px, dy = ay - py;
        const int64_t squared = dx * dx + dy * dy;
        // Strict less-than keeps the first actor in world order on a tie; with nothing pickable on
        // screen the result is -1.
        if (nearest < 0 || squared < best) {
            nearest = actor->id;
            best = squared;
        }
    }
    return nearest;
}

void drawPickableActorMarkers(View& view, World& world, int32_t chosenId, bool terrain, bool objects, bool items,
                              bool lights, bool bodyOnly) {
    const PickableKinds kinds{terrain, objects, items, lights, bodyOnly};
    for (Actor* actor : world.actors) {
        if (!actor || !isPickableKind(*actor, kinds)) continue;
        int px = 0, py = 0;
        if (!actorPixelOnScreen(view, *actor, px, py)) continue;
        switch (actor->type) {
        case ActorObject: drawPickMarker(view, px, py, kMarkerHalf, editorpalette::kBlack, kMarkerObject); break;
        case ActorItem: drawPickMarker(view, px, py, kMarkerHalf, editorpalette::kBlack, kMarkerItem); break;
        case ActorLight: {
            // Clamped components are packed as opaque ARGB; the outline is black on bright lights
            // and white on dark ones: 255, 200, 0 average 151, which is above 127, so black.
            const int32_t r = std::clamp(actor->lightRed, 0, 255), g = std::clamp(actor->lightGreen, 0, 255),
                          b = std::clamp(actor->lightBlue, 0, 255);
            const uint32_t fill = 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
                                  static_cast<uint32_t>(b);
            const uint32_t outline = (r + g + b) / 3 > 127 ? 0xFF000000u : 0xFFFFFFFFu;
            drawPickMarker(view, px, py, kLightMarkerHalf, outline, fill);
            break;
        }
        default: drawPickMarker(view, px, py, kMarkerHalf, editorpalette::kBlack, kMarkerBot); break;
        }
        // It is drawn after the kind marker, so the chosen square lies over it.
        if (actor->id == chosenId) drawPickMarker(view, px, py, kChosenHalf, 0, kMarkerChosen);
    }
}

int32_t pickWorldActor(Editor* editor, int32_t currentId, bool terrain, bool objects, bool items, bool lights,
                       bool bodyOnly) {
    // With no editor, view or world nothing can be picked, and currentId comes back.
    if (!editor || !editor->view || !editor->world) return currentId;
    View& v = *editor->view;
    World& world = *editor->world;
    const PickableKinds kinds{terrain, objects, items, lights, bodyOnly};
    EditorModalLoop loop(v);
    int32_t chosen = currentId;
    bool done = false;

    while (!done) {
        // A failed beginPass still completes this pass, but done keeps a click in it from changing
        // the choice.
        if (!loop.beginPass()) done = true;
        if (v.isKeyPressed(keys::kEscape)) {
            // The key is cleared so the press does not carry over to the code that runs after the
            // picker.
            v.clearKey(keys::kEscape);
            done = true;
        }
        editor->updateCamera(loop.seconds());
        v.applyCameraTransforms();

        // A click with no pickable actor on screen yields -1, clearing the choice; the last click
        // decides the result, and currentId stays if there was none.
        if (v.wasMousePressed() && !done) chosen = nearestPickableActor(v, world, v.mouseX, v.mouseY, kinds);

        for (Actor* actor : world.actors)
            if (actor) actor->updateViewCulling();
        drawPickableActorMarkers(v, world, chosen, terrain, objects, items, lights, bodyOnly);
        drawModalHint(v, 0.0f, "Press Esc to return");
        loop.endPass(EditorModalLoop::Frame{editorpalette::kWorldClear, true, true});
    }
    loop.finish(true);
    return chosen;
}
