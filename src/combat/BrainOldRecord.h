#pragma once
// The brain's block of an old (bit-stream) bot record as a plain value, so that the old
// actor-record reader can decode the whole record before it changes the actor. Fields the
// record's version lacks are marked absent: the brain then keeps its own value (or takes
// the fixed preset of that field). Main thread only.
#include <cstdint>

#include "combat/BrainRecord.h"

class BitStream;

struct OldBrainBlock {
    BrainBlock values;  // steeredByPointer, pause, scanWhileBusy, savedCollidesWithPlayer
                        // and tasks always apply (presets 0, 0, 1, 1, none)
    bool hasLeader = false;     // 93 and later
    bool hasIdle = false;       // 111 and later: idle activity and its time
    bool hasFormation = false;  // 119 and later
};

// Decodes the block at the read position. False when a field cannot be read or the task
// count is larger than the bits left (nothing is allocated then).
bool decodeOldBrainBlock(BitStream& in, uint16_t recordVersion, OldBrainBlock& block);
// Gives the brain the decoded values; its task list is replaced.
void applyOldBrainBlock(Brain& brain, const OldBrainBlock& block);
