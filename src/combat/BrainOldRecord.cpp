/*
 * Reads the brain's block of an old bit-stream bot record into a plain value, then copies it into
 * a Brain; loadOld does both steps. Which fields exist, and in what order they are read, depends
 * on the record version. Decoding works on a local block that reaches the output only on full
 * success, so a failed read leaves both the output and the brain unchanged.
 */
#include "combat/BrainOldRecord.h"

#include <utility>

#include "engine/BitStream.h"

namespace {

// The fewest bits one task takes: an 8-bit type and four 32-bit fields, 136 in all. Example: 255
// tasks need 34680 bits.
constexpr int32_t kTaskBits = 8 + 32 + 32 + 32 + 32;

template <typename T>
bool readFixed(BitStream& in, T& value) {
    // Reads exactly the type's width in bits into the value's bytes.
    return in.readBits(&value, static_cast<int32_t>(sizeof(T) * 8));
}

}  // namespace

bool decodeOldBrainBlock(BitStream& in, uint16_t v, OldBrainBlock& block) {
    OldBrainBlock decoded;
    BrainBlock& b = decoded.values;
    b.steeredByPointer = 0;
    b.pause = 0.0f;
    b.scanWhileBusy = 1;
    b.savedCollidesWithPlayer = 1;
    bool flag = false;
    if (v >= 93) {
        if (!readFixed(in, b.leaderId)) return false;
        decoded.hasLeader = true;
    }
    if (v >= 122) {
        if (!in.readBool(flag)) return false;
        b.steeredByPointer = flag ? 1 : 0;
    }
    // Records before version 50 carry one more 8-bit packed value, which is read and thrown away.
    if (v < 50) {
        uint8_t dropped = 0;
        if (!in.readPacked(&dropped, 8)) return false;
    }
    if (v >= 111) {
        if (!readFixed(in, b.idleActivity) || !readFixed(in, b.idleActivityTime)) return false;
        decoded.hasIdle = true;
    }
    if (v >= 119) {
        if (!readFixed(in, b.formationAngle) || !readFixed(in, b.formationDistance)) return false;
        decoded.hasFormation = true;
    }
    if (v >= 134 && !readFixed(in, b.pause)) return false;
    if (v >= 155) {
        if (!in.readBool(flag)) return false;
        b.scanWhileBusy = flag ? 1 : 0;
    }
    if (v >= 172) {
        if (!in.readBool(flag)) return false;
        b.savedCollidesWithPlayer = flag ? 1 : 0;
    }
    if (v >= 111) {
        uint8_t count = 0;
        if (!readFixed(in, count)) return false;
        // The count is checked against the bits left before resizing, so a corrupt count allocates
        // nothing.
        if (int64_t(count) * kTaskBits > in.bitsLeft()) return false;
        b.tasks.resize(count);
        for (BrainTask& task : b.tasks) {
            if (!readFixed(in, task.type) || !readFixed(in, task.targetId) || !readFixed(in, task.x) ||
                !readFixed(in, task.y) || !readFixed(in, task.param))
                return false;
        }
    }
    block = std::move(decoded);
    return true;
}

void applyOldBrainBlock(Brain& brain, const OldBrainBlock& block) {
    const BrainBlock& b = block.values;
    // Fields without their flag keep the brain's value; the others always overwrite it.
    if (block.hasLeader) brain.leaderId = b.leaderId;
    brain.steeredByPointer = b.steeredByPointer;
    if (block.hasIdle) {
        brain.idleActivity = b.idleActivity;
        brain.idleActivityTime = b.idleActivityTime;
    }
    if (block.hasFormation) {
        brain.formationAngle = b.formationAngle;
        brain.formationDistance = b.formationDistance;
    }
    brain.pause = b.pause;
    brain.scanWhileBusy = b.scanWhileBusy;
    brain.savedCollidesWithPlayer = b.savedCollidesWithPlayer;
    brain.tasks = b.tasks;
}

bool Brain::loadOld(BitStream& in, Brain& brain, uint16_t recordVersion) {
    OldBrainBlock block;
    if (!decodeOldBrainBlock(in, recordVersion, block)) return false;
    applyOldBrainBlock(brain, block);
    return true;
}
