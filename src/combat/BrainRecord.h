#pragma once
// The brain's block of a bot's actor record as a plain value, so that the record reader
// can decode the whole record before it changes the actor.
#include <cstdint>
#include <vector>

#include "combat/Brain.h"

class ByteStream;

struct BrainBlock {
    int32_t leaderId = -1;
    uint8_t steeredByPointer = 0;
    uint8_t idleActivity = 6;
    float idleActivityTime = 0.0f;
    float formationAngle = 0.0f;
    float formationDistance = 0.0f;
    float pause = 0.0f;
    uint8_t scanWhileBusy = 1;
    uint8_t savedCollidesWithPlayer = 1;
    std::vector<BrainTask> tasks;
};

// Decodes the block at the read position. False when it is damaged (the read position may
// then have moved; the caller restores it).
bool decodeBrainBlock(ByteStream& in, uint16_t recordVersion, BrainBlock& block);
// Gives the brain the decoded values; its task list is replaced.
void applyBrainBlock(Brain& brain, const BrainBlock& block);
