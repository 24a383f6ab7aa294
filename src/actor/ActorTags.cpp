// Free-form tags of an actor, compared exactly (case-sensitive), each kept once.
#include <algorithm>

#include "actor/Actor.h"

void Actor::addTag(const std::string& tag) {
    if (!hasTag(tag)) tags.push_back(tag);
}

void Actor::removeTag(const std::string& tag) {
    auto it = std::find(tags.begin(), tags.end(), tag);
    if (it != tags.end()) tags.erase(it);
}

bool Actor::hasTag(const std::string& tag) const {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}
