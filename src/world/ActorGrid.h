#pragma once
// The world's spatial grid of actors by layer (the kinds are kept apart). For now a
// recorder: it keeps which actors are filed, under which kind, and the order of the
// filing and removal calls, so that the actors' tests can check them. The cells come with
// the world subsystem. Actors are named by id. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class Actor;

class ActorGrid {
public:
    // Takes the actor out of every cell it is filed in.
    void removeActor(const Actor* actor);
    // Files the actor again by its current position and kind.
    void updateActor(const Actor* actor);

    // Actor id -> the kind it is filed under.
    std::map<int32_t, int32_t> filed;
    // "remove <id>" and "update <id>" in call order.
    std::vector<std::string> calls;
    // Called with the actor at each removal, when set (tests look at the actor then).
    std::function<void(const Actor*)> onRemove;
};
