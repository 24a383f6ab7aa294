/*
 * Writes a bot brain's saved state to a byte stream and reads it back in two steps.
 * decodeBrainBlock reads every field into a separate BrainBlock, and applyBrainBlock copies that
 * block onto the brain only after the whole block has decoded. If decoding fails, Brain::load
 * rewinds the stream to where it began, so a damaged block leaves both the brain and the read
 * position as they were. The field order in save and decodeBrainBlock must match, and only records
 * of version 172 or later carry the saved collision flag.
 */
#include "combat/BrainRecord.h"

#include <utility>

#include <string>

#include "actor/Actor.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"

namespace {
// Bytes per task as save writes them: one type byte, the int32 target id and three floats, 17 in
// all. canHold uses this to reject a task count the stream cannot cover, before the vector is
// resized.
constexpr uint32_t kTaskBytes = 1 + 4 + 4 + 4 + 4;
}

void Brain::save(ByteStream& out, const Brain& brain) {
    out.writeInt32(brain.leaderId);
    out.writeUInt8(brain.steeredByPointer);
    out.writeUInt8(brain.idleActivity);
    out.writeFloat(brain.idleActivityTime);
    out.writeFloat(brain.formationAngle);
    out.writeFloat(brain.formationDistance);
    out.writeFloat(brain.pause);
    out.writeUInt8(brain.scanWhileBusy);
    out.writeUInt8(brain.savedCollidesWithPlayer);
    // The count is one byte: a longer list keeps its first 255 tasks.
    const size_t count = brain.tasks.size() < 255 ? brain.tasks.size() : 255;
    if (brain.tasks.size() > 255)
        getGameLog().writeText("Record writer: " + std::to_string(brain.tasks.size()) + " tasks of actor " +
                               std::to_string(brain.owner ? brain.owner->id : -1) + " cut to 255\n");
    out.writeUInt8(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const BrainTask& task = brain.tasks[i];
        out.writeUInt8(task.type);
        out.writeInt32(task.targetId);
        out.writeFloat(task.x);
        out.writeFloat(task.y);
        out.writeFloat(task.param);
    }
}

bool decodeBrainBlock(ByteStream& in, uint16_t recordVersion, BrainBlock& block) {
    // Decoding into a fresh block leaves the caller's block untouched when any read fails partway.
    BrainBlock decoded;
    uint8_t count = 0;
    if (!in.readInt32(decoded.leaderId) || !in.readUInt8(decoded.steeredByPointer) ||
        !in.readUInt8(decoded.idleActivity) || !in.readFloat(decoded.idleActivityTime) ||
        !in.readFloat(decoded.formationAngle) || !in.readFloat(decoded.formationDistance) ||
        !in.readFloat(decoded.pause) || !in.readUInt8(decoded.scanWhileBusy))
        return false;
    // Older records lack this byte, so the decoded block keeps its default of 1.
    if (recordVersion >= 172 && !in.readUInt8(decoded.savedCollidesWithPlayer)) return false;
    if (!in.readUInt8(count) || !in.canHold(count, kTaskBytes)) return false;
    decoded.tasks.resize(count);
    for (BrainTask& task : decoded.tasks) {
        if (!in.readUInt8(task.type) || !in.readInt32(task.targetId) || !in.readFloat(task.x) ||
            !in.readFloat(task.y) || !in.readFloat(task.param))
            return false;
    }
    block = std::move(decoded);
    return true;
}

void applyBrainBlock(Brain& brain, const BrainBlock& block) {
    brain.leaderId = block.leaderId;
    brain.steeredByPointer = block.steeredByPointer;
    brain.idleActivity = block.idleActivity;
    brain.idleActivityTime = block.idleActivityTime;
    brain.formationAngle = block.formationAngle;
    brain.formationDistance = block.formationDistance;
    brain.pause = block.pause;
    brain.scanWhileBusy = block.scanWhileBusy;
    brain.savedCollidesWithPlayer = block.savedCollidesWithPlayer;
    // The copy replaces the whole list, including whatever task was running first.
    brain.tasks = block.tasks;
}

bool Brain::load(ByteStream& in, Brain& brain, uint16_t recordVersion) {
    const int32_t start = in.readPosition();
    BrainBlock block;
    if (!decodeBrainBlock(in, recordVersion, block)) {
        in.setReadPosition(start);
        return false;
    }
    applyBrainBlock(brain, block);
    return true;
}
