#pragma once
// The mind of one bot, the player's own actor included.
//
// A Brain holds an ordered task list of which only the first task runs each frame, a goal
// point with a path to it, a leader with a place in its formation, an idle activity, timers,
// a queue of skills, a cache of its own followers and the times it last noticed others.
// `brain` is the per-frame update (BrainUpdate.cpp): regeneration, timers, enemy scans,
// following (BrainFollow.cpp), the first task (BrainTasks.cpp), steering along the path
// (BrainMovement.cpp) and the walking force on the body. The perception operations - the
// target search, the sight and walk line tests, the in-combat test and the reactions to
// hits and shots - are in BrainPerception.cpp.
//
// The Brain lives inside its owner actor and dies with it, so it may point back at it, and
// it keeps the world it was made in. Every other actor (target, leader, follower) is held
// as an id and looked up again each frame; a missing one ends what needed it. Main thread.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "world/PathFinder.h"

class Actor;
class BitStream;
class ByteStream;
class World;
struct InventorySlot;
struct Race;

enum AITaskType : int32_t {
    TaskAttackMelee = 0,
    TaskAttackScripted = 1,
    TaskAttackSingleHit = 2,
    TaskFollowActor = 3,
    TaskUseActor = 4,
    TaskGoToLocation = 5,
    TaskTalkToActor = 6,
    TaskPickUpActor = 7,
    TaskDropToLocation = 8,
    TaskLookAtActor = 9,
    TaskLookAround = 10,
    TaskChatWithActor = 11,
    TaskActInterested = 12,
    TaskIdle = 13,
    TaskStop = 14,
    TaskTalkToPlayer = 15,
    TaskEvadeActor = 16,
};

// The name of a task type ("attack_actor_melee" ...), "unknown" for any other value.
const char* getAITaskTypeName(int32_t type);

// One task of a bot's list, as the actor record stores it.
struct BrainTask {
    uint8_t type = 0;
    int32_t targetId = -1;
    float x = 0.0f;
    float y = 0.0f;
    float param = 0.0f; // above 0: the time limit in seconds
};

class Brain {
public:
    static constexpr float kNoGoal = 999999.0f;
    static constexpr size_t kMaxQueuedSkills = 10;

    // Every field at its start value; savedCollidesWithPlayer from the owner's flag; the
    // owner's attack flags cleared. A null owner gives a blank Brain (record writers).
    explicit Brain(Actor* owner);
    // Gives back a pending path request first.
    ~Brain();
    Brain(const Brain&) = delete;
    Brain& operator=(const Brain&) = delete;

    Actor* owner = nullptr;
    World* world = nullptr;

    // ---- state ----
    float goalX = kNoGoal;
    float goalY = kNoGoal;
    // The path the path finder delivers (the first point is the next waypoint), and its
    // status word: 1 a request is pending; 0 no request, or a path was delivered; 2 the
    // path finder found no path.
    std::vector<PathPoint> path;
    int32_t visitIndex = -1;
    int32_t pathRequestState = 0;
    float enemyScanTimer = 0.0f;
    float speedFactor = 1.0f;
    uint8_t savedCollidesWithPlayer = 1;
    uint8_t idleActivity = 6; // 6: choose anew
    float idleActivityTime = 0.0f;
    float blockedTime = 0.0f;
    float chaseTime = 0.0f;
    uint8_t holdGoal = 1;
    uint8_t showPathDebug = 0;
    int32_t lastIdleAnimation = -1;
    int32_t leaderId = -1;
    float leaderLostTime = 0.0f;
    float attackCryTimer = 0.0f;
    float combatAnimationTime = 0.0f;
    float firstAimTimer = 1.0f;
    float noTaskTime = 0.0f;
    float newTaskDelay = 0.0f; // random in [1, 3) at construction
    std::vector<std::string> queuedSkills;
    // The steering vector (units per second) and the velocity the walking force aims at
    // (the walk animation reads the latter).
    float moveVectorX = 0.0f;
    float moveVectorY = 0.0f;
    float walkVelocityX = 0.0f;
    float walkVelocityY = 0.0f;
    float talkCooldown = 0.0f;
    float repathTimer = 0.0f;
    int32_t formationIndex = 0;
    int32_t formationCount = 0;
    float formationTimer = 0.0f;
    float formationAngle = 0.0f;
    float formationDistance = 0.0f;
    uint8_t steeredByPointer = 0;
    float pause = 0.0f;
    uint8_t scanWhileBusy = 1;
    uint8_t inCombat = 0;
    float inCombatTimer = 0.0f;
    uint8_t followersStale = 1;
    std::vector<int32_t> followers;
    float flightTargetX = 0.0f;
    float flightTargetY = 0.0f;
    float heading = 0.0f; // random in [0, 2 pi) at construction
    float wanderTime = 0.0f;
    float flightTime = 0.0f;
    std::vector<int32_t> visitList;
    std::unordered_map<int32_t, float> seenTimes;
    std::vector<BrainTask> tasks;
    // The range of the wielded weapon (BrainAttackRange.cpp); 1.0 without one.
    float attackRange = 1.0f;

    // ---- tasks ----
    // A new attack of type 0 or 2 of a bot without a leader restarts firstAimTimer (0.5,
    // or the wielded weapon's firstAimTime). The target is kept as its id.
    void addTask(int32_t type, const Actor* target, float x, float y, float param, bool front);
    void clearTasks() { tasks.clear(); }
    void popTask();
    // An attack task (types 0, 1 and 2; with the flag only type 1) whose target is a live bot.
    bool hasLiveAttackTask(bool onlyScripted) const;
    bool isAttacking(const Actor* actor) const;
    int32_t getAttackTargetId() const;
    bool isIdle() const;
    bool hasStopTask() const;
    bool isAttendingPlayer() const;
    bool followsPlayer() const;
    bool hasSameLeader(const Actor* other) const;

    // Task shortcuts.
    void followActor(int32_t actorId);
    void evadeActor(int32_t actorId, float seconds, float distance);
    void goToLocation(float x, float y);
    void lookAtActor(const Actor* actor);
    void lookAround(float seconds);
    void idleFor(float seconds);
    void addTalkTask(int32_t actorId);
    // The owner has a body and its race walks (moveSpeed not 0).
    bool canWalk() const;

    // ---- setters and small queries ----
    void setIdleActivity(int32_t activity, float seconds);
    int32_t getIdleActivity() const { return idleActivityTime > 0.0f ? idleActivity : 6; }
    void setTalkCooldown(float seconds) { talkCooldown = seconds; }
    void extendIdlePause(float seconds);
    void queueSkill(const std::string& name);
    std::string peekQueuedSkill() const { return queuedSkills.empty() ? std::string() : queuedSkills.front(); }
    void setFollowFormation(float angle, float distance);
    // Clears the tasks and follows the actor (-1 or the own id: none). Following the player
    // turns off collisions with the player and keeps the bot out of the saved map.
    void setLeader(int32_t actorId);
    const std::vector<int32_t>& getFollowers();
    void invalidateFollowers() { followersStale = 1; }
    float getSeenTime(int32_t actorId) const;
    void setSeenTime(int32_t actorId, float time) { seenTimes[actorId] = time; }
    void resetFirstAimTime();
    // Hands point and walk animations play only for a normal body (not the ant, bird, seed
    // and rollo strategies).
    bool usesNormalBody() const;
    void clearAttackFlags();
    // Sets the attack range to the range of the wielded weapon (BrainAttackRange.cpp).
    void updateAttackRange();

    // ---- perception (BrainPerception.cpp) ----
    Actor* findTarget(float radius, float relMin, float relMax, float seenBefore);
    // The target filter of findTarget.
    bool acceptsTarget(Actor* candidate, float relMin, float relMax, float seenBefore);
    void lookForEnemies();
    bool isClearSight(float x1, float y1, float x2, float y2, const std::vector<int32_t>* ignoreList);
    bool isClearWalk(float x1, float y1, float x2, float y2, const std::vector<int32_t>* ignoreList, bool corridor);
    bool isInCombat();
    void retaliate(Actor* attacker);
    void onHit(Actor* attacker, bool silent, float amount);
    void onShotAt(Actor* attacker);

    // ---- movement (BrainMovement.cpp, BrainFollow.cpp) ----
    void setGoal(float x, float y);
    void setGoalToActor(const Actor* actor);
    void clearGoal();
    bool hasGoal() const { return !(goalX == kNoGoal && goalY == kNoGoal); }
    void holdPosition();
    void stopAiming();
    void stepAwayFrom(const Actor* actor);
    // With the race's walk sway the angle swings with the actor's clock; the length stays.
    void setMoveVector(float x, float y);
    // Cancels any pending request, then asks the world's path finder for a path between
    // the points for the bot's first fixture.
    void requestPath(float fromX, float fromY, float toX, float toY);
    // Hands a pending request back to the path finder; the state becomes 0.
    void cancelPathRequest();
    void followLeader(float dt);
    void moveToFormationSlot(Actor* leader, int32_t index, int32_t count);

    // ---- task execution (BrainTasks.cpp) ----
    void runFirstTask(float dt);

    // ---- combat (BrainCombat.cpp) ----
    // One frame of an attack task (types 0, 1, 2): weapon choice, the distance kept,
    // giving up, aiming and the blow.
    void combatAction(BrainTask& task, float dt);
    // One blow: the skill (or a critical variant of it) used on the target through the
    // slot's weapon; the attack cooldown when it was used. The first queued skill name goes
    // in every case.
    void attack(const std::string& skillName, Actor* target, const InventorySlot* slot);
    // The attack cooldown after a blow of that base time with that weapon item type.
    float getAttackInterval(float baseTime, int32_t itemTypeId) const;
    // Keeps a usable ammunition selected for the wielded weapon, else puts the weapon away.
    void checkAmmo();
    // The kind of the wielded weapon (one is wielded first when possible).
    bool wieldsMeleeWeapon() const;
    bool wieldsRangedWeapon() const;

    // ---- idle behaviour (BrainIdle.cpp) ----
    // Idle tasks by the race's strategy; nothing for a bot with a leader.
    void getNewActions();
    void chooseIdleActions();
    // allowAll: examining, resting and chats; else resting only.
    void humanIdle(bool allowAll);
    void simpleIdle();
    // A go-to task to a clear point within 15 units; nothing after 24 blocked tries.
    void wanderNearby();
    // A spot an idle walk may head for: inside the map's size each way (where the player is
    // kept) and on walkable floor.
    bool isIdleSpot(float x, float y) const;
    // Asked on the partner's Brain with the asking bot.
    bool canChatWith(const Actor* asker) const;

    // ---- race movements (BrainRaceMovement.cpp; BIRD_AI below) ----
    void antMove(float dt);
    void seedMove(float dt);
    void rolloMove(float dt);

    // ---- record (BrainRecord.cpp, BrainOldRecord.cpp) ----
    // Appends the brain's block of a bot's actor record. The count is one byte: a longer
    // list keeps its first 255 tasks (logged with the actor id).
    static void save(ByteStream& out, const Brain& brain);
    // Reads the block written by save; records of version 171 and older lack the
    // savedCollidesWithPlayer byte. False when the block is damaged: then the brain and the
    // read position are as they were.
    static bool load(ByteStream& in, Brain& brain, uint16_t recordVersion);
    // Reads the brain's bits of an old (bit-stream) bot record of that version. False when
    // they cannot be read: then the brain is unchanged.
    static bool loadOld(BitStream& in, Brain& brain, uint16_t recordVersion);

    // The owner's race (substituted), or null.
    const Race* race() const;
    bool isPlayer() const;
    Actor* getTaskTarget(const BrainTask& task) const;

private:
    // Idle activity 5: follow the next actor of visitList.
    void visitInTurn();
    // Choose anew in 1 s, idling until then (a chat attempt, an empty visit list).
    void fallBackToChoosing();
};

// The movement step: steers toward the goal along the path (BrainMovement.cpp).
void brain_move_rays(Brain* aiBrain, float dt);
// The bird strategy's flight around points near the screen centre (BrainRaceMovement.cpp).
void BIRD_AI(Brain* aiBrain, float dt);
// The per-frame update of one bot's Brain.
void brain(Brain* aiBrain, float dt);

// Brains that exist (for the tests of their lifetime).
extern int32_t liveBrainCount;
