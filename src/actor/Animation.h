#pragma once
// An actor's animations: named sets of tracks, one per body-part id; a track is a list of
// keyframes at whole frame numbers, ascending, at most one per frame. Keyframe values are
// added to the parts' own values, weighted by the animation's power. The playing and
// posing operations are Actor members (Actor.h).
#include <cstdint>
#include <string>
#include <vector>

class Actor;
class LoadedTexture;

struct Keyframe {
    Keyframe() = default;
    // A copy takes the path, not the loaded texture (whose reference stays with the
    // original); the copy loads its own on first use. A move hands the texture over.
    Keyframe(const Keyframe& other);
    Keyframe& operator=(const Keyframe& other);
    Keyframe(Keyframe&& other) noexcept;
    Keyframe& operator=(Keyframe&& other) noexcept;

    int32_t frame = 0;
    float x = 0.0f;
    float y = 0.0f;
    float angleX = 0.0f; // degrees
    float angleY = 0.0f;
    float angleZ = 0.0f;
    float scaleX = 0.0f; // added to the scale 1
    float scaleY = 0.0f;
    float z = 0.0f;      // height coordinate; grows downward
    float alpha = 1.0f;
    std::string texturePath;
    // The texture of texturePath, loaded on first use; holds one reference, dropped by
    // Actor::releaseKeyframeTextures.
    LoadedTexture* texture = nullptr;
};

struct AnimationTrack {
    std::vector<Keyframe> keyframes;
};

// A queued advance of one animation over a stretch of time.
struct AnimationPush {
    int32_t animationIndex = 0;
    double remaining = 0.0;
    double rate = 0.0;
};

class Animation {
public:
    // Empty name and no tracks; the other fields as a new animation has them.
    Animation() = default;

    uint8_t deleted = 0;
    uint8_t linear = 1;
    float framesPerSecond = 1.0f;
    int32_t index = 0;
    uint8_t playing = 0;
    uint8_t stopRequested = 0;
    float phase = 0.0f;
    float power = 1.0f;
    float reservedValue = -100000000.0f;
    int32_t length = 5;
    float speed = 0.0f;
    uint8_t loop = 0;
    uint8_t rewind = 0;
    uint8_t hold = 0;
    int32_t followUp = -1;
    std::string name;
    std::vector<AnimationTrack> tracks;

    // Keyframe editing (the animation editor). A row is a track index (a body-part id).
    // Adds a key at the frame with the values between its neighbours; nothing for a
    // negative row, a row without a track or a frame that already has a key.
    static void insertKeyframe(Actor* actor, Animation* animation, int32_t row, int32_t frame);
    // The key at the frame in track row, inserted first when missing; null for a null
    // animation or when none is found.
    static Keyframe* getOrAddKeyframe(Animation* animation, Actor* actor, int32_t row, int32_t frame);
    // Track row has a key at the frame; for a negative row, any track has one.
    static bool hasKeyframe(const Animation* animation, int32_t row, int32_t frame);
    // Moves the first key at `from` to `to` in track row (every track for a negative
    // row), replacing a key already at `to`.
    static void moveKeyframe(Animation* animation, int32_t row, int32_t from, int32_t to);
};

// The keys a pose at `position` (a phase or a frame) blends, the span between them and
// the weights h (of k1) and b (of k2). The track must hold at least one key.
struct KeyframeBlend {
    Keyframe* k1 = nullptr;
    Keyframe* k2 = nullptr;
    float h = 1.0f;
    float b = 0.0f;
};
KeyframeBlend blendKeyframes(AnimationTrack& track, float position, int32_t length, bool linear);
// Brings the angles of the two keys within 180 degrees of each other, in the keys.
void alignKeyframeAngles(Keyframe& k1, Keyframe& k2);
