/*
 * Exercises an actor's animation slots, playback, keyframe blending and body-part posing on one
 * object actor that has a single sprite part. Most tests create a slot with addAnimation and start
 * it with playAnimation. They then call animateBodyParts, which collects the playing animations,
 * before advanceAnimations moves their phases. poseAt poses at a chosen phase by writing the
 * phase, setting poseChanged and calling animateBodyParts(true). The expected numbers are traced
 * by hand from keys, lengths, frame rates and speeds, so changing a default in addAnimation or a
 * blend rule moves many assertions at once.
 */
#include <cmath>

#include "ActorFixture.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "graphics/scene/SpriteSceneNode.h"

namespace {

using actortest::ActorFixture;

class Animations : public ActorFixture {
protected:
    // An object with one sprite part (id 0) whose node hangs below the root node, the root
    // node in a scene layer.
    void SetUp() override {
        // The base setup runs first, because make, view_ and world_, used below, come from it.
        ActorFixture::SetUp();
        actor_ = make(1, ActorObject);
        layer_ = new LayeringSceneNode(view_->device);
        // The root node must hang in a layer. PosingRunsOnlyWhenShownChangedOrForced shows that a
        // detached root node is never posed, so without this no test here would see a posed value.
        layer_->addChild(actor_->rootBodyPart->node);
        // This is part id 0 under the root. addAnimation makes one track per id up to the highest,
        // so every animation made after this has tracks[0] for this part.
        part_ = addPart(0, -1);
    }
    void TearDown() override {
        // The world's slot is cleared before the actor is deleted, so the world keeps no pointer
        // to the freed actor.
        world_->actors[1] = nullptr;
        deleteActor(actor_);
        delete layer_;
        ActorFixture::TearDown();
    }

    // actor_add_body_part leaves node null (BodyPart_test checks this), so the helper makes a
    // sprite node itself and hangs it under the actor's root node for posing to reach.
    BodyPart* addPart(int32_t id, int32_t parentId) {
        BodyPartRecord record;
        record.id = id;
        record.parentId = parentId;
        BodyPart* part = actor_add_body_part(actor_, record);
        part->node = new SpriteSceneNode(view_->device, false, world_, false, false);
        actor_->rootBodyPart->node->addChild(part->node);
        return part;
    }

    // A playing animation over part 0 with keys at the frames, x given per key.
    int32_t animateX(const std::vector<std::pair<int32_t, float>>& keys, int32_t length, bool linear) {
        // The reference is taken only after addAnimation, because adding a slot may grow the
        // vector and move its elements.
        const int32_t index = actor_->addAnimation(-1);
        Animation& animation = actor_->animations[static_cast<size_t>(index)];
        animation.length = length;
        animation.linear = linear ? 1 : 0;
        for (const auto& [frame, x] : keys) {
            Keyframe key;
            key.frame = frame;
            key.x = x;
            animation.tracks[0].keyframes.push_back(key);
        }
        // The second argument is the speed. At 0 the animation counts as playing but never moves
        // by itself, so only poseAt decides its phase.
        actor_->playAnimation(index, 0.0f, 0.0f, false, false, false, -1, false);
        return index;
    }

    // Poses at exactly this phase. poseChanged is set because an actor whose pose is not marked
    // changed is left as it was (see PosingRunsOnlyWhenShownChangedOrForced).
    void poseAt(int32_t index, float phase) {
        actor_->animations[static_cast<size_t>(index)].phase = phase;
        actor_->poseChanged = 1;
        actor_->animateBodyParts(true);
    }

    // These are made in SetUp and released in TearDown. part_ belongs to actor_ and is not deleted
    // on its own.
    Actor* actor_ = nullptr;
    LayeringSceneNode* layer_ = nullptr;
    BodyPart* part_ = nullptr;
};

TEST_F(Animations, AddAnimationSlotRules) {
    const int32_t first = actor_->addAnimation(-1);
    EXPECT_EQ(first, 0);
    const Animation& animation = actor_->animations[0];
    EXPECT_EQ(animation.name, "Unnamed");
    EXPECT_EQ(animation.length, 5);
    EXPECT_EQ(animation.framesPerSecond, 1.0f);
    EXPECT_EQ(animation.power, 1.0f);
    EXPECT_EQ(animation.linear, 1);
    EXPECT_EQ(animation.playing, 0);
    EXPECT_EQ(animation.followUp, -1);
    EXPECT_EQ(animation.reservedValue, -100000000.0f);
    EXPECT_EQ(animation.tracks.size(), 1u); // one per body-part id 0..0

    // [used, deleted, used, deleted]: the deleted slot after the last used one.
    actor_->animations.resize(4);
    // Slot 1 is deleted as well, yet the answer is slot 3, so an earlier gap before a used slot is
    // not picked.
    actor_->animations[1].deleted = 1;
    actor_->animations[2].deleted = 0;
    actor_->animations[3].deleted = 1;
    EXPECT_EQ(actor_->addAnimation(-1), 3);
    EXPECT_EQ(actor_->animations[3].index, 3);
    // After slot 3 is reused, the live slots are 0, 2 and 3.
    EXPECT_EQ(actor_->countAnimations(), 3);

    // Asking for slot 5 when only two slots exist grows the vector to six. The gap slots are
    // created deleted, so only 5 exists, and a deleted slot reports length 0 although the default
    // length is 5.
    actor_->animations.resize(2);
    EXPECT_EQ(actor_->addAnimation(5), 5);
    ASSERT_EQ(actor_->animations.size(), 6u);
    for (int32_t i : {2, 3, 4}) EXPECT_EQ(actor_->animations[static_cast<size_t>(i)].deleted, 1) << i;
    EXPECT_TRUE(actor_->animationExists(5));
    EXPECT_FALSE(actor_->animationExists(4));
    EXPECT_FALSE(actor_->animationExists(6));
    EXPECT_EQ(actor_->getAnimationLength(4), 0);
}

TEST_F(Animations, PlayStopFollowUpRewindHold) {
    for (int i = 0; i < 4; ++i) actor_->addAnimation(-1);
    actor_->playAnimation(1, 1.0f, 0.0f, false, false, false, -1, false);
    // playAnimation takes (slot, speed, phase, loop, rewind, hold, follow-up, flag). After this
    // call slot 1, started just above, is no longer playing, and the given phase 2 is stored as
    // is.
    actor_->playAnimation(0, 1.0f, 2.0f, false, false, false, 1, true);
    EXPECT_EQ(actor_->animations[1].playing, 0);
    EXPECT_EQ(actor_->animations[0].followUp, 1);
    EXPECT_EQ(actor_->animations[0].phase, 2.0f);
    EXPECT_TRUE(actor_->isAnimationPlaying(0));
    // Playing alone is not enough: with power 0, isAnimationPlaying answers false.
    actor_->animations[0].power = 0.0f;
    EXPECT_FALSE(actor_->isAnimationPlaying(0));
    actor_->animations[0].power = 1.0f;

    // Passing the end: the follow-up starts, this one stops at the next animation step.
    actor_->animateBodyParts(false);
    actor_->animations[0].phase = 4.95f;
    // 4.95 + 0.1 s x speed 1 x 1 frame per second = 5.05, which is past length 5. The stop is only
    // requested, while follow-up 1 is already started.
    actor_->advanceAnimations(0.1);
    EXPECT_EQ(actor_->animations[0].stopRequested, 1);
    EXPECT_EQ(actor_->animations[1].playing, 1);
    // The next collection turns the request into playing 0 and clears it.
    actor_->animateBodyParts(false);
    EXPECT_EQ(actor_->animations[0].playing, 0);
    EXPECT_EQ(actor_->animations[0].stopRequested, 0);

    // Rewind stays playing at phase 0 with speed 0.
    actor_->playAnimation(2, 1.0f, 4.95f, false, true, false, -1, false);
    actor_->animateBodyParts(false);
    // 4.95 + 0.1 passes length 5. With rewind set, phase and speed both drop to 0, yet the slot
    // stays playing.
    actor_->advanceAnimations(0.1);
    EXPECT_EQ(actor_->animations[2].phase, 0.0f);
    EXPECT_EQ(actor_->animations[2].speed, 0.0f);
    EXPECT_EQ(actor_->animations[2].playing, 1);

    // Hold never passes length - 1.
    actor_->playAnimation(3, 1.0f, 3.5f, false, false, true, -1, false);
    actor_->animateBodyParts(false);
    // 3.5 + 0.3 = 3.8. The next step would reach 4.1, but hold clamps it at length - 1 = 4, and a
    // further step leaves it there.
    actor_->advanceAnimations(0.3);
    EXPECT_FLOAT_EQ(actor_->animations[3].phase, 3.8f);
    actor_->advanceAnimations(0.3);
    EXPECT_EQ(actor_->animations[3].phase, 4.0f);
    actor_->advanceAnimations(0.3);
    EXPECT_EQ(actor_->animations[3].phase, 4.0f);

    // A loop wraps once.
    actor_->playAnimation(1, 2.0f, 4.9f, true, false, false, -1, false);
    // Speed 2 gives 4.9 + 2 x 0.1 = 5.1, which wraps past length 5 to 0.1.
    actor_->animateBodyParts(false);
    actor_->advanceAnimations(0.1);
    EXPECT_NEAR(actor_->animations[1].phase, 0.1f, 1e-5f);

    // resetAnimations only requests a stop and zeroes the phase in every slot. Clearing playing is
    // left to the next collection.
    actor_->resetAnimations();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(actor_->animations[static_cast<size_t>(i)].stopRequested, 1);
        EXPECT_EQ(actor_->animations[static_cast<size_t>(i)].phase, 0.0f);
    }
}

TEST_F(Animations, AdvanceCapsAndPushes) {
    const int32_t index = actor_->addAnimation(-1);
    Animation& animation = actor_->animations[0];
    animation.length = 100;
    animation.framesPerSecond = 10.0f;
    actor_->playAnimation(index, 1.0f, 0.0f, false, false, false, -1, false);
    actor_->animateBodyParts(false);
    actor_->poseChanged = 0;
    actor_->advanceAnimations(1.0); // capped at 0.3 s
    // The one second is capped to 0.3 s, and 0.3 s x 10 frames per second x speed 1 = phase 3.
    // Moving a collected animation sets poseChanged.
    EXPECT_FLOAT_EQ(animation.phase, 3.0f);
    EXPECT_EQ(actor_->poseChanged, 1);

    // Pushes: at most 0.1 s per frame, of any valid animation, without marking the pose.
    const int32_t still = actor_->addAnimation(-1);
    actor_->animations[1].framesPerSecond = 10.0f;
    // The arguments are 0.25 s to run at speed 2. The slot is not playing, so only the push can
    // move it.
    actor_->advanceAnimationOverTime(still, 0.25, 2.0);
    actor_->advanceAnimationOverTime(7, 1.0, 1.0); // no such slot: nothing queued
    ASSERT_EQ(actor_->animationPushes.size(), 1u);
    actor_->poseChanged = 0;
    // With the collected count zeroed, only the push moves slot 1, so poseChanged staying 0 shows
    // that pushes leave it unmarked.
    actor_->playingAnimationCount = 0;
    actor_->advanceAnimations(1.0);
    // Each step moves 0.1 s x 10 frames per second x 2 = 2 frames. After two steps 0.25 - 0.2 =
    // 0.05 s remains, so the push is kept.
    EXPECT_FLOAT_EQ(actor_->animations[1].phase, 2.0f);
    EXPECT_EQ(actor_->poseChanged, 0);
    ASSERT_EQ(actor_->animationPushes.size(), 1u);
    actor_->advanceAnimations(0.1);
    EXPECT_FLOAT_EQ(actor_->animations[1].phase, 4.0f);
    ASSERT_EQ(actor_->animationPushes.size(), 1u);
    actor_->advanceAnimations(0.1); // remaining falls below 0: erased after moving
    EXPECT_FLOAT_EQ(actor_->animations[1].phase, 6.0f);
    EXPECT_TRUE(actor_->animationPushes.empty());

    // A push whose slot went away is dropped.
    actor_->animationPushes.push_back(AnimationPush{9, 1.0, 1.0});
    actor_->advanceAnimations(0.1);
    EXPECT_TRUE(actor_->animationPushes.empty());
}

TEST_F(Animations, AtMostTwentyAreCollected) {
    for (int i = 0; i < 25; ++i) {
        actor_->addAnimation(-1);
        // All 25 loop, so none stops during the step below.
        actor_->playAnimation(i, 1.0f, 0.0f, true, false, false, -1, false);
    }
    actor_->animateBodyParts(false);
    // Only the first 20 slots are collected, in slot order, and only those advance.
    ASSERT_EQ(actor_->playingAnimationCount, 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(actor_->playingAnimations[i], i);
    actor_->advanceAnimations(0.1);
    EXPECT_GT(actor_->animations[19].phase, 0.0f);
    EXPECT_EQ(actor_->animations[20].phase, 0.0f);
}

TEST_F(Animations, LinearAndSmoothWeightsAndTheWrapSpan) {
    struct Case {
        bool linear;
        float phase;
        float x;
    };
    // Keys are x 0 at frame 0 and x 1 at frame 10, length 20. Smooth weights follow 3t² - 2t³: at
    // phase 2.5, t = 0.25 gives 0.1875 - 0.03125 = 0.15625, while at t = 0.5 both rules give 0.5.
    // Phase 15 lies past the last key, so it blends key 10 (x 1) back toward key 0 (x 0) over
    // frames 10 to 20, which is halfway, 0.5.
    const std::vector<Case> cases = {
        {true, 5.0f, 0.5f},  {false, 5.0f, 0.5f},    {true, 2.5f, 0.25f},
        {false, 2.5f, 0.15625f}, {true, 15.0f, 0.5f}, {true, 0.0f, 0.0f}, {true, 10.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.linear << " " << c.phase);
        // Clearing the slots lets every case reuse slot 0 and its track 0.
        actor_->animations.clear();
        const int32_t index = animateX({{0, 0.0f}, {10, 1.0f}}, 20, c.linear);
        poseAt(index, c.phase);
        EXPECT_FLOAT_EQ(part_->posedX, c.x);
    }
    // One key: that key alone.
    actor_->animations.clear();
    // With a single key at frame 3, a phase of 12 still gives that key's x.
    poseAt(animateX({{3, 0.75f}}, 20, true), 12.0f);
    EXPECT_FLOAT_EQ(part_->posedX, 0.75f);
}

TEST_F(Animations, PowerAlphaAndTheAngleFixWrittenBack) {
    const int32_t index = animateX({{0, 1.0f}, {10, 1.0f}}, 20, true);
    Animation& animation = actor_->animations[static_cast<size_t>(index)];
    animation.tracks[0].keyframes[0].alpha = 0.5f;
    animation.tracks[0].keyframes[1].alpha = 0.5f;
    animation.power = 2.0f;
    poseAt(index, 5.0f);
    EXPECT_FLOAT_EQ(part_->posedX, 1.0f); // power above 1 weighs 1
    EXPECT_FLOAT_EQ(part_->node->opacity, 0.5f);
    animation.power = 0.5f;
    // Power scales the pose: both keys are x 1, so power 0.5 gives x 0.5, while opacity stays 0.5
    // from the keys' alpha.
    poseAt(index, 5.0f);
    EXPECT_FLOAT_EQ(part_->posedX, 0.5f);
    EXPECT_FLOAT_EQ(part_->node->opacity, 0.5f); // alpha without the power
    animation.power = 0.0f;
    // Power 0 leaves the part at rest, with x 0 and opacity 1, and the keys' alpha is not applied.
    poseAt(index, 5.0f);
    EXPECT_FLOAT_EQ(part_->posedX, 0.0f);
    EXPECT_FLOAT_EQ(part_->node->opacity, 1.0f);

    animation.power = 1.0f;
    // 350 and 10 are 20 degrees apart across 0. Posing rewrites key 0 to -10, so the halfway blend
    // is 0 and not 180.
    animation.tracks[0].keyframes[0].angleZ = 350.0f;
    animation.tracks[0].keyframes[1].angleZ = 10.0f;
    poseAt(index, 5.0f);
    EXPECT_NEAR(part_->posedAngleZ, 0.0f, 1e-5f);
    EXPECT_EQ(animation.tracks[0].keyframes[0].angleZ, -10.0f);
}

TEST_F(Animations, KeyTextureShowsOnceTheNextKeyDominates) {
    const int32_t index = animateX({{0, 0.0f}, {10, 0.0f}}, 20, true);
    Animation& animation = actor_->animations[static_cast<size_t>(index)];
    animation.tracks[0].keyframes[0].texturePath = "graphics/body.png";
    animation.tracks[0].keyframes[1].texturePath = "graphics/key.png";
    // At phase 9 the next key weighs 0.9, so the earlier key's texture shows.
    poseAt(index, 9.0f);
    ASSERT_NE(part_->node->texture, nullptr);
    EXPECT_EQ(part_->node->texture->resolvedPath, "mainmod/graphics/body.png");
    poseAt(index, 9.998f); // the next key weighs 0.9998
    EXPECT_EQ(part_->node->texture->resolvedPath, "mainmod/graphics/body.png");
    poseAt(index, 9.9995f); // 0.99995
    // The switch point therefore lies between weights 0.9998 and 0.99995.
    EXPECT_EQ(part_->node->texture->resolvedPath, "mainmod/graphics/key.png");
    animation.power = 0.5f; // the weight counts with the power
    // 0.99995 x 0.5 falls far below the switch point.
    poseAt(index, 9.9995f);
    EXPECT_EQ(part_->node->texture->resolvedPath, "mainmod/graphics/body.png");
    animation.power = 1.0f;
    poseAt(index, 10.0f); // the last key: k1 is that key, its own texture
    EXPECT_EQ(part_->node->texture->resolvedPath, "mainmod/graphics/key.png");
    animation.tracks[0].keyframes[1].frame = 12;
    // With the key moved to frame 12, the weight is 11.99999 / 12 ≈ 0.9999992, which is above the
    // switch point.
    poseAt(index, 11.99999f);
    EXPECT_EQ(part_->node->texture->resolvedPath, "mainmod/graphics/key.png");

    // The keys hold one reference each until released.
    const int32_t references = textureReferences();
    // Releasing drops one reference per key and nulls the keys' texture pointers.
    actor_->releaseKeyframeTextures();
    EXPECT_EQ(textureReferences(), references - 2);
    EXPECT_EQ(animation.tracks[0].keyframes[1].texture, nullptr);
}

TEST_F(Animations, MatricesMatchAHandComputedPose) {
    part_->x = 1.0f;
    part_->y = 2.0f;
    part_->angleZ = 60.0f;
    part_->size = 2.0f;
    part_->offsetX = 0.5f;
    part_->altitude = 0.25f;
    BodyPart* child = addPart(1, 0);
    child->x = 1.0f;

    const int32_t index = actor_->addAnimation(-1);
    Animation& animation = actor_->animations[static_cast<size_t>(index)];
    Keyframe key;
    key.angleZ = 30.0f; // 60 + 30: a quarter turn
    key.scaleX = 1.0f;  // x doubled
    key.z = -1.0f;
    animation.tracks[0].keyframes.push_back(key);
    // At speed 0 the single key at phase 0 sets the whole pose.
    actor_->playAnimation(index, 0.0f, 0.0f, false, false, false, -1, false);
    actor_->animateBodyParts(true);

    // A point (1, 0, 0) of the part: scaled by size (2, 0, 0), moved by the offset
    // (2.5, 0, 0), doubled along x (5, 0, 0), turned a quarter (x toward y) (0, 5, 0),
    // placed at (1, 2, 0.25 - 1).
    const vmath::Vector3 p = vmath::transformCoord(vmath::Vector3{1, 0, 0}, part_->worldMatrix);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 7.0f, 1e-5f);
    EXPECT_NEAR(p.z, -0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(part_->posedAngleZ, 90.0f);
    // The part's node receives the part's world matrix element for element.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(part_->node->localMatrix.m[r][c], part_->worldMatrix.m[r][c]);
    // 4 = size 2 x pose scale 2, where the key's scaleX of 1 doubles x.
    EXPECT_FLOAT_EQ(part_->node->billboardScale, 4.0f);

    // The child's origin sits at its parent's (1, 0, 0).
    const vmath::Vector3 c = vmath::transformCoord(vmath::Vector3{0, 0, 0}, child->worldMatrix);
    EXPECT_NEAR(c.x, 1.0f, 1e-5f);
    EXPECT_NEAR(c.y, 7.0f, 1e-5f);
    EXPECT_NEAR(c.z, -0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(child->node->billboardScale, 4.0f); // size x pose scale x parent's
}

TEST_F(Animations, ShadowAlphaAndFlatShadow) {
    part_->shadowNode = new SpriteSceneNode(view_->device, false, world_, false, true);
    actor_->rootBodyPart->node->addChild(part_->shadowNode);
    part_->x = 2.0f;
    part_->altitude = -1.0f; // one unit above the base
    actor_->alpha = 0.8f;
    actor_->animateBodyParts(true);
    // The values here fit shadowAlpha = 0.7 + 0.2 x altitude with no clamp: altitude -1 gives 0.5,
    // 0 gives 0.7 and -10 gives -0.3. The shadow node's opacity is that times the actor's alpha.
    EXPECT_FLOAT_EQ(part_->shadowAlpha, 0.5f);
    EXPECT_FLOAT_EQ(part_->shadowNode->opacity, 0.8f * 0.5f);
    const vmath::Matrix4& shadow = part_->shadowNode->localMatrix;
    // A zero z column flattens the shadow onto the base plane. Row 3 holds the translation, so
    // m[3][0] is the part's x.
    for (int r = 0; r < 4; ++r) EXPECT_EQ(shadow.m[r][2], 0.0f) << r;
    EXPECT_EQ(shadow.m[3][0], 2.0f);

    part_->altitude = 0.0f;
    // Each repose sets poseChanged first, as poseAt does.
    actor_->poseChanged = 1;
    actor_->animateBodyParts(true);
    EXPECT_FLOAT_EQ(part_->shadowAlpha, 0.7f);
    part_->altitude = -10.0f;
    actor_->poseChanged = 1;
    actor_->animateBodyParts(true);
    EXPECT_FLOAT_EQ(part_->shadowAlpha, -0.3f);
}

TEST_F(Animations, PosingRunsOnlyWhenShownChangedOrForced) {
    const int32_t index = animateX({{0, 1.0f}}, 5, true);
    actor_->visible = 0;
    // An invisible actor neither collects nor poses. poseFlag stays 1 until a pose actually runs,
    // and then drops to 0.
    actor_->animateBodyParts(false);
    EXPECT_EQ(actor_->playingAnimationCount, 0);
    EXPECT_EQ(actor_->poseFlag, 1);
    EXPECT_EQ(part_->posedX, 0.0f);

    actor_->visible = 1;
    // The actor is visible but its root node is detached from the layer, so again nothing is
    // posed.
    layer_->removeChild(actor_->rootBodyPart->node);
    actor_->animateBodyParts(false);
    EXPECT_EQ(part_->posedX, 0.0f);
    layer_->addChild(actor_->rootBodyPart->node);

    actor_->animateBodyParts(false);
    EXPECT_EQ(actor_->playingAnimationCount, 1);
    EXPECT_EQ(part_->posedX, 1.0f);
    EXPECT_EQ(actor_->poseFlag, 0);
    EXPECT_EQ(actor_->poseChanged, 0);

    // Nothing changed: the tree is not posed again.
    actor_->animations[static_cast<size_t>(index)].tracks[0].keyframes[0].x = 2.0f;
    actor_->animateBodyParts(false);
    EXPECT_EQ(part_->posedX, 1.0f);
    actor_->poseChanged = 1;
    // Marking the pose changed is enough for the edited key to show.
    actor_->animateBodyParts(false);
    EXPECT_EQ(part_->posedX, 2.0f);
}

TEST_F(Animations, ExtentsFromThePosedNodes) {
    // Heights are measured from the actor's elevation; a fixed elevation keeps it at 0
    // (on the floor it would be 0.01 above it).
    actor_->fixedElevation = 1;
    part_->x = 3.0f;
    part_->y = 4.0f;
    part_->size = 2.0f;
    // The sphere's radius 1 and center length 0.5 are scaled by the part's size 2.
    part_->node->boundingSphere.localRadius = 1.0f;
    part_->node->boundingSphere.centerLength = 0.5f;
    part_->node->boundingSphere.localCenter[0] = -0.5f;
    actor_->animateBodyParts(true);
    // 5 to the part's origin + (1 + 0.5) x 2.
    EXPECT_FLOAT_EQ(actor_->bodyExtent, 8.0f);
    // The extent is now fixed, so later poses keep 8 even as the part moves.
    EXPECT_EQ(actor_->extentFixed, 1);
    EXPECT_FLOAT_EQ(actor_->minHeight, -0.5f);
    EXPECT_FLOAT_EQ(actor_->maxHeight, 0.0f);

    part_->x = 30.0f;
    actor_->animateBodyParts(true); // kept while fixed
    EXPECT_FLOAT_EQ(actor_->bodyExtent, 8.0f);
}

TEST_F(Animations, Fades) {
    BodyPart* root = actor_->rootBodyPart;
    actor_->alpha = 0.5f;
    // The arguments are (time, target). With time 0 the factor 0.4 applies at once, and every
    // node's opacity becomes alpha x factor = 0.5 x 0.4 = 0.2.
    actor_->fadeTo(0.0f, 0.4f);
    EXPECT_FLOAT_EQ(actor_->fadeFactor, 0.4f);
    EXPECT_FLOAT_EQ(root->node->opacity, 0.2f);
    EXPECT_FLOAT_EQ(part_->node->opacity, 0.2f);

    // setAlpha resets the factor to 1 and writes alpha x 1 = 0.3 to the parts.
    actor_->setAlpha(0.3f);
    EXPECT_FLOAT_EQ(actor_->fadeFactor, 1.0f);
    EXPECT_FLOAT_EQ(part_->node->opacity, 0.3f);
    EXPECT_FLOAT_EQ(root->node->opacity, 0.2f); // the root is left alone

    // A timed fade only stores the time and target. The factor and the opacities are unchanged for
    // now.
    actor_->fadeTo(2.0f, 0.0f);
    EXPECT_FLOAT_EQ(actor_->fadeTimeLeft, 2.0f);
    EXPECT_FLOAT_EQ(actor_->fadeTarget, 0.0f);
    EXPECT_FLOAT_EQ(actor_->fadeFactor, 1.0f);
    EXPECT_FLOAT_EQ(part_->node->opacity, 0.3f);
}

TEST_F(Animations, KeyframeInsertAndMove) {
    addPart(1, -1);
    const int32_t index = actor_->addAnimation(-1);
    Animation* animation = &actor_->animations[static_cast<size_t>(index)];
    animation->length = 20;
    Keyframe a;
    a.frame = 0;
    a.x = 0.0f;
    a.angleZ = 350.0f;
    a.texturePath = "graphics/body.png";
    Keyframe b;
    b.frame = 10;
    b.x = 1.0f;
    b.angleZ = 10.0f;
    b.alpha = 0.0f;
    animation->tracks[0].keyframes = {a, b};

    actor_->changed = 0;
    // The new key at frame 5 blends its neighbors: x 0.5, angle 0 after key 0 is aligned from 350
    // to -10, and alpha halfway between a's default 1 and b's 0. The texture path is copied from
    // the key before. The actor is marked changed.
    Animation::insertKeyframe(actor_, animation, 0, 5);
    EXPECT_EQ(actor_->changed, 1);
    auto& keys = animation->tracks[0].keyframes;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].frame, 5);
    EXPECT_FLOAT_EQ(keys[1].x, 0.5f);
    EXPECT_NEAR(keys[1].angleZ, 0.0f, 1e-5f);
    EXPECT_EQ(keys[0].angleZ, -10.0f); // aligned in place
    EXPECT_FLOAT_EQ(keys[1].alpha, 0.5f);
    EXPECT_EQ(keys[1].texturePath, "graphics/body.png");

    // Frame 15 blends key 10 (x 1) toward key 0 (x 0) over frames 10 to 20. Halfway gives 0.5.
    Animation::insertKeyframe(actor_, animation, 0, 15); // after the last: back toward frame 0
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[3].frame, 15);
    EXPECT_FLOAT_EQ(keys[3].x, 0.5f);

    // Nothing for a frame that has a key, a negative row or a row without a track.
    Animation::insertKeyframe(actor_, animation, 0, 10);
    Animation::insertKeyframe(actor_, animation, -1, 3);
    Animation::insertKeyframe(actor_, animation, 9, 3);
    EXPECT_EQ(keys.size(), 4u);

    Animation::insertKeyframe(actor_, animation, 1, 4); // an empty track: the defaults
    ASSERT_EQ(animation->tracks[1].keyframes.size(), 1u);
    EXPECT_EQ(animation->tracks[1].keyframes[0].alpha, 1.0f);
    // Row -1 searches every track. Track 0 has no key at frame 4, only track 1 does.
    EXPECT_TRUE(Animation::hasKeyframe(animation, -1, 4));
    EXPECT_FALSE(Animation::hasKeyframe(animation, 0, 4));
    // An existing key comes back as a pointer into its track, a null animation gives null, and a
    // new frame is added.
    EXPECT_EQ(Animation::getOrAddKeyframe(animation, actor_, 1, 4), &animation->tracks[1].keyframes[0]);
    EXPECT_EQ(Animation::getOrAddKeyframe(nullptr, actor_, 1, 4), nullptr);
    Keyframe* added = Animation::getOrAddKeyframe(animation, actor_, 1, 8);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->frame, 8);

    // Move in one track: onto an existing key it replaces it; else it is inserted in order.
    Animation::moveKeyframe(animation, 0, 5, 10);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].frame, 10);
    EXPECT_FLOAT_EQ(keys[1].x, 0.5f);
    Animation::moveKeyframe(animation, 0, 15, 1);
    EXPECT_EQ(keys[1].frame, 1);
    EXPECT_EQ(keys[2].frame, 10);
    // Every track for a negative row.
    Animation::moveKeyframe(animation, -1, 10, 12);
    EXPECT_EQ(keys.back().frame, 12);
    // Only tracks with a key at frame 8 change, so track 0 still ends at 12.
    Animation::moveKeyframe(animation, -1, 8, 19);
    EXPECT_EQ(animation->tracks[1].keyframes.back().frame, 19);
    EXPECT_EQ(keys.back().frame, 12);
}

TEST_F(Animations, SetAnimationPhaseWrapsAndLogs) {
    const int32_t index = actor_->addAnimation(-1);
    Animation& animation = actor_->animations[static_cast<size_t>(index)];
    animation.length = 20;
    // With length 20, phases wrap into 0 to 20 inclusive: -10 + 20 = 10 and 45 - 40 = 5, while 20
    // stays 20.
    const std::vector<std::pair<float, float>> wraps = {{-10.0f, 10.0f}, {45.0f, 5.0f}, {20.0f, 20.0f}, {0.0f, 0.0f}};
    for (const auto& [phase, expected] : wraps) {
        actor_->setAnimationPhase(index, phase);
        EXPECT_EQ(animation.phase, expected) << phase;
    }
    EXPECT_EQ(logText(), "");

    // Phases below -50 or above 500, and a missing slot, are logged and change nothing, not even
    // the pending stop request.
    animation.phase = 3.0f;
    animation.stopRequested = 1;
    actor_->setAnimationPhase(index, -60.0f);
    actor_->setAnimationPhase(index, 501.0f);
    actor_->setAnimationPhase(7, 1.0f);
    EXPECT_EQ(animation.phase, 3.0f);
    EXPECT_EQ(animation.stopRequested, 1);
    EXPECT_EQ(logText(), "Error: setAnimationPhase: animation 0 phase < -50 \n"
                         "Error: setAnimationPhase: animation 0 phase > 500 \n"
                         "Error: setAnimationPhase: animation 7 does not exist \n");

    // The log is flushed so the next check sees only the new line.
    getGameLog().flush();
    actor_->setAnimationPower(7);
    EXPECT_EQ(logText(), "Error: setAnimationPower: animation 7 does not exist \n");
    animation.power = 0.25f;
    // Given only the slot, setAnimationPower sets the power to 1.
    actor_->setAnimationPower(index);
    EXPECT_EQ(animation.power, 1.0f);
}

TEST_F(Animations, SetAnimationPhaseOnAnEmptyLengthGivesZero) {
    const int32_t index = actor_->addAnimation(-1);
    Animation& animation = actor_->animations[static_cast<size_t>(index)];
    for (int32_t length : {0, -3}) {
        animation.length = length;
        animation.phase = 2.0f;
        // A zero or negative length has no range to wrap into, so any phase becomes 0.
        actor_->setAnimationPhase(index, 7.5f);
        EXPECT_EQ(animation.phase, 0.0f) << length;
        actor_->setAnimationPhase(index, -7.5f);
        EXPECT_EQ(animation.phase, 0.0f) << length;
    }
}

} // namespace
