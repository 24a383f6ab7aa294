// Playing, advancing and posing an actor's animations; fades; keyframe editing.
#include "actor/Animation.h"

#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/TextHelpers.h"
#include "graphics/LoadedTexture.h"
#include "graphics/scene/LayeringSceneNode.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// The key's texture, loaded on first use; the key holds one reference of its own.
LoadedTexture* keyframeTexture(Actor* actor, Keyframe& key) {
    // A key with no path keeps a null texture. A failed load also stays null and is tried again on
    // the next call.
    if (!key.texture && !key.texturePath.empty()) {
        key.texture = get_texture(actor, key.texturePath);
        if (key.texture) key.texture->addRef();
    }
    return key.texture;
}

// Inserts the key before the first key with a larger frame, or appends it.
void insertOrdered(AnimationTrack& track, Keyframe key) {
    // Keys with the same frame keep their order and the new one goes after them. blendKeyframes
    // relies on keys being sorted by frame.
    auto it = std::find_if(track.keyframes.begin(), track.keyframes.end(),
                           [&](const Keyframe& existing) { return existing.frame > key.frame; });
    track.keyframes.insert(it, std::move(key));
}

Keyframe* findKey(AnimationTrack& track, int32_t frame) {
    // Returns the first match only, found by a linear scan.
    for (Keyframe& key : track.keyframes)
        if (key.frame == frame) return &key;
    return nullptr;
}

void setNodeOpacity(LayeringSceneNode* node, float value) {
    if (node) node->setOpacity(value);
}

// Sets the opacity on a part's node, shadow node and both nodes of every instance.
void setPartOpacity(BodyPart* part, float value) {
    setNodeOpacity(part->node, value);
    setNodeOpacity(part->shadowNode, value);
    for (BodyPartInstance* instance : part->instances) {
        setNodeOpacity(instance->node, value);
        setNodeOpacity(instance->shadowNode, value);
    }
}

// Brings the world matrices of the node's ancestors and the node up to date.
void updateWorldMatrixChain(LayeringSceneNode* node) {
    // Nodes are collected leaf to root and then updated from the root down, so each world matrix
    // is built on its parent's fresh one.
    std::vector<LayeringSceneNode*> chain;
    for (LayeringSceneNode* at = node; at; at = at->getParent()) chain.push_back(at);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->updateWorldMatrix();
}

} // namespace

// Copying goes through the copy assignment, so the copy starts without a texture.
Keyframe::Keyframe(const Keyframe& other) {
    *this = other;
}

namespace {

void copyKeyValues(Keyframe& to, const Keyframe& from) {
    to.frame = from.frame;
    to.x = from.x;
    to.y = from.y;
    to.angleX = from.angleX;
    to.angleY = from.angleY;
    to.angleZ = from.angleZ;
    to.scaleX = from.scaleX;
    to.scaleY = from.scaleY;
    to.z = from.z;
    to.alpha = from.alpha;
}

} // namespace

Keyframe& Keyframe::operator=(const Keyframe& other) {
    if (this == &other) return *this;
    copyKeyValues(*this, other);
    texturePath = other.texturePath;
    // The texture reference belongs to the source key alone. The copy loads and references its own
    // through keyframeTexture when first used.
    texture = nullptr;
    return *this;
}

Keyframe::Keyframe(Keyframe&& other) noexcept {
    *this = std::move(other);
}

Keyframe& Keyframe::operator=(Keyframe&& other) noexcept {
    if (this == &other) return *this;
    copyKeyValues(*this, other);
    texturePath = std::move(other.texturePath);
    // The reference moves with the key and the source is cleared, so only the destination releases
    // it later.
    texture = other.texture;
    other.texture = nullptr;
    return *this;
}

KeyframeBlend blendKeyframes(AnimationTrack& track, float position, int32_t length, bool linear) {
    KeyframeBlend blend;
    std::vector<Keyframe>& keys = track.keyframes;
    float span = 0.0f;
    // Callers pass only tracks that have keys, since keys.back() is read below.
    if (keys.size() == 1) {
        blend.k1 = blend.k2 = &keys.front();
    } else if (position >= static_cast<float>(keys.back().frame)) {
        // The motion wraps from the last key back to the first over the rest of the length.
        blend.k1 = &keys.back();
        blend.k2 = &keys.front();
        // Example: keys at 0 and 10, length 20, position 15 give k1 = key 10, k2 = key 0, span 10
        // and t = 0.5. If the length is not past the last frame, the span is not positive and k1
        // is held.
        span = static_cast<float>(length - blend.k1->frame);
    } else {
        // The search stops at the first key past the position, and such a key exists because the
        // position is before the last key. Before the first key, next is 0, both keys are the
        // first one and the span is 0.
        size_t next = 0;
        while (next < keys.size() && static_cast<float>(keys[next].frame) <= position) ++next;
        blend.k2 = &keys[next];
        blend.k1 = next == 0 ? blend.k2 : &keys[next - 1];
        span = static_cast<float>(blend.k2->frame - blend.k1->frame);
    }
    if (span > 0.0f) {
        const float t = (position - static_cast<float>(blend.k1->frame)) / span;
        // h weighs k1 and b = 1 - h weighs k2. Example: keys at 0 and 10, position 4, so t = 0.4.
        // Linear gives h = 0.6; the smooth cubic gives h = 0.648 and b = 0.352.
        blend.h = linear ? 1.0f - t : 2.0f * t * t * t - 3.0f * t * t + 1.0f;
        blend.b = 1.0f - blend.h;
    } else {
        // A single key or an empty span holds k1 fully.
        blend.h = 1.0f;
        blend.b = 0.0f;
    }
    return blend;
}

// Per axis, the larger angle drops by 360 when the two differ by more than 180, so the blend turns
// the short way: 350 and 10 become -10 and 10. The keys themselves are changed.
void alignKeyframeAngles(Keyframe& k1, Keyframe& k2) {
    float* first[3] = {&k1.angleX, &k1.angleY, &k1.angleZ};
    float* second[3] = {&k2.angleX, &k2.angleY, &k2.angleZ};
    for (int i = 0; i < 3; ++i) {
        if (*first[i] - *second[i] > 180.0f) *first[i] -= 360.0f;
        if (*second[i] - *first[i] > 180.0f) *second[i] -= 360.0f;
    }
}

// ---- the animation list ----

int32_t Actor::addAnimation(int32_t index) {
    changed = 1;
    Animation blueprint;
    blueprint.name = "Unnamed";
    // With no index given, this picks one past the last live slot: for live slots 0 and 2 it picks
    // 3. Deleted slots below a live one are therefore not reused.
    if (index < 0) {
        index = 0;
        for (size_t i = 0; i < animations.size(); ++i)
            if (!animations[i].deleted) index = static_cast<int32_t>(i) + 1;
    }
    // There is one track for each body-part id below getFreeBodyPartId(); a negative result gives
    // no tracks.
    blueprint.tracks.resize(static_cast<size_t>(std::max(getFreeBodyPartId(), 0)));
    // Padding slots are deleted and carry their own position as index, so animations[i].index
    // stays i.
    while (static_cast<int32_t>(animations.size()) <= index) {
        Animation freeSlot;
        freeSlot.deleted = 1;
        freeSlot.index = static_cast<int32_t>(animations.size());
        animations.push_back(std::move(freeSlot));
    }
    Animation& slot = animations[static_cast<size_t>(index)];
    // A live slot at the given index is replaced as well.
    slot = blueprint;
    slot.deleted = 0;
    slot.index = index;
    return index;
}

int32_t Actor::countAnimations() const {
    return static_cast<int32_t>(
        std::count_if(animations.begin(), animations.end(), [](const Animation& a) { return !a.deleted; }));
}

bool Actor::animationExists(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(animations.size()) &&
           !animations[static_cast<size_t>(index)].deleted;
}

int32_t Actor::getAnimationLength(int32_t index) const {
    return animationExists(index) ? animations[static_cast<size_t>(index)].length : 0;
}

float Actor::getAnimationPhase(int32_t index) const {
    // This checks only the range, so a deleted slot still reports its phase.
    if (index < 0 || index >= static_cast<int32_t>(animations.size())) return 0.0f;
    return animations[static_cast<size_t>(index)].phase;
}

// ---- playing ----

void Actor::playAnimation(int32_t index, float speed, float phase, bool loop, bool rewind, bool hold,
                          int32_t stopIndex, bool resume) {
    changed = positionChanged = poseChanged = 1;
    // The stop applies even when the animation to play does not exist.
    if (animationExists(stopIndex)) animations[static_cast<size_t>(stopIndex)].playing = 0;
    if (!animationExists(index)) return;
    Animation& animation = animations[static_cast<size_t>(index)];
    animation.playing = 1;
    animation.stopRequested = 0;
    animation.speed = speed;
    animation.loop = loop ? 1 : 0;
    animation.rewind = rewind ? 1 : 0;
    animation.hold = hold ? 1 : 0;
    animation.phase = phase;
    // With resume, advanceAnimations restarts the stopped animation when this one ends without
    // looping; -1 means no follow-up.
    animation.followUp = resume ? stopIndex : -1;
}

void Actor::setAnimationPhase(int32_t index, float phase) {
    changed = 1;
    const std::string beginning = "Error: setAnimationPhase: animation " + intToString(index);
    if (!animationExists(index)) {
        getGameLog().writeText(beginning + " does not exist \n");
        return;
    }
    if (phase < -50.0f) {
        getGameLog().writeText(beginning + " phase < -50 \n");
        return;
    }
    if (phase > 500.0f) {
        getGameLog().writeText(beginning + " phase > 500 \n");
        return;
    }
    Animation& animation = animations[static_cast<size_t>(index)];
    animation.stopRequested = 0;
    if (animation.length <= 0) {
        // Wrapping into an empty length would never end.
        animation.phase = 0.0f;
    } else {
        const float length = static_cast<float>(animation.length);
        // The phase wraps into 0..length, and a phase equal to the length stays. Example: length
        // 20, phase -5 gives 15 and phase 45 gives 5. The -50..500 bounds keep these loops short.
        animation.phase = phase;
        while (animation.phase < 0.0f) animation.phase += length;
        while (animation.phase > length) animation.phase -= length;
    }
    poseChanged = 1;
}

void Actor::setAnimationPower(int32_t index) {
    if (!animationExists(index)) {
        getGameLog().writeText("Error: setAnimationPower: animation " + intToString(index) + " does not exist \n");
        return;
    }
    // This sets full weight. poseBodyPart caps power at 1 and skips animations whose power is not
    // above 0.
    animations[static_cast<size_t>(index)].power = 1.0f;
    poseChanged = 1;
}

void Actor::advanceAnimationOverTime(int32_t index, double duration, double rate) {
    if (!animationExists(index)) return;
    // advanceAnimations moves the phase of a queued push for the given duration, whether or not
    // the animation plays.
    animationPushes.push_back(AnimationPush{index, duration, rate});
}

void Actor::resetAnimations() {
    for (Animation& animation : animations) {
        if (animation.deleted) continue;
        // Playing stays set. The next animateBodyParts sees stopRequested and clears both flags.
        animation.stopRequested = 1;
        animation.speed = 0.0f;
        animation.phase = 0.0f;
    }
    poseChanged = positionChanged = 1;
}

void Actor::advanceAnimations(double dt) {
    // Pushes step at most 0.1 s per call. A push is dropped only once remaining goes below 0, so a
    // duration of 0.25 with 0.1 s steps runs three steps.
    const double pushStep = std::min(dt, 0.1);
    for (size_t i = 0; i < animationPushes.size();) {
        AnimationPush& push = animationPushes[i];
        // A push whose slot went away with the list it was queued on is dropped.
        if (!animationExists(push.animationIndex)) {
            animationPushes.erase(animationPushes.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Animation& animation = animations[static_cast<size_t>(push.animationIndex)];
        animation.phase = static_cast<float>(animation.phase + animation.framesPerSecond * push.rate * pushStep);
        push.remaining -= pushStep;
        if (push.remaining < 0.0)
            animationPushes.erase(animationPushes.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }

    const double playStep = std::min(dt, 0.3);
    const int32_t slotCount = static_cast<int32_t>(animations.size());
    // Only animations listed by the last animateBodyParts advance. One started since then, or any
    // animation while posing is skipped, does not move yet.
    for (int32_t i = 0; i < playingAnimationCount; ++i) {
        const int32_t index = playingAnimations[i];
        if (index < 0 || index >= slotCount) continue;
        Animation& animation = animations[static_cast<size_t>(index)];
        if (animation.deleted || !animation.playing || animation.stopRequested) continue;
        const float length = static_cast<float>(animation.length);
        if (animation.speed != 0.0f) {
            const float before = animation.phase;
            // The phase grows by frames per second times speed times the capped step: 10 fps,
            // speed 1 and dt 0.3 add 3 frames.
            animation.phase = static_cast<float>(animation.phase + animation.framesPerSecond * animation.speed * playStep);
            // While it moves forward, a held animation stays at length - 1 or below, so the end
            // branch below does not run for it.
            if (animation.hold && animation.phase > length - 1.0f) animation.phase = length - 1.0f;
            if (animation.phase != before) poseChanged = 1;
        }
        // A looping animation subtracts one length. Otherwise the follow-up starts, and then:
        // rewind parks at 0 with speed 0 while still playing, hold parks at length - 1, and a
        // plain end asks animateBodyParts to stop it.
        if (animation.phase > length) {
            if (animation.loop) {
                animation.phase -= length;
            } else {
                if (animation.followUp >= 0 && animation.followUp < slotCount)
                    animations[static_cast<size_t>(animation.followUp)].playing = 1;
                if (animation.rewind) {
                    animation.phase = 0.0f;
                    animation.speed = 0.0f;
                } else if (animation.hold) {
                    animation.speed = 0.0f;
                    animation.phase = length - 1.0f;
                } else {
                    animation.stopRequested = 1;
                }
            }
        }
    }
}

// ---- posing ----

void Actor::animateBodyParts(bool force) {
    // The playing list is rebuilt on every call and stays empty when posing is skipped.
    playingAnimationCount = 0;
    BodyPart* root = rootBodyPart;
    if (!root || !root->node) {
        poseFlag = 0;
        return;
    }
    // Unless forced, an invisible actor, a detached root or a root with no children is not posed.
    if (!force && (!visible || !root->node->getParent() || root->children.empty())) return;

    {
        actorprofile::Section section(actorprofile::kServerAnimateBodyParts);
        // Animations are listed in slot order up to kMaxPlayingAnimations; slots past the cap
        // neither pose nor advance.
        for (size_t i = 0; i < animations.size() && playingAnimationCount < kMaxPlayingAnimations; ++i) {
            Animation& animation = animations[i];
            if (!animation.playing || animation.deleted) continue;
            // A requested stop takes effect here, and the pose is rebuilt so the stopped motion
            // disappears.
            if (animation.stopRequested) {
                animation.playing = 0;
                animation.stopRequested = 0;
                poseChanged = 1;
            } else {
                playingAnimations[playingAnimationCount++] = static_cast<int32_t>(i);
            }
        }

        if (poseChanged || force) {
            actorprofile::Section posing(actorprofile::kServerAnimateBodyParts1);
            const bool changedPose = poseChanged != 0;
            // The root itself is not posed; each child is posed against it with scale 1, walking a
            // copy of the child list.
            const std::vector<BodyPart*> children = root->children;
            for (BodyPart* child : children) poseBodyPart(child, changedPose, root, 1.0f);
            // measureBodyExtent sets extentFixed once it finds a part with a node, after which the
            // extent is not measured again.
            if (!extentFixed) {
                // Heights start at 0, so the recorded range always includes 0.
                minHeight = maxHeight = 0.0f;
                bodyExtent = measureBodyExtent(root, getElevation());
            }
            poseChanged = 0;
        }
    }
    poseFlag = 0;
}

bool Actor::poseBodyPart(BodyPart* part, bool force, BodyPart* parent, float scale) {
    if (!part) return true;
    if (!part->texture) part->texture = get_texture(this, part->texturePath);
    LoadedTexture* chosen = part->texture;

    // The rest pose is the base and each animation adds weighted key values on top, so keys act as
    // offsets. Scale starts at 1 and key scales are added to it.
    float poseX = part->x, poseY = part->y, poseZ = 0.0f;
    float poseAngleX = part->angleX, poseAngleY = part->angleY, poseAngleZ = part->angleZ;
    float scaleX = 1.0f, scaleY = 1.0f;
    float poseAlpha = fadeFactor;
    bool animated = false;
    {
        actorprofile::Section section(actorprofile::kServerAnimateWorldBodypartsA);
        const int32_t slotCount = static_cast<int32_t>(animations.size());
        for (int32_t i = 0; i < playingAnimationCount; ++i) {
            const int32_t index = playingAnimations[i];
            if (index < 0 || index >= slotCount) continue;
            Animation& animation = animations[static_cast<size_t>(index)];
            // An animation is skipped when its power is not above 0 or when the part's id has no
            // track in it.
            if (!(animation.power > 0.0f) || part->id < 0 ||
                part->id >= static_cast<int32_t>(animation.tracks.size()))
                continue;
            AnimationTrack& track = animation.tracks[static_cast<size_t>(part->id)];
            if (track.keyframes.empty()) continue;
            const float w = std::min(animation.power, 1.0f);
            animated = true;
            KeyframeBlend blend = blendKeyframes(track, animation.phase, animation.length, animation.linear != 0);
            Keyframe& k1 = *blend.k1;
            Keyframe& k2 = *blend.k2;
            // The keys keep the aligned angles.
            alignKeyframeAngles(k1, k2);
            const float wh = blend.h * w;
            const float wb = blend.b * w;
            poseX += k1.x * wh + k2.x * wb;
            poseY += k1.y * wh + k2.y * wb;
            poseZ += k1.z * wh + k2.z * wb;
            scaleX += k1.scaleX * wh + k2.scaleX * wb;
            scaleY += k1.scaleY * wh + k2.scaleY * wb;
            poseAngleX += k1.angleX * wh + k2.angleX * wb;
            poseAngleY += k1.angleY * wh + k2.angleY * wb;
            poseAngleZ += k1.angleZ * wh + k2.angleZ * wb;
            // Alpha is multiplied, using the blend weights without power, so a half-power
            // animation still fades fully.
            poseAlpha *= k1.alpha * blend.h + k2.alpha * blend.b;
            // The later key's texture is used only when the blend sits almost wholly on it;
            // otherwise the earlier key's path is used. An animation later in the list overrides
            // an earlier one.
            if (wb > 0.9999f && !k2.texturePath.empty())
                chosen = keyframeTexture(this, k2);
            else if (!k1.texturePath.empty())
                chosen = keyframeTexture(this, k1);
        }
        // Posed values are stored on every call, even when the matrices below are not rebuilt.
        part->posedX = poseX;
        part->posedY = poseY;
        part->posedAngleX = poseAngleX;
        part->posedAngleY = poseAngleY;
        part->posedAngleZ = poseAngleZ;

        // Matrices are rebuilt only when an animation touched the part, the caller forced it, or
        // poseFlag is set.
        if (animated || force || poseFlag) {
            if (part->node) part->node->setBillboardScale(part->size * scaleX * scale);
            float shadowAlpha = part->shadowAlpha;
            {
                actorprofile::Section matrices(actorprofile::kServerAnimateWorldBodypartsMatrixstuff);
                // The key height is added to the part's altitude.
                const vmath::Matrix4 placed = vmath::translation(poseX, poseY, part->altitude + poseZ);
                const vmath::Matrix4 turned = vmath::rotationRollPitchYaw(
                    poseAngleX * kDegreesToRadians, poseAngleY * kDegreesToRadians, poseAngleZ * kDegreesToRadians);
                vmath::Matrix4 local = turned * placed;
                if (scaleX != 1.0f || scaleY != 1.0f) local = vmath::scaling(scaleX, scaleY, 1.0f) * local;
                // Size and offset are applied on top of the posed transform, and the parent's
                // world matrix is applied last.
                const vmath::Matrix4 origin =
                    vmath::scaling(part->size, part->size, part->size) * vmath::translation(part->offsetX, part->offsetY, 0.0f);
                local = origin * local;
                part->localMatrix = local;
                part->worldMatrix = parent ? local * parent->worldMatrix : local;

                if (part->node) {
                    part->node->setLocalMatrix(part->worldMatrix);
                    part->node->setOpacity(alpha * poseAlpha);
                }
                if (part->shadowNode) {
                    vmath::Matrix4 shadow = part->worldMatrix;
                    // The shadow fades as the part goes to negative height: a world height of -2
                    // gives lift 0.4 and shadow alpha 0.3, while at 0 or above the alpha is 0.7.
                    const float lift = std::clamp(-0.2f * shadow.m[3][2], 0.0f, 1.0f);
                    shadowAlpha = 0.7f - lift;
                    part->shadowAlpha = shadowAlpha;
                    // The shadow keeps its x and y placement but drops its height translation and,
                    // through flatten, its height axis.
                    shadow.m[3][2] = 0.0f;
                    vmath::Matrix4 flatten;
                    flatten.m[2][2] = 0.0f;
                    shadow = shadow * flatten;
                    part->shadowNode->setLocalMatrix(shadow);
                    part->shadowNode->setOpacity(alpha * shadowAlpha * poseAlpha);
                }
            }
            // Textures are set only for two-sided parts, terrain-style 0 parts and model parts.
            if (part->twoSided || part->terrainStyle == 0 || !part->modelPath.empty()) {
                actorprofile::Section texturing(actorprofile::kServerAnimateWorldBodypartsTexture);
                if (part->node) part->node->setTexture(chosen);
                if (part->shadowNode) part->shadowNode->setTexture(chosen);
            }
            {
                actorprofile::Section copies(actorprofile::kServerAnimateWorldBodypartsB);
                for (BodyPartInstance* instance : part->instances) {
                    // Each copy is placed relative to the part's world matrix. Copies use the
                    // shadow alpha just computed, or the one stored from an earlier pose.
                    const vmath::Matrix4 placed = part->worldMatrix * instance->placement;
                    if (instance->node) {
                        instance->node->setLocalMatrix(placed);
                        instance->node->setOpacity(alpha * poseAlpha);
                        instance->node->setTexture(chosen);
                    }
                    if (instance->shadowNode) {
                        vmath::Matrix4 flat = placed;
                        flat.m[3][2] = 0.0f;
                        instance->shadowNode->setLocalMatrix(flat);
                        instance->shadowNode->setOpacity(shadowAlpha * alpha * poseAlpha);
                        instance->shadowNode->setTexture(chosen);
                    }
                }
            }
        }
    }
    // Children inherit the accumulated scale. They are forced whenever this part was animated or
    // forced, so a moved parent re-places its whole subtree.
    const float childScale = part->size * scaleX * scale;
    const std::vector<BodyPart*> children = part->children;
    for (BodyPart* child : children) poseBodyPart(child, animated || force, part, childScale);
    return true;
}

void Actor::updateBodyPartTransform(BodyPart* part) {
    if (!part) return;
    // Re-poses one part and its subtree against its parent's stored world matrix. It uses scale 1,
    // not any scale accumulated from ancestors.
    poseBodyPart(part, true, findBodyPart(part->parentId), 1.0f);
}

void Actor::releaseKeyframeTextures() {
    // Each key drops its own reference but keeps its path, so it loads again through
    // keyframeTexture when next used.
    for (Animation& animation : animations)
        for (AnimationTrack& track : animation.tracks)
            for (Keyframe& key : track.keyframes)
                if (key.texture) {
                    key.texture->release();
                    key.texture = nullptr;
                }
}

float Actor::measureBodyExtent(BodyPart* part, float elevation) {
    if (!part) return 0.0f;
    float extent = 0.0f;
    if (LayeringSceneNode* node = part->node) {
        // Any part with a node marks the extent as fixed, which stops animateBodyParts from
        // measuring it again.
        extentFixed = 1;
        updateWorldMatrixChain(node);
        const vmath::Matrix4& matrix = node->getWorldMatrix();
        // The length of the first matrix row is taken as the node's scale.
        const float s = vmath::length(vmath::Vector3{matrix.m[0][0], matrix.m[0][1], matrix.m[0][2]});
        const float h = node->boundingSphere.localCenter[0] + matrix.m[3][2] - elevation;
        minHeight = std::min(minHeight, h);
        maxHeight = std::max(maxHeight, h);
        const vmath::Vector3 centre{x, y, elevation};
        // The extent is the distance from the actor's position at its elevation to the node's
        // origin, plus the scaled bounding radius. The largest value over the subtree is returned.
        extent = vmath::length(getMatrixTranslation(matrix) - centre) + (node->boundingSphere.localRadius + node->boundingSphere.centerLength) * s;
    }
    for (BodyPart* child : part->children) extent = std::max(extent, measureBodyExtent(child, elevation));
    return extent;
}

// ---- opacity ----

void Actor::fadeTo(float duration, float target) {
    fadeTimeLeft = duration;
    fadeTarget = target;
    // With a positive duration only the target and the time are stored; otherwise the target
    // applies at once to every part in bodyPartList.
    if (duration > 0.0f) return;
    fadeFactor = target;
    for (BodyPart* part : bodyPartList) setPartOpacity(part, alpha * fadeFactor);
}

void Actor::setAlpha(float value) {
    alpha = value;
    // The fade factor goes back to 1, and entry 0 of bodyPartList is skipped, unlike in fadeTo.
    fadeFactor = 1.0f;
    for (size_t i = 1; i < bodyPartList.size(); ++i) setPartOpacity(bodyPartList[i], value);
}

// ---- keyframe editing ----

void Animation::insertKeyframe(Actor* actor, Animation* animation, int32_t row, int32_t frame) {
    // Nothing happens if the frame already has a key on that row.
    if (!animation || row < 0 || row >= static_cast<int32_t>(animation->tracks.size())) return;
    if (hasKeyframe(animation, row, frame)) return;
    if (actor) actor->changed = 1;
    AnimationTrack& track = animation->tracks[static_cast<size_t>(row)];
    Keyframe key;
    key.frame = frame;
    // The new key takes the value the track already has at that frame, plus the earlier key's
    // texture path; its texture loads when first used. On an empty track it keeps the defaults.
    // The neighbouring keys keep their aligned angles.
    if (!track.keyframes.empty()) {
        KeyframeBlend blend =
            blendKeyframes(track, static_cast<float>(frame), animation->length, animation->linear != 0);
        Keyframe& k1 = *blend.k1;
        Keyframe& k2 = *blend.k2;
        alignKeyframeAngles(k1, k2);
        const float h = blend.h, b = blend.b;
        key.x = k1.x * h + k2.x * b;
        key.y = k1.y * h + k2.y * b;
        key.z = k1.z * h + k2.z * b;
        key.angleX = k1.angleX * h + k2.angleX * b;
        key.angleY = k1.angleY * h + k2.angleY * b;
        key.angleZ = k1.angleZ * h + k2.angleZ * b;
        key.scaleX = k1.scaleX * h + k2.scaleX * b;
        key.scaleY = k1.scaleY * h + k2.scaleY * b;
        key.alpha = k1.alpha * h + k2.alpha * b;
        key.texturePath = k1.texturePath;
    }
    insertOrdered(track, std::move(key));
}

Keyframe* Animation::getOrAddKeyframe(Animation* animation, Actor* actor, int32_t row, int32_t frame) {
    if (!animation || row < 0 || row >= static_cast<int32_t>(animation->tracks.size())) return nullptr;
    AnimationTrack& track = animation->tracks[static_cast<size_t>(row)];
    if (Keyframe* key = findKey(track, frame)) return key;
    // insertKeyframe can grow the vector, so the key is searched for again. The pointer stays
    // valid only until the track next changes.
    insertKeyframe(actor, animation, row, frame);
    return findKey(track, frame);
}

bool Animation::hasKeyframe(const Animation* animation, int32_t row, int32_t frame) {
    if (!animation) return false;
    auto trackHas = [frame](const AnimationTrack& track) {
        return std::any_of(track.keyframes.begin(), track.keyframes.end(),
                           [frame](const Keyframe& key) { return key.frame == frame; });
    };
    // A negative row asks whether any track has a key at that frame.
    if (row < 0) return std::any_of(animation->tracks.begin(), animation->tracks.end(), trackHas);
    if (row >= static_cast<int32_t>(animation->tracks.size())) return false;
    return trackHas(animation->tracks[static_cast<size_t>(row)]);
}

void Animation::moveKeyframe(Animation* animation, int32_t row, int32_t from, int32_t to) {
    if (!animation) return;
    auto moveIn = [from, to](AnimationTrack& track) {
        auto it = std::find_if(track.keyframes.begin(), track.keyframes.end(),
                               [from](const Keyframe& key) { return key.frame == from; });
        if (it == track.keyframes.end()) return;
        // The key is taken out first, so moving it onto its own frame puts it back in order.
        Keyframe moved = std::move(*it);
        track.keyframes.erase(it);
        moved.frame = to;
        if (Keyframe* target = findKey(track, to)) {
            // The replaced key's texture reference goes with it.
            if (target->texture) target->texture->release();
            *target = std::move(moved);
        } else {
            insertOrdered(track, std::move(moved));
        }
    };
    // A negative row moves the key at that frame on every track.
    if (row < 0) {
        for (AnimationTrack& track : animation->tracks) moveIn(track);
    } else if (row < static_cast<int32_t>(animation->tracks.size())) {
        moveIn(animation->tracks[static_cast<size_t>(row)]);
    }
}
