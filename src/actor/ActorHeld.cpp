// Actors held by another actor: the holder keeps a list of attachments (offset and turn
// in its own frame) and moves the held actors with it each update; the held side keeps
// the holder's id. Entries name actors by id, so a vanished actor is simply dropped.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "actor/Actor.h"
#include "world/World.h"

void Actor::addAttachment(Actor& held, double offsetX, double offsetY, double angleOffset) {
    held.detachFromHolder();
    held.holderId = id;
    attachments.push_back(ActorAttachment{held.id, static_cast<float>(offsetX), static_cast<float>(offsetY),
                                          static_cast<float>(angleOffset)});
}

// The held side's offset and turn are taken from where both stand now.
void Actor::attachToHolder(int32_t newHolderId) {
    detachFromHolder();
    Actor* holder = world ? world->getActor(newHolderId) : nullptr;
    if (!holder) return;
    const double dx = static_cast<double>(x) - holder->x;
    const double dy = static_cast<double>(y) - holder->y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double turn = std::atan2(dy, dx) - holder->angle;
    holder->addAttachment(*this, distance * std::cos(turn), distance * std::sin(turn),
                          static_cast<double>(angle) - holder->angle);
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

void Actor::updateAttachments() {
    const double turn = getAngle();
    const double cosine = std::cos(turn);
    const double sine = std::sin(turn);
    for (size_t index = 0; index < attachments.size();) {
        const ActorAttachment entry = attachments[index];
        Actor* held = world ? world->getActor(entry.actorId) : nullptr;
        if (!held) {
            attachments.erase(attachments.begin() + static_cast<std::ptrdiff_t>(index));
            continue; // the next entry now sits at this index
        }
        held->holderId = id;
        const double heldX = getX() + entry.offsetX * cosine - entry.offsetY * sine;
        const double heldY = getY() + entry.offsetY * cosine + entry.offsetX * sine;
        held->setPositionClamped(static_cast<float>(heldX), static_cast<float>(heldY), true);
        held->setAngle(static_cast<float>(turn + entry.angleOffset));
        ++index;
    }
}
