// Operations of the actor's later parts (colour tint, attaching to a holder) that
// creation and deletion already need, with their interface and the least behaviour.
// Each moves to the file of its own part when that part is built.
#include <cmath>

#include "actor/Actor.h"
#include "world/World.h"

void Actor::setColorTint(int32_t red, int32_t green, int32_t blue, float seconds) {
    tintRed = red;
    tintGreen = green;
    tintBlue = blue;
    tintTime = seconds;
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
