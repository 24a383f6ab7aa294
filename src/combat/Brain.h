#pragma once
// The AI state of one bot: its task list, perception, movement and combat. For now a
// stand-in with the lifetime only: made by newActor for every bot, destroyed with it.
// The brain lives inside its owner actor and dies with it, so it may point back at it.
// Main thread only.
#include <cstdint>

class Actor;

class Brain {
public:
    // No leader, attack range 1.0.
    explicit Brain(Actor* owner);
    // Gives back a pending path request first (none while there is no pathfinder).
    ~Brain();
    Brain(const Brain&) = delete;
    Brain& operator=(const Brain&) = delete;

    Actor* owner = nullptr;
    int32_t leaderId = -1;
    float attackRange = 1.0f;
};

// Brains that exist (for the tests of their lifetime).
extern int32_t liveBrainCount;
