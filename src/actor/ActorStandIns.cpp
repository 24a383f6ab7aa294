// Operations of the actor's later parts (stun, loop sounds, colour tint, held actors)
// that creation and deletion already need, with their interface and the least
// behaviour: stunned bots lose the stun tint, loop sounds stop, held actors are let go.
// Each moves to the file of its own part when that part is built.
#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "content/Race.h"
#include "sound/SoundEngine.h"
#include "world/World.h"

// Bots only. The race's end script waits for the script runner; a race without a start
// script gets its tint reset.
void Actor::endStun() {
    if (type != ActorBot) return;
    const Race* race = InfoHandler::getRace(raceId, true);
    if (!race || race->startStunScript.empty()) setColorTint(0, 0, 0, 0.0f);
}

void Actor::stopAllLoopSounds() {
    for (const ActorLoopSound& sound : loopSounds) getSoundEngine().stopSound(sound.soundId, false);
    loopSounds.clear();
}

void Actor::setColorTint(int32_t red, int32_t green, int32_t blue, float seconds) {
    tintRed = red;
    tintGreen = green;
    tintBlue = blue;
    tintTime = seconds;
}

void Actor::detachFromHolder() {
    if (world && world->editorFlag) {
        for (Actor* other : world->actors)
            if (other) other->removeAttachment(*this);
    } else if (holderId >= 0 && world) {
        if (Actor* holder = world->getActor(holderId)) holder->removeAttachment(*this);
    }
    holderId = -1;
}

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
