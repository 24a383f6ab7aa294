#include "editor/AnimationTab.h"

#include "actor/Actor.h"
#include "actor/Animation.h"

namespace {

// The actor's animation of the id, null when the id names no slot.
Animation* animTabSlot(Actor* actor, int32_t id) {
    if (!actor || id < 0 || static_cast<size_t>(id) >= actor->animations.size()) return nullptr;
    return &actor->animations[static_cast<size_t>(id)];
}

}  // namespace

void AnimTabState::show(Actor* actor, float top, Editor* editor) {
    (void)actor, (void)top, (void)editor;
}

void AnimTabState::openAnimation(Actor* actor, Animation* animation) {
    if (Animation* previous = animTabSlot(actor, animationId)) {
        previous->playing = 1;
        previous->stopRequested = 1;
        previous->speed = 0.0f;
        previous->phase = 0.0f;
    }
    animationId = -1;
    if (actor && animation) {
        for (size_t i = 0; i < actor->animations.size(); ++i) {
            if (&actor->animations[i] != animation) continue;
            animation->speed = 0.0f;
            animation->phase = 0.0f;
            animationId = static_cast<int32_t>(i);
        }
    }
    frame = 0;
    selectedPartId = -1;
    dragMode = 0;
    if (actor) actor->poseFlag = 1;
}

void AnimTabState::closeAnimation(Actor* actor) {
    openAnimation(actor, nullptr);
}

void AnimTabState::clear() {
    animationId = -1;
    selectedPartId = -1;
    dragMode = 0;
}

void AnimTabState::openAnimationById(Actor* actor, int32_t id) {
    if (!actor) return;
    for (Animation& animation : actor->animations) {
        if (animation.index != id || animation.deleted) continue;
        openAnimation(actor, &animation);
        return;
    }
}
