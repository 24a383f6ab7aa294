// The actor's tags as far as the script runner asks them, until the tag operations of the
// actor's skill and tag part are written (then this file goes).
#include <algorithm>

#include "actor/Actor.h"

bool Actor::hasTag(const std::string& tag) const {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}
