#include "world/World.h"

#include <cmath>
#include <filesystem>

#include "engine/GameLog.h"
#include "engine/StandInCalls.h"
#include "platform/Clock.h"

World* currentWorld = nullptr;

World::World(View* v, int flag) : view(v) {
    (void)flag;
    clockReference_ = platform::tickCount();
}

World::~World() = default;

void World::stopWorld() {
    if (!currentWorld) return;
    getGameLog().writeText("World::stopWorld \n");
    noteStandInCall("World::stopWorld");
    World* world = currentWorld;
    currentWorld = nullptr;
    delete world;
}

void World::resetAllAnimations(World* world) {
    (void)world;
    noteStandInCall("World::resetAllAnimations");
}

double World::getClock() const {
    const uint32_t elapsed = platform::ticksBetween(clockReference_, platform::tickCount());
    return static_cast<double>(clockBaseMs_ + elapsed) / 1000.0;
}

void World::setClock(double seconds) {
    clockBaseMs_ = static_cast<int64_t>(std::llround(seconds * 1000.0));
    clockReference_ = platform::tickCount();
    noteStandInCall("World::setClock");
}

void World::scheduleStop() {
    stopRequest = true;
    noteStandInCall("World::scheduleStop");
}

void World::animateWorld(float dt) {
    (void)dt;
    noteStandInCall("World::animateWorld");
}

void startWorld(View* view, int flag, bool rebuildPaths) {
    World::stopWorld();
    currentWorld = new World(view, flag);
    noteStandInCall(rebuildPaths ? "startWorld rebuildPaths" : "startWorld");
}

bool loadWorld(World* world, const std::string& path) {
    noteStandInCall("loadWorld " + path);
    if (!world) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        reportError("Could not open map file " + path + "\n", false);
        return false;
    }
    return true;
}
