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
constexpr double kEnemyZoomRange = 10.0;

// One easing step toward the goal that never passes it.
double stepToward(double value, double goal, double step) {
    const double next = value + step;
    if ((step > 0.0 && next > goal) || (step < 0.0 && next < goal)) return goal;
    return next;
}

} // namespace
} // namespace sessioncamera

void server_update_physics(SinglePlayer* session, float dt, Editor* editor) {
    Profiler& profiler = getProfiler();
    profiler.beginSection(sessioncamera::kSectionServerUpdatePhysics);
    if (currentWorld) {
        // An editor world stays unstepped until the editor has its physics switch; a paused
        // world gets no time at all.
        const bool paused = currentWorld->paused;
        const bool stepping = editor == nullptr && !paused;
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

    // 1. The subject: the camera actor, else the player.
    Actor* subject = world->getActor(cameraActorId);
    if (!subject) {
        subject = getPlayer();
        cameraActorId = 0;
    }
    Actor* player = getPlayer();

    // 2.-3. Goals.
    double heightGoal = kBaseHeight;
    const double speed = cameraSpeed * 10.0;
    double heightSpeed = cameraSpeed * 1.5;
    double targetX = world->cameraStartX, targetY = world->cameraStartY;
    double ground = world->getFloorHeightAt(static_cast<float>(targetX), static_cast<float>(targetY));
    double offsetGoalX = 0.0, offsetGoalY = 0.0;
    if (subject) {
        ground = subject->getElevation();
        heightGoal = kBaseHeight - ground + cameraZoom;
        targetX = subject->x;
        targetY = subject->y;
        if (combatZoom < 0) {
            heightGoal *= 1.2;
        } else if (combatZoom > 0) {
            heightGoal *= 0.9;
            const bool enemyNear =
                player && world->findNearestEnemy(player->side, player->x, player->y) != nullptr;
            if (!enemyNear) combatZoom = 0;
        }
    } else {
        snap = true;
    }

    // 4. Framing a partner with the player.
    Actor* partner = world->getActor(partnerActorId);
    if (partner && subject && player && subject == player) {
        cameraFollowBoost = 1.0;
        heightSpeed = 5.0;
        double cap = kInventoryHeightCap;
        if (inConversation) {
            cap = kConversationHeightCap;
            if (view && view->width() > 0 && view->height() > 0) {
                int playerPx = 0, playerPy = 0, partnerPx = 0, partnerPy = 0;
                view->worldToPixel(vmath::Vector3{player->x, player->y, player->getElevation()}, playerPx, playerPy);
                view->worldToPixel(vmath::Vector3{partner->x, partner->y, partner->getElevation()}, partnerPx,
                                   partnerPy);
                offsetGoalX = static_cast<double>(partnerPx - playerPx) / view->width();
                offsetGoalY = static_cast<double>(playerPy - partnerPy) / view->height() - 0.3;
            }
        } else {
            targetX = (static_cast<double>(partner->x) + player->x) * 0.5;
            targetY = (static_cast<double>(partner->y) + player->y) * 0.5;
        }
        const double capped = cap - player->getElevation();
        if (capped < heightGoal) heightGoal = capped;
    }

    // 5. Tilt keys: the whole range in one second.
    const ModConfig& config = getModConfig();
    const double tiltRange = config.tiltMax - config.tiltMin;
    double tiltSpeed = 1.0;
    if (view) {
        const Options& options = getOptions();
        if (view->isKeyDown(options.keyBindings[kBindTiltCameraUp])) {
            cameraTilt = static_cast<float>(cameraTilt - tiltRange * t);
            tiltSpeed = kTiltKeySpeedFactor;
        }
        if (view->isKeyDown(options.keyBindings[kBindTiltCameraDown])) {
            cameraTilt = static_cast<float>(cameraTilt + tiltRange * t);
            tiltSpeed = kTiltKeySpeedFactor;
        }
    }
    cameraTilt = static_cast<float>(std::min(std::max(static_cast<double>(cameraTilt), config.tiltMin), config.tiltMax));
    double tiltGoal = cameraTilt;

    // 6. Tilt zones and shake.
    double shake = 0.0;
    for (Actor* actor : world->actors) {
        if (!actor) continue;
        shake += actor->getCameraShakeAt(targetX, targetY);
        const double outer = actor->cameraAreaOuter;
        if (!(outer > 0.0)) continue;
        const double inner = actor->cameraAreaInner;
        const double dx = static_cast<double>(actor->x) - focusX, dy = static_cast<double>(actor->y) - focusY;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (!(r < outer)) continue;
        const double a = r <= inner ? 0.0 : (r - inner) / (outer - inner);
        tiltGoal = (1.0 - a) * actor->cameraAreaAngle + a * tiltGoal;
    }
    if (tiltGoal > cameraTilt) tiltGoal = cameraTilt; // zones only tilt further up

    // 7. The follow boost falls back to 1.
    if (cameraFollowBoost > 1.0) cameraFollowBoost -= 5.0 * t;
    if (cameraFollowBoost < 1.0) cameraFollowBoost = 1.0;

    // 8. A fixed height set by a script.
    if (cameraHeightOverride >= 0.001) heightGoal = cameraHeightOverride;

    // 9.-11. Steps toward the goals.
    if (snap) {
        focusX = targetX;
        focusY = targetY;
        cameraHeight = heightGoal;
        cameraTargetElevation = ground;
        cameraTiltCurrent = tiltGoal;
        cameraOffsetX = offsetGoalX;
        cameraOffsetY = offsetGoalY;
    } else {
        double stepX = t * (targetX - focusX) * speed;
        double stepY = t * (targetY - focusY) * speed;
        const double stepH = t * (heightGoal - cameraHeight) * cameraFollowBoost * heightSpeed;
        const double stepE = t * (ground - cameraTargetElevation) * cameraFollowBoost * heightSpeed;
        const double stepTilt = (tiltGoal - cameraTiltCurrent) * t * tiltSpeed * speed * 0.05;
        const double stepOx = t * (offsetGoalX - cameraOffsetX) * speed;
        const double stepOy = t * (offsetGoalY - cameraOffsetY) * speed;
        if (cameraSpeedUnlimited == 0 && speed > 0.0) {
            const double limit = t * speed;
            const double length = std::sqrt(stepX * stepX + stepY * stepY + stepH * stepH);
            const double planar = stepX * stepX + stepY * stepY;
            if (length > limit && planar > 0.0) {
                const double k = std::sqrt(std::max(0.0, limit * limit - stepH * stepH) / planar);
                stepX *= k;
                stepY *= k;
            }
        }
        focusX = stepToward(focusX, targetX, stepX);
        focusY = stepToward(focusY, targetY, stepY);
        cameraHeight = stepToward(cameraHeight, heightGoal, stepH);
        cameraTargetElevation = stepToward(cameraTargetElevation, ground, stepE);
        cameraTiltCurrent = stepToward(cameraTiltCurrent, tiltGoal, stepTilt);
        cameraOffsetX = stepToward(cameraOffsetX, offsetGoalX, stepOx);
        cameraOffsetY = stepToward(cameraOffsetY, offsetGoalY, stepOy);
    }

    // 12. Inside the world: borders are bottom, right, top, left.
    const double minX = world->borders[3] + viewHalfWidth, maxX = world->borders[1] - viewHalfWidth;
    const double minY = world->borders[0] + viewHalfHeight, maxY = world->borders[2] - viewHalfHeight;
    if (focusX < minX) focusX = minX;
    if (focusX > maxX) focusX = maxX;
    if (focusY < minY) focusY = minY;
    if (focusY > maxY) focusY = maxY;

    // 13. Shake, only in plain play.
    double shakeX = 0.0, shakeY = 0.0;
    const bool plainPlay = player && !playerDead && !menuOpen && !logbookOpen && !inventoryOpen &&
                           !inConversation && documentPicture.empty() &&
                           !(theEngine && theEngine->noUiScreenshotPending);
    if (shake > 0.0 && plainPlay) {
        const double clock = world->getClock();
        shakeX = std::sin(clock * 701.0) * shake;
        shakeY = std::sin(clock * 743.0) * shake;
    }

    if (!view) return;
    // 14. The view's camera.
    const double distance = cameraHeight + cameraTargetElevation;
    const double tilt = cameraTiltCurrent;
    const vmath::Vector3 eye{static_cast<float>(focusX + shakeX),
                             static_cast<float>(focusY - std::sin(tilt) * distance + shakeY),
                             static_cast<float>(cameraTargetElevation - std::cos(tilt) * distance)};
    const vmath::Vector3 target{static_cast<float>(focusX + shakeX), static_cast<float>(focusY + shakeY),
                                static_cast<float>(cameraTargetElevation)};
    view->setCamera(eye, target, static_cast<float>(cameraOffsetX), static_cast<float>(cameraOffsetY));

    // 15. The visible half extents for the next frame.
    const float w = static_cast<float>(view->width()), h = static_cast<float>(view->height());
    viewHalfWidth = focusX - view->screenToWorld(0.0f, h * 0.5f, 0.0f).x;
    viewHalfHeight = view->screenToWorld(w * 0.5f, 0.0f, 0.0f).y - focusY;
}
