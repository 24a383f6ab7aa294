// The physics step of a frame and the session's camera.
//
// server_update_physics runs the world's physics tick (none while the world is paused,
// never for an editor world until the editor has its physics switch) and then moves the
// camera. The player itself moves by its Brain during the session update, so nothing here
// steers it.
//
// The camera eases five things toward their goals each frame: the focus point on the
// ground, the height over the target, the target's elevation, the tilt and the screen
// offset. The rates follow the speed factor cameraSpeed; a follow boost (the mouse wheel,
// framing) speeds up the height easing and falls back to 1. With cameraSpeedUnlimited 0
// the focus pans at a limited speed. No step passes its goal. The focus stays inside the
// world's borders shrunk by the visible half extents measured after the previous frame,
// so no ground outside the world shows.
//
// Heights grow downward: an elevation above the ground is negative, the eye lies at a
// negative z over the target.
#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "editor/Editor.h"
#include "engine/GameEngine.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace sessioncamera {
namespace {

constexpr int32_t kSectionServerUpdatePhysics = 8; // server_update_physics

constexpr double kBaseHeight = 32.0;
constexpr double kConversationHeightCap = 23.0;
constexpr double kInventoryHeightCap = 20.0;
constexpr double kTiltKeySpeedFactor = 150.0;

// One easing step toward the goal that never passes it.
double stepToward(double value, double goal, double step) {
    const double next = value + step;
    if ((step > 0.0 && next > goal) || (step < 0.0 && next < goal)) return goal;
    return next;
}

// What the camera eases toward this frame.
struct CameraGoals {
    double height = kBaseHeight;     // over the target
    double speed = 0.0;              // the focus, tilt and offset rate
    double heightSpeed = 0.0;        // the height and elevation rate
    double targetX = 0.0, targetY = 0.0;
    double ground = 0.0;             // the target's elevation
    double offsetX = 0.0, offsetY = 0.0;
    double tilt = 0.0;
    double tiltSpeed = 1.0;
};

// The subject's goals: the camera actor, else the player; the world's camera point without
// either. A ranged weapon backs the camera off, melee closes in while an enemy is near.
void subjectGoals(SinglePlayer& session, World& world, Actor* subject, const Actor* player, CameraGoals& g) {
    g.speed = session.cameraSpeed * 10.0;
    g.heightSpeed = session.cameraSpeed * 1.5;
    g.targetX = world.cameraStartX;
    g.targetY = world.cameraStartY;
    g.ground = world.getFloorHeightAt(static_cast<float>(g.targetX), static_cast<float>(g.targetY));
    if (!subject) return;
    g.ground = subject->getElevation();
    g.height = kBaseHeight - g.ground + session.cameraZoom;
    g.targetX = subject->x;
    g.targetY = subject->y;
    if (session.combatZoom < 0) {
        g.height *= 1.2;
    } else if (session.combatZoom > 0) {
        g.height *= 0.9;
        const bool enemyNear = player && world.findNearestEnemy(player->side, player->x, player->y) != nullptr;
        if (!enemyNear) session.combatZoom = 0;
    }
}

// Framing a partner with the player: a conversation shifts the screen so both show, the
// inventory aims between them; both cap the height.
void framePartner(SinglePlayer& session, Actor& player, Actor& partner, CameraGoals& g) {
    session.cameraFollowBoost = 1.0;
    g.heightSpeed = 5.0;
    double cap = kInventoryHeightCap;
    View* view = session.view;
    if (session.inConversation) {
        cap = kConversationHeightCap;
        if (view && view->width() > 0 && view->height() > 0) {
            int playerPx = 0, playerPy = 0, partnerPx = 0, partnerPy = 0;
            view->worldToPixel(vmath::Vector3{player.x, player.y, player.getElevation()}, playerPx, playerPy);
            view->worldToPixel(vmath::Vector3{partner.x, partner.y, partner.getElevation()}, partnerPx, partnerPy);
            g.offsetX = static_cast<double>(partnerPx - playerPx) / view->width();
            g.offsetY = static_cast<double>(playerPy - partnerPy) / view->height() - 0.3;
        }
    } else {
        g.targetX = (static_cast<double>(partner.x) + player.x) * 0.5;
        g.targetY = (static_cast<double>(partner.y) + player.y) * 0.5;
    }
    const double capped = cap - player.getElevation();
    if (capped < g.height) g.height = capped;
}

// Tilt keys move the chosen tilt through the whole range in one second, and the shown tilt
// follows faster while they are held.
void tiltByKeys(SinglePlayer& session, double t, CameraGoals& g) {
    const ModConfig& config = getModConfig();
    const double tiltRange = config.tiltMax - config.tiltMin;
    if (View* view = session.view) {
        const Options& options = getOptions();
        if (view->isKeyDown(options.keyBindings[kBindTiltCameraUp])) {
            session.cameraTilt = static_cast<float>(session.cameraTilt - tiltRange * t);
            g.tiltSpeed = kTiltKeySpeedFactor;
        }
        if (view->isKeyDown(options.keyBindings[kBindTiltCameraDown])) {
            session.cameraTilt = static_cast<float>(session.cameraTilt + tiltRange * t);
            g.tiltSpeed = kTiltKeySpeedFactor;
        }
    }
    session.cameraTilt = static_cast<float>(
        std::min(std::max(static_cast<double>(session.cameraTilt), config.tiltMin), config.tiltMax));
    g.tilt = session.cameraTilt;
}

// Tilt zones blend the tilt goal (only further up); answers the shake summed over the
// actors at the target point.
double tiltZonesAndShake(const SinglePlayer& session, const World& world, CameraGoals& g) {
    double shake = 0.0;
    for (Actor* actor : world.actors) {
        if (!actor) continue;
        shake += actor->getCameraShakeAt(g.targetX, g.targetY);
        const double outer = actor->cameraAreaOuter;
        if (!(outer > 0.0)) continue;
        const double inner = actor->cameraAreaInner;
        const double dx = static_cast<double>(actor->x) - session.focusX;
        const double dy = static_cast<double>(actor->y) - session.focusY;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (!(r < outer)) continue;
        const double a = r <= inner ? 0.0 : (r - inner) / (outer - inner);
        g.tilt = (1.0 - a) * actor->cameraAreaAngle + a * g.tilt;
    }
    if (g.tilt > session.cameraTilt) g.tilt = session.cameraTilt;  // zones only tilt further up
    return shake;
}

void snapToGoals(SinglePlayer& session, const CameraGoals& g) {
    session.focusX = g.targetX;
    session.focusY = g.targetY;
    session.cameraHeight = g.height;
    session.cameraTargetElevation = g.ground;
    session.cameraTiltCurrent = g.tilt;
    session.cameraOffsetX = g.offsetX;
    session.cameraOffsetY = g.offsetY;
}

// One eased step toward every goal; with the speed limit on, the focus pans no faster than
// the limit allows beside the height step.
void stepTowardGoals(SinglePlayer& session, const CameraGoals& g, double t) {
    const double speed = g.speed;
    const double boost = session.cameraFollowBoost;
    double stepX = t * (g.targetX - session.focusX) * speed;
    double stepY = t * (g.targetY - session.focusY) * speed;
    const double stepH = t * (g.height - session.cameraHeight) * boost * g.heightSpeed;
    const double stepE = t * (g.ground - session.cameraTargetElevation) * boost * g.heightSpeed;
    const double stepTilt = (g.tilt - session.cameraTiltCurrent) * t * g.tiltSpeed * speed * 0.05;
    const double stepOx = t * (g.offsetX - session.cameraOffsetX) * speed;
    const double stepOy = t * (g.offsetY - session.cameraOffsetY) * speed;
    if (session.cameraSpeedUnlimited == 0 && speed > 0.0) {
        const double limit = t * speed;
        const double length = std::sqrt(stepX * stepX + stepY * stepY + stepH * stepH);
        const double planar = stepX * stepX + stepY * stepY;
        if (length > limit && planar > 0.0) {
            const double k = std::sqrt(std::max(0.0, limit * limit - stepH * stepH) / planar);
            stepX *= k;
            stepY *= k;
        }
    }
    session.focusX = stepToward(session.focusX, g.targetX, stepX);
    session.focusY = stepToward(session.focusY, g.targetY, stepY);
    session.cameraHeight = stepToward(session.cameraHeight, g.height, stepH);
    session.cameraTargetElevation = stepToward(session.cameraTargetElevation, g.ground, stepE);
    session.cameraTiltCurrent = stepToward(session.cameraTiltCurrent, g.tilt, stepTilt);
    session.cameraOffsetX = stepToward(session.cameraOffsetX, g.offsetX, stepOx);
    session.cameraOffsetY = stepToward(session.cameraOffsetY, g.offsetY, stepOy);
}

// The focus stays inside the world (borders are bottom, right, top, left) shrunk by the
// visible half extents.
void keepFocusInsideWorld(SinglePlayer& session, const World& world) {
    const double minX = world.borders[3] + session.viewHalfWidth, maxX = world.borders[1] - session.viewHalfWidth;
    const double minY = world.borders[0] + session.viewHalfHeight, maxY = world.borders[2] - session.viewHalfHeight;
    if (session.focusX < minX) session.focusX = minX;
    if (session.focusX > maxX) session.focusX = maxX;
    if (session.focusY < minY) session.focusY = minY;
    if (session.focusY > maxY) session.focusY = maxY;
}

// The camera shakes only in plain play: a live player and no window, conversation,
// document or screenshot without the interface.
bool shakesInPlainPlay(const SinglePlayer& session, const Actor* player) {
    return player && !session.playerDead && !session.menuOpen && !session.logbookOpen && !session.inventoryOpen &&
           !session.inConversation && session.documentPicture.empty() &&
           !(theEngine && theEngine->noUiScreenshotPending);
}

// The view's camera (heights grow downward), then the visible half extents for the next
// frame.
void handCameraToView(SinglePlayer& session, View& view, double shakeX, double shakeY) {
    const double distance = session.cameraHeight + session.cameraTargetElevation;
    const double tilt = session.cameraTiltCurrent;
    const double focusX = session.focusX, focusY = session.focusY;
    const vmath::Vector3 eye{static_cast<float>(focusX + shakeX),
                             static_cast<float>(focusY - std::sin(tilt) * distance + shakeY),
                             static_cast<float>(session.cameraTargetElevation - std::cos(tilt) * distance)};
    const vmath::Vector3 target{static_cast<float>(focusX + shakeX), static_cast<float>(focusY + shakeY),
                                static_cast<float>(session.cameraTargetElevation)};
    view.setCamera(eye, target, static_cast<float>(session.cameraOffsetX), static_cast<float>(session.cameraOffsetY));

    const float w = static_cast<float>(view.width()), h = static_cast<float>(view.height());
    session.viewHalfWidth = focusX - view.screenToWorld(0.0f, h * 0.5f, 0.0f).x;
    session.viewHalfHeight = view.screenToWorld(w * 0.5f, 0.0f, 0.0f).y - focusY;
}

} // namespace
} // namespace sessioncamera

void server_update_physics(SinglePlayer* session, float dt, Editor* editor) {
    Profiler& profiler = getProfiler();
    profiler.beginSection(sessioncamera::kSectionServerUpdatePhysics);
    if (currentWorld) {
        // An editor world is stepped only while the editor's physics is on; a paused world
        // gets no time at all.
        const bool paused = currentWorld->paused;
        const bool stepping = (editor == nullptr || editor->physicsOn) && !paused;
        currentWorld->updatePhysics(paused ? 0.0f : dt, stepping);
        if (session && currentWorld && !currentWorld->editorFlag) session->updateCamera(dt, false);
    }
    profiler.endSection();
}

void SinglePlayer::updatePlayerMovement(float seconds, bool immediate) {
    // The player walks by its Brain; a script that moves it only needs the camera to follow.
    updateCamera(seconds, immediate);
}

void SinglePlayer::updateCamera(float seconds, bool snap) {
    using namespace sessioncamera;
    World* world = currentWorld;
    if (!world) return;
    const double t = seconds;

    Actor* subject = world->getActor(cameraActorId);
    if (!subject) {
        subject = getPlayer();
        cameraActorId = 0;
    }
    Actor* player = getPlayer();

    CameraGoals goals;
    subjectGoals(*this, *world, subject, player, goals);
    if (!subject) snap = true;
    Actor* partner = world->getActor(partnerActorId);
    if (partner && subject && player && subject == player) framePartner(*this, *player, *partner, goals);
    tiltByKeys(*this, t, goals);
    const double shake = tiltZonesAndShake(*this, *world, goals);

    // The follow boost falls back to 1.
    if (cameraFollowBoost > 1.0) cameraFollowBoost -= 5.0 * t;
    if (cameraFollowBoost < 1.0) cameraFollowBoost = 1.0;
    // A fixed height set by a script.
    if (cameraHeightOverride >= 0.001) goals.height = cameraHeightOverride;

    if (snap) snapToGoals(*this, goals);
    else stepTowardGoals(*this, goals, t);
    keepFocusInsideWorld(*this, *world);

    double shakeX = 0.0, shakeY = 0.0;
    if (shake > 0.0 && shakesInPlainPlay(*this, player)) {
        const double clock = world->getClock();
        shakeX = std::sin(clock * 701.0) * shake;
        shakeY = std::sin(clock * 743.0) * shake;
    }
    if (view) handCameraToView(*this, *view, shakeX, shakeY);
}
