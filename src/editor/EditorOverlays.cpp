// What the editor draws over the scene (draw layer 0): the world's border, the Ctrl grid,
// the actors' markers, the selection's circle and rotation handle; and the roof fading
// that runs before the mouse handler.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "editor/Editor.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "terrain/ScenerySceneNode.h"
#include "world/World.h"

namespace {

constexpr uint32_t kBorderColour = 0xFF0000FFu;
constexpr uint32_t kGridAxisColour = 0xFFFFFFFFu;
constexpr uint32_t kGridColour = 0x40FFFFFFu;
constexpr uint32_t kElevationLineColour = 0x80FFFFFFu;
constexpr uint32_t kMarkerOutline = 0xFF000000u;
constexpr uint32_t kOverlayWhite = 0xFFFFFFFFu;
constexpr uint32_t kObjectFill = 0xFFFFFF00u;
constexpr uint32_t kItemFill = 0xFFFF00FFu;
constexpr uint32_t kBotFill = 0xFF00FFFFu;
constexpr uint32_t kSelectionCircle = 0xB2FF0000u;
constexpr uint32_t kHandleFill = 0xFF0000FFu;
constexpr int kEditorFont = 0;  // the view's default GUI font
constexpr float kRoofFadeSeconds = 0.25f;
constexpr float kRoofBand = 30.0f;
constexpr float kOverlayPi = 3.14159265358979323846f;

// Converts the editor's pixel positions into the view's screen fractions.
struct PixelScale {
    float w = 1.0f, h = 1.0f;
    explicit PixelScale(const View& v)
        : w(static_cast<float>(std::max(1, v.width()))), h(static_cast<float>(std::max(1, v.height()))) {}
};

void overlayLine(View& v, const PixelScale& s, float x1, float y1, float x2, float y2, uint32_t colour) {
    v.drawLine(x1 / s.w, y1 / s.h, x2 / s.w, y2 / s.h, colour, 0.0f);
}

// A square of half size `half` pixels centred on the pixel.
void overlaySquare(View& v, const PixelScale& s, float x, float y, float half, uint32_t outline, uint32_t fill) {
    v.drawRect((x - half) / s.w, (y - half) / s.h, (x + half) / s.w, (y + half) / s.h, outline, fill);
}

void overlayCircle(View& v, const PixelScale& s, float x, float y, float radius, uint32_t colour) {
    v.drawCircle(x / s.w, y / s.h, radius / s.w, colour);
}

struct OverlayPixel {
    float x = 0.0f, y = 0.0f;
};

OverlayPixel pixelOf(const View& v, vmath::Vector3 p) {
    int x = 0, y = 0;
    v.worldToPixel(p, x, y);
    return OverlayPixel{static_cast<float>(x), static_cast<float>(y)};
}

bool strictlyOnScreen(const OverlayPixel& p, const PixelScale& s) {
    return p.x > 0.0f && p.y > 0.0f && p.x < s.w && p.y < s.h;
}

uint32_t opaqueRgb(int32_t r, int32_t g, int32_t b) {
    const auto c = [](int32_t value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// The scenery node of a terrain actor's root body part, if it has one.
const ScenerySceneNode* rootScenery(const Actor& actor) {
    const LayeringSceneNode* root = actor.getRootNode();
    if (!root) return nullptr;
    if (root->getType() == SceneNodeScenery) return static_cast<const ScenerySceneNode*>(root);
    for (const LayeringSceneNode* child : root->getChildren())
        if (child && child->getType() == SceneNodeScenery) return static_cast<const ScenerySceneNode*>(child);
    return nullptr;
}

// Grid lines from `start` in steps while below `end`, counted so that a far-off start
// cannot stall the loop on float steps.
template <typename DrawAt>
void gridLines(float start, float end, float step, DrawAt drawAt) {
    if (!(step > 0.0f) || !(end > start)) return;
    const double count = std::ceil((static_cast<double>(end) - start) / step);
    for (int64_t i = 0; i < static_cast<int64_t>(count); ++i) {
        const float at = static_cast<float>(start + static_cast<double>(i) * step);
        if (!(at < end)) break;
        drawAt(at);
    }
}

// Tells, before an actor's elevation is searched, that its marker cannot be on the screen.
// Away from bridges an actor's elevation lies within a few units of the floor below it:
// between the lowest floor of the map (or a bridge's top, 30 up at most) and the highest,
// minus its altitude, with the 3 units a falling object or bot may lag behind. Every point
// of that height band that the screen shows lies within the box around the screen corners'
// rays between the band's two planes, while both planes lie in front of the eye; a marker
// whose ground point is outside that box is off the screen. Held, pinned and terrain actors
// are left to the exact search, as is everything when the band is not sure.
class MarkerCull {
public:
    MarkerCull(const View& v, const World& w, float width, float height) {
        float lowest = 0.0f, highest = 0.0f;
        w.getFloorHeightRange(lowest, highest);
        float lowAltitude = 0.0f, highAltitude = 0.0f;
        bool anyCulled = false;
        for (const Actor* a : w.actors) {
            if (!a) continue;
            if (a->type == ActorTerrain && a->bridge && !a->roof) lowest = std::min(lowest, -kBridgeTop);
            if (!cullable(*a)) continue;
            const float altitude = static_cast<float>(a->altitude);
            lowAltitude = anyCulled ? std::min(lowAltitude, altitude) : altitude;
            highAltitude = anyCulled ? std::max(highAltitude, altitude) : altitude;
            anyCulled = true;
        }
        // Heights grow downward: the band's top is the smallest value.
        const float top = lowest - highAltitude - kLagMargin;
        const float bottom = highest - lowAltitude + kLagMargin;
        if (!anyCulled || !std::isfinite(top) || !std::isfinite(bottom)) return;
        const vmath::Vector3 eye = v.cameraEye;
        const vmath::Vector3 forward{v.cameraTarget.x - eye.x, v.cameraTarget.y - eye.y, v.cameraTarget.z - eye.z};
        const auto inFront = [&](const vmath::Vector3& p) {
            const float depth = (p.x - eye.x) * forward.x + (p.y - eye.y) * forward.y + (p.z - eye.z) * forward.z;
            return p.z > eye.z + kNearMargin && depth > 0.0f && std::isfinite(p.x) && std::isfinite(p.y);
        };
        bool first = true;
        for (const float plane : {top, bottom})
            for (const float px : {0.0f, width})
                for (const float py : {0.0f, height}) {
                    const vmath::Vector3 p = v.screenToWorld(px, py, plane);
                    if (!inFront(p)) return;
                    minX_ = first ? p.x : std::min(minX_, p.x);
                    maxX_ = first ? p.x : std::max(maxX_, p.x);
                    minY_ = first ? p.y : std::min(minY_, p.y);
                    maxY_ = first ? p.y : std::max(maxY_, p.y);
                    first = false;
                }
        // A pixel of slack against rounding at the edges.
        const float slackX = (maxX_ - minX_) / std::max(width, 1.0f) + 0.01f;
        const float slackY = (maxY_ - minY_) / std::max(height, 1.0f) + 0.01f;
        minX_ -= slackX;
        maxX_ += slackX;
        minY_ -= slackY;
        maxY_ += slackY;
        usable_ = true;
    }

    bool surelyOffScreen(const Actor& a) const {
        if (!usable_ || !cullable(a)) return false;
        return a.x < minX_ || a.x > maxX_ || a.y < minY_ || a.y > maxY_;
    }

private:
    static constexpr float kBridgeTop = 30.0f;  // a bridge is found by a ray from 30 up
    static constexpr float kLagMargin = 3.1f;
    static constexpr float kNearMargin = 0.5f;

    static bool cullable(const Actor& a) {
        return a.type != ActorTerrain && !a.fixedElevation && a.holderId < 0 && std::isfinite(a.altitude);
    }

    float minX_ = 0.0f, maxX_ = 0.0f, minY_ = 0.0f, maxY_ = 0.0f;
    bool usable_ = false;
};

} // namespace

void Editor::drawWorldBorder() {
    if (!view || !world) return;
    View& v = *view;
    const PixelScale s(v);
    // borders: bottom, right, top, left.
    const float bottom = static_cast<float>(world->borders[0]), right = static_cast<float>(world->borders[1]);
    const float top = static_cast<float>(world->borders[2]), left = static_cast<float>(world->borders[3]);
    const OverlayPixel corners[4] = {pixelOf(v, {left, bottom, 0.0f}), pixelOf(v, {right, bottom, 0.0f}),
                                     pixelOf(v, {right, top, 0.0f}), pixelOf(v, {left, top, 0.0f})};
    for (int i = 0; i < 4; ++i) {
        const OverlayPixel& a = corners[i];
        const OverlayPixel& b = corners[(i + 1) % 4];
        overlayLine(v, s, a.x, a.y, b.x, b.y, kBorderColour);
    }
}

void Editor::drawOverlays() {
    if (!view || !world) return;
    View& v = *view;
    const PixelScale s(v);

    // 1. The grid of whole units while Ctrl is held.
    if (v.isControlDown()) {
        const vmath::Vector3 upperLeft = v.screenToWorld(0.0f, 0.0f, 0.0f);
        const vmath::Vector3 lowerRight = v.screenToWorld(s.w, s.h, 0.0f);
        const float step = 2.0f * gridStep;
        const float x0 = std::trunc(std::min(upperLeft.x, lowerRight.x));
        gridLines(x0, std::max(upperLeft.x, lowerRight.x), step, [&](float x) {
            const OverlayPixel a = pixelOf(v, {x, CameraBounds.minY, 0.0f});
            const OverlayPixel b = pixelOf(v, {x, CameraBounds.maxY, 0.0f});
            overlayLine(v, s, a.x, a.y, b.x, b.y, x == 0.0f ? kGridAxisColour : kGridColour);
        });
        gridLines(std::trunc(lowerRight.y), upperLeft.y, step, [&](float y) {
            const OverlayPixel a = pixelOf(v, {CameraBounds.minX, y, 0.0f});
            const OverlayPixel b = pixelOf(v, {CameraBounds.maxX, y, 0.0f});
            overlayLine(v, s, a.x, a.y, b.x, b.y, y == 0.0f ? kGridAxisColour : kGridColour);
        });
    }

    Actor* chosen = selected();
    if (multiSelection.empty()) {
        // 2. A marker for every pickable actor on the screen.
        const bool itemChosen = chosen && chosen->type == ActorItem;
        const bool lightChosen = chosen && chosen->type == ActorLight;
        const float pulse = std::sin(4.0f * editorTime);
        const uint32_t pulseBlue = static_cast<uint32_t>(std::clamp(static_cast<int32_t>((pulse + 1.0f) * 127.0f), 0, 255));
        // Ids listed in some actor's attachment list, gathered once when a pulse needs them.
        std::vector<uint8_t> heldIds;
        bool heldKnown = false;
        const auto isHeld = [&](const Actor& item) {
            if (!heldKnown) {
                heldKnown = true;
                heldIds.assign(world->actors.size(), 0);
                for (const Actor* holder : world->actors) {
                    if (!holder) continue;
                    for (const ActorAttachment& held : holder->attachments)
                        if (held.actorId >= 0 && static_cast<size_t>(held.actorId) < heldIds.size() &&
                            held.actorId != holder->id)
                            heldIds[static_cast<size_t>(held.actorId)] = 1;
                }
            }
            return item.id >= 0 && static_cast<size_t>(item.id) < heldIds.size() && heldIds[static_cast<size_t>(item.id)];
        };

        const MarkerCull cull(v, *world, s.w, s.h);
        for (Actor* actor : world->actors) {
            if (!actor || !actor->visible || cull.surelyOffScreen(*actor)) continue;
            const float elevation = actor->getElevation();
            const OverlayPixel p = pixelOf(v, {actor->x, actor->y, elevation});
            if (!strictlyOnScreen(p, s)) continue;
            const OverlayPixel ground = pixelOf(v, {actor->x, actor->y, world->getFloorHeightAt(actor->x, actor->y)});
            overlayLine(v, s, p.x, p.y, ground.x, ground.y, kElevationLineColour);
            switch (actor->type) {
            case ActorObject: overlaySquare(v, s, p.x, p.y, 2.0f, kMarkerOutline, kObjectFill); break;
            case ActorItem: {
                actor->itemAmount = actor->itemCount;
                if (itemChosen && actor->itemTypeId == chosen->itemTypeId) {
                    const bool ownedOrHeld = actor->ownerId >= 0 || isHeld(*actor);
                    const uint32_t fill = ownedOrHeld ? (0xFF000000u | pulseBlue) : (0xFFFF0000u | pulseBlue);
                    overlaySquare(v, s, p.x, p.y, 8.0f + 4.0f * pulse, kMarkerOutline, fill);
                } else {
                    overlaySquare(v, s, p.x, p.y, 2.0f, kMarkerOutline, kItemFill);
                }
                break;
            }
            case ActorTerrain: continue;  // the elevation line alone
            case ActorBot: {
                const int32_t a = actor->autoDifficulty;
                if (a > 0) {
                    overlaySquare(v, s, p.x, p.y, 5.0f, kMarkerOutline,
                                  opaqueRgb(std::min(51 * a, 255), std::max(255 - 51 * a, 0), 0));
                    v.drawText(p.x / s.w, p.y / s.h, std::to_string(a), kEditorFont, true, true, 0xFF000000u, 0);
                } else {
                    overlaySquare(v, s, p.x, p.y, 5.0f, kMarkerOutline, kBotFill);
                }
                break;
            }
            case ActorLight: {
                const int32_t r = std::clamp(actor->lightRed, 0, 255), g = std::clamp(actor->lightGreen, 0, 255),
                              b = std::clamp(actor->lightBlue, 0, 255);
                const uint32_t outline = (r + g + b) / 3 < 128 ? kOverlayWhite : kMarkerOutline;
                overlaySquare(v, s, p.x, p.y, 4.0f, outline, opaqueRgb(r, g, b));
                if (lightChosen) {
                    const OverlayPixel edge =
                        pixelOf(v, {actor->x + static_cast<float>(actor->lightArea), actor->y, elevation});
                    const float radius = std::hypot(edge.x - p.x, edge.y - p.y);
                    const uint32_t alpha = actor == chosen ? 0xFF000000u : 0x80000000u;
                    overlayCircle(v, s, p.x, p.y, radius, alpha | (opaqueRgb(r, g, b) & 0x00FFFFFFu));
                }
                break;
            }
            default: break;
            }
            if (!actor->mapScripts.empty() && icons[kIconScript])
                v.drawImage(p.x / s.w, p.y / s.h, icons[kIconScript], true, 1.0f, 0.0f);
        }
    } else {
        // 3. Only the multiple selection's actors, in white.
        for (int32_t id : multiSelection) {
            Actor* actor = world->getActor(id);
            if (!actor || !actor->visible) continue;
            const OverlayPixel p = pixelOf(v, {actor->x, actor->y, actor->getElevation()});
            if (!strictlyOnScreen(p, s)) continue;
            overlaySquare(v, s, p.x, p.y, 2.0f, kMarkerOutline, kOverlayWhite);
        }
    }

    // 4. The box being drawn.
    if (dragMode == kDragBox) {
        const float mx = static_cast<float>(v.mouseX), my = static_cast<float>(v.mouseY);
        v.drawRect(std::min(dragAnchorX, mx) / s.w, std::min(dragAnchorY, my) / s.h, std::max(dragAnchorX, mx) / s.w,
                   std::max(dragAnchorY, my) / s.h, kOverlayWhite, 0);
    }
    if (!pointerFree) return;
    // 5. Inside the circle a press moves the actor, outside it rotates; the handle shows
    // the actor's facing.
    if (chosen) {
        const OverlayPixel p = pixelOf(v, {chosen->x, chosen->y, chosen->getElevation()});
        overlayCircle(v, s, p.x, p.y, kRotateRadiusPixels, kSelectionCircle);
        const float facing = -chosen->angle - kOverlayPi / 2.0f;
        const float hx = p.x + kRotateRadiusPixels * std::cos(facing), hy = p.y + kRotateRadiusPixels * std::sin(facing);
        v.drawRect((hx - 4.0f) / s.w, (hy - 4.0f) / s.h, (hx + 4.0f) / s.w, (hy + 4.0f) / s.h, 0, kHandleFill);
    }
    // 6. The same circle around the group's centre.
    if (!multiSelection.empty()) {
        float sumX = 0.0f, sumY = 0.0f;
        int count = 0;
        for (int32_t id : multiSelection) {
            if (const Actor* actor = world->getActor(id)) {
                sumX += actor->x;
                sumY += actor->y;
                ++count;
            }
        }
        if (count > 0) {
            const OverlayPixel c = pixelOf(v, {sumX / static_cast<float>(count), sumY / static_cast<float>(count), 0.0f});
            overlayCircle(v, s, c.x, c.y, kRotateRadiusPixels, kSelectionCircle);
        }
    }
}

void Editor::updateRoofFading(float dt) {
    roofsHidden = false;
    if (!view || !world) return;
    View& v = *view;
    const vmath::Vector3 centre =
        v.screenToWorld(static_cast<float>(v.width()) * 0.5f, static_cast<float>(v.height()) * 0.5f, 0.0f);
    const float eyeZ = -std::cos(cameraTilt) * cameraDistance;
    for (const Actor* actor : world->actors) {
        if (!actor || actor->type != ActorTerrain || !actor->isRoof()) continue;
        const ScenerySceneNode* scenery = rootScenery(*actor);
        float height = 0.0f;
        if (scenery && scenery->getHeightAt(centre.x, centre.y, height) && eyeZ + kRoofBand > height) {
            roofsHidden = true;
            break;
        }
    }
    // A fade starts when its target changes, so that it completes in its 0.25 seconds.
    const float target = roofsHidden ? 0.0f : 1.0f;
    for (Actor* actor : world->actors) {
        if (!actor || actor->type != ActorTerrain || !actor->isRoof()) continue;
        if (actor->fadeTarget != target || (actor->fadeTimeLeft <= 0.0f && actor->fadeFactor != target))
            actor->fadeTo(kRoofFadeSeconds, target);
        actor->updateAlphaFade(dt);
    }
}
