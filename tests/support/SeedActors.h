#pragma once
// Small actors of every kind with bodies, for the reader fuzzers' seeds and the bad-number
// tests: a bot, a box object with two body parts and an animation, a circle item, an object
// with a chain outline, and a piece of terrain. `badPhysicsValues` lists hostile numbers
// written straight into an actor's fields (past every setter), as a damaged or hostile
// file carries them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Actor;
class World;

namespace testsupport {

// The five actors in slots firstId .. firstId + 4, placed apart inside a map of half size 20.
std::vector<Actor*> makeSeedActors(World& world, int32_t firstId);

// The kind of actor a bad value is written into: 0 bot, 1 box object, 2 circle item, 3
// chain object (the order of makeSeedActors).
struct BadPhysicsValue {
    std::string name;
    int32_t actorIndex;
    std::function<void(Actor&)> apply;
    bool positionDamage;  // a record carrying it is damaged
};
const std::vector<BadPhysicsValue>& badPhysicsValues();

}  // namespace testsupport
