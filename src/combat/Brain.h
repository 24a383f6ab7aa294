#pragma once
// The AI state of one bot: its task list, perception, movement and combat. For now a
// stand-in with the lifetime and the path requests only: made by newActor for every bot,
// destroyed with it.
// The brain lives inside its owner actor and dies with it, so it may point back at it.
// Main thread only.
#include <cstdint>
#include <vector>

#include "world/PathFinder.h"

class Actor;
class BitStream;
class ByteStream;

// One task of a bot's list, as the actor record stores it.
struct BrainTask {
    uint8_t type = 0;
    int32_t targetId = -1;
    float x = 0.0f;
    float y = 0.0f;
    float param = 0.0f;
};

class Brain {
public:
    // No leader, attack range 1.0.
    explicit Brain(Actor* owner);
    // Gives back a pending path request first.
    ~Brain();
    Brain(const Brain&) = delete;
    Brain& operator=(const Brain&) = delete;

    Actor* owner = nullptr;
    int32_t leaderId = -1;
    float attackRange = 1.0f;
    // Sets the attack range to the range of the bot's wielded weapon. For now a stand-in
    // that notes the call ("Brain::updateAttackRange <owner id>") (BrainAttackRange.cpp).
    void updateAttackRange();
    // The desired movement (steering) the AI sets; the walking update reads its length.
    float moveX = 0.0f;
    float moveY = 0.0f;
    // Cleared for the race strategies that have no normal body (ant, bird, seed, rollo);
    // until the strategies exist tests set it.
    uint8_t normalBody = 1;

    // The path the path finder delivers, and its status word: 1 a request is pending;
    // 0 no request, or a path was delivered; 2 the path finder found no path.
    std::vector<PathPoint> path;
    int32_t pathRequestState = 0;
    // Cancels any pending request, then asks the world's path finder for a path between
    // the points for the bot's first fixture.
    void requestPath(float fromX, float fromY, float toX, float toY);
    // Hands a pending request back to the path finder; the state becomes 0.
    void cancelPathRequest();

    // The leader is the player (id 0).
    bool followsPlayer() const { return leaderId == 0; }
    // An attack task (types 0, 1 and 2; with the flag only type 1) whose target still exists.
    bool hasLiveAttackTask(bool onlyType1) const;
    // Hands point and walk animations play only for a normal body.
    bool usesNormalBody() const { return normalBody != 0; }

    // The state an actor record keeps (BrainRecord.cpp).
    uint8_t steeredByPointer = 0;
    uint8_t idleActivity = 6; // 6: choose anew
    float idleActivityTime = 0.0f;
    float formationAngle = 0.0f;
    float formationDistance = 0.0f;
    float pause = 0.0f;
    uint8_t scanWhileBusy = 1;
    uint8_t savedCollidesWithPlayer = 1;
    std::vector<BrainTask> tasks;

    // Appends the brain's block of a bot's actor record.
    static void save(ByteStream& out, const Brain& brain);
    // Reads the block written by save; records of version 171 and older lack the
    // savedCollidesWithPlayer byte. False when the block is damaged: then the brain and the
    // read position are as they were.
    static bool load(ByteStream& in, Brain& brain, uint16_t recordVersion);
    // Reads the brain's bits of an old (bit-stream) bot record of that version
    // (BrainOldRecord.cpp). False when they cannot be read: then the brain is unchanged.
    static bool loadOld(BitStream& in, Brain& brain, uint16_t recordVersion);
};

// The AI's think step for one update, inside its profiler section. For now a stand-in:
// the call is noted ("brain <owner id>").
void brain(Brain* aiBrain, float dt);

// Brains that exist (for the tests of their lifetime).
extern int32_t liveBrainCount;
