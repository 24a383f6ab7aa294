// Actors held by another actor: the holder keeps a list of attachments (offset and turn
// in its own frame) and moves the held actors with it each update; the held side keeps
// the holder's id. Entries name actors by id, so a vanished actor is simply dropped.
#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "world/World.h"

void Actor::addAttachment(Actor& held, double offsetX, double offsetY, double angleOffset) {
    held.detachFromHolder();
    held.holderId = id;
    attachments.push_back(ActorAttachment{held.id, static_cast<float>(offsetX), static_cast<float>(offsetY),
                                          static_cast<float>(angleOffset)});
}

void Actor::removeAttachment(Actor& held) {
    auto it = std::find_if(attachments.begin(), attachments.end(),
                           [&](const ActorAttachment& entry) { return entry.actorId == held.id; });
    if (it != attachments.end()) attachments.erase(it);
    held.holderId = -1;
}

void Actor::detachFromHolder() {
    if (world && world->editorFlag) {
        // The editor copies and pastes actors, so a stale entry may sit with any actor.
        for (Actor* other : world->actors)
            if (other) other->removeAttachment(*this);
    } else if (holderId >= 0 && world) {
        if (Actor* holder = world->getActor(holderId)) holder->removeAttachment(*this);
    }
    holderId = -1;
}
