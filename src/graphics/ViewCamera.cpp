// The view's camera: placement, projection and frustum planes, the conversions between
// world points and the screen, the visible world rectangle, the mouse's world point, fog
// and the floating texts. Main thread only.
#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "graphics/Camera.h"
#include "graphics/View.h"
#include "world/ActorGrid.h"
#include "world/World.h"

namespace {

// The tangent of half the vertical field of view: 0.1125 x cot(0.325).
const float kFieldOfViewFactor = 0.1125f / std::tan(0.325f);

vmath::Vector4 column(const vmath::Matrix4& m, int j) {
    return {m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]};
}

// Divided by the length of (a, b, c); a plane whose length is not finite and positive
// becomes all zero.
vmath::Vector4 normalisedPlane(vmath::Vector4 p) {
    const float squared = p.x * p.x + p.y * p.y + p.z * p.z;
    if (!std::isfinite(squared) || squared <= 0.0f) return {};
    const float length = std::sqrt(squared);
    return {p.x / length, p.y / length, p.z / length, p.w / length};
}

// The scenery surface the segment meets: its height z, or false when it misses.
bool sceneryHitHeight(LayeringSceneNode& node, const vmath::Vector3& start, const vmath::Vector3& end, float& z) {
    float hitX = 0.0f, hitY = 0.0f, hitZ = 0.0f;
    if (node.intersectRay(start, end, hitX, hitY, hitZ, true) == 0.0f) return false;
    z = hitZ;
    return true;
}

} // namespace

// Stores the eye, target and screen offsets that screenToWorld and worldToPixel read later, then
// rebuilds the view, inverse view, projection and six frustum planes. The world matrix is reset to
// identity each call.
void View::setCamera(vmath::Vector3 eye, vmath::Vector3 target, float offsetX, float offsetY) {
    CameraBlock& c = *camera;
    screenOffsetX = offsetX;
    screenOffsetY = offsetY;
    cameraEye = eye;
    cameraTarget = target;
    // The eye-to-target distance is used only to pick the near plane below.
    const float distance = vmath::length(target - eye);

    c.view = vmath::lookAtLH(eye, target, vmath::Vector3{0.0f, 1.0f, 0.0f});
    c.inverseView = vmath::inverse(c.view);
    c.world = vmath::identity();
    if (device) {
        device->setTransform(platform::TransformKind::View, c.view);
        // Fog distances are measured from -eye.z less the offsets kept by setFog. With the eye at
        // z -25 and a start offset of 5, fog starts at 20. A later setFog changes the offsets but
        // reaches the device only at the next setCamera.
        device->setRenderState(platform::RenderState::FogStart, platform::floatBits(-eye.z - fogStartOffset));
        device->setRenderState(platform::RenderState::FogEnd, platform::floatBits(-eye.z - fogEndOffset));
    }

    float nearPlane = 5.0f;
    // Closer than 15 units, the near plane moves in with the distance. A distance of 12 gives 12 x
    // 2/3 - 5 = 3, and a distance of 6 gives -1, held at 0.5. At 15 the formula gives 5, so it
    // meets the default without a jump.
    if (distance < 15.0f) nearPlane = std::max(0.5f, distance * 2.0f / 3.0f - 5.0f);
    float farPlane = 100.0f;
    // The editor's world gets a wide fixed depth range whatever the distance.
    if (currentWorld && currentWorld->editorFlag) {
        nearPlane = 1.0f;
        farPlane = 10000.0f;
    }
    // k is the half height of the view window on the near plane. The offsets slide that window by
    // whole half-widths: offsetX 0 gives the symmetric -k x aspect to k x aspect, and offsetX 1
    // puts the left edge at the centre.
    const float k = nearPlane * kFieldOfViewFactor;
    const float aspect = getAspect();
    c.projection = vmath::perspectiveOffCenterLH((offsetX - 1.0f) * k * aspect, (offsetX + 1.0f) * k * aspect,
                                                 (offsetY - 1.0f) * k, (offsetY + 1.0f) * k, nearPlane, farPlane);

    // The view matrix comes first in the product, so each plane is a sum or difference of the
    // combined matrix's columns. For example, left is w + x >= 0 and top is w - y >= 0.
    const vmath::Matrix4 m = c.view * c.projection;
    const vmath::Vector4 m1 = column(m, 0), m2 = column(m, 1), m3 = column(m, 2), m4 = column(m, 3);
    c.planes[CameraBlock::Left] = normalisedPlane(m4 + m1);
    c.planes[CameraBlock::Right] = normalisedPlane(m4 - m1);
    c.planes[CameraBlock::Top] = normalisedPlane(m4 - m2);
    c.planes[CameraBlock::Bottom] = normalisedPlane(m4 + m2);
    // The near plane is the z column alone, which tests clip z >= 0. The far plane tests z <= w.
    c.planes[CameraBlock::Near] = normalisedPlane(m3);
    c.planes[CameraBlock::Far] = normalisedPlane(m4 - m3);
}

// Pushes the stored matrices to the device and does nothing without one.
void View::applyCameraTransforms() {
    if (!device) return;
    device->setTransform(platform::TransformKind::World, camera->world);
    device->setTransform(platform::TransformKind::View, camera->view);
    device->setTransform(platform::TransformKind::Projection, camera->projection);
}

// Casts the four screen corners onto the planes z = 8 and z = -10 and keeps the box that holds all
// eight points. That box is the world rectangle seen at any height between the two planes.
void View::updateVisibleArea() {
    applyCameraTransforms();
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    bool first = true;
    for (const float plane : {8.0f, -10.0f}) {
        const vmath::Vector3 topLeft = screenToWorld(0.0f, 0.0f, plane);
        const vmath::Vector3 topRight = screenToWorld(w, 0.0f, plane);
        const vmath::Vector3 bottomLeft = screenToWorld(0.0f, h, plane);
        const vmath::Vector3 bottomRight = screenToWorld(w, h, plane);
        // The first plane's corners seed the bounds, so the min and max calls never compare
        // against the zero start values.
        if (first) {
            minX = topLeft.x;
            maxX = topRight.x;
            maxY = topLeft.y;
            minY = bottomLeft.y;
            first = false;
        }
        // Only the left corners feed minX and only the top corners feed maxY. This relies on
        // screen left lying toward smaller world x and screen top toward larger world y.
        minX = std::min({minX, topLeft.x, bottomLeft.x});
        maxX = std::max({maxX, topRight.x, bottomRight.x});
        maxY = std::max({maxY, topLeft.y, topRight.y});
        minY = std::min({minY, bottomLeft.y, bottomRight.y});
    }
    CameraBounds.minX = minX;
    CameraBounds.minY = minY;
    CameraBounds.maxX = maxX;
    CameraBounds.maxY = maxY;
}

// Unprojects a pixel into a ray from the eye and returns where that ray crosses the plane z = h.
vmath::Vector3 View::screenToWorld(float px, float py, float h) const {
    const CameraBlock& c = *camera;
    const float w = static_cast<float>(std::max(1, width()));
    const float hh = static_cast<float>(std::max(1, height()));
    // Dividing by the projection's x scale gives the view-space slope x/z. Adding screenOffsetX
    // cancels the shift that the off-centre projection applies.
    const float nx = (2.0f * px / w - 1.0f + screenOffsetX) / c.projection.m[0][0];
    // Pixel rows grow downward, so y is flipped before the same division.
    const float ny = (1.0f - 2.0f * py / hh + screenOffsetY) / c.projection.m[1][1];
    const auto row = [&](int i) { return vmath::Vector3{c.inverseView.m[i][0], c.inverseView.m[i][1], c.inverseView.m[i][2]}; };
    // The view-space direction (nx, ny, 1) is rotated into the world through the inverse view's
    // first three rows. Row 3 is the eye position.
    const vmath::Vector3 direction = row(0) * nx + row(1) * ny + row(2);
    const vmath::Vector3 e = row(3);
    // A ray parallel to the plane has direction.z equal to 0, which makes t and the result
    // non-finite.
    const float t = (h - e.z) / direction.z;
    return e + direction * t;
}

namespace {

// Normalised device coordinates of a world point through the camera.
vmath::Vector3 toDevice(const CameraBlock& c, vmath::Vector3 p) {
    return vmath::transformCoord(vmath::transformCoord(vmath::transformCoord(p, c.world), c.view), c.projection);
}

} // namespace

namespace {

// A pixel coordinate as an int: beyond a billion pixels (or NaN, from a point at infinity)
// the value is held at the bound instead of overflowing the conversion.
int cameraPixel(float value) {
    constexpr float kBound = 1.0e9f;
    // NaN fails both comparisons, so this first test sends it to the negative bound.
    if (!(value > -kBound)) return -1000000000;
    if (!(value < kBound)) return 1000000000;
    return static_cast<int>(value);
}

} // namespace

void View::projectToPixel(vmath::Vector3 p, int& x, int& y) const {
    const vmath::Vector3 d = toDevice(*camera, p);
    // Device x from -1 to 1 is mapped across the viewport, so d.x = 0 lands at viewport.x + width
    // / 2. Device y is flipped because pixel rows grow downward.
    const float px = static_cast<float>(viewport.x) + (1.0f + d.x) * 0.5f * static_cast<float>(viewport.width);
    const float py = static_cast<float>(viewport.y) + (1.0f - d.y) * 0.5f * static_cast<float>(viewport.height);
    x = cameraPixel(px);
    y = cameraPixel(py);
}

void View::worldToPixel(vmath::Vector3 p, int& x, int& y) const {
    // Any point whose z is not past the eye's z, NaN included, is moved to one unit beyond the eye
    // before it is projected.
    if (!(p.z > cameraEye.z)) p.z = cameraEye.z + 1.0f;
    projectToPixel(p, x, y);
}

// Unlike worldToPixel, the result is a fraction of the device range from 0 to 1 and ignores the
// viewport's place and size.
ScreenPoint View::worldToScreen(vmath::Vector3 p) const {
    if (!(p.z > cameraEye.z)) p.z = cameraEye.z + 1.0f;
    const vmath::Vector3 d = toDevice(*camera, p);
    return ScreenPoint{(1.0f + d.x) * 0.5f, (1.0f - d.y) * 0.5f};
}

float View::worldToScreenX(vmath::Vector3 p) const { return worldToScreen(p).x; }
float View::worldToScreenY(vmath::Vector3 p) const { return worldToScreen(p).y; }

float View::getAspect() const {
    // Only the height is held at 1, so a zero width gives an aspect of 0.
    return static_cast<float>(width()) / static_cast<float>(std::max(1, height()));
}

float View::getCenterWorldX() const {
    // Integer halving is applied before the conversion to float. The result is the point on the
    // plane z = 0 under the screen's centre pixel.
    return screenToWorld(static_cast<float>(width() / 2), static_cast<float>(height() / 2), 0.0f).x;
}

float View::getCenterWorldY() const {
    return screenToWorld(static_cast<float>(width() / 2), static_cast<float>(height() / 2), 0.0f).y;
}

const vmath::Matrix4& View::getInverseViewMatrix() const { return camera->inverseView; }

// Casts the mouse ray onto the plane at height and reads the floor height there. Scenery nodes of
// nearby actors can then raise the final point above the floor.
vmath::Vector3 View::getMouseWorldPosition(float height, const std::vector<int32_t>& skipIds) {
    const float px = static_cast<float>(mouseX), py = static_cast<float>(mouseY);
    const vmath::Vector3 ground = screenToWorld(px, py, height);
    World* world = currentWorld;
    const float floorHeight = world ? world->getFloorHeightAt(ground.x, ground.y) : 0.0f;
    float best = 0.0f;
    if (world) {
        const auto skipped = [&](const Actor& actor) {
            return std::find(skipIds.begin(), skipIds.end(), actor.id) != skipIds.end();
        };
        const auto testActor = [&](Actor& actor) {
            LayeringSceneNode* root = actor.getRootNode();
            if (!root) return;
            for (LayeringSceneNode* child : root->getChildren()) {
                if (!child || child->getType() != SceneNodeScenery) continue;
                float z = 0.0f;
                // best keeps the largest floorHeight - z among the hits. With the floor at 0 and
                // hits at z -2 and -3, best is 3. A hit with z above the floor gives a negative
                // value and never beats the starting 0.
                if (sceneryHitHeight(*child, cameraEye, ground, z)) best = std::max(best, floorHeight - z);
            }
        };
        for (const int32_t layer : {5, 0}) {
            ActorGridIterator it;
            // Each grid layer is searched in a 20-by-20 box around the plane point. The order of
            // the two layers does not change the maximum.
            world->actorGrid.query(it, layer, ground.x - 10.0f, ground.y - 10.0f, ground.x + 10.0f, ground.y + 10.0f);
            for (; it.actor; it.next()) {
                Actor& actor = *it.actor;
                if (actor.isHidden() || skipped(actor)) continue;
                if (layer == 5 && actor.type == ActorTerrain && actor.isRoof()) continue; // floor-attached
                testActor(actor);
            }
        }
    }
    // The result is cached in mouseWorld and lies on the plane floorHeight - best, not on the
    // height asked for.
    mouseWorld = screenToWorld(px, py, floorHeight - best);
    return mouseWorld;
}

void View::addFloatingText(const std::string& text, vmath::Vector3 position, uint32_t colour, float riseSpeed,
                           float duration, bool atMouse) {
    FloatingText floating;
    floating.text = text;
    floating.x = position.x;
    floating.y = position.y;
    floating.z = position.z;
    floating.colour = colour;
    // Rise speed is held within -100 to 100 and duration within 0.1 to 100.
    floating.riseSpeed = std::clamp(riseSpeed, -100.0f, 100.0f);
    floating.duration = std::clamp(duration, 0.1f, 100.0f);
    floating.started = false;
    if (atMouse) {
        // Mouse-placed texts swap x and y for the mouse coordinates, keep z, and go to list 1. All
        // other texts go to list 0.
        floating.x = getMouseX();
        floating.y = getMouseY();
        floatingTexts[1].push_back(std::move(floating));
    } else {
        floatingTexts[0].push_back(std::move(floating));
    }
}

void View::setFog(bool enabled, uint32_t colour, float startOffset, float endOffset) {
    fogEnabled = enabled;
    // Disabling fog keeps the last offsets, so setCamera still computes its fog distances from
    // them.
    if (enabled) {
        fogStartOffset = startOffset;
        fogEndOffset = endOffset;
    }
    if (!device) return;
    using platform::RenderState;
    device->setRenderState(RenderState::FogEnable, enabled ? 1 : 0);
    if (!enabled) return;
    setFogColor(colour);
    // Fog is switched to per-vertex linear fog, with table fog turned off.
    device->setRenderState(RenderState::FogTableMode, platform::rs(platform::FogMode::None));
    device->setRenderState(RenderState::FogVertexMode, platform::rs(platform::FogMode::Linear));
}

void View::suspendFog() {
    // fogEnabled itself is left unchanged, so resumeFog turns fog back on only when setFog last
    // enabled it.
    if (fogEnabled && device) device->setRenderState(platform::RenderState::FogEnable, 0);
}

void View::resumeFog() {
    if (fogEnabled && device) device->setRenderState(platform::RenderState::FogEnable, 1);
}

void View::createSceneLayers() {
    // The default camera sits 25 units from the origin with no offset, which keeps the near plane
    // at 5.
    setCamera(vmath::Vector3{0.0f, 0.0f, -25.0f}, vmath::Vector3{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    applyCameraTransforms();
    // Without a device, the viewport keeps its previous value.
    if (device) viewport = device->getViewport();
}
