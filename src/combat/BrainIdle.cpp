// What a bot without tasks does, by its race's idle strategy: "human" bots examine the
// area, rest, chat with bots of their kind and visit the actors their scripts name;
// "humanNoIdle" bots only rest; "restless" bots wander; every other strategy wanders a
// little and idles ("wall" included). Bots with a leader follow it instead.
//
// An idle activity lasts for its time; within it new idle tasks are made whenever the
// task list has stayed empty for newTaskDelay (the update calls getNewActions then).
//
// An idle walk only ever heads for a spot the player could stand on too: inside the square
// the player is kept in (the map's size each way) and on walkable floor. The floor beyond
// the map's edge has no walls to stop a clear-walk test, so without this a wandering bot
// drifts off where nobody can follow it.
#include <cmath>
#include <string>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "combat/BrainInternal.h"
#include "content/Race.h"
#include "engine/RandomGenerator.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace {

using braingeo::kPi;

enum IdleActivity : int32_t {
    kExamining = 0,
    kResting = 1,
    kChat = 2,
    kNothing = 3,
    kVisitRandom = 4,
    kVisitInTurn = 5,
    kChooseAnew = 6,
};

} // namespace

void Brain::getNewActions() {
    if (leaderId == -1) chooseIdleActions();
}

void Brain::chooseIdleActions() {
    const Race* r = race();
    if (!r) return;
    const std::string& strategy = r->AIIdleStrategy;
    if (strategy == "human")
        humanIdle(true);
    else if (strategy == "humanNoIdle")
        humanIdle(false);
    else if (strategy == "restless")
        wanderNearby();
    else
        simpleIdle();
}

void Brain::wanderNearby() {
    if (!owner) return;
    Actor& a = *owner;
    for (int32_t attempt = 0; attempt < 24; ++attempt) {
        const float angle = randomFloat(-kPi, kPi);
        const float distance = randomFloat(0.0f, 15.0f);
        const float x = a.x + std::cos(angle) * distance;
        const float y = a.y + std::sin(angle) * distance;
        if (isIdleSpot(x, y) && isClearWalk(a.x, a.y, x, y, &a.rayIgnoredActors, true)) {
            goToLocation(x, y);
            return;
        }
    }
}

bool Brain::isIdleSpot(float x, float y) const {
    if (!world) return false;
    const float limit = world->getMapSize();
    if (!(std::fabs(x) <= limit && std::fabs(y) <= limit)) return false;
    return !world->isFloorBlockedAt(x, y);
}

void Brain::fallBackToChoosing() {
    setIdleActivity(kChooseAnew, 1.0f);
    idleFor(randomFloat(0.0f, 2.0f));
}

void Brain::visitInTurn() {
    if (visitList.empty()) return fallBackToChoosing();
    const int32_t n = static_cast<int32_t>(visitList.size());
    visitIndex += 1;
    if (visitIndex < 0 || visitIndex >= n) visitIndex = 0;
    if (Actor* visited = world ? world->getActor(visitList[static_cast<size_t>(visitIndex)]) : nullptr) {
        followActor(visited->id);
        lookAround(1.0f);
    }
}

void Brain::simpleIdle() {
    if (getIdleActivity() == kVisitInTurn) return visitInTurn();
    wanderNearby();
    idleFor(randomFloat(4.0f, 10.0f));
}

void Brain::humanIdle(bool allowAll) {
    if (!owner || !world) return;
    Actor& a = *owner;
    int32_t activity = getIdleActivity();
    const Actor* player = getSinglePlayer().getPlayer();
    if (player && braingeo::distanceSquared(a.x, a.y, player->x, player->y) > 225.0f) {
        setIdleActivity(kResting, randomFloat(3.0f, 6.0f));
        activity = kResting;
    } else if (activity == kChooseAnew) {
        visitIndex = -1;
        activity = allowAll ? static_cast<int32_t>(randomInt(0, 3)) : kResting;
        setIdleActivity(activity, randomFloat(10.0f, 20.0f));
    }

    switch (activity) {
    case kExamining: {
        a.setAiStatusText("Examining");
        for (int32_t attempt = 0; attempt < 5; ++attempt) {
            const float x = a.x + randomFloat(-10.0f, 10.0f);
            const float y = a.y + randomFloat(-10.0f, 10.0f);
            if (isIdleSpot(x, y) && isClearWalk(a.x, a.y, x, y, &a.rayIgnoredActors, true)) {
                goToLocation(x, y);
                lookAround(randomFloat(4.0f, 6.0f));
                idleFor(randomFloat(0.0f, 3.0f));
                return;
            }
        }
        wanderNearby();
        return;
    }
    case kResting:
        a.setAiStatusText("Resting");
        idleFor(randomFloat(5.0f, 10.0f));
        return;
    case kChat: {
        Actor* partner = findTarget(15.0f, 0.1f, 1.0f, 0.0f);
        if (partner && partner->aiBrain && partner->aiBrain->canChatWith(&a)) {
            addTask(TaskChatWithActor, partner, 0.0f, 0.0f, 15.0f, false);
            Brain& other = *partner->aiBrain;
            other.clearTasks();
            other.addTask(TaskChatWithActor, &a, 0.0f, 0.0f, 15.0f, false);
            other.idleFor(randomFloat(0.0f, 2.0f));
        }
        fallBackToChoosing();
        return;
    }
    case kVisitRandom: {
        if (visitList.empty()) return fallBackToChoosing();
        visitIndex = static_cast<int32_t>(randomInt(0, static_cast<uint32_t>(visitList.size())));
        if (Actor* visited = world->getActor(visitList[static_cast<size_t>(visitIndex)]))
            addTask(TaskUseActor, visited, 0.0f, 0.0f, 15.0f, false);
        return;
    }
    case kVisitInTurn: return visitInTurn();
    default: return; // 3: nothing
    }
}

bool Brain::canChatWith(const Actor* asker) const {
    if (!owner || !asker || owner->aiAwake == 0) return false;
    const Race* own = race();
    const Race* askerRace = InfoHandler::getRace(asker->raceId, true);
    if (!own || !askerRace || askerRace->chat != own->chat) return false;
    if (hasLiveAttackTask(false)) return false;
    if (asker->isSpeaking() || owner->isSpeaking()) return false;
    if (!tasks.empty() && tasks.front().type == TaskChatWithActor) return false;
    return own->AIIdleStrategy == "human";
}
