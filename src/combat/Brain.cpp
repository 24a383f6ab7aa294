// The Brain's lifetime, its task list with the queries and shortcuts, and the small
// setters scripts and the game use.
#include "combat/Brain.h"

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/RandomGenerator.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

// Raised in each constructor and lowered in each destructor, blank Brains included.
int32_t liveBrainCount = 0;

namespace {

// Indexed by the task type's value, so the order must match AITaskType from 0 to TaskEvadeActor.
const char* const kTaskTypeNames[] = {
    "attack_actor_melee", "attack_actor_scripted", "attack_actor_singlehit", "follow_actor", "use_actor",
    "go_to_location",     "talk_to_actor",         "pick_up_actor",          "drop_to_location", "look_at_actor",
    "look_around",        "chat_with_actor",       "act_interested",         "idle",             "stop",
    "talk_to_player",     "evade_actor",
};

bool isAttackType(int32_t type) {
    return type == TaskAttackMelee || type == TaskAttackScripted || type == TaskAttackSingleHit;
}

// The item type of the owner's wielded weapon, or null.
const ItemType* wieldedWeaponType(Actor* actor) {
    if (!actor) return nullptr;
    const InventorySlot* slot = actor->getWieldedWeapon(false);
    return slot ? InfoHandler::getItemType(slot->itemTypeId) : nullptr;
}

} // namespace

const char* getAITaskTypeName(int32_t type) {
    if (type < 0 || type > TaskEvadeActor) return "unknown";
    return kTaskTypeNames[type];
}

Brain::Brain(Actor* ownerActor) : owner(ownerActor) {
    ++liveBrainCount;
    if (!owner) return; // a blank block for a record writer: no draws from the generator
    world = owner->world;
    newTaskDelay = randomFloat(1.0f, 3.0f);
    // 6.2831855 is 2π as a float.
    heading = randomFloat(0.0f, 6.2831855f);
    savedCollidesWithPlayer = owner->collidePlayer;
    path.clear();
    clearAttackFlags();
}

Brain::~Brain() {
    // The world's take-down empties its path finder before the actors go, so a request
    // is found here only while the world lives on.
    if (pathRequestState == 1 && world) world->pathFinder.cancelRequest(&path);
    --liveBrainCount;
}

const Race* Brain::race() const {
    return owner ? InfoHandler::getRace(owner->raceId, true) : nullptr;
}

bool Brain::isPlayer() const {
    return owner && isPlayerActorId(owner->id);
}

Actor* Brain::getTaskTarget(const BrainTask& task) const {
    return world ? world->getActor(task.targetId) : nullptr;
}

// ---- tasks ----

void Brain::addTask(int32_t type, const Actor* target, float x, float y, float param, bool front) {
    if ((type == TaskAttackMelee || type == TaskAttackSingleHit) && leaderId == -1) {
        const ItemType* weapon = wieldedWeaponType(owner);
        firstAimTimer = weapon ? weapon->firstAimTime : 0.5f;
    }
    BrainTask task;
    task.type = static_cast<uint8_t>(type);
    task.targetId = target ? target->id : -1;
    task.x = x;
    task.y = y;
    task.param = param;
    // A front task goes ahead of the running one, which then waits behind it.
    if (front)
        tasks.insert(tasks.begin(), task);
    else
        tasks.push_back(task);
}

void Brain::popTask() {
    // Removes the first task, the one that runs, and leaves an empty list as it is.
    if (!tasks.empty()) tasks.erase(tasks.begin());
}

bool Brain::hasLiveAttackTask(bool onlyScripted) const {
    if (!world) return false;
    for (const BrainTask& task : tasks) {
        const bool attack = onlyScripted ? task.type == TaskAttackScripted : isAttackType(task.type);
        // Only targets that are still live bots count, so an attack whose target died returns
        // false.
        if (attack && world->isBotAlive(task.targetId)) return true;
    }
    return false;
}

bool Brain::isAttacking(const Actor* actor) const {
    const Race* r = race();
    // A bot with the "wall" idle strategy never counts as attacking anyone.
    if (r && r->AIIdleStrategy == "wall") return false;
    if (!actor) return false;
    for (const BrainTask& task : tasks)
        if (isAttackType(task.type) && task.targetId == actor->id) return true;
    return false;
}

int32_t Brain::getAttackTargetId() const {
    // The first attack task in the list decides the result.
    for (const BrainTask& task : tasks)
        if (isAttackType(task.type)) return task.targetId;
    return -1;
}

bool Brain::isIdle() const {
    // Idling, looking at an actor and looking around leave a bot idle, and an empty list is idle
    // too.
    for (const BrainTask& task : tasks)
        if (task.type != TaskIdle && task.type != TaskLookAtActor && task.type != TaskLookAround) return false;
    return true;
}

bool Brain::hasStopTask() const {
    for (const BrainTask& task : tasks)
        if (task.type == TaskStop) return true;
    return false;
}

bool Brain::isAttendingPlayer() const {
    if (tasks.empty()) return false;
    // Only the first task is examined, so a player-facing task queued behind another does not
    // count.
    const BrainTask& first = tasks.front();
    return (first.type == TaskFollowActor || first.type == TaskTalkToActor || first.type == TaskLookAtActor) &&
           isPlayerActorId(first.targetId);
}

bool Brain::followsPlayer() const {
    return isPlayerActorId(leaderId);
}

bool Brain::hasSameLeader(const Actor* other) const {
    if (!other || !other->aiBrain) return false;
    // Two bots without a leader (-1) do not count as sharing one.
    return leaderId != -1 && other->aiBrain->leaderId != -1 && other->aiBrain->leaderId == leaderId;
}

// ---- shortcuts ----

bool Brain::canWalk() const {
    const Race* r = race();
    return owner && owner->body && r && r->moveSpeed != 0.0f;
}

void Brain::followActor(int32_t actorId) {
    // The task stores the target's position at the moment it is added.
    Actor* target = world ? world->getActor(actorId) : nullptr;
    if (!canWalk() || !target) return;
    addTask(TaskFollowActor, target, target->x, target->y, 0.0f, false);
}

void Brain::evadeActor(int32_t actorId, float seconds, float distance) {
    Actor* target = world ? world->getActor(actorId) : nullptr;
    if (!canWalk() || !target) return;
    // The distance goes into the x slot and the seconds into param.
    addTask(TaskEvadeActor, target, distance, 0.0f, seconds, false);
}

void Brain::goToLocation(float x, float y) {
    if (!canWalk()) return;
    addTask(TaskGoToLocation, nullptr, x, y, 0.0f, false);
}

void Brain::lookAtActor(const Actor* actor) {
    addTask(TaskLookAtActor, actor, 0.0f, 0.0f, randomFloat(2.0f, 4.0f), false);
}

void Brain::lookAround(float seconds) {
    addTask(TaskLookAround, nullptr, 0.0f, 0.0f, seconds, false);
}

void Brain::idleFor(float seconds) {
    const float baseX = owner ? owner->x : 0.0f;
    const float baseY = owner ? owner->y : 0.0f;
    // The idle point lies within one unit each way of the owner, or of the origin for a blank
    // Brain.
    const float x = baseX + randomFloat(-1.0f, 1.0f);
    const float y = baseY + randomFloat(-1.0f, 1.0f);
    addTask(TaskIdle, nullptr, x, y, seconds, false);
}

void Brain::addTalkTask(int32_t actorId) {
    // Refused for a negative id or while the talk cooldown runs. The task goes to the front as
    // TalkToPlayer for the player and as UseActor for anyone else.
    if (actorId < 0 || talkCooldown > 0.0f) return;
    const Actor* target = world ? world->getActor(actorId) : nullptr;
    addTask(isPlayerActorId(actorId) ? TaskTalkToPlayer : TaskUseActor, target, 0.0f, 0.0f, 0.0f, true);
}

// ---- setters ----

void Brain::setIdleActivity(int32_t activity, float seconds) {
    idleActivity = static_cast<uint8_t>(activity);
    idleActivityTime = seconds;
}

void Brain::extendIdlePause(float seconds) {
    // Only lengthens the pause: a shorter value leaves the longer pause in place.
    if (seconds > pause) pause = seconds;
}

void Brain::queueSkill(const std::string& name) {
    // Names past the tenth queued skill are dropped.
    if (queuedSkills.size() < kMaxQueuedSkills) queuedSkills.push_back(name);
}

void Brain::setFollowFormation(float angle, float distance) {
    formationAngle = angle;
    formationDistance = distance;
}

void Brain::setLeader(int32_t actorId) {
    clearTasks();
    const bool oldLeaderWasPlayer = isPlayerActorId(leaderId);
    // Naming the owner's own id clears the leader, as -1 does. The new leader's follower cache is
    // then marked stale, so it is rebuilt on the next getFollowers.
    leaderId = (owner && actorId == owner->id) ? -1 : actorId;
    if (Actor* leader = world ? world->getActor(actorId) : nullptr)
        if (leader->aiBrain) leader->aiBrain->invalidateFollowers();
    if (!owner) return;
    if (isPlayerActorId(leaderId)) {
        // The current collision flag is kept so that leaving the player can restore it.
        savedCollidesWithPlayer = owner->collidePlayer;
        owner->collidePlayer = 0;
        owner->updateCollisionFilters();
        owner->savedWithMap = 0;
    } else {
        // The flag is restored only when the old leader was the player.
        if (oldLeaderWasPlayer) owner->collidePlayer = savedCollidesWithPlayer;
        owner->updateCollisionFilters();
        owner->savedWithMap = 1;
    }
}

const std::vector<int32_t>& Brain::getFollowers() {
    if (!world || !owner) {
        followers.clear();
        return followers;
    }
    // The cache is rebuilt when it is marked stale or when any cached follower is no longer a live
    // bot. The rebuild scans every actor of the world for bots whose leader is the owner.
    if (!followersStale)
        for (int32_t id : followers)
            if (!world->isBotAlive(id)) followersStale = 1;
    if (followersStale) {
        followers.clear();
        for (const Actor* actor : world->actors)
            if (actor && actor->type == ActorBot && actor->aiBrain && actor->aiBrain->leaderId == owner->id)
                followers.push_back(actor->id);
        followersStale = 0;
    }
    return followers;
}

float Brain::getSeenTime(int32_t actorId) const {
    const auto it = seenTimes.find(actorId);
    // 0 for an actor never seen.
    return it == seenTimes.end() ? 0.0f : it->second;
}

void Brain::resetFirstAimTime() {
    // Unlike addTask, having no weapon leaves the timer unchanged.
    if (const ItemType* weapon = wieldedWeaponType(owner)) firstAimTimer = weapon->firstAimTime;
}

bool Brain::usesNormalBody() const {
    const Race* r = race();
    // Without a race the body counts as normal.
    if (!r) return true;
    const std::string& s = r->AIIdleStrategy;
    return !(s == "ant" || s == "bird" || s == "seed" || s == "rollo");
}

void Brain::clearAttackFlags() {
    if (!owner) return;
    owner->attackFlags[0] = 0;
    owner->attackFlags[1] = 0;
}
