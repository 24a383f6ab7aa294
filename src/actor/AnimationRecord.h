#pragma once
// The stored form of an actor's animations: every animation that is not deleted, with the
// tracks of body parts the actor has and their keyframes. Readers decode the whole block
// before the actor's animations are replaced. Main thread only.
//
// Keyframe values in stored order: frame, offset x and y (x 100), the height (z), the three
// angles (x 100, in 0..360), scale x, scale y, alpha and the texture path.
#include <cstdint>
#include <string>
#include <vector>

#include "actor/Animation.h"

class Actor;
class ByteStream;

namespace actorrecord {
class RecordFieldReader;

struct StoredTrack {
    int8_t row = 0;  // the body-part id it moves; negative rows are dropped when applied
    std::vector<Keyframe> keyframes;
};

struct StoredAnimation {
    uint8_t playing = 0;
    std::string name;
    int8_t slot = -1;  // negative: after the last slot in use
    uint8_t loop = 0;
    uint8_t linear = 1;
    float phase = 0.0f;
    float speed = 0.0f;
    int32_t followUp = -1;
    uint8_t rewind = 0;
    uint8_t hold = 0;
    float power = 1.0f;
    float framesPerSecond = 1.0f;
    int32_t length = 0;
    std::vector<StoredTrack> tracks;
};

struct StoredAnimations {
    uint8_t animationsFlag = 0;
    std::vector<StoredAnimation> animations;
};

// Decodes the block; leaves the reader failed on damage.
void decodeAnimations(RecordFieldReader& in, int32_t version, StoredAnimations& block);
// Replaces the actor's animations with the decoded ones as the readers do ("default" is
// started outside the editor).
void applyAnimations(Actor& actor, const StoredAnimations& block);
}  // namespace actorrecord

// Appends the animations block. The actor is not changed (angles are normalised on copies).
void SerializeAnimations(const Actor& actor, ByteStream& out);
// Replaces the actor's animations with the block at the read position. False when the
// block is damaged: then the actor and the read position are as they were.
bool unserializeAnimations(ByteStream& in, Actor& actor, int32_t version);
