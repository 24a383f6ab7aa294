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
#include "editor/EditorPalette.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "terrain/ScenerySceneNode.h"
#include "world/World.h"

namespace {

constexpr uint32_t kBorderColour = editorpalette::kBlue;
constexpr uint32_t kGridAxisColour = editorpalette::kWhite;
constexpr uint32_t kGridColour = 0x40FFFFFFu;
constexpr uint32_t kElevationLineColour = editorpalette::kHalfWhite;
constexpr uint32_t kObjectFill = editorpalette::kYellow;
constexpr uint32_t kItemFill = editorpalette::kMagenta;
constexpr uint32_t kBotFill = editorpalette::kCyan;
constexpr uint32_t kHandleFill = editorpalette::kBlue;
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

// The grid of whole units while Ctrl is held, its axes brighter.
void drawUnitGrid(View& v, const PixelScale& s, float gridStep) {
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

// The markers of every pickable actor on the screen, with nothing multiply selected: a
// line down to the floor, a square by type, the item pulse of the chosen item's type, the
// chosen light's area, and the script icon. What the actors share is worked out once.
class ActorMarkers {
public:
    ActorMarkers(View& v, const PixelScale& s, const World& w, const Actor* chosen, float editorTime,
                 LoadedTexture* scriptIcon)
        : v_(v), s_(s), world_(w), chosen_(chosen), scriptIcon_(scriptIcon), cull_(v, w, s.w, s.h) {
        itemChosen_ = chosen && chosen->type == ActorItem;
        lightChosen_ = chosen && chosen->type == ActorLight;
        pulse_ = std::sin(4.0f * editorTime);
        pulseBlue_ = static_cast<uint32_t>(std::clamp(static_cast<int32_t>((pulse_ + 1.0f) * 127.0f), 0, 255));
    }

    void draw(Actor& actor) {
        if (!actor.visible || cull_.surelyOffScreen(actor)) return;
        const float elevation = actor.getElevation();
        const OverlayPixel p = pixelOf(v_, {actor.x, actor.y, elevation});
        if (!strictlyOnScreen(p, s_)) return;
        const OverlayPixel ground = pixelOf(v_, {actor.x, actor.y, world_.getFloorHeightAt(actor.x, actor.y)});
        overlayLine(v_, s_, p.x, p.y, ground.x, ground.y, kElevationLineColour);
        switch (actor.type) {
        case ActorObject: overlaySquare(v_, s_, p.x, p.y, 2.0f, editorpalette::kBlack, kObjectFill); break;
        case ActorItem: drawItem(actor, p); break;
        case ActorTerrain: return;  // the elevation line alone
        case ActorBot: drawBot(actor, p); break;
        case ActorLight: drawLight(actor, p, elevation); break;
        default: break;
        }
        if (!actor.mapScripts.empty() && scriptIcon_)
            v_.drawImage(p.x / s_.w, p.y / s_.h, scriptIcon_, true, 1.0f, 0.0f);
    }

private:
    // Items of the chosen item's type pulse: black-blue when owned or held, red-blue else.
    void drawItem(Actor& item, const OverlayPixel& p) {
        item.itemAmount = item.itemCount;
        if (itemChosen_ && item.itemTypeId == chosen_->itemTypeId) {
            const bool ownedOrHeld = item.ownerId >= 0 || isHeld(item);
            const uint32_t fill = ownedOrHeld ? (0xFF000000u | pulseBlue_) : (0xFFFF0000u | pulseBlue_);
            overlaySquare(v_, s_, p.x, p.y, 8.0f + 4.0f * pulse_, editorpalette::kBlack, fill);
        } else {
            overlaySquare(v_, s_, p.x, p.y, 2.0f, editorpalette::kBlack, kItemFill);
        }
    }

    // A bot with an auto difficulty shows it, green to red.
    void drawBot(const Actor& bot, const OverlayPixel& p) {
        const int32_t a = bot.autoDifficulty;
        if (a > 0) {
            overlaySquare(v_, s_, p.x, p.y, 5.0f, editorpalette::kBlack,
                          opaqueRgb(std::min(51 * a, 255), std::max(255 - 51 * a, 0), 0));
            v_.drawText(p.x / s_.w, p.y / s_.h, std::to_string(a), kEditorFont, true, true, editorpalette::kBlack, 0);
        } else {
            overlaySquare(v_, s_, p.x, p.y, 5.0f, editorpalette::kBlack, kBotFill);
        }
    }

    // A light in its own colour; while a light is chosen, every light's area as a circle.
    void drawLight(const Actor& light, const OverlayPixel& p, float elevation) {
        const int32_t r = std::clamp(light.lightRed, 0, 255), g = std::clamp(light.lightGreen, 0, 255),
                      b = std::clamp(light.lightBlue, 0, 255);
        const uint32_t outline = (r + g + b) / 3 < 128 ? editorpalette::kWhite : editorpalette::kBlack;
        overlaySquare(v_, s_, p.x, p.y, 4.0f, outline, opaqueRgb(r, g, b));
        if (!lightChosen_) return;
        const OverlayPixel edge = pixelOf(v_, {light.x + static_cast<float>(light.lightArea), light.y, elevation});
        const float radius = std::hypot(edge.x - p.x, edge.y - p.y);
        const uint32_t alpha = &light == chosen_ ? 0xFF000000u : 0x80000000u;
        overlayCircle(v_, s_, p.x, p.y, radius, alpha | (opaqueRgb(r, g, b) & 0x00FFFFFFu));
    }

    // Whether some actor's attachment list holds the item; the lists are read once, when a
    // pulse first needs them.
    bool isHeld(const Actor& item) {
        if (!heldKnown_) {
            heldKnown_ = true;
            heldIds_.assign(world_.actors.size(), 0);
            for (const Actor* holder : world_.actors) {
                if (!holder) continue;
                for (const ActorAttachment& held : holder->attachments)
                    if (held.actorId >= 0 && static_cast<size_t>(held.actorId) < heldIds_.size() &&
                        held.actorId != holder->id)
                        heldIds_[static_cast<size_t>(held.actorId)] = 1;
            }
        }
        return item.id >= 0 && static_cast<size_t>(item.id) < heldIds_.size() && heldIds_[static_cast<size_t>(item.id)];
    }

    View& v_;
    const PixelScale& s_;
    const World& world_;
    const Actor* chosen_;
    LoadedTexture* scriptIcon_;
    const MarkerCull cull_;
    bool itemChosen_ = false;
    bool lightChosen_ = false;
    float pulse_ = 0.0f;
    uint32_t pulseBlue_ = 0;
    std::vector<uint8_t> heldIds_;
    bool heldKnown_ = false;
};

// Only the multiple selection's actors, in white.
void drawMultiSelectionMarkers(View& v, const PixelScale& s, const World& w, const std::vector<int32_t>& ids) {
    for (int32_t id : ids) {
        Actor* actor = w.getActor(id);
        if (!actor || !actor->visible) continue;
        const OverlayPixel p = pixelOf(v, {actor->x, actor->y, actor->getElevation()});
        if (!strictlyOnScreen(p, s)) continue;
        overlaySquare(v, s, p.x, p.y, 2.0f, editorpalette::kBlack, editorpalette::kWhite);
    }
}

// The box being drawn, from its anchor to the mouse.
void drawSelectionBox(View& v, const PixelScale& s, float anchorX, float anchorY) {
    const float mx = static_cast<float>(v.mouseX), my = static_cast<float>(v.mouseY);
    v.drawRect(std::min(anchorX, mx) / s.w, std::min(anchorY, my) / s.h, std::max(anchorX, mx) / s.w,
               std::max(anchorY, my) / s.h, editorpalette::kWhite, 0);
}

// Inside the circle a press moves the actor, outside it rotates; the handle shows the
// actor's facing.
void drawMoveAndRotateCircle(View& v, const PixelScale& s, Actor& chosen) {
    const float radius = Editor::kRotateRadiusPixels;
    const OverlayPixel p = pixelOf(v, {chosen.x, chosen.y, chosen.getElevation()});
    overlayCircle(v, s, p.x, p.y, radius, editorpalette::kSelectionCircle);
    const float facing = -chosen.angle - kOverlayPi / 2.0f;
    const float hx = p.x + radius * std::cos(facing), hy = p.y + radius * std::sin(facing);
    v.drawRect((hx - 4.0f) / s.w, (hy - 4.0f) / s.h, (hx + 4.0f) / s.w, (hy + 4.0f) / s.h, 0, kHandleFill);
}

// The same circle around the centre of the multiple selection's actors that exist.
void drawGroupCircle(View& v, const PixelScale& s, const World& w, const std::vector<int32_t>& ids) {
    float sumX = 0.0f, sumY = 0.0f;
    int count = 0;
    for (int32_t id : ids) {
        if (const Actor* actor = w.getActor(id)) {
            sumX += actor->x;
            sumY += actor->y;
            ++count;
        }
    }
    if (count == 0) return;
    const OverlayPixel c = pixelOf(v, {sumX / static_cast<float>(count), sumY / static_cast<float>(count), 0.0f});
    overlayCircle(v, s, c.x, c.y, Editor::kRotateRadiusPixels, editorpalette::kSelectionCircle);
}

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
    if (v.isControlDown()) drawUnitGrid(v, s, gridStep);
    Actor* chosen = selected();
    if (multiSelection.empty()) {
        ActorMarkers markers(v, s, *world, chosen, editorTime, icons[kIconScript]);
        for (Actor* actor : world->actors)
            if (actor) markers.draw(*actor);
    } else {
        drawMultiSelectionMarkers(v, s, *world, multiSelection);
    }
    if (dragMode == kDragBox) drawSelectionBox(v, s, dragAnchorX, dragAnchorY);
    if (!pointerFree) return;
    if (chosen) drawMoveAndRotateCircle(v, s, *chosen);
    if (!multiSelection.empty()) drawGroupCircle(v, s, *world, multiSelection);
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
